#pragma once
// Handing an address or a path to the desktop, which picks the program.
#include <cstddef>
#include <functional>
#include <string>

#include "core/result.h"

namespace platform {

// Starts the desktop opener (xdg-open) with the target as its only argument
// (an argument vector, never a shell) and returns at once. The caller checks
// what it hands over: this opens whatever it is given. When given, `on_exit`
// is called with the opener's exit code from the one thread that waits for
// every opener (none is started per call). The opener and what it starts
// outlive the program.
core::Status open_with_desktop(const std::string& target, std::function<void(int exit_code)> on_exit = {});

// Openers started and not yet ended (for tests).
std::size_t openers_running();

}  // namespace platform
