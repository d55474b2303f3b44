/*
 * Draws the toolkit's widgets on ImGui, each in one call per frame that takes room, reads the
 * pointer or keyboard, paints and hands back what happened. Some widgets are built on Ui's own
 * allocate, interact and Painter; others wrap an ImGui item and read its state back through
 * last_item straight after it. What must outlive a frame, such as a field's caret request or a
 * scroll area's measured height, is kept in the Ui memory under an id derived from the widget's.
 * Pop-ups are opened and closed by requests, which are carried out where the pop-up is drawn.
 * Containers flush the late shapes before they end their window, while it is still the current
 * one.
 */
#include "gui/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <cmath>

namespace gui {

namespace {


WidgetRecord rec(const char* kind, std::string_view label, const Response& r) {
  // Copies the state as it stands at the call, so callers set changed and enabled on the response
  // first. Fields such as on and value are filled in afterwards by the widgets that have them.
  WidgetRecord w;
  w.id = r.id.value;
  w.kind = kind;
  w.label = std::string(label);
  w.rect = r.rect;
  w.hovered = r.hovered;
  w.held = r.held;
  w.clicked = r.clicked;
  w.changed = r.changed;
  w.enabled = r.enabled;
  return w;
}

// The last ImGui item as a response.
Response last_item(Ui& ui, Id id, bool clicked) {
  // Reads ImGui's last item, so it must run before anything else submits one: a body drawn in
  // between would replace the item. ImGui reports no hover on a disabled item, and enabled stays
  // true here until the caller sets it.
  Response r;
  r.id = id;
  r.rect = ui.last_rect();
  r.hovered = ImGui::IsItemHovered();
  r.held = ImGui::IsItemActive();
  r.clicked = clicked;
  return r;
}

std::string label_text(std::string_view label) { return std::string(label); }

// Inside a row, a widget the GUI lays out itself goes where the row puts it.
void place_in_row(Ui& ui, Vec2 size) {
  // Outside a row, ImGui's own cursor already stands at the right place and nothing is reserved.
  // Inside one, the room is taken from the row first and the cursor is moved back to its corner,
  // so that the ImGui item is drawn over the reserved rectangle.
  if (!ui.in_row()) return;
  const Rect r = ui.allocate(size);
  ImGui::SetCursorScreenPos(ImVec2(r.x0, r.y0));
}

}  // namespace

Colour brightened(Colour c) {
  // Scales one channel by 1.12, rounds it and stops at 255, since a larger value would not fit the
  // byte: 200 gives 224, while 240 gives 268.8 and so 255.
  auto up = [](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::fmin(255.0f, std::round(static_cast<float>(v) * 1.12f)));
  };
  return {c.r, up(c.g), up(c.b), c.a};
}

// Measures the label, takes a rectangle, asks for the interaction and only then paints, because
// the look depends on this frame's hover and press. Without an explicit id the label gives it, so
// two buttons with the same label under the same id stack need ids of their own.
Response button(Ui& ui, std::string_view label, const ButtonLook& look, std::optional<Id> id_opt) {
  const Style& st = ui.style();
  const Id id = id_opt ? *id_opt : ui.id(label);
  const Vec2 ts = ui.text_size(look.text, label);
  const Vec2 pad = look.padding.value_or(st.button_padding);
  // An exact size replaces the whole computation. Otherwise a 40 by 14 text with a padding of 8 by
  // 4 asks for 56 by 22, and an interact_size.y of 24 raises the height to 24; min_size can raise
  // either side further.
  Vec2 size = look.exact_size ? *look.exact_size
                              : Vec2{std::fmax(ts.x + pad.x * 2.0f, look.min_size.x),
                                     std::fmax(std::fmax(ts.y + pad.y * 2.0f, st.interact_size.y),
                                               look.min_size.y)};
  // A given place bypasses the layout: nothing is allocated and the cursor does not move, so the
  // caller must reserve that room itself, as Flow does for flow_button.
  const Rect rect = look.place ? *look.place : ui.allocate(size, id);
  Response r = look.enabled ? ui.interact(rect, id, Sense::Click) : Response{id, rect};
  r.enabled = look.enabled;
  // A disabled button makes no interaction region and so cannot be clicked or held. Its hover is
  // worked out from the rectangle alone, so that callers can still react to the pointer being over
  // it.
  if (!look.enabled) r.hovered = ImGui::IsMouseHoveringRect(ImVec2(rect.x0, rect.y0), ImVec2(rect.x1, rect.y1));
  const StateLook& sl = st.look(look.enabled, r.hovered, r.held);
  const float expand = sl.expansion;
  // The expansion changes only the painted frame. The layout and the interaction keep rect, so
  // neighbours do not move when the state changes.
  const Rect drawn{rect.x0 - expand, rect.y0 - expand, rect.x1 + expand, rect.y1 + expand};
  const Rounding round = Rounding::all(look.rounding ? *look.rounding : sl.rounding);
  Painter p = ui.painter();
  const bool show_frame = look.frame || r.hovered || r.held;
  if (show_frame) {
    Colour fill = look.fill ? *look.fill : sl.weak_bg_fill;
    if (look.fill && look.hover_brightens && r.hovered && look.enabled) fill = brightened(fill);
    p.rect_filled(drawn, fill, round);
    // The most specific stroke wins: pressed, then hovered, then the look's plain one, and the
    // state's stroke when none is set. A held button without a pressed stroke still takes the
    // hovered one while the pointer is over it.
    std::optional<Stroke> s = look.stroke;
    if (r.held && look.pressed_stroke) s = look.pressed_stroke;
    else if (r.hovered && look.hovered_stroke) s = look.hovered_stroke;
    if (!s) s = sl.bg_stroke;
    p.rect_stroke(drawn, *s, round, true);
  }
  TextStyle text = look.text;
  text.colour = look.text_colour ? *look.text_colour : sl.fg_stroke.colour;
  p.text_centred({rect.cx(), rect.cy()}, label, text);
  if (ui.record().enabled()) ui.record().widget(rec("button", label, r));
  return r;
}

