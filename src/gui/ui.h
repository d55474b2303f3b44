#pragma once
// The toolkit every interface module draws with. An interface function
// takes a `gui::Ui&` and calls what is declared here (and in painter.h,
// widgets.h, panels.h); it never calls ImGui itself.
//
//   void my_panel(gui::Ui& ui) {
//     gui::Response r = gui::button(ui, i18n::tr("Ouvrir"), look);
//     if (r.clicked) ...
//     gui::Painter p = ui.painter();                  // the current window's layer
//     p.rect_filled(r.rect, gui::Colour(255, 154, 31), gui::Rounding::all(6));
//     float knob = ui.animate_bool(gui::Id::of("switch", id), on, ui.style().animation_time);
//   }
//
// Positions and sizes are in points (logical pixels), the origin at the top
// left of the main window. Widget ids come from gui::Id (memory.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/colour.h"
#include "gui/cursors.h"
#include "gui/fonts.h"
#include "gui/input.h"
#include "gui/memory.h"
#include "gui/record.h"
#include "gui/style.h"
#include "gui/textures.h"

struct ImDrawList;

namespace gui {

class Gui;

enum class Layer : std::uint8_t { Background, Middle, Foreground };
enum class Sense : std::uint8_t { Hover, Click, Drag, ClickAndDrag };

// Rounded corners: one radius each (0: square).
struct Rounding {
  float nw = 0.0f, ne = 0.0f, sw = 0.0f, se = 0.0f;
  static constexpr Rounding all(float r) { return {r, r, r, r}; }
  static constexpr Rounding top(float r) { return {r, r, 0.0f, 0.0f}; }
  static constexpr Rounding bottom(float r) { return {0.0f, 0.0f, r, r}; }
};

// What the pointer did to an interaction region this frame.
struct Response {
  Id id;
  Rect rect;
  bool hovered = false;
  bool held = false;            // primary button held on it
  bool clicked = false;         // primary press released on it
  bool double_clicked = false;
  bool secondary_clicked = false;
  bool drag_started = false, dragging = false, drag_stopped = false;
  Vec2 drag_delta;              // movement this frame while dragging
  bool secondary_drag_started = false, secondary_dragging = false, secondary_drag_stopped = false;
  Vec2 secondary_drag_delta;
  bool changed = false;         // the widget changed its value
  bool enabled = true;
};

// Text runs: one font, one colour, optional letter spacing, width limit
// with an ellipsis, bottom alignment.
struct TextStyle {
  Family family = Family::Ui;
  float size = 13.5f;
  Colour colour = Colour(233, 231, 226);
};

class Painter;
class LatePainter;

class Ui {
public:
  explicit Ui(Gui& gui);
  ~Ui();

  Memory& memory();
  Input& input();
  FontBook& fonts();
  Textures& textures();
  Record& record();
  Cursors& cursors();
  Style& style() { return style_; }
  const Style& style() const { return style_; }
  // Writes the style into the GUI (call after changing it).
  void apply_style();

  double time() const;
  float dt() const;
  std::uint64_t frame() const;
  void request_repaint();

  // --- painting ---------------------------------------------------------------------
  Painter painter(Layer layer = Layer::Middle);
  // Shapes over the current window's content, drawn when it ends (painter.h).
  LatePainter& late();
  // Draws the late shapes kept (each window's end and the frame's end do).
  void flush_late();

