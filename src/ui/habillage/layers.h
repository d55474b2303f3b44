#pragma once
// The layers list of the dressing workshop, apart from drawing: the new
// image and text layers, what a click on a row does, the row's subtitle,
// the budget warning, and the requests the workshop carries out after the
// list is drawn (move, then delete, then rename).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/record.h"
#include "project/habillage.h"

namespace ui::habillage {

inline constexpr std::size_t kLayerBudget = 8;
inline constexpr float kRowHeight = 46.0f;

// A new text layer: the translated "Votre texte", its first line cut to 24
// characters as `nom`, the default style, an "image" effect without sound
// reaction at `taille` 0.12 and `y` 0.12.
project::Calque new_text_layer();
// A new image layer from a picked file: `nom` the picked file's stem,
// `image` the path stored (the copy in the project, or the picked path).
project::Calque new_image_layer(const std::string& stored_path, std::string_view picked_path);
// Puts a new layer on top of the stack and selects it.
void insert_on_top(std::vector<project::Calque>& layers, std::optional<std::size_t>& selection, project::Calque layer,
                   bool& changed);

// The file stem: the name without its last extension; a name whose only dot
// is its first character stays whole.
std::string file_stem(std::string_view path);

// What a click at `p` on a row does.
enum class RowClick { Rename, Visibility, Delete, Select };
RowClick row_click(const gui::Rect& row, gui::Point p, bool double_click);
// The visibility switch's rectangle (28 x 16 at L + 10, centred) and the
// delete mark's box (R - 25 to R - 7, 18 high).
gui::Rect switch_rect(const gui::Rect& row);
gui::Rect delete_rect(const gui::Rect& row);

// The requests the list hands back (each set, never cleared, by the list).
struct LayerRequests {
  std::optional<std::pair<std::size_t, std::size_t>> move;  // (from, to)
  std::optional<std::size_t> remove;
  std::optional<std::size_t> rename;
};
// Applies a click on row i: visibility flipped (selection kept), a delete or
// rename request, or the selection.
void apply_row_click(std::vector<project::Calque>& layers, std::size_t i, RowClick click,
                     std::optional<std::size_t>& selection, bool& changed, LayerRequests& requests);
// A dragged row dropped on row `to`: a move request unless it is itself.
void drop_row(std::size_t from, std::size_t to, LayerRequests& requests);

// The row's subtitle (translated) and whether it is drawn in orange: "texte"
// or "image", with " · réagit au son (n)" when the layer reacts; nothing for
// an unknown kind.
struct Subtitle {
  std::string text;
  bool reacts = false;
};
std::optional<Subtitle> layer_subtitle(const project::Calque& layer);

// The warning under a list of more layers than the picture draws.
std::optional<std::string> budget_warning(std::size_t layers);

// The name prompt "Renommer le calque" that a rename request opens.
struct RenameLayer {
  std::string dressing_id;
  std::size_t index = 0;
  std::string nom;
};
// Carries the requests out in their order (move: taken out at `from`,
// inserted at `to` clamped to the end, selected; delete: removed, selection
// emptied; rename: the prompt returned). Indices past the end are ignored.
// Returns whether the layers changed.
bool carry_out(const LayerRequests& requests, const std::string& dressing_id, std::vector<project::Calque>& layers,
               std::optional<std::size_t>& selection, std::optional<RenameLayer>& prompt);
// A selection past the end of the list is emptied (before drawing).
void clamp_selection(std::optional<std::size_t>& selection, std::size_t layers);

}  // namespace ui::habillage