Response checkbox(Ui& ui, std::string_view label, bool& value, bool enabled) {
  const Id id = ui.id(label);
  // The box takes the state looks' fills (the GUI's frame colour is the fields').
  const Style& st = ui.style();
  const ImVec4 rest = ImGui::ColorConvertU32ToFloat4(st.at_rest.bg_fill.packed());
  const ImVec4 hover = ImGui::ColorConvertU32ToFloat4(st.hovered.bg_fill.packed());
  const ImVec4 held = ImGui::ColorConvertU32ToFloat4(st.pressed.bg_fill.packed());
  // These three colours are popped together after the item; the count given to PopStyleColor must
  // follow any push added here.
  ImGui::PushStyleColor(ImGuiCol_FrameBg, rest);
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, hover);
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, held);
  ImGui::BeginDisabled(!enabled);
  ImGui::PushID(static_cast<int>(id.folded()));
  // In a row the box and its text take their room, so the next item follows them.
  const std::string text = label_text(label);
  const float square = ImGui::GetFrameHeight();
  // The last argument leaves out what follows a double hash, as ImGui does when it draws the
  // label. A box of 20 with a spacing of 4 and a text of 50 takes 74 in a row; a label with no
  // visible text takes just the square.
  const float text_w = ImGui::CalcTextSize(text.c_str(), nullptr, true).x;
  place_in_row(ui, {text_w > 0.0f ? square + ImGui::GetStyle().ItemInnerSpacing.x + text_w : square, square});
  const bool changed = ImGui::Checkbox(text.c_str(), &value);
  ImGui::PopID();
  ImGui::EndDisabled();
  ImGui::PopStyleColor(3);
  Response r = last_item(ui, id, changed);
  r.changed = changed;
  r.enabled = enabled;
  if (ui.record().enabled()) {
    WidgetRecord w = rec("checkbox", label, r);
    w.on = value;
    ui.record().widget(std::move(w));
  }
  return r;
}

Response selectable(Ui& ui, std::string_view label, bool selected, Vec2 size) {
  const Id id = ui.id(label);
  ImGui::PushID(static_cast<int>(id.folded()));
  const bool clicked = ImGui::Selectable(label_text(label).c_str(), selected, 0, ImVec2(size.x, size.y));
  ImGui::PopID();
  Response r = last_item(ui, id, clicked);
  if (ui.record().enabled()) {
    WidgetRecord w = rec("selectable", label, r);
    w.on = selected;
    ui.record().widget(std::move(w));
  }
  return r;
}

Response progress_bar(Ui& ui, float fraction, std::string_view text, Vec2 size) {
  // A NaN or infinite fraction shows an empty bar, even for positive infinity; finite ones are
  // limited to 0..1. The record receives this limited value, not the caller's.
  const float f = std::isfinite(fraction) ? std::fmin(std::fmax(fraction, 0.0f), 1.0f) : 0.0f;
  const std::string t(text);
  // The overlay is passed even when it is empty, because ImGui writes its own percentage on the
  // bar when given a null pointer.
  ImGui::ProgressBar(f, ImVec2(size.x, size.y), t.empty() ? "" : t.c_str());
  Response r = last_item(ui, ui.id(text), false);
  if (ui.record().enabled()) {
    WidgetRecord w = rec("progress", text, r);
    w.value = f;
    ui.record().widget(std::move(w));
  }
  return r;
}

Response label(Ui& ui, std::string_view text, const TextStyle& style, bool wrap) {
  // The same limit serves for measuring and for painting, so the allocated height matches the
  // lines drawn. It is read before allocate, which moves the cursor and can change the width left.
  const float wrap_w = wrap ? ui.available().x : 0.0f;
  const Vec2 s = ui.text_size(style, text, wrap_w);
  const Rect rect = ui.allocate(s);
  Painter p = ui.painter();
  if (!wrap) p.text({rect.x0, rect.y0}, text, style);
  else p.text_wrapped({rect.x0, rect.y0}, text, style, wrap_w);
  Response r{Id(), rect};
  r.hovered = ImGui::IsItemHovered();
  if (ui.record().enabled()) ui.record().widget(rec("label", text, r));
  return r;
}

void separator(Ui& ui) {
  (void)ui;
  ImGui::Separator();
}

