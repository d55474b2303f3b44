/*
 * Keeps the project, the live state and the analysis settings in agreement frame by frame, carries
 * scene render values to their users, and saves after changes. The project is the source when its
 * push flag is set; otherwise changed live settings flow back into it. The steps of sync_frame
 * depend on their order, since later ones read what earlier ones wrote. Changes set the project's
 * modified flag, which autosave_frame then watches. The systems compare before writing, or mark a
 * resource changed afterwards, to keep change detection meaningful.
 */
#include "project/systems/sync.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "analysis/analysis.h"
#include "ecs/system.h"
#include "gfx/render/camera.h"
#include "live/live.h"
#include "model/view.h"
#include "project/project_io.h"
#include "project/scene_ops.h"
#include "project/sources.h"
#include "project/style_ops.h"

namespace project {

namespace {

// A live list entry is this prefix followed by the scene id.
constexpr std::string_view kScene = "scene:";

// Whether the live list equals the playlist's entries, without building
// them: the scene ids go into an open-addressing table (reused from frame
// to frame) so that each listed id is looked up once.
bool same_entries(const ProjectRecord& p, const PlaylistDef* pl, const std::vector<std::string>& live,
                  std::vector<std::uint32_t>& table) {
  // The size is a power of two, so a mask can replace the modulo, and at least twice the number of
  // scenes: 8 scenes fit in 16 slots, 9 need 32. At least half the slots therefore stay empty,
  // which is what ends the probing loops.
  std::size_t cap = 16;
  while (cap < p.scenes.size() * 2) cap <<= 1;
  // 0 marks an empty slot, so scene k is stored as k + 1 and read back with the 1 taken off.
  table.assign(cap, 0);
  const std::size_t mask = cap - 1;
  const std::hash<std::string_view> hash;
  for (std::size_t k = 0; k < p.scenes.size(); ++k) {
    std::size_t h = hash(p.scenes[k].id) & mask;
    while (table[h] != 0) h = (h + 1) & mask;
    table[h] = static_cast<std::uint32_t>(k + 1);
  }
  auto has = [&](std::string_view id) {
    for (std::size_t h = hash(id) & mask; table[h] != 0; h = (h + 1) & mask)
      if (p.scenes[table[h] - 1].id == id) return true;
    return false;
  };
  std::size_t i = 0;
  if (pl)
    for (const std::string& id : pl->scenes) {
      // An id without a scene is skipped and not counted as a difference: a playlist of a, x, b
      // with x unknown equals the live list "scene:a", "scene:b".
      if (!has(id)) continue;
      if (i >= live.size()) return false;
      const std::string& e = live[i++];
      // The lengths are compared first, then the prefix, then the rest through a view, so no
      // string is built.
      if (e.size() != kScene.size() + id.size() || !e.starts_with(kScene) ||
          std::string_view(e).substr(kScene.size()) != id)
        return false;
    }
  // Live entries left over after the last playlist id also make the lists differ.
  return i == live.size();
}

// The inputs of the last comparison that found the lists equal: while the
// scene ids, the playlist's ids and the live list read the same, so does
// the answer (three plain comparisons instead of a lookup per id).
struct SameEntries {
  std::vector<std::string> ids, listed, live;
  bool valid = false;
};

bool same_ids(const std::vector<SceneDef>& scenes, const std::vector<std::string>& ids) {
  if (scenes.size() != ids.size()) return false;
  for (std::size_t k = 0; k < ids.size(); ++k)
    if (scenes[k].id != ids[k]) return false;
  return true;
}

bool same_entries_cached(const ProjectRecord& p, const PlaylistDef* pl, const std::vector<std::string>& live,
                         SameEntries& cache, std::vector<std::uint32_t>& table) {
  if (cache.valid && pl && live == cache.live && pl->scenes == cache.listed && same_ids(p.scenes, cache.ids))
    return true;
  cache.valid = false;
  if (!same_entries(p, pl, live, table) || !pl) return false;
  // Only an equal result is stored. After a mismatch the copies stay invalid until a full
  // comparison succeeds again.
  cache.ids.clear();
  for (const SceneDef& sc : p.scenes) cache.ids.push_back(sc.id);
  cache.listed = pl->scenes;
  cache.live = live;
  cache.valid = true;
  return true;
}

// The state must not be 0, because 0 gives 0 for ever. From 1 the first step gives 8193, the
// second changes nothing, and the third gives 270369.
std::uint32_t xorshift(std::uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// Writes only on a difference and reports it; callers gather the result into their change flags.
template <class T>
bool set(T& dst, const T& v) {
  if (dst == v) return false;
  dst = v;
  return true;
}

// A live float copied back: a value that is not finite is not taken; the
// project's value goes to the live copy again.
bool back(float& live, float& stored, bool& live_changed) {
  if (!std::isfinite(live)) {
    live = stored;
    live_changed = true;
    return false;
  }
  // A difference is only reported here. The caller stores it, together with all the other
  // settings.
  return live != stored;
}

}  // namespace

SyncChanges sync_frame(Project& p, live::Live& live, analysis::Settings& a) {
  SyncChanges out;
  PlaylistDef* pl = active_playlist(p);

  // 1. Scene list.
  static thread_local std::vector<std::uint32_t> table;
  static thread_local SameEntries cache;
  if (!same_entries_cached(p, pl, live.scenes, cache, table)) {
    std::vector<std::string> entries = playlist_entries(p);
    // Going from or to an empty list asks for a restart. This has to be judged before set_scenes
    // replaces the old list.
    if (live.scenes.empty() || entries.empty()) live.restart = true;
    live::set_scenes(live, std::move(entries));
    out.live = true;
  }

  // 2. Playlist follow.
  if (pl) {
    const std::pair<live::StyleChoice, std::optional<std::string>> now{pl->style, pl->habillage};
    // The live state keeps its own playlist while nothing is current and that playlist, different
    // from the active one, still exists in the project.
    const bool keep_own = !live.current && live.playlist && *live.playlist != pl->id &&
                          std::any_of(p.playlists.begin(), p.playlists.end(),
                                      [&](const PlaylistDef& x) { return x.id == *live.playlist; });
    bool adopt = !keep_own;
    if (keep_own) {
      if (!live.remembered) {
        // The first frame of keeping notes the active playlist's choices. As soon as they differ
        // from this note, the active playlist is adopted after all.
        live.remembered = now;
        out.live = true;
      } else if (*live.remembered != now) {
        adopt = true;
      }
    }
    if (adopt) {
      out.live |= set(live.playlist, std::optional<std::string>(pl->id));
      if (live.remembered) {
        live.remembered.reset();
        out.live = true;
      }
    }
  }

  // 3. Requested style.
  if (live.style_now) {
    // The request is taken out and cleared, so it is carried out once.
    live::StyleChoice choice = std::move(*live.style_now);
    live.style_now.reset();
    out.live = true;
    if (pl) pl->style = std::move(choice);
    p.modified = true;
    out.project = true;
  }

  ShowSettings& s = p.settings;
  // The push must precede the copy-back, or the old live values would overwrite the settings of a
  // newly installed project. A style change requested in the same frame keeps its flags and waits
  // for a frame without a push.
  if (p.push) {
    // 4. Settings push.
    p.push = false;
    out.project = true;
    // The single bar evaluates every call; a short-circuiting operator would skip the remaining
    // settings after the first change.
    out.analysis |= set(a.sens, s.sens) | set(a.smooth, s.smooth) | set(a.amp, s.amp);
    bool& c = out.live;
    c |= set(live.automatic, s.auto_);
    // A stored 5 goes out as 2. The copy-back below then sees the difference, stores 2 and marks
    // the project modified.
    c |= set(live.reactivity, std::min<std::uint8_t>(s.reactivite, 2));
    c |= set(live.auto_length, s.duree_auto);
    c |= set(live.details, s.details);
    // Limited to the range 1 to 8, so 12 becomes 8, and a value that is not finite becomes 2.
    const float cmp = std::isfinite(s.comparaison) ? std::clamp(s.comparaison, 1.0f, 8.0f) : 2.0f;
    c |= set(live.comparaison, cmp);
    c |= set(live.caler_beat, false);
    c |= set(live.silence_mode, static_cast<std::uint8_t>(s.silence));
    c |= set(live.min_gap, s.min_gap);
    c |= set(live.max_gap, s.max_gap);
    c |= set(live.timer, s.minuterie);
    c |= set(live.fade, s.fade);
    c |= set(live.fx_auto, static_cast<std::uint8_t>(s.effets_auto));
    c |= set(live.random, s.ordre == Ordre::Aleatoire);
    c |= set(live.through_black, s.transition == Transition::Noir);
    c |= set(live.fx_order, static_cast<std::uint8_t>(s.effets_ordre));
    c |= set(live.fx_none, s.effets_aucun);
    c |= set(live.fx_gap, s.effets_ecart);
  } else if (live.fx_change || live.fx_change_manual) {
    // 5. Style change.
    const bool random_request = live.fx_change_manual;
    // Both requests are cleared and the timer restarts even when there are too few candidates to
    // change anything.
    live.fx_change = live.fx_change_manual = false;
    live.since_fx = 0.0f;
    out.live = true;
    std::vector<std::optional<std::string>> candidates;
    // The empty choice, when allowed, is a candidate like the styles and stands first.
    if (live.fx_none) candidates.emplace_back(std::nullopt);
    for (const StyleDef* st : playlist_styles(p)) candidates.emplace_back(st->id);
    if (candidates.size() >= 2 && pl) {
      const auto at = std::find(candidates.begin(), candidates.end(), pl->style);
      const bool found = at != candidates.end();
      const std::size_t cur = static_cast<std::size_t>(at - candidates.begin());
      std::size_t pick;
      if (random_request || live.fx_order == 1) {
        const std::uint32_t x = xorshift(live.rng);
        pick = x < candidates.size() ? x : x % candidates.size();
        // A draw that hits the current choice moves one place on, wrapping at the end: with 3
        // candidates and the current one at 2, a draw of 2 becomes 0.
        if (found && pick == cur) pick = (pick + 1) % candidates.size();
      } else {
        // In order, the choice after the current one follows, and the last leads back to the
        // first. A current choice that is not a candidate starts again at 0.
        pick = found ? (cur + 1) % candidates.size() : 0;
      }
      pl->style = candidates[pick];
      p.modified = true;
      out.project = true;
    }
  }

  // 6. Settings copy-back.
  bool differs = false;
  bool& lc = out.live;
  // Here too the single bar matters: each back call may have to repair its live value, whatever
  // the others reported.
  differs |= back(a.sens, s.sens, out.analysis) | back(a.smooth, s.smooth, out.analysis) |
             back(a.amp, s.amp, out.analysis);
  differs |= live.automatic != s.auto_ || live.reactivity != s.reactivite || live.auto_length != s.duree_auto ||
             live.details != s.details || live.caler_beat != s.caler_beat ||
             live.silence_mode != static_cast<std::uint8_t>(s.silence) || live.timer != s.minuterie ||
             live.fx_auto != static_cast<std::uint8_t>(s.effets_auto) ||
             live.random != (s.ordre == Ordre::Aleatoire) || live.through_black != (s.transition == Transition::Noir) ||
             live.fx_order != static_cast<std::uint8_t>(s.effets_ordre) || live.fx_none != s.effets_aucun;
  differs |= back(live.comparaison, s.comparaison, lc) | back(live.min_gap, s.min_gap, lc) |
             back(live.max_gap, s.max_gap, lc) | back(live.fade, s.fade, lc) | back(live.fx_gap, s.effets_ecart, lc);
  // One difference copies the whole group. Equal values are rewritten unchanged, and live values
  // that were not finite have already been replaced by the project's.
  if (differs) {
    s.sens = a.sens;
    s.smooth = a.smooth;
    s.amp = a.amp;
    s.auto_ = live.automatic;
    s.reactivite = live.reactivity;
    s.duree_auto = live.auto_length;
    s.details = live.details;
    s.comparaison = live.comparaison;
    s.caler_beat = live.caler_beat;
    // Capped at 2 before the cast, so a larger live number does not reach the enum.
    s.silence = static_cast<Silence>(std::min<std::uint8_t>(live.silence_mode, 2));
    s.min_gap = live.min_gap;
    s.max_gap = live.max_gap;
    s.minuterie = live.timer;
    s.fade = live.fade;
    s.effets_auto = static_cast<EffetsAuto>(std::min<std::uint8_t>(live.fx_auto, 2));
    s.ordre = live.random ? Ordre::Aleatoire : Ordre::Ordre;
    s.transition = live.through_black ? Transition::Noir : Transition::Fondu;
    s.effets_ordre = live.fx_order == 0 ? Ordre::Ordre : Ordre::Aleatoire;
    s.effets_aucun = live.fx_none;
    s.effets_ecart = live.fx_gap;
    p.modified = true;
    out.project = true;
  }
  return out;
}

void sync(ecs::SystemContext& ctx) {
  auto p = ctx.res_mut<Project>();
  auto live = ctx.res_mut<live::Live>();
  auto a = ctx.res_mut<analysis::Settings>();
  if (!p || !live || !a) return;
  // Mutable access is taken without raising the change marks, since sync_frame needs it even in
  // frames that change nothing. The returned flags then mark exactly the resources concerned.
  const SyncChanges c = sync_frame(p.bypass_change_detection(), live.bypass_change_detection(),
                                   a.bypass_change_detection());
  if (c.project) p.mark_changed();
  if (c.live) live.mark_changed();
  if (c.analysis) a.mark_changed();
}

void scene_render(ecs::SystemContext& ctx) {
  const model::ModelState* view = ctx.res<model::ModelState>();
  const Project* p = ctx.res<Project>();
  if (!view || !p || !view->scene_id) return;
  const SceneDef* s = find_scene(p->scenes, *view->scene_id);
  if (!s) return;
  auto a = ctx.res_mut<analysis::Settings>();
  if (!a) return;
  const analysis::Settings& now = a.read();
  // Compared through the read-only view first; the mutable access happens only when a value
  // differs.
  if (now.bloom != s->render.bloom || now.lamps != s->render.lamps) {
    a->bloom = s->render.bloom;
    a->lamps = s->render.lamps;
  }
}

void edit_render(ecs::SystemContext& ctx) {
  auto cams = ctx.query<ecs::Mut<gfx::Bloom>, ecs::With<model::EditCam>>();
  // Works only with exactly one editing camera; with none or several, nothing is written.
  if (cams.count() != 1) return;
  auto edit = ctx.res_mut<model::Edit>();
  const Project* p = ctx.res<Project>();
  if (!edit || !p) return;
  const model::Edit& e = edit.read();
  // These defaults stay in force when no scene id is set or the project has no scene of that id.
  float halo = default_halo(e.source), lamps = 1.0f;
  if (e.scene_id)
    if (const SceneDef* s = find_scene(p->scenes, *e.scene_id)) {
      halo = s->render.bloom;
      lamps = s->render.lamps;
    }
  if (e.halo != halo || e.lamps != lamps) {
    edit->halo = halo;
    edit->lamps = lamps;
  }
  cams.each([&](ecs::Mut<gfx::Bloom> b) {
    // The camera is compared on its own, because its bloom can differ even when the edit state
    // already holds the right values.
    if (b.read().intensity != halo) b->intensity = halo;
  });
}

bool autosave_frame(Project& p, float& sum, float dt, const SaveFn& save_fn) {
  if (!p.modified) {
    sum = 0.0f;
    return false;
  }
  sum += dt;
  // The limit itself is not enough: with frames of 0.25 s the save comes on the third, at 0.75.
  // Further edits do not restart the sum, so continuous editing is still saved at intervals.
  if (!(sum > 0.5f)) return false;
  // Restarted whatever the save returns, so a project still modified after a failure is tried
  // again after another wait.
  sum = 0.0f;
  (void)save_fn(p);
  return true;
}

void autosave(ecs::SystemContext& ctx) {
  auto p = ctx.res_mut<Project>();
  if (!p) return;
  float& sum = ctx.local<float>();
  const float dt = ctx.time().delta();
  if (autosave_frame(p.bypass_change_detection(), sum, dt, [](Project& q) { return save(q); })) p.mark_changed();
}

}  // namespace project
