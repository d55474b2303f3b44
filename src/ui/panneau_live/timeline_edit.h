#pragma once
// The timeline's shared values of one call and its editing steps: taking
// hold of a loop edge or a section break, dragging them, adding and removing
// breaks with the secondary button, the loop's remove button and the keys
// I, O and Escape. Called by waveform in its fixed order.
#include <string>

#include "gui/ui.h"
#include "ui/panneau_live/waveform.h"

namespace ui::panneau_live {

// The colour of a section break, on the waveform and on its edit line.
inline constexpr gui::Colour kBreak{255, 150, 60};
// A trigger this close to a break (seconds) belongs to it.
inline constexpr float kOnBreak = 0.3f;

// The values every step shares, computed once at the start of the call.
struct TimelineFrame {
  float D = 0.5f;      // the song's length
  float t = 0.0f;      // the playhead
  float start = 0.0f, end = 0.0f, span = 0.01f, anchor = 0.0f;
  gui::Rect W;
  float top = 0.0f, bottom = 0.0f;  // full-height lines: strip top + 6 to + 118
  float x(float time) const { return W.x0 + (time - start) / span * W.width(); }
  float time(float px) const { return start + (px - W.x0) / W.width() * span; }
  bool visible(float time) const {
    const float px = x(time);
    return px >= W.x0 - 1.0f && px <= W.x1 + 1.0f;
  }
};

// Step 10: what a drag that starts on the band takes hold of.
void drag_start(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl);
// Step 11: a held loop edge follows the pointer; true while one is held.
bool drag_loop_edge(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl);
// Step 12's first half: a held break follows the pointer and is moved on
// release; true while one is held (the playhead then stays).
bool drag_break(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl, std::string& tooltip);
// Whether a section break is being dragged (the breaks are then drawn unlit).
std::optional<float> held_break(gui::Ui& ui);
// Step 13: the loop handles' text, and a break added or removed with the secondary button.
void band_edits(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl, std::string& tooltip);
// Step 15.
void loop_remove_button(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl);
// Step 16.
void loop_keys(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl);

}  // namespace ui::panneau_live
