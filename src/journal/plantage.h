#pragma once
// Crash reports. A fatal error anywhere (an uncaught exception, a fatal
// signal) writes "plantage-{stamp}.txt" in the journal folder:
//   kelvaro 0.1.1 · {os label}
//   {message}
//   {file}:{line} (fil {thread})
//
//   {backtrace}
//
//   --- journal ({log file}) ---
//   {last 300 lines of the log file}
// then hands over to the handler that was installed before (which ends the
// process). An exception escaping a worker made by spawn_worker ends only
// that thread, with a log record and the same report.
#include <filesystem>
#include <functional>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "core/result.h"

namespace journal {

namespace fs = std::filesystem;

// Installs the crash hook once: std::set_terminate and handlers for SIGSEGV,
// SIGABRT, SIGFPE, SIGILL and SIGBUS on an alternate stack. The previous
// terminate handler and signal actions run after the report.
void install_panic_hook();

// A failure that knows where it was raised; its report gives that file and line.
class Panic : public std::runtime_error {
public:
  Panic(const std::string& message, std::source_location where)
      : std::runtime_error(message), where_(where) {}
  const std::source_location& where() const { return where_; }

private:
  std::source_location where_;
};

[[noreturn]] void panic(const std::string& message,
                        std::source_location where = std::source_location::current());

// Starts a named thread. Anything thrown out of the body is caught: logged at
// error level (target kelvaro::journal) with a crash report, and only this
// thread ends. The thread also gets an alternate signal stack, so a stack
// overflow in it is reported too. Detach or join the result; an error when
// the system refuses a new thread.
core::Result<std::thread> spawn_worker(std::string name, std::function<void()> body);
// The same, detached; a refused thread is logged and gives false.
// The process's exit waits (a few seconds at most) for the detached workers
// still running, before the program's static objects (the loggers among
// them) are destroyed under them; long workers look at exiting() to stop
// early and leave their side effects (cache files) undone.
bool spawn_detached(std::string name, std::function<void()> body);
// True once the process has begun to exit.
bool exiting();

// The name reports give the current thread: "main", the name given to
// spawn_worker or set_thread_name, else "?".
void set_thread_name(std::string_view name);
std::string thread_name();

// Writes a crash report now (ordinary context), in the journal folder of the
// run; the path made, or none when the folder or file could not be made.
std::optional<fs::path> write_report(std::string_view message, std::string_view location,
                                     std::string_view thread);
std::optional<fs::path> write_report_in(const fs::path& folder, std::string_view message,
                                        std::string_view location, std::string_view thread);

// The last `count` lines of a text joined with line feeds, without a final
// line break (the journal section of a report).
std::string last_lines(std::string_view text, std::size_t count);

}  // namespace journal
