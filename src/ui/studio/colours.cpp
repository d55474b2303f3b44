/*
 * Draws the studio's colours section and applies what the user does there to the open project. For
 * one frame the palettes are moved out of the project into a working list, and a copy of them
 * feeds the cards, so nothing being drawn changes underneath. Clicks on buttons and cards only
 * fill in one action, carried out after the drawing; the editor instead writes straight into the
 * working list and the scene. At the end the list goes back into the project, its colours are
 * published, and differences set the modified and rebuild flags.
 */
#include "ui/studio/colours.h"

#include <cmath>

#include "core/commun.h"
#include "gui/icons.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "project/ids.h"
#include "project/palette_colours.h"
#include "project/palettes_default.h"
#include "project/scene_ops.h"
#include "ui/apprentissage/rules.h"
#include "ui/apprentissage/widgets.h"
#include "ui/elements/buttons.h"
#include "ui/elements/look.h"
#include "ui/studio/render.h"
#include "ui/studio/section.h"

namespace ui::studio {

namespace {

namespace el = ui::elements;
namespace ap = ui::apprentissage;
namespace pa = palette_action;

constexpr gui::Colour kInk{11, 11, 12};
constexpr std::uint32_t kOptionsGlyph = 0xE158;

gui::ButtonLook small_look() {
  gui::ButtonLook look;
  look.text = {gui::Family::Ui, 12.0f, el::kText};
  return look;
}

// Gives the channels in red, green, blue order, the form the colour button edits in place;
// palette_editor turns them back to text with hex_text.
std::array<std::uint8_t, 3> bytes_of(std::string_view text) {
  const commun::Rgb8 c = commun::parse_hex_colour(text);
  return {c.r, c.g, c.b};
}

// Compares position by position, so a reordering counts as a difference too. Only the favourite
// mark, the id, the name and the colours are looked at: a new field of a palette must be added
// here, or editing it alone would not mark the project modified.
bool differ(const std::vector<project::PaletteDef>& a, const std::vector<project::PaletteDef>& b) {
  if (a.size() != b.size()) return true;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].favori != b[i].favori || a[i].id != b[i].id || a[i].nom != b[i].nom || a[i].couleurs != b[i].couleurs)
      return true;
  return false;
}

// The pointer leads into the vector itself and is null for an unknown id. Adding or erasing a
// palette can invalidate it, so use it before the list changes size.
project::PaletteDef* first_with(std::vector<project::PaletteDef>& list, const std::string& id) {
  for (project::PaletteDef& p : list)
    if (p.id == id) return &p;
  return nullptr;
}

// The box of the scene's colours: swatch, the palette's name, the outline.
void scene_box(gui::Ui& ui, const Colours& scene, const project::PaletteDef* current) {
  // The floor of 17 leaves the swatch 1 point of width once its 8-point margins on both sides are
  // taken off.
  const float width = std::fmax(ui.available().x, 17.0f);
  const gui::Rect box = ui.allocate({width, 66.0f});
  gui::Painter p = ui.painter();
  p.rect_filled(box, el::kCardPanel, gui::Rounding::all(8.0f));
  palette_swatch(p, {box.x0 + 8.0f, box.y0 + 8.0f, box.x1 - 8.0f, box.y0 + 38.0f}, scene);
  const std::string name = current ? current->nom : std::string(i18n::tr("Couleurs propres à la scène"));
  gui::TextRun run{{gui::Family::Ui, 13.5f, el::kAccent}};
  run.max_width = std::fmax(width - 20.0f, 1.0f);
  const float h = ui.text_size(run.style, "Ag").y;
  p.text({box.x0 + 10.0f, box.y1 - 14.0f - h * 0.5f}, name, run);
  p.rect_stroke(box, {2.0f, el::kAccent}, gui::Rounding::all(8.0f), true);
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.kind = "palette_box";
    w.label = name;
    w.rect = box;
    ui.record().widget(std::move(w));
  }
}

}  // namespace

