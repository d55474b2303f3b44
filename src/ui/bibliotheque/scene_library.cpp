/*
 * Shows the scene library as a panel sliding over a column, and adds what is picked there to the
 * active playlist. scene_library_panel is the entry point: it draws through side_panel,
 * scene_library, scene_card_list and library_card, which collect additions and favourites in a
 * SceneLibraryRequests. Once the drawing is over, apply_scene_library carries these out on the
 * project. process_catalogue_queue then adds the catalogue items asked for earlier whose file has
 * become available. The card shelf lives in the interface's memory and is shared by the successive
 * frames.
 */
#include "ui/bibliotheque/scene_library.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

#include "catalogue/catalogue.h"
#include "dossier/chemin.h"
#include "gui/painter.h"
#include "gui/panels.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "live/live.h"
#include "project/config.h"
#include "project/ids.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "thumbs/paths.h"
#include "ui/bibliotheque/card_face.h"
#include "ui/bibliotheque/catalogue_card.h"
#include "ui/bibliotheque/menus.h"
#include "ui/bibliotheque/strip.h"
#include "ui/elements/buttons.h"
#include "ui/elements/favourites.h"
#include "ui/elements/lists.h"
#include "ui/elements/look.h"
#include "ui/elements/thumbnails.h"

namespace ui::panneau_live {

// `origin` is the catalogue item's id and name. The scene always records the id, but takes the
// name only when no scene bears it yet; otherwise it keeps the one add_scene gave. Without an
// active playlist the scene still joins the project, unlisted.
void add_to_playlist(project::Project& project, UiState& state, const std::string& source,
                     const std::optional<std::pair<std::string, std::string>>& origin, double now) {
  const std::string id = project::add_scene(project, source);
  if (origin) {
    // Tested after add_scene, so the new scene is among those compared. If it already bears the
    // item's name, `taken` is true and there is nothing to rename.
    const bool taken = std::any_of(project.scenes.begin(), project.scenes.end(),
                                   [&](const project::SceneDef& s) { return s.name == origin->second; });
    if (project::SceneDef* s = project::find_scene(project.scenes, id)) {
      s->contenu = origin->first;
      if (!taken) s->name = origin->second;
    }
  }
  if (project::PlaylistDef* pl = project::active_playlist(project)) pl->scenes.push_back(id);
  project.modified = true;
  // The key has the same "scene:" + id form as the live list's entries, and `now` is the GUI clock
  // that the flash's age is measured from.
  state.flash = CardFlash{"scene:" + id, now};
}

}  // namespace ui::panneau_live

