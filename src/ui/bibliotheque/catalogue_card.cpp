#include "ui/bibliotheque/catalogue_card.h"

#include <algorithm>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/bibliotheque/card_face.h"
#include "ui/bibliotheque/menus.h"
#include "ui/bibliotheque/scene_library.h"
#include "ui/elements/buttons.h"
#include "ui/elements/look.h"

namespace ui::bibliotheque {

CatalogueCardsState& catalogue_cards(UiState& state) {
  if (!state.catalogue_cards) state.catalogue_cards = std::make_shared<CatalogueCardsState>();
  return *state.catalogue_cards;
}

}  // namespace ui::bibliotheque

namespace ui::catalogue {

namespace bib = ui::bibliotheque;
namespace el = ui::elements;

namespace {

constexpr gui::Colour kNewFill(198, 241, 79);

// Deletes the item's file; the menu closes only when it went.
Deletion delete_entry(gui::Ui& ui, const ::catalogue::Contenu& item, ::catalogue::Catalogue& cat) {
  if (!delete_local(cat, item)) return Deletion::Failed;
  gui::close_current_popup(ui);
  return Deletion::Done;
}

}  // namespace

bool confirm_delete(gui::Ui& ui) {
  bool clicked = false;
  ui.scope(
      [&] {
        gui::label(ui,
                   i18n::tr("Les projets qui utilisent cette vidéo ne la trouveront plus. Vous pourrez la "
                            "télécharger à nouveau."),
                   {gui::Family::Ui, 12.5f, el::kText}, true);
        ui.space(6.0f);
        clicked = gui::button(ui, i18n::tr("Supprimer")).clicked;
      },
      std::nullopt, 260.0f);
  return clicked;
}

Deletion item_menu(gui::Ui& ui, const ::catalogue::ItemState& state, std::optional<std::string>& result,
                   const CardEntry& entry, ::catalogue::Catalogue& cat) {
  if (state.kind == ::catalogue::ItemState::Outdated &&
      gui::menu_item(ui, {i18n::tr("Ajouter (version actuelle)"), {}, true, {}})) {
    result = entry.local_file;
    gui::close_current_popup(ui);
  }
  const std::string_view label = i18n::tr("Supprimer de l'ordinateur");
  Deletion deleted = Deletion::None;
  if (!entry.item.is_video()) {
    if (gui::menu_item(ui, {label, {}, true, i18n::tr("Les projets qui l'utilisent gardent leur copie.")}))
      deleted = delete_entry(ui, entry.item, cat);
    return deleted;
  }
  gui::menu(ui, label, [&] {
    if (confirm_delete(ui)) deleted = delete_entry(ui, entry.item, cat);
  });
  return deleted;
}

std::optional<std::string> card(gui::Ui& ui, gui::Id id, gui::Point at, const CardEntry& entry,
                                ::catalogue::Catalogue& cat, UiState& state, std::optional<std::string>& favourite) {
  CatalogueCardsState& own = bib::catalogue_cards(state);
  const ::catalogue::Contenu& item = entry.item;
  std::optional<std::string> result;
  // 1. The state's button (from the file the host looked up); 2.-3. the hover
  // video's frame, else the still picture.
  const Button b = button(cat, item, entry.local_file);
  std::optional<gui::TextureRef> shown = hover_frame(item.id, own.hover, ui);
  if (!shown) shown = picture(cat, own.cards, ui.textures(), item);
  // 4. The shared face, never highlighted.
  const gui::Rect face{at.x, at.y, at.x + bib::kFaceW, at.y + bib::kFaceH};
  const gui::Rect whole = bib::card_rect(face);
  const bib::LibraryFace f = bib::scene_card_face(ui, id, face, entry.title, shown, b.text, false, b.hover, 0.0f);
  // 5. The hover video follows the pointer over picture and strip.
  hover_video(item, f.picture.hovered || f.strip_hovered, {face.cx(), face.cy()}, cat, own.hover, ui);
  gui::Painter p = ui.painter();
  // 6. The download's progress along the card's bottom edge.
  if (b.state.kind == ::catalogue::ItemState::Downloading) {
    const float fraction = std::clamp(b.state.progress, 0.0f, 1.0f);
    p.rect_filled({whole.x0, whole.y1 - 3.0f, whole.x0 + fraction * whole.width(), whole.y1}, el::kAccent);
    ui.request_repaint();
  }
  // 7. The strip acts by the state; a double click adds a current item.
  if (f.strip_clicked) result = click(cat, own.cards, item, b.action, entry.local_file);
  if (f.picture.double_clicked && b.state.kind == ::catalogue::ItemState::Current) result = entry.local_file;
  // 8. Published since the previous look.
  if (shows_new(own.cards, item)) {
    const gui::TextStyle text{gui::Family::Ui, 10.5f, el::kInk};
    const std::string_view word = i18n::tr("Nouveau");
    const float w = ui.text_size(text, word).x + 12.0f;
    const gui::Rect pill{whole.x0 + 34.0f, whole.y0 + 6.0f, whole.x0 + 34.0f + w, whole.y0 + 6.0f + 17.0f};
    p.rect_filled(pill, kNewFill, gui::Rounding::all(8.0f));
    p.text_centred({pill.cx(), pill.cy()}, word, text);
  }
  // 9. The options of an item on this computer, from its dots or a secondary click.
  if (entry.local_file) {
    const gui::Response dots = el::dots_button(ui, id, {whole.x1 - 16.0f, whole.y0 + 14.0f}, i18n::tr("Options du contenu"));
    Deletion deleted = Deletion::None;
    bib::card_popup(ui, id, f.picture, dots, 220.0f, [&] { deleted = item_menu(ui, b.state, result, entry, cat); });
    // Either way the file is looked up again; a failed deletion leaves the
    // menu open (a menu entry's click closes its menu by itself).
    if (deleted != Deletion::None) forget_local_file(own.cards, item.id);
    if (deleted == Deletion::Failed) gui::open_popup(ui, bib::card_popup_id(id));
  }
  // 10. The star; the host toggles the favourite.
  if (el::favourite_star(ui, id, f.picture.hovered, state.favourites.count(entry.favourite_key) > 0,
                         {whole.x0 + 15.0f, whole.y0 + 15.0f}))
    favourite = entry.favourite_key;
  // The file handed back is looked at once more: it may have gone since it was looked up.
  if (result && !::catalogue::regular_file(*result)) {
    result.reset();
    forget_local_file(own.cards, item.id);
  }
  return result;
}

}  // namespace ui::catalogue
