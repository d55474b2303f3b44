/*
 * Lays out the bodies of two confirmation questions: wrapped text, a gap, then a button row that
 * is handed the caller's confirm and cancel flags. Nothing is kept between frames, and the
 * deletion or playlist switch itself is left to the caller.
 */
#include "ui/dialogues/live_questions.h"

#include <algorithm>
#include <string>

#include "gui/painter.h"
#include "i18n/i18n.h"
#include "ui/dialogues/button_row.h"
#include "ui/elements/look.h"

namespace ui::dialogues {

namespace {

namespace el = ui::elements;

// A question at 13 points wrapped to the dialog's width (recorded as a label).
void question_text(gui::Ui& ui, std::string_view text, float width) {
  const gui::TextStyle style{gui::Family::Ui, 13.0f, el::kText};
  // Measured with the same style and wrap width as the drawing below, so the reserved height
  // matches the lines drawn. Changing one without the other would let the text run into the next
  // item.
  const gui::Vec2 s = ui.text_size(style, text, width);
  const gui::Rect r = ui.allocate({width, s.y});
  ui.painter().text_wrapped({r.x0, r.y0}, text, style, width);
  // Text painted directly is described to the recorder by hand, and the string is copied only
  // while recording is on.
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.kind = "label";
    w.label = std::string(text);
    w.rect = r;
    ui.record().widget(std::move(w));
  }
}

}  // namespace

void restore_ruptures(gui::Ui& ui, bool& confirm, bool& cancel) {
  constexpr float kWidth = 340.0f;
  question_text(ui, i18n::tr("Rétablir les ruptures détectées ?"), kWidth);
  el::hint(ui, i18n::tr("Vos ajouts, retraits et choix de scène et de style sur ce morceau seront supprimés."));
  ui.space(8.0f);
  button_row(ui, Row::RestoreBreaks, {&confirm, &cancel});
}

void change_playlist(gui::Ui& ui, std::string_view playlist, bool& confirm, bool& cancel) {
  constexpr float kWidth = 360.0f;
  question_text(ui,
                i18n::tr_args("Attention : vous avez déjà défini des scènes et des styles pour la playlist « {playlist} » "
                              "sur ce morceau. Si vous changez de playlist, ils seront supprimés.",
                              {{"playlist", playlist}}),
                kWidth);
  ui.space(4.0f);
  question_text(ui, i18n::tr("Voulez-vous vraiment changer de playlist ?"), kWidth);
  ui.space(8.0f);
  button_row(ui, Row::ChangePlaylist, {&confirm, &cancel});
}

}  // namespace ui::dialogues
