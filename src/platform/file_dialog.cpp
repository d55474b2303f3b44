/*
 * Builds a zenity command line from a dialog description, runs it as a child process and turns its
 * exit code and printed lines into a list of paths.
 */
#include "platform/file_dialog.h"

#include <chrono>

#include "platform/process.h"

namespace platform {

std::vector<std::string> zenity_arguments(const FileDialogSpec& spec) {
  std::vector<std::string> a{"zenity", "--file-selection"};
  switch (spec.mode) {
    case FileDialogSpec::Mode::Open: break;
    case FileDialogSpec::Mode::OpenMany: a.insert(a.end(), {"--multiple", "--separator=\n"}); break;
    case FileDialogSpec::Mode::Save:
      a.push_back("--save");
      if (!spec.proposed_name.empty()) a.push_back("--filename=" + spec.proposed_name);
      break;
    case FileDialogSpec::Mode::Folder: a.push_back("--directory"); break;
  }
  if (spec.mode != FileDialogSpec::Mode::Folder && !spec.extensions.empty()) {
    std::string filter = spec.filter_name + " |";
    // The name "Audio" with mp3 and ogg gives "Audio | *.mp3 *.ogg"; zenity shows what precedes
    // the bar and filters by the patterns after it.
    for (const std::string& e : spec.extensions) filter += " *." + e;
    a.push_back("--file-filter=" + filter);
  }
  return a;
}

core::Result<std::vector<std::string>> run_file_dialog(const FileDialogSpec& spec) {
  // The user may take as long as they like: a day is only a safety net.
  auto out = run(zenity_arguments(spec), std::chrono::hours(24));
  if (!out) return core::err(out.error());
  if (out->exit_code == 1) return std::vector<std::string>{};  // cancelled or closed
  if (out->exit_code != 0) return core::err("zenity, code " + std::to_string(out->exit_code));
  std::vector<std::string> paths;
  std::string& text = out->out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // Empty lines are skipped, and a last line needs no newline. "/a\n/b\n" gives "/a" from 0 to 2
    // and "/b" from 3 to 5, then start reaches 6, the size, and the loop ends.
    if (end > start) paths.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return paths;
}

}  // namespace platform
