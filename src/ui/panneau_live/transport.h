#pragma once
// The transport strip of a music file: play/pause and stop, the restore
// button with its question, the change-playlist question and the waiting
// animation shown while the song is analysed.
#include <string>

#include "gui/ui.h"

namespace audio {
struct Transport;
}
namespace project {
struct Project;
}
namespace wave {
struct Wave;
}

namespace ui::panneau_live {

// The round button (28 x 28 about its centre, disc of radius 13): play or
// pause by the transport's flag; a click inverts it.
void play_button(gui::Ui& ui, gui::Point centre, audio::Transport& t);
// A click stops and seeks to the loop's start (at least 0), else to 0.
void stop_button(gui::Ui& ui, gui::Point centre, audio::Transport& t, const wave::Wave& w);
// Enabled with an analysis and at least one edit on the song; a click
// raises the restore flag.
void restore_button(gui::Ui& ui, gui::Point centre, bool enabled);
// The two questions while their open state holds: the restore flag, then
// the wave's pending playlist change.
void strip_questions(gui::Ui& ui, wave::Wave& w, project::Project& project);
// Moving lines and "Analyse du morceau…" over the timeline's rectangle.
void waiting_animation(gui::Ui& ui, gui::Rect w);

// The strip's tooltip shown on its response (no-op for an empty text).
void strip_tooltip(gui::Ui& ui, const gui::Response& strip, const std::string& text);

}  // namespace ui::panneau_live
