/*
 * Passes messages between threads through one queue: notify appends to NOTICES, and drain empties
 * it in one locked step.
 */
#include "project/notices.h"

namespace project {

void NoticeQueue::push(std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  texts_.push_back(std::move(text));
}

std::vector<std::string> NoticeQueue::drain() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out(std::make_move_iterator(texts_.begin()),
                               std::make_move_iterator(texts_.end()));
  // Clearing under the same lock matters: the moved-from strings would otherwise be drained again,
  // and a push slipping in between would be lost.
  texts_.clear();
  return out;
}

std::size_t NoticeQueue::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return texts_.size();
}

void notify(std::string text) { NOTICES.push(std::move(text)); }

}  // namespace project