gui::Colour palette_colour(std::string_view text) {
  const std::array<std::uint8_t, 3> b = bytes_of(text);
  return gui::Colour(b[0], b[1], b[2]);
}

float palette_card_width(float available) {
  // Two cards share a row with the 8-point gap that palette_cards gives its flow: 300 available
  // gives floor(292 / 2) = 146 each. An infinite or NaN width gives 80.
  const float w = std::isfinite(available) ? std::floor((available - 8.0f) / 2.0f) : 80.0f;
  // Below 168 points of room the cards stay at 80, so two no longer fit side by side.
  return std::fmax(80.0f, w);
}

// The first colour takes the left half and the other two a quarter each: a swatch 240 wide is cut
// at 120 and 180. The edges a and b are shared by neighbours, so no gap shows between the bands.
void palette_swatch(gui::Painter& p, gui::Rect r, const Colours& colours) {
  const float w = r.width();
  const float a = r.x0 + w * 0.5f, b = r.x0 + w * 0.75f;
  p.rect_filled({r.x0, r.y0, a, r.y1}, palette_colour(colours[0]));
  p.rect_filled({a, r.y0, b, r.y1}, palette_colour(colours[1]));
  p.rect_filled({b, r.y0, r.x1, r.y1}, palette_colour(colours[2]));
}

// A scene holds colours, not the id of a palette, so the current palette is found by equal
// colours. When two palettes have the same colours the first one counts as current; null means the
// scene's colours match no palette.
const project::PaletteDef* current_palette(const std::vector<project::PaletteDef>& list, const Colours& scene) {
  for (const project::PaletteDef& p : list)
    if (p.couleurs == scene) return &p;
  return nullptr;
}

// With a current palette the buttons act on it by id; without one, the only offer is to store the
// scene's colours as a new palette. Nothing is changed here, the choice is left in `action` for
// carry_out.
void palette_row(gui::Ui& ui, const project::PaletteDef* current, const Colours& scene, PaletteAction& action) {
  gui::Flow flow(ui, {6.0f, 6.0f});
  const gui::ButtonLook look = small_look();
  if (current) {
    const std::string star = std::string("\u2605  ") +
                             std::string(current->favori ? i18n::tr("Retirer des favoris") : i18n::tr("Ajouter aux favoris"));
    if (gui::flow_button(ui, flow, star, look).clicked) action = pa::ToggleFavourite{current->id};
    if (gui::flow_button(ui, flow, i18n::tr("Modifier"), look).clicked) action = pa::Edit{current->id};
    if (gui::flow_button(ui, flow, i18n::tr("Dupliquer"), look).clicked)
      action = pa::Create{i18n::tr_args("{nom} (copie)", {{"nom", current->nom}}), current->couleurs};
    if (gui::flow_button(ui, flow, i18n::tr("Supprimer"), look).clicked) action = pa::Delete{current->id};
  } else {
    if (gui::flow_button(ui, flow, i18n::tr("Enregistrer comme palette"), look).clicked)
      action = pa::Create{std::string(i18n::tr("Ma palette")), scene};
  }
  flow.end();
}

void palettes_menu(gui::Ui& ui, PaletteAction& action) {
  ui.allocate({240.0f, 0.0f});
  if (gui::button(ui, i18n::tr("Rétablir les palettes par défaut"), small_look()).clicked) {
    action = pa::RestoreDefaults{};
    gui::close_current_popup(ui);
  }
  ui.hover_text(i18n::tr("Remet les palettes par défaut supprimées, sans toucher aux autres"));
}

