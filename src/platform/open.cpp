#include "platform/open.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/process.h"

namespace platform {
namespace {

// One thread waits for every opener that is still running, however many
// were started: it sleeps in poll() on their exit descriptors and on a wake
// pipe that a new opener writes to. xdg-open may stay until the program it
// started ends (it can exec it), so an opener is never killed, only waited
// for and reaped.
class OpenerReaper {
public:
  static OpenerReaper& get() {
    // Never destroyed: the thread may still wait when the program ends.
    static auto* r = new OpenerReaper();
    return *r;
  }

  void watch(Child child, std::function<void(int)> on_exit) {
    {
      std::lock_guard l(m_);
      added_.push_back({std::make_unique<Child>(std::move(child)), std::move(on_exit)});
      if (!thread_started_) {
        thread_started_ = true;
        std::thread([this] { loop(); }).detach();
      }
    }
    const char byte = 1;
    (void)!::write(wake_[1], &byte, 1);
  }

  std::size_t waiting() {
    std::lock_guard l(m_);
    return added_.size() + running_;
  }

private:
  struct Watched {
    std::unique_ptr<Child> child;
    std::function<void(int)> on_exit;
  };

  OpenerReaper() {
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  }

  void loop() {
    std::vector<Watched> watched;
    for (;;) {
      {
        std::lock_guard l(m_);
        for (auto& w : added_) watched.push_back(std::move(w));
        added_.clear();
        running_ = watched.size();
      }
      std::vector<pollfd> fds;
      fds.push_back({wake_[0], POLLIN, 0});
      bool polling_all = true;
      for (auto& w : watched) {
        if (w.child->exit_fd() >= 0)
          fds.push_back({w.child->exit_fd(), POLLIN, 0});
        else
          polling_all = false;
      }
      // Without exit descriptors (an old kernel) the children are looked at every 200 ms.
      ::poll(fds.data(), fds.size(), polling_all ? -1 : 200);
      char drain[64];
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
      for (auto it = watched.begin(); it != watched.end();) {
        if (it->child->running()) {
          ++it;
          continue;
        }
        const int code = it->child->exit_code().value_or(-1);
        try {
          if (it->on_exit) it->on_exit(code);
        } catch (...) {
        }
        it = watched.erase(it);
      }
      std::lock_guard l(m_);
      running_ = watched.size();
    }
  }

  std::mutex m_;
  std::vector<Watched> added_;
  std::size_t running_ = 0;
  bool thread_started_ = false;
  int wake_[2] = {-1, -1};
};

}  // namespace

core::Status open_with_desktop(const std::string& target, std::function<void(int)> on_exit) {
  SpawnOptions options;
  options.argv = {"xdg-open", target};
  options.pipe_stdout = false;
  options.pipe_stderr = false;
  // What the desktop opens (a browser, a file manager) is the user's, not
  // ours: it stays when kelvaro ends.
  options.die_with_parent = false;
  auto spawned = Child::spawn(options);
  if (!spawned) return core::err(spawned.error());
  OpenerReaper::get().watch(std::move(spawned.value()), std::move(on_exit));
  return {};
}

std::size_t openers_running() { return OpenerReaper::get().waiting(); }

}  // namespace platform
