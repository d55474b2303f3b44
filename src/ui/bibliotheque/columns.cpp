/*
 * Draws the playlist band and the headers of the scene, style and dressing columns, and carries
 * out their creation buttons. New items are added to the project first and then attached to the
 * active playlist or the live set through the returned id. Destructive buttons delete nothing
 * here: they leave a question in the shared UI state. The library buttons likewise only flip an
 * open flag in that state.
 */
#include "ui/bibliotheque/columns.h"

#include <algorithm>
#include <string>

#include "effects/table.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "live/live.h"
#include "overlay/overlay.h"
#include "project/palette_colours.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "ui/hasard/hasard.h"
#include "ui/elements/buttons.h"
#include "ui/apprentissage/widgets.h"
#include "ui/bibliotheque/playlist_list.h"
#include "ui/elements/look.h"
#include "web/params.h"

namespace ui::bibliotheque {

namespace el = ui::elements;

namespace {

// Needs n of at least 1, as with 0 the result is not a valid index; callers test for an empty list
// first. A draw of 0.6 over 4 items gives 2.4, so index 2, and the min keeps a draw of 1 on the
// last item.
std::size_t random_index(std::size_t n) {
  return std::min(static_cast<std::size_t>(ui::hasard::draw() * static_cast<float>(n)), n - 1);
}

// The header row: title (and "+ NOUVEAU") from the left, then the button
// group from the right edge leftwards.
// Each column's header under an id of its own: the shared buttons take
// their ids from their glyph or label, the same in every column.
void header_row(gui::Ui& ui, std::string_view column, const std::function<void()>& left,
                const std::function<void()>& right) {
  ui.push_id(gui::Id::of("entete_colonne", column));
  ui.row(ui.style().interact_size.y, false, [&] {
    left();
    ui.row(0.0f, true, right);
  });
  ui.pop_id();
}

}  // namespace

void playlist_column(gui::Ui& ui, Context& c, ColumnRequests& req) {
  project::Project& p = c.project;
  std::optional<std::size_t> chosen;
  const gui::Point at{ui.cursor().x, ui.cursor().y};
  const gui::Vec2 room = ui.available();
  // At most 30 high, but the outer fmax wins: the band is not squeezed below the style's
  // interaction height when little room is left.
  const float h = std::fmax(ui.style().interact_size.y, std::fmin(room.y, 30.0f));
  const std::string title(i18n::tr("Playlist"));
  const gui::Vec2 ts = ui.text_size({gui::Family::Mono, 10.5f, el::kHint}, el::upper_case(title));
  // Adds 1.4 per byte of the title to the measured text, then 2 to spare: for the 8 bytes of
  // "Playlist" that is 11.2 + 2. The band starts after this width, so too small a value would cut
  // the title.
  const float title_w = ts.x + 1.4f * static_cast<float>(title.size()) + 2.0f;
  ui.child(gui::Id::of("playlist_titre"), {at.x, at.y, at.x + title_w, at.y + h}, [&] {
    ui.set_cursor({at.x, at.y + (h - ui.style().interact_size.y) * 0.5f - 2.0f});
    el::section_title(ui, title);
  });
  const float x0 = at.x + title_w + 8.0f;
  ui.child(gui::Id::of("playlist_bande"), {x0, at.y, std::fmax(at.x + room.x, x0 + 1.0f), at.y + h}, [&] {
    panneau_live::playlist_list(ui, p.playlists, p.active, chosen, c.state, req.duplicate_playlist);
  }, true);
  // Both children were placed by absolute rectangles; this claims the whole row in the parent's
  // layout so that what follows lands below it.
  ui.allocate({room.x, h});
  // Applied once the list is drawn, since the list reads p.playlists and p.active. Choosing the
  // playlist already active changes nothing, so the current live scene is not reset by it.
  if (chosen && *chosen != p.active && *chosen < p.playlists.size()) {
    p.active = *chosen;
    p.modified = true;
    c.live.current.reset();
  }
}

bool random_scene(Context& c, const project::Library& library) {
  project::Project& p = c.project;
  std::vector<const std::string*> keys;
  for (const project::SourceItem& s : library.sources)
    if (s.kind == project::SourceKind::Procedural) keys.push_back(&s.key);
  // Returns before anything is created, which also keeps random_index from being called with 0.
  if (keys.empty()) return false;
  const std::string key = *keys[random_index(keys.size())];
  const std::string id = project::add_scene(p, key);
  // "proc:cordes" gives "cordes"; a key without the prefix gives an empty kind.
  const std::string kind = key.starts_with("proc:") ? key.substr(5) : std::string();
  if (project::SceneDef* s = project::find_scene(p.scenes, id)) {
    project::Look& look = s->look;
    std::vector<project::ColourTriple> palettes = project::palette_colours();
    if (!palettes.empty()) look.palette = palettes[random_index(palettes.size())];
    // For "cordes" the 0.5 base already exceeds the cap, so the speed comes out at 0.4 whatever
    // the draw; for the others a draw of 0.5 gives 1.05.
    look.speed = std::fmin(0.5f + 1.1f * ui::hasard::draw(), kind == "cordes" ? 0.4f : 3.0f);
    look.intensity = 0.6f + 0.8f * ui::hasard::draw();
    // Centred on zero: draws of 0, 0.5 and 1 give -0.3, 0 and 0.3.
    look.rotation = (ui::hasard::draw() - 0.5f) * 0.6f;
    look.pulse = 0.2f + 0.8f * ui::hasard::draw();
    look.wire = ui::hasard::draw() < 0.5f;
    // Parameters whose widget is above 2 are not drawn at random and get no entry from this loop.
    for (const web::ParamSpec& spec : web::param_specs(kind))
      if (spec.widget <= 2) look.params[std::string(spec.key)] = ui::hasard::random_param(ui::hasard::of(spec));
  }
  if (project::PlaylistDef* pl = project::active_playlist(p)) pl->scenes.push_back(id);
  p.modified = true;
  live::set_scenes(c.live, project::playlist_entries(p));
  // The scene was pushed at the end of the playlist, so the last entry is the one to request; the
  // live list has to be refreshed first for that index to include it.
  if (!c.live.scenes.empty()) live::request_scene(c.live, c.live.scenes.size() - 1, live::reason::MANUAL);
  return true;
}

void random_style(Context& c) {
  std::vector<project::EffectDef> chain = ui::hasard::random_effects();
  std::string name;
  for (const project::EffectDef& fx : chain) {
    const effects::EffectKind* k = effects::find_effect(fx.kind);
    if (!k) continue;
    // Tests the name rather than the position, so an effect missing from the table leaves no stray
    // separator. Such an effect stays in the chain and is only absent from the name.
    if (!name.empty()) name += " + ";
    name += i18n::tr(k->label);
  }
  // Name and chain are moved away here, so the loop that reads the chain has to come first.
  const std::string id = project::new_style(c.project, std::move(name), std::move(chain));
  project::playlist_add_style(c.project, id);
  // The random style becomes the playlist's style at once, whereas new_live_style only adds an
  // empty one and asks for the workshop.
  if (project::PlaylistDef* pl = project::active_playlist(c.project)) pl->style = id;
  c.project.modified = true;
}

void new_live_style(Context& c) {
  // The number is the current count plus one, so 3 styles give "Style 4". After a deletion a name
  // can come back; later steps go by the id.
  const std::string name = i18n::tr_args("Style {n}", {{"n", c.project.styles.size() + 1}});
  const std::string id = project::new_style(c.project, name, {});
  project::playlist_add_style(c.project, id);
  c.state.styles_workshop_request = id;
}

void new_live_habillage(Context& c) {
  const std::string name = i18n::tr_args("Habillage {n}", {{"n", c.project.habillages.size() + 1}});
  const std::string id = project::add_habillage(c.project, name, {});
  project::playlist_add_habillage(c.project, id);
  c.overlay.request = id;
}

void scenes_column(gui::Ui& ui, Context& c, const project::Library& library) {
  const project::PlaylistDef* pl = project::active_playlist(c.project);
  const bool has_scenes = pl && !pl->scenes.empty();
  header_row(
      ui, "scenes", [&] { el::column_header(ui, ui.fonts().icon("image"), i18n::tr("Scènes")); },
      [&] {
        // The question carries the playlist's id besides its position, which is capped at the last
        // playlist: active 7 among 3 gives 2.
        if (el::icon_button(ui, ui.fonts().icon("trash-2"), i18n::tr("Vider la playlist"), has_scenes).clicked && pl)
          c.state.playlist_confirm =
              PlaylistConfirm{PlaylistConfirm::Empty, std::min<std::uint64_t>(c.project.active,
                                                                               c.project.playlists.size() - 1),
                              pl->id};
        if (el::icon_button(ui, ui.fonts().icon("dices"), i18n::tr("Nouvelle scène au hasard (scène, couleurs et réglages)")).clicked)
          random_scene(c, library);
        if (el::add_button(ui, i18n::tr("Choisir des scènes dans la bibliothèque")))
          c.state.scenes_library_open = !c.state.scenes_library_open;
        if (c.state.scene_clipboard)
          gui::label(ui,
                     i18n::tr_args("copiée : {scene} · Ctrl+V pour coller", {{"scene", c.state.scene_clipboard->name}}),
                     gui::TextStyle{gui::Family::Mono, 10.5f, el::kHint});
      });
}

void styles_column(gui::Ui& ui, Context& c, const std::vector<const project::StyleDef*>& live_styles) {
  header_row(
      ui, "styles",
      [&] {
        el::column_header(ui, ui.fonts().icon("wand-sparkles"), i18n::tr("Styles"));
        if (el::new_button(ui, i18n::tr("Créer un style dans l'atelier"))) new_live_style(c);
      },
      [&] {
        if (el::icon_button(ui, ui.fonts().icon("trash-2"), i18n::tr("Retirer tous les styles du live"), !live_styles.empty()).clicked)
          c.state.playlist_confirm = PlaylistConfirm{PlaylistConfirm::RemoveLiveStyles, 0, {}};
        if (el::icon_button(ui, ui.fonts().icon("dices"), i18n::tr("Nouveau style au hasard (1 à 3 effets, réglages au hasard)")).clicked)
          random_style(c);
        if (el::add_button(ui, i18n::tr("Choisir des styles dans la bibliothèque")))
          c.state.styles_library_open = !c.state.styles_library_open;
      });
}

void habillages_column(gui::Ui& ui, Context& c) {
  header_row(
      ui, "habillages",
      [&] {
        el::column_header(ui, ui.fonts().icon("layers"), i18n::tr("Habillages"));
        if (el::new_button(ui, i18n::tr("Créer un habillage dans l'atelier"))) new_live_habillage(c);
      },
      [&] {
        // Copied before the click is handled, so icon and hover text agree for the whole frame and
        // the new value is simply its opposite.
        const bool on = c.project.habillage_on;
        const gui::Response eye =
            el::icon_button(ui, ui.fonts().icon(on ? "eye" : "eye-off"), i18n::tr(on ? "Masquer l'habillage (H)" : "Afficher l'habillage (H)"));
        // This button is not drawn through a learnable wrapper, so its rectangle is marked by hand
        // under its path.
        ui::apprentissage::mark(ui, eye.rect, "hab/on");
        if (eye.clicked) {
          c.project.habillage_on = !on;
          c.project.modified = true;
        }
        if (el::add_button(ui, i18n::tr("Choisir des habillages dans la bibliothèque")))
          c.state.habillages_library_open = !c.state.habillages_library_open;
      });
}

}  // namespace ui::bibliotheque
