#include "ui/dialogues/crash.h"

#include "i18n/i18n.h"
#include "ui/dialogues/button_row.h"
#include "ui/dialogues/help.h"
#include "ui/elements/look.h"

namespace ui::dialogues {

void crash_report(gui::Ui& ui, std::string_view summary, bool& send, bool& decline) {
  dialog_text(ui,
              i18n::tr("Lors de la dernière utilisation, kelvaro s'est arrêté à cause d'une erreur. Envoyer le "
                       "rapport nous aide à la corriger."),
              {gui::Family::Ui, 13.0f, elements::kText});
  // An empty summary (a one-line report) takes no line.
  if (!summary.empty()) dialog_text(ui, summary, {gui::Family::Ui, 11.0f, elements::kHint});
  dialog_text(ui,
              i18n::tr("Il contient la description de l'erreur et les dernières lignes du journal de l'application "
                       "(avec des noms de fichiers)."),
              {gui::Family::Ui, 12.0f, elements::kHint});
  ui.space(4.0f);
  button_row(ui, Row::CrashNotice, {&send, &decline});
}

}  // namespace ui::dialogues