Response slider(Ui& ui, Id id, float& value, float lo, float hi, const SliderLook& look) {
  const Style& st = ui.style();
  // Crossed or NaN bounds: the range is limited with fmax then fmin.
  if (!std::isfinite(lo)) lo = 0.0f;
  // An unusable upper bound collapses the range onto lo. The span is then zero, so the knob rests
  // at the left end and dragging never writes the value.
  if (!std::isfinite(hi) || hi < lo) hi = lo;
  const Rect rect = ui.allocate({look.width, look.height}, id);
  Response r = ui.interact(rect, id, Sense::ClickAndDrag);
  const float knob = std::fmax(look.knob_radius, 0.0f);
  // The knob's centre travels between these two edges, a radius inside the rectangle, so the knob
  // does not stick out at either end. When the width is less than two radii, x1 falls back to x0
  // and dragging is ignored, which also avoids a division by zero.
  const float x0 = rect.x0 + knob, x1 = std::fmax(rect.x1 - knob, x0);
  const float span = hi - lo;
  if ((r.held || r.dragging) && span > 0.0f && x1 > x0) {
    const float px = ImGui::GetIO().MousePos.x;
    // The pointer's position gives the value directly, so a press on the rail jumps there. With a
    // rail from 110 to 210 and a range of 0 to 10, a pointer at 160 gives t = 0.5 and the value 5;
    // beyond either end it stays at the bound.
    const float t = std::fmin(std::fmax((px - x0) / (x1 - x0), 0.0f), 1.0f);
    const float nv = lo + t * span;
    if (nv != value) {
      value = nv;
      r.changed = true;
    }
  }
  // Painting uses a limited copy. A value outside the range, or NaN, is shown at a bound but left
  // as it is in the caller's variable until the user moves the slider.
  float v = std::isfinite(value) ? std::fmin(std::fmax(value, lo), hi) : lo;
  const float t = span > 0.0f ? (v - lo) / span : 0.0f;
  const float kx = x0 + t * (x1 - x0);
  const float rail_h = look.rail_height ? *look.rail_height : st.slider_rail_height;
  const Rect rail{x0, rect.cy() - rail_h * 0.5f, x1, rect.cy() + rail_h * 0.5f};
  const StateLook& sl = st.look(true, r.hovered, r.held);
  Painter p = ui.painter();
  p.rect_filled(rail, look.rail ? *look.rail : st.at_rest.bg_fill, Rounding::all(rail_h * 0.5f));
  if (st.slider_trailing_fill || look.fill)
    p.rect_filled({rail.x0, rail.y0, kx, rail.y1}, look.fill ? *look.fill : st.selection_fill, Rounding::all(rail_h * 0.5f));
  p.circle_filled({kx, rect.cy()}, knob, look.knob ? *look.knob : sl.fg_stroke.colour);
  if (ui.record().enabled()) {
    WidgetRecord w = rec("slider", "", r);
    w.value = v;
    ui.record().widget(std::move(w));
  }
  return r;
}

namespace {
// Kept in the Ui memory for each field, because the focus may be asked for in one frame and the
// text become active in a later one; the caret request waits here in between.
struct FieldState {
  bool focus_pending = false;
  bool caret_to_end = false;
  bool select_all = false;
};
// ImGui runs this inside the input call while the field is active. It carries out the caret
// request once and clears it; repeating it each frame would pin the caret to the end and stop the
// user from moving it. Positions are byte offsets into the text.
int field_callback(ImGuiInputTextCallbackData* d) {
  auto* s = static_cast<FieldState*>(d->UserData);
  if (s && s->caret_to_end) {
    d->CursorPos = d->BufTextLen;
    d->SelectionStart = d->SelectionEnd = d->BufTextLen;
    if (s->select_all) {
      d->SelectionStart = 0;
      d->SelectionEnd = d->BufTextLen;
    }
    s->caret_to_end = false;
  }
  return 0;
}
}  // namespace

Response text_field(Ui& ui, Id id, std::string& text, const TextFieldOptions& o) {
  FieldState& fs = ui.memory().get_or_insert_temp(id.with("gui::field"), FieldState{});
  if (o.take_focus) {
    ImGui::SetKeyboardFocusHere();
    fs.caret_to_end = true;
    fs.select_all = o.select_all;
  }
  const float w = o.width > 0.0f ? o.width : ui.available().x;
  // A right margin wider than the left one: the frame is painted across the
  // whole width and the field itself, frameless, stops short of it.
  const float extra = std::fmin(std::fmax(o.margin_max.x - o.margin_min.x, 0.0f), std::fmax(w - 1.0f, 0.0f));
  ImGui::PushID(static_cast<int>(id.folded()));
  // The comparison must come after PushID, since GetID hashes the name with the current id stack
  // and has to give the identifier that InputText will use below. Focus is asked for again only
  // when the field is not already the active item.
  if (o.keep_focus && !o.take_focus && ImGui::GetActiveID() != ImGui::GetID("##champ")) ImGui::SetKeyboardFocusHere();
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(o.margin_min.x, o.margin_min.y));
  // GetFrameHeight includes the frame padding, so the room is taken after the padding has been
  // pushed.
  place_in_row(ui, {w, ImGui::GetFrameHeight()});
  if (extra > 0.0f) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImGuiStyle& gs = ImGui::GetStyle();
    const ImVec2 q(p.x + w, p.y + ImGui::GetFrameHeight());
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(p, q, ImGui::GetColorU32(ImGuiCol_FrameBg), gs.FrameRounding);
    if (gs.FrameBorderSize > 0.0f) dl->AddRect(p, q, ImGui::GetColorU32(ImGuiCol_Border), gs.FrameRounding, 0, gs.FrameBorderSize);
    // The field's own background and border are hidden so that only the wide frame painted above
    // shows. The three colours and the border size are popped under the same condition, before the
    // padding pushed earlier.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  }
  ImGui::SetNextItemWidth(w - extra);
  ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackAlways;
  if (o.enter_returns) flags |= ImGuiInputTextFlags_EnterReturnsTrue;
  const bool result = o.hint.empty() ? ImGui::InputText("##champ", &text, flags, field_callback, &fs)
                                     : ImGui::InputTextWithHint("##champ", o.hint.c_str(), &text, flags, field_callback, &fs);
  if (extra > 0.0f) {
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(3);
  }
  ImGui::PopStyleVar();
  ImGui::PopID();
  // With enter_returns, ImGui's result means that Enter was pressed, not that the text changed. It
  // is therefore reported as clicked, and changed comes from IsItemEdited; without the option, the
  // result is itself the change.
  Response r = last_item(ui, id, o.enter_returns && result);
  // Gives back the strip cut off for the wide right margin, so the reported rectangle matches the
  // painted frame.
  r.rect.x1 += extra;
  r.changed = !o.enter_returns ? result : ImGui::IsItemEdited();
  if (ui.record().enabled()) {
    WidgetRecord wr = rec("text_field", text, r);
    wr.on = ImGui::IsItemActive();
    ui.record().widget(std::move(wr));
  }
  return r;
}

