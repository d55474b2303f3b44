/*
 * Draws confirmation dialogs for actions that would disturb a running show or empty a playlist.
 * Each body fixes its width, words its question from the arguments, adds a hint on the
 * consequences and ends with a button row that reports through confirm and cancel. The functions
 * returning a string build the question without drawing it, and the matching body calls them. No
 * state is kept here, and the action itself is left to the caller.
 */
#include "ui/dialogues/show.h"

#include "i18n/i18n.h"
#include "ui/dialogues/button_row.h"
#include "ui/dialogues/help.h"
#include "ui/elements/look.h"

namespace ui::dialogues {

namespace {

namespace el = ui::elements;

constexpr float kShowWidth = 340.0f, kPlaylistWidth = 320.0f;

void question(gui::Ui& ui, std::string_view text, float width) {
  dialog_text(ui, text, {gui::Family::Ui, 13.0f, el::kText}, width);
}

}  // namespace

// The request chooses both the question and the confirm button's label, so the button names the
// action it confirms.
void show_running(gui::Ui& ui, const RunningShow& show, bool& confirm, bool& cancel) {
  min_width(ui, kShowWidth);
  std::string text;
  // Points at string literals, so the view stays valid until the row is drawn. Unlike the
  // question, the label is passed on as its French text, without a call to tr here.
  std::string_view label;
  switch (show.request) {
    case HeldRequest::OpenProject:
      text = i18n::tr_args("Ouvrir le projet « {projet} » ?", {{"projet", show.project}});
      label = "Ouvrir";
      break;
    case HeldRequest::NewProject:
      text = i18n::tr("Créer un nouveau projet ?");
      label = "Nouveau projet";
      break;
    case HeldRequest::Quit:
      text = i18n::tr("Quitter kelvaro ?");
      label = "Quitter";
      break;
  }
  question(ui, text, kShowWidth);
  // At most one hint, the full-screen output first, then streaming, then playback: with all three
  // active only the output is mentioned, and with none there is no hint.
  if (show.output_window) el::hint(ui, i18n::tr("La sortie plein écran est allumée : l'image va changer."));
  else if (show.streaming) el::hint(ui, i18n::tr("La diffusion vers OBS est active : l'image diffusée va changer."));
  else if (show.playing) el::hint(ui, i18n::tr("Un morceau est en lecture."));
  ui.space(8.0f);
  button_row(ui, Row::ShowRunning, {&confirm, &cancel}, {.confirm_label = label});
}

// Whole sentences are chosen rather than a plural ending added, so each can be translated on its
// own. Zero takes the singular, as in French: 0 gives "Retirer 0 scène de…", 3 gives "Retirer les
// 3 scènes de…".
std::string playlist_question(bool empty_only, std::string_view playlist, std::size_t scenes) {
  const std::string n = std::to_string(scenes);
  const std::string p(playlist);
  if (empty_only)
    return scenes <= 1 ? i18n::tr_args("Retirer {n} scène de « {playlist} » ?", {{"n", n}, {"playlist", p}})
                       : i18n::tr_args("Retirer les {n} scènes de « {playlist} » ?", {{"n", n}, {"playlist", p}});
  return scenes <= 1 ? i18n::tr_args("Supprimer « {playlist} » ({n} scène) ?", {{"n", n}, {"playlist", p}})
                     : i18n::tr_args("Supprimer « {playlist} » et ses {n} scènes ?", {{"n", n}, {"playlist", p}});
}

// empty_only changes the question and the button label together; the hint is the same because the
// scenes leave the playlist in both cases.
void delete_playlist(gui::Ui& ui, bool empty_only, std::string_view playlist, std::size_t scenes, bool& confirm,
                     bool& cancel) {
  min_width(ui, kPlaylistWidth);
  question(ui, playlist_question(empty_only, playlist, scenes), kPlaylistWidth);
  el::hint(ui, i18n::tr("Les réglages de ces scènes seront perdus s'ils ne servent dans aucune autre playlist."));
  ui.space(8.0f);
  // Shares the row of show_running and differs only by its label, so a change to that row reaches
  // both dialogs.
  button_row(ui, Row::ShowRunning, {&confirm, &cancel}, {.confirm_label = empty_only ? "Vider" : "Supprimer"});
}

// Same singular rule as playlist_question: 0 and 1 take "style", 2 and above "les {n} styles".
std::string live_styles_question(std::string_view playlist, std::size_t styles) {
  const std::string n = std::to_string(styles);
  const std::string p(playlist);
  return styles <= 1 ? i18n::tr_args("Retirer {n} style du live de « {playlist} » ?", {{"n", n}, {"playlist", p}})
                     : i18n::tr_args("Retirer les {n} styles du live de « {playlist} » ?", {{"n", n}, {"playlist", p}});
}

// Uses a row of its own with no label passed, since the action is always the same.
void remove_from_playlist(gui::Ui& ui, std::string_view playlist, std::size_t styles, bool& confirm, bool& cancel) {
  min_width(ui, kPlaylistWidth);
  question(ui, live_styles_question(playlist, styles), kPlaylistWidth);
  el::hint(ui, i18n::tr("Ils restent dans la bibliothèque."));
  ui.space(8.0f);
  button_row(ui, Row::RemoveLiveStyles, {&confirm, &cancel});
}

}  // namespace ui::dialogues
