/*
 * Draws the controls of the selected text or image layer, then the editor of its reaction to
 * sound, and delivers picked pictures to their layers. layer_settings hands out waiting picks
 * first, then draws two framed sections; layer_controls sends the layer to image_controls or
 * text_controls by its kind. A pick travels through the ui memory under a key made of the dressing
 * and layer ids, shared by the button that asks and the loop that collects. Edits are written
 * straight into the caller's layers and reported by setting `changed`.
 */
#include "ui/habillage/atelier/layer_settings.h"

#include <cmath>
#include <span>
#include <system_error>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/dialogues/picked.h"
#include "ui/elements/look.h"
#include "ui/elements/vignettes.h"
#include "ui/fichiers/fichiers.h"
#include "ui/habillage/card.h"
#include "ui/habillage/param_controls.h"
#include "ui/habillage/settings.h"
#include "ui/habillage/text_controls.h"
#include "ui/styles/reactions.h"

namespace ui::habillage {

namespace {

namespace el = ui::elements;
namespace fs = std::filesystem;

constexpr gui::Colour kSectionLine{38, 38, 42};

// A section framed like the workshop's others: a 1-point outline, radius 6.
void section(gui::Ui& ui, gui::Id id, const std::function<void()>& body) {
  el::framed(ui, id, {10.0f, 10.0f, 10.0f, 10.0f}, gui::Colour::transparent(), gui::Stroke{1.0f, kSectionLine}, 6.0f,
             body);
  ui.space(8.0f);
}

// Both ends of a pick use this key: image_controls opens the picker under it and layer_settings
// collects the file with it. It holds ids rather than a row index, so a layer moved while the
// dialog is open still gets its picture.
gui::Id pick_id(std::string_view dressing_id, std::string_view layer_id) {
  return gui::Id::of(image_pick_key(dressing_id, layer_id));
}

// The stored picture's place on disk: a relative path is the project
// folder's.
fs::path resolved(const std::string& stored, const fs::path& project_folder) {
  fs::path p(stored);
  // With "/proj" as the folder, "img/a.png" becomes "/proj/img/a.png". With an empty folder the
  // path stays relative, and the file test then resolves it against the process's working
  // directory.
  if (p.is_relative() && !project_folder.empty()) p = project_folder / p;
  return p;
}

// `aspect` stays 1 unless the file exists, when image_preview gives it. Quick placement is
// therefore still offered for a picture that is unset or not found.
void image_controls(gui::Ui& ui, project::sorte::Image& image, const fs::path& project_folder, bool& changed,
                    std::string_view prefix, std::string_view dressing_id, std::string_view layer_id,
                    const effects::EffectKind* image_kind) {
  project::EffectDef& e = image.effet;
  float aspect = 1.0f;
  if (!e.image || e.image->empty()) {
    el::hint(ui, i18n::tr("Aucune image : choisissez un fichier (PNG, JPG ou WebP)."));
  } else {
    const std::string name = fs::path(*e.image).filename().string();
    const fs::path file = resolved(*e.image, project_folder);
    std::error_code ec;
    // The error_code overload does not throw: a query that fails, on a lost drive for instance,
    // ends in the "introuvable" line like an absent file.
    if (fs::is_regular_file(file, ec)) {
      std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
      const std::string path = file.string();
      const auto tex = ui::image_vignette(ui.memory(), ui.textures(), path);
      // Without a texture `size` stays empty, and image_preview has to give a preview size and an
      // aspect without the picture's dimensions.
      if (tex) size = std::make_pair(tex->width, tex->height);
      const Preview pv = image_preview(std::fmax(ui.available().x, 0.0f), size);
      aspect = pv.aspect;
      if (tex && pv.width > 0.0f && pv.height > 0.0f) gui::image(ui, *tex, {pv.width, pv.height});
      // A picture the decoder refused (damaged, not a picture, past the
      // size limits) never gets a preview: said in red rather than left to
      // look like one still loading.
      if (!tex && ui::image_vignette_unreadable(ui.memory(), path))
        gui::label(ui, i18n::tr_args("Image illisible : {nom}", {{"nom", name}}),
                   gui::TextStyle{gui::Family::Ui, 12.0f, el::kRed});
      else
        gui::label(ui, name, gui::TextStyle{gui::Family::Ui, 11.5f, el::kHint});
    } else {
      gui::label(ui, i18n::tr_args("Image introuvable : {nom}", {{"nom", name}}),
                 gui::TextStyle{gui::Family::Ui, 12.0f, el::kRed});
    }
  }
  ui.space(4.0f);
  if (gui::button(ui, i18n::tr("Changer d'image…")).clicked)
    ui::dialogues::pick_image(ui.memory(), pick_id(dressing_id, layer_id));
  ui.space(6.0f);
  if (image_kind && quick_placement(ui, e, image_kind->params, aspect, std::nullopt, std::string(prefix) + "/p"))
    changed = true;
}

}  // namespace

// `texts` and `index` serve only the text branch, the two ids only the image branch, for its pick
// key.
void layer_controls(gui::Ui& ui, std::string_view caption, project::Sorte& sorte, const fs::path& project_folder,
                    bool& changed, std::string_view prefix, const texte::Texts* texts, std::string_view dressing_id,
                    std::string_view layer_id, std::size_t index, const effects::EffectKind* image_kind) {
  el::section_title(ui, caption);
  if (auto* image = std::get_if<project::sorte::Image>(&sorte)) {
    image_controls(ui, *image, project_folder, changed, prefix, dressing_id, layer_id, image_kind);
  } else if (auto* text = std::get_if<project::sorte::Texte>(&sorte)) {
    if (texts) text_controls(ui, *text, project_folder, prefix, *texts, index, image_kind, changed);
  }
}

void layer_settings(gui::Ui& ui, std::optional<std::size_t> selection, std::vector<project::Calque>& layers,
                    std::string_view dressing_id, const fs::path& project_folder, bool& changed,
                    const texte::Texts* texts, const LayerReactionValues* reactions) {
  // A picture chosen for an image layer goes to that layer, selected or not
  // (gone with it when it was deleted).
  for (project::Calque& layer : layers)
    if (auto* image = std::get_if<project::sorte::Image>(&layer.sorte))
      if (auto picked = ui::dialogues::take_picked_file(ui.memory(), pick_id(dressing_id, layer.id))) {
        // What is stored is the path import_image returns, not the picked one; image_controls
        // later reads it through resolved(), against the same project folder.
        image->effet.image = ui::fichiers::import_image(project_folder, *picked);
        changed = true;
      }
  // This return and the bounds check after it come below the loop, so a pick reaches its layer
  // even when nothing is selected or the index is stale.
  if (!selection) {
    section(ui, gui::Id::of("ui::habillage::reglages_calque"), [&] {
      el::section_title(ui, i18n::tr("Réglages du calque"));
      el::hint(ui, i18n::tr("Choisissez un calque pour le régler, ici ou sur l'aperçu."));
    });
    return;
  }
  if (*selection >= layers.size()) return;
  const std::size_t i = *selection;
  // Nothing below adds or removes layers, so this reference and the effect pointer taken from it
  // hold through both sections.
  project::Calque& layer = layers[i];
  // Built from the ids, not from `i`, so the controls keep their names when the layer changes
  // place in the list.
  const std::string prefix = control_prefix(dressing_id, layer.id);
  // Text layers use the "image" effect's parameter table too. If the lookup gives null, the
  // reaction section is left out.
  const effects::EffectKind* image_kind = effects::find_effect("image");
  section(ui, gui::Id::of("ui::habillage::reglages_calque"), [&] {
    layer_controls(ui, layer_name(layer), layer.sorte, project_folder, changed, prefix, texts, dressing_id, layer.id,
                   i, image_kind);
  });
  // Points into the layer itself, so the reaction editor's changes land in the project's data. It
  // stays null for a layer that is neither image nor text, which then has no reaction section.
  project::EffectDef* effect = nullptr;
  if (auto* image = std::get_if<project::sorte::Image>(&layer.sorte)) effect = &image->effet;
  if (auto* text = std::get_if<project::sorte::Texte>(&layer.sorte)) effect = &text->effet;
  if (!effect || !image_kind) return;
  section(ui, gui::Id::of("ui::habillage::reaction_calque"), [&] {
    el::section_title(ui, i18n::tr("Réaction au son"));
    if (effect->react.empty()) {
      el::hint(ui, i18n::tr("Faites varier un réglage du calque avec la musique."));
      ui.space(4.0f);
    }
    // Empty when there is no map or no entry for this layer, which differs from an entry holding
    // no values. Otherwise the span views the vector inside the map without copying it, so the map
    // must stay unchanged during the call.
    std::optional<std::span<const float>> values;
    if (reactions)
      if (auto it = reactions->find(reaction_key(dressing_id, layer.id)); it != reactions->end()) values = it->second;
    if (ui::styles::reaction_editor(ui, *effect, image_kind->params, values, prefix)) changed = true;
  });
}

}  // namespace ui::habillage
