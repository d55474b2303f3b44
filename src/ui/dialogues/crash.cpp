/*
 * Fills the crash notice with its explanations and the report's summary, then lets button_row put
 * the answer into the caller's send or decline.
 */
#include "ui/dialogues/crash.h"

#include "i18n/i18n.h"
#include "ui/dialogues/button_row.h"
#include "ui/dialogues/help.h"
#include "ui/elements/look.h"

namespace ui::dialogues {

namespace {
// Least width of the body and wrap width of the summary, so a long error line breaks inside the
// notice.
constexpr float kCrashWidth = 400.0f;
}  // namespace

bool crash_report(gui::Ui& ui, std::string_view summary, bool& send, bool& decline) {
  min_width(ui, kCrashWidth);
  elements::hint(ui, i18n::tr("Lors de la dernière utilisation, kelvaro s'est arrêté à cause d'une erreur. Envoyer le "
                              "rapport nous aide à la corriger."));
  ui.space(4.0f);
  // A one-line report has an empty error line, which keeps its place.
  dialog_text(ui, summary, {gui::Family::Mono, 11.0f, elements::kHint}, kCrashWidth);
  ui.space(4.0f);
  elements::hint(ui, i18n::tr("Il contient la description de l'erreur et les dernières lignes du journal de "
                              "l'application (avec des noms de fichiers)."));
  ui.space(8.0f);
  button_row(ui, Row::CrashNotice, {&send, &decline});
  // Reports the key to the caller and changes neither flag; button_row does not read Escape for
  // this row.
  return elements::dialog_escape(ui);
}

}  // namespace ui::dialogues
