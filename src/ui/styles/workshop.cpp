#include "ui/styles/workshop.h"

namespace ui::styles {

void workshop(gui::Ui& ui, UiState& state, const panneau_live::Resources& live) {
  if (!state.styles_workshop) panneau_live::live_panel(ui, live);
}

}  // namespace ui::styles