Response text_editor(Ui& ui, Id id, std::string& text, const TextEditorOptions& o) {
  FieldState& fs = ui.memory().get_or_insert_temp(id.with("gui::field"), FieldState{});
  if (o.take_focus) {
    ImGui::SetKeyboardFocusHere();
    fs.caret_to_end = true;
    fs.select_all = false;
  }
  // A width that is not positive and finite takes what is left in the layout. The height is at
  // least one frame, and a non-finite one becomes 80.
  const float w = o.size.x > 0.0f && std::isfinite(o.size.x) ? o.size.x : std::fmax(ui.available().x, 1.0f);
  const float h = std::isfinite(o.size.y) ? std::fmax(o.size.y, ImGui::GetFrameHeight()) : 80.0f;
  ImGui::PushID(static_cast<int>(id.folded()));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(o.margin.x, o.margin.y));
  place_in_row(ui, {w, h});
  const bool edited = ImGui::InputTextMultiline("##editeur", &text, ImVec2(w, h), ImGuiInputTextFlags_CallbackAlways,
                                                field_callback, &fs);
  ImGui::PopStyleVar();
  ImGui::PopID();
  Response r = last_item(ui, id, false);
  r.changed = edited;
  if (ui.record().enabled()) {
    WidgetRecord wr = rec("text_editor", text, r);
    wr.on = ImGui::IsItemActive();
    ui.record().widget(std::move(wr));
  }
  return r;
}

Response drag_number(Ui& ui, Id id, float& value, float speed, float lo, float hi, int decimals, Vec2 size,
                     std::string_view suffix) {
  if (!std::isfinite(lo)) lo = 0.0f;
  if (!std::isfinite(hi) || hi < lo) hi = lo;
  if (!std::isfinite(speed)) speed = 0.0f;
  const int d = decimals < 0 ? 0 : decimals > 6 ? 6 : decimals;
  std::string format = "%." + std::to_string(d) + "f";
  // The suffix becomes part of a printf format, so each percent sign is doubled to be shown
  // literally. One decimal with the suffix " %" gives "%.1f %%", which shows 12.5 as "12.5 %".
  for (char c : suffix) format += c == '%' ? std::string("%%") : std::string(1, c);
  // Drawing never changes the value: a copy is shown (NaN at lo) and the
  // value is written, limited, only when the user drags or types.
  float shown = std::isfinite(value) ? value : lo;
  ImGui::PushID(static_cast<int>(id.folded()));
  // ImGui derives a frame's height from the font size plus twice the padding, so the wanted height
  // is reached through the padding: 24 with a font of 14 needs 5 above and below. A height under
  // the font size ends up at the font size.
  const float pad_y = std::fmax((size.y - ImGui::GetFontSize()) * 0.5f, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, pad_y));
  place_in_row(ui, {size.x, ImGui::GetFrameHeight()});
  ImGui::SetNextItemWidth(size.x);
  const bool changed = ImGui::DragFloat("##nombre", &shown, speed, lo, hi, format.c_str(), ImGuiSliderFlags_AlwaysClamp);
  // Limited here as well as by AlwaysClamp, because ImGui can treat equal bounds as no bounds at
  // all.
  if (changed) value = std::fmin(std::fmax(shown, lo), hi);
  ImGui::PopStyleVar();
  ImGui::PopID();
  Response r = last_item(ui, id, false);
  r.changed = changed;
  if (ui.record().enabled()) {
    WidgetRecord w = rec("drag_number", "", r);
    w.value = std::isfinite(value) ? std::fmin(std::fmax(value, lo), hi) : lo;
    ui.record().widget(std::move(w));
  }
  return r;
}

