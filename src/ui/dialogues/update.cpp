/*
 * Lays out the update window's body from top to bottom, each optional part of the DialogBody drawn
 * only when it is set. The body is computed again on each call, so nothing is kept here between
 * frames. Clicks leave through the caller's Clicks, whose fields are written only when their
 * buttons are drawn, so the caller must clear them beforehand.
 */
#include "ui/dialogues/update.h"

#include <cmath>

#include "gui/widgets.h"
#include "ui/dialogues/help.h"
#include "ui/elements/look.h"

namespace ui::maj {

namespace {

namespace el = ui::elements;

constexpr float kWidth = 420.0f;
constexpr gui::Colour kFailure{255, 138, 106};

}  // namespace

// Both flags are assigned on each call, so a true left from an earlier frame does not survive the
// row being drawn.
void update_buttons(gui::Ui& ui, const ::maj::DialogBody& body, bool& install, bool& later) {
  ui.row(ui.style().interact_size.y, false, [&] {
    install = gui::button(ui, body.install_label).clicked;
    later = gui::button(ui, body.later_label).clicked;
  });
}

void update_dialog(gui::Ui& ui, const std::string& version, const std::optional<std::string>& notes,
                   const ::maj::DownloadState& state, bool busy, ::maj::Clicks& clicks) {
  const ::maj::DialogBody b = ::maj::dialog_body(version, notes, state, busy);
  dialogues::dialog_text(ui, b.heading, {gui::Family::Ui, 13.5f, el::kText});
  if (b.notes) {
    ui.space(6.0f);
    gui::scroll_area(ui, gui::Id::of("ui::maj::notes"), 220.0f,
                     [&] { dialogues::dialog_text(ui, *b.notes, {gui::Family::Ui, 12.5f, el::kText}); });
  }
  ui.space(8.0f);
  if (b.failure) {
    dialogues::dialog_text(ui, *b.failure, {gui::Family::Ui, 12.5f, kFailure});
    ui.space(4.0f);
  }
  if (b.progress) {
    // Holds the bar between 96 and 420 points: 600 available gives 420, and 50 gives 96, wider
    // than the room left.
    const float w = std::fmax(std::fmin(ui.available().x, kWidth), 96.0f);
    gui::progress_bar(ui, *b.progress, b.progress_text, {w, ui.style().interact_size.y});
  }
  if (b.repaint) ui.request_repaint();
  if (b.ready_text) {
    dialogues::dialog_text(ui, *b.ready_text, {gui::Family::Ui, 13.0f, el::kText});
    ui.space(4.0f);
    gui::ButtonLook look;
    look.enabled = b.launch_enabled;
    // The click counts only while launching is enabled, whatever the button reports for a disabled
    // look.
    clicks.launch = gui::button(ui, b.launch_label, look).clicked && b.launch_enabled;
    if (!b.launch_enabled) ui.hover_text(b.launch_hover);
  }
  if (b.buttons) update_buttons(ui, b, clicks.install, clicks.later);
}

}  // namespace ui::maj
