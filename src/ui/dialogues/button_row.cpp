/*
 * Draws the answer buttons of a dialog and turns clicks, Enter and Escape into the owner's bool
 * flags. Labels and looks come from a constant table indexed by Row, and the exceptions of single
 * rows are handled in button_row. Answers are raised here but not cleared, so the owner starts
 * them at false; only the step flag is lowered. Beside the rows stand the dialogs' window frame
 * and two text layouts, the numbered step and the shortcuts grid, which measure their texts first,
 * allocate one rectangle and then paint into it.
 */
#include "ui/dialogues/button_row.h"

#include <SDL.h>

#include <array>
#include <cmath>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/elements/look.h"

namespace ui::dialogues {

namespace {

namespace el = ui::elements;

// Labels are French texts shown through i18n::tr (their entries are in
// assets/i18n/divers.json and interface.json).
constexpr std::array<Member, kRows> kMembers = {{
    {"Supprimer", Look::Destructive, "Annuler", Look::Plain, nullptr},
    {"Rétablir", Look::Destructive, "Annuler", Look::Plain, nullptr},
    {"Oui", Look::Destructive, "Non", Look::Plain, nullptr},
    {"Changer", Look::Destructive, "Annuler", Look::Plain, nullptr},
    {"Envoyer le rapport", Look::Plain, "Ne pas envoyer", Look::Plain, nullptr},
    {"Fermer", Look::Plain, "Licences…", Look::Plain, nullptr},
    {"L'arrêter et le garder", Look::Accent, "Annuler", Look::Plain, "Quitter sans le garder…"},
    {"Quitter sans le garder", Look::Destructive, "Annuler", Look::Plain, nullptr},
    {"", Look::Destructive, "Annuler", Look::Plain, nullptr},
    {"Valider", Look::Plain, "Annuler", Look::Plain, nullptr},
    {"Actualiser", Look::Plain, "Annuler", Look::Plain, nullptr},
    {"Retirer", Look::Destructive, "Annuler", Look::Plain, nullptr},
    {"Récupérer", Look::Accent, "Plus tard", Look::Plain, "Supprimer…"},
    {"Supprimer", Look::Destructive, "Annuler", Look::Plain, nullptr},
    {"Copier", Look::Plain, "Annuler", Look::Plain, nullptr},
    {"Chercher dans un dossier…", Look::Plain, "Fermer", Look::Plain, nullptr},
}};

// A key goes through i18n::tr only when its flag is true, as for "Espace"; letters, arrows and
// Ctrl chords are shown as written. "Échap" stands twice because it has two roles, so a key does
// not identify a row. The size is written out: a row too many does not compile, while a missing
// one would leave null pointers, from which no string_view may be built.
constexpr std::array<ShortcutRow, 17> kShortcuts = {{
    {"→ / ←", false, "Scène suivante / précédente"},
    {"1", false, "Scène au hasard"},
    {"2", false, "Style au hasard"},
    {"0", false, "Scène et style au hasard"},
    {"A", false, "Enchaînement automatique"},
    {"E", false, "Enregistrer / arrêter l'enregistrement"},
    {"H", false, "Afficher l'habillage"},
    {"F", false, "Ouvrir la sortie plein écran"},
    {"Échap", true, "Fermer la sortie plein écran"},
    {"Espace", true, "Lecture / pause du morceau (dans le Studio : de la vidéo)"},
    {"Ctrl+Z / Ctrl+Y", false, "Annuler / rétablir"},
    {"Ctrl+C / Ctrl+V", false, "Copier / coller la scène"},
    {"Ctrl+S", false, "Enregistrer les réglages de la scène (Studio)"},
    {"P", false, "Pause de l'animation (Studio)"},
    {"Ctrl+K / Ctrl+M", false, "Associer des touches du clavier / un contrôleur MIDI"},
    {"Alt+clic maintenu", true, "Couper un instant un étage de l'image"},
    {"Échap", true, "Revenir en arrière (fermer un panneau, quitter le Studio)"},
}};

// Skips a null pointer, so button_row can give an answer without asking whether the owner wants
// it.
void set(bool* flag, bool v = true) {
  if (flag) *flag = v;
}

// In these rows the second button and Escape lower flags.step and leave flags.second alone, so an
// owner watching `second` hears nothing from them.
bool second_step(Row r) { return r == Row::QuitRecordingDiscard || r == Row::InterruptedDelete; }

}  // namespace

// The enum value is the index, unchecked: Row::DeleteItem reads entry 0 and Row::MissingFiles
// entry 15. The table must keep the order of Row, since an entry inserted in only one of them
// shifts the labels of the rows after it.
const Member& member(Row row) { return kMembers[static_cast<std::size_t>(row)]; }

std::span<const ShortcutRow> shortcut_rows() { return kShortcuts; }

void button_row(gui::Ui& ui, Row row, const Flags& flags, const Inputs& in) {
  const Member& m = member(row);
  // ShowRunning takes its label from the caller. It still passes through i18n::tr below, so the
  // caller gives the French text and not its translation.
  const std::string_view first_label = row == Row::ShowRunning ? in.confirm_label : std::string_view(m.first);
  // Only NamePrompt can have its first button disabled. The same value guards the click and the
  // Enter key, so neither confirms an empty name or one with an error shown.
  const bool first_enabled = row != Row::NamePrompt || (!in.trimmed_name.empty() && !in.error_shown);
  const bool draw_first = row != Row::MissingFiles || in.files_missing;
  bool c1 = false, c2 = false, c3 = false;
  // Scopes the button ids by row, so that the "Annuler" of two rows drawn in one frame stay
  // distinct.
  ui.push_id(gui::Id::of("ui::dialogues::button_row", static_cast<int>(row)));
  ui.row(ui.style().interact_size.y, false, [&] {
    if (draw_first) c1 = gui::button(ui, i18n::tr(first_label), button_look(m.first_look, first_enabled)).clicked;
    c2 = gui::button(ui, i18n::tr(m.second), button_look(m.second_look, true)).clicked;
    if (m.third) ui.row(0.0f, true, [&] { c3 = gui::button(ui, i18n::tr(m.third), button_look(Look::Plain, true)).clicked; });
  });
  ui.pop_id();

  // Clicks.
  if (c1 && first_enabled) set(flags.first);
  if (c2) {
    if (second_step(row)) set(flags.step, false);
    else set(flags.second);
    if (row == Row::About) set(flags.first);  // the notices open as the about window closes
  }
  if (c3) set(flags.third);
  // Enter in the name prompt, read without being consumed.
  if (row == Row::NamePrompt && first_enabled &&
      (ui.input().key_pressed(SDLK_RETURN) || ui.input().key_pressed(SDLK_KP_ENTER)))
    set(flags.first);

  // Escape stands for one button, asked only when that button was not clicked.
  if (row == Row::CrashNotice) return;
  // About is the row where Escape stands for the first button, "Fermer"; in the others it stands
  // for the second.
  const bool escape_button_clicked = row == Row::About ? c1 : c2;
  // CrashNotice has returned before this point, which leaves Escape to crash_report: it asks
  // dialog_escape itself after drawing the row.
  if (escape_button_clicked || !el::dialog_escape(ui)) return;
  // Escape does here what its button does. In About it raises only `first`, whereas a click on the
  // second button raises both flags.
  if (second_step(row)) set(flags.step, false);
  else if (row == Row::About) set(flags.first);
  else set(flags.second);
}

gui::ButtonLook button_look(Look l, bool enabled) {
  gui::ButtonLook b;
  b.enabled = enabled;
  switch (l) {
    case Look::Plain: break;
    case Look::Destructive:
      b.fill = el::kRed;
      b.text_colour = gui::Colour(255, 255, 255);
      b.hover_brightens = true;
      break;
    case Look::Accent:
      b.fill = el::kAccent;
      b.text_colour = el::kInk;
      b.hover_brightens = true;
      break;
  }
  return b;
}

void dialog_frame(gui::Ui& ui, std::string_view title, Raise raise, const std::function<void()>& body, bool* open) {
  gui::WindowSpec spec;
  spec.open = open;
  spec.title = std::string(title);
  // The enum's value is itself the distance: Question gives an offset of -60 and Information -40,
  // negative because y grows downwards.
  spec.anchor_offset = {0.0f, -static_cast<float>(static_cast<int>(raise))};
  spec.fill = gui::Colour(18, 18, 20);
  spec.margin = {16.0f, 16.0f};
  gui::window(ui, spec, body);
}

void numbered_step(gui::Ui& ui, int n, std::string_view text, float width) {
  const gui::TextStyle num{gui::Family::Mono, 12.5f, el::kAccent};
  const gui::TextStyle body{gui::Family::Ui, 12.5f, el::kText};
  const std::string label = std::to_string(n) + ".";
  const gui::Vec2 ns = ui.text_size(num, label);
  const float spacing = ui.style().item_spacing.x;
  const float row = width > 0.0f ? width : ui.available().x;
  // What is left for the text beside the number: a row of 440, a number 16 wide and a spacing of 8
  // give 416. The floor of 1 keeps the wrap width positive in a row narrower than the number and
  // its gap.
  const float wrap = std::fmax(row - ns.x - spacing, 1.0f);
  const gui::Vec2 ts = ui.text_size(body, text, wrap);
  const float h = std::fmax(ns.y, ts.y);
  // Takes the measured width of the text, not the whole row, and the height of the taller of the
  // two, so the next item clears a wrapped text.
  const gui::Rect r = ui.allocate({ns.x + spacing + ts.x, h});
  gui::Painter p = ui.painter();
  p.text({r.x0, r.y0}, label, num);
  p.text_wrapped({r.x0 + ns.x + spacing, r.y0}, text, body, wrap);
}

// The first pass resolves and measures the texts to find the column widths and total height, the
// second paints with the sizes kept in `cells`.
void shortcuts_table(gui::Ui& ui) {
  // The shortcuts dialog's grid: two columns 18 apart, rows 6 apart; laid
  // out as one block so the style's item spacing does not change it.
  constexpr float kAcross = 18.0f, kDown = 6.0f;
  const gui::TextStyle key{gui::Family::Mono, 12.0f, el::kAccent};
  const gui::TextStyle desc{gui::Family::Ui, 12.5f, el::kText};
  struct Cells {
    std::string_view k, d;
    gui::Vec2 ks, ds;
  };
  std::array<Cells, kShortcuts.size()> cells;
  float key_w = 0.0f, desc_w = 0.0f, height = 0.0f;
  for (std::size_t i = 0; i < kShortcuts.size(); ++i) {
    const ShortcutRow& r = kShortcuts[i];
    Cells& c = cells[i];
    c.k = r.key_translated ? i18n::tr(r.key) : std::string_view(r.key);
    c.d = i18n::tr(r.description);
    c.ks = ui.text_size(key, c.k);
    c.ds = ui.text_size(desc, c.d);
    key_w = std::fmax(key_w, c.ks.x);
    desc_w = std::fmax(desc_w, c.ds.x);
    // The gap comes before each row except the first, so 17 rows count 16 gaps, 96 in all.
    height += std::fmax(c.ks.y, c.ds.y) + (i ? kDown : 0.0f);
  }
  const gui::Rect block = ui.allocate({key_w + kAcross + desc_w, height});
  gui::Painter p = ui.painter();
  float y = block.y0;
  for (const Cells& c : cells) {
    // Both cells are centred in the row's height: a key 14 high in a row of 16 starts 1 lower than
    // the row.
    const float h = std::fmax(c.ks.y, c.ds.y);
    p.text({block.x0, y + (h - c.ks.y) * 0.5f}, c.k, key);
    p.text({block.x0 + key_w + kAcross, y + (h - c.ds.y) * 0.5f}, c.d, desc);
    y += h + kDown;
  }
}

}  // namespace ui::dialogues
