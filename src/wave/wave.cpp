/*
 * Follows the playing song once a frame: starts its analysis on a detached thread, picks section
 * breaks from the published result and the project's markers, and fires the scene and style
 * changes tied to those breaks as the play position passes them. The edit functions write to the
 * song's entry in the project, and `update` copies that entry into `w.markers` each frame. A
 * difference in the added or removed breaks clears `chosen_with`, which makes `choose_breaks` run
 * again. A change of reactivity or playlist that would cost the user markers is put back and held
 * as a request until an answer comes in. Lists of breaks are kept ascending in total order,
 * because the binary searches here depend on it.
 */
#include "wave/wave.h"

#include <algorithm>
#include <exception>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <thread>
#include <variant>

#include <spdlog/spdlog.h>

#include "chemins/chemins.h"
#include "core/json/record.h"
#include "core/json/value.h"
#include "core/num.h"
#include "core/utf8.h"
#include "journal/plantage.h"
#include "project/style_ops.h"

namespace wave {

namespace fs = std::filesystem;

namespace {

constexpr float SAME_BREAK = 0.05f;    // two break times closer than this are one break
constexpr float BELONGS = 0.3f;        // a timed change belongs to a break closer than this
constexpr float THIN = 0.1f;           // chosen breaks closer than this collapse
constexpr float EDGE = 1.5f;           // no detected break this close to either end
constexpr std::int64_t SNAP_REACH = 20;  // frames on either side

// Plain < is no valid ordering for a sort or a binary search once a NaN is in the list; the total
// order gives NaN a place too and puts -0 before +0.
bool total_less(float a, float b) { return total_order_key(a) < total_order_key(b); }

// Stable, so triggers with equal times keep their order and the searches that take the first match
// keep finding the same one.
void sort_triggers(std::vector<Declencheur>& ds) {
  std::stable_sort(ds.begin(), ds.end(),
                   [](const Declencheur& a, const Declencheur& b) { return total_less(a.t, b.t); });
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The parameters a choice was made with, floats compared bit for bit (so a
// NaN setting does not make every frame choose again).
bool same_choice(const ChosenWith& a, const ChosenWith& b) {
  return same_bits(a.threshold, b.threshold) && same_bits(a.spacing, b.spacing) && a.song == b.song;
}

// Removed breaks count as well: a song whose only edit is a removal still has something to lose
// when the reactivity changes.
bool has_markers(const Morceau& m) {
  return !m.ajouts.empty() || !m.retraits.empty() || !m.declencheurs.empty();
}

bool same_floats(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](float x, float y) { return x == y; });
}

std::optional<std::size_t> playlist_index(const Project& project, const std::string& id) {
  for (std::size_t i = 0; i < project.playlists.size(); ++i) {
    if (project.playlists[i].id == id) return i;
  }
  return std::nullopt;
}

// Whether some break of the ascending list lies closer than `reach` to t.
bool near_break(const std::vector<float>& breaks, float t, float reach) {
  // The first break not below t and the one before it are the only ones that can be nearest. With
  // breaks 10 and 20 and reach 0.3, t = 19.8 matches 20 through the first test and t = 20.1
  // matches it through the second.
  auto it = std::lower_bound(breaks.begin(), breaks.end(), t, total_less);
  if (it != breaks.end() && std::fabs(*it - t) < reach) return true;
  if (it != breaks.begin() && std::fabs(*std::prev(it) - t) < reach) return true;
  return false;
}

// All or nothing: a single element that is not a usable number refuses the whole list.
std::optional<std::vector<float>> number_list(const core::json::Value& v) {
  const auto* arr = v.if_array();
  if (!arr) return std::nullopt;
  std::vector<float> out;
  out.reserve(arr->size());
  for (const auto& e : *arr) {
    double d = 0.0;
    if (!e.number(d)) return std::nullopt;
    // A time beyond the 32-bit range would reach the project file as a
    // number no reader takes back: such a record is not of our form.
    const auto f = static_cast<float>(d);
    if (!std::isfinite(f)) return std::nullopt;
    out.push_back(f);
  }
  return out;
}

// Accepts two forms: an object with optional "ajouts" and "retraits", or an array of at most two
// lists, added breaks first. [[12.5], [30]] adds 12.5 and removes 30. A malformed part refuses the
// record, while {} and [] give empty edits, which `take_old_edits` then ignores.
std::optional<OldEdits> read_old_record(const core::json::Value& v) {
  OldEdits out;
  if (const auto* obj = v.if_object()) {
    if (const auto* a = obj->find("ajouts")) {
      auto l = number_list(*a);
      if (!l) return std::nullopt;
      out.ajouts = std::move(*l);
    }
    if (const auto* r = obj->find("retraits")) {
      auto l = number_list(*r);
      if (!l) return std::nullopt;
      out.retraits = std::move(*l);
    }
    return out;
  }
  if (const auto* arr = v.if_array()) {
    if (arr->size() > 2) return std::nullopt;
    if (arr->size() >= 1) {
      auto l = number_list((*arr)[0]);
      if (!l) return std::nullopt;
      out.ajouts = std::move(*l);
    }
    if (arr->size() == 2) {
      auto l = number_list((*arr)[1]);
      if (!l) return std::nullopt;
      out.retraits = std::move(*l);
    }
    return out;
  }
  return std::nullopt;
}

std::optional<std::string> read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

}  // namespace

// ---------------------------------------------------------------- edits

Morceau& markers_entry(Wave& w, Project& project) {
  // Set even when the entry already exists, since callers ask for it in order to write to it. Do
  // any early return before calling this, or an edit that changes nothing marks the project
  // modified.
  project.modified = true;
  auto it = project.reperes.find(w.key);
  if (it != project.reperes.end()) return it->second;
  Morceau m;
  m.nom = core::utf8::sanitize(fs::path(w.song).filename().string());
  return project.reperes.emplace(w.key, std::move(m)).first->second;
}

// Moves a time to the strongest onset within 20 frames (0.4 s) on either side. For 10.0 s the
// window is frames 480 to 520; if frame 507 is strongest the result is 10.14 s.
float snap_to_onset(const std::vector<float>& onset, float time) {
  const std::int64_t i = core::sat_cast<std::int64_t>(time / FRAME_SECONDS);
  const auto n = static_cast<std::int64_t>(onset.size());
  // Saturating window bounds: i may sit at either end of the 64-bit range.
  const std::int64_t lo = std::max<std::int64_t>(0, i < std::numeric_limits<std::int64_t>::min() + SNAP_REACH ? 0 : i - SNAP_REACH);
  const std::int64_t hi = std::min<std::int64_t>(n - 1, i > std::numeric_limits<std::int64_t>::max() - SNAP_REACH ? n - 1 : i + SNAP_REACH);
  std::optional<std::int64_t> best;
  for (std::int64_t f = lo; f <= hi; ++f) {
    // >= lets the later of equal frames win, so on a flat stretch the result is the last frame of
    // the window.
    if (!best || total_order_key(onset[static_cast<std::size_t>(f)]) >= total_order_key(onset[static_cast<std::size_t>(*best)])) best = f;
  }
  // Reached with an empty onset curve, or when the time lies so far past the end that the window
  // holds no frame.
  if (!best) return time;
  return static_cast<float>(*best) * FRAME_SECONDS;
}

// Moves a break and the timed changes attached to it. An added break is changed in place; a
// detected one cannot be, so it is noted as removed at its old time and added at the new one.
// Moving a detected break from 30 to 42 puts 30 in `retraits` and 42 in `ajouts`, and the next
// choice drops the candidate near 30.
void move_rupture(Wave& w, Project& project, float from, float to, bool exact) {
  // A break that is not a number cannot be recorded: the project file could
  // not be read back.
  if (!std::isfinite(from)) return;
  const auto a = shared_analysis(*w.analysis, w.song);
  if (!a) return;
  const float duration = static_cast<float>(a->frames.size()) * FRAME_SECONDS;
  float t = core::clamp_f(to, 0.0f, duration);
  if (!exact) t = snap_to_onset(a->onset, t);
  // Tested after snapping, which can bring the time back to where it started, and before
  // `markers_entry`, so that a move of no effect leaves the project unmodified.
  if (std::fabs(t - from) < SAME_BREAK) return;
  Morceau& entry = markers_entry(w, project);
  auto added = std::find_if(entry.ajouts.begin(), entry.ajouts.end(),
                            [&](float x) { return std::fabs(x - from) < SAME_BREAK; });
  if (added != entry.ajouts.end()) {
    *added = t;
  } else {
    entry.retraits.push_back(from);
    entry.ajouts.push_back(t);
  }
  for (Declencheur& d : entry.declencheurs) {
    if (std::fabs(d.t - from) < BELONGS) d.t = t;
  }
  sort_triggers(entry.declencheurs);
}

// Sets or clears one side of the first trigger within 0.3 s of the time, creating it if there is
// none. No id clears that side, and a trigger left with neither side is erased. An empty string is
// still an id here and is kept; `fire_trigger` gives it its own meaning.
void set_trigger(Wave& w, Project& project, float time, Side side, std::optional<std::string> id) {
  // A time that is not a number would be stored as such and make the
  // project file unreadable.
  if (!std::isfinite(time)) return;
  Morceau& entry = markers_entry(w, project);
  auto& ds = entry.declencheurs;
  std::size_t k = 0;
  while (k < ds.size() && !(std::fabs(ds[k].t - time) < BELONGS)) ++k;
  if (k == ds.size()) ds.push_back(Declencheur{time, std::nullopt, std::nullopt});
  if (side == Side::Scene)
    ds[k].scene = std::move(id);
  else
    ds[k].style = std::move(id);
  ds.erase(std::remove_if(ds.begin(), ds.end(), [](const Declencheur& d) { return !d.scene && !d.style; }),
           ds.end());
  sort_triggers(ds);
}

// Clears the copy and `chosen_with` along with the project entry, so when `reactivity_question`
// calls this the breaks are chosen afresh later in the same update.
void reset_markers(Wave& w, Project& project) {
  if (project.reperes.erase(w.key) > 0) project.modified = true;
  w.markers = Morceau{};
  w.chosen_with.reset();
}

// Applies a scene and a style together where it can: if the scene really has to change, the style
// waits for that switch, otherwise it is applied at once. An unknown scene, or one already shown
// or pending, leaves only the style to apply.
void fire_trigger(live::Live& live, const Project& project, const std::optional<std::string>& scene,
                  const std::optional<std::string>& style) {
  live::StyleChange resolved;  // absent: the style stays as it is
  if (style) {
    if (style->empty()) {
      // The outer optional is set and the inner one empty: a change to no style id, as opposed to
      // an absent `resolved`, which changes nothing.
      resolved = std::optional<std::string>{};
    } else if (const project::PlaylistDef* pl = project::active_playlist(project)) {
      if (std::find(pl->styles.begin(), pl->styles.end(), *style) != pl->styles.end()) {
        resolved = std::optional<std::string>{*style};
      }
    }
    // Without any playlist no style id can be checked: the style stays.
  }
  if (scene) {
    const std::string wanted = "scene:" + *scene;
    auto it = std::find(live.scenes.begin(), live.scenes.end(), wanted);
    if (it != live.scenes.end()) {
      const auto index = static_cast<std::size_t>(it - live.scenes.begin());
      if (live.shown_or_pending() != index) {
        live::request_scene(live, index, live::reason::MARKER);
        // Assigned even when absent, so a style held for an earlier request does not go along with
        // this scene.
        live.style_at_switch = std::move(resolved);
        return;
      }
    }
  }
  if (!resolved) return;
  live.style_at_switch.reset();
  live.style_now = std::move(resolved);
}

// ---------------------------------------------------------------- choice

std::vector<float> choose_breaks(const TrackAnalysis& a, const Morceau& markers, float threshold,
                                 float spacing) {
  std::vector<float> out;
  if (a.candidates.empty()) {
    // Only the added breaks; kept in ascending order like every other list
    // of breaks, since the crossing and seek logic rely on it.
    out = markers.ajouts;
    std::stable_sort(out.begin(), out.end(), total_less);
    return out;
  }
  // The third strongest candidate is the yardstick (the weakest when there are fewer than three),
  // so one or two exceptional peaks do not push the bar out of reach of the others.
  const std::size_t ref = std::min<std::size_t>(2, a.candidates.size() - 1);
  const float r = a.candidates[ref].strength;
  // A higher threshold factor lowers the bar: 1.0 asks for about 0.43 of the reference strength,
  // 1.5 for 0.35 and 2.2 for about 0.23. From 3.3 on it stays at 0.05.
  const float theta = std::fmax(0.6f - 0.25f * threshold / 1.5f, 0.05f) * r;
  const auto d = core::sat_cast<std::uint64_t>(spacing / FRAME_SECONDS);
  std::vector<std::uint64_t> taken;
  // Greedy choice from the strongest down, so the first candidate under the bar ends the loop.
  // With 8 s of spacing d is 400 frames: after frame 1000 is taken, 1300 is refused for being 300
  // away, and 1500 is taken because a refused candidate blocks nothing.
  for (const Candidate& c : a.candidates) {
    if (c.strength < theta) break;
    const bool spaced = std::all_of(taken.begin(), taken.end(), [&](std::uint64_t f) {
      // The frames are unsigned, so the smaller is taken from the larger to keep the difference
      // from wrapping.
      const std::uint64_t dist = f > c.frame ? f - c.frame : c.frame - f;
      return dist >= d;
    });
    if (spaced) taken.push_back(c.frame);
  }
  const float duration = static_cast<float>(a.frames.size()) * FRAME_SECONDS;
  std::vector<float> removed = markers.retraits;
  // `retraits` is in the order of the edits, and `near_break` needs ascending order.
  std::sort(removed.begin(), removed.end(), total_less);
  for (std::uint64_t f : taken) {
    const float t = snap_to_onset(a.onset, static_cast<float>(f) * FRAME_SECONDS);
    // Checked after snapping, which can shift a break by up to 0.4 s. A song of 3 s or less gets
    // no detected break at all.
    if (!(t > EDGE && t < duration - EDGE)) continue;
    if (near_break(removed, t, BELONGS)) continue;
    out.push_back(t);
  }
  // Added breaks skip the strength, spacing, edge and removal tests. That is what keeps a break
  // moved from 30 to 30.2, although 30.2 lies within reach of the removed 30.
  out.insert(out.end(), markers.ajouts.begin(), markers.ajouts.end());
  std::stable_sort(out.begin(), out.end(), total_less);
  std::vector<float> thinned;
  thinned.reserve(out.size());
  for (float t : out) {
    // Compares with the last break kept, not the last one seen: of 10.00, 10.06 and 10.12 only
    // 10.06 is dropped.
    if (!thinned.empty() && t - thinned.back() < THIN) continue;
    thinned.push_back(t);
  }
  return thinned;
}

std::optional<OldEdits> parse_old_edits(std::string_view text, const std::string& key,
                                        const std::string& path) {
  auto tree = core::json::parse(text);
  if (!tree.ok()) return std::nullopt;
  const auto* root = tree->if_object();
  if (!root) return std::nullopt;
  const core::json::Value* rec = root->find(key);
  if (!rec) rec = root->find(path);
  if (!rec) return std::nullopt;
  return read_old_record(*rec);
}

// ---------------------------------------------------------------- update

namespace {

void take_old_edits(Wave& w, Project& project, const std::string& path) {
  const fs::path file = w.ruptures_file.empty() ? chemins::ruptures_file() : w.ruptures_file;
  const auto text = read_text(file);
  if (!text) return;
  const auto old = parse_old_edits(*text, w.key, path);
  // Returns before `markers_entry`, so finding no old edits neither creates an entry nor marks the
  // project modified.
  if (!old || (old->ajouts.empty() && old->retraits.empty())) return;
  Morceau& entry = markers_entry(w, project);
  entry.ajouts = old->ajouts;
  entry.retraits = old->retraits;
}

// `w.reactivity` is the accepted value and `live.reactivity` the one that may have been changed
// since. Going from 1 to 2 on a song with markers puts live back to 1 and stores 2 as the request.
// A yes then applies 2 and wipes the markers; a no only forgets the request. Without markers the
// new value is accepted at once.
void reactivity_question(Wave& w, live::Live& live, Project& project) {
  if (const auto answer = std::exchange(w.reactivity_answer, std::nullopt)) {
    if (*answer && w.reactivity_request) {
      live.reactivity = *w.reactivity_request;
      w.reactivity = *w.reactivity_request;
      reset_markers(w, project);
    }
    w.reactivity_request.reset();
  }
  if (!w.reactivity) {
    w.reactivity = live.reactivity;
  } else if (*w.reactivity != live.reactivity) {
    if (has_markers(w.markers)) {
      w.reactivity_request = live.reactivity;
      live.reactivity = *w.reactivity;
    } else {
      w.reactivity = live.reactivity;
    }
  }
}

void playlist_question(Wave& w, live::Live& live, Project& project) {
  if (const auto answer = std::exchange(w.playlist_answer, std::nullopt)) {
    if (w.pending_playlist) {
      if (*answer) {
        if (const auto k = playlist_index(project, *w.pending_playlist)) {
          project.active = *k;
          live.current.reset();
          // Only the timed changes go; added and removed breaks stay. `w.markers` was copied from
          // the project earlier in this update and is read again by `fire_crossings`, so both must
          // be cleared.
          markers_entry(w, project).declencheurs.clear();
          w.markers.declencheurs.clear();
          w.playlist = *w.pending_playlist;
        }
      }
      w.pending_playlist.reset();
    }
  }
  const project::PlaylistDef* active = project::active_playlist(project);
  if (!active) {
    // A project without playlists: nothing to follow or to hold back.
    w.playlist.reset();
    w.pending_playlist.reset();
    return;
  }
  if (!w.playlist) {
    w.playlist = active->id;
  } else if (*w.playlist != active->id) {
    const auto k = playlist_index(project, *w.playlist);
    // If the former playlist no longer exists there is nothing to go back to, and the new one is
    // accepted without a question.
    if (k && !w.markers.declencheurs.empty()) {
      w.pending_playlist = active->id;
      project.active = *k;
    } else {
      w.playlist = active->id;
    }
  }
}

// Compares the position with that of the previous frame. A forward step under 0.5 s is normal
// playback and fires each break in (q, p]; a break at exactly p fires now and not again next
// frame, when p has become q. Any other move of more than 0.05 s counts as a jump.
void fire_crossings(Wave& w, live::Live& live, const Project& project, float p) {
  const float q = w.last_position;
  const auto& ds = w.markers.declencheurs;
  if (p > q && p - q < 0.5f) {
    auto it = std::upper_bound(w.ruptures.begin(), w.ruptures.end(), q, total_less);
    for (; it != w.ruptures.end() && *it <= p; ++it) {
      const float b = *it;
      if (!(q < b)) continue;
      auto d = std::find_if(ds.begin(), ds.end(), [&](const Declencheur& x) { return std::fabs(x.t - b) < BELONGS; });
      if (d != ds.end())
        fire_trigger(live, project, d->scene, d->style);
      else
        live.rupture_hit = true;
    }
  } else if (std::fabs(p - q) > SAME_BREAK) {
    std::optional<std::string> scene, style;
    // After a jump, restores what the triggers up to p would have left. Scene and style are
    // tracked apart: with a scene at 10 s and a style at 40 s, landing at 50 s applies both. The
    // list is ascending, so later triggers overwrite earlier ones.
    for (const Declencheur& d : ds) {
      if (!(d.t <= p + 0.01f)) continue;
      // A trigger whose break is no longer among the chosen ones stays silent, as it does in
      // normal playback, where only chosen breaks are walked.
      if (!near_break(w.ruptures, d.t, BELONGS)) continue;
      if (d.scene) scene = d.scene;
      if (d.style) style = d.style;
    }
    fire_trigger(live, project, scene, style);
  }
  w.last_position = p;
}

void sound_history(Wave& w, const Bands& bands, const Engine& engine, float delta) {
  if (engine.live && engine.live->load() && engine.tap) {
    std::vector<Frame> fresh;
    {
      // The lock covers only the copying of the levels; the history is built after it is released.
      std::lock_guard lock(engine.tap->mutex);
      engine.tap->levels_since(w.levels_seen, fresh);
    }
    const std::size_t k = fresh.size();
    for (std::size_t i = 0; i < k; ++i) {
      const Frame& f = fresh[i];
      // The newest level is stamped with the present time and the others 20 ms apart before it:
      // three fresh levels get now - 0.04, now - 0.02 and now.
      const float j = static_cast<float>(k - 1 - i);
      // The peak rises at once and fades by a constant factor per level, halving in about 3000
      // levels, or 60 s. The floor keeps it above zero.
      w.history_peak = std::fmax(std::fmax(f.total, w.history_peak * 0.999769f), 0.001f);
      w.history.push_back({w.now - j * FRAME_SECONDS, f.total, f.low, f.mid, f.high});
    }
  } else {
    w.history_peak = 0.0f;
    // A stalled or broken clock must not flood the history: at most the 21 s
    // it keeps are caught up.
    if (std::isfinite(delta) && delta > 0.0f) w.history_clock += delta;
    w.history_clock = std::fmin(w.history_clock, static_cast<float>(HISTORY_SECONDS));
    const float top = std::fmax(std::fmax(bands.bass_raw, bands.mid_raw), bands.high_raw);
    // Turns uneven frame times into one entry per 20 ms. A frame of 0.05 s adds two entries and
    // leaves 0.01 s on the clock for the next.
    while (w.history_clock >= FRAME_SECONDS) {
      w.history_clock -= FRAME_SECONDS;
      w.history.push_back({w.now, top, bands.bass_raw, 0.8f * bands.mid_raw, 0.6f * bands.high_raw});
    }
  }
  while (!w.history.empty() && w.now - w.history.front().time > static_cast<float>(HISTORY_SECONDS)) {
    w.history.pop_front();
  }
}

}  // namespace

void update(Wave& w, live::Live& live, const Bands& bands, const Engine& engine, Project& project,
            FrameTime time) {
  // 1.
  w.now = time.elapsed;
  live.ruptures.reset();

  // 2. Follow the song.
  std::shared_ptr<const TrackAnalysis> a;
  std::string path;
  if (const auto* file = std::get_if<audio::File>(&engine.source)) {
    path = core::utf8::sanitize(file->path.string());
    // One launch per change of path. A failed start also leaves `requested` set, so it is not
    // tried again on every frame.
    if (!w.requested || *w.requested != path) {
      w.requested = path;
      const std::uint64_t gen = w.generation->fetch_add(1) + 1;
      try {
        if (w.launch) {
          w.launch(path, gen);
        } else {
          // The detached thread may outlive `w`, so it gets its own references and copies instead
          // of a reference to `w`.
          auto analysis = w.analysis;
          auto generation = w.generation;
          auto options = w.options;
          if (!journal::spawn_detached("analyse-morceau", [path, analysis, generation, gen, options] {
                analysis_thread(path, analysis, generation, gen, options);
              }))
            spdlog::error("analyse du morceau : démarrage impossible ({})", path);
        }
      } catch (const std::exception& e) {
        // No thread to be had: the song stays without analysis until it is
        // chosen again, like a song ffmpeg cannot read.
        spdlog::error("analyse du morceau : démarrage impossible ({}) : {}", path, e.what());
      }
    }
    a = shared_analysis(*w.analysis, path);
  }

  Transport* transport = engine.transport.get();
  if (a) {
    // 4. Play position.
    float p = 0.0f;
    if (transport) {
      // A rate of 0 is replaced by 1 to avoid dividing by zero.
      const std::uint64_t rate = transport->rate.load();
      p = static_cast<float>(transport->position.load() / static_cast<double>(rate == 0 ? 1 : rate));
    }
    // 5. A new song to show.
    if (w.song != path || w.key != a->key) {
      w.song = path;
      w.key = a->key;
      w.chosen_with.reset();
      // With the accepted reactivity and playlist cleared, the two question functions adopt the
      // present values for the new song without asking.
      w.reactivity.reset();
      w.reactivity_request.reset();
      w.playlist.reset();
      w.pending_playlist.reset();
      w.zoom.reset();
      w.loop_region.reset();
      // Starting from the present position makes the first comparison see no movement, so neither
      // a crossing nor a jump is detected.
      w.last_position = p;
    }
    // 6. Older markers, once per project and song.
    const Lookup lookup{project.serial, w.key};
    // While project and song stay the same the old file is not consulted again, so markers the
    // user has reset do not come back from it.
    if (!w.lookup || !(*w.lookup == lookup)) {
      w.lookup = lookup;
      if (project.reperes.find(w.key) == project.reperes.end()) take_old_edits(w, project, path);
    }
    // 7. Markers copy.
    Morceau copy;
    if (auto it = project.reperes.find(w.key); it != project.reperes.end()) copy = project::prune_triggers(project, it->second);
    // Timed changes are left out of the comparison because they play no part in choosing breaks.
    if (!same_floats(copy.ajouts, w.markers.ajouts) || !same_floats(copy.retraits, w.markers.retraits)) {
      w.chosen_with.reset();
    }
    w.markers = std::move(copy);
    // 8, 9. The questions.
    reactivity_question(w, live, project);
    playlist_question(w, live, project);
    // 10. Choice parameters.
    const std::uint8_t r = std::min<std::uint8_t>(live.reactivity, 2);
    static constexpr float THRESHOLD[3] = {1.0f, 1.5f, 2.2f};
    static constexpr float SPACING[3] = {8.0f, 6.0f, 4.0f};
    const float t = THRESHOLD[r];
    const float s = live.auto_length ? SPACING[r] : std::round(live.min_gap);
    // 11. Choose the breaks.
    const ChosenWith with{t, s, path};
    if (!w.chosen_with || !same_choice(*w.chosen_with, with)) {
      w.ruptures = choose_breaks(*a, w.markers, t, s);
      w.chosen_with = with;
    }
    // 12.
    live.ruptures = static_cast<std::uint32_t>(std::min<std::size_t>(w.ruptures.size(), UINT32_MAX));
    // 13. The loop.
    if (transport) {
      if (w.loop_region) {
        transport->loop_start.store(static_cast<double>(w.loop_region->start));
        transport->loop_end.store(static_cast<double>(w.loop_region->end));
      } else {
        // No loop: both bounds none (NaN with all bits set).
        transport->loop_start.store(std::nullopt);
        transport->loop_end.store(std::nullopt);
      }
    }
    // 14. Timed changes.
    fire_crossings(w, live, project, p);
  } else {
    // 15.
    w.reactivity.reset();
    w.reactivity_request.reset();
    w.playlist.reset();
    w.pending_playlist.reset();
    if (transport) {
      transport->loop_start.store(std::nullopt);
      transport->loop_end.store(std::nullopt);
    }
  }

  // 16. Sound history.
  sound_history(w, bands, engine, time.delta);

  // 17. Scene changes.
  if (const auto reason = std::exchange(live.last_change_reason, std::nullopt)) {
    w.changes.push_back({*reason, w.now});
    while (w.changes.size() > CHANGES_MAX) w.changes.pop_front();
  }
}

}  // namespace wave
