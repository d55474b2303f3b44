/*
 * Runs one frame of control: queued MIDI messages and key changes become one list of events, which
 * are either matched to the project's bindings or, in learn mode, used to create one. Values are
 * written at once or left as glide targets that later frames approach; commands are collected and
 * run last. A `Frame` lives for a single call, so whatever must survive between frames (last
 * controller values, glides, rebuild countdowns) sits in `Midi`. Paths are resolved again at each
 * use, because a write may change what they point to.
 */
#include "midi/update.h"

#include <algorithm>
#include <cmath>

#include "live/live.h"
#include "model/view.h"
#include "project/config.h"
#include "project/palette_colours.h"
#include "project/style_ops.h"
#include "record/record.h"

namespace midi {

namespace {

bool matches(const project::Assoc& a, const ControlEvent& e) {
  if (const auto* cc = std::get_if<project::ctl::Cc>(&a.ctl))
    return e.kind == EventKind::Cc && cc->canal == e.canal && cc->num == e.num;
  if (const auto* n = std::get_if<project::ctl::Note>(&a.ctl))
    return e.kind == EventKind::Note && n->canal == e.canal && n->num == e.num;
  if (const auto* k = std::get_if<project::ctl::Touche>(&a.ctl)) return e.kind == EventKind::Key && k->nom == e.name;
  return false;
}

// Shared by all keys, whose names don't fit in a number. MIDI codes stay below 0x20000, so none
// can equal it.
constexpr std::uint32_t kKeyCode = 0xFFFFFFFFu;

// Packs kind, channel and number into separate bytes: a note (kind 1) on canal 2 with num 60 gives
// 0x01023C.
std::uint32_t midi_code(EventKind k, std::uint8_t canal, std::uint8_t num) {
  return (static_cast<std::uint32_t>(k) << 16) | (static_cast<std::uint32_t>(canal) << 8) | num;
}

std::uint32_t code_of(const project::Assoc& a) {
  if (const auto* cc = std::get_if<project::ctl::Cc>(&a.ctl)) return midi_code(EventKind::Cc, cc->canal, cc->num);
  if (const auto* n = std::get_if<project::ctl::Note>(&a.ctl)) return midi_code(EventKind::Note, n->canal, n->num);
  return kKeyCode;
}

std::uint32_t code_of(const ControlEvent& e) {
  return e.kind == EventKind::Key ? kKeyCode : midi_code(e.kind, e.canal, e.num);
}

// Number of positions a target can take, used to step through choices. Targets without a list of
// choices count as 2, like an on/off pair.
std::uint32_t count_of(const Target& t) {
  if (const auto* b = std::get_if<ByteChoice>(&t)) return b->count;
  if (const auto* n = std::get_if<NumberChoice>(&t)) return n->count;
  if (const auto* e = std::get_if<Enumeration>(&t)) return e->count;
  if (std::holds_alternative<Palette>(t)) return static_cast<std::uint32_t>(project::palette_colours().size());
  return 2;
}

struct Pending {
  Target action;
};

class Frame {
public:
  Frame(const UpdateInput& in, UpdateWorld& w) : in_(in), w_(w) {}

  UpdateResult run() {
    UpdateResult out;
    // Done before any path is resolved, since paths find items by their id.
    if (w_.project != nullptr && project::ensure_unique_ids(*w_.project)) w_.project->modified = true;
    // A negative or non-finite step becomes 0, so it can't run the countdowns backwards or spread
    // NaN into the timers and glides.
    const float dt = std::isfinite(in_.dt) && in_.dt > 0.0f ? in_.dt : 0.0f;
    w_.midi.since_message += dt;
    std::vector<ControlEvent> events = take_events();
    out.events = events.size();
    // Learning replaces normal control: the events drive no binding, and glides and rebuild
    // countdowns stand still until it ends.
    if (w_.midi.learn != Learn::None) {
      learn(events);
      out.touched = touched_;
      return out;
    }
    bind(events);
    glide(dt);
    reload(dt);
    // Commands wait until the frame's values are written. Keeping their targets this long is sound
    // because `bind` stores only actions, which hold a copied id and no pointer into the project.
    for (const Target& a : actions_) act(a, out);
    out.touched = touched_ || !actions_.empty();
    return out;
  }

private:
  TargetContext ctx() const { return TargetContext{w_.project, w_.live, w_.analysis}; }

