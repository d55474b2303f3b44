/*
 * Lays out the active playlist's scenes as wrapping cards, draws them, and turns clicks, menus and
 * drags into requests for the caller to carry out. playlist_scene_row pairs entries with their
 * scenes, places the cards, then records each rectangle with its entry index in the CardRects it
 * is given. strip_drop reads those rectangles, so it has to come after the row. Two numberings run
 * side by side, card slots for placing and entry indices for actions and drops, and they part as
 * soon as an entry's scene is gone.
 */
#include "ui/bibliotheque/strip.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "live/live.h"
#include "media/source_key.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "ui/elements/buttons.h"
#include "ui/apprentissage/widgets.h"
#include "thumbs/keys.h"
#include "thumbs/paths.h"
#include "ui/bibliotheque/card_face.h"
#include "ui/bibliotheque/menus.h"
#include "ui/elements/lists.h"
#include "ui/elements/look.h"
#include "ui/elements/thumbnails.h"

namespace ui::bibliotheque {

namespace el = ui::elements;

namespace {

// The project's scenes by id, the first of an id kept (as find_scene does):
// a long playlist looks each entry up once a frame.
std::unordered_map<std::string_view, const project::SceneDef*> scenes_by_id(const std::vector<project::SceneDef>& scenes) {
  // The keys and pointers reach into `scenes`, so the map holds good only while that vector is
  // left unchanged.
  std::unordered_map<std::string_view, const project::SceneDef*> out;
  out.reserve(scenes.size());
  for (const project::SceneDef& s : scenes) out.emplace(s.id, &s);
  return out;
}

constexpr float kStepX = kFaceW + kCardGap, kStepY = kFaceH + kStripH + kCardGap;

// The last card of a row needs no gap after it, hence the gap added to the width: with 160-wide
// cards and gaps of 10, a width of 330 gives 340 / 170 = 2 columns. A width that is not finite
// counts as 0, and at least one column is kept because flow_place divides by the result.
std::size_t cards_per_row(float width) {
  const float w = std::isfinite(width) ? width : 0.0f;
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::floor((w + kCardGap) / kStepX)));
}

gui::Rect flow_place(gui::Point origin, std::size_t per_row, std::size_t i) {
  const float x = origin.x + static_cast<float>(i % per_row) * kStepX;
  const float y = origin.y + static_cast<float>(i / per_row) * kStepY;
  return {x, y, x + kFaceW, y + kFaceH + kStripH};
}

}  // namespace

std::vector<gui::Rect> flow_layout(gui::Point origin, float width, std::size_t count) {
  std::vector<gui::Rect> out;
  out.reserve(count);
  const std::size_t per_row = cards_per_row(width);
  for (std::size_t i = 0; i < count; ++i) out.push_back(flow_place(origin, per_row, i));
  return out;
}

gui::Rect flow_rect(gui::Point origin, float width, std::size_t i) { return flow_place(origin, cards_per_row(width), i); }

// Halving works because a block of rows that reaches the clip rectangle still reaches it when
// enlarged. With 10 cards, 3 per row, and rows 1 and 2 of 0 to 3 in view, the first search stops
// at 1 and the second at 3, giving cards [3, 9).
std::pair<std::size_t, std::size_t> flow_in_view(const gui::Ui& ui, gui::Point origin, float width, std::size_t count) {
  if (count == 0) return {0, 0};
  const std::size_t per_row = cards_per_row(width);
  const std::size_t rows = (count + per_row - 1) / per_row;
  // The right edge of the widest row; count is above 0 here, so the subtraction cannot wrap.
  const float x1 = flow_place(origin, per_row, std::min(count, per_row) - 1).x1;
  const auto top = [&](std::size_t row) { return flow_place(origin, per_row, row * per_row).y0; };
  const auto bottom = [&](std::size_t row) { return flow_place(origin, per_row, row * per_row).y1; };
  // The rows from the first to r reach the clip rectangle from some r on,
  // the rows from r to the last up to some r: both found by halving.
  std::size_t lo = 0, hi = rows;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (ui.rect_visible({origin.x, top(0), x1, bottom(mid)})) hi = mid;
    else lo = mid + 1;
  }
  const std::size_t first = lo;
  if (first == rows) return {count, count};
  hi = rows;
  // lo starts on a row known to be in view and ends one past the last such row. The last row may
  // be short, hence the cap at count below.
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (ui.rect_visible({origin.x, top(mid), x1, bottom(rows - 1)})) lo = mid + 1;
    else hi = mid;
  }
  return {first * per_row, std::min(count, lo * per_row)};
}

