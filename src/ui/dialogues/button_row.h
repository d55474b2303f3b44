#pragma once
// The dialogs' shared frame and answer rows.
//
//   bool confirm = false, cancel = false;                  // made by the owner
//   ui::dialogues::dialog_frame(ui, i18n::tr("Supprimer le style ?"), ui::dialogues::Raise::Question, [&] {
//     ...texts...
//     ui::dialogues::button_row(ui, ui::dialogues::Row::DeleteItem, {&confirm, &cancel});
//   });
//   if (confirm) ...; if (confirm || cancel) close();
//
// One behaviour over one table of members (button_row.cpp): the first
// button in its look, the second, a third at the far right for the two
// three-button rows; Escape stands for one button (given when that button
// was not clicked in the frame) or for lowering a second step's flag.
#include <functional>
#include <span>
#include <string_view>

#include "gui/ui.h"
#include "gui/widgets.h"

namespace ui::dialogues {

enum class Row : std::uint8_t {
  DeleteItem,            // "Supprimer", "Annuler"
  RestoreBreaks,         // "Rétablir", "Annuler"
  ChangePlaylist,        // "Oui", "Non"
  Reactivity,            // "Changer", "Annuler"
  CrashNotice,           // "Envoyer le rapport", "Ne pas envoyer" (Escape not read)
  About,                 // "Fermer", "Licences…" (sets both answers)
  QuitRecording,         // "L'arrêter et le garder", "Annuler", "Quitter sans le garder…"
  QuitRecordingDiscard,  // "Quitter sans le garder", "Annuler" (lowers the step)
  ShowRunning,           // the given label, "Annuler"
  NamePrompt,            // "Valider" (enabled with a name and no error; Enter), "Annuler"
  WindowCapture,         // "Actualiser", "Annuler"
  RemoveLiveStyles,      // "Retirer", "Annuler"
  Interrupted,           // "Récupérer", "Plus tard", "Supprimer…"
  InterruptedDelete,     // "Supprimer", "Annuler" (lowers the step)
  Gather,                // "Copier", "Annuler"
  MissingFiles,          // "Chercher dans un dossier…" (while files are missing), "Fermer"
};
inline constexpr std::size_t kRows = 16;

enum class Look : std::uint8_t { Plain, Destructive, Accent };

// A dialog button's look: plain (the style's), destructive (red, white
// text) or accent (orange, ink text); coloured fills brighten under the pointer.
gui::ButtonLook button_look(Look look, bool enabled = true);

struct Member {
  const char* first;
  Look first_look;
  const char* second;
  Look second_look;
  const char* third;  // at the far right, or null
};
// The table, by Row.
const Member& member(Row row);

// The answer flags the owner hands over (null: not wanted). `first` is the
// confirming answer of the row (send, close, stop and keep, recover,
// refresh, search...), `second` the other one (cancel, do not send, the
// notices, later, close). `third` is raised by the far-right button; `step`
// is the second-step flag that "Annuler" and Escape lower in the second-step
// rows.
struct Flags {
  bool* first = nullptr;
  bool* second = nullptr;
  bool* third = nullptr;
  bool* step = nullptr;
};
struct Inputs {
  std::string_view confirm_label;  // ShowRunning: "Nouveau projet", "Ouvrir", "Quitter", "Supprimer", "Vider"
  std::string_view trimmed_name;   // NamePrompt
  bool error_shown = false;        // NamePrompt
  bool files_missing = true;       // MissingFiles
};

void button_row(gui::Ui& ui, Row row, const Flags& flags, const Inputs& in = {});

// How high above the centre a dialog stands: questions and confirmations,
// information windows and notices.
enum class Raise : std::uint8_t { Question = 60, Information = 40 };
// The dialog window: the (translated) title in the title bar and as its
// identity, not collapsible, not resizable, not movable,
// sized to its content, fill (18, 18, 20), inner margin 16, the style's
// stroke, shadow and rounding. With an open flag, a close button that
// clears it.
void dialog_frame(gui::Ui& ui, std::string_view title, Raise raise, const std::function<void()>& body,
                  bool* open = nullptr);

// "n." in monospace 12.5 accent, then the text at 12.5 wrapped in the row
// (in `width` when given: a window that sizes itself to its content has no
// row width to read before its first frame).
void numbered_step(gui::Ui& ui, int n, std::string_view text, float width = 0.0f);
// The 17 rows of the keyboard shortcuts in a grid of two columns 18 apart
// and rows 6 apart: key cells in monospace 12 accent, descriptions at 12.5
// in the text colour.
void shortcuts_table(gui::Ui& ui);
struct ShortcutRow {
  const char* key;
  bool key_translated;
  const char* description;
};
std::span<const ShortcutRow> shortcut_rows();

}  // namespace ui::dialogues