  // Empties the MIDI queue under its lock, then adds the keys, so MIDI events come first in a
  // frame. A note with value 0 counts as a release.
  std::vector<ControlEvent> take_events() {
    std::vector<ControlEvent> out;
    if (w_.midi.events) {
      std::lock_guard lock(*w_.midi.events_mutex);
      while (auto m = w_.midi.events->try_recv()) {
        ControlEvent e;
        e.kind = m->is_note ? EventKind::Note : EventKind::Cc;
        e.canal = m->canal;
        e.num = m->num;
        e.name = std::move(m->input);
        e.state = m->is_note ? (m->value != 0 ? EventState::Press : EventState::Release) : EventState::Value;
        e.value = m->value;
        out.push_back(std::move(e));
      }
    }
    // Tested before keys are added, so only MIDI messages restart the timer.
    if (!out.empty()) w_.midi.since_message = 0.0f;
    if (in_.keys == nullptr || in_.typing || w_.midi.learn == Learn::Midi) return out;
    const bool learning_keys = w_.midi.learn == Learn::Keyboard;
    // When learning keys, a press counts even with a modifier down or a dialog open.
    if (learning_keys || (!in_.keys_taken && !in_.keys->modifier))
      for (const std::string& k : in_.keys->pressed) out.push_back(key_event(k, EventState::Press));
    // Releases pass even when presses are blocked, so a held binding can return to its low value
    // if a dialog opened while its key was down.
    for (const std::string& k : in_.keys->released) out.push_back(key_event(k, EventState::Release));
    return out;
  }

  static ControlEvent key_event(const std::string& name, EventState s) {
    ControlEvent e;
    e.kind = EventKind::Key;
    e.name = name;
    e.state = s;
    return e;
  }

  // Every value written through a path must end here: it flags the change and lets `after_change`
  // act on it, with access to the countdowns that `reload` runs down.
  void written(const std::string& path) {
    touched_ = true;
    w_.midi.changed = true;
    after_change(path, AfterChange{w_.project, w_.live, w_.view, w_.edit, &w_.midi.rebuilds});
  }

  void write(const Target& t, const std::string& path, float v) {
    write_normalised(t, v);
    written(path);
  }

  void bind(const std::vector<ControlEvent>& events) {
    if (events.empty() || w_.project == nullptr) return;
    // A copy, so `codes` stays aligned and the reference `a` stays valid whatever a write does to
    // the project's list.
    const std::vector<project::Assoc> bindings = w_.project->midi;
    // Each binding's control as one number, so matching a frame's events
    // against many bindings compares integers (keys compare their names).
    std::vector<std::uint32_t> codes;
    codes.reserve(bindings.size());
    for (const project::Assoc& a : bindings) codes.push_back(code_of(a));
    for (const ControlEvent& e : events) {
      bool rising = true;
      if (e.state == EventState::Value) {
        ControlKey key{e.canal, e.num, e.name};
        auto it = w_.midi.controls.find(key);
        // A controller triggers a command only when it crosses 64 upwards. The values 10, 70, 90,
        // 20, 64 fire at 70 and at 64; a first message of 64 or more fires too. The last value is
        // stored even when nothing is bound.
        rising = it == w_.midi.controls.end() || it->second < 64;
        w_.midi.controls.insert_or_assign(std::move(key), e.value);
      }
      const std::uint32_t code = code_of(e);
      for (std::size_t i = 0; i < bindings.size(); ++i) {
        if (codes[i] != code) continue;
        const project::Assoc& a = bindings[i];
        // All keys share one code, so the names decide; for MIDI the equal codes are enough.
        if (e.kind == EventKind::Key && !matches(a, e)) continue;
        std::optional<Target> t = resolve(a.chemin, ctx());
        if (!t) continue;
        if (is_action(*t)) {
          if (e.state == EventState::Press || (e.state == EventState::Value && e.value >= 64 && rising))
            actions_.push_back(std::move(*t));
          continue;
        }
        apply_value(a, e, *t);
      }
    }
  }

