/*
 * Docks panels against the sides of the display and opens free-standing areas, each as an
 * undecorated ImGui window filled by the caller's body. The space still free is one rectangle in
 * the Ui's temporary memory, set to the main viewport at its first use in a frame. A panel call
 * cuts its strip from that rectangle, so the order of calls decides the layout, and central_rect
 * gives what the panels called so far have left. A dragged splitter stores a size under the
 * panel's id, which the next call reads. Areas leave the free rectangle alone.
 */
#include "gui/panels.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include "gui/painter.h"

namespace gui {

namespace {

Id size_id(const std::string& id) { return Id::of("gui::panel_size", id); }
Id free_id() { return Id::of("gui::free_rect"); }
constexpr float kGrip = 6.0f;

struct FreeRect {
  Rect rect;
  // Starts at a value no running frame count matches, so a new entry is filled on first use.
  std::uint64_t frame = ~0ull;
};

Rect& free_rect(Ui& ui) {
  FreeRect& f = ui.memory().get_or_insert_temp(free_id(), FreeRect{});
  if (f.frame != ui.frame()) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    f.rect = {vp->Pos.x, vp->Pos.y, vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y};
    f.frame = ui.frame();
  }
  return f.rect;
}

}  // namespace

// An unusable lower limit becomes 0, and an upper limit that is NaN or below lo becomes lo: limits
// 100 and 50 always give 100. An infinite hi means no upper limit, but an infinite or NaN size
// gives lo.
float clamp_size(float size, float lo, float hi) {
  if (!std::isfinite(lo)) lo = 0.0f;
  if (!(hi >= lo)) hi = lo;
  if (!std::isfinite(size)) return lo;
  return std::fmin(std::fmax(size, lo), hi);
}

// Clamped on reading too, so changed limits apply to a size stored earlier.
float panel_size(Ui& ui, const PanelSpec& spec) {
  const float* kept = ui.memory().get<float>(size_id(spec.id));
  return clamp_size(kept ? *kept : spec.default_size, spec.min_size, spec.max_size);
}

void forget_panel_size(Ui& ui, const std::string& id) { ui.memory().remove<float>(size_id(id)); }

Rect central_rect(Ui& ui) { return free_rect(ui); }
// free_rect does the frame's reset before the assignment, so later calls in the frame keep this
// rectangle.
void reset_central_rect(Ui& ui, Rect display) { free_rect(ui) = display; }

