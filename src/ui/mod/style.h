#pragma once
// The interface's one dark look and the windows of its dialogs.
//
//   ui::setup_style(ui.style());  ui.apply_style();      // once, by the set-up
//   ui::dialog_window(ui, i18n::tr("Raccourcis clavier"), [&] { ...body... });
//   ui::modal_window(ui, "Attention", ui::dialogues::Raise::Question, nullptr, [&] { ...body... });
//
// The toolkit has one style for whatever theme the system asks for, so the
// interface looks the same in a light desktop. The widget states are
// `at_rest`, `hovered`, `pressed`, `open` (a menu or list open) and
// `not_interactive`.
#include <functional>
#include <string_view>

#include "gui/style.h"
#include "gui/ui.h"
#include "ui/dialogues/button_row.h"

namespace ui {

// Writes the interface's values into the style: text styles, the state
// looks, fills, strokes, selection, slider rail and spacings.
void setup_style(gui::Style& style);

// An information window: the (translated) title as its identity, 40 points
// above the centre, not movable, collapsible or resizable, sized to its
// content, fill (18, 18, 20), inner margin 16, the style's stroke, shadow
// and radius.
void dialog_window(gui::Ui& ui, std::string_view title, const std::function<void()>& body);

// A confirmation or notice: the French title passed through the
// translation, raised 40 or 60 points, framed like dialog_window; a close
// button only with an open flag (cleared by it).
void modal_window(gui::Ui& ui, std::string_view french_title, dialogues::Raise raise, bool* open,
                  const std::function<void()>& body);

}  // namespace ui
