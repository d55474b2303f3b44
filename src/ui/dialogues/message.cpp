#include "ui/dialogues/message.h"

#include <algorithm>
#include <string>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/elements/look.h"

namespace ui::dialogues {

namespace {

namespace el = ui::elements;

// Wider texts wrap; a notice is a sentence or two.
constexpr float kTextWidth = 420.0f;

}  // namespace

void message(gui::Ui& ui, std::string_view text, bool& ok) {
  const gui::TextStyle style{gui::Family::Ui, 13.0f, el::kText};
  const gui::Vec2 s = ui.text_size(style, text, kTextWidth);
  const gui::Rect r = ui.allocate({std::min(std::max(s.x, 1.0f), kTextWidth), s.y});
  ui.painter().text_wrapped({r.x0, r.y0}, text, style, kTextWidth);
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.kind = "label";
    w.label = std::string(text);
    w.rect = r;
    ui.record().widget(std::move(w));
  }
  ui.space(4.0f);
  gui::ButtonLook look;
  look.fill = el::kAccent;
  look.text_colour = el::kInk;
  look.hover_brightens = true;
  if (gui::button(ui, i18n::tr("OK"), look).clicked) ok = true;
  else if (el::dialog_escape(ui)) ok = true;
}

}  // namespace ui::dialogues
