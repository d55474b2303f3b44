/*
 * Copies the toolkit's style into the ImGui style that the caller passes in, sizes first and then
 * the colour table. Values are assigned outright, never accumulated, so a repeated call with the
 * same input gives the same result; entries not assigned here keep what they held.
 */
#include "gui/style.h"

#include <imgui.h>

namespace gui {

namespace {
ImVec4 straight(Colour c) {
  // Goes through the packed 32-bit form, so each channel has 8-bit precision: a byte of 255
  // becomes 1.0 and 128 about 0.502.
  const std::uint32_t p = c.packed();
  return ImGui::ColorConvertU32ToFloat4(p);
}
}  // namespace

void apply_style(const Style& s, ImGuiStyle& o) {
  o.ItemSpacing = ImVec2(s.item_spacing.x, s.item_spacing.y);
  o.FramePadding = ImVec2(s.button_padding.x, s.button_padding.y);
  o.WindowRounding = s.window_rounding;
  o.PopupRounding = s.menu_rounding;
  o.ChildRounding = s.window_rounding;
  // ImGui holds one frame rounding for every state, so the resting look supplies it.
  o.FrameRounding = s.at_rest.rounding;
  o.GrabRounding = s.at_rest.rounding;
  o.WindowBorderSize = s.window_stroke.width;
  o.PopupBorderSize = s.window_stroke.width;
  // Only the width comes from this stroke; ImGui draws frame borders in ImGuiCol_Border, set below
  // from the window stroke.
  o.FrameBorderSize = s.at_rest.bg_stroke.width;
  o.WindowPadding = ImVec2(s.window_margin.x, s.window_margin.y);
  ImVec4* c = o.Colors;
  c[ImGuiCol_Text] = straight(s.at_rest.fg_stroke.colour);
  c[ImGuiCol_TextDisabled] = straight(s.not_interactive.fg_stroke.colour);
  c[ImGuiCol_WindowBg] = straight(s.window_fill);
  // Zero alpha lets the parent window's fill show through child windows.
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = straight(s.window_fill);
  c[ImGuiCol_Border] = straight(s.window_stroke.colour);
  // The same fill in all three states keeps input frames from changing under the pointer.
  c[ImGuiCol_FrameBg] = straight(s.extreme_bg);
  c[ImGuiCol_FrameBgHovered] = straight(s.extreme_bg);
  c[ImGuiCol_FrameBgActive] = straight(s.extreme_bg);
  c[ImGuiCol_Button] = straight(s.at_rest.weak_bg_fill);
  c[ImGuiCol_ButtonHovered] = straight(s.hovered.weak_bg_fill);
  c[ImGuiCol_ButtonActive] = straight(s.pressed.weak_bg_fill);
  c[ImGuiCol_Header] = straight(s.selection_fill.scaled(0.4f));
  c[ImGuiCol_HeaderHovered] = straight(s.hovered.weak_bg_fill);
  c[ImGuiCol_HeaderActive] = straight(s.selection_fill);
  c[ImGuiCol_CheckMark] = straight(s.selection_fill);
  c[ImGuiCol_SliderGrab] = straight(s.at_rest.fg_stroke.colour);
  c[ImGuiCol_SliderGrabActive] = straight(s.pressed.fg_stroke.colour);
  c[ImGuiCol_TextSelectedBg] = straight(s.selection_fill.scaled(0.5f));
  c[ImGuiCol_Separator] = straight(s.window_stroke.colour);
  c[ImGuiCol_MenuBarBg] = straight(s.panel_fill);
  // Title bars stay quiet: the faint fill whether the window has the focus or not.
  c[ImGuiCol_TitleBg] = straight(s.faint_bg);
  c[ImGuiCol_TitleBgActive] = straight(s.faint_bg);
  c[ImGuiCol_TitleBgCollapsed] = straight(s.faint_bg);
  c[ImGuiCol_TableRowBgAlt] = straight(s.faint_bg);
}

}  // namespace gui
