#pragma once
// The text worker: the thread that owns the font collection and draws text
// pictures. texte::Texts starts it; it lives as long as the program.
//
// At start it registers the provided fonts (assets/fonts/texte) and
// publishes the family lists once; then it serves rounds: it waits for one
// job, takes every job already waiting, registers the font files among them
// first, keeps the newest render job of each slot (the others come back
// without a picture) and draws the kept ones in the order their slots came.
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

// The next font file of a folder listing: an entry whose name's extension
// (after the last ".", a leading "." starting no extension) is "ttf" or
// "otf" in any case; nothing once the listing is exhausted. Unreadable
// entries are passed over; folders named like font files are returned.
std::optional<std::filesystem::path> scan_fonts(std::filesystem::directory_iterator& listing);

// One round's render jobs reduced to one a slot: the newest job of each slot
// at the place of the slot's first; the keys of the jobs replaced.
struct Round {
  std::vector<RenderJob> kept;
  std::vector<std::string> superseded;
};
Round keep_one_per_slot(std::vector<RenderJob> batch);

}  // namespace texte
