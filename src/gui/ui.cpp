/*
 * Gives widgets one place to claim space, read the pointer and draw, on top of Dear ImGui. Outside
 * a row, space comes from ImGui's cursor; inside one, it comes from a stack of row states, which
 * column, child and detached set aside so their content lays out afresh. A widget's rectangle then
 * goes to interact, which turns ImGui's button state into a Response and follows drags from frame
 * to frame. begin_frame must run before the widgets, as it clears the stacks and makes last
 * frame's claimed regions the ones tested now; end_frame paints what is still queued.
 */
#include "gui/ui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "gui/gui_plugin.h"
#include "gui/painter.h"

namespace gui {

namespace {
// Comparisons with NaN are false, so a test such as width() <= 0 alone would let a NaN rectangle
// through.
bool finite_rect(const Rect& r) {
  return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}
// Whether a drag by each button was under way when interact last tracked the region; drag starts
// and stops are found by comparing with it.
struct DragTrack {
  bool primary = false;
  bool secondary = false;
};
struct Anim {
  bool on = false;
  float t = 1.0f;  // 0..1 towards the current target
};
}  // namespace

Ui::Ui(Gui& gui) : gui_(gui) {}
Ui::~Ui() = default;

LatePainter& Ui::late() {
  if (!late_) late_ = std::make_unique<LatePainter>(*this);
  return *late_;
}

// child and hover_text call this before they close their window, so queued painting is issued
// while that window is still current.
void Ui::flush_late() {
  if (late_ && !late_->empty()) late_->flush();
}

Memory& Ui::memory() { return gui_.memory(); }
Input& Ui::input() { return gui_.input(); }
FontBook& Ui::fonts() { return gui_.fonts(); }
Textures& Ui::textures() { return gui_.textures(); }
Record& Ui::record() { return gui_.record(); }
Cursors& Ui::cursors() { return gui_.cursors(); }

void Ui::apply_style() {
  gui::apply_style(style_, ImGui::GetStyle());
  // The GUI's own widgets (check boxes, fields) write in the body style.
  if (ImFont* body = gui_.fonts().font(style_.text.body.family, style_.text.body.size)) ImGui::GetIO().FontDefault = body;
}

double Ui::time() const { return gui_.input().time(); }
float Ui::dt() const { return gui_.input().dt(); }
std::uint64_t Ui::frame() const { return gui_.input().frame(); }
void Ui::request_repaint() { gui_.input().request_repaint(); }

// Middle is the draw list of the window being built, so the same call inside child gives another
// list than outside it.
Painter Ui::painter(Layer layer) {
  ImDrawList* dl = nullptr;
  switch (layer) {
    case Layer::Background: dl = ImGui::GetBackgroundDrawList(); break;
    case Layer::Foreground: dl = ImGui::GetForegroundDrawList(); break;
    case Layer::Middle: dl = ImGui::GetWindowDrawList(); break;
  }
  return Painter(dl, this);
}

// In a row this is the row's own position, before any item spacing: the left edge of the free
// part, or its right edge in a right-to-left row.
Vec2 Ui::cursor() const {
  if (!rows_.empty()) {
    const RowState& r = rows_.back();
    return {r.rtl ? r.x : r.x, r.rect.y0};
  }
  const ImVec2 p = ImGui::GetCursorScreenPos();
  return {p.x, p.y};
}

Vec2 Ui::screen_size() const {
  const ImVec2 s = ImGui::GetIO().DisplaySize;
  return {s.x, s.y};
}

// Moves ImGui's cursor only. Inside a row, allocate and cursor() go by the row's position and do
// not see the change.
void Ui::set_cursor(Vec2 p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  ImGui::SetCursorScreenPos(ImVec2(p.x, p.y));
}

// In a row running from 0 to 200 with x at 150, 50 points are left, or 150 when it fills from the
// right. The spacing before the next item is not taken off.
Vec2 Ui::available() const {
  if (!rows_.empty()) {
    const RowState& r = rows_.back();
    return {r.rtl ? r.x - r.rect.x0 : r.rect.x1 - r.x, r.rect.height()};
  }
  const ImVec2 a = ImGui::GetContentRegionAvail();
  return {limited_available(a.x), a.y};
}

// Goes along the row inside one and downwards outside. In a row it counts as used, so the next
// item also gets the item spacing.
void Ui::space(float points) {
  if (!std::isfinite(points) || points <= 0.0f) return;
  if (!rows_.empty()) {
    RowState& r = rows_.back();
    r.x += r.rtl ? -points : points;
    r.used += points;
    return;
  }
  ImGui::Dummy(ImVec2(0.0f, points));
}

// Negative or non-finite sizes become 0. In a row from 0 to 200, 18 high with spacing 8, two items
// of 40 by 10 sit 4 points down at 0..40 and 48..88; from the right they take 160..200 and
// 112..152.
Rect Ui::allocate(Vec2 size, Id id) {
  float w = std::isfinite(size.x) ? std::fmax(size.x, 0.0f) : 0.0f;
  float h = std::isfinite(size.y) ? std::fmax(size.y, 0.0f) : 0.0f;
  Rect rect;
  if (!rows_.empty()) {
    RowState& r = rows_.back();
    const float spacing = r.used > 0.0f ? ImGui::GetStyle().ItemSpacing.x : 0.0f;
    const float y0 = r.rect.y0 + (r.rect.height() - h) * 0.5f;
    if (r.rtl) {
      const float x1 = r.x - spacing;
      rect = {x1 - w, y0, x1, y0 + h};
      r.x = rect.x0;
    } else {
      const float x0 = r.x + spacing;
      rect = {x0, y0, x0 + w, y0 + h};
      r.x = rect.x1;
    }
    r.used += spacing + w;
    ImGuiWindow* win = ImGui::GetCurrentWindow();
    const ImRect bb(rect.x0, rect.y0, rect.x1, rect.y1);
    ImGui::ItemAdd(bb, id.value ? id.folded() : 0);
    // A row item does not go through ItemSize, so the content extent is widened by hand; otherwise
    // an item past the row's end would not count towards the window or group size.
    win->DC.CursorMaxPos = ImMax(win->DC.CursorMaxPos, bb.Max);
    return rect;
  }
  const ImVec2 p = ImGui::GetCursorScreenPos();
  rect = {p.x, p.y, p.x + w, p.y + h};
  const ImRect bb(p, ImVec2(rect.x1, rect.y1));
  // ItemSize advances ImGui's cursor and ItemAdd registers the item, so last_rect and hover_text
  // refer to it afterwards.
  ImGui::ItemSize(bb);
  ImGui::ItemAdd(bb, id.value ? id.folded() : 0);
  return rect;
}

void Ui::row(float height, bool rtl, const std::function<void()>& body) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float avail = limited_available(ImGui::GetContentRegionAvail().x);
  float h = std::isfinite(height) && height > 0.0f ? height : style_.interact_size.y;
  RowState r;
  if (!rows_.empty()) {
    // A nested row takes what is left of the enclosing one.
    const RowState& o = rows_.back();
    // The height asked for is ignored here, and the outer row's position does not move for a
    // nested row; its used width is left in last_row_width_.
    r.rect = o.rtl ? Rect{o.rect.x0, o.rect.y0, o.x, o.rect.y1} : Rect{o.x, o.rect.y0, o.rect.x1, o.rect.y1};
    h = r.rect.height();
  } else {
    r.rect = {p.x, p.y, p.x + std::fmax(avail, 0.0f), p.y + h};
  }
  r.rtl = rtl;
  r.x = rtl ? r.rect.x1 : r.rect.x0;
  rows_.push_back(r);
  body();
  last_row_width_ = rows_.back().used;
  rows_.pop_back();
  // Only the outermost row takes space in the window: the cursor returns to the row's start, then
  // moves past the full width and height whatever the body did to it.
  if (rows_.empty()) {
    ImGui::SetCursorScreenPos(p);
    ImGui::ItemSize(ImRect(p, ImVec2(p.x + std::fmax(avail, 0.0f), p.y + h)));
  }
}