// Writes `filter` directly rather than through an action: colours_section picks the cards after
// this call, so a click on a filter already counts in the same frame.
void palette_list(gui::Ui& ui, unsigned& filter, const Colours& scene, PaletteAction& action) {
  gui::Flow flow(ui, {6.0f, 6.0f});
  const std::string labels[] = {std::string(i18n::tr("Toutes")), std::string("\u2605 ") + std::string(i18n::tr("Favoris"))};
  for (unsigned i = 0; i < 2; ++i) {
    gui::ButtonLook look = small_look();
    if (filter == i) {
      look.fill = el::kAccent;
      look.text_colour = kInk;
      look.text.colour = kInk;
    }
    if (gui::flow_button(ui, flow, labels[i], look).clicked) filter = i;
  }
  if (gui::flow_button(ui, flow, i18n::tr("+ Nouvelle"), small_look()).clicked)
    action = pa::Create{std::string(i18n::tr("Ma palette")), scene};
  ui.hover_text(i18n::tr("Nouvelle palette, aux couleurs de la scène"));
  const gui::Rect at = flow.next({26.0f, 26.0f});
  // The icon button is placed through the cursor, not by the flow, so the cursor is moved to the
  // reserved slot and then put back for what follows.
  const gui::Vec2 back = ui.cursor();
  ui.set_cursor({at.x0, at.y0});
  const gui::Response options = el::icon_button(ui, gui::icon_text(kOptionsGlyph), i18n::tr("Options des palettes"));
  ui.set_cursor(back);
  const gui::Id menu = gui::Id::of("studio::palettes_options");
  if (options.clicked) {
    // The same button opens and closes the menu.
    if (gui::is_popup_open(ui, menu)) gui::close_popup(ui, menu);
    else gui::open_popup(ui, menu);
  }
  gui::popup_below(ui, menu, options.rect, 240.0f, [&] { palettes_menu(ui, action); });
  flow.end();
}

void palette_cards(gui::Ui& ui, const std::vector<const project::PaletteDef*>& shown, const Colours& scene,
                   PaletteAction& action) {
  const float w = palette_card_width(ui.available().x);
  gui::Flow flow(ui, {8.0f, 8.0f});
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const project::PaletteDef& pal = *shown[i];
    // The id comes from the position among the cards shown, so it passes to another palette when
    // the filter or the list changes.
    const gui::Id id = gui::Id::of("studio::palette", i);
    const gui::Rect r = flow.next({w, 58.0f});
    // Tested after flow.next, so a card out of view still takes its place and the layout keeps its
    // full height.
    if (!gui::rect_visible(ui, r)) continue;
    const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
    const bool current = pal.couleurs == scene;
    gui::Painter p = ui.painter();
    p.rect_filled(r, el::kCardPanel, gui::Rounding::all(6.0f));
    palette_swatch(p, {r.x0 + 6.0f, r.y0 + 6.0f, r.x1 - 6.0f, r.y0 + 34.0f}, pal.couleurs);
    gui::TextRun run{{gui::Family::Ui, 12.0f, current ? el::kAccent : el::kText}};
    // The name starts 8 points from the left; the other 28 keep it clear of the star near the
    // right edge.
    run.max_width = std::fmax(r.width() - 36.0f, 1.0f);
    const float h = ui.text_size(run.style, "Ag").y;
    p.text({r.x0 + 8.0f, r.y1 - 12.0f - h * 0.5f}, pal.nom, run);
    if (current) p.rect_stroke(r, {2.0f, el::kAccent}, gui::Rounding::all(6.0f), true);
    else p.rect_stroke(r, {1.0f, resp.hovered ? el::kText : el::kOutline}, gui::Rounding::all(6.0f), true);
    if (ui.record().enabled()) {
      gui::WidgetRecord rec;
      rec.id = id.value;
      rec.kind = "palette_card";
      rec.label = pal.nom;
      rec.rect = r;
      rec.hovered = resp.hovered;
      rec.clicked = resp.clicked;
      rec.on = current;
      ui.record().widget(std::move(rec));
    }
    if (resp.clicked) action = pa::Apply{pal.couleurs};
    // Comes after the card's own click on purpose: `action` holds one choice, so if a press on the
    // star also counts as a click on the card, the favourite toggle replaces the Apply.
    if (el::favourite_star(ui, id, resp.hovered, pal.favori, {r.x1 - 14.0f, r.y1 - 12.0f}))
      action = pa::ToggleFavourite{pal.id};
  }
  flow.end();
}

