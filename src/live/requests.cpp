// The scene requests: everything that wants another scene goes through here;
// the automaton carries the request out.
#include <algorithm>
#include <cstring>

#include "core/rng.h"
#include "i18n/i18n.h"
#include "live/live.h"

namespace live {

namespace {

// Null matches nothing, not even another null, so a request without a reason does not count as
// manual.
bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// The first position of `text` in `list`.
std::optional<std::size_t> find_text(const std::vector<std::string>& list, const std::string& text) {
  auto it = std::find(list.begin(), list.end(), text);
  if (it == list.end()) return std::nullopt;
  return static_cast<std::size_t>(it - list.begin());
}

// Follows a scene by its text, not its position: index 2 of {a, b, c} becomes 0 in {c, a}. A scene
// that is gone gives no index, and a duplicated text gives its first position.
std::optional<std::size_t> remap(const std::vector<std::string>& old_list, const std::vector<std::string>& new_list,
                                 std::optional<std::size_t> index) {
  if (!index || *index >= old_list.size() || new_list.empty()) return std::nullopt;
  return find_text(new_list, old_list[*index]);
}

// Keeps the order of the indexes and drops those whose scene has gone, so the list may come out
// shorter.
void remap_all(const std::vector<std::string>& old_list, const std::vector<std::string>& new_list,
               std::vector<std::size_t>& indexes) {
  std::vector<std::size_t> out;
  out.reserve(indexes.size());
  for (std::size_t i : indexes) {
    if (i >= old_list.size()) continue;
    if (auto j = find_text(new_list, old_list[i])) out.push_back(*j);
  }
  indexes = std::move(out);
}

}  // namespace

// The newest request wins: it replaces the pending scene and ends what is left of the warm-up
// tour. style_at_switch is cleared here, so a caller that wants a style with this switch has to
// set it after the call.
void request_scene(Live& live, std::size_t index, const char* why) {
  live.warmup.clear();
  live.style_at_switch.reset();
  live.pending = index;
  live.manual = same(why, reason::MANUAL);
  live.phase = PHASE_LEAVE;
  live.since_change = 0.0f;
  live.reason = why;
}

void set_scenes(Live& live, std::vector<std::string> scenes) {
  // The old list must still be in place for these four lines, since they look up the old texts; it
  // is replaced last.
  live.current = remap(live.scenes, scenes, live.current);
  live.pending = remap(live.scenes, scenes, live.pending);
  remap_all(live.scenes, scenes, live.warmup);
  remap_all(live.scenes, scenes, live.bag);
  live.scenes = std::move(scenes);
}

void step_scene(Live& live, std::int32_t offset) {
  const std::size_t n = live.scenes.size();
  if (n == 0) return;
  const std::int64_t len = static_cast<std::int64_t>(n);
  const std::int64_t t = live.current ? static_cast<std::int64_t>(*live.current) + offset : 0;
  // The remainder takes the sign of t, hence the second turn: with 3 scenes, from 0 with offset
  // -1, -1 % 3 is -1, then -1 + 3 gives 2.
  const std::int64_t i = ((t % len) + len) % len;
  request_scene(live, static_cast<std::size_t>(i), reason::MANUAL);
}

void next_scene(Live& live, const char* why) {
  if (live.random) {
    random_scene(live, why);
    return;
  }
  const std::size_t n = live.scenes.size();
  if (n < 2) return;
  const std::size_t i = live.current ? (*live.current + 1) % n : 0;
  request_scene(live, i, why);
}

void random_style(Live& live) { live.fx_change_manual = true; }

void random_scene_and_style(Live& live) {
  if (live.scenes.size() < 2) {
    random_style(live);
    return;
  }
  random_scene(live, reason::MANUAL);
  live.fx_at_switch |= 2;
}

void toggle_automatic(Live& live) {
  live.automatic = !live.automatic;
  live.since_change = 0.0f;
}

// Draws from a bag of scenes not yet shown, so a scene does not come back before the bag is used
// up. Having at least two scenes means the refill leaves something to draw, which the modulo below
// needs.
void random_scene(Live& live, const char* why) {
  const std::size_t n = live.scenes.size();
  if (n < 2) return;
  std::erase_if(live.bag, [&](std::size_t i) { return i >= n || (live.current && i == *live.current); });
  if (live.bag.empty()) {
    for (std::size_t i = 0; i < n; ++i)
      if (!live.current || i != *live.current) live.bag.push_back(i);
  }
  core::XorShift32 step(live.rng);
  const std::uint32_t x = step.next();
  // The advanced state is stored back, otherwise the next draw would repeat this number.
  live.rng = step.state();
  const std::size_t k = x % live.bag.size();
  const std::size_t index = live.bag[k];
  // The last entry fills the hole; order in the bag has no meaning, as the position is drawn at
  // random.
  live.bag[k] = live.bag.back();
  live.bag.pop_back();
  request_scene(live, index, why);
}

std::string_view reason_label(std::string_view why) {
  static constexpr const char* KNOWN[] = {
      reason::DROP,    reason::BREAK,      reason::MANUAL,     reason::RETURN,   reason::VARIATION,
      reason::TIMER,   reason::TOO_SOON,   reason::UNREADABLE, reason::BUILD,    reason::PEAK,
      reason::SONG_BREAK, reason::MARKER,  reason::IN_TRANSITION,
  };
  for (const char* k : KNOWN)
    if (why == k) return i18n::tr(k);
  return why;
}

}  // namespace live
