#pragma once
// Bodies of the questions before a removal from the template library or the
// project (320 wide): the question at 13, a hint, "Supprimer" (destructive)
// and "Annuler" (also Escape). The main window gives each its window and
// carries out the removal (ui/mod/confirmations.h).
//
//   bool confirm = false, cancel = false;
//   ui::modal_window(ui, "Supprimer le modèle", Raise::Question, nullptr, [&] {
//     ui::dialogues::delete_style_template(ui, "Néon", confirm, cancel);
//   });
#include <cstddef>
#include <string_view>

#include "gui/ui.h"

namespace ui::dialogues {

// "Supprimer le modèle « {nom} » et ses fichiers ?"
void delete_scene_template(gui::Ui& ui, std::string_view name, bool& confirm, bool& cancel);
// "Supprimer le modèle « {nom} » ?"
void delete_style_template(gui::Ui& ui, std::string_view name, bool& confirm, bool& cancel);
// "Supprimer « {nom} » et ses images ?"
void delete_habillage_template(gui::Ui& ui, std::string_view name, bool& confirm, bool& cancel);
// "Supprimer le style « {style} » du projet ?" and where it is unplugged.
void delete_style(gui::Ui& ui, std::string_view style, std::string_view usages, bool& confirm, bool& cancel);
// "Supprimer « {nom} » du projet ?", with the playlists it leaves when some use it.
void delete_habillage(gui::Ui& ui, std::string_view name, std::size_t playlists, bool& confirm, bool& cancel);

}  // namespace ui::dialogues
