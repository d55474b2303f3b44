/*
 * Draws the live style and dressing cards of the active playlist, and turns what the user does on
 * them into requests in ColumnRequests. Both lists run alike: collect the entries whose record
 * exists, lay them out after a leading "none" card, draw each through draw_card, and record its
 * rectangle with its playlist position in CardRects. The drop functions read those rectangles
 * together with the payload set when a drag began, so they must run after the cards of the same
 * frame.
 */
#include "ui/bibliotheque/live_cards.h"

#include <functional>

#include <fmt/format.h>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "project/style_ops.h"
#include "ui/elements/buttons.h"
#include "ui/apprentissage/widgets.h"
#include "ui/bibliotheque/card_face.h"
#include "ui/bibliotheque/menus.h"
#include "ui/bibliotheque/strip.h"
#include "ui/elements/look.h"
#include "ui/habillage/card.h"
#include "ui/styles/cards.h"

namespace ui::bibliotheque {

namespace el = ui::elements;

namespace {

// Filled anew for each card and each frame. Besides the text, `bar_label` decides behaviour: when
// it is empty the strip is painted as a band and never sensed.
struct LiveCard {
  gui::Id id;
  gui::Rect at;
  std::string title;
  // 1 on the "none" card, then k + 2 on drawn card k, so the first real entry shows 2.
  unsigned badge = 1;
  bool selected = false;
  bool dragged = false;
  float flash = 0.0f;
  std::string_view bar_label;   // empty: a plain band
  std::string_view bar_tooltip;
};

struct Drawn {
  gui::Response face;
  // Stays false for a card with an empty `bar_label`.
  bool bar_clicked = false;
};

// A card's face is drawn by the caller (its response comes back); here its
// strip, outline, drag veil and flash ring.
Drawn draw_card(gui::Ui& ui, const LiveCard& k, const std::function<gui::Response(const gui::Rect&)>& face_of) {
  Drawn out;
  const gui::Rect face{k.at.x0, k.at.y0, k.at.x0 + kFaceW, k.at.y0 + kFaceH};
  const gui::Rect bar = strip_rect(face);
  gui::Response b;
  // The strip has an id derived from the card's, so its response stays apart from those of the
  // face, the star and the dots.
  if (!k.bar_label.empty()) b = ui.interact(bar, k.id.with("modifier"), gui::Sense::Click);
  out.face = face_of(face);
  out.bar_clicked = b.clicked;
  if (!ui.rect_visible(card_rect(face))) return out;
  gui::Painter p = ui.painter();
  // The face is already painted, so the veil darkens it; the outline and the flash come later and
  // stay on top.
  if (k.dragged) p.rect_filled(face, gui::Colour(7, 7, 8, 166), gui::Rounding::all(6));
  if (k.bar_label.empty()) {
    p.rect_filled(bar, gui::Colour(18, 18, 20), gui::Rounding::bottom(6));
  } else {
    paint_strip(p, bar, k.bar_label, k.selected, b.hovered);
    if (b.hovered) gui::tooltip(ui, [&] { gui::label(ui, k.bar_tooltip, {}); });
  }
  paint_outline(p, card_rect(face), k.selected, out.face.hovered);
  paint_flash(p, card_rect(face), k.flash);
  return out;
}

// The style card's own face. Its identity names the live card (position and
// id), so a style listed twice, or shown by a library panel in the same
// frame, keeps a response of its own.
gui::Response style_face(gui::Ui& ui, Context& c, const gui::Rect& face, const LiveCard& k,
                         const project::StyleDef* style) {
  const std::string identity = fmt::format("live:{}", k.id.value);
  // The icons come from a style's effects, so the "none" card gets an empty list and a further
  // count of 0.
  if (!style) return styles::style_card_at(ui, face, identity, k.title, {}, 0, k.badge, k.selected);
  const styles::EffectIcons icons = styles::effect_icons(ui, c.state, style->effects);
  return styles::style_card_at(ui, face, identity, k.title, icons.icons, icons.further, k.badge, k.selected);
}

// The face of "Aucun habillage": black 160 x 90, the badge, the name on one row.
gui::Response habillage_face(gui::Ui& ui, const gui::Rect& face, const LiveCard& k) {
  // Sensed before the visibility test, so the caller has a response even when nothing is painted.
  const gui::Response resp = ui.interact(face, k.id, gui::Sense::ClickAndDrag);
  if (!ui.rect_visible(face)) return resp;
  gui::Painter p = ui.painter();
  p.rect_filled(face, gui::Colour(0, 0, 0), gui::Rounding::top(6));
  // 22 x 16, inset by 6: a face whose corner is at (100, 50) gets its badge from (106, 56) to
  // (128, 72).
  const gui::Rect b{face.x0 + 6.0f, face.y0 + 6.0f, face.x0 + 28.0f, face.y0 + 22.0f};
  p.rect_filled(b, k.selected ? el::kAccent : el::kShade190, gui::Rounding::all(4));
  p.text_centred({b.cx(), b.cy()}, std::to_string(k.badge),
                 {gui::Family::Mono, 10.0f, k.selected ? el::kInk : el::kHint});
  gui::TextRun name{{gui::Family::Ui, 12.5f, el::kText}};
  // Leaves 9 on each side: 142 for the name on a face 160 wide.
  name.max_width = kFaceW - 18.0f;
  name.align_bottom = true;
  p.text({face.x0 + 9.0f, face.y1 - 9.0f}, k.title, name);
  return resp;
}

// Keys start with "style:" or "habillage:", so a style and a dressing with the same id do not
// flash together. `flash->at` must be on the same clock as `c.now`, since the strength depends on
// their difference.
float flash_of(const Context& c, const std::string& key) {
  return c.state.flash && c.state.flash->key == key ? flash_strength(c.now - c.state.flash->at) : 0.0f;
}

void face_tooltip(gui::Ui& ui, const gui::Response& face, std::string_view text) {
  if (face.hovered) gui::tooltip(ui, [&] { gui::label(ui, text, {}); });
}

}  // namespace

// Does nothing, and leaves `rects` as it was, without an active playlist. Two indices run through
// the code: `pos` is the entry's place in the playlist, `k` its place among the drawn cards. For
// entries a, (no record), b the cards have k 0 and 1 but pos 0 and 2. Ids, rectangles and drags
// use `pos`, because a move acts on the playlist's list; the layout and the badge use `k`.
void live_style_cards(gui::Ui& ui, Context& c, ColumnRequests& req, CardRects& rects) {
  const project::PlaylistDef* pl = project::active_playlist(c.project);
  if (!pl) return;
  // Holds pointers to the project's records. Clicks and menu entries below only fill `req`, so the
  // project is not edited by them while these are in use.
  std::vector<std::pair<std::size_t, const project::StyleDef*>> cards;
  for (std::size_t i = 0; i < pl->styles.size(); ++i)
    if (const project::StyleDef* s = project::find_style(c.project.styles, pl->styles[i])) cards.emplace_back(i, s);
  // The full length, entries without a record included, because `pos` counts those too.
  rects.list_length = pl->styles.size();
  const gui::Vec2 origin = ui.cursor();
  // One slot more than there are cards: layout[0] is the "none" card's and card k takes layout[k +
  // 1], so layout.back() exists even for an empty playlist.
  const std::vector<gui::Rect> layout = flow_layout({origin.x, origin.y}, ui.available().x, cards.size() + 1);
  const auto* drag = ui.payload<el::CardDrag>();

  // Selected when the playlist has no style set. It is not added to `rects` and starts no drag, as
  // it stands for no entry of the list.
  LiveCard none{gui::Id::of("carte_style_live", "aucun"), layout[0], std::string(i18n::tr("Aucun style")),
                1u, !pl->style, false, 0.0f, {}, {}};
  const Drawn n = draw_card(ui, none, [&](const gui::Rect& f) { return style_face(ui, c, f, none, nullptr); });
  ui::apprentissage::mark(ui, n.face.rect, "action/brut");
  face_tooltip(ui, n.face, i18n::tr("Sortie sans style du live"));
  if (n.face.clicked) req.style = StyleAction{StyleAction::Select, std::nullopt};

  for (std::size_t k = 0; k < cards.size(); ++k) {
    const auto& [pos, s] = cards[k];
    const gui::Rect& r = layout[k + 1];
    const gui::Id card_id = gui::Id::of("carte_style_live", pos, s->id);
    if (!ui.rect_visible(r)) {  // out of sight: its place for the drop, an open menu kept
      rects.add(r, pos);
      // Empty responses are enough here: card_popup finds the anchor it stored when the menu was
      // opened.
      if (gui::is_popup_open(ui, card_popup_id(card_id)))
        card_popup(ui, card_id, {}, {}, 220.0f, [&] { style_card_menu(ui, s->id, req.style); });
      continue;
    }
    // Selection compares ids but the veil compares positions: with a style listed twice, both
    // cards show as selected and only the one being dragged is veiled.
    LiveCard card{card_id, r, s->name, static_cast<unsigned>(k + 2),
                  pl->style == s->id,
                  drag && drag->kind == el::CardDrag::LiveStyle && drag->position == pos,
                  flash_of(c, "style:" + s->id), i18n::tr("Modifier"),
                  i18n::tr("Modifier le style : ses effets, dans l'atelier")};
    const Drawn d = draw_card(ui, card, [&](const gui::Rect& f) { return style_face(ui, c, f, card, s); });
    rects.add(r, pos);
    ui::apprentissage::mark(ui, d.face.rect, "style/" + s->id + "/activer");
    // Set once, on the frame the drag starts; later frames read it back for the veil above and in
    // style_list_drop.
    if (d.face.drag_started) ui.set_payload(el::CardDrag{el::CardDrag::LiveStyle, pos, s->name});
    const gui::Response dots = el::dots_button(ui, card.id, {r.x0 + kFaceW - 16.0f, r.y0 + 14.0f}, i18n::tr("Options du style"));
    // The same key is looked up for the star's state and sent as the request, so the two must keep
    // one prefix.
    const std::string fav = "fxs:" + s->id;
    // Centred 46 from the right edge against 16 for the dots: at x 114 and 144 on a face 160 wide.
    if (el::favourite_star(ui, card.id, d.face.hovered, c.state.favourites.count(fav) > 0, {r.x0 + kFaceW - 46.0f, r.y0 + 14.0f}))
      req.favourite = fav;
    // The strip wins if both report a click. The menu runs after this, so an entry chosen there
    // replaces either request.
    if (d.bar_clicked) req.style = StyleAction{StyleAction::Edit, s->id};
    else if (d.face.clicked) req.style = StyleAction{StyleAction::Select, s->id};
    const std::string id = s->id;
    card_popup(ui, card.id, d.face, dots, 220.0f, [&] { style_card_menu(ui, id, req.style); });
  }
  const float bottom = layout.back().y1;
  // Cards are placed by rectangle, so their height is reserved by hand: an origin at 40 and a last
  // bottom edge at 250 give 210.
  ui.allocate({ui.available().x, bottom - origin.y});
}

// Follows the same steps and the same `pos` and `k` rules as live_style_cards, without a favourite
// star, and with a project folder handed to the faces.
void live_habillage_cards(gui::Ui& ui, Context& c, ColumnRequests& req, CardRects& rects) {
  const project::PlaylistDef* pl = project::active_playlist(c.project);
  if (!pl) return;
  std::vector<std::pair<std::size_t, const project::Habillage*>> cards;
  for (std::size_t i = 0; i < pl->habillages.size(); ++i)
    if (const project::Habillage* h = project::find_habillage(c.project.habillages, pl->habillages[i]))
      cards.emplace_back(i, h);
  rects.list_length = pl->habillages.size();
  const gui::Vec2 origin = ui.cursor();
  // The extra slot is again the "none" card's, at layout[0].
  const std::vector<gui::Rect> layout = flow_layout({origin.x, origin.y}, ui.available().x, cards.size() + 1);
  const auto* drag = ui.payload<el::HabillageDrag>();
  // Image layers' relative paths are the project folder's.
  const std::optional<std::string> base =
      c.project.path.empty() ? std::nullopt : std::optional<std::string>(c.project.path.parent_path().string());

  LiveCard none{gui::Id::of("carte_habillage_live", "aucun"), layout[0], std::string(i18n::tr("Aucun habillage")),
                1u, !pl->habillage, false, 0.0f, {}, {}};
  const Drawn n = draw_card(ui, none, [&](const gui::Rect& f) { return habillage_face(ui, f, none); });
  face_tooltip(ui, n.face, i18n::tr("Rien par-dessus le live"));
  if (n.face.clicked) req.habillage = HabillageAction{HabillageAction::Select, std::nullopt};

  for (std::size_t k = 0; k < cards.size(); ++k) {
    const auto& [pos, h] = cards[k];
    const gui::Rect& r = layout[k + 1];
    const gui::Id card_id = gui::Id::of("carte_habillage_live", pos, h->id);
    // An unseen card still records its place, or the rectangles would lack entries that the
    // playlist has.
    if (!ui.rect_visible(r)) {
      rects.add(r, pos);
      if (gui::is_popup_open(ui, card_popup_id(card_id)))
        card_popup(ui, card_id, {}, {}, 220.0f, [&] { habillage_card_menu(ui, h->id, req.habillage); });
      continue;
    }
    // HabillageDrag has no kind to test, so a matching position alone marks the dragged card.
    LiveCard card{card_id, r, h->name, static_cast<unsigned>(k + 2),
                  pl->habillage == h->id, drag && drag->position == pos, flash_of(c, "habillage:" + h->id),
                  i18n::tr("Modifier"), i18n::tr("Modifier l'habillage dans l'atelier")};
    // The dressing card itself, under an identity of the live card (a
    // dressing also shown by the library keeps its own response).
    const std::string key = "live:" + std::to_string(card_id.value);
    const Drawn d = draw_card(ui, card, [&](const gui::Rect& f) {
      return habillage::card_at(ui, f, key, *h, base, card.badge, card.selected);
    });
    rects.add(r, pos);
    ui::apprentissage::mark(ui, d.face.rect, "hab/" + h->id + "/activer");
    if (d.face.drag_started) ui.set_payload(el::HabillageDrag{pos});
    const gui::Response dots =
        el::dots_button(ui, card.id, {r.x0 + kFaceW - 16.0f, r.y0 + 14.0f}, i18n::tr("Options de l'habillage"));
    // The strip asks for the workshop, the face for the dressing to be selected; the menu below
    // can still replace either.
    if (d.bar_clicked) req.habillage = HabillageAction{HabillageAction::Edit, h->id};
    else if (d.face.clicked) req.habillage = HabillageAction{HabillageAction::Select, h->id};
    const std::string id = h->id;
    card_popup(ui, card.id, d.face, dots, 220.0f, [&] { habillage_card_menu(ui, id, req.habillage); });
  }
  const float bottom = layout.back().y1;
  ui.allocate({ui.available().x, bottom - origin.y});
}

// CardDrag serves several kinds of drag, so all but live styles are turned away here. For an area
// whose corner is at (20, 100), the last two coordinates come to 190 and 216.
void style_list_drop(gui::Ui& ui, const gui::Rect& area, const CardRects& rects, std::optional<Drop>& drop) {
  const auto* d = ui.payload<el::CardDrag>();
  if (!d || d->kind != el::CardDrag::LiveStyle) return;
  list_drop(ui, area, rects, d->position, area.x0 + 170.0f, area.y0 + 116.0f, drop);
}

// Needs no kind test, as the payload's type alone tells a dressing. `position` is the entry's
// place in the playlist, as set by live_habillage_cards.
void habillage_list_drop(gui::Ui& ui, const gui::Rect& area, const CardRects& rects, std::optional<Drop>& drop) {
  const auto* d = ui.payload<el::HabillageDrag>();
  if (!d) return;
  list_drop(ui, area, rects, d->position, area.x0 + 170.0f, area.y0 + 116.0f, drop);
}

}  // namespace ui::bibliotheque