Rect panel(Ui& ui, const PanelSpec& spec, const std::function<void()>& body) {
  Rect& free = free_rect(ui);
  const bool horizontal = spec.side == Side::Left || spec.side == Side::Right;
  const float extent = horizontal ? free.width() : free.height();
  // The space left wins over min_size. With 1000 free across, a left panel of 250 takes 0 to 250
  // and leaves 250 to 1000.
  float size = std::fmin(panel_size(ui, spec), std::fmax(extent, 0.0f));
  Rect r = free;
  switch (spec.side) {
    case Side::Left: r.x1 = r.x0 + size; free.x0 = r.x1; break;
    case Side::Right: r.x0 = r.x1 - size; free.x1 = r.x0; break;
    case Side::Top: r.y1 = r.y0 + size; free.y0 = r.y1; break;
    case Side::Bottom: r.y0 = r.y1 - size; free.y1 = r.y0; break;
  }
  // With no room the body is not run and nothing is recorded.
  if (r.width() <= 0.0f || r.height() <= 0.0f) return r;

  ImGui::SetNextWindowPos(ImVec2(r.x0, r.y0));
  ImGui::SetNextWindowSize(ImVec2(r.width(), r.height()));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(spec.margin.x, spec.margin.y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4((spec.fill ? *spec.fill : ui.style().panel_fill).packed()));
  const std::string name = "##gui_panel_" + spec.id;
  ImGui::Begin(name.c_str(), nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing);
  // Begin has already read these, so popping here keeps them from windows opened in the body.
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
  body();

  // The splitter on the inner edge.
  if (spec.resizable) {
    Rect grip;
    switch (spec.side) {
      case Side::Left: grip = {r.x1 - kGrip, r.y0, r.x1, r.y1}; break;
      case Side::Right: grip = {r.x0, r.y0, r.x0 + kGrip, r.y1}; break;
      case Side::Top: grip = {r.x0, r.y1 - kGrip, r.x1, r.y1}; break;
      case Side::Bottom: grip = {r.x0, r.y0, r.x1, r.y0 + kGrip}; break;
    }
    // Passing false replaces the window's inner clip, which the padding would otherwise let cut
    // off the grip.
    ImGui::PushClipRect(ImVec2(grip.x0, grip.y0), ImVec2(grip.x1, grip.y1), false);
    const Response g = ui.interact(grip, Id::of("gui::splitter", spec.id), Sense::Drag, true);
    ImGui::PopClipRect();
    if (g.hovered || g.dragging) ui.set_cursor_shape(horizontal ? Cursor::ResizeHorizontal : Cursor::ResizeVertical);
    if (g.dragging) {
      float d = horizontal ? g.drag_delta.x : g.drag_delta.y;
      // Right and bottom panels grow towards smaller coordinates: a drag of -10 turns 200 into
      // 210.
      if (spec.side == Side::Right || spec.side == Side::Bottom) d = -d;
      const float now = panel_size(ui, spec);
      ui.memory().insert_persisted(size_id(spec.id), clamp_size(now + d, spec.min_size, spec.max_size));
    }
  }
  if (spec.edge) {
    Painter p = ui.painter();
    ImGui::PushClipRect(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), false);
    switch (spec.side) {
      case Side::Left: p.line({r.x1 - 0.5f, r.y0}, {r.x1 - 0.5f, r.y1}, *spec.edge); break;
      case Side::Right: p.line({r.x0 + 0.5f, r.y0}, {r.x0 + 0.5f, r.y1}, *spec.edge); break;
      case Side::Top: p.line({r.x0, r.y1 - 0.5f}, {r.x1, r.y1 - 0.5f}, *spec.edge); break;
      case Side::Bottom: p.line({r.x0, r.y0 + 0.5f}, {r.x1, r.y0 + 0.5f}, *spec.edge); break;
    }
    ImGui::PopClipRect();
  }
  // Late shapes belong to the current window's list, so they are drawn before End, over the edge
  // line.
  ui.flush_late();
  ImGui::End();
  WidgetRecord w;
  w.id = size_id(spec.id).value;
  w.kind = "panel";
  w.label = spec.id;
  w.rect = r;
  ui.record().widget(std::move(w));
  return r;
}

Rect area(Ui& ui, Id id, Point pos, Layer layer, const std::function<void()>& body) {
  if (!std::isfinite(pos.x) || !std::isfinite(pos.y)) return {};
  ImGui::SetNextWindowPos(ImVec2(pos.x, pos.y));
  const std::string name = "##gui_area_" + std::to_string(id.value);
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                           ImGuiWindowFlags_NoFocusOnAppearing;
  if (layer == Layer::Background) flags |= ImGuiWindowFlags_NoBringToFrontOnFocus;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);  // no inner clip margin
  ImGui::Begin(name.c_str(), nullptr, flags);
  ImGui::PopStyleVar(2);
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // Reordered on each call, so a later foreground area lands above earlier ones and a later
  // background area below them.
  if (layer == Layer::Foreground) ImGui::BringWindowToDisplayFront(w);
  else if (layer == Layer::Background) ImGui::BringWindowToDisplayBack(w);
  body();
  // An auto-resized window takes its size in Begin from content measured earlier, so this
  // rectangle trails a change in the body by a frame.
  const Rect r{w->Pos.x, w->Pos.y, w->Pos.x + w->Size.x, w->Pos.y + w->Size.y};
  ui.flush_late();
  ImGui::End();
  return r;
}

}  // namespace gui
