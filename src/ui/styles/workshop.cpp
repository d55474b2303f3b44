#include "ui/styles/workshop.h"

namespace ui::styles {

void workshop(gui::Ui&, UiState&) {}

}  // namespace ui::styles
