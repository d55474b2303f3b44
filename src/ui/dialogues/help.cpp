/*
 * Draws the bodies of the help windows (about, keyboard shortcuts, streaming to OBS, open-source
 * notices) and the text, link and closing helpers they share. Each body claims a least width,
 * stacks its texts and ends with buttons that raise the caller's flags. Addresses and folders are
 * opened through an Openers value, so the drawing code does not call the desktop itself. The
 * one-line and wrapped text helpers also enter what they paint in the UI's record when it is
 * enabled. The streaming and FFmpeg texts differ between Windows and the other systems.
 */
#include "ui/dialogues/help.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>

#include "chemins/chemins.h"
#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "liens/liens.h"
#include "ui/dialogues/button_row.h"
#include "ui/elements/look.h"

namespace ui::dialogues {

namespace {

namespace el = ui::elements;
namespace fs = std::filesystem;

// The name the stream is published under (stream::kSenderName).
constexpr std::string_view kShareName = "kelvaro";
// The width of the dialog texts that have no width of their own.
constexpr float kTextWidth = 420.0f;
// The widths the four bodies take at least.
constexpr float kObsWidth = 440.0f, kAboutWidth = 320.0f, kNoticesWidth = 480.0f, kShortcutsWidth = 420.0f;
// Shared by the licence column and the FFmpeg paragraph.
constexpr gui::Colour kLicenceGrey{170, 170, 170};

// The components kelvaro links on this system, then its fonts; each licence
// text is copied into the licences folder under `file` (cmake/Licences.cmake).
constexpr std::array kNotices{
    Notice{"SDL2", "zlib", "https://www.libsdl.org", "SDL2.txt"},
    Notice{"libepoxy", "MIT", "https://github.com/anholt/libepoxy", "libepoxy.txt"},
    Notice{"Dear ImGui", "MIT", "https://github.com/ocornut/imgui", "imgui.txt"},
    Notice{"FreeType", "FreeType License", "https://freetype.org", "freetype.txt"},
    Notice{"HarfBuzz", "MIT", "https://harfbuzz.github.io", "harfbuzz.txt"},
    Notice{"Fontconfig", "MIT", "https://www.freedesktop.org/wiki/Software/fontconfig/", "fontconfig.txt"},
    Notice{"ICU", "Unicode License", "https://icu.unicode.org", "icu.txt"},
    Notice{"libcurl", "curl License", "https://curl.se", "curl.txt"},
    Notice{"OpenSSL", "Apache-2.0", "https://www.openssl.org", "openssl.txt"},
    Notice{"RtMidi", "MIT", "https://www.music.mcgill.ca/~gary/rtmidi/", "rtmidi.txt"},
    Notice{"libpulse", "LGPL v2.1", "https://www.freedesktop.org/wiki/Software/PulseAudio/", "libpulse.txt"},
    Notice{"libarchive", "BSD 2-Clause", "https://www.libarchive.org", "libarchive.txt"},
    Notice{"libX11", "MIT/X11", "https://www.x.org", "libx11.txt"},
    Notice{"KissFFT", "BSD 3-Clause", "https://github.com/mborgerding/kissfft", "kissfft.txt"},
    Notice{"spdlog", "MIT", "https://github.com/gabime/spdlog", "spdlog.txt"},
    Notice{"{fmt}", "MIT", "https://fmt.dev", "fmt.txt"},
    Notice{"nlohmann/json", "MIT", "https://github.com/nlohmann/json", "nlohmann-json.txt"},
    Notice{"GLM", "MIT", "https://github.com/g-truc/glm", "glm.txt"},
    Notice{"TinyGLTF", "MIT", "https://github.com/syoyo/tinygltf", "tinygltf.txt"},
    Notice{"stb", "MIT / Unlicense", "https://github.com/nothings/stb", "stb.txt"},
    Notice{"libwebp", "BSD 3-Clause", "https://chromium.googlesource.com/webm/libwebp", "libwebp.txt"},
    Notice{"Lucide", "ISC", "https://lucide.dev", "lucide.txt"},
    Notice{"Inter", "SIL Open Font License 1.1", "https://rsms.me/inter/", "inter.txt"},
    Notice{"DejaVu Sans Mono", "Bitstream Vera License", "https://dejavu-fonts.github.io", "dejavu.txt"},
};

#ifdef _WIN32
// Used by obs_download_link, which draws nothing on the other systems.
constexpr std::string_view kExtensionPage = "https://github.com/Off-World-Live/obs-spout2-plugin/releases";
// The same commit is named in the link's label and in the version text of open_source_notices, so
// the three must change together.
constexpr std::string_view kFfmpegSources = "https://github.com/FFmpeg/FFmpeg/tree/92611900bb";
constexpr std::string_view kFfmpegScripts = "https://github.com/BtbN/FFmpeg-Builds";
#else
// FFmpeg is not shipped with this build, so the link leads to the general sources page and not to
// one commit.
constexpr std::string_view kFfmpegSources = "https://ffmpeg.org/download.html#get-sources";
#endif

// Adds a painted text to the record as a "label" with its rectangle. The early return avoids
// building the strings in frames that are not recorded.
void record_label(gui::Ui& ui, std::string_view text, gui::Rect r) {
  if (!ui.record().enabled()) return;
  gui::WidgetRecord w;
  w.kind = "label";
  w.label = std::string(text);
  w.rect = r;
  ui.record().widget(std::move(w));
}

// A one-line text at the cursor (or in the current row), recorded.
void line(gui::Ui& ui, std::string_view text, const gui::TextStyle& style) {
  // Allocating moves the cursor on, so the text is painted at the rectangle given back.
  const gui::Rect r = ui.allocate(ui.text_size(style, text));
  ui.painter().text({r.x0, r.y0}, text, style);
  record_label(ui, text, r);
}

}  // namespace

// The function-local static is built on the first call and lasts until the program ends, so the
// returned reference may be kept. Another Openers can be passed in its place, even with empty
// functions: link_button and notices_buttons test them before calling.
const Openers& desktop_openers() {
  static const Openers openers{[](std::string_view a) { liens::open_address(a); },
                               [](const fs::path& p) { liens::open_folder(p); }};
  return openers;
}

// Reserves a strip with no height: nothing is seen, but a window sized to its content becomes at
// least this wide.
void min_width(gui::Ui& ui, float width) { ui.allocate({width, 0.0f}); }

void dialog_text(gui::Ui& ui, std::string_view text, const gui::TextStyle& style, float width) {
  const gui::Vec2 s = ui.text_size(style, text, width);
  // Takes the measured width, held between 1 and `width`: a text 150 wide in a dialog of 400 takes
  // 150, and an empty one takes 1 while keeping its measured height.
  const gui::Rect r = ui.allocate({std::fmin(std::fmax(s.x, 1.0f), width), s.y});
  // Wraps at the width used for measuring, not at the narrower allocated one, so the lines break
  // where the height assumed they would.
  ui.painter().text_wrapped({r.x0, r.y0}, text, style, width);
  record_label(ui, text, r);
}

void dialog_text(gui::Ui& ui, std::string_view text, const gui::TextStyle& style) {
  dialog_text(ui, text, style, kTextWidth);
}

void help_paragraph(gui::Ui& ui, std::string_view text, float width) {
  dialog_text(ui, text, {gui::Family::Ui, 12.0f, el::kHint}, width);
}

// The address is shown on hover, so the user can see where the link leads before clicking. A click
// is returned even when `open` has no address function, so the caller can still react to it.
bool link_button(gui::Ui& ui, std::string_view text, std::string_view address, float size, const Openers& open) {
  const gui::Response r = gui::link(ui, text, {gui::Family::Ui, size, el::kAccent});
  ui.hover_text(address);
  if (r.clicked && open.address) open.address(address);
  return r.clicked;
}

// Escape is asked only in a frame where "Fermer" was not clicked. `close` is raised and not
// lowered, so the caller resets it before showing the window again.
void close_row(gui::Ui& ui, bool& close) {
  if (gui::button(ui, i18n::tr("Fermer")).clicked) close = true;
  else if (el::dialog_escape(ui)) close = true;
}

// --- about -------------------------------------------------------------------------------

void about(gui::Ui& ui, bool& close, bool& notices_open) {
  min_width(ui, kAboutWidth);
  line(ui, "kelvaro", {gui::Family::Semi, 18.0f, el::kAccent});
  line(ui, i18n::tr_args("Version {v}", {{"v", KELVARO_VERSION}}), {gui::Family::Ui, 12.5f, el::kText});
  el::hint(ui, i18n::tr("Des visuels qui réagissent à la musique, pour le live."));
  ui.space(6.0f);
  // The order of the two flags matters: "Licences…" raises both, while "Fermer" and Escape raise
  // only `close`.
  button_row(ui, Row::About, {&close, &notices_open});
}

// --- shortcuts -----------------------------------------------------------------------------

void shortcuts(gui::Ui& ui, bool& close) {
  // A minimum only: the grid's columns follow the translated texts and may make the window wider.
  min_width(ui, kShortcutsWidth);
  shortcuts_table(ui);
  el::hint(ui, i18n::tr("Les touches seules (1, 2, A, E, H, F…) marchent dans le live. Une touche associée à un "
                        "réglage (Ctrl+K) perd son rôle habituel."));
  ui.space(6.0f);
  close_row(ui, close);
}

// --- streaming help ------------------------------------------------------------------------

void obs_download_link(gui::Ui& ui, const Openers& open) {
#ifdef _WIN32
  // The space of 22 indents the link under step 1, away from the column of the numbers.
  ui.row(0.0f, false, [&] {
    ui.space(22.0f);
    link_button(ui, i18n::tr("Télécharger l'extension"), kExtensionPage, 12.5f, open);
  });
#else
  (void)ui;
  (void)open;
#endif
}

void obs_help(gui::Ui& ui, bool& close, const Openers& open) {
  min_width(ui, kObsWidth);
#ifdef _WIN32
  // This branch explains sharing through Spout, the other one a capture of the full-screen output
  // window. The advice on format and sound is written in both, so a change to it has to be made
  // twice.
  help_paragraph(ui, i18n::tr("kelvaro partage son image avec OBS par Spout : sans perte, sans retard, et sans les "
                              "panneaux de l'interface."));
  ui.space(8.0f);
  numbered_step(ui, 1, i18n::tr("Installez l'extension « Spout2 Plugin for OBS » (une seule fois), puis relancez OBS."), kObsWidth);
  obs_download_link(ui, open);
  numbered_step(ui, 2, i18n::tr("Dans kelvaro, activez « Diffuser », dans le panneau du live."), kObsWidth);
  // The name comes from kShareName, which must match the name the stream is published under or the
  // user would look for a sender that is not listed.
  numbered_step(ui, 3, i18n::tr_args("Dans OBS, ajoutez une source « Spout2 Capture » et choisissez l'émetteur « {nom} ».",
                                     {{"nom", kShareName}}), kObsWidth);
  ui.space(8.0f);
  el::section_title(ui, i18n::tr("Bon à savoir"));
  help_paragraph(ui, i18n::tr("Format : l'image est envoyée au format de l'enregistrement (roue crantée à côté de "
                              "« Enregistrer », au-dessus de l'aperçu) ; le portrait convient aux lives verticaux."));
  help_paragraph(ui, i18n::tr("Son : Spout ne transporte que l'image. Dans OBS, ajoutez la même source audio que "
                              "kelvaro (son du PC ou entrée de la carte son)."));
  help_paragraph(ui, i18n::tr("Sans extension : ouvrez la sortie plein écran sur un deuxième écran, puis ajoutez dans "
                              "OBS une « Capture de fenêtre » de cette fenêtre."));
#else
  (void)open;
  help_paragraph(ui, i18n::tr("Sous Linux, OBS prend l'image de kelvaro par une capture de la fenêtre de sortie plein "
                              "écran : sans les panneaux de l'interface."));
  ui.space(8.0f);
  // The steps are given the width claimed by min_width above, so number, gap and text fit in 440
  // from the first frame.
  numbered_step(ui, 1, i18n::tr("Dans kelvaro, ouvrez la sortie plein écran (touche F), de préférence sur un deuxième "
                                "écran."), kObsWidth);
  numbered_step(ui, 2, i18n::tr("Dans OBS, ajoutez une source « Capture de fenêtre » et choisissez la fenêtre de sortie "
                                "de kelvaro."), kObsWidth);
  numbered_step(ui, 3, i18n::tr("Laissez cette fenêtre ouverte, non réduite, pendant tout le live."), kObsWidth);
  ui.space(8.0f);
  el::section_title(ui, i18n::tr("Bon à savoir"));
  help_paragraph(ui, i18n::tr("Format : la sortie prend le format de l'enregistrement (roue crantée à côté de "
                              "« Enregistrer », au-dessus de l'aperçu) ; le portrait convient aux lives verticaux."));
  help_paragraph(ui, i18n::tr("Son : la capture de fenêtre ne prend que l'image. Dans OBS, ajoutez la même source audio "
                              "que kelvaro (son du PC ou entrée de la carte son)."));
  // With kShareName filled in, the name reads "/kelvaro"; the slash belongs to the sentence and
  // not to the constant.
  help_paragraph(ui, i18n::tr_args("« Diffuser », dans le panneau du live, publie l'image en mémoire partagée sous le nom "
                                   "« /{nom} » : d'autres programmes peuvent la lire, mais ce n'est pas une source "
                                   "d'OBS.",
                                   {{"nom", kShareName}}));
#endif
  ui.space(6.0f);
  close_row(ui, close);
}

// --- open-source notices -------------------------------------------------------------------

std::span<const Notice> notices() { return kNotices; }

// Prefers a "licences" directory beside the program and otherwise returns `dev` as it is,
// unchecked and possibly empty. The error_code form of is_directory makes a path that cannot be
// read count as absent instead of throwing.
fs::path licences_folder(const fs::path& exe_dir, const fs::path& dev) {
  std::error_code ec;
  fs::path beside = exe_dir / "licences";
  // An empty exe_dir is refused first: `beside` would then be the relative path "licences", looked
  // up in the working directory.
  if (!exe_dir.empty() && fs::is_directory(beside, ec)) return beside;
  return dev;
}

// KELVARO_DEV_LICENCES is fixed at build time. Without it `dev` is empty, and if there is no
// folder beside the program either, the empty result disables the folder button in
// notices_buttons.
fs::path licences_folder() {
#ifdef KELVARO_DEV_LICENCES
  const fs::path dev = KELVARO_DEV_LICENCES;
#else
  const fs::path dev;
#endif
  return licences_folder(chemins::exe_dir(), dev);
}

// One pass measures the block and a second fills it. Both get their row heights from row_h, so the
// rows painted add up to the height allocated.
void notices_list(gui::Ui& ui, const Openers& open) {
  // Two columns 18 apart, rows 6 apart, laid out as one block so the
  // style's item spacing does not change it; the name links are placed
  // into the block's cells.
  constexpr float kAcross = 18.0f, kDown = 6.0f;
  // Must stay the style link_button uses for a size of 12.5, apart from the colour: the names are
  // measured with it here but drawn as links below.
  const gui::TextStyle name{gui::Family::Ui, 12.5f, el::kText};
  const gui::TextStyle licence{gui::Family::Ui, 12.0f, kLicenceGrey};
  const std::string_view group = i18n::tr("Autres bibliothèques du système");
  const std::string_view group_licence = i18n::tr("licences libres diverses (textes dans le dossier des licences)");
  // The widths start from the closing group row, which is not in kNotices but has to fit in the
  // same columns.
  float name_w = ui.text_size(name, group).x, licence_w = ui.text_size(licence, group_licence).x;
  float height = 0.0f;
  auto row_h = [&](std::string_view n, std::string_view l) {
    return std::fmax(ui.text_size(name, n).y, ui.text_size(licence, l).y);
  };
  for (const Notice& n : kNotices) {
    name_w = std::fmax(name_w, ui.text_size(name, n.name).x);
    licence_w = std::fmax(licence_w, ui.text_size(licence, n.licence).x);
    // Each notice brings the gap below it and the group row, added after the loop, brings none: 24
    // notices make 25 rows and 24 gaps, 144 in all.
    height += row_h(n.name, n.licence) + kDown;
  }
  height += row_h(group, group_licence);
  const gui::Rect block = ui.allocate({name_w + kAcross + licence_w, height});
  // The position under the block, saved because the loop moves the cursor into the cells.
  const gui::Vec2 after = ui.cursor();
  gui::Painter p = ui.painter();
  float y = block.y0;
  const float lx = block.x0 + name_w + kAcross;
  for (const Notice& n : kNotices) {
    const float h = row_h(n.name, n.licence);
    // A link is laid out at the cursor, so the cursor is moved to the name's cell, centred in the
    // row. The licence beside it is painted straight into its own rectangle and needs no cursor.
    ui.set_cursor({block.x0, y + (h - ui.text_size(name, n.name).y) * 0.5f});
    link_button(ui, n.name, n.address, 12.5f, open);
    const gui::Vec2 ls = ui.text_size(licence, n.licence);
    // Centred in the row: with a row 16 high and a text 14 high, the rectangle runs from y + 1 to
    // y + 15.
    const gui::Rect lr{lx, y + (h - ls.y) * 0.5f, lx + ls.x, y + (h + ls.y) * 0.5f};
    p.text({lr.x0, lr.y0}, n.licence, licence);
    record_label(ui, n.licence, lr);
    y += h + kDown;
  }
  // The group row has no address, so both its cells are painted as plain text and recorded by
  // hand.
  const float h = row_h(group, group_licence);
  const gui::Vec2 gs = ui.text_size(name, group), gl = ui.text_size(licence, group_licence);
  const gui::Rect gr{block.x0, y + (h - gs.y) * 0.5f, block.x0 + gs.x, y + (h + gs.y) * 0.5f};
  const gui::Rect glr{lx, y + (h - gl.y) * 0.5f, lx + gl.x, y + (h + gl.y) * 0.5f};
  p.text({gr.x0, gr.y0}, group, name);
  p.text({glr.x0, glr.y0}, group_licence, licence);
  record_label(ui, group, gr);
  record_label(ui, group_licence, glr);
  // Without this the next item would be laid out from where the last link left the cursor, over
  // the group row.
  ui.set_cursor(after);
}

void ffmpeg_links(gui::Ui& ui, const Openers& open) {
  ui.row(0.0f, false, [&] {
#ifdef _WIN32
    link_button(ui, i18n::tr("Sources de FFmpeg (commit 92611900bb)"), kFfmpegSources, 12.0f, open);
    // The dot is allocated like the links around it, so the row places it between them.
    line(ui, "·", {gui::Family::Ui, 12.0f, kLicenceGrey});
    link_button(ui, i18n::tr("Scripts de compilation"), kFfmpegScripts, 12.0f, open);
#else
    link_button(ui, i18n::tr("Sources de FFmpeg"), kFfmpegSources, 12.0f, open);
#endif
  });
}

void notices_buttons(gui::Ui& ui, bool& close, const fs::path& licences, const Openers& open) {
  std::error_code ec;
  // Tested at each call, without throwing: an empty path or a missing directory only disables the
  // button.
  const bool folder = !licences.empty() && fs::is_directory(licences, ec);
  // The click is noted inside the row and acted on after it, so the opener is not called in the
  // middle of the layout.
  bool open_clicked = false;
  ui.row(0.0f, false, [&] {
    if (gui::button(ui, i18n::tr("Fermer")).clicked) close = true;
    gui::ButtonLook look;
    look.enabled = folder;
    open_clicked = gui::button(ui, i18n::tr("Ouvrir le dossier des licences"), look).clicked;
  });
  // `folder` is tested here as well as in the look, so the opener never receives a path that was
  // not found to be a directory in this call.
  if (open_clicked && folder && open.folder) open.folder(licences);
  // Escape is not asked when `close` is already true, be it from "Fermer" or from the caller.
  if (!close && el::dialog_escape(ui)) close = true;
}

void open_source_notices(gui::Ui& ui, bool& close, const fs::path& licences, const Openers& open) {
  const float width = kNoticesWidth;
  // The wrapped texts below use this same width, so they break at the least width of the window
  // even when the list makes it wider.
  min_width(ui, width);
  dialog_text(ui, i18n::tr("kelvaro s'appuie sur ces logiciels libres. Merci à leurs auteurs."),
              {gui::Family::Ui, 12.5f, el::kText}, width);
  ui.space(4.0f);
  notices_list(ui, open);
  ui.space(8.0f);
  // FFmpeg stands apart from the list because its situation depends on the system: shipped beside
  // kelvaro under the LGPL on Windows, a program already installed elsewhere, with the licence of
  // its own build.
  line(ui, "FFmpeg", {gui::Family::Semi, 13.0f, el::kAccent});
  const gui::TextStyle grey{gui::Family::Ui, 12.0f, kLicenceGrey};
#ifdef _WIN32
  dialog_text(ui, i18n::tr("FFmpeg est livré à part (ffmpeg.exe et ses bibliothèques), sous licence LGPL v3 : vous "
                           "pouvez le remplacer par une autre version compatible. Version livrée : "
                           "n8.1.3-24-g92611900bb."),
              grey, width);
#else
  dialog_text(ui, i18n::tr("FFmpeg n'est pas livré avec kelvaro : kelvaro lance le programme ffmpeg installé sur le "
                           "système, qui garde sa propre licence (LGPL ou GPL selon sa compilation)."),
              grey, width);
#endif
  ffmpeg_links(ui, open);
  ui.space(10.0f);
  notices_buttons(ui, close, licences, open);
}

// The path is kept in a static from the first call on, so a "licences" folder created beside the
// program later is taken up only at the next start.
void open_source_notices(gui::Ui& ui, bool& close, const Openers& open) {
  // Looked up once: the folder does not come and go while the program runs.
  static const fs::path folder = licences_folder();
  open_source_notices(ui, close, folder, open);
}

}  // namespace ui::dialogues
