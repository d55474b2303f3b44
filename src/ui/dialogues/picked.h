#pragma once
// The file a picker brought back, for the widget that opened it. A widget
// that opens a picker keeps a request number under its id in the widget
// memory; the picker thread leaves (number, path) in the one program-wide
// slot; the widget claims it with ui::vignette_of.
//
//   const std::uint64_t n = ui::dialogues::next_pick_number();
//   memory.insert_temp(id, ui::dialogues::PendingPick{n});   // then start the picker with n
//   // picker thread: ui::dialogues::store_picked(n, chosen_path);
//   if (auto path = ui::vignette_of(memory, id)) use(*path);   // once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "gui/memory.h"

namespace ui::dialogues {

struct PickedFile {
  std::mutex lock;  // held for one read or one write only
  std::optional<std::pair<std::uint64_t, std::string>> file;
};
// The program-wide slot (a later pick replaces one not yet claimed).
inline PickedFile PICKED_FILE;

// The request number a widget waits with, under its id in the widget memory.
struct PendingPick {
  std::uint64_t number = 0;
};

// A new request number: a program-wide counter plus one.
std::uint64_t next_pick_number();
// What a picker thread does with the user's choice (nothing on cancel).
void store_picked(std::uint64_t number, std::string path);

}  // namespace ui::dialogues

namespace ui {

// The file picked for this widget's pending request, taken out of the slot
// once (the pending number goes with it); none otherwise.
std::optional<std::string> vignette_of(gui::Memory& memory, gui::Id widget);

}  // namespace ui
