#pragma once
// The desktop's file dialogs: zenity started as a child with an argument
// vector (never a shell), waited for on the calling thread.
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"

namespace platform {

struct FileDialogSpec {
  enum class Mode : std::uint8_t { Open, OpenMany, Save, Folder };
  Mode mode = Mode::Open;
  std::string filter_name;              // shown with its patterns; none for folders
  std::vector<std::string> extensions;  // "mp3" gives the pattern "*.mp3"
  std::string proposed_name;            // Save: the file name offered
};

// zenity's arguments for the dialog. Several chosen files are printed one a
// line: a "|" (zenity's own separator) may be part of a file name.
std::vector<std::string> zenity_arguments(const FileDialogSpec& spec);

// Shows the dialog and waits for the user: the chosen paths, empty when the
// user cancelled; an error when zenity is missing, cannot start or fails.
core::Result<std::vector<std::string>> run_file_dialog(const FileDialogSpec& spec);

}  // namespace platform
