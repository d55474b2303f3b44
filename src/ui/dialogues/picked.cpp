#include "ui/dialogues/picked.h"

#include <atomic>

namespace ui::dialogues {

namespace {
std::atomic<std::uint64_t> pick_counter{0};
}  // namespace

std::uint64_t next_pick_number() { return pick_counter.fetch_add(1, std::memory_order_relaxed) + 1; }

void store_picked(std::uint64_t number, std::string path) {
  std::lock_guard l(PICKED_FILE.lock);
  PICKED_FILE.file.emplace(number, std::move(path));
}

}  // namespace ui::dialogues

namespace ui {

std::optional<std::string> vignette_of(gui::Memory& memory, gui::Id widget) {
  const dialogues::PendingPick* pending = memory.get<dialogues::PendingPick>(widget);
  if (!pending) return std::nullopt;
  std::optional<std::string> path;
  {
    std::lock_guard l(dialogues::PICKED_FILE.lock);
    auto& slot = dialogues::PICKED_FILE.file;
    if (slot && slot->first == pending->number) {
      path = std::move(slot->second);
      slot.reset();
    }
  }
  if (path) memory.remove<dialogues::PendingPick>(widget);
  return path;
}

}  // namespace ui
