#pragma once
// The files the pickers brought back, for the widgets that opened them. A
// widget that opens a picker keeps a request number under its id in the
// widget memory; the picker thread leaves (number, path) among the finished
// picks (the 16 newest are kept, so an image and a font picked at about the
// same time both arrive); the widget claims its own with take_picked_file.
//
//   ui::dialogues::pick_image(ui.memory(), id);                 // a click
//   if (auto path = ui::dialogues::take_picked_file(ui.memory(), id)) use(*path);   // once
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "gui/memory.h"

namespace ui::dialogues {

struct PickedFiles {
  std::mutex lock;  // held for one read or one write only
  std::deque<std::pair<std::uint64_t, std::string>> files;  // oldest first
};
inline constexpr std::size_t kKeptPicks = 16;
// The program-wide finished picks.
inline PickedFiles PICKED_FILE;

// The request number a widget waits with, under its id in the widget memory.
struct PendingPick {
  std::uint64_t number = 0;
};

// A new request number: a program-wide counter plus one (the first is 1).
std::uint64_t next_pick_number();
// What a picker thread does with the user's choice (nothing on cancel).
void store_picked(std::uint64_t number, std::string path);

// The file picked for this widget's pending request, taken out once (the
// pending number goes with it); none otherwise.
std::optional<std::string> take_picked_file(gui::Memory& memory, gui::Id widget);

// Opens the image picker ("Images": png, jpg, jpeg, webp) for the widget on
// a thread of its own; a second click waits with the newer number.
void pick_image(gui::Memory& memory, gui::Id widget);
// The same with the font picker ("Polices": ttf, otf).
void pick_fonts(gui::Memory& memory, gui::Id widget);
// The picker threads' bodies (the font chooser starts the second with a
// number it took from next_pick_number).
void pick_image_thread(std::uint64_t number);
void pick_fonts_thread(std::uint64_t number);

}  // namespace ui::dialogues
