#pragma once
// The LIVE section's last two blocks: "Enchaînement" (the start/stop button
// of the automatic sequencing with its status, the reactivity with its
// confirmation when it would drop the song's edits, the order, and the
// three hand changes), then the folding "Réglages avancés" (scene length,
// silence, the live style's own changes, the transition and, with
// KELVARO_DETAILS set, the details view of what the automaton hears).
//
//   if (ui::panneau_live::sequencing_block(ui, live, wave)) changed = true;
//   if (ui::panneau_live::advanced_settings(ui, live)) changed = true;
//
// Every control edits the show's working copies in live::Live; the project
// synchronisation carries them into the project.
#include <cstdint>
#include <string>
#include <utility>

#include "gui/ui.h"

namespace live {
struct Live;
}
namespace wave {
struct Wave;
}

namespace ui::panneau_live {

struct Status {
  std::string text;  // translated
  gui::Colour colour;
};
// "Prêt", "Écoute…", "Silence", "Attend le drop" or "En cours".
Status sequencing_status(const live::Live& live);
// The details view's word: "écoute…", "silence", "ça bouge", "calme" or "rupture".
Status details_state(const live::Live& live);

// One header row: the icon (17, accent), the title (semi 15.5), the status pill.
void section_header(gui::Ui& ui, std::string_view glyph, std::string_view title, std::string_view status,
                    gui::Colour colour);
// The rows of choices: `count` tiles `width` x `height`, `spacing` apart; true when the value changed.
bool reactivity_choice(gui::Ui& ui, float spacing, int count, std::uint8_t& value, float width, float height);
bool order_choice(gui::Ui& ui, float spacing, int count, bool& random, float width, float height);
// "Scène", "Style", "Les deux": the hand changes of the keys 1, 2 and 0.
bool change_now_buttons(gui::Ui& ui, float spacing, int count, live::Live& live, float width, float height);
// The details view's first row: the title and the state word.
void music_changes(gui::Ui& ui, std::string_view word, gui::Colour colour);

// The blocks; true when the show (or, for the first, the wave's answer) was written.
bool sequencing_block(gui::Ui& ui, live::Live& live, wave::Wave* wave);
bool advanced_settings(gui::Ui& ui, live::Live& live);

}  // namespace ui::panneau_live