void Ui::with_spacing(Vec2 spacing, const std::function<void()>& body) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(spacing.x, spacing.y));
  body();
  ImGui::PopStyleVar();
}

void Ui::column(const std::function<void()>& body) {
  if (rows_.empty()) {
    body();
    return;
  }
  // A column inside a row: a group at the row's cursor.
  std::vector<RowState> saved;
  // With the stack empty, the body's allocations go through ImGui's cursor and stack downwards
  // instead of along the row.
  saved.swap(rows_);
  RowState& r = saved.back();
  const float spacing = r.used > 0.0f ? ImGui::GetStyle().ItemSpacing.x : 0.0f;
  ImGui::SetCursorScreenPos(ImVec2(r.rtl ? r.x - spacing : r.x + spacing, r.rect.y0));
  ImGui::BeginGroup();
  body();
  ImGui::EndGroup();
  const ImVec2 size = ImGui::GetItemRectSize();
  rows_.swap(saved);
  RowState& rr = rows_.back();
  // The row advances by the measured group: in a left-to-right row with 40 used and spacing 8, a
  // group 60 wide moves x by 68 and brings used to 108.
  rr.x += rr.rtl ? -(spacing + size.x) : spacing + size.x;
  rr.used += spacing + size.x;
}

void Ui::child(Id id, Rect rect, const std::function<void()>& body, bool scroll_sideways) {
  // An empty or non-finite rectangle opens no child window, and the body does not run.
  if (!finite_rect(rect) || rect.width() <= 0.0f || rect.height() <= 0.0f) return;
  std::vector<RowState> saved;
  saved.swap(rows_);
  const ImVec2 back = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(rect.x0, rect.y0));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar;
  if (scroll_sideways) flags |= ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
  if (ImGui::BeginChild(id.folded(), ImVec2(rect.width(), rect.height()), false, flags)) {
    if (scroll_sideways && ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows)) {
      const ImGuiIO& io = ImGui::GetIO();
      // The vertical wheel wins over the sideways one. A notch is 40 points, so a wheel of +1
      // takes a scroll of 100 to 60; NoScrollWithMouse keeps ImGui from acting on the wheel as
      // well.
      const float step = io.MouseWheel != 0.0f ? io.MouseWheel : io.MouseWheelH;
      if (step != 0.0f) ImGui::SetScrollX(ImGui::GetScrollX() - step * 40.0f);
    }
    body();
  }
  flush_late();
  // ImGui requires EndChild even when BeginChild returned false, so it stands outside the
  // condition.
  ImGui::EndChild();
  // EndChild moved the parent's cursor; putting it back keeps the child out of the flow, as the
  // caller chose its rectangle.
  ImGui::SetCursorScreenPos(back);
  rows_.swap(saved);
}

