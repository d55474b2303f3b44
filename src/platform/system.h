#pragma once
// Operating-system services behind small functions: known folders, the
// executable path, the interface language, the OS label, precise sleeping,
// flushing to disk and free space. Every function that reads the
// environment has a form taking an Env so it can be tested without touching
// the process environment.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace platform {

// Looks an environment variable up: nothing when unset.
using Env = std::function<std::optional<std::string>(std::string_view name)>;
// The process environment.
Env process_env();

enum class KnownFolder {
  RoamingAppData,  // XDG_CONFIG_HOME, else ~/.config
  LocalAppData,    // XDG_DATA_HOME, else ~/.local/share
  Cache,           // XDG_CACHE_HOME, else ~/.cache
  Documents,       // XDG_DOCUMENTS_DIR of user-dirs.dirs
  Profile,         // HOME, else the password database
};

// The folder, or nothing when it cannot be worked out (the caller falls back
// to the profile folder, then to the empty path).
std::optional<std::filesystem::path> known_folder(KnownFolder which);
std::optional<std::filesystem::path> known_folder(KnownFolder which, const Env& env);

// Full path of the running executable (/proc/self/exe).
std::optional<std::filesystem::path> executable_path();

// Two lower-case letters of the interface language ("fr", "de", ...) from
// LANGUAGE (first entry of its list), LC_ALL, LC_MESSAGES, LANG, the first
// one set and not empty deciding; empty when that value names no language
// ("C", "POSIX", ...) or none is set.
std::string interface_language();
std::string interface_language(const Env& env);

// Label of the operating system for crash reports: PRETTY_NAME of
// os-release, else NAME and VERSION_ID, reduced to [A-Za-z0-9.-]; "linux"
// when nothing can be read.
std::string os_label();
std::string os_label_from(const std::filesystem::path& os_release);
// The reduction: every run of other characters becomes one "-", with none
// at either end.
std::string reduce_label(std::string_view text);

// Sleeps until the deadline of the monotonic clock (absolute, so a wake-up
// that comes late is not carried into the next sleep). std::chrono's
// steady_clock is CLOCK_MONOTONIC.
void sleep_until(std::chrono::steady_clock::time_point deadline);

// Pushes a file's, or a folder's entries', data to the disk.
core::Status sync_fd(int fd);
// The same for a file's bytes and what reading them back needs (its size),
// without its other metadata (times): fdatasync.
core::Status sync_data(int fd);
// Starts writing a file's bytes to the disk without waiting for them; a
// later sync_data then waits only for what is still on its way. Nothing
// happens where the system cannot.
void start_writeback(int fd);
core::Status sync_file(const std::filesystem::path& file);
core::Status sync_folder(const std::filesystem::path& folder);

// Bytes available to this user on the file system holding the path.
std::optional<std::uint64_t> free_space(const std::filesystem::path& path);

// Fills the bytes from the operating system's random source (getrandom);
// false when it could not give them all.
bool random_bytes(void* out, std::size_t size);

// Makes the calling thread yield to the others of the program: a lower CPU
// priority (nice 10) and the lowest disk priority of its class, for work
// that must not hold up the frames (copying files). Best effort.
void lower_thread_priority();

// CPU seconds the calling thread has used so far (its own clock, which a
// busy machine does not stretch the way it stretches wall-clock time).
double thread_cpu_seconds();

}  // namespace platform
