#include "platform/open.h"

#include <chrono>
#include <exception>
#include <memory>
#include <thread>

#include "platform/process.h"

namespace platform {

core::Status open_with_desktop(const std::string& target, std::function<void(int)> on_exit) {
  SpawnOptions options;
  options.argv = {"xdg-open", target};
  options.pipe_stdout = false;
  options.pipe_stderr = false;
  auto spawned = Child::spawn(options);
  if (!spawned) return core::err(spawned.error());
  // xdg-open may stay until the program it started ends (it can exec it):
  // it is never killed, only waited for, so the child is reaped.
  auto child = std::make_shared<Child>(std::move(spawned.value()));
  std::thread([child, on_exit = std::move(on_exit)] {
    try {
      std::optional<int> code;
      while (!(code = child->wait_for(std::chrono::hours(1)))) {
      }
      if (on_exit) on_exit(*code);
    } catch (...) {
    }
  }).detach();
  return {};
}

}  // namespace platform