void Ui::detached(const std::function<void()>& body) {
  std::vector<RowState> saved;
  saved.swap(rows_);
  body();
  rows_.swap(saved);
}

// Only the innermost limit is read. With a limit at x 200 and the cursor at 110, an available 300
// becomes 90; past the limit it is 0.
float Ui::limited_available(float avail) const {
  if (right_limits_.empty()) return avail;
  return std::fmax(std::fmin(avail, right_limits_.back() - ImGui::GetCursorScreenPos().x), 0.0f);
}

Rect Ui::scope(const std::function<void()>& body, std::optional<float> row_gap, std::optional<float> width) {
  auto inner = [&] {
    if (row_gap) ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, *row_gap));
    const bool limited = width && std::isfinite(*width);
    // The limit is kept as a screen position, so it holds when the cursor is indented later. It is
    // taken inside the group, where the cursor stands at the content's left edge.
    if (limited) right_limits_.push_back(ImGui::GetCursorScreenPos().x + std::fmax(*width, 0.0f));
    body();
    if (limited) right_limits_.pop_back();
    if (row_gap) ImGui::PopStyleVar();
  };
  if (!rows_.empty()) {
    column(inner);
  } else {
    ImGui::BeginGroup();
    inner();
    ImGui::EndGroup();
  }
  // Both branches end with EndGroup, so the last item is the group and this is the bounds of
  // everything the body drew.
  return last_rect();
}