  // Turns one event into a normalised write. `lo` and `hi` are forced into 0..1 but may be
  // inverted (`lo` above `hi`), which reverses the control.
  void apply_value(const project::Assoc& a, const ControlEvent& e, const Target& t) {
    const float lo = std::clamp(std::isfinite(a.min) ? a.min : 0.0f, 0.0f, 1.0f);
    const float hi = std::clamp(std::isfinite(a.max) ? a.max : 1.0f, 0.0f, 1.0f);
    const bool range = std::holds_alternative<Range>(t);
    if (e.state == EventState::Press || e.state == EventState::Release) {
      if (a.tenu) {
        write(t, a.chemin, e.state == EventState::Press ? hi : lo);
        return;
      }
      if (e.state == EventState::Release) return;
      const float current = read_normalised(t);
      if (range || std::holds_alternative<Flag>(t)) {
        // Drops a glide still under way, which would otherwise pull the value away from the
        // toggled one in the next step.
        w_.midi.glides.erase(a.chemin);
        // Toggles between the bounds: with 0.2 and 0.8, a current 0.5 goes to 0.8, and the next
        // press to 0.2. The tolerance absorbs rounding in the value read back.
        write(t, a.chemin, std::fabs(current - hi) <= 0.01f ? lo : hi);
        return;
      }
      const std::uint32_t n = std::max<std::uint32_t>(count_of(t), 2);
      // Each press moves to the next choice and wraps, ignoring `lo` and `hi`. With 4 choices,
      // 0.333 is index 1 and becomes 2/3; 1.0 is index 3 and returns to 0. The minimum of 2 keeps
      // `n - 1` from being zero.
      const auto i = (static_cast<std::uint32_t>(std::round(current * static_cast<float>(n - 1))) + 1) % n;
      write(t, a.chemin, static_cast<float>(i) / static_cast<float>(n - 1));
      return;
    }
    // A controller value.
    if (a.relatif) {
      // Relative encoders send a signed 7-bit step: 1 is +1, 127 is -1.
      const int d = e.value < 64 ? e.value : e.value - 128;
      float step;
      if (range) {
        step = static_cast<float>(d) / 128.0f;
      } else {
        const std::uint32_t n = std::max<std::uint32_t>(count_of(t), 2);
        // One choice per message, however large the step: with 5 choices, 0.25.
        step = (d >= 0 ? 1.0f : -1.0f) / static_cast<float>(n - 1);
      }
      // The bounds are sorted first because `std::clamp` requires them in order.
      const float v = std::clamp(read_normalised(t) + step, std::fmin(lo, hi), std::fmax(lo, hi));
      write(t, a.chemin, v);
      return;
    }
    // Maps 0 to `lo` and 127 to `hi`; with 0.2 and 0.8, 64 gives about 0.502. Only ranges glide
    // there, a newer message replacing the goal; choices and flags jump.
    const float x = lo + static_cast<float>(e.value) * (hi - lo) / 127.0f;
    if (range)
      w_.midi.glides.insert_or_assign(a.chemin, x);
    else
      write(t, a.chemin, x);
  }

  void glide(float dt) {
    // Exponential approach, so the speed hardly depends on the frame rate: at 60 frames per second
    // each step covers about 34% of what remains, and a full 0 to 1 move takes about a quarter of
    // a second.
    const float k = std::exp(-25.0f * dt);
    for (auto it = w_.midi.glides.begin(); it != w_.midi.glides.end();) {
      std::optional<Target> t = resolve(it->first, ctx());
      // The path no longer names anything, for example after its item was removed, so its glide is
      // dropped.
      if (!t) {
        it = w_.midi.glides.erase(it);
        continue;
      }
      const float target = std::isfinite(it->second) ? it->second : 0.0f;
      const float c = read_normalised(*t);
      // The approach alone would never quite reach the goal; within 0.002 the exact value is
      // written and the glide ends.
      const bool arrive = std::fabs(target - c) < 0.002f;
      const float v = arrive ? target : c + (1.0f - k) * (target - c);
      const std::string path = it->first;
      write(*t, path, v);
      if (arrive)
        it = w_.midi.glides.erase(it);
      else
        ++it;
    }
  }

  // Runs down the countdown of each scene awaiting a rebuild. At zero, the view and the editor are
  // asked to reload it only if they show that scene; the entry goes either way.
  void reload(float dt) {
    for (auto it = w_.midi.rebuilds.begin(); it != w_.midi.rebuilds.end();) {
      it->second -= dt;
      if (it->second > 0.0f) {
        ++it;
        continue;
      }
      touched_ = true;
      const std::string request = "scene:" + it->first;
      if (w_.view != nullptr && w_.view->scene_id == it->first && w_.load != nullptr) w_.load->request = request;
      if (w_.edit != nullptr && w_.edit->scene_id == it->first) w_.edit->request = request;
      it = w_.midi.rebuilds.erase(it);
    }
  }

  project::PlaylistDef* active_playlist() {
    return w_.project == nullptr ? nullptr : project::active_playlist(*w_.project);
  }