// Edits `palette` in place, in the working list. A new name touches the palette alone and is
// noticed later by differ; a new colour also goes to the scene.
void palette_editor(gui::Ui& ui, project::PaletteDef& palette, Colours& scene, bool& scene_changed, UiState& state) {
  el::section_title(ui, i18n::tr("Palette"));
  gui::TextFieldOptions name;
  (void)gui::text_field(ui, gui::Id::of("studio::palette_nom"), palette.nom, name);
  const char* labels[] = {"Fond", "Couleur A", "Couleur B"};
  for (std::size_t i = 0; i < 3; ++i) {
    ui.row(24.0f, false, [&] {
      gui::label(ui, i18n::tr(labels[i]), {gui::Family::Ui, 12.5f, el::kText});
      ui.row(24.0f, true, [&] {
        std::array<std::uint8_t, 3> rgb = bytes_of(palette.couleurs[i]);
        if (gui::colour_button(ui, gui::Id::of("studio::palette_couleur", i), rgb).changed) {
          palette.couleurs[i] = hex_text(rgb);
          // Copies all three colours, not just the edited one, so the scene matches the palette
          // again even if they had drifted apart.
          scene = palette.couleurs;
          scene_changed = true;
        }
      });
    });
  }
  ui.space(4.0f);
  // Only forgets the id; the cards return on the next frame, and the edits are already in the
  // list.
  if (gui::button(ui, i18n::tr("Terminer")).clicked) state.edited_palette.reset();
}

// Applies the frame's action to the working list, the scene's colours and the interface state.
// Returns true when the action set the scene's colours, even to the values they already had.
bool carry_out(const PaletteAction& action, std::vector<project::PaletteDef>& list, Colours& scene, UiState& st) {
  bool scene_changed = false;
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, pa::Apply>) {
          scene = a.colours;
          scene_changed = true;
        } else if constexpr (std::is_same_v<A, pa::ToggleFavourite>) {
          if (project::PaletteDef* p = first_with(list, a.id)) p->favori = !p->favori;
        } else if constexpr (std::is_same_v<A, pa::Edit>) {
          if (project::PaletteDef* p = first_with(list, a.id)) {
            // The scene takes the palette's colours first, so the studio shows what is being
            // edited from the start.
            scene = p->couleurs;
            scene_changed = true;
            st.edited_palette = a.id;
          }
        } else if constexpr (std::is_same_v<A, pa::Create>) {
          scene = a.colours;
          scene_changed = true;
          // The ids in use are handed to new_id so that the new palette does not share one, since
          // every lookup here goes by id.
          std::vector<std::string> taken;
          taken.reserve(list.size());
          for (const project::PaletteDef& p : list) taken.push_back(p.id);
          project::PaletteDef made;
          made.id = project::new_id("pal", taken);
          made.nom = a.name;
          made.couleurs = a.colours;
          list.push_back(made);
          // Opens the editor on the new palette from the next frame. Reading made.id is still
          // fine, as push_back took a copy.
          st.edited_palette = made.id;
          // Back to all palettes: under the favourites filter, a palette without the mark would be
          // missing from the cards when the editor closes.
          st.palette_filter = 0;
        } else if constexpr (std::is_same_v<A, pa::Delete>) {
          // The scene keeps its colours when its palette goes; it then simply matches no palette,
          // unless another has the same ones.
          std::erase_if(list, [&](const project::PaletteDef& p) { return p.id == a.id; });
          if (st.edited_palette == a.id) st.edited_palette.reset();
        } else if constexpr (std::is_same_v<A, pa::RestoreDefaults>) {
          for (project::PaletteDef& d : project::default_palettes()) {
            // Presence is judged by id alone: a default palette that was renamed or recoloured
            // stays as the user left it, and only absent ones are appended at the end.
            bool present = false;
            for (const project::PaletteDef& p : list) present = present || p.id == d.id;
            if (!present) list.push_back(std::move(d));
          }
        }
      },
      action);
  return scene_changed;
}