// The live list's index only serves to read the id, which is then searched for in the playlist. A
// scene listed twice marks its first entry, and live text without the "scene:" prefix marks none.
std::optional<std::size_t> live_card(const project::ProjectRecord& p, const live::Live& live) {
  const project::PlaylistDef* pl = project::active_playlist(p);
  if (!pl) return std::nullopt;
  const auto entry = live.shown_or_pending();
  if (!entry || *entry >= live.scenes.size()) return std::nullopt;
  const std::string& text = live.scenes[*entry];
  if (!text.starts_with("scene:")) return std::nullopt;
  const std::string_view id = std::string_view(text).substr(6);
  for (std::size_t i = 0; i < pl->scenes.size(); ++i)
    if (pl->scenes[i] == id) return i;
  return std::nullopt;
}

std::optional<gui::TextureRef> scene_picture(UiState& state, const std::filesystem::path& project_file,
                                             const project::SceneDef& scene) {
  // A vignette path that yields no texture falls through to the source's keys, so the card can
  // still show a picture.
  if (auto own = thumbs::vignette_path(project_file, scene.id))
    if (auto tex = el::thumbnail_texture(state, *own)) return tex;
  for (const std::string& key : thumbs::thumb_key(media::source_key(scene.source)))
    if (auto tex = el::thumbnail_texture(state, key)) return tex;
  return std::nullopt;
}

FaceResult playlist_scene_face(gui::Ui& ui, gui::Id card, const gui::Rect& at, const project::SceneDef& scene,
                               std::size_t position, bool live, const std::optional<gui::TextureRef>& texture,
                               bool dragged, float flash) {
  FaceResult out;
  const gui::Rect face{at.x0, at.y0, at.x0 + kFaceW, at.y0 + kFaceH};
  const gui::Rect bar = strip_rect(face);
  // The strip first: the face is then the item the three-dot button is
  // laid over (it takes the presses made on the button).
  const gui::Response b = ui.interact(bar, card.with("modifier"), gui::Sense::Click);
  out.face = ui.interact(face, card, gui::Sense::ClickAndDrag);
  // Both interactions come before this test, so a card outside the clip rectangle still returns
  // its responses and only the painting is skipped.
  if (!ui.rect_visible(card_rect(face))) {
    out.bar_clicked = b.clicked;
    return out;
  }
  gui::Painter p = ui.painter();
  el::CardFace pic;
  pic.title = scene.name;
  pic.number = static_cast<int>(std::min<std::size_t>(position + 1, INT_MAX));
  pic.selected = live;
  pic.hovered = out.face.hovered;
  pic.picture = texture;
  pic.dimmed = dragged;
  pic.square_bottom = true;  // the strip below; the outline is the card's
  el::paint_card(ui, p, face, pic);
  paint_strip(p, bar, i18n::tr("Modifier"), live, b.hovered);
  if (b.hovered)  // the face is the last item: the strip's tooltip is shown by hand
    gui::tooltip(ui, [&] { gui::label(ui, i18n::tr("Modifier la scène : réglages et effets"), {}); });
  paint_outline(p, card_rect(face), live, out.face.hovered);
  paint_flash(p, card_rect(face), flash);
  out.bar_clicked = b.clicked;
  return out;
}

