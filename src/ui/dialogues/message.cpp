#include "ui/dialogues/message.h"

#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/dialogues/button_row.h"
#include "ui/dialogues/help.h"
#include "ui/elements/look.h"

namespace ui::dialogues {

namespace {

namespace el = ui::elements;

constexpr float kMessageWidth = 360.0f;

}  // namespace

void message(gui::Ui& ui, std::string_view text, bool& ok) {
  min_width(ui, kMessageWidth);
  // Shown as it was queued: the notice is already in the user's language.
  dialog_text(ui, text, {gui::Family::Ui, 13.0f, el::kText}, kMessageWidth);
  ui.space(8.0f);
  if (gui::button(ui, i18n::tr("OK"), button_look(Look::Accent)).clicked) ok = true;
  else if (el::dialog_escape(ui)) ok = true;
}

}  // namespace ui::dialogues
