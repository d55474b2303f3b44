#pragma once
// The update window's rules apart from drawing: what its body shows in each
// download state, and what the user's clicks do. The drawing code (the main
// window's dialogs) lays the body out and feeds the clicks back.
//
//   maj::DialogBody b = maj::dialog_body(m.manifest->version, m.manifest->notes, m.download, busy);
//   ... draw b, collect clicks ...
//   ui.update_open = maj::window_step(m, busy, clicks, open_flag, escape, opener);
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "maj/maj.h"

namespace maj {

// The window's title (translated).
std::string window_title();

struct DialogBody {
  std::string heading;                 // "kelvaro 0.2.0 est disponible (…)."
  std::optional<std::string> notes;    // the release notes, untranslated, when not blank
  std::optional<std::string> failure;  // Failed: its line, shown above the buttons
  bool buttons = false;                // the row "Installer la mise à jour" / "Plus tard"
  std::string install_label, later_label;
  std::optional<float> progress;       // Downloading: the bar's fill (0 to 1)
  std::string progress_text;           // "Téléchargement… 42 %"
  bool repaint = false;                // a new frame every frame (the bar moves)
  std::optional<std::string> ready_text;  // Ready: what happens next
  std::string launch_label;            // Ready: the button
  bool launch_enabled = false;
  std::string launch_hover;            // shown on the disabled button
};

// The body for the offered version, its notes, the download state and
// whether a recording, the output window or the stream is running (busy).
DialogBody dialog_body(const std::string& version, const std::optional<std::string>& notes,
                       const DownloadState& state, bool busy);

struct Clicks {
  bool install = false;  // "Installer la mise à jour"
  bool later = false;    // "Plus tard"
  bool launch = false;   // "Ouvrir le dossier de la mise à jour"
};

// What one frame of the window does with the clicks; the answer is whether
// the window stays open. "install" starts the download; "launch" (only for
// a verified installer and when not busy) shows the installer in its folder
// through `open_folder`: nothing downloaded is run, the program stays open;
// "later" closes the window and dismisses the update for the run; otherwise
// the window stays open while its close button and Escape leave it so.
using FolderOpener = std::function<void(const std::filesystem::path&)>;
bool window_step(Maj& m, bool busy, const Clicks& clicks, bool open_flag, bool escape, const FolderOpener& open_folder);

}  // namespace maj
