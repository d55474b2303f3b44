/*
 * Draws two recording dialogs, each with a second step before anything is lost. The step is a flag
 * owned by the caller: the first row's third button raises it, the second row is given it as
 * `step` to lower it again, and the body picks its branch from it on each call. The caller must
 * therefore keep that flag between frames, while the answer flags only report a click.
 */
#include "ui/dialogues/recording.h"

#include <string>

#include "i18n/i18n.h"
#include "ui/dialogues/button_row.h"
#include "ui/dialogues/help.h"
#include "ui/elements/look.h"

namespace ui::dialogues {

namespace {

constexpr float kQuitWidth = 340.0f, kInterruptedWidth = 340.0f;

void sentence(gui::Ui& ui, std::string_view text, float width) {
  dialog_text(ui, text, {gui::Family::Ui, 13.0f, elements::kText}, width);
}

}  // namespace

// The question and hint stay on screen in both steps; only the part below them changes.
void interrupted_recording(gui::Ui& ui, std::string_view name, bool& confirm_delete, bool& delete_confirmed,
                           bool& recover, bool& later) {
  min_width(ui, kInterruptedWidth);
  sentence(ui, i18n::tr_args("L'enregistrement du {date} a été interrompu. Le récupérer ?", {{"date", std::string(name)}}),
           kInterruptedWidth);
  elements::hint(ui, i18n::tr("La vidéo et le son écrits jusqu'à l'arrêt sont assemblés."));
  ui.space(8.0f);
  // Read before the buttons are drawn, so a click on "Supprimer…" shows the second step from the
  // next call on. The return keeps the two rows from appearing together.
  if (confirm_delete) {
    sentence(ui, i18n::tr("Supprimer définitivement cet enregistrement ? Ses fichiers seront effacés."),
             kInterruptedWidth);
    ui.space(4.0f);
    button_row(ui, Row::InterruptedDelete, {.first = &delete_confirmed, .step = &confirm_delete});
    return;
  }
  button_row(ui, Row::Interrupted, {.first = &recover, .second = &later, .third = &confirm_delete});
}

// Three states in order of priority: writing, discard confirmation, first question. Writing comes
// first, so a confirm_quit_without left raised cannot offer to discard a recording that is being
// saved.
void quit_while_recording(gui::Ui& ui, bool quit_after_writing, bool& confirm_quit_without, bool& quit_without,
                          bool& stop_and_keep, bool& cancel_quit) {
  min_width(ui, kQuitWidth);
  if (quit_after_writing) {
    sentence(ui, i18n::tr("Écriture de l'enregistrement… L'appli se ferme ensuite."), kQuitWidth);
    (void)elements::dialog_escape(ui);  // taken, and nothing else
    return;
  }
  if (confirm_quit_without) {
    sentence(ui, i18n::tr("Quitter sans garder l'enregistrement ? Il sera perdu."), kQuitWidth);
    ui.space(8.0f);
    button_row(ui, Row::QuitRecordingDiscard, {.first = &quit_without, .step = &confirm_quit_without});
    return;
  }
  sentence(ui, i18n::tr("Un enregistrement est en cours. Que faire avant de quitter ?"), kQuitWidth);
  ui.space(8.0f);
  // The third flag is the second step's switch, so this button loses nothing by itself.
  button_row(ui, Row::QuitRecording, {.first = &stop_and_keep, .second = &cancel_quit, .third = &confirm_quit_without});
}

}  // namespace ui::dialogues
