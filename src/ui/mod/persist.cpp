/*
 * Decides once a frame whether edits or settings are due for saving; the caller does the writing
 * and keeps the timer and memo between frames.
 */
#include "ui/mod/persist.h"

namespace ui {

bool autosave_due(float& timer, bool edited, bool has_scene, bool button_held, float dt) {
  if (!edited) {
    timer = 0.0f;
    return false;
  }
  timer += dt;
  // A held button delays the save but not the clock, so letting go after 0.6 s saves at once.
  if (timer > 0.5f && !button_held && has_scene) {
    timer = 0.0f;
    return true;
  }
  return false;
}

bool remember_sizes(std::optional<SettingsMemo>& memo, const DrawnSizes& drawn, const PanelSizes& kept) {
  SettingsMemo next = memo.value_or(SettingsMemo{kept.left, kept.right, kept.bottom, std::nullopt});
  if (drawn.left) next.left = *drawn.left;
  if (drawn.right) next.right = *drawn.right;
  if (drawn.bottom) next.bottom = *drawn.bottom;
  next.source = drawn.source;
  const bool write = memo.has_value() && *memo != next;
  memo = std::move(next);
  return write;
}

}  // namespace ui
