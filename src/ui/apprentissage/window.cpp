#include "ui/apprentissage/window.h"

namespace ui::apprentissage {

void window(gui::Ui&, midi::Midi&, project::Project&, const model::ModelState&, overlay::Overlay&, UiState&) {}

gui::Id chosen_path_id() { return gui::Id::of("ui::apprentissage::chosen"); }

std::optional<std::string> take_chosen(gui::Ui& ui) {
  return ui.memory().remove<std::string>(chosen_path_id());
}

}  // namespace ui::apprentissage
