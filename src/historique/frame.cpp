/*
 * Decides on each frame whether to photograph the project, and turns differences from the baseline
 * into undo steps. A snapshot first passes through `take`; then it starts a new history, is
 * absorbed, waits as pending, or goes to `commit`. Undo and redo come last, so edits made just
 * before the request are recorded first and are what gets undone. `apply` changes the project, so
 * the baseline is retaken afterwards.
 */
#include "historique/frame.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "historique/describe.h"
#include "historique/snapshot.h"
#include "i18n/i18n.h"
#include "project/palette_colours.h"

namespace historique {

namespace {

constexpr float kIdleInterval = 0.5f;
constexpr float kTypingStable = 1.0f;
constexpr float kStatusShown = 2.0f;
constexpr std::uint8_t kBusyFrames = 4;

Snapshot take(History& h, project::Project& p) {
  h.since_snapshot = 0.0f;
  // Snapshot keys are built from ids, and two items sharing one would collapse into a single
  // entry. Repairing ids alters the project, hence the modified flag.
  if (project::ensure_unique_ids(p)) p.modified = true;
  return snapshot(p);
}

void commit(History& h, Snapshot now, bool studio, FrameResult& out) {
  Step step = diff(h.baseline->snapshot, now, studio);
  // The baseline moves even when the step is empty: a camera move that does not count is taken in
  // here and cannot resurface in a later step.
  h.baseline->snapshot = std::move(now);
  if (step.changes.empty()) return;
  record(h, std::move(step));
  out.recorded = true;
}

void undo_or_redo(History& h, project::Project& p, const FrameInput& in, FrameResult& out) {
  const bool undo = in.undo && !h.undo.empty();
  // When both are asked, undo wins.
  const bool redo = !in.undo && in.redo && !h.redo.empty();
  if (!undo && !redo) return;
  Step step = take_top(h, undo ? h.undo : h.redo);
  std::optional<std::string> what = describe(step);
  std::string text = what ? i18n::tr_args(undo ? "Annulé : {quoi}" : "Rétabli : {quoi}", {{"quoi", *what}})
                          : std::string(i18n::tr(undo ? "Annulé" : "Rétabli"));
  h.status = Status{std::move(text), 0.0f};
  Applied applied = apply(step, undo ? Direction::Undo : Direction::Redo, p, in.workshop);
  push_applied(h, undo ? h.redo : h.undo, std::move(step));
  // Without a fresh baseline, the restored values would look like a new edit on the next snapshot
  // and be recorded, which would empty the redo stack.
  h.baseline = Baseline{snapshot(p), p.serial};
  h.pending.reset();
  if (applied.palettes_changed) {
    if (in.selected_palette != nullptr && *in.selected_palette) {
      const std::string& id = **in.selected_palette;
      bool kept = std::any_of(p.palettes.begin(), p.palettes.end(), [&](const auto& x) { return x.id == id; });
      if (!kept) in.selected_palette->reset();
    }
    project::publish_palette_colours(p.palettes);
  }
  out.touched_scenes = std::move(applied.touched_scenes);
  out.applied = true;
}

}  // namespace

FrameResult run_frame(History& h, project::Project& p, const FrameInput& in) {
  FrameResult out;
  // A negative, infinite or NaN duration counts as zero, so the timers cannot run backwards or be
  // spoiled.
  const float dt = std::isfinite(in.dt) && in.dt > 0.0f ? in.dt : 0.0f;
  h.since_snapshot += dt;
  h.since_record += dt;
  if (h.status) {
    h.status->age += dt;
    if (h.status->age > kStatusShown) h.status.reset();
  }
  // An undo or redo request also raises the countdown, which forces a snapshot before the request
  // is carried out.
  if (in.user_input || in.controllers_wrote || in.undo || in.redo) h.countdown = kBusyFrames;
  if (in.controllers_wrote) h.absorb = true;

  const bool fresh = !h.baseline || h.baseline->serial != p.serial;
  bool may_commit = true;
  bool take_now = false;
  if (fresh) {
    take_now = true;
  } else if (in.pointer_held) {
    // A drag is recorded once it ends; a change already waiting keeps being
    // watched, but nothing is committed (and no undo runs) meanwhile.
    take_now = h.pending.has_value();
    may_commit = false;
  } else if (h.pending || h.countdown > 0) {
    take_now = true;
    if (h.countdown > 0) --h.countdown;
  } else {
    take_now = h.since_snapshot >= kIdleInterval;
  }
  if (!take_now) {
    if (may_commit) undo_or_redo(h, p, in, out);
    if (h.status) out.status = h.status->text;
    return out;
  }

  Snapshot now = take(h, p);
  if (fresh) {
    h.baseline = Baseline{std::move(now), p.serial};
    h.pending.reset();
    // The recorded steps belong to the former project and must not be applied to this one.
    for (auto* stack : {&h.undo, &h.redo}) stack->clear();
    h.held_bytes = 0;
    h.status.reset();
    h.since_snapshot = 0.0f;
    h.since_record = 0.0f;
    h.countdown = kBusyFrames;
    h.absorb = false;
    return out;
  }
  if (h.absorb) {
    // Values written by controllers and key bindings are a performance, not
    // an edit: the baseline moves on without a step.
    h.absorb = false;
    h.baseline->snapshot = std::move(now);
    h.pending.reset();
  } else if (may_commit) {
    if (now == h.baseline->snapshot) {
      h.pending.reset();
    } else if (in.keyboard_focus && !in.undo && !in.redo) {
      // The clock restarts whenever the value differs from the waiting one. With frames of 0.25 s,
      // an unchanging edit is seen at 0, 0.25, 0.5, 0.75 and 1.0, and is recorded at the fifth.
      float stable = h.pending && h.pending->snapshot == now ? h.pending->stable + dt : 0.0f;
      if (stable >= kTypingStable) {
        h.pending.reset();
        commit(h, std::move(now), in.studio_shown, out);
      } else {
        h.pending = Pending{std::move(now), stable};
      }
    } else {
      h.pending.reset();
      commit(h, std::move(now), in.studio_shown, out);
    }
  } else if (h.pending) {
    // During a drag the waiting change keeps ageing or restarts, but is left for a later frame to
    // commit.
    float stable = h.pending->snapshot == now ? h.pending->stable + dt : 0.0f;
    h.pending = Pending{std::move(now), stable};
  }
  if (may_commit) undo_or_redo(h, p, in, out);
  if (h.status) out.status = h.status->text;
  return out;
}

}  // namespace historique