Rect Ui::last_rect() const {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  return {a.x, a.y, b.x, b.y};
}

bool Ui::rect_visible(Rect r) const { return ImGui::IsRectVisible(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1)); }

// The salt goes on two stacks: ids_ for id(), ImGui's for its own widgets. pop_id leaves both
// alone when ids_ is empty, so they stay in step.
void Ui::push_id(Id salt) {
  ids_.push_back(salt);
  ImGui::PushID(static_cast<int>(salt.folded()));
}
void Ui::pop_id() {
  if (ids_.empty()) return;
  ids_.pop_back();
  ImGui::PopID();
}
// Salts are chained from the outermost inwards, so one label under different salts gives different
// ids.
Id Ui::id(std::string_view label) const {
  Id id = Id::of("ui");
  for (const Id& s : ids_) id = id.with(s);
  return id.with(label);
}

Response Ui::interact(Rect rect, Id id, Sense sense, bool over_previous) {
  Response r;
  r.id = id;
  r.rect = rect;
  if (!finite_rect(rect) || rect.width() <= 0.0f || rect.height() <= 0.0f) return r;
  const ImGuiID iid = id.folded();
  const ImRect bb(rect.x0, rect.y0, rect.x1, rect.y1);
  if (over_previous) {
    ImGui::SetItemAllowOverlap();
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
    const Rect c{std::fmax(rect.x0, clip.Min.x), std::fmax(rect.y0, clip.Min.y), std::fmin(rect.x1, clip.Max.x),
                 std::fmin(rect.y1, clip.Max.y)};
    // Regions beneath are declared earlier in the frame, so a claim can only hold them off from
    // the next frame on. The claim is the visible part, since a clipped-away part would block what
    // is seen there.
    if (c.x1 > c.x0 && c.y1 > c.y0) claims_now_.push_back(c);
  } else if (!claims_last_.empty() && ImGui::GetActiveID() != iid &&
             rect.contains(ImGui::GetIO().MousePos.x, ImGui::GetIO().MousePos.y)) {
    // Under a region that lies over it, this one stays out of reach. Only a
    // region under the pointer looks through the claims: a page of hundreds
    // of outlined controls would otherwise compare every pair.
    const ImVec2 m = ImGui::GetIO().MousePos;
    for (const Rect& c : claims_last_)
      if (c.contains(m.x, m.y)) {
        ImGui::KeepAliveID(iid);
        ImGui::ItemAdd(bb, iid);
        return r;
      }
  }
  // The region stays the active item while it holds the pointer, even
  // when it is clipped away (the GUI forgets active ids not seen in a frame).
  ImGui::KeepAliveID(iid);
  if (!ImGui::ItemAdd(bb, iid)) return r;
  if (sense == Sense::Hover) {
    // With id 0, ImGui tests hovering without recording a hovered item, so a hover-only region
    // does not take that place from a control.
    r.hovered = ImGui::ItemHoverable(bb, 0);
    return r;
  }
  ImGuiButtonFlags flags = ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                           ImGuiButtonFlags_PressedOnClickRelease | ImGuiButtonFlags_PressedOnDoubleClick;
  if (over_previous) flags |= ImGuiButtonFlags_AllowItemOverlap;
  bool hovered = false, held = false;
  const bool pressed = ImGui::ButtonBehavior(bb, iid, &hovered, &held, flags);
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const bool secondary = g.ActiveId == iid && g.ActiveIdMouseButton == 1;
  r.hovered = hovered || (g.HoveredId == iid);
  r.held = held && !secondary;
  // pressed can come from either button, so the release that accompanies it tells a click from a
  // secondary click.
  r.clicked = pressed && g.IO.MouseReleased[0] && !secondary;
  r.double_clicked = r.hovered && g.IO.MouseDoubleClicked[0];
  r.secondary_clicked = pressed && g.IO.MouseReleased[1];
  // ImGui reports a double click at the second press, when no button was released, so the release
  // test above would miss it.
  if (r.double_clicked) r.clicked = r.clicked || pressed;

  // A region neither active nor left with a drag of its own has nothing to
  // track (a page of hundreds of outlined controls would look each one up).
  const bool drags = sense == Sense::Drag || sense == Sense::ClickAndDrag;
  const auto tracked = drags ? std::find(drag_tracks_.begin(), drag_tracks_.end(), id.value) : drag_tracks_.end();
  if (drags && (g.ActiveId == iid || tracked != drag_tracks_.end())) {
    DragTrack& t = memory().get_or_insert_temp(id.with("gui::drag"), DragTrack{});
    // Travel must pass ImGui's drag threshold, so a slight wobble is still a click. The first
    // drag_delta is that frame's movement only, not the distance covered before the threshold.
    const bool primary_drag = g.ActiveId == iid && !secondary && ImGui::IsMouseDragging(0, 0.0f) &&
                              ImGui::IsMouseDragPastThreshold(0);
    const bool second_drag = g.ActiveId == iid && secondary && ImGui::IsMouseDragPastThreshold(1);
    r.drag_started = primary_drag && !t.primary;
    r.dragging = primary_drag;
    // On the release frame primary_drag is already false while the track still says true, which is
    // what reports the stop. The track must therefore be updated after these comparisons.
    r.drag_stopped = t.primary && !primary_drag;
    if (primary_drag) r.drag_delta = {g.IO.MouseDelta.x, g.IO.MouseDelta.y};
    r.secondary_drag_started = second_drag && !t.secondary;
    r.secondary_dragging = second_drag;
    r.secondary_drag_stopped = t.secondary && !second_drag;
    if (second_drag) r.secondary_drag_delta = {g.IO.MouseDelta.x, g.IO.MouseDelta.y};
    // A drag is not a click.
    if (t.primary || primary_drag) r.clicked = false;
    t.primary = primary_drag || (t.primary && held);
    t.secondary = second_drag || (t.secondary && g.ActiveId == iid);
    if (!primary_drag && !held) t.primary = false;
    if (!second_drag && g.ActiveId != iid) t.secondary = false;
    // The list holds the ids with a drag on record. An id joins when its drag starts and leaves
    // when it stops, so a region that is no longer active is still visited once to report the end.
    if ((t.primary || t.secondary) != (tracked != drag_tracks_.end())) {
      if (tracked != drag_tracks_.end())
        drag_tracks_.erase(tracked);
      else
        drag_tracks_.push_back(id.value);
    }
  }
  return r;
}

