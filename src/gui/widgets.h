#pragma once
// The widget set: wrappers the interface draws with. Looks are parameters;
// the interface's own values come with its style. Every widget records
// itself (id, label, rectangle, state) when the frame's record is on.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/painter.h"
#include "gui/ui.h"

namespace gui {

// --- buttons -------------------------------------------------------------------------
struct ButtonLook {
  std::optional<Colour> fill;           // none: the style's weak fill per state
  std::optional<Colour> text_colour;    // none: the style's text colour per state
  std::optional<Stroke> stroke, hovered_stroke, pressed_stroke;  // none: the style's
  std::optional<float> rounding;
  TextStyle text{Family::Ui, 13.0f, Colour(233, 231, 226)};
  Vec2 min_size{0.0f, 0.0f};
  std::optional<Vec2> exact_size;       // exactly this size
  std::optional<Vec2> padding;          // around the text; none: the style's
  std::optional<Rect> place;            // over this rectangle, allocated by the caller
  bool frame = true;                    // draw the fill and stroke at rest
  bool hover_brightens = false;         // a coloured fill: green and blue x 1.12 under the pointer
  bool enabled = true;
};
Response button(Ui& ui, std::string_view label, const ButtonLook& look = {}, std::optional<Id> id = {});
// The fill multiplied on green and blue by 1.12 (rounded, at most 255).
Colour brightened(Colour c);

Response checkbox(Ui& ui, std::string_view label, bool& value, bool enabled = true);
Response selectable(Ui& ui, std::string_view label, bool selected, Vec2 size = {});
Response progress_bar(Ui& ui, float fraction, std::string_view text, Vec2 size);
Response label(Ui& ui, std::string_view text, const TextStyle& style, bool wrap = false);
void separator(Ui& ui);

// --- sliders and fields ------------------------------------------------------------------
struct SliderLook {
  float width = 160.0f;
  float height = 18.0f;
  float knob_radius = 7.0f;
  std::optional<float> rail_height;     // none: the style's
  std::optional<Colour> rail, fill, knob;
};
// Drags `value` within [lo, hi] (crossed bounds read as lo; NaN as lo).
Response slider(Ui& ui, Id id, float& value, float lo, float hi, const SliderLook& look = {});

struct TextFieldOptions {
  std::string hint;
  float width = 0.0f;                   // <= 0: the available width
  bool take_focus = false;              // focus it now, caret at the end
  bool select_all = false;
  bool keep_focus = false;              // focus it again whenever it lost the focus, caret kept
  Vec2 margin_min{4.0f, 3.0f};          // inner margins left/top
  Vec2 margin_max{4.0f, 3.0f};          // right/bottom
  bool enter_returns = false;           // clicked = Enter pressed in it
};
Response text_field(Ui& ui, Id id, std::string& text, const TextFieldOptions& o = {});

// A text editor of several lines (Enter starts a new line), `size` points
// (a width <= 0: the available width). Recorded as a "text_editor" with its
// text; `changed` while the user edits.
struct TextEditorOptions {
  Vec2 size{0.0f, 80.0f};
  Vec2 margin{6.0f, 4.0f};
  bool take_focus = false;  // focus it now, caret at the end
};
Response text_editor(Ui& ui, Id id, std::string& text, const TextEditorOptions& o = {});

// A number field dragged sideways (64 x 18 unless given): `speed` per
// point of movement, limited to [lo, hi] (crossed bounds read as lo),
// shown with `decimals` decimals (0 to 6) followed by `suffix`.
Response drag_number(Ui& ui, Id id, float& value, float speed, float lo, float hi, int decimals,
                     Vec2 size = {64.0f, 18.0f}, std::string_view suffix = {});

// A text that underlines itself under the pointer; clicked like a button.
Response link(Ui& ui, std::string_view text, const TextStyle& style);

// A header that folds its body; open state kept under its id.
bool collapsing(Ui& ui, std::string_view label, bool default_open, const std::function<void()>& body);

// A grid of `columns` equal columns (0 reads as 1): `cell` is called for
// each index in 0..count, row by row.
void grid(Ui& ui, Id id, int columns, int count, const std::function<void(int)>& cell);

// A square colour button (sRGB, no alpha) that opens a colour picker; the
// colour is written and `changed` raised while the user picks.
Response colour_button(Ui& ui, Id id, std::array<std::uint8_t, 3>& rgb, Vec2 size = {22.0f, 22.0f});

// A wrapping layout: items placed left to right with `gap` between them, a
// new line when the next one would pass the available width (a line holds
// at least one item). The caller draws at the rectangles it is given (they
// are not allocated); end() moves the cursor under the last line.
class Flow {
public:
  Flow(Ui& ui, Vec2 gap);
  Rect next(Vec2 size);
  void end();
  float width() const { return width_; }

private:
  Ui& ui_;
  Vec2 gap_;
  Vec2 origin_;
  float width_;
  float x_, y_, line_ = 0.0f;
  bool any_ = false;
};
// A button placed by a flow at its natural size (text and the style's padding).
Response flow_button(Ui& ui, Flow& flow, std::string_view label, const ButtonLook& look = {});

// --- pictures --------------------------------------------------------------------------
Response image(Ui& ui, const TextureRef& tex, Vec2 size, Point uv0 = {0, 0}, Point uv1 = {1, 1},
               Colour tint = Colour(255, 255, 255), Rounding round = {});

// --- scroll areas ----------------------------------------------------------------------
// A vertical scroll area as high as its content up to max_height.
void scroll_area(Ui& ui, Id id, float max_height, const std::function<void()>& body);
// A scroll area with more choices: held at a vertical offset every frame,
// as high as the room left (not shrunk to its content), or scrolled
// sideways (a strip of one row).
struct ScrollSpec {
  float max_height = 1e9f;
  std::optional<float> offset_y;        // held there while set (finite values only)
  bool fill = false;                    // the whole height left, whatever the content
  bool horizontal = false;              // scrolled sideways, as high as its content
};
void scroll_area(Ui& ui, Id id, const ScrollSpec& spec, const std::function<void()>& body);
// A frame without fill or outline over the full width: the body laid out
// inside margins (left/top, right/bottom). Returns the frame's rectangle.
Rect inset(Ui& ui, Vec2 margin_min, Vec2 margin_max, const std::function<void()>& body);
// Inside a scroll area: scrolls as little as needed to bring the rectangle
// into view.
void scroll_into_view(Ui& ui, Rect r);
// Whether any part of the rectangle can be seen in the current area (a
// long list skips drawing what is scrolled away).
bool rect_visible(Ui& ui, Rect r);

// --- menus and pop-ups ----------------------------------------------------------------
// A menu bar at the top of the current window.
void menu_bar(Ui& ui, const std::function<void()>& body);
// A menu (in a bar) or a submenu (in a menu); hover text on its button.
bool menu(Ui& ui, std::string_view label, const std::function<void()>& body, std::string_view hover = {},
          bool enabled = true);
struct MenuItem {
  std::string_view label;
  std::string_view shortcut;            // right-aligned
  bool enabled = true;
  std::string_view hover;               // also when disabled
};
bool menu_item(Ui& ui, const MenuItem& item);
void menu_separator(Ui& ui);
// A button that opens a menu below it.
bool menu_button(Ui& ui, std::string_view label, const std::function<void()>& body, const ButtonLook& look = {});
// A context menu on the last widget (secondary click).
bool context_menu(Ui& ui, const Response& on, const std::function<void()>& body);

// Pop-ups opened and closed by code, attached below a widget's rectangle.
void open_popup(Ui& ui, Id id);
void close_popup(Ui& ui, Id id);
bool is_popup_open(Ui& ui, Id id);
// Draws the pop-up when open; false when closed (Escape or a click outside closes it).
bool popup_below(Ui& ui, Id id, Rect anchor, float min_width, const std::function<void()>& body);
void close_current_popup(Ui& ui);

// A drop-down: a framed face showing `face` (cut with "…" to its width) that
// opens and closes its list below it; the list at most `max_height` high,
// scrolled beyond. The face is recorded as a "combo" labelled `face`.
struct DropDownLook {
  float width = 120.0f;
  float height = 22.0f;
  TextStyle text{};
  float max_height = 320.0f;
};
Response drop_down(Ui& ui, Id id, std::string_view face, const DropDownLook& look, const std::function<void()>& list);

// --- windows ---------------------------------------------------------------------------
struct WindowSpec {
  std::string title;                    // shown and the window's identity
  Vec2 anchor_offset{0.0f, -40.0f};     // from the screen centre (points)
  bool title_bar = true;
  bool* open = nullptr;                 // a close button that clears it
  std::optional<Colour> fill;           // none: the style's window fill
  Vec2 margin{16.0f, 16.0f};
  float min_width = 0.0f;
  bool shadow = true;
};
// A window anchored above the screen centre, not movable, sized to its
// content; false when it is collapsed or closed this frame.
bool window(Ui& ui, const WindowSpec& spec, const std::function<void()>& body);

// A tooltip with a body of widgets at the pointer.
void tooltip(Ui& ui, const std::function<void()>& body);

}  // namespace gui
