#pragma once
// The text worker: the thread that owns the font collection and draws text
// pictures. texte::Texts starts it; it lives as long as the program.
#include <filesystem>
#include <memory>
#include <optional>

#include "core/channel.h"
#include "texte/texts.h"

namespace texte {

struct WorkerOptions {
  // The provided fonts; default: "fonts/texte" of the assets folder.
  std::optional<std::filesystem::path> fonts_dir;
  // A fontconfig configuration file to use instead of the system's (tests).
  std::optional<std::filesystem::path> fontconfig_file;
};

// Serves jobs until every sender is gone.
void worker(core::Receiver<TextJob> jobs, std::shared_ptr<Shared> shared, WorkerOptions options);

}  // namespace texte
