/*
 * Draws the questions asked before a deletion. Each public function builds a translated question
 * and hint, then passes them to body, which lays them out above the DeleteItem row. Nothing is
 * deleted here: a click or Escape raises confirm or cancel and the caller acts on it.
 */
#include "ui/dialogues/deletions.h"

#include <string>

#include "i18n/i18n.h"
#include "ui/dialogues/button_row.h"
#include "ui/dialogues/help.h"
#include "ui/elements/look.h"

namespace ui::dialogues {

namespace {

namespace el = ui::elements;

// Least width of the body and wrap width of the question.
constexpr float kWidth = 320.0f;

// The common layout: the question, the hint (none when empty), the row.
void body(gui::Ui& ui, const std::string& question, const std::string& hint, bool& confirm, bool& cancel) {
  min_width(ui, kWidth);
  dialog_text(ui, question, {gui::Family::Ui, 13.0f, el::kText}, kWidth);
  // An empty hint takes no line at all; delete_habillage passes one when no playlist is concerned.
  if (!hint.empty()) el::hint_string(ui, hint);
  ui.space(8.0f);
  button_row(ui, Row::DeleteItem, {&confirm, &cancel});
}

}  // namespace

void delete_scene_template(gui::Ui& ui, std::string_view name, bool& confirm, bool& cancel) {
  // Only the sentence is looked up; the name fills {nom} afterwards, so translations must keep the
  // placeholder.
  body(ui, i18n::tr_args("Supprimer le modèle « {nom} » et ses fichiers ?", {{"nom", std::string(name)}}),
       std::string(i18n::tr("Les projets qui en ont une copie ne changent pas.")), confirm, cancel);
}

void delete_style_template(gui::Ui& ui, std::string_view name, bool& confirm, bool& cancel) {
  body(ui, i18n::tr_args("Supprimer le modèle « {nom} » ?", {{"nom", std::string(name)}}),
       std::string(i18n::tr("Les projets qui en ont ajouté une copie ne changent pas.")), confirm, cancel);
}

void delete_habillage_template(gui::Ui& ui, std::string_view name, bool& confirm, bool& cancel) {
  body(ui, i18n::tr_args("Supprimer « {nom} » et ses images ?", {{"nom", std::string(name)}}),
       std::string(i18n::tr("Les projets qui en ont ajouté une copie ne changent pas.")), confirm, cancel);
}

// `usages` is inserted as it comes, so the caller hands over a text ready to be read.
void delete_style(gui::Ui& ui, std::string_view style, std::string_view usages, bool& confirm, bool& cancel) {
  body(ui, i18n::tr_args("Supprimer le style « {style} » du projet ?", {{"style", std::string(style)}}),
       i18n::tr_args("Il est débranché partout : {usages}.", {{"usages", std::string(usages)}}), confirm, cancel);
}

// With `playlists` at 3 the hint reads "Il est utilisé par 3 playlists : il en sera retiré."; with
// 0 body leaves it out.
void delete_habillage(gui::Ui& ui, std::string_view name, std::size_t playlists, bool& confirm, bool& cancel) {
  // The hint keeps its plural for one playlist too.
  body(ui, i18n::tr_args("Supprimer « {nom} » du projet ?", {{"nom", std::string(name)}}),
       playlists == 0 ? std::string()
                      : i18n::tr_args("Il est utilisé par {n} playlists : il en sera retiré.",
                                      {{"n", std::to_string(playlists)}}),
       confirm, cancel);
}

}  // namespace ui::dialogues
