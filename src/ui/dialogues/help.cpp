#include "ui/dialogues/help.h"

#include <string>
#include <string_view>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/dialogues/button_row.h"
#include "ui/elements/look.h"

namespace ui::dialogues {

namespace {

namespace el = ui::elements;

// The share's name the stream gives other programs (stream::kSenderName).
constexpr std::string_view kShareName = "kelvaro";
// The width of the help texts: the windows size themselves to their content.
constexpr float kTextWidth = 420.0f;

void paragraph(gui::Ui& ui, std::string_view text, const gui::TextStyle& style) {
  dialog_text(ui, text, style);
}

void body_text(gui::Ui& ui, std::string_view text) { paragraph(ui, text, {gui::Family::Ui, 13.0f, el::kText}); }
void hint_text(gui::Ui& ui, std::string_view text) { paragraph(ui, text, {gui::Family::Ui, 12.0f, el::kHint}); }

}  // namespace

void dialog_text(gui::Ui& ui, std::string_view text, const gui::TextStyle& style) {
  const gui::Vec2 s = ui.text_size(style, text, kTextWidth);
  const gui::Rect r = ui.allocate({kTextWidth, s.y});
  ui.painter().text_wrapped({r.x0, r.y0}, text, style, kTextWidth);
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.kind = "label";
    w.label = std::string(text);
    w.rect = r;
    ui.record().widget(std::move(w));
  }
}

void close_row(gui::Ui& ui, bool& close) {
  ui.space(4.0f);
  if (gui::button(ui, i18n::tr("Fermer")).clicked) close = true;
  else if (el::dialog_escape(ui)) close = true;
}

void about(gui::Ui& ui, bool& close, bool& notices_open) {
  gui::label(ui, "kelvaro", {gui::Family::Semi, 18.0f, el::kAccent});
  body_text(ui, i18n::tr_args("Version {v}", {{"v", KELVARO_VERSION}}));
  hint_text(ui, i18n::tr("Des visuels qui réagissent à la musique, pour le live."));
  ui.space(4.0f);
  button_row(ui, Row::About, {&close, &notices_open});
}

void shortcuts(gui::Ui& ui, bool& close) {
  shortcuts_table(ui);
  ui.space(4.0f);
  hint_text(ui, i18n::tr("Les touches seules (1, 2, A, E, H, F…) marchent dans le live. Une touche associée à un "
                         "réglage (Ctrl+K) perd son rôle habituel."));
  close_row(ui, close);
}

void obs_help(gui::Ui& ui, bool& close) {
  body_text(ui, i18n::tr_args("Allumez la diffusion dans le panneau du live : kelvaro partage alors son image sous le "
                              "nom « {nom} ».",
                              {{"nom", kShareName}}));
  el::section_title(ui, i18n::tr("Bon à savoir"));
  hint_text(ui, i18n::tr("Sous Linux, l'image est partagée en mémoire : un programme qui lit ce partage la reprend "
                         "telle quelle, 30 ou 60 fois par seconde."));
  close_row(ui, close);
}

void open_source_notices(gui::Ui& ui, bool& close) {
  body_text(ui, i18n::tr("kelvaro est construit sur des bibliothèques libres ; chacune garde sa licence."));
  hint_text(ui, "SDL2, Dear ImGui, FreeType, HarfBuzz, FFmpeg, libcurl, OpenSSL, spdlog, nlohmann/json, "
                "tinygltf, GLM, stb, libwebp, KissFFT, RtMidi, PulseAudio, libarchive, ICU, Lucide.");
  close_row(ui, close);
}

}  // namespace ui::dialogues
