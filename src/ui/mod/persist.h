#pragma once
// Two small persistence jobs of the main window, run once a frame after the
// panels are laid out: object edits of the shown scene are saved half a
// second after the last change (never while a pointer button is held), and
// the panel sizes and the sound source go to the settings ("panneaux",
// "audio") when they change, once the button is let go.
#include <optional>
#include <string>

#include "ui/state/ui_state.h"

namespace ui {

// One frame of the autosave timer: true when the edits are to be saved now
// (the timer is then back at 0).
bool autosave_due(float& timer, bool edited, bool has_scene, bool button_held, float dt);

// What this frame drew: a size is none when its panel was not drawn.
struct DrawnSizes {
  std::optional<float> left, right, bottom;
  std::optional<std::string> source;  // the settings form of the sound source
};

// One frame of the memo: the new values become the memo; true when they
// differ from a memo that was there (the settings are to be written). The
// first frame only remembers; a panel not drawn then takes `kept`.
bool remember_sizes(std::optional<SettingsMemo>& memo, const DrawnSizes& drawn, const PanelSizes& kept);

}  // namespace ui
