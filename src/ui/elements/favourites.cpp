/*
 * Routes a favourite toggle to the project or the settings file by the key's prefix, keeping the
 * state's mirror in step, and serves template lists from the toolkit's memory under ids that the
 * reset also uses.
 */
#include "ui/elements/favourites.h"

#include <algorithm>

#include "modeles/listing.h"
#include "project/config.h"

namespace ui::elements {

bool is_project_favourite(std::string_view key) {
  if (key.size() < 4) return false;
  const std::string_view p = key.substr(0, 4);
  return p == "scn:" || p == "fxs:" || p == "hab:" || p == "prf:";
}

bool toggle_favourite(UiState& state, project::Project& project, std::string key) {
  // erase returns how many keys it removed, so one call both tests and removes.
  const bool adding = state.favourites.erase(key) == 0;
  if (adding) state.favourites.insert(key);
  if (is_project_favourite(key)) {
    // Erased even when adding, so the key cannot end up in the list twice.
    std::erase(project.favoris, key);
    if (adding) project.favoris.push_back(key);
    project.modified = true;
    return true;
  }
  project::Config::update([&](project::Config& c) {
    std::erase(c.favoris, key);
    if (adding) c.favoris.push_back(key);
    std::sort(c.favoris.begin(), c.favoris.end());
  });
  return false;
}

gui::Id template_list_id(std::string_view name) { return gui::Id::of("lu_a_l_ouverture", name); }

std::vector<project::StyleDef> read_once(gui::Ui& ui, std::string_view name) {
  // Returned as a copy, so the caller's list outlives a reset.
  return kept_while_shown<std::vector<project::StyleDef>>(ui, name, [] { return modeles::list_styles(); });
}

}  // namespace ui::elements

namespace ui {

void reset_style_template_lists(gui::Ui& ui) {
  ui.memory().forget(elements::template_list_id("modeles_styles"));
  ui.memory().forget(elements::template_list_id("modeles_styles_atelier"));
}

}  // namespace ui