Response link(Ui& ui, std::string_view text, const TextStyle& style) {
  // The suffix keeps the link's id apart from that of another widget, such as a button, with the
  // same text.
  const Id id = ui.id(text).with("gui::link");
  const Vec2 s = ui.text_size(style, text);
  const Rect rect = ui.allocate(s, id);
  Response r = ui.interact(rect, id, Sense::Click);
  Painter p = ui.painter();
  p.text({rect.x0, rect.y0}, text, style);
  if (r.hovered) {
    // A one-point line centred half a point above the bottom edge stays inside the link's
    // rectangle.
    p.line({rect.x0, rect.y1 - 0.5f}, {rect.x1, rect.y1 - 0.5f}, Stroke{1.0f, style.colour});
    ui.set_cursor_shape(Cursor::PointingHand);
  }
  if (ui.record().enabled()) ui.record().widget(rec("link", text, r));
  return r;
}

bool collapsing(Ui& ui, std::string_view label, bool default_open, const std::function<void()>& body) {
  const std::string l(label);
  const Id id = ui.id(label).with("gui::collapsing");
  ImGui::PushID(static_cast<int>(id.folded()));
  const bool open = ImGui::CollapsingHeader(l.c_str(), default_open ? ImGuiTreeNodeFlags_DefaultOpen : 0);
  ImGui::PopID();
  // The header's state is read before the body runs, since the body's items would replace it as
  // the last item. The header's id is already popped too, so the body's ImGui ids do not nest
  // under it.
  Response r = last_item(ui, id, ImGui::IsItemClicked());
  if (ui.record().enabled()) {
    WidgetRecord w = rec("collapsing", label, r);
    w.on = open;
    ui.record().widget(std::move(w));
  }
  if (open) body();
  return open;
}

void grid(Ui& ui, Id id, int columns, int count, const std::function<void(int)>& cell) {
  const int n = columns < 1 ? 1 : columns > 64 ? 64 : columns;  // the GUI's tables hold at most 64 columns
  if (count <= 0) return;
  if (!ImGui::BeginTable(("##grille" + std::to_string(id.value)).c_str(), n, ImGuiTableFlags_SizingStretchSame)) return;
  // TableNextColumn starts a new row once the columns are used up: 7 cells in 3 columns make rows
  // of 3, 3 and 1. Each cell has its index on the id stack, so the same labels can be used in
  // every cell.
  for (int i = 0; i < count; ++i) {
    ImGui::TableNextColumn();
    ui.push_id(Id::of("gui::cell", i));
    cell(i);
    ui.pop_id();
  }
  ImGui::EndTable();
}

Response colour_button(Ui& ui, Id id, std::array<std::uint8_t, 3>& rgb, Vec2 size) {
  float c[3] = {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f};
  // The place comes from the toolkit's layout (rows included); the picker
  // is drawn over it, then the layout goes on from where it was.
  const Rect place = ui.allocate(size);
  const ImVec2 after = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(place.x0, place.y0));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(std::fmax(0.0f, (size.x - ImGui::GetFontSize()) * 0.5f),
                                                         std::fmax(0.0f, (size.y - ImGui::GetFontSize()) * 0.5f)));
  ImGui::PushID(static_cast<int>(id.folded()));
  const bool changed = ImGui::ColorEdit3("##couleur", c,
                                         ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel |
                                             ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoTooltip |
                                             ImGuiColorEditFlags_Uint8);
  ImGui::PopID();
  ImGui::PopStyleVar();
  Response r = last_item(ui, id, false);
  // Puts the cursor back where allocate left it; otherwise the layout would continue from the end
  // of the picker's own item.
  ImGui::SetCursorScreenPos(after);
  r.changed = changed;
  // The bytes are rewritten only on a change. Rounding, rather than cutting off, brings a channel
  // back exactly: 128 becomes about 0.502 and then 128 again.
  if (changed)
    for (int i = 0; i < 3; ++i)
      rgb[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::fmin(255.0f, std::fmax(0.0f, std::round(c[i] * 255.0f))));
  if (ui.record().enabled()) ui.record().widget(rec("colour_button", "", r));
  return r;
}

Response image(Ui& ui, const TextureRef& tex, Vec2 size, Point uv0, Point uv1, Colour tint, Rounding round) {
  const Rect rect = ui.allocate(size);
  ui.painter().image(tex, rect, uv0, uv1, tint, round);
  Response r{Id(), rect};
  r.hovered = ImGui::IsItemHovered();
  if (ui.record().enabled()) ui.record().widget(rec("image", "", r));
  return r;
}

void scroll_area(Ui& ui, Id id, float max_height, const std::function<void()>& body) {
  float& content = ui.memory().get_or_insert_temp(id.with("gui::scroll_h"), 0.0f);
  // The height follows the content measured in an earlier frame, as it is unknown before the body
  // runs. With a limit of 300, the first frame takes 300; if the content measures 120, the next
  // takes 120. The floor of 1 matters because ImGui reads a child height of zero as all the room
  // left.
  const float h = std::fmax(1.0f, std::fmin(content > 0.0f ? content : max_height, max_height));
  if (ImGui::BeginChild(id.folded(), ImVec2(0.0f, h), false, 0)) {
    body();
    // After the last item the cursor has already moved on by one item spacing. That gap is taken
    // off and the bottom padding added, giving the height at which nothing needs scrolling.
    content = ImGui::GetCursorPosY() + ImGui::GetStyle().WindowPadding.y - ImGui::GetStyle().ItemSpacing.y;
  }
  ui.flush_late();
  // ImGui requires EndChild whatever BeginChild returned, so it stays outside the condition. When
  // the child is not visible the body is skipped and the last measured height is kept.
  ImGui::EndChild();
}