namespace ui::bibliotheque {

namespace el = ui::elements;

// `open` is the wanted state and the animated value the visible one, from 0 (hidden) to 1 (fully
// out). While the panel closes, `open` is already false but the content is still run until the
// value reaches 0. The identities are built from `word`, so panels with different words do not
// share their animation or their click zones.
void side_panel(gui::Ui& ui, const gui::Rect& column, std::string_view word, bool& open,
                const std::function<void(const gui::Rect& inside, bool& close)>& content) {
  const float o = ui.animate_bool(gui::Id::of("volet", word), open, 0.18f);
  if (!(o > 0.0f)) return;
  bool close = false;
  gui::area(ui, gui::Id::of("volet_zone", word), {column.x0, column.y0}, gui::Layer::Foreground, [&] {
    ui.allocate({column.width(), column.height()});
    // The panel takes two thirds of the column: 600 in a column 900 wide. Halfway through, its
    // left edge is 300 from the column's right side; fully open, it leaves 300 dimmed.
    const float p = std::round(column.width() * 2.0f / 3.0f);
    const float x = column.x1 - o * p;
    gui::Painter painter = ui.painter();
    const gui::Rect dim{column.x0, column.y0, x, column.y1};
    if (dim.width() > 0.0f) {
      // The dimming follows the slide: alpha 55 halfway and 110 when fully open.
      painter.rect_filled(dim, gui::Colour(0, 0, 0, static_cast<std::uint8_t>(std::min(255.0f, o * 110.0f))));
      if (ui.interact(dim, gui::Id::of("volet_tiers", word), gui::Sense::Click).clicked) close = true;
    }
    const gui::Rect panel{x, column.y0, x + p, column.y1};
    // The answer is dropped on purpose: this zone takes the clicks on the panel's bare background,
    // so they do not go to what lies beneath.
    ui.interact(panel, gui::Id::of("volet_fond", word), gui::Sense::Click);
    painter.rect_filled(panel, gui::Colour(18, 18, 20));
    painter.line({x, column.y0}, {x, column.y1}, gui::Stroke{1.0f, el::kOutline});
    // The panel slides at its full width instead of growing, so the content keeps the same layout
    // width throughout the movement.
    const gui::Rect inside{panel.x0 + 14.0f, panel.y0 + 10.0f, panel.x1 - 14.0f, panel.y1 - 10.0f};
    ui.child(gui::Id::of("volet_contenu", word), inside, [&] { content(inside, close); });
  });
  // Escape is asked for only while the panel is wanted open; during the closing slide the key is
  // left to others.
  if (open && el::escape_back(ui)) close = true;
  // The dimmed part, the content and Escape all meet in `close`, and `open` changes only after the
  // content has run. The caller's flag therefore stays steady while the panel is being drawn.
  if (close) open = false;
}

// An empty label means the card cannot be added: the strip gets no click zone, its answers stay
// false and a plain bar is painted in its place.
LibraryFace scene_card_face(gui::Ui& ui, gui::Id card, const gui::Rect& at, std::string_view title,
                            const std::optional<gui::TextureRef>& picture, std::string_view label,
                            bool highlighted, std::string_view tooltip, float flash) {
  LibraryFace out;
  const gui::Rect face{at.x0, at.y0, at.x0 + kFaceW, at.y0 + kFaceH};
  const gui::Rect bar = strip_rect(face);
  gui::Response b;
  if (!label.empty()) b = ui.interact(bar, card.with("ajouter"), gui::Sense::Click);
  out.picture = ui.interact(face, card, gui::Sense::ClickAndDrag);
  out.strip_clicked = b.clicked;
  out.strip_hovered = b.hovered;
  // Only the painting is skipped out of view; the zones are registered before this test, so the
  // caller gets the answers in either case.
  if (!ui.rect_visible(card_rect(face))) return out;
  gui::Painter p = ui.painter();
  el::CardFace f;
  f.title = title;
  f.picture = picture;
  f.hovered = out.picture.hovered;
  f.square_bottom = true;
  el::paint_card(ui, p, face, f);
  if (label.empty()) {
    p.rect_filled(bar, gui::Colour(18, 18, 20), gui::Rounding::bottom(6));
  } else {
    paint_strip(p, bar, label, highlighted, b.hovered);
    if (b.hovered) gui::tooltip(ui, [&] { gui::label(ui, tooltip, {}); });
  }
  paint_outline(p, card_rect(face), highlighted, out.picture.hovered);
  paint_flash(p, card_rect(face), flash);
  return out;
}

namespace {

// The keys are tried in order and the first with a texture wins, so the order is the order of
// preference. With none, the card is painted without a picture.
std::optional<gui::TextureRef> card_picture(UiState& state, const Card& card) {
  for (const std::string& key : card.thumbnails)
    if (auto tex = el::thumbnail_texture(state, key)) return tex;
  return std::nullopt;
}

std::string_view empty_text(const UiState& state, unsigned origin, bool favourites_only) {
  (void)state;
  // Tested before the origin, so the favourites message wins whichever origin is shown.
  if (favourites_only) return i18n::tr("Aucun favori : cliquez l'étoile d'une carte pour l'ajouter.");
  if (origin == 1) return i18n::tr("Aucune scène dans le projet.");
  if (origin == 2) return i18n::tr("Aucun modèle de scène : enregistrez une scène de la playlist comme modèle (menu de sa carte).");
  return i18n::tr("Aucune source pour ce filtre.");
}

// One card of the grid at `r`.
void library_card(gui::Ui& ui, const Card& card, std::size_t k, const gui::Rect& r, Context& c,
                  SceneLibraryRequests& req, ::catalogue::Catalogue* catalogue) {
  // Made from the position and the key together, so a card that a filter moves to another place
  // gets a new identity.
  const gui::Id id = gui::Id::of("carte_bibliotheque", k, card.key);
  // Catalogue items have their own card, which handles its picture, menu and favourite. Without a
  // catalogue they go on to the common face below.
  if (card.catalogue_item && catalogue) {
    // Drawn in view, or out of it while its menu is open.
    if (!ui.rect_visible(r) && !gui::is_popup_open(ui, card_popup_id(id))) return;
    ui::catalogue::CardState& own = catalogue_cards(c.state).cards;
    const std::optional<std::string> file = ui::catalogue::card_local_file(*catalogue, own, *card.catalogue_item, ui.time());
    const ui::catalogue::CardEntry entry{*card.catalogue_item, card.title, card.key, file};
    // The item's id and name travel with the source, so that add_to_playlist can tie the new scene
    // to its catalogue item and try to name it after it.
    if (auto chosen = ui::catalogue::card(ui, id, {r.x0, r.y0}, entry, *catalogue, c.state, req.favourite))
      req.add_source = SourceRequest{project::media_source(card.catalogue_item->famille, *chosen),
                                     std::pair{card.catalogue_item->id, card.catalogue_item->nom}};
    return;
  }
  if (!ui.rect_visible(r)) {
    // A template scrolled out of view keeps its open menu running. The blank answers passed here
    // carry no click, so they cannot open it again.
    if (card.template_ && gui::is_popup_open(ui, card_popup_id(id)))
      card_popup(ui, id, {}, {}, 0.0f, [&] {
        scene_template_menu(ui, card.template_->folder, card.template_->model.scene.name, c.state.scene_template_delete);
      });
    return;
  }
  const std::string_view tooltip = card.template_    ? i18n::tr("Copier cette scène dans la playlist")
                                   : card.scene_id   ? i18n::tr("Ajouter cette scène du projet à la playlist (une copie si elle y est déjà)")
                                                     : i18n::tr("Nouvelle scène dans la playlist");
  // Without the catalogue a catalogue item can only be added once its file is here.
  const bool addable = !card.catalogue_item || !card.source.empty();
  const LibraryFace f = scene_card_face(ui, id, r, card.title, card_picture(c.state, card),
                                        addable ? i18n::tr("Ajouter") : std::string_view(), false, tooltip, 0.0f);
  // The strip and a double click on the picture ask for the same thing; a single click on the
  // picture adds nothing.
  if (addable && (f.strip_clicked || f.picture.double_clicked)) {
    // The kinds are tested from the most specific to the plain source, which comes last. The
    // template's model is cloned because the card stays on the shelf while the request's copy is
    // later moved into the project.
    if (card.template_) req.add_template = SceneTemplate{card.template_->folder, card_clone(card.template_->model)};
    else if (card.scene_id) req.add_scene = *card.scene_id;
    else if (card.catalogue_item)
      req.add_source = SourceRequest{card.source, std::pair{card.catalogue_item->id, card.catalogue_item->nom}};
    else req.add_source = SourceRequest{card.source, std::nullopt};
  }
  if (card.template_) {
    const gui::Response dots = el::dots_button(ui, id, {r.x0 + kFaceW - 16.0f, r.y0 + 14.0f}, i18n::tr("Options du modèle"));
    card_popup(ui, id, f.picture, dots, 0.0f, [&] {
      scene_template_menu(ui, card.template_->folder, card.template_->model.scene.name, c.state.scene_template_delete);
    });
  }
  // The click is only noted; the favourites change after the drawing, so the set used to pick the
  // shown cards stays the same for the whole grid.
  if (el::favourite_star(ui, id, f.picture.hovered, c.state.favourites.count(card.key) > 0, {r.x0 + 15.0f, r.y0 + 15.0f}))
    req.favourite = card.key;
}

}  // namespace

// The shared pointer is first stored empty and filled on first use, so the shelf outlives the
// frame. The reference holds as long as the interface's memory keeps that pointer.
CardShelf& scene_shelf(gui::Ui& ui) {
  auto& shelf = ui.memory().get_or_insert_temp(gui::Id::of("bibliotheque_scenes", "cartes"), std::shared_ptr<CardShelf>());
  if (!shelf) shelf = std::make_shared<CardShelf>();
  return *shelf;
}

void scene_card_list(gui::Ui& ui, const std::vector<const Card*>& cards, Context& c, unsigned origin,
                     SceneLibraryRequests& req, ::catalogue::Catalogue* catalogue) {
  // This early return also protects the size() - 1 at the end, which would wrap around on an empty
  // list.
  if (cards.empty()) {
    el::hint(ui, empty_text(c.state, origin, c.state.scene_favourites_only));
    return;
  }
  const gui::Vec2 cursor = ui.cursor();
  const gui::Point at{cursor.x, cursor.y};
  const float width = ui.available().x;
  // A half-open range: with 200 cards and 12 to 24 in view, cards 12 to 23 are drawn. The second
  // pass visits the other 188 only, so no card runs twice in a frame.
  const auto [first, last] = flow_in_view(ui, at, width, cards.size());
  for (std::size_t k = first; k < last; ++k) library_card(ui, *cards[k], k, flow_rect(at, width, k), c, req, catalogue);
  // The cards out of sight cost nothing, but one of them may keep its menu
  // open: they are looked at only while a pop-up is open.
  if (ui.popup_open())
    for (std::size_t k = 0; k < cards.size(); ++k)
      if (k < first || k >= last) library_card(ui, *cards[k], k, flow_rect(at, width, k), c, req, catalogue);
  // Reserves the height down to the last card's bottom edge, drawn or not, so the scroll range
  // covers the whole list.
  ui.allocate({ui.available().x, flow_rect(at, width, cards.size() - 1).y1 - cursor.y});
}

// Wraps the records in pointers for the overload above; they are used only during the call, while
// `cards` is alive.
void scene_card_list(gui::Ui& ui, const std::vector<Card>& cards, Context& c, unsigned origin,
                     SceneLibraryRequests& req, ::catalogue::Catalogue* catalogue) {
  std::vector<const Card*> all;
  all.reserve(cards.size());
  for (const Card& k : cards) all.push_back(&k);
  scene_card_list(ui, all, c, origin, req, catalogue);
}

// The order matters: the header needs the favourites count before it is drawn, the header can
// change the origin, and the chips can change the category. The cards are therefore collected
// before the header, and the view is asked for again after each control that may have changed it.
void scene_library(gui::Ui& ui, const gui::Rect& inside, Context& c, const project::Library& library,
                   ::catalogue::Catalogue* catalogue, const HeaderInputs& header, SceneLibraryRequests& req,
                   bool& close) {
  CardShelf& shelf = scene_shelf(ui);
  unsigned origin = std::min(c.state.library_origin, 2u);
  // The header first: a new origin applies in this frame.
  auto collect = [&] {
    origin = std::min(c.state.library_origin, 2u);
    // The templates are listed only when their origin is shown and the cache is empty; whoever
    // changes them empties the cache to force a new listing.
    if (origin == 2 && !c.state.template_cache) c.state.template_cache = sorted_templates(modeles::list_scene_templates());
    shelf.cards(origin, ShelfInputs{c.project, library, catalogue, c.state.template_cache,
                                    catalogue_cards(c.state).cards.withdrawn_looked_up});
  };
  // A function and not a stored value, because the controls drawn between two uses edit these very
  // fields.
  const auto filter = [&] {
    return CardFilter{c.state.scene_favourites_only, c.state.library_filter, c.state.scene_filter};
  };
  collect();
  HeaderInputs in = header;
  in.favourites = shelf.view(filter(), c.state.favourites).favourites;
  const unsigned before = origin;
  scene_origin(ui, c, in, close);
  // Without this second collection, a newly picked origin would show the previous origin's cards
  // for one frame.
  if (std::min(c.state.library_origin, 2u) != before) collect();
  ui.space(4.0f);
  // The chips count the origin's cards after the favourites filter.
  chips_row(ui, shelf.view(filter(), c.state.favourites).chips, c.state);
  ui.space(6.0f);
  // Asked for after the chips are drawn, so a click on one changes the grid in the same frame.
  const ShelfView& shown = shelf.view(filter(), c.state.favourites);
  // The origin is part of the identity, so each origin keeps its own scroll position.
  gui::scroll_area(ui, gui::Id::of("bibliotheque_scenes", origin), gui::ScrollSpec{inside.height(), {}, true, false},
                   [&] { scene_card_list(ui, shown.shown, c, origin, req, catalogue); });
}

void stamp_catalogue_seen(UiState& state, std::uint64_t now_unix) {
  if (state.catalogue_seen_read) return;
  state.catalogue_seen_read = true;  // once a run, whatever the settings file does
  project::Config config = project::Config::load();
  // The stored time is read before it is replaced: with 1000 in the settings and 5000 now, this
  // run works with 1000 and the file receives 5000. When nothing is stored yet, the run uses the
  // present time.
  catalogue_cards(state).cards.catalogue_seen = config.catalogue_vu.value_or(now_unix);
  config.catalogue_vu = now_unix;
  project::Config::save(config);
}

// Meant to be called in every frame, also while the panel is closed: the closing slide, the
// detection of an opening and the queue of catalogue items all depend on it.
void scene_library_panel(gui::Ui& ui, const gui::Rect& column, Context& c, project::Library* library,
                         ::catalogue::Catalogue* catalogue, thumbs::Thumbs* thumbs, const FolderOpener& open_folder) {
  if (c.state.scenes_library_open) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    // A system clock set before 1970 gives a negative count, which becomes 0 instead of a huge
    // unsigned value.
    stamp_catalogue_seen(c.state, secs > 0 ? static_cast<std::uint64_t>(secs) : 0);
  }
  // Keeps the previous frame's state, so the work below runs once when the panel goes from closed
  // to open and not in each frame it stays open.
  bool& was_open = ui.memory().get_or_insert_temp(gui::Id::of("volet", "scenes", "ouvert_avant"), false);
  if (c.state.scenes_library_open && !was_open) {
    // What is on disk is looked at afresh at each opening.
    if (library) project::refresh_sources(*library);
    ui::catalogue::forget_local_files(catalogue_cards(c.state).cards);
  }
  was_open = c.state.scenes_library_open;
  // Static so that the reference passed on stays valid; it stands in as an empty library when the
  // caller has none.
  static const project::Library no_library;
  SceneLibraryRequests req;
  HeaderInputs header{0, library, thumbs, open_folder};
  side_panel(ui, column, "scenes", c.state.scenes_library_open, [&](const gui::Rect& inside, bool& close) {
    scene_library(ui, inside, c, library ? *library : no_library, catalogue, header, req, close);
  });
  // Run once the drawing is over, so the project's lists do not grow while the cards are being
  // gone through. With the panel closed the request is empty and nothing happens.
  apply_scene_library(c, req);
  process_catalogue_queue(c, catalogue);
}

