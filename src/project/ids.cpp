/*
 * Makes textual ids from one atomic counter that several threads may advance at once. Each new id
 * takes the clock as a floor for the counter, steps to the next number, writes it in base 36 after
 * the prefix, and draws again while the caller's test finds the id taken. The two ensure functions
 * use this to fill in absent ids and part repeated ones.
 */
#include "project/ids.h"

#include <chrono>
#include <set>

namespace project {

namespace {

// Atomic maximum: the counter's value after raising it to at least `v`.
std::uint64_t raise_to(std::uint64_t v) {
  std::uint64_t cur = ID_COUNTER.load(std::memory_order_relaxed);
  while (cur < v) {
    // A failed exchange reloads `cur`, so the loop ends either by storing `v` or on finding that
    // the counter already stands at least that high.
    if (ID_COUNTER.compare_exchange_weak(cur, v, std::memory_order_acq_rel, std::memory_order_relaxed))
      return v;
  }
  return cur;
}

// The next number strictly above `n` that nobody else took: raising the
// counter to n + 1 gives n + 1 unless another thread went further, in which
// case we take a fresh step from where it stands.
std::uint64_t step_after(std::uint64_t n) {
  std::uint64_t cur = ID_COUNTER.load(std::memory_order_relaxed);
  while (true) {
    // With n = 1005, a counter at 1000 gives 1006 and one at 1010 gives 1011. Only one thread can
    // swap a given value, so two callers do not get the same number.
    const std::uint64_t base = cur > n ? cur : n;
    const std::uint64_t want = base + 1;
    if (ID_COUNTER.compare_exchange_weak(cur, want, std::memory_order_acq_rel, std::memory_order_relaxed))
      return want;
  }
}

template <class F>
std::string make_id(std::string_view prefix, F&& is_taken) {
  std::uint64_t n = raise_to(clock_millis());
  while (true) {
    const std::uint64_t c = step_after(n);
    std::string id(prefix);
    id += base36(c);
    if (!is_taken(id)) return id;
    n = c;
  }
}

template <class T>
std::string new_id_over(std::string_view prefix, const std::vector<T>& records) {
  return make_id(prefix, [&](const std::string& id) {
    for (const T& r : records)
      if (r.id == id) return true;
    return false;
  });
}

}  // namespace

std::string base36(std::uint64_t n) {
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  if (n == 0) return "0";
  // The largest 64-bit number takes 13 base-36 digits, so 16 places are enough. Digits come out
  // lowest first and are written from the end: 71 gives "z" (35), then "1", hence "1z".
  char buf[16];
  int i = 16;
  while (n) {
    buf[--i] = digits[n % 36];
    n /= 36;
  }
  return std::string(buf + i, buf + 16);
}

std::uint64_t clock_millis() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // A negative count cast to unsigned would become huge, and the counter, which only rises, would
  // stay up there.
  return ms <= 0 ? 1 : static_cast<std::uint64_t>(ms);
}

std::uint64_t next_number(std::uint64_t now_ms) { return step_after(raise_to(now_ms)); }
std::uint64_t next_number() { return next_number(clock_millis()); }

std::string new_id(std::string_view prefix, const std::vector<std::string>& taken) {
  return make_id(prefix, [&](const std::string& id) {
    for (const std::string& t : taken)
      if (t == id) return true;
    return false;
  });
}

std::string new_scene_id(const std::vector<SceneDef>& scenes) { return new_id_over("s", scenes); }
std::string new_style_id(const std::vector<StyleDef>& styles) { return new_id_over("st", styles); }
std::string new_playlist_id(const std::vector<PlaylistDef>& playlists) { return new_id_over("p", playlists); }
std::string new_habillage_id(const std::vector<Habillage>& habillages) { return new_id_over("h", habillages); }

// Takes the bare vector, so a LayerList has to be passed through edit(), which draws a new
// revision even when no id changes.
bool ensure_layer_ids(std::vector<Calque>& calques) {
  // `all` also holds the ids of layers still to be visited, so a fresh id cannot collide with a
  // later one; `seen` decides who keeps a repeated id. For "c1", "", "c1" the first stays and the
  // other two get new ids.
  std::set<std::string> all;
  for (const Calque& c : calques) all.insert(c.id);
  std::set<std::string> seen;
  bool changed = false;
  for (Calque& c : calques) {
    if (!c.id.empty() && seen.insert(c.id).second) continue;
    std::string id = make_id("c", [&](const std::string& cand) { return all.count(cand) != 0; });
    all.insert(id);
    seen.insert(id);
    c.id = std::move(id);
    changed = true;
  }
  return changed;
}

bool ensure_effect_ids(std::vector<EffectDef>& effects) {
  std::set<std::string> all;
  for (const EffectDef& e : effects)
    if (e.id) all.insert(*e.id);
  std::set<std::string> seen;
  bool changed = false;
  for (EffectDef& e : effects) {
    // The id is optional here: its absence, not an empty text, marks it as missing.
    if (e.id && seen.insert(*e.id).second) continue;
    std::string id = make_id("e", [&](const std::string& cand) { return all.count(cand) != 0; });
    all.insert(id);
    seen.insert(id);
    e.id = std::move(id);
    changed = true;
  }
  return changed;
}

}  // namespace project