  // --- layout -----------------------------------------------------------------------
  Vec2 screen_size() const;           // the main window's size
  Vec2 cursor() const;                // where the next widget goes
  void set_cursor(Vec2 p);
  Vec2 available() const;             // size left in the current area or row
  void space(float points);           // vertical gap (horizontal inside a row)
  // Reserves a rectangle of the size at the cursor (or in the current row),
  // makes it an item of the id and moves the cursor past it.
  Rect allocate(Vec2 size, Id id = Id());
  // Rows: items placed left to right (or right to left from the right
  // edge), centred vertically in the row's height.
  void row(float height, bool right_to_left, const std::function<void()>& body);
  float last_row_width() const { return last_row_width_; }
  // Whether the cursor is inside a row (items go sideways).
  bool in_row() const { return !rows_.empty(); }
  // Vertical stacks inside a row.
  void column(const std::function<void()>& body);
  // The body laid out with another gap between items (rows and stacks).
  void with_spacing(Vec2 spacing, const std::function<void()>& body);
  // A child area over a given rectangle (clipped to it). With
  // `scroll_sideways` its content may run past the right edge and the wheel
  // scrolls it horizontally (no scroll bar is drawn).
  void child(Id id, Rect rect, const std::function<void()>& body, bool scroll_sideways = false);
  // The body drawn outside the current rows (a pop-up or tooltip window
  // opened from inside a row lays its items out on its own).
  void detached(const std::function<void()>& body);
  // A scope of the current layout (a column inside a row) whose rectangle,
  // returned, covers everything drawn in it; `row_gap` replaces the
  // vertical spacing between its items.
  // `width` limits how far right its items reach (the available width).
  Rect scope(const std::function<void()>& body, std::optional<float> row_gap = std::nullopt,
             std::optional<float> width = std::nullopt);
  // The rectangle of the last widget.
  Rect last_rect() const;
  // Whether any of the rectangle lies inside the current clip rectangle (a
  // long list skips painting what a scroll area hides).
  bool rect_visible(Rect r) const;
  // The id stack: ids of widgets drawn inside are made unique by the salt.
  void push_id(Id salt);
  void pop_id();
  Id id(std::string_view label) const;  // an id under the current stack

  // --- interaction --------------------------------------------------------------------
  // An interaction region over any rectangle (no drawing). A region made
  // after a widget over the same place takes its presses (over_previous):
  // while the pointer stands where such a region lay in the previous frame,
  // the ordinary regions under it neither hover nor take a press.
  Response interact(Rect rect, Id id, Sense sense, bool over_previous = false);
  bool any_button_held() const;
  bool widget_holds_pointer() const;
  bool popup_open() const;
  bool wants_keyboard() const;        // a widget has the keyboard focus now
  bool pointer_over_gui() const;
  void set_cursor_shape(Cursor c);

  // --- services -----------------------------------------------------------------------
  // A value easing from 0 to 1 (or back) over `duration` seconds as `on`
  // changes, kept under the id; the first call starts at the end.
  float animate_bool(Id id, bool on, float duration);
  // Text measurement of one run (no wrap when wrap_width <= 0).
  Vec2 text_size(const TextStyle& s, std::string_view text, float wrap_width = 0.0f) const;
  // Hover text on the last widget (also when it is disabled); recorded as a
  // "hover_text" widget in the frames it shows (with the widget's rectangle).
  void hover_text(std::string_view text);

  // Drag payloads between widgets: set by the source while it is dragged,
  // taken by the target on release over it, dropped with the button.
  template <typename T>
  void set_payload(T value) {
    memory().insert_temp(payload_id(), std::move(value));
  }
  template <typename T>
  const T* payload() {
    return memory().get<T>(payload_id());
  }
  template <typename T>
  std::optional<T> take_dropped(const Response& target) {
    if (!target.hovered || !released_this_frame()) return std::nullopt;
    return memory().remove<T>(payload_id());
  }

  // Pop-up requests made by code (widgets.h open_popup / close_popup),
  // carried out where the pop-up is drawn.
  void request_popup(Id id, bool open);
  std::optional<bool> take_popup_request(Id id);
  bool popup_requested_open(Id id) const;

  // Called by Gui at the start and end of each frame.
  void begin_frame();
  void end_frame();
  Gui& gui() { return gui_; }

private:
  static Id payload_id() { return Id::of("gui::payload"); }
  bool released_this_frame() const;
  struct RowState {
    Rect rect;
    bool rtl = false;
    float x = 0.0f;  // next item's edge
    float used = 0.0f;
  };
  Gui& gui_;
  Style style_;
  std::vector<RowState> rows_;
  std::vector<Id> ids_;
  std::vector<std::pair<Id, bool>> popup_requests_;
  // Rectangles of the regions made over previous widgets, this frame and the last.
  std::vector<Rect> claims_now_, claims_last_;
  // Right edges set by scopes of a given width, innermost last.
  std::vector<float> right_limits_;
  float limited_available(float avail) const;
  float last_row_width_ = 0.0f;
  std::unique_ptr<LatePainter> late_;
  // The ids whose drag track (interact) holds a drag: only they, and the
  // active item, look their track up.
  std::vector<std::uint64_t> drag_tracks_;
};

}  // namespace gui