void scroll_area(Ui& ui, Id id, const ScrollSpec& spec, const std::function<void()>& body) {
  float& content = ui.memory().get_or_insert_temp(id.with("gui::scroll_h"), 0.0f);
  const float room = ui.available().y;
  const float max_h = std::isfinite(spec.max_height) ? spec.max_height : 1e9f;
  // Three ways to choose the height: a horizontal area follows its content and ignores the
  // maximum, a filling one takes the room left up to the maximum, and the others shrink to their
  // content under it. Until something has been measured, they start from one frame height or from
  // the maximum.
  float h = 0.0f;
  if (spec.horizontal)
    h = content > 0.0f ? content : ImGui::GetFrameHeight();
  else if (spec.fill)
    h = std::fmin(room, max_h);
  else
    h = std::fmin(content > 0.0f ? content : max_h, max_h);
  h = std::isfinite(h) ? std::fmax(1.0f, h) : 1.0f;
  ImGuiWindowFlags flags = 0;
  if (spec.horizontal) flags |= ImGuiWindowFlags_HorizontalScrollbar;
  // A negative x tells ImGui to leave the horizontal scroll alone. The call applies to the next
  // window begun, so it must stay directly before BeginChild.
  if (spec.offset_y && std::isfinite(*spec.offset_y)) ImGui::SetNextWindowScroll(ImVec2(-1.0f, *spec.offset_y));
  if (ImGui::BeginChild(id.folded(), ImVec2(0.0f, h), false, flags)) {
    if (spec.horizontal) {
      body();
      // Measured from the bottom of the last item. When the content runs past the width, the
      // scroll bar's thickness is added so that the bar does not cover the items.
      content = ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetStyle().WindowPadding.y;
      if (ImGui::GetScrollMaxX() > 0.0f) content += ImGui::GetStyle().ScrollbarSize;
    } else {
      body();
      content = ImGui::GetCursorPosY() + ImGui::GetStyle().WindowPadding.y - ImGui::GetStyle().ItemSpacing.y;
    }
  }
  ui.flush_late();
  ImGui::EndChild();
}

Rect inset(Ui& ui, Vec2 margin_min, Vec2 margin_max, const std::function<void()>& body) {
  // The body sees a narrower area because the window's own right edges are moved in for its
  // duration and restored afterwards; without the restoration, everything later in the window
  // would stay narrow. From x = 100 with 300 available and side margins of 10 and 20, the body
  // runs from 110 to 380 and the returned frame from 100 to 400.
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float right_edge = start.x + std::fmax(ui.available().x, 0.0f);
  const float saved_content = w->ContentRegionRect.Max.x, saved_work = w->WorkRect.Max.x;
  const float inner_right = std::fmax(start.x + margin_min.x, right_edge - margin_max.x);
  w->ContentRegionRect.Max.x = inner_right;
  w->WorkRect.Max.x = inner_right;
  ImGui::SetCursorScreenPos(ImVec2(start.x + margin_min.x, start.y + margin_min.y));
  ImGui::BeginGroup();
  body();
  ImGui::EndGroup();
  // The group gathers the body's items into one, whose bottom gives the height actually used.
  const float inner_bottom = ImGui::GetItemRectMax().y;
  w->ContentRegionRect.Max.x = saved_content;
  w->WorkRect.Max.x = saved_work;
  const Rect frame{start.x, start.y, right_edge, inner_bottom + margin_max.y};
  // The layout then goes back to the start and advances by the whole frame, so the margins count
  // as used room and the next item comes below them.
  ImGui::SetCursorScreenPos(start);
  ImGui::ItemSize(ImVec2(frame.width(), frame.height()));
  return frame;
}

void scroll_into_view(Ui&, Rect r) {
  // Scrolls vertically by as little as needed, and not at all when the rectangle is already in
  // view.
  ImGui::ScrollToRect(ImGui::GetCurrentWindow(), ImRect(r.x0, r.y0, r.x1, r.y1), ImGuiScrollFlags_KeepVisibleEdgeY);
}

bool rect_visible(Ui&, Rect r) { return ImGui::IsRectVisible(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1)); }

void menu_bar(Ui&, const std::function<void()>& body) {
  if (ImGui::BeginMenuBar()) {
    body();
    ImGui::EndMenuBar();
  }
}

bool menu(Ui& ui, std::string_view label, const std::function<void()>& body, std::string_view hover, bool enabled) {
  const std::string l(label);
  const bool open = ImGui::BeginMenu(l.c_str(), enabled);
  ui.hover_text(hover);
  Response r = last_item(ui, ui.id(label), false);
  if (ui.record().enabled()) {
    WidgetRecord w = rec("menu", label, r);
    w.on = open;
    w.enabled = enabled;
    ui.record().widget(std::move(w));
  }
  if (open) {
    body();
    ui.flush_late();
    ImGui::EndMenu();
  }
  return open;
}

bool menu_item(Ui& ui, const MenuItem& item) {
  const std::string l(item.label), s(item.shortcut);
  // A null shortcut tells ImGui that there is none to show beside the label.
  const bool clicked = ImGui::MenuItem(l.c_str(), s.empty() ? nullptr : s.c_str(), false, item.enabled);
  ui.hover_text(item.hover);
  Response r = last_item(ui, ui.id(item.label), clicked);
  r.enabled = item.enabled;
  if (ui.record().enabled()) ui.record().widget(rec("menu_item", item.label, r));
  return clicked;
}