bool Ui::any_button_held() const { return gui_.input().any_button_down() || ImGui::IsAnyMouseDown(); }
bool Ui::widget_holds_pointer() const { return ImGui::GetActiveID() != 0; }
bool Ui::popup_open() const {
  return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}
bool Ui::wants_keyboard() const {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  // True while the active item has claimed keys for itself or ImGui wants text input.
  return g.ActiveId != 0 && g.ActiveIdUsingKeyInputMask != 0 ? true : ImGui::GetIO().WantTextInput;
}
bool Ui::pointer_over_gui() const {
  // The extra flags keep this true over a window that a popup blocks, or while an item is held.
  return ImGui::IsWindowHovered(ImGuiHoveredFlags_AnyWindow | ImGuiHoveredFlags_AllowWhenBlockedByPopup |
                                ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
}
void Ui::set_cursor_shape(Cursor c) { gui_.cursors().request(c); }

float Ui::animate_bool(Id id, bool on, float duration) {
  // The first call starts at the target, so a widget that appears already on does not animate.
  Anim& a = memory().get_or_insert_temp(id.with("gui::anim"), Anim{on, 1.0f});
  if (a.on != on) {
    a.on = on;
    // The returned value does not jump: turned off at t = 0.2, t becomes 0.8 and 1 - 0.8 is still
    // 0.2. With a duration of 0.1 s and a dt of 0.02 s, each frame then adds 0.2.
    a.t = 1.0f - a.t;  // turn back from where it stands
  }
  if (a.t < 1.0f) {
    // A zero, negative or non-finite duration finishes in one step.
    const float step = duration > 0.0f && std::isfinite(duration) ? dt() / duration : 1.0f;
    a.t = std::fmin(1.0f, a.t + (std::isfinite(step) ? step : 1.0f));
    request_repaint();
  }
  return on ? a.t : 1.0f - a.t;
}

Vec2 Ui::text_size(const TextStyle& s, std::string_view text, float wrap_width) const {
  ImFont* f = gui_.fonts().font(s.family, s.size);
  if (!f) return {};
  // An empty view may hold no pointer at all: the GUI would read it as a C string.
  if (text.empty()) return {0.0f, f->FontSize};
  const ImVec2 v = f->CalcTextSizeA(f->FontSize, FLT_MAX, wrap_width > 0.0f ? wrap_width : 0.0f, text.data(),
                                    text.data() + text.size());
  return {v.x, v.y};
}

void Ui::hover_text(std::string_view text) {
  if (text.empty()) return;
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    if (record().enabled()) {
      WidgetRecord w;
      w.kind = "hover_text";
      w.label = std::string(text);
      // Read before the tooltip opens, since the tooltip's own text then becomes the last item.
      // For the same reason hover_text has to follow its widget directly.
      w.rect = last_rect();
      record().widget(std::move(w));
    }
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    flush_late();
    ImGui::EndTooltip();
  }
}

