#pragma once
// ui::UiState: what the user interface remembers from one frame to the
// next, one resource inserted at start-up with its default value and never
// replaced. Nothing of it is saved. Fields come with the parts that read or
// write them; so far those the effects update reads.
#include <array>
#include <optional>
#include <string>

#include "historique/history.h"

namespace ui {

struct UiState {
  // The styles workshop is open on that style (empty id: no style selected).
  std::optional<std::string> styles_workshop;
  // The workshop's "Aperçu" is off: the studio picture is drawn without the
  // workshop's style.
  bool style_cut = false;
  // The live panel's chips held with Alt and the mouse button: while a flag
  // is set the live picture leaves out the scene's own style (0), the
  // playlist style (1) or the dressing (2).
  std::array<bool, 3> caption_cuts{};
  // The output format's framing in the live view, (x, y, width, height) in
  // fractions of the preview, while the framing is shown.
  std::optional<std::array<float, 4>> stream_frame;
  // The undo history of the open project (driven once a frame by
  // historique::run_frame) and the menu's undo and redo requests, consumed
  // by the frame that carries them out.
  historique::History history;
  bool undo_requested = false;
  bool redo_requested = false;
  // Set by the main interface every frame: a widget holds the keyboard focus
  // (a text field is edited), so no key reaches the controls at all; a
  // dialog or pop-up claims the keyboard, so key presses go to it.
  bool typing = false;
  bool keys_taken = false;
  // The palette open in the palette editor; forgotten by an undo or a redo
  // that takes it away.
  std::optional<std::string> edited_palette;
};

}  // namespace ui
