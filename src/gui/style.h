#pragma once
// The toolkit's look as parameters: per-state strokes and fills, growth on
// hover, selection colours, a slider's trailing fill and rail height,
// spacings and the window frame. The interface's own values are set by its
// style set-up; the defaults here are the toolkit's dark theme.
#include "gui/colour.h"
#include "gui/fonts.h"
#include "gui/input.h"

struct ImGuiStyle;

namespace gui {

struct Stroke {
  float width = 0.0f;
  Colour colour = Colour::transparent();
  bool operator==(const Stroke&) const = default;
};

// How a widget looks in one interaction state.
struct StateLook {
  Stroke bg_stroke;                   // the frame's outline
  Stroke fg_stroke;                   // text and glyph colour
  Colour bg_fill = Colour(60, 60, 60);
  Colour weak_bg_fill = Colour(60, 60, 60);  // buttons
  float rounding = 2.0f;
  float expansion = 0.0f;             // growth of the frame in this state
};

struct Shadow {
  Vec2 offset{10.0f, 20.0f};
  float blur = 15.0f;
  Colour colour = Colour(0, 0, 0, 96);
};

// A text style's font: family and size in points.
struct FontChoice {
  Family family = Family::Ui;
  float size = 13.0f;
};
// The named text styles widgets default to (the GUI's default font is the body's).
struct TextStyles {
  FontChoice heading{Family::Ui, 18.0f};
  FontChoice body{Family::Ui, 13.0f};
  FontChoice button{Family::Ui, 13.0f};
  FontChoice small{Family::Ui, 10.0f};
  FontChoice monospace{Family::Mono, 12.0f};
};

struct Style {
  TextStyles text;

  StateLook not_interactive{{1.0f, Colour(60, 60, 60)}, {1.0f, Colour(140, 140, 140)}, Colour(27, 27, 27), Colour(27, 27, 27), 2.0f, 0.0f};
  StateLook at_rest{{0.0f, Colour::transparent()}, {1.0f, Colour(180, 180, 180)}, Colour(60, 60, 60), Colour(60, 60, 60), 2.0f, 0.0f};
  StateLook hovered{{1.0f, Colour(150, 150, 150)}, {1.5f, Colour(240, 240, 240)}, Colour(70, 70, 70), Colour(70, 70, 70), 3.0f, 1.0f};
  StateLook pressed{{1.0f, Colour(255, 255, 255)}, {2.0f, Colour(255, 255, 255)}, Colour(55, 55, 55), Colour(55, 55, 55), 2.0f, 1.0f};
  StateLook open{{1.0f, Colour(60, 60, 60)}, {1.0f, Colour(210, 210, 210)}, Colour(27, 27, 27), Colour(45, 45, 45), 2.0f, 0.0f};

  Colour panel_fill = Colour(27, 27, 27);
  Colour window_fill = Colour(27, 27, 27);
  Colour faint_bg = Colour(32, 32, 32);
  Colour extreme_bg = Colour(10, 10, 10);
  Stroke window_stroke{1.0f, Colour(60, 60, 60)};
  float window_rounding = 6.0f;
  float menu_rounding = 6.0f;
  Shadow window_shadow;
  Shadow popup_shadow{{6.0f, 10.0f}, 8.0f, Colour(0, 0, 0, 96)};

  Colour selection_fill = Colour(0, 92, 128);
  Stroke selection_stroke{1.0f, Colour(192, 222, 255)};
  bool slider_trailing_fill = false;
  float slider_rail_height = 8.0f;

  Vec2 item_spacing{8.0f, 3.0f};
  Vec2 button_padding{4.0f, 1.0f};
  Vec2 interact_size{40.0f, 18.0f};
  Vec2 window_margin{6.0f, 6.0f};
  float animation_time = 1.0f / 12.0f;

  const StateLook& look(bool enabled, bool hovered_now, bool held) const {
    if (!enabled) return not_interactive;
    if (held) return pressed;
    if (hovered_now) return hovered;
    return at_rest;
  }
};

// Writes the style into the GUI's own style (colours of the plain widgets,
// spacings, roundings), so widgets the toolkit does not draw itself match.
void apply_style(const Style& s, ImGuiStyle& out);

}  // namespace gui
