/*
 * Opens, places and closes a card's option menu, and supplies the entries of the various menus.
 * card_popup keeps the place where a menu was opened in the interface's temporary memory, so the
 * menu stays put on later frames that bring no click. Most entries only write a request into a
 * slot for the caller to apply, while duplicating from a library menu changes the project at once.
 */
#include "ui/bibliotheque/menus.h"

#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "project/style_ops.h"
#include "ui/elements/style_usages.h"

namespace ui::bibliotheque {

namespace {

// Where the pop-up was opened: under the button, or at the pointer.
struct PopupAnchor {
  // For a pointer opening both corners are the pointer's position, so one type serves both ways of
  // opening.
  gui::Rect rect;
};

// True only when the entry was chosen, by which time the menu has been told to close, so callers
// need just one `if` per entry. `label` and `hover` are translated here and must be passed
// untranslated; `shortcut` is shown as given.
bool entry(gui::Ui& ui, std::string_view label, std::string_view shortcut = {}, std::string_view hover = {}) {
  if (!gui::menu_item(ui, {i18n::tr(label), shortcut, true, hover.empty() ? hover : i18n::tr(hover)})) return false;
  gui::close_current_popup(ui);
  return true;
}

}  // namespace

// Depends on the card's id alone, so a list can ask whether a menu is open without drawing its
// card.
gui::Id card_popup_id(gui::Id card) { return card.with("menu"); }

bool card_popup(gui::Ui& ui, gui::Id card, const gui::Response& face, const gui::Response& dots, float min_width,
                const std::function<void()>& body) {
  const gui::Id id = card_popup_id(card);
  const gui::Id anchor_id = id.with("ancre");
  // The dots come before a secondary click and work as a toggle; the anchor is written only when
  // opening.
  if (dots.clicked) {
    if (gui::is_popup_open(ui, id)) {
      gui::close_popup(ui, id);
    } else {
      ui.memory().insert_temp(anchor_id, PopupAnchor{dots.rect});
      gui::open_popup(ui, id);
    }
  } else if (face.secondary_clicked) {
    // Unlike the dots, this never closes the menu: another secondary click moves the anchor to the
    // new pointer position.
    const gui::Vec2 at = ui.input().pointer();
    ui.memory().insert_temp(anchor_id, PopupAnchor{{at.x, at.y, at.x, at.y}});
    gui::open_popup(ui, id);
  }
  const PopupAnchor* a = ui.memory().get<PopupAnchor>(anchor_id);
  // For a card out of sight `dots` is an empty response, so the stored anchor is what keeps its
  // menu in place.
  const gui::Rect anchor = a ? a->rect : dots.rect;
  return gui::popup_below(ui, id, anchor, min_width, body);
}

// Requests carry the card's position in the playlist, while the rename prompt carries the scene's
// id and so does not depend on that position.
void scene_card_menu(gui::Ui& ui, std::size_t position, const std::string& scene_id, const std::string& name,
                     std::optional<StripAction>& action, UiState& state) {
  if (entry(ui, "Afficher à l'écran")) action = StripAction{StripAction::Show, position};
  if (entry(ui, "Modifier…")) action = StripAction{StripAction::Edit, position};
  if (entry(ui, "Renommer…")) state.name_prompt = NamePrompt{prompt::RenameScene{scene_id}, name};
  if (entry(ui, "Dupliquer")) action = StripAction{StripAction::Duplicate, position};
  if (entry(ui, "Copier", "Ctrl+C")) action = StripAction{StripAction::Copy, position};
  if (entry(ui, "Enregistrer comme modèle", {},
            "Range une copie de cette scène dans la bibliothèque (réglages, style, fichiers), pour d'autres projets"))
    action = StripAction{StripAction::StoreTemplate, position};
  gui::menu_separator(ui);
  if (entry(ui, "Retirer de la playlist")) action = StripAction{StripAction::Remove, position};
}

// Requests name the style by id, removal included, so the menus of two cards showing the same
// style ask for the same thing.
void style_card_menu(gui::Ui& ui, const std::string& style_id, std::optional<StyleAction>& action) {
  if (entry(ui, "Modifier…")) action = StyleAction{StyleAction::Edit, style_id};
  if (entry(ui, "Renommer…")) action = StyleAction{StyleAction::Rename, style_id};
  if (entry(ui, "Dupliquer")) action = StyleAction{StyleAction::Duplicate, style_id};
  if (entry(ui, "Enregistrer comme modèle…")) action = StyleAction{StyleAction::StoreTemplate, style_id};
  gui::menu_separator(ui);
  if (entry(ui, "Retirer de la playlist")) action = StyleAction{StyleAction::Remove, style_id};
}

void habillage_card_menu(gui::Ui& ui, const std::string& habillage_id, std::optional<HabillageAction>& action) {
  if (entry(ui, "Modifier…")) action = HabillageAction{HabillageAction::Edit, habillage_id};
  if (entry(ui, "Renommer…")) action = HabillageAction{HabillageAction::Rename, habillage_id};
  if (entry(ui, "Dupliquer")) action = HabillageAction{HabillageAction::Duplicate, habillage_id};
  gui::menu_separator(ui);
  if (entry(ui, "Retirer de la playlist")) action = HabillageAction{HabillageAction::Remove, habillage_id};
}

void scene_template_menu(gui::Ui& ui, const std::filesystem::path& folder, const std::string& scene_name,
                         std::optional<std::pair<std::filesystem::path, std::string>>& to_delete) {
  // The pair holds copies of both arguments, so the request stays valid after the menu's caller
  // has let go of them.
  if (entry(ui, "Supprimer le modèle…")) to_delete = std::pair{folder, scene_name};
}

void style_template_menu(gui::Ui& ui, const std::string& id, const std::string& name,
                         std::optional<std::pair<std::string, std::string>>& to_delete) {
  if (entry(ui, "Supprimer le modèle…")) to_delete = std::pair{id, name};
}

void library_style_menu(gui::Ui& ui, UiState& state, const project::StyleDef& style, project::Project& project) {
  // The record may live in the project's list, which a duplicate grows.
  const std::string id = style.id;
  if (entry(ui, "Modifier dans l'atelier…")) state.styles_workshop_request = id;
  if (entry(ui, "Dupliquer")) (void)project::duplicate_style(project, id);
  if (entry(ui, "Enregistrer comme modèle…")) ui::elements::prompt_style_template(project.styles, state, id);
  gui::menu_separator(ui);
  if (entry(ui, "Supprimer du projet…")) state.style_delete = id;
}

void habillage_template_menu(gui::Ui& ui, const std::string& stem, std::optional<std::string>& to_delete) {
  if (entry(ui, "Supprimer le modèle…")) to_delete = stem;
}

void library_habillage_menu(gui::Ui& ui, std::optional<std::string>& workshop_request,
                            const project::Habillage& habillage, project::Project& project,
                            std::optional<std::string>& to_delete) {
  // Copied first because duplicating may grow the list that `habillage` belongs to; the entries
  // below must use `id` and not the reference.
  const std::string id = habillage.id;
  if (entry(ui, "Modifier dans l'atelier…")) workshop_request = id;
  if (entry(ui, "Dupliquer")) (void)project::duplicate_habillage(project, id);
  gui::menu_separator(ui);
  if (entry(ui, "Supprimer du projet…")) to_delete = id;
}

}  // namespace ui::bibliotheque