// At most one request waits for an id, and the latest wins.
void Ui::request_popup(Id id, bool open) {
  for (auto& [pid, o] : popup_requests_)
    if (pid == id) {
      o = open;
      return;
    }
  popup_requests_.emplace_back(id, open);
}

// Hands out a request once and forgets it. No value means nothing was asked, which differs from a
// request to close; popup_requested_open looks without consuming and gives false for both.
std::optional<bool> Ui::take_popup_request(Id id) {
  for (auto it = popup_requests_.begin(); it != popup_requests_.end(); ++it)
    if (it->first == id) {
      const bool open = it->second;
      popup_requests_.erase(it);
      return open;
    }
  return std::nullopt;
}

bool Ui::popup_requested_open(Id id) const {
  for (const auto& [pid, o] : popup_requests_)
    if (pid == id) return o;
  return false;
}

bool Ui::released_this_frame() const { return ImGui::IsMouseReleased(0); }

void Ui::begin_frame() {
  rows_.clear();
  right_limits_.clear();
  ids_.clear();
  // The swap keeps both buffers' storage for reuse; what lands in claims_now_ is two frames old,
  // so it is cleared.
  claims_last_.swap(claims_now_);
  claims_now_.clear();
}

void Ui::end_frame() {
  flush_late();
  // A payload lives while the button that dragged it is held, and through
  // the frame of its release (where targets take it): it is gone after
  // that frame, taken or not, so no later release drops a stale card.
  if (!ImGui::IsMouseDown(0)) memory().forget(payload_id());
}

}  // namespace gui
