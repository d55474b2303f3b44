/*
 * Lays out the dressing workshop, layers on the left and settings on the right of a movable
 * separator, and marks the project modified when either side changed it. workshop_panel finds the
 * dressing named by the overlay, settles the selection, draws the layers and carries out their
 * requests before drawing the settings. The right column thus works on the list and selection as
 * just changed.
 */
#include "ui/habillage/atelier/workshop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "i18n/i18n.h"
#include "ui/elements/look.h"
#include "gui/widgets.h"
#include "ui/habillage/atelier/layer_settings.h"
#include "ui/habillage/atelier/layers_panel.h"
#include "ui/habillage/layers.h"
#include "ui/styles/workshop.h"

namespace ui::habillage {

// Reads decimal digits after an optional plus sign: "3" and "+3" give 3, while "", "+", "-1" and
// "3a" give nothing.
std::optional<std::size_t> layer_from_env(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after every digit, so the 64-bit `n` cannot overflow however long the text is.
    // 4294967295 passes, 4294967296 does not.
    if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::size_t>(n);
}

// Gives the separator's x. A zero `f` means not set yet and is replaced for the caller by 0.35;
// the clamped share is not written back. With left 0 and width 1000, 0 gives 350 and 0.1 gives
// 260.
float dressing_split(float& f, float left, float width) {
  const float W = std::fmax(std::isfinite(width) ? width : 1.0f, 1.0f);
  if (f == 0.0f) f = 0.35f;
  // Each column keeps 260 points where it can. The 0.45 cap holds the lower bound under the upper
  // one, as std::clamp requires: a width of 400 would ask for 0.65 and gets 0.45 to 0.55.
  const float m = std::fmin(260.0f / W, 0.45f);
  const float s = std::isfinite(f) ? std::clamp(f, m, 1.0f - m) : m;
  return std::round(left + W * s);
}

void workshop_panel(gui::Ui& ui, project::Project& project, UiState& state, overlay::Overlay& overlay,
                    const texte::Texts* texts, const effects::FxRuntime* runtime) {
  const gui::Vec2 c = ui.cursor(), av = ui.available();
  const gui::Rect R{c.x, c.y, c.x + std::fmax(av.x, 0.0f), c.y + std::fmax(av.y, 0.0f)};
  const float W = std::fmax(R.width(), 1.0f);
  project::Habillage* dressing = nullptr;
  if (overlay.habillage)
    for (project::Habillage& h : project.habillages)
      if (h.id == *overlay.habillage) dressing = &h;
  if (!dressing) {
    ui.child(gui::Id::of("atelier_habillage_vide"), {R.x0 + 16.0f, R.y0 + 16.0f, R.x1 - 16.0f, R.y1 - 16.0f},
             [&] { elements::hint(ui, i18n::tr("Aucun habillage dans le projet : « + Nouveau » en crée un.")); });
    return;
  }
  // TIRLUNE_HABILLAGE selects its layer once a run, when none is selected.
  const gui::Id once = gui::Id::of("habillage_calque_initial");
  if (!overlay.layer && !ui.memory().get<bool>(once)) {
    if (const char* env = std::getenv("TIRLUNE_HABILLAGE"))
      if (auto n = layer_from_env(env)) {
        overlay.layer = *n;
        // Set only once a number was applied, so a selection cleared later is not brought back on
        // the next frame.
        ui.memory().insert_temp(once, true);
      }
  }
  // Comes after the environment's choice, whose number has not been compared with the layer count.
  clamp_selection(overlay.layer, dressing->calques.size());

  const float x = dressing_split(state.dressing_column, R.x0, W);
  LayerRequests requests;
  bool changed = false;
  const std::filesystem::path folder = project.path.parent_path();
  ui.child(gui::Id::of("atelier_calques"), {R.x0 + 14.0f, R.y0 + 10.0f, x - 14.0f, R.y1 - 10.0f}, [&] {
    gui::scroll_area(ui, gui::Id::of("atelier_calques_defilement"), std::fmax(R.height() - 20.0f, 1.0f), [&] {
      layers_panel(ui, dressing->calques.edit(), overlay.layer, dressing->id, changed, requests, folder);
    });
  });
  std::optional<RenameLayer> rename;
  // Runs between the columns: the rows are no longer being walked, and the settings have not yet
  // taken a layer by its index.
  changed |= carry_out(requests, dressing->id, dressing->calques.edit(), overlay.layer, rename);
  if (rename) state.name_prompt = NamePrompt{prompt::RenameLayer{rename->dressing_id, rename->index}, rename->nom};
  ui.child(gui::Id::of("atelier_reglages_calque"), {x + 14.0f, R.y0 + 10.0f, R.x1 - 14.0f, R.y1 - 10.0f}, [&] {
    gui::scroll_area(ui, gui::Id::of("atelier_reglages_calque_defilement"), std::fmax(R.height() - 20.0f, 1.0f), [&] {
      layer_settings(ui, overlay.layer, dressing->calques.edit(), dressing->id, folder, changed, texts,
                     runtime ? &runtime->layer_states : nullptr);
    });
  });
  // `x` is already used for this frame, so a dragged separator moves the columns on the next one.
  if (auto f = styles::column_separator(ui, gui::Id::of("atelier_habillage_separation"), x, R, W)) state.dressing_column = *f;
  if (changed) project.modified = true;
  ui.allocate({R.width(), R.height()});
}

}  // namespace ui::habillage