void colours_section(gui::Ui& ui, bool render_wanted, bool colours_wanted, project::Project& project,
                     const std::optional<std::string>& scene_id, bool& rebuild, UiState& st) {
  // Runs before the palettes are moved out, so the render section still sees the whole project.
  if (render_wanted && scene_id) render_section(ui, project, *scene_id);
  if (!colours_wanted) return;
  project::SceneDef* scene = scene_id ? project::find_scene(project.scenes, *scene_id) : nullptr;
  // Without a scene only the hint is drawn, and the palettes are neither moved nor published.
  if (!scene) {
    section_frame(ui, [&] {
      el::section_title(ui, i18n::tr("Couleurs"));
      el::hint(ui, i18n::tr("Ajoutez cette scène à une playlist pour régler ses couleurs."));
    });
    return;
  }
  // The list is out of the project for the frame and goes back below, on
  // every path: nothing returns between these two lines' ends.
  std::vector<project::PaletteDef> list = std::move(project.palettes);
  // A moved-from vector has no guaranteed content; clearing makes the project's list definitely
  // empty for the time being.
  project.palettes.clear();
  // Serves as the reference for differ and as the source of the cards. The pointers in `current`
  // and `shown` lead into this copy, which stays unchanged to the end.
  const std::vector<project::PaletteDef> before = list;
  // A reference into the scene itself: writing to it changes the project at once, hence the copy
  // kept on the next line.
  Colours& colours = scene->look.palette;
  const Colours colours_before = colours;
  PaletteAction action;
  bool scene_changed = false;
  section_frame(ui, [&] {
    el::section_title(ui, i18n::tr("Couleurs"));
    // An id that is no longer in the list, for instance after an undo, gives null and the cards
    // are drawn instead of the editor.
    project::PaletteDef* edited = st.edited_palette ? first_with(list, *st.edited_palette) : nullptr;
    if (edited) {
      palette_editor(ui, *edited, colours, scene_changed, st);
      // Leaves the lambda only; the steps after section_frame, which put the list back, still run.
      return;
    }
    const project::PaletteDef* current = current_palette(before, colours);
    el::section_title(ui, i18n::tr("Palette de la scène"));
    scene_box(ui, colours, current);
    ui.space(4.0f);
    palette_row(ui, current, colours, action);
    ui.space(12.0f);
    el::section_title(ui, i18n::tr("Choisir une palette"));
    palette_list(ui, st.palette_filter, colours, action);
    ui.space(6.0f);
    std::vector<const project::PaletteDef*> shown;
    for (const project::PaletteDef& p : before)
      if (st.palette_filter != 1 || p.favori) shown.push_back(&p);
    if (shown.empty()) {
      el::hint(ui, st.palette_filter == 1 ? i18n::tr("Aucun favori : cliquez l'étoile d'une carte pour l'ajouter.")
                                          : i18n::tr("Aucune palette : « + Nouvelle » en crée une aux couleurs de la scène."));
      return;
    }
    const std::string path = "scene/" + scene->id + "/palette";
    ap::set_current(path);
    const std::optional<std::string> learn = ap::take_current();
    const gui::Vec2 top = ui.cursor();
    palette_cards(ui, shown, colours, action);
    ap::mark(ui, {top.x, top.y, top.x + std::fmax(ui.available().x, 1.0f), ui.cursor().y}, learn);
  });
  // Must come after the drawing, which uses pointers to palettes, and before differ, so that what
  // the action did to the list is seen as a change.
  if (carry_out(action, list, colours, st)) scene_changed = true;
  if (differ(list, before)) project.modified = true;
  project.palettes = std::move(list);
  // Done on every frame that gets here, changed or not, after the list is back in place.
  project::publish_palette_colours(project.palettes);
  if (scene_changed || colours != colours_before) {
    // The autosave writes an applied palette at once: the project is
    // modified by a change of the scene's colours too.
    project.modified = true;
    // Only a change of the scene's colours asks for a rebuild; renaming a palette or marking a
    // favourite marks the project modified and no more.
    rebuild = true;
  }
}

}  // namespace ui::studio
