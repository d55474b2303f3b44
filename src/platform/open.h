#pragma once
// Handing an address or a path to the desktop, which picks the program.
#include <functional>
#include <string>

#include "core/result.h"

namespace platform {

// Starts the desktop opener (xdg-open) with the target as its only argument
// (an argument vector, never a shell) and returns at once. The caller checks
// what it hands over: this opens whatever it is given. When given, `on_exit`
// is called from a waiting thread with the opener's exit code.
core::Status open_with_desktop(const std::string& target, std::function<void(int exit_code)> on_exit = {});

}  // namespace platform
