/*
 * Draws the help windows whose flags are up, one after another in a fixed order. `shown` hands
 * each body a `close` answer and lowers the flag from it. The about window comes before the
 * licences, so a notices flag raised by its body is seen in the same run.
 */
#include "ui/mod/help_windows.h"

#include "i18n/i18n.h"
#include "ui/dialogues/help.h"
#include "ui/elements/look.h"
#include "ui/mod/style.h"
#include "ui_commun/ui_commun.h"

namespace ui {

namespace {

// One window whose flag is up: the body may ask to close it.
template <typename Body>
void shown(gui::Ui& ui, bool& open, std::string_view title, Body&& body) {
  bool close = false;
  dialog_window(ui, title, [&] { body(close); });
  open = !close;
}

}  // namespace

void help_windows(gui::Ui& ui, UiState& s, bool& aide_read, const EnvReader& env) {
  if (s.shortcuts_open)
    shown(ui, s.shortcuts_open, i18n::tr("Raccourcis clavier"), [&](bool& close) { dialogues::shortcuts(ui, close); });
  if (!aide_read) {
    // Marked before the variable is looked at, so a missing value is not looked up again either.
    aide_read = true;
    const std::optional<std::string> aide = env("TIRLUNE_AIDE");
    obs_help_forced(s.obs_help_open, aide ? aide->c_str() : nullptr);
  }
  // Removing the request as it is read makes it open the window once; left in place, it would
  // reopen it after each close.
  if (ui.memory().remove<bool>(elements::obs_help_request_id())) s.obs_help_open = true;
  if (s.obs_help_open)
    shown(ui, s.obs_help_open, i18n::tr("Diffuser vers OBS"), [&](bool& close) { dialogues::obs_help(ui, close); });
  if (s.about_open)
    shown(ui, s.about_open, i18n::tr("À propos de kelvaro"),
          [&](bool& close) { dialogues::about(ui, close, s.notices_open); });
  if (s.notices_open)
    shown(ui, s.notices_open, i18n::tr("Licences"), [&](bool& close) { dialogues::open_source_notices(ui, close); });
}

}  // namespace ui
