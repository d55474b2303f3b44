#pragma once
// The options menus of the live cards: one pop-up per card, opened under
// its three-dot button or at the pointer by a secondary click on its face,
// the same entries both ways. An entry writes one request into the card
// list's slot (the scene menu's "Renommer…" opens the name prompt itself)
// and closes the menu.
//
//   gui::Response dots = dots_button(ui, card, centre, i18n::tr("Options de la scène"));
//   card_popup(ui, card, face, dots, 220.0f, [&] { scene_card_menu(ui, pos, id, name, action, state); });
//
// The library panels' cards have menus of their own, as wide as their
// widest entry (min_width 0): they leave deletion and workshop requests in
// the interface state, or duplicate at once.
//
//   card_popup(ui, card, face, dots, 0.0f, [&] { library_style_menu(ui, state, style, project); });
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "gui/ui.h"
#include "ui/bibliotheque/requests.h"

namespace ui::bibliotheque {

// The pop-up of a card: a click on `dots` opens (or closes) it under the
// button, a secondary click on `face` at the pointer. True while shown.
bool card_popup(gui::Ui& ui, gui::Id card, const gui::Response& face, const gui::Response& dots, float min_width,
                const std::function<void()>& body);
gui::Id card_popup_id(gui::Id card);

void scene_card_menu(gui::Ui& ui, std::size_t position, const std::string& scene_id, const std::string& name,
                     std::optional<StripAction>& action, UiState& state);
void style_card_menu(gui::Ui& ui, const std::string& style_id, std::optional<StyleAction>& action);
void habillage_card_menu(gui::Ui& ui, const std::string& habillage_id, std::optional<HabillageAction>& action);

// --- the library panels' cards ------------------------------------------------------------
// "Supprimer le modèle…": the template's folder and its scene's name.
void scene_template_menu(gui::Ui& ui, const std::filesystem::path& folder, const std::string& scene_name,
                         std::optional<std::pair<std::filesystem::path, std::string>>& to_delete);
// "Supprimer le modèle…": the template's id and name.
void style_template_menu(gui::Ui& ui, const std::string& id, const std::string& name,
                         std::optional<std::pair<std::string, std::string>>& to_delete);
// "Modifier dans l'atelier…", "Dupliquer" (at once), "Enregistrer comme
// modèle…" (the name prompt), then "Supprimer du projet…".
void library_style_menu(gui::Ui& ui, UiState& state, const project::StyleDef& style, project::Project& project);
// "Supprimer le modèle…": the template's stem.
void habillage_template_menu(gui::Ui& ui, const std::string& stem, std::optional<std::string>& to_delete);
// "Modifier dans l'atelier…" (the dressing workshop's open request),
// "Dupliquer" (at once), then "Supprimer du projet…".
void library_habillage_menu(gui::Ui& ui, std::optional<std::string>& workshop_request,
                            const project::Habillage& habillage, project::Project& project,
                            std::optional<std::string>& to_delete);

}  // namespace ui::bibliotheque
