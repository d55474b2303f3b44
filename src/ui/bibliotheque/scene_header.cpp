/*
 * Draws the controls above the library's cards and keeps what they choose in UiState, from which
 * the cards are then picked. scene_origin opens the row and draws its left part, then calls
 * scene_library_header for the right part, whose answer decides whether the search field still
 * needs a line of its own. The origin and the category are also written to the settings as plain
 * numbers. Closing is only reported through `close`, which the caller acts on.
 */
#include "ui/bibliotheque/scene_header.h"

#include <array>
#include <cmath>
#include <string>

#include "dossier/chemin.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "liens/liens.h"
#include "live/live.h"
#include "project/config.h"
#include "project/library.h"
#include "thumbs/thumbs.h"
#include "ui/elements/buttons.h"
#include "ui/elements/lists.h"
#include "ui/elements/look.h"

namespace ui::bibliotheque {

namespace el = ui::elements;

namespace {
constexpr float kFilterWidth = 160.0f;
}  // namespace

// Two cases fall back to ".": a project without a file, and a bare file name such as "demo.json",
// whose parent path is empty. "shows/demo.json" gives "shows" made absolute.
std::filesystem::path project_folder(const project::Project& project) {
  const std::filesystem::path parent = project.path.empty() ? std::filesystem::path(".") : project.path.parent_path();
  return dossier::absolute(parent.empty() ? std::filesystem::path(".") : parent);
}

void scene_origin(gui::Ui& ui, Context& c, const HeaderInputs& in, bool& close) {
  UiState& st = c.state;
  bool filter_in_row = true;
  ui.row(0.0f, false, [&] {
    const std::array<std::string, 3> origins = {std::string(i18n::tr("Catalogue")), std::string(i18n::tr("Projet")),
                                                std::string(i18n::tr("Modèles"))};
    // A stored origin above 2 is shown as the last entry; the stored value itself changes only on
    // a pick.
    if (auto picked = el::choice_combo(ui, "origine_scenes", origins, std::min(st.library_origin, 2u))) {
      const auto code = static_cast<unsigned>(*picked);
      st.library_origin = code;
      st.template_cache.reset();  // read again when next needed
      project::Config::update([&](project::Config& k) { k.origine_bibliotheque = code; });
    }
    el::favourites_toggle(ui, st.scene_favourites_only, in.favourites);
    if (in.thumbs && in.thumbs->running())
      gui::label(ui, i18n::tr_args("vignettes… {n}", {{"n", std::to_string(in.thumbs->queue.size())}}),
                 {gui::Family::Ui, 10.0f, el::kAccent});
    // Called last in the row, because it measures the width the left part has left over.
    filter_in_row = scene_library_header(ui, c, in, close);
  });
  // A narrow panel: the filter on its own line under the row, across the width.
  if (!filter_in_row) {
    ui.space(4.0f);
    el::search_field(ui, st.scene_filter, i18n::tr("Filtrer…"), INFINITY);
  }
}

bool scene_library_header(gui::Ui& ui, Context& c, const HeaderInputs& in, bool& close) {
  UiState& st = c.state;
  // The two glyphs, the filter and the gaps between them.
  const bool room = ui.available().x >= 26.0f * 2.0f + kFilterWidth + 3.0f * ui.style().item_spacing.x;
  ui.row(0.0f, true, [&] {
    if (el::icon_button(ui, ui.fonts().icon("x"), i18n::tr("Fermer la bibliothèque (Échap)")).clicked) close = true;
    const gui::Response options = el::icon_button(ui, ui.fonts().icon("settings"), i18n::tr("Options de la bibliothèque"));
    const gui::Id menu = gui::Id::of("bibliotheque_scenes", "options");
    if (options.clicked) {
      if (gui::is_popup_open(ui, menu)) gui::close_popup(ui, menu);
      else gui::open_popup(ui, menu);
    }
    gui::popup_below(ui, menu, options.rect, 240.0f, [&] {
      const bool full_screen = c.live.output_window.has_value();
      // A missing capture queue counts as busy. The entry is therefore enabled only when both
      // thumbs and library are set, which its body needs because it dereferences both.
      const bool busy = !in.thumbs || in.thumbs->running();
      if (gui::menu_item(ui, {i18n::tr("Créer les vignettes manquantes"), {}, !full_screen && !busy && in.library,
                              full_screen ? i18n::tr("Fermez la sortie plein écran : la génération fait défiler les scènes.")
                                          : std::string_view()})) {
        std::vector<std::string> sources;
        for (const project::SourceItem& s : in.library->sources) sources.push_back(s.key);
        thumbs::queue_missing(*in.thumbs, sources, c.live.scenes, c.live.current);
        gui::close_current_popup(ui);
      }
      if (gui::menu_item(ui, {i18n::tr("Actualiser la liste"), {}, true, {}})) {
        if (in.library) project::start_camera_job(*in.library);  // the lists rebuilt now, the cameras later
        gui::close_current_popup(ui);
      }
      const std::filesystem::path folder = project_folder(c.project);
      const std::string shown = folder.string();
      if (gui::menu_item(ui, {i18n::tr("Ouvrir le dossier du projet"), {}, true, shown})) {
        // An opener given by the caller replaces the system one entirely.
        if (in.open_folder) in.open_folder(folder);
        else liens::open_folder(folder);
        gui::close_current_popup(ui);
      }
    });
    if (room) el::search_field(ui, st.scene_filter, i18n::tr("Filtrer…"), kFilterWidth);
  });
  return room;
}

// The order of the labels is a contract: the index picks the count, is the value kept in `chip`
// and is what the settings file stores. Moving a label would change the meaning of choices already
// saved.
void filter_chips(gui::Ui& ui, const std::array<std::size_t, 5>& counts, unsigned& chip) {
  const std::array<std::string, 5> labels = {std::string(i18n::tr("Tout")), std::string(i18n::tr("Procédurales")), "3D",
                                             std::string(i18n::tr("Vidéos")), std::string(i18n::tr("En direct"))};
  ui.with_spacing({6.0f, 6.0f}, [&] {
    ui.row(0.0f, false, [&] {
      for (unsigned i = 0; i < labels.size(); ++i) {
        const bool on = chip == i;
        gui::ButtonLook look;
        look.text = gui::TextStyle{gui::Family::Ui, 12.0f, el::kText};
        if (on) {
          look.fill = ui.style().selection_fill;
          look.text_colour = el::kInk;
        }
        const std::string text = labels[i] + "  " + std::to_string(counts[i]);
        // A click on the chip already selected is ignored, which spares a write of the settings.
        if (gui::button(ui, text, look, gui::Id::of("bibliotheque_puce", i)).clicked && !on) {
          chip = i;
          project::Config::update([&](project::Config& k) { k.filtre_bibliotheque = i; });
        }
      }
    });
  });
}

void chips_row(gui::Ui& ui, const std::array<std::size_t, 5>& counts, UiState& state) {
  // An unknown category falls back to "Tout" and the state itself is corrected; otherwise no chip
  // would be lit. The origin combo differs: it limits its value to the last entry.
  if (state.library_filter > 4) state.library_filter = 0;
  gui::scroll_area(ui, gui::Id::of("bibliotheque_puces"), gui::ScrollSpec{1e9f, {}, false, true},
                   [&] { filter_chips(ui, counts, state.library_filter); });
}

}  // namespace ui::bibliotheque
