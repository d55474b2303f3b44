/*
 * Draws the settings of a text layer and edits the layer in place, raising `changed` whenever
 * something was written. text_controls sets the order: the text, the font, the toggles and
 * alignment, the style sliders with their optional colour rows, then the placement of the layer's
 * effect. The sliders show a bounded copy of the style but write to the real one. Font files
 * travel through the toolkit's memory: the "+" button asks for them under a key, and
 * take_picked_font looks under the same key on later frames.
 */
#include "ui/habillage/text_controls.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/utf8.h"
#include "dossier/chemin.h"
#include "dossier/fichier.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "texte/layout.h"
#include "ui/apprentissage/rules.h"
#include "ui/apprentissage/widgets.h"
#include "ui/dialogues/picked.h"
#include "ui/elements/lists.h"
#include "ui/elements/look.h"
#include "ui/habillage/insert_field.h"
#include "ui/habillage/param_controls.h"

namespace ui::habillage {

namespace {

namespace ap = ui::apprentissage;
namespace el = ui::elements;

const gui::TextStyle kLabel{gui::Family::Ui, 12.5f, el::kText};
// A line of the text editor (the interface's default font).
constexpr float kEditorLine = 16.0f;

// With the prefix "hab/d1/l2", the key "gras" gives "hab/d1/l2/texte/gras".
std::string learn_path(std::string_view prefix, std::string_view key) {
  return fmt::format("{}/texte/{}", prefix, key);
}

// The text as the editor can hold it, for a text it cannot: the editor
// sizes its buffer by the UTF-8 it decodes and ends a text at a NUL, so a
// text read from a file with invalid bytes or a NUL would lose its tail at
// the first key typed. The copy has U+FFFD for each; the layer's text is
// replaced only when the user edits the copy.
std::optional<std::string> editable_copy(const std::string& text) {
  // Nothing returned means the text can be edited in place, which spares the copy in the usual
  // case.
  if (core::utf8::is_valid(text) && text.find('\0') == std::string::npos) return std::nullopt;
  std::string out = core::utf8::sanitize(text);
  // The replacement contains no NUL, so searching again from the same position moves on to the
  // next one and the loop ends.
  for (std::size_t at = out.find('\0'); at != std::string::npos; at = out.find('\0', at))
    out.replace(at, 1, "\uFFFD");
  return out;
}

// `style` and `shown` are two copies of one style, and the same key picks the same field in both.
// Both lookups are used without a null check, so s.key must be one that style_length knows.
void slider(gui::Ui& ui, std::string_view prefix, project::Style& style, project::Style& shown,
            const StyleSlider& s, bool& changed) {
  float* stored = style_length(style, s.key);
  // The value drawn: the one the text is drawn with (a length that is not
  // finite reads as its default), kept in the style until the slider moves.
  float v = *style_length(shown, s.key);
  ap::set_current(learn_path(prefix, s.key));
  if (ap::learnable_slider(ui, i18n::tr(s.label), v, {s.min, s.max}, s.decimals)) {
    *stored = v;
    changed = true;
  }
}

// The salt gives each colour button its own id, so it must differ between the rows drawn together.
void colour(gui::Ui& ui, std::string_view label, std::string_view salt, bool& changed, project::Rgb& c) {
  if (colour_row(ui, i18n::tr(label), c, gui::Id::of("ui::habillage::couleur_texte", salt))) changed = true;
}

}  // namespace

// text_controls picks these by position: 0 to 4 are always drawn, 5 and 6 only with the band on.
// Reordering the table would put sliders in the wrong place, and a new key also needs a line in
// style_length.
const std::array<StyleSlider, 7> kStyleSliders = {{
    {"Interligne", "interligne", 0.6f, 2.5f, 2, false},
    {"Interlettrage", "interlettrage", -0.1f, 0.5f, 2, false},
    {"Contour", "contour", 0.0f, 0.15f, 3, false},
    {"Ombre", "ombre", 0.0f, 0.2f, 3, false},
    {"Flou de l'ombre", "ombre_flou", 0.0f, 0.3f, 3, false},
    {"Opacité du bandeau", "bandeau_opacite", 0.0f, 1.0f, 2, true},
    {"Marge du bandeau", "bandeau_marge", 0.0f, 1.0f, 2, true},
}};

// The pointer leads into the style passed in and is valid only as long as that style; an unknown
// key gives null.
float* style_length(project::Style& s, std::string_view key) {
  if (key == "interligne") return &s.interligne;
  if (key == "interlettrage") return &s.interlettrage;
  if (key == "contour") return &s.contour;
  if (key == "ombre") return &s.ombre;
  if (key == "ombre_flou") return &s.ombre_flou;
  if (key == "bandeau_opacite") return &s.bandeau_opacite;
  if (key == "bandeau_marge") return &s.bandeau_marge;
  return nullptr;
}

// One key for asking and for collecting: text_controls hands it to both font_picker and
// take_picked_font, and a picked file would not be found under another.
gui::Id font_pick_key() { return gui::Id::of("ui::habillage::police_ajoutee"); }

void text_field(gui::Ui& ui, std::string& texte, bool& changed) {
  // Kept outside the row because the menu below needs the button's id and rectangle once the row
  // is finished.
  gui::Response insert;
  ui.row(0.0f, false, [&] {
    gui::label(ui, i18n::tr("Texte"), kLabel);
    gui::ButtonLook look;
    look.text = gui::TextStyle{gui::Family::Ui, 12.0f, el::kText};
    insert = gui::button(ui, fmt::format("{}  ▼", i18n::tr("Insérer")), look, gui::Id::of("ui::habillage::inserer"));
    ui.hover_text(i18n::tr("Champs remplis en direct : heure, date, titre du morceau, tempo, scène"));
  });
  const gui::Id menu = insert.id.with("gui::menu");
  // A second click on the button closes the menu again.
  if (insert.clicked) {
    if (gui::is_popup_open(ui, menu)) gui::close_popup(ui, menu);
    else gui::open_popup(ui, menu);
  }
  gui::popup_below(ui, menu, insert.rect, 200.0f, [&] { insert_field_menu(texte, changed, ui); });
  // Enter starts a new line. The editor grows with the text's lines, from
  // three to eight, and scrolls past them.
  const auto lines = static_cast<float>(std::count(texte.begin(), texte.end(), '\n') + 1);
  gui::TextEditorOptions o;
  o.size = {0.0f, std::clamp(lines, 3.0f, 8.0f) * kEditorLine + 2.0f * o.margin.y};
  const gui::Id id = gui::Id::of("ui::habillage::texte");
  // Until the user types, the copy is made anew each frame and the stored text keeps its original
  // bytes.
  if (std::optional<std::string> copy = editable_copy(texte)) {
    if (gui::text_editor(ui, id, *copy, o).changed) {
      texte = std::move(*copy);
      changed = true;
    }
  } else if (gui::text_editor(ui, id, texte, o).changed) {
    changed = true;
  }
  ui.space(4.0f);
}

// Does nothing in a frame without a picked file. A picked one is copied into the project first and
// registered from that copy; when copying fails, a warning is logged and no font is added. The
// layer's own font is left alone, so the user still has to choose the new family in the list.
void take_picked_font(gui::Memory& memory, gui::Id key, const std::filesystem::path& project_folder,
                      const texte::Texts& texts) {
  const std::optional<std::string> picked = dialogues::take_picked_file(memory, key);
  if (!picked) return;
  auto copy = dossier::into_medias(project_folder, *picked);
  if (!copy) {
    spdlog::warn("police non copiée dans le projet ({}) : {}", *picked, copy.error());
    return;
  }
  texts.add_font(dossier::slashes(*copy));
}

void font_source_selector(gui::Ui& ui, std::string& police, bool& changed, const FamilyLists& lists) {
  // Rows are numbered across all sources rather than identified by family, because a family listed
  // under two sources would otherwise give two rows the same id. Both of those rows appear
  // selected.
  auto row = [&](std::string_view text, std::string_view family, std::size_t n) {
    ui.push_id(gui::Id::of("ui::habillage::police", n));
    if (el::list_row(ui, text, police == family).clicked) {
      police = std::string(family);
      changed = true;
      gui::close_current_popup(ui);
    }
    ui.pop_id();
  };
  std::size_t n = 0;
  // The empty family stands for the default font, so choosing this row empties `police`.
  row(i18n::tr("Par défaut"), {}, n++);
  for (const FontSource& source : font_sources(lists.lists, lists.added)) {
    gui::separator(ui);
    gui::label(ui, source.heading, gui::TextStyle{gui::Family::Ui, 10.0f, el::kHint});
    for (const std::string& family : source.families) row(family, family, n++);
  }
}

void font_picker(gui::Ui& ui, std::string& police, bool& changed, const FamilyLists& lists, gui::Id key) {
  gui::label(ui, i18n::tr("Police"), kLabel);
  const std::string face = police.empty() ? std::string(i18n::tr("Par défaut")) : police;
  ui.row(0.0f, false, [&] {
    gui::DropDownLook look;
    // Keeps 30 points free for the 22-point "+" button and the gap before it: 200 available give a
    // list 170 wide. Below 110 the list stays at 80.
    look.width = std::fmax(ui.available().x - 30.0f, 80.0f);
    look.height = 22.0f;
    look.text = gui::TextStyle{gui::Family::Ui, 12.5f, el::kText};
    look.max_height = 360.0f;
    gui::drop_down(ui, gui::Id::of("ui::habillage::liste_polices"), face, look,
                   [&] { font_source_selector(ui, police, changed, lists); });
    gui::ButtonLook plus;
    plus.exact_size = gui::Vec2{22.0f, 22.0f};
    plus.padding = gui::Vec2{0.0f, 0.0f};
    if (gui::button(ui, "+", plus, gui::Id::of("ui::habillage::ajouter_police")).clicked)
      dialogues::pick_fonts(ui.memory(), key);
    ui.hover_text(i18n::tr("Ajouter une police au projet (fichier TTF ou OTF, copié dans le dossier du projet)"));
  });
}

// The toggles only report a click, so the flags are flipped here. Each toggle needs its own path
// set just before it; the colour button is given none.
void style_toggles(gui::Ui& ui, std::string_view prefix, bool& gras, bool& italique, project::Rgb& couleur,
                   bool& changed) {
  ui.row(0.0f, false, [&] {
    ap::set_current(learn_path(prefix, "gras"));
    if (ap::learnable_toggle(ui, i18n::tr("Gras"), gras, true).clicked) {
      gras = !gras;
      changed = true;
    }
    ap::set_current(learn_path(prefix, "italique"));
    if (ap::learnable_toggle(ui, i18n::tr("Italique"), italique, true).clicked) {
      italique = !italique;
      changed = true;
    }
    ui.space(8.0f);
    if (gui::colour_button(ui, gui::Id::of("ui::habillage::couleur_du_texte"), couleur).changed) changed = true;
    ui.hover_text(i18n::tr("Couleur du texte"));
  });
}

// `alignement` is the index of the label: 0, 1 or 2. Any other stored value lights no toggle and
// stays until one is clicked. A click on the toggle already lit changes nothing.
void alignment_selector(gui::Ui& ui, std::string_view prefix, std::uint8_t& alignement, bool& changed) {
  static constexpr std::string_view kLabels[] = {"Gauche", "Centre", "Droite"};
  const gui::Rect group = ui.scope([&] {
    ui.row(0.0f, false, [&] {
      for (std::uint8_t i = 0; i < 3; ++i)
        if (ap::learnable_toggle(ui, i18n::tr(kLabels[i]), alignement == i, true).clicked && alignement != i) {
          alignement = i;
          changed = true;
        }
    });
  });
  // The three toggles edit one value, so the path is marked on the whole group instead of being
  // set before each toggle.
  ap::mark(ui, group, learn_path(prefix, "alignement"));
}

void outline_colour(gui::Ui& ui, bool& changed, project::Rgb& c) { colour(ui, "Couleur du contour", "contour", changed, c); }
void shadow_colour(gui::Ui& ui, bool& changed, project::Rgb& c) { colour(ui, "Couleur de l'ombre", "ombre", changed, c); }
void band_colour(gui::Ui& ui, bool& changed, project::Rgb& c) { colour(ui, "Couleur du bandeau", "bandeau", changed, c); }

void text_controls(gui::Ui& ui, project::sorte::Texte& layer, const std::filesystem::path& project_folder,
                   std::string_view prefix, const texte::Texts& texts, std::size_t layer_index,
                   const effects::EffectKind* image_kind, bool& changed) {
  project::Style& style = layer.style;
  // Copied once a frame: the worker may publish or add families meanwhile.
  const FamilyLists lists = family_lists(texts);

  text_field(ui, layer.texte, changed);
  // `lists` was copied before this call, so a family added here can appear in the drop-down list
  // in a later frame at the earliest.
  take_picked_font(ui.memory(), font_pick_key(), project_folder, texts);
  font_picker(ui, style.police, changed, lists, font_pick_key());
  // Checked after the picker, so it judges the family the user may just have chosen.
  if (auto warning = missing_font_warning(texts, style))
    gui::label(ui, *warning, gui::TextStyle{gui::Family::Ui, 12.0f, el::kRed}, true);
  style_toggles(ui, prefix, style.gras, style.italique, style.couleur, changed);
  alignment_selector(ui, prefix, style.alignement, changed);

  // `shown` and `rows` are taken once, before the sliders. When the outline slider leaves 0, its
  // colour row therefore appears in the next frame, and the layout does not shift while this one
  // is being drawn.
  project::Style shown = texte::bounded(style);
  const TextRows rows = text_rows(style);
  slider(ui, prefix, style, shown, kStyleSliders[0], changed);
  slider(ui, prefix, style, shown, kStyleSliders[1], changed);
  ui.space(4.0f);
  slider(ui, prefix, style, shown, kStyleSliders[2], changed);
  if (rows.outline_colour) outline_colour(ui, changed, style.contour_couleur);
  slider(ui, prefix, style, shown, kStyleSliders[3], changed);
  slider(ui, prefix, style, shown, kStyleSliders[4], changed);
  if (rows.shadow_colour) shadow_colour(ui, changed, style.ombre_couleur);
  ap::set_current(learn_path(prefix, "bandeau"));
  // The switch writes straight into the style, while `rows` keeps the earlier state: the band's
  // rows come or go one frame later.
  if (ap::learnable_switch(ui, i18n::tr("Bandeau derrière le texte"), std::nullopt, style.bandeau)) changed = true;
  if (rows.band_rows) {
    band_colour(ui, changed, style.bandeau_couleur);
    slider(ui, prefix, style, shown, kStyleSliders[5], changed);
    slider(ui, prefix, style, shown, kStyleSliders[6], changed);
  }
  ui.space(6.0f);

  // Without an effect kind there are no definitions to draw, so the column ends after the style
  // settings.
  if (!image_kind) return;
  const float aspect = text_aspect(texts, layer_index);
  // The "/p" keeps effect parameters apart from the style's "/texte" paths: "hab/d1/l2/p/y" beside
  // "hab/d1/l2/texte/ombre". The "detourage" parameter is not offered for a text layer.
  if (quick_placement(ui, layer.effet, image_kind->params, aspect, "detourage", fmt::format("{}/p", prefix)))
    changed = true;
}

}  // namespace ui::habillage
