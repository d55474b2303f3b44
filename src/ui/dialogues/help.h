#pragma once
// Bodies of the four help and information windows. The main window decides
// when each is open and gives it its window; a body sets `close` when its
// "Fermer" button is clicked or Escape closes the dialog
// (ui::elements::dialog_escape).
//
//   bool close = false;
//   ui::dialog_window(ui, i18n::tr("À propos de kelvaro"), [&] {
//     ui::dialogues::about(ui, close, state.notices_open);
//   });
//   state.about_open = !close;
//
// Links and the licences folder go to the desktop through `Openers`
// (liens::open_address and liens::open_folder unless a test records them).
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "gui/ui.h"

namespace ui::dialogues {

struct Openers {
  std::function<void(std::string_view address)> address;       // web addresses only (liens checks)
  std::function<void(const std::filesystem::path&)> folder;     // a folder the program chose
};
// liens::open_address and liens::open_folder.
const Openers& desktop_openers();

// The product name (semi 18, orange), "Version {v}" with the build's
// version, the tagline as a hint; "Fermer" (or Escape) sets close,
// "Licences…" sets close and notices_open. At least 320 wide.
void about(gui::Ui& ui, bool& close, bool& notices_open);
// The shortcuts table, its hint; "Fermer" or Escape. At least 420 wide.
void shortcuts(gui::Ui& ui, bool& close);
// How the picture reaches OBS on this system; "Fermer" or Escape. At least 440 wide.
void obs_help(gui::Ui& ui, bool& close, const Openers& open = desktop_openers());
// The row "Télécharger l'extension" under the first step, where the
// extension exists (Windows).
void obs_download_link(gui::Ui& ui, const Openers& open = desktop_openers());

// One component kelvaro ships or links: its name (a link to its home page),
// its licence, and the file of the licences folder that holds its text.
struct Notice {
  const char* name;
  const char* licence;
  const char* address;
  const char* file;
};
std::span<const Notice> notices();

// The open-source components and their licences, the FFmpeg block, then
// "Fermer" and "Ouvrir le dossier des licences". At least 480 wide.
// `licences`: the folder the button opens (licences_folder()).
void open_source_notices(gui::Ui& ui, bool& close, const Openers& open = desktop_openers());
void open_source_notices(gui::Ui& ui, bool& close, const std::filesystem::path& licences, const Openers& open);
// The grid of the notices: name links and licence texts, 18 across, 6 down,
// then the group row of the remaining libraries.
void notices_list(gui::Ui& ui, const Openers& open);
// The FFmpeg block's link row.
void ffmpeg_links(gui::Ui& ui, const Openers& open);
// "Fermer" (or Escape) and "Ouvrir le dossier des licences", enabled only
// while `licences` is a folder.
void notices_buttons(gui::Ui& ui, bool& close, const std::filesystem::path& licences, const Openers& open);

// The licences folder: "licences" beside the executable when it is a
// folder, else the source tree's (the development build's).
std::filesystem::path licences_folder();
std::filesystem::path licences_folder(const std::filesystem::path& exe_dir, const std::filesystem::path& dev);

// A text drawn as a link: accent orange, underlined while hovered, the hand
// cursor, the address as hover text; a click hands the address to `open`.
// True when clicked.
bool link_button(gui::Ui& ui, std::string_view text, std::string_view address, float size = 12.5f,
                 const Openers& open = desktop_openers());
// A paragraph at 12 in the hint grey, wrapped at `width` (the body's own,
// fixed: a width read from the window would change while it sizes itself).
void help_paragraph(gui::Ui& ui, std::string_view text, float width = 440.0f);

// A paragraph of a dialog body: the text in the style, wrapped at the
// bodies' one text width (420), recorded as a label.
void dialog_text(gui::Ui& ui, std::string_view text, const gui::TextStyle& style);
// The same wrapped at `width`.
void dialog_text(gui::Ui& ui, std::string_view text, const gui::TextStyle& style, float width);
// Fixes a body's width: a zero-high item at least `width` wide.
void min_width(gui::Ui& ui, float width);

// A row of one plain "Fermer" button; Escape (without Ctrl) stands for it.
void close_row(gui::Ui& ui, bool& close);

}  // namespace ui::dialogues
