#pragma once
// Notices: French messages (already translated by the caller) that any part
// of the program hands to the interface, which shows them in queue order.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace project {

class NoticeQueue {
public:
  void push(std::string text);
  // Every queued notice in queue order; the queue is left empty.
  std::vector<std::string> drain();
  std::size_t size() const;

private:
  mutable std::mutex mutex_;
  std::deque<std::string> texts_;
};

// The process-wide queue, empty at start; any thread may notify.
inline NoticeQueue NOTICES;

// Appends a notice to NOTICES.
void notify(std::string text);

}  // namespace project
