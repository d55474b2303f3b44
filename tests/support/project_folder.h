#pragma once
// A data folder laid out for a run of the real program: the given project
// is the only one of its projects folder, so the program opens it at start.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A project without scenes: the show never replaces what a test shows.
inline const std::string kEmptyProject =
    R"({"version":3,"name":"Vide","playlists":[{"id":"p1","name":"Principale","scenes":[],"styles":[],"style":null}]})";

struct PreparedRun {
  std::vector<std::pair<std::string, std::string>> env;  // KELVARO_DONNEES
  std::vector<std::string> args;                          // none: found in the projects folder
  std::filesystem::path file;                             // the project file
};

// Writes `project_text` as R/Documents/kelvaro/Projects/<name>/<name>.kelvaro.
PreparedRun prepared_data_folder(const std::filesystem::path& root, const std::string& project_text = kEmptyProject,
                                 const std::string& name = "Vide");

}  // namespace testing_support