void menu_separator(Ui&) { ImGui::Separator(); }

void open_popup(Ui& ui, Id id) { ui.request_popup(id, true); }
void close_popup(Ui& ui, Id id) { ui.request_popup(id, false); }
bool is_popup_open(Ui& ui, Id id) {
  // A request to open that is still waiting counts as open, so callers get the right answer before
  // the pop-up is drawn. The context is checked first because IsPopupOpen needs one.
  if (ui.popup_requested_open(id)) return true;
  return ImGui::GetCurrentContext() && ImGui::IsPopupOpen(id.folded(), 0);
}

namespace {
// Carries out a code request for the pop-up where it is drawn.
void apply_popup_request(Ui& ui, Id id) {
  const std::optional<bool> req = ui.take_popup_request(id);
  if (!req) return;
  if (*req) {
    // A pop-up that is already open is left alone, so that asking again does not reopen it.
    if (!ImGui::IsPopupOpen(id.folded(), 0)) ImGui::OpenPopupEx(id.folded());
    return;
  }
  ImGuiContext& g = *ImGui::GetCurrentContext();
  // Pop-ups are stacked, and closing one also closes those opened from it: with A, B and C open,
  // closing B leaves A. CloseCurrentPopup would not do, since it acts on the pop-up being drawn
  // and this runs outside it.
  for (int i = 0; i < g.OpenPopupStack.Size; ++i) {
    if (g.OpenPopupStack[i].PopupId == id.folded()) {
      ImGui::ClosePopupToLevel(i, true);
      return;
    }
  }
}
}  // namespace

void close_current_popup(Ui&) { ImGui::CloseCurrentPopup(); }

bool popup_below(Ui& ui, Id id, Rect anchor, float min_width, const std::function<void()>& body) {
  // The request is applied before the test, so a pop-up asked for just above the call appears in
  // the same frame. The folded id goes to the open, test and begin calls directly, without the
  // ImGui id stack; they must all use the same one.
  apply_popup_request(ui, id);
  if (!ImGui::IsPopupOpen(id.folded(), 0)) return false;
  ImGui::SetNextWindowPos(ImVec2(anchor.x0, anchor.y1));
  ImGui::SetNextWindowSizeConstraints(ImVec2(std::fmax(min_width, 0.0f), 0.0f), ImVec2(FLT_MAX, FLT_MAX));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
  if (!ImGui::BeginPopupEx(id.folded(), flags)) return false;
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The shadow falls outside the window, whose clip rectangle would cut it off. It is painted
  // before the body so that the items lie over it.
  dl->PushClipRectFullScreen();
  Painter(dl, &ui).shadow({w->Pos.x, w->Pos.y, w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}, ui.style().popup_shadow,
                          ui.style().menu_rounding);
  dl->PopClipRect();
  ui.detached(body);
  ui.flush_late();
  ImGui::EndPopup();
  return true;
}

Flow::Flow(Ui& ui, Vec2 gap)
    : ui_(ui), gap_(gap), origin_(ui.cursor()), width_(std::fmax(ui.available().x, 1.0f)), x_(origin_.x), y_(origin_.y) {}

Rect Flow::next(Vec2 size) {
  const float w = std::isfinite(size.x) ? std::fmax(size.x, 0.0f) : 0.0f;
  const float h = std::isfinite(size.y) ? std::fmax(size.y, 0.0f) : 0.0f;
  // An item moves to the next line when it would pass the width by more than half a point, a
  // tolerance for rounding. With a width of 100 and a gap of 10, two items of 45 end exactly at
  // 100 and share a line; a third wraps. An item wider than the whole width stays put at the start
  // of a line, since wrapping would gain nothing.
  if (any_ && x_ > origin_.x && x_ + w > origin_.x + width_ + 0.5f) {
    x_ = origin_.x;
    y_ += line_ + gap_.y;
    line_ = 0.0f;
  }
  const Rect r{x_, y_, x_ + w, y_ + h};
  x_ = r.x1 + gap_.x;
  line_ = std::fmax(line_, h);
  any_ = true;
  return r;
}

void Flow::end() {
  // next only hands out rectangles and never moves the layout, so end must be called after the
  // last item or the following widgets would be drawn over the flow. The empty allocation makes
  // the layout take account of the moved cursor; a flow without items returns to its origin.
  ui_.set_cursor({origin_.x, any_ ? y_ + line_ : origin_.y});
  ui_.allocate({0.0f, 0.0f});
}

Response flow_button(Ui& ui, Flow& flow, std::string_view label, const ButtonLook& look) {
  const Style& st = ui.style();
  const Vec2 ts = ui.text_size(look.text, label);
  const Vec2 pad = look.padding.value_or(st.button_padding);
  // The same size rule as in button, worked out beforehand because the flow must know the size to
  // decide on wrapping. The two must change together.
  const Vec2 size{std::fmax(ts.x + pad.x * 2.0f, look.min_size.x),
                  std::fmax(std::fmax(ts.y + pad.y * 2.0f, st.interact_size.y), look.min_size.y)};
  ButtonLook placed = look;
  placed.place = flow.next(size);
  return button(ui, label, placed);
}

