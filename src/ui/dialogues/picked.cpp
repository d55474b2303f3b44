/*
 * Carries a chosen path from a picker thread back to the widget that asked for it. start_pick
 * files a fresh number under the widget and starts the thread with the same number; the thread
 * stores its result in PICKED_FILE under that number, and take_picked_file matches the two.
 * PICKED_FILE is the shared state, touched only under its lock.
 */
#include "ui/dialogues/picked.h"

#include <atomic>

#include "i18n/i18n.h"
#include "journal/plantage.h"
#include "ui/dialogues/file_dialog.h"

namespace ui::dialogues {

namespace {
std::atomic<std::uint64_t> pick_counter{0};

void pick(std::uint64_t number, const char* filter, std::vector<std::string> extensions) {
  platform::FileDialogSpec spec;
  spec.filter_name = i18n::tr(filter);
  spec.extensions = std::move(extensions);
  std::vector<std::string> paths = show_file_dialog(spec);
  if (!paths.empty()) store_picked(number, std::move(paths.front()));
}
}  // namespace

// fetch_add returns the value before the addition, hence the plus one. Relaxed order is enough
// because only uniqueness matters; the mutex orders the paths.
std::uint64_t next_pick_number() { return pick_counter.fetch_add(1, std::memory_order_relaxed) + 1; }

void store_picked(std::uint64_t number, std::string path) {
  std::lock_guard l(PICKED_FILE.lock);
  // Newest at the back, so trimming at the front drops the oldest: a 17th pick pushes out the
  // first.
  PICKED_FILE.files.emplace_back(number, std::move(path));
  while (PICKED_FILE.files.size() > kKeptPicks) PICKED_FILE.files.pop_front();
}

// Meant to be polled: while no pick matches, the pending number stays and a later call tries
// again. After a cancelled picker nothing ever matches, until a new request brings another number.
std::optional<std::string> take_picked_file(gui::Memory& memory, gui::Id widget) {
  const PendingPick* pending = memory.get<PendingPick>(widget);
  if (!pending) return std::nullopt;
  std::optional<std::string> path;
  {
    std::lock_guard l(PICKED_FILE.lock);
    auto& files = PICKED_FILE.files;
    for (auto it = files.begin(); it != files.end(); ++it)
      if (it->first == pending->number) {
        path = std::move(it->second);
        files.erase(it);
        break;
      }
  }
  if (path) memory.remove<PendingPick>(widget);
  return path;
}

void pick_image_thread(std::uint64_t number) { pick(number, "Images", {"png", "jpg", "jpeg", "webp"}); }
void pick_fonts_thread(std::uint64_t number) { pick(number, "Polices", {"ttf", "otf"}); }

namespace {
// The detached thread may outlive this call, so it gets copies of the number and the function, and
// never the widget memory.
void start_pick(gui::Memory& memory, gui::Id widget, void (*body)(std::uint64_t)) {
  const std::uint64_t n = next_pick_number();
  memory.insert_temp(widget, PendingPick{n});
  (void)journal::spawn_detached("selecteur", [n, body] { body(n); });
}
}  // namespace

void pick_image(gui::Memory& memory, gui::Id widget) { start_pick(memory, widget, pick_image_thread); }
void pick_fonts(gui::Memory& memory, gui::Id widget) { start_pick(memory, widget, pick_fonts_thread); }

}  // namespace ui::dialogues