  void act(const Target& a, UpdateResult& out) {
    live::Live* l = w_.live;
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, Next> || std::is_same_v<T, Previous>) {
            if (l == nullptr || l->scenes.empty()) return;
            const std::size_t n = l->scenes.size();
            std::size_t i = 0;
            // Wraps at both ends; adding `n` first keeps the unsigned index from going below zero.
            // With 4 scenes, Previous from 0 gives 3. Without a current scene both start at index
            // 0.
            if (l->current) i = std::is_same_v<T, Next> ? (*l->current + 1) % n : (*l->current + n - 1) % n;
            live::request_scene(*l, i, live::reason::MANUAL);
          } else if constexpr (std::is_same_v<T, RandomScene>) {
            if (l != nullptr) live::random_scene(*l, live::reason::MANUAL);
          } else if constexpr (std::is_same_v<T, RandomStyle>) {
            if (l != nullptr) live::random_style(*l);
          } else if constexpr (std::is_same_v<T, RandomBoth>) {
            if (l != nullptr) live::random_scene_and_style(*l);
          } else if constexpr (std::is_same_v<T, Fullscreen>) {
            if (l != nullptr && !l->output_window) out.open_output = true;
          } else if constexpr (std::is_same_v<T, Record>) {
            record::Recorder* r = w_.recorder;
            if (r == nullptr) return;
            r->toggle = true;
            // The toggle is set on each command, but the mode and its options are saved to the
            // configuration only when this command is what turns record mode on.
            if (!r->record_mode) {
              r->record_mode = true;
              const bool au_son = r->on_first_sound, arret = r->stop_on_silence, analyse = r->keep_analysis;
              project::Config::update([&](project::Config& c) {
                c.enr_mode = true;
                c.enr_au_son = au_son;
                c.enr_arret_silence = arret;
                c.enr_analyse = analyse;
              });
            }
          } else if constexpr (std::is_same_v<T, RawOutput>) {
            if (auto* pl = active_playlist()) {
              pl->style.reset();
              w_.project->modified = true;
            }
          } else if constexpr (std::is_same_v<T, LaunchScene>) {
            if (l == nullptr) return;
            const std::string key = "scene:" + v.id;
            auto it = std::find(l->scenes.begin(), l->scenes.end(), key);
            if (it != l->scenes.end()) live::request_scene(*l, static_cast<std::size_t>(it - l->scenes.begin()), live::reason::MANUAL);
          } else if constexpr (std::is_same_v<T, ActivateStyle>) {
            if (auto* pl = active_playlist()) {
              pl->style = v.id;
              w_.project->modified = true;
            }
          } else if constexpr (std::is_same_v<T, ActivateDressing>) {
            if (auto* pl = active_playlist()) {
              pl->habillage = v.id;
              w_.project->modified = true;
            }
          } else if constexpr (std::is_same_v<T, ChoosePlaylist>) {
            project::Project* p = w_.project;
            if (p == nullptr) return;
            for (std::size_t i = 0; i < p->playlists.size(); ++i) {
              if (p->playlists[i].id != v.id) continue;
              // A stored index past the end counts as the last playlist. Choosing the one already
              // active changes nothing, so the current scene is kept.
              const std::size_t active = p->playlists.empty() ? 0 : std::min<std::size_t>(p->active, p->playlists.size() - 1);
              if (i == active) return;
              p->active = i;
              p->modified = true;
              // The old index referred to the previous playlist's position; cleared, the next Next
              // or Previous starts at scene 0.
              if (l != nullptr) l->current.reset();
              return;
            }
          }
        },
        a);
  }

  // Binds the first suitable event to the chosen path and ignores the rest. Neither the learn mode
  // nor the chosen path is reset here, so a control used in a later frame replaces this one.
  void learn(const std::vector<ControlEvent>& events) {
    if (!w_.midi.chosen || w_.project == nullptr) return;
    const bool keyboard = w_.midi.learn == Learn::Keyboard;
    for (const ControlEvent& e : events) {
      std::optional<project::Ctl> ctl;
      if (keyboard) {
        if (e.kind == EventKind::Key && e.state == EventState::Press && e.name != "Delete" && e.name != "Backspace" &&
            e.name != "Escape")
          ctl = project::ctl::Touche{e.name};
      } else if (e.kind == EventKind::Cc) {
        ctl = project::ctl::Cc{e.canal, e.num, ""};
      } else if (e.kind == EventKind::Note && e.state == EventState::Press) {
        ctl = project::ctl::Note{e.canal, e.num, ""};
      }
      if (!ctl) continue;
      const std::string& path = *w_.midi.chosen;
      // Removes whatever this control drove before, and the path's earlier binding of the same
      // family. A path can thus keep one key and one MIDI control side by side.
      std::erase_if(w_.project->midi, [&](const project::Assoc& a) {
        const bool key_binding = std::holds_alternative<project::ctl::Touche>(a.ctl);
        return a.ctl == *ctl || (key_binding == keyboard && a.chemin == path);
      });
      project::Assoc fresh;
      fresh.ctl = *ctl;
      fresh.chemin = path;
      w_.project->midi.push_back(std::move(fresh));
      w_.project->modified = true;
      touched_ = true;
      return;
    }
  }

  const UpdateInput& in_;
  UpdateWorld& w_;
  std::vector<Target> actions_;
  bool touched_ = false;
};

}  // namespace

bool modifier_held(const std::set<std::string, std::less<>>& held) {
  for (std::string_view k : {"ControlLeft", "ControlRight", "AltLeft", "AltRight", "SuperLeft", "SuperRight"})
    if (held.contains(k)) return true;
  return false;
}

UpdateResult update_frame(const UpdateInput& in, UpdateWorld& w) { return Frame(in, w).run(); }

}  // namespace midi