// The slots are independent and several may be carried out in one call. Scenes are found again by
// id, so one that has left the project since is ignored.
void apply_scene_library(Context& c, SceneLibraryRequests& req) {
  project::Project& p = c.project;
  if (req.favourite) el::toggle_favourite(c.state, p, *req.favourite);
  // Expects the scene to be in the project already; it lists the scene, marks the project as
  // changed and starts the card's flash.
  auto append = [&](const std::string& id) {
    if (project::PlaylistDef* pl = project::active_playlist(p)) pl->scenes.push_back(id);
    p.modified = true;
    c.state.flash = CardFlash{"scene:" + id, c.now};
  };
  if (req.add_template) {
    project::SceneDef scene = std::move(req.add_template->model.scene);
    // The template's own id is replaced, since a scene of this project may already use it.
    scene.id = project::new_scene_id(p.scenes);
    project::import_scene_model(p.path, scene);
    // A style id from the template means nothing in this project. If the template carries the
    // style itself, that style is added here and the scene takes the id it receives; otherwise the
    // scene has none.
    scene.style.reset();
    if (req.add_template->model.style) scene.style = project::add_style(p, *req.add_template->model.style, false);
    // Copied before the move below, which leaves the scene's own string unusable for the picture
    // and the playlist.
    const std::string id = scene.id;
    p.scenes.push_back(std::move(scene));
    // The template's picture, when it has one; a failed copy leaves the scene without.
    const std::filesystem::path from = thumbs::thumb_path(dossier::slashes(req.add_template->folder / "vignette"));
    if (auto to_key = thumbs::vignette_path(p.path, id)) {
      std::error_code ec;
      if (std::filesystem::is_regular_file(from, ec)) {
        const std::filesystem::path to = thumbs::thumb_path(*to_key);
        std::filesystem::create_directories(to.parent_path(), ec);
        // The error code keeps a failed copy from throwing, and a picture left under the same key
        // is replaced.
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
      }
    }
    append(id);
  }
  if (req.add_scene) {
    const project::PlaylistDef* pl = project::active_playlist(p);
    const bool listed = pl && std::find(pl->scenes.begin(), pl->scenes.end(), *req.add_scene) != pl->scenes.end();
    if (const project::SceneDef* s = project::find_scene(p.scenes, *req.add_scene)) {
      // A scene already in the playlist is added as a duplicate with its own id, so the two
      // entries can be told apart and edited separately.
      if (listed) {
        const project::SceneDef original = *s;  // the list grows under the record
        append(project::duplicate_scene(p, original));
      } else {
        append(*req.add_scene);
      }
    }
  }
  if (req.add_source) {
    // "window:" with nothing after it names no window yet: it asks for the list of windows and
    // adds no scene.
    if (req.add_source->source == "window:") {
      c.state.window_listing_asked = true;
      c.state.window_capture_at.reset();
    } else if (!req.add_source->source.empty()) {
      panneau_live::add_to_playlist(p, c.state, req.add_source->source, req.add_source->item, c.now);
    }
  }
  // Emptied at the end, so a second call with the same object does nothing.
  req = {};
}

