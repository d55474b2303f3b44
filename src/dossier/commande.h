#pragma once
// Running an external program to its end, and the zip of a shared project.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace dossier {

// A program with its arguments (an argument vector: never a shell).
struct Command {
  std::string program;  // searched in PATH when it has no "/"
  std::vector<std::string> args;
  std::optional<std::filesystem::path> cwd;
  std::uint32_t creation_flags = 0;  // only meaningful on Windows
  std::chrono::milliseconds limit = std::chrono::minutes(10);
};

// Runs the command with standard input from /dev/null, both outputs drained
// while it runs, and kills it at the time limit. Success when it exits with
// code 0; otherwise the error text is its standard error (invalid UTF-8
// replaced, white space trimmed at both ends, possibly empty), the start
// failure, or the time-out.
core::Status run_hidden(Command command);

// Writes the project folder to a zip (entries "<folder name>/..."), leaving
// out thumbnail folders ("vignettes"), backups (".bak") and temporary files
// (".tmp").
core::Status zip_project(const std::filesystem::path& zip, const std::filesystem::path& project_folder);
// Unpacks a zip into the destination, refusing anything that would land
// outside it, links, special files and files that exist already.
core::Status unzip(const std::filesystem::path& zip, const std::filesystem::path& destination);

}  // namespace dossier
