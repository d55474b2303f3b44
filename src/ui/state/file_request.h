#pragma once
// A request for one of the desktop's file dialogs and its answer (the
// dialog itself runs in ui::dialogues::file_dialog).
#include <cstdint>
#include <string>
#include <vector>

namespace ui {

struct FileRequest {
  enum class Kind : std::uint8_t { Audio, GltfScenes, ProjectFile, OpenShared, SaveShared, Folder };
  Kind kind = Kind::ProjectFile;
  std::string project_name;  // SaveShared: the offered name is this with ".zip"
};

// Sent only when at least one path was chosen (several for GltfScenes, in
// the dialog's order; one otherwise).
struct FileAnswer {
  FileRequest request;
  std::vector<std::string> paths;
};

}  // namespace ui