// Goes through the waiting ids once per call and keeps only those still under way. With a current,
// b absent and c in another state, a is added, b is dropped and the queue becomes c alone.
void process_catalogue_queue(Context& c, ::catalogue::Catalogue* catalogue) {
  if (catalogue_cards(c.state).cards.catalogue_requested.empty()) return;
  std::vector<std::string> queue = std::move(catalogue_cards(c.state).cards.catalogue_requested);
  // A moved-from vector has no guaranteed content, so it is cleared before ids are put back into
  // it below.
  catalogue_cards(c.state).cards.catalogue_requested.clear();
  for (std::string& id : queue) {
    const ::catalogue::Contenu* item = nullptr;
    if (catalogue)
      for (const ::catalogue::Contenu& it : catalogue->items)
        if (it.id == id) item = &it;
    // An id the catalogue does not know, or a missing catalogue, drops the request for good.
    if (!item) continue;
    const ::catalogue::ItemState st = catalogue->item_state(*item);
    if (st.kind == ::catalogue::ItemState::Absent) continue;
    if (st.kind == ::catalogue::ItemState::Current) {
      if (auto file = ::catalogue::local_file(catalogue->places, *item))
        panneau_live::add_to_playlist(c.project, c.state, project::media_source(item->famille, *file),
                                      std::pair{item->id, item->nom}, c.now);
      // The id leaves the queue even when no local file was found, so it is not tried again in
      // each frame.
      continue;
    }
    catalogue_cards(c.state).cards.catalogue_requested.push_back(std::move(id));
  }
}

}  // namespace ui::bibliotheque
