#include "ui/apprentissage/window.h"

namespace ui::apprentissage {

void window(gui::Ui&, midi::Midi&, project::Project&, const model::ModelState&, overlay::Overlay&, UiState&) {}

gui::Id view_id() { return gui::Id::of("ui::apprentissage::view"); }

void publish_view(gui::Ui& ui, LearnView view) { ui.memory().insert_temp(view_id(), std::move(view)); }

const LearnView* published_view(gui::Ui& ui) { return ui.memory().get<LearnView>(view_id()); }

gui::Id chosen_path_id() { return gui::Id::of("ui::apprentissage::chosen"); }

std::optional<std::string> take_chosen(gui::Ui& ui) {
  return ui.memory().remove<std::string>(chosen_path_id());
}

}  // namespace ui::apprentissage
