#pragma once
// Body of the window "Mise à jour disponible": the offered version, its
// release notes, then by download state the row "Installer la mise à
// jour" / "Plus tard", the progress bar, the failure line above the row, or
// the verified installer's line and its button.
//
//   maj::Clicks clicks;
//   ui::modal_window(ui, "Mise à jour disponible", Raise::Information, &open, [&] {
//     ui::maj::update_dialog(ui, version, notes, m.download, busy, clicks);
//   });
//
// The rules of each state (texts, what is enabled) are maj::dialog_body's;
// this body lays them out in the window, 420 points wide.
#include <optional>
#include <string>

#include "gui/ui.h"
#include "maj/window.h"

namespace ui::maj {

void update_dialog(gui::Ui& ui, const std::string& version, const std::optional<std::string>& notes,
                   const ::maj::DownloadState& state, bool busy, ::maj::Clicks& clicks);

// "Installer la mise à jour" and "Plus tard" side by side.
void update_buttons(gui::Ui& ui, const ::maj::DialogBody& body, bool& install, bool& later);

}  // namespace ui::maj
