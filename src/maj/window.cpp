/*
 * Decides what the update dialog shows and how its clicks act on the update resource, leaving
 * drawing to the caller. One function maps the download state to texts, buttons and progress
 * without changing anything; the other applies a frame's clicks and returns whether the window
 * stays open. Both take the same busy flag, which blocks only the opening of the installer's
 * folder.
 */
#include "maj/window.h"

#include <cmath>

#include <spdlog/spdlog.h>

#include "i18n/i18n.h"

namespace maj {

std::string window_title() { return std::string(i18n::tr("Mise \xc3\xa0 jour disponible")); }

DialogBody dialog_body(const std::string& version, const std::optional<std::string>& notes,
                       const DownloadState& state, bool busy) {
  DialogBody b;
  b.heading = i18n::tr_args("kelvaro {v} est disponible (vous avez la version {actuelle}).",
                            {{"v", version}, {"actuelle", std::string(kRunning)}});
  // Notes made only of white space count as absent, but others are copied untrimmed.
  if (notes && notes->find_first_not_of(" \t\r\n\f\v") != std::string::npos) b.notes = *notes;
  b.install_label = std::string(i18n::tr("Installer la mise \xc3\xa0 jour"));
  b.later_label = std::string(i18n::tr("Plus tard"));
  switch (state.kind) {
    case DownloadState::Failed:
      b.failure = std::string(i18n::tr(
          state.failure == FailureKind::Damaged     ? "Fichier ab\xc3\xaem\xc3\xa9, r\xc3\xa9" "essayez."
          : state.failure == FailureKind::NotLaunched ? "L'installateur n'a pas pu \xc3\xaatre lanc\xc3\xa9."
                                                      : "T\xc3\xa9l\xc3\xa9" "chargement impossible : v\xc3\xa9rifiez votre connexion \xc3\xa0 internet."));
      b.buttons = true;
      break;
    case DownloadState::Idle: b.buttons = true; break;
    case DownloadState::Downloading: {
      // fmax returns the other operand for a NaN, so a NaN progress becomes 0 and the integer
      // conversion below stays defined.
      const float p = std::fmin(std::fmax(state.progress, 0.0f), 1.0f);
      b.progress = p;
      // Rounded down, so 0.999 reads 99 and 100 appears only at full progress.
      b.progress_text = i18n::tr_args("T\xc3\xa9l\xc3\xa9" "chargement\xe2\x80\xa6 {p} %",
                                      {{"p", std::to_string(static_cast<int>(std::floor(p * 100.0f)))}});
      b.repaint = true;
      break;
    }
    case DownloadState::Ready:
      // Nothing downloaded is run by kelvaro on this system: the verified
      // file is shown in its folder for the user to install.
      b.ready_text = std::string(i18n::tr(
          "La mise \xc3\xa0 jour est t\xc3\xa9l\xc3\xa9" "charg\xc3\xa9" "e et v\xc3\xa9rifi\xc3\xa9" "e. Son dossier va s'ouvrir : "
          "installez-la apr\xc3\xa8s avoir ferm\xc3\xa9 kelvaro."));
      b.launch_label = std::string(i18n::tr("Ouvrir le dossier de la mise \xc3\xa0 jour"));
      b.launch_enabled = !busy;
      b.launch_hover = std::string(i18n::tr("Apr\xc3\xa8s l'enregistrement ou la sortie live."));
      break;
  }
  return b;
}

bool window_step(Maj& m, bool busy, const Clicks& clicks, bool open_flag, bool escape, const FolderOpener& open_folder) {
  // Without a manifest there is nothing to offer: the window closes and the clicks are ignored.
  if (!m.manifest) return false;
  if (clicks.install) m.start_download();
  // Busy and the state are tested again here, so a launch click counts only under the conditions
  // that enable its button.
  if (clicks.launch && !busy && m.download.kind == DownloadState::Ready) {
    const std::filesystem::path folder = std::filesystem::path(m.download.path).parent_path();
    spdlog::info("mise \xc3\xa0 jour : dossier de l'installateur ouvert ({})", m.download.path);
    if (open_folder) open_folder(folder);
  }
  // Handled after the other clicks, and it closes the window whatever open_flag says.
  if (clicks.later) {
    m.dismissed = true;
    return false;
  }
  return open_flag && !escape;
}

}  // namespace maj
