#pragma once
// The studio's sound settings (sensitivity, smoothing, amplitude), each a
// framed card: a pictogram of what the setting does, a separator, and the
// learnable slider at 2 decimals.
//
//   ui::apprentissage::set_current_str("son/sens");
//   ui::elements::sound_setting(ui, 0, i18n::tr("Sensibilité"), sens, {0.0f, 3.0f});
#include <array>
#include <span>
#include <string_view>

#include "gui/ui.h"
#include "ui/apprentissage/widgets.h"

namespace ui::elements {

// Kind 0 sensitivity, 1 smoothing, any other amplitude. The value is edited
// in place; the caller sets the slider's control path first. True when it changed.
bool sound_setting(gui::Ui& ui, int kind, std::string_view label, float& value, ui::apprentissage::Bounds range);

// The pictogram's polyline for a card whose outer rectangle is `r` (its
// points i = 0..60, from 24 for the sensitivity); the three dots stand
// before the sensitivity's wave.
std::span<const gui::Point> sound_pictogram(int kind, gui::Rect r, std::array<gui::Point, 61>& storage);
std::array<gui::Point, 3> sensitivity_dots(gui::Rect r);

}  // namespace ui::elements
