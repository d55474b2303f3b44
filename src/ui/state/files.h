#pragma once
// The project files tool's state in ui::UiState: a gather waiting for its
// confirmation, the running gather and the running zip (ui::fichiers).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/channel.h"
#include "core/result.h"

namespace ui {

struct GatherPlan {
  std::vector<std::string> files;  // the references to copy, sorted, each once
  std::uint64_t total = 0;         // their bytes
  std::optional<std::filesystem::path> share;  // the archive to write once gathered
};

// The gather thread's one answer: (path as stored, copy with "/") in the
// plan's order, or the failure's text.
using GatherPairs = std::vector<std::pair<std::string, std::string>>;
using GatherAnswer = core::Result<GatherPairs>;

struct GatherJob {
  core::Receiver<GatherAnswer> answer;
  std::optional<std::filesystem::path> share;
};

struct ZipJob {
  core::Receiver<core::Status> answer;
  std::filesystem::path destination;
};

// The import of a shared project: the project file moved into the projects
// folder, or the failure's text.
struct ImportJob {
  core::Receiver<core::Result<std::filesystem::path>> answer;
};

// The missing-files search in a chosen folder: lower-cased file name → the
// first file of that name found.
using FoundFiles = std::map<std::string, std::string>;
struct SearchJob {
  core::Receiver<FoundFiles> answer;
  std::uint64_t serial = 0;  // the project searched for: another one opened meanwhile drops the answer
};

}  // namespace ui
