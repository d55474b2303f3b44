#pragma once
// Favourites and the style templates of the libraries.
//
//   if (el::toggle_favourite(state, project, "scn:" + id)) project_res.mark_changed();
//   state.style_templates = el::read_once(ui, "modeles_styles");   // read when the panel comes on screen
//   ui::reset_style_template_lists(ui);                           // after a template was stored or removed
//
// A favourite key of the project ("scn:", "fxs:", "hab:", "prf:" and an id)
// lives in the project's `favoris`, in the order added; any other key lives
// in the settings file's `favoris`, sorted. UiState::favourites mirrors
// both, and decides whether a toggle adds or removes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.h"
#include "project/project.h"
#include "project/style.h"
#include "ui/state/ui_state.h"

namespace ui::elements {

// Whether the key is kept by the project (at least four bytes, one of the four prefixes).
bool is_project_favourite(std::string_view key);

// Adds the key when the mirror lacks it, else removes it, in the mirror and
// in the list that keeps it (the settings file through Config::update).
// True when the project changed (it is then marked modified).
bool toggle_favourite(UiState& state, project::Project& project, std::string key);

// Where a panel's template list is kept between frames: ("lu_a_l_ouverture", name).
gui::Id template_list_id(std::string_view name);
// The listing kept under template_list_id(name): made again by `read` when
// it was not drawn in the previous frame (or never), else the one kept
// since; either way stored with this frame. The reference lives until the
// entry is forgotten (the lists' resets) or read again.
template <typename T, typename Read>
const T& kept_while_shown(gui::Ui& ui, std::string_view name, Read&& read) {
  struct Kept {
    std::uint64_t frame = 0;
    bool made = false;
    T list{};
  };
  Kept& k = ui.memory().get_or_insert_temp(template_list_id(name), Kept{});
  const std::uint64_t now = ui.frame();
  if (!k.made || k.frame + 1 < now) {
    k.list = read();
    k.made = true;
  }
  k.frame = now;
  return k.list;
}
// The style templates for this panel: read from disk when it was not drawn
// in the previous frame (or never), else the list kept since.
std::vector<project::StyleDef> read_once(gui::Ui& ui, std::string_view name);

}  // namespace ui::elements

namespace ui {

// Forgets the kept listings "modeles_styles" and "modeles_styles_atelier",
// so the style templates are read again.
void reset_style_template_lists(gui::Ui& ui);

}  // namespace ui