void playlist_scene_row(gui::Ui& ui, Context& c, std::optional<StripAction>& action, CardRects& rects) {
  const project::PlaylistDef* pl = project::active_playlist(c.project);
  if (!pl) return;
  // Which entries draw a card, in order.
  std::vector<std::pair<std::size_t, const project::SceneDef*>> cards;
  const auto by_id = scenes_by_id(c.project.scenes);
  // With entries a, gone, c the pairs are (0, a) and (2, c): c is laid out in slot 1 but keeps
  // index 2 for its number, its actions and its drop.
  for (std::size_t i = 0; i < pl->scenes.size(); ++i)
    if (auto it = by_id.find(pl->scenes[i]); it != by_id.end()) cards.emplace_back(i, it->second);
  rects.list_length = pl->scenes.size();
  const gui::Vec2 origin = ui.cursor();
  const std::vector<gui::Rect> layout = flow_layout({origin.x, origin.y}, ui.available().x, cards.size());
  const auto live = live_card(c.project, c.live);
  const auto* drag = ui.payload<el::CardDrag>();
  for (std::size_t k = 0; k < cards.size(); ++k) {
    const auto& [pos, scene] = cards[k];
    const gui::Rect& r = layout[k];
    // The entry index in the id keeps two cards of the same scene apart when the playlist lists it
    // twice.
    const gui::Id card = gui::Id::of("carte_scene", pos, scene->id);
    // Cards out of sight are laid out (their rectangles count for the drop)
    // and keep an open menu, but are neither drawn nor asked for a picture.
    if (!ui.rect_visible(r)) {
      rects.add(r, pos);
      if (gui::is_popup_open(ui, card_popup_id(card)))
        card_popup(ui, card, {}, {}, 220.0f, [&] { scene_card_menu(ui, pos, scene->id, scene->name, action, c.state); });
      continue;
    }
    float flash = 0.0f;
    // The flash is keyed by scene, not by entry, so a scene listed twice blinks on both cards.
    if (c.state.flash && c.state.flash->key == "scene:" + scene->id) flash = flash_strength(c.now - c.state.flash->at);
    const bool dragged = drag && drag->kind == el::CardDrag::StripScene && drag->position == pos;
    const std::optional<gui::TextureRef> tex = scene_picture(c.state, c.project.path, *scene);
    const FaceResult f = playlist_scene_face(ui, card, r, *scene, pos, live == pos, tex, dragged, flash);
    if (f.bar_clicked) action = StripAction{StripAction::Edit, pos};
    rects.add(r, pos);
    ui::apprentissage::mark(ui, f.face.rect, "scene/" + scene->id + "/lancer");
    if (f.face.drag_started) ui.set_payload(el::CardDrag{el::CardDrag::StripScene, pos, scene->name});
    const gui::Response dots =
        el::dots_button(ui, card, {r.x0 + kFaceW - 16.0f, r.y0 + 14.0f}, i18n::tr("Options de la scène"));
    if (f.face.clicked) action = StripAction{StripAction::Show, pos};
    card_popup(ui, card, f.face, dots, 220.0f,
               [&] { scene_card_menu(ui, pos, scene->id, scene->name, action, c.state); });
  }
  // The strip's extent, for the scroll area.
  const float bottom = layout.empty() ? origin.y : layout.back().y1;
  // Rows only go downwards, so the last card's bottom is the lowest; with no card the height is 0.
  ui.allocate({ui.available().x, bottom - origin.y});
}

void list_drop(gui::Ui& ui, const gui::Rect& area, const CardRects& rects, std::optional<std::size_t> from,
               float empty_x, float empty_bottom, std::optional<Drop>& drop) {
  if (!from) return;
  const gui::Vec2 pt = ui.input().pointer();
  if (!area.contains(pt.x, pt.y)) return;
  // k counts cards, while the drop record wants entry indices, hence entry_at on the release.
  const std::size_t k = drop_position(rects.rects, {pt.x, pt.y});
  const InsertLine line = insert_line(rects.rects, k, empty_x, area.y0, empty_bottom);
  ui.painter(gui::Layer::Foreground).line({line.x, line.top}, {line.x, line.bottom}, gui::Stroke{3.0f, el::kAccent});
  // Tests that the button is up, not the moment it went up: the payload must still be there on the
  // release frame, and gone afterwards or the drop would be recorded again.
  if (!ui.input().button_down(0)) drop = Drop{*from, rects.entry_at(k)};
}

void strip_drop(gui::Ui& ui, const gui::Rect& area, const CardRects& rects, std::optional<Drop>& drop) {
  const auto* d = ui.payload<el::CardDrag>();
  // Without the test on the kind, the position carried by another sort of card would be taken for
  // a playlist entry.
  if (!d || d->kind != el::CardDrag::StripScene) return;
  list_drop(ui, area, rects, d->position, area.x0 + 4.0f, area.y1, drop);
}

}  // namespace ui::bibliotheque