Response drop_down(Ui& ui, Id id, std::string_view face, const DropDownLook& look, const std::function<void()>& list) {
  const float width = std::isfinite(look.width) ? std::fmax(look.width, 1.0f) : 1.0f;
  const Rect box = ui.allocate({width, look.height}, id);
  Response r = ui.interact(box, id, Sense::Click);
  {
    Painter p = ui.painter();
    const StateLook& sl = ui.style().look(true, r.hovered, r.held);
    p.rect_filled(box, sl.weak_bg_fill, Rounding::all(4.0f));
    p.rect_stroke(box, sl.bg_stroke, Rounding::all(4.0f), true);
    // The height comes from a fixed sample rather than from the face, so the text keeps the same
    // baseline whatever it says, even when it is empty.
    const float h = ui.text_size(look.text, "Ag").y;
    p.text({box.x0 + 8.0f, box.cy() - h * 0.5f}, face, TextRun{look.text, 0.0f, std::fmax(width - 16.0f, 1.0f)});
  }
  if (ui.record().enabled()) ui.record().widget(rec("combo", face, r));
  const Id pid = id.with("gui::liste");
  // The click only files a request; popup_below, just after, carries it out in the same call.
  if (r.clicked) {
    if (is_popup_open(ui, pid)) close_popup(ui, pid);
    else open_popup(ui, pid);
  }
  popup_below(ui, pid, box, width, [&] { scroll_area(ui, pid.with("defilement"), look.max_height, list); });
  return r;
}

bool menu_button(Ui& ui, std::string_view label, const std::function<void()>& body, const ButtonLook& look) {
  const Response r = button(ui, label, look);
  // Derived from the button's id, so two menu buttons need different ids or they would share one
  // pop-up.
  const Id pid = r.id.with("gui::menu");
  if (r.clicked) {
    if (is_popup_open(ui, pid)) close_popup(ui, pid);
    else open_popup(ui, pid);
  }
  return popup_below(ui, pid, r.rect, r.rect.width(), body);
}

bool context_menu(Ui& ui, const Response& on, const std::function<void()>& body) {
  const Id pid = on.id.with("gui::context");
  // The raw release of the right button is tested too, so a response whose widget does not report
  // secondary clicks can still carry a menu. A release while a secondary drag is under way does
  // not open it. The response needs an id of its own, as the pop-up's is derived from it.
  if (on.secondary_clicked || (on.hovered && ImGui::IsMouseReleased(1) && !on.secondary_dragging)) open_popup(ui, pid);
  apply_popup_request(ui, pid);
  if (!ImGui::BeginPopupEx(pid.folded(), ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                              ImGuiWindowFlags_NoSavedSettings))
    return false;
  body();
  ui.flush_late();
  ImGui::EndPopup();
  return true;
}

bool window(Ui& ui, const WindowSpec& spec, const std::function<void()>& body) {
  if (spec.open && !*spec.open) return false;  // closed: not drawn
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const ImVec2 centre(vp->Pos.x + vp->Size.x * 0.5f + spec.anchor_offset.x,
                      vp->Pos.y + vp->Size.y * 0.5f + spec.anchor_offset.y);
  // Placed in every frame with its middle as the pivot, so the window stays centred, plus the
  // offset, as its content grows or shrinks.
  ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(std::fmax(spec.min_width, 0.0f), 0.0f), ImVec2(FLT_MAX, FLT_MAX));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                           ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                           ImGuiWindowFlags_NoScrollbar;  // sized to its content: nothing to scroll
  if (!spec.title_bar) flags |= ImGuiWindowFlags_NoTitleBar;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(spec.margin.x, spec.margin.y));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4((spec.fill ? *spec.fill : ui.style().window_fill).packed()));
  // The title is the window's identity: the same title, the same window.
  const std::string name = spec.title + "###" + spec.title;
  const bool shown = ImGui::Begin(name.c_str(), spec.open, flags);
  // Begin has already used the fill and the padding, so both are popped at once; otherwise windows
  // opened by the body would inherit them.
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  if (shown) {
    ImGuiWindow* win = ImGui::GetCurrentWindow();
    WidgetRecord wr;
    wr.id = win->ID;
    wr.kind = "window";
    wr.label = spec.title;
    wr.rect = {win->Pos.x, win->Pos.y, win->Pos.x + win->Size.x, win->Pos.y + win->Size.y};
    ui.record().widget(std::move(wr));
    if (spec.shadow) {
      ImGuiWindow* w = win;
      ImDrawList* dl = ImGui::GetWindowDrawList();
      dl->PushClipRectFullScreen();
      Painter(dl, &ui).shadow({w->Pos.x, w->Pos.y, w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}, ui.style().window_shadow,
                              ui.style().window_rounding);
      dl->PopClipRect();
    }
    body();
  }
  ui.flush_late();
  // ImGui needs End even when Begin returned false, so this stays outside the condition.
  ImGui::End();
  // The close button or the body may have cleared the open flag during this frame; the result is
  // then false although the body has run.
  return shown && (!spec.open || *spec.open);
}

void tooltip(Ui& ui, const std::function<void()>& body) {
  ImGui::BeginTooltip();
  ui.detached(body);
  ui.flush_late();
  ImGui::EndTooltip();
}

}  // namespace gui
