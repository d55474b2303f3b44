/*
 * Shows the window listing in one of three states (running, empty, filled) with the refresh and
 * cancel buttons under each of them. Rows draw themselves and report clicks, window_rows turns a
 * click into a name, and window_capture chooses the state. Nothing is kept between frames: the
 * caller owns the listing and the answers.
 */
#include "ui/dialogues/window_capture.h"

#include <cstddef>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/dialogues/button_row.h"
#include "ui/dialogues/help.h"
#include "ui/elements/look.h"

namespace ui::dialogues {

namespace {

constexpr float kCaptureWidth = 380.0f, kRowsHeight = 320.0f;

// stand-in until the shared widget lands (ui::elements::list_row: full width, 28 high)
gui::Response list_row(gui::Ui& ui, std::string_view text, bool) {
  // The id comes from the text, so equal texts under one id scope would collide; window_rows
  // pushes a scope per row for that reason.
  const gui::Id id = ui.id(text);
  const gui::Rect r = ui.allocate({ui.available().x, 28.0f}, id);
  const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
  // Painted before the text so that the veil lies behind it.
  if (resp.hovered) ui.painter().rect_filled(r, elements::kVeil12, gui::Rounding::all(4.0f));
  ui.painter().text({r.x0 + 8.0f, r.cy() - 7.0f}, text, gui::TextStyle{gui::Family::Ui, 13.0f, elements::kText});
  if (ui.record().enabled()) ui.record().widget({.id = id.value, .kind = "list_row", .label = std::string(text), .rect = r, .hovered = resp.hovered, .clicked = resp.clicked});
  return resp;
}

}  // namespace

// Writes `picked` only on a click, so the caller's earlier value stays otherwise.
void window_rows(gui::Ui& ui, const std::vector<std::string>& names, std::optional<std::string>& picked) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    // By position: two windows may share a name.
    ui.push_id(gui::Id::of("ui::dialogues::window_row", static_cast<std::uint64_t>(i)));
    if (list_row(ui, names[i], false).clicked) picked = names[i];
    ui.pop_id();
  }
}

void window_capture(gui::Ui& ui, const std::optional<std::vector<std::string>>& names,
                    std::optional<std::string>& picked, bool& refresh, bool& cancel) {
  min_width(ui, kCaptureWidth);
  // This test must come first: the branches below dereference the optional.
  if (!names) {
    elements::hint(ui, i18n::tr("Recherche des fenêtres ouvertes…"));
  } else if (names->empty()) {
    elements::hint(ui, i18n::tr("Aucune fenêtre trouvée."));
  } else {
    elements::hint(ui, i18n::tr("La fenêtre doit rester ouverte (pas réduite) pendant la capture."));
    gui::scroll_area(ui, gui::Id::of("ui::dialogues::window_capture"), kRowsHeight,
                     [&] { window_rows(ui, *names, picked); });
  }
  ui.space(6.0f);
  // The flags go in the order of the row's buttons, refresh then cancel; swapping them would swap
  // the answers.
  button_row(ui, Row::WindowCapture, {&refresh, &cancel});
}

}  // namespace ui::dialogues
