/*
 * Turns a bound value into a position from 0 to 1 and back, then carries out what a change
 * entails. Reading and writing branch on the kind of target. The kinds with a count share one
 * scale, in which count − 1 equal steps span 0 to 1. The write goes straight through the target's
 * pointers, so the follow-up works from the path and expects the project to hold the new value
 * already.
 */
#include "midi/values.h"

#include <algorithm>
#include <cmath>

#include "live/live.h"
#include "model/view.h"
#include "project/palette_colours.h"
#include "project/scene_ops.h"
#include "web/params.h"

namespace midi {

namespace {

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// Index 1 of 4 choices gives 1/3. A count of 0 or 1 is treated as 2, which keeps the divisor at 1
// or more.
float over(float index, std::uint32_t count) {
  const std::uint32_t n = std::max<std::uint32_t>(count, 2);
  return index / static_cast<float>(n - 1);
}

}  // namespace

std::uint32_t choice_index(float v, std::uint32_t count) {
  const std::uint32_t n = std::max<std::uint32_t>(count, 2);
  // The non-finite check has to come before the clamp, which lets NaN through. With 4 choices, 0.5
  // becomes 1.5 and rounds to 2.
  const float x = std::round(std::clamp(finite_or_zero(v), 0.0f, 1.0f) * static_cast<float>(n - 1));
  return static_cast<std::uint32_t>(x);
}

float read_normalised(const Target& t) {
  if (const auto* r = std::get_if<Range>(&t)) {
    const float x = finite_or_zero(*r->value);
    // An empty range would divide by zero, so the span has a tiny floor.
    const float span = std::fmax(r->max - r->min, 0.000001f);
    const float v = (x - r->min) / span;
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  }
  if (const auto* f = std::get_if<Flag>(&t)) return *f->value ? 1.0f : 0.0f;
  if (const auto* b = std::get_if<ByteChoice>(&t)) return over(static_cast<float>(*b->value), b->count);
  if (const auto* n = std::get_if<NumberChoice>(&t)) return over(std::round(finite_or_zero(*n->value)), n->count);
  if (const auto* e = std::get_if<Enumeration>(&t)) return over(static_cast<float>(e->index()), e->count);
  if (const auto* p = std::get_if<Palette>(&t)) {
    const auto list = project::palette_colours();
    // A palette is recognised by comparing its colours with the list. Colours that match no entry
    // read as 0, the same as the first entry.
    auto it = std::find(list.begin(), list.end(), *p->colours);
    if (it == list.end()) return 0.0f;
    return over(static_cast<float>(it - list.begin()), static_cast<std::uint32_t>(list.size()));
  }
  return 0.0f;
}

void write_normalised(const Target& t, float v) {
  v = std::clamp(finite_or_zero(v), 0.0f, 1.0f);
  if (const auto* r = std::get_if<Range>(&t)) {
    *r->value = r->min + v * (r->max - r->min);
  } else if (const auto* f = std::get_if<Flag>(&t)) {
    *f->value = v >= 0.5f;
  } else if (const auto* b = std::get_if<ByteChoice>(&t)) {
    *b->value = static_cast<std::uint8_t>(std::min<std::uint32_t>(choice_index(v, b->count), 255));
  } else if (const auto* n = std::get_if<NumberChoice>(&t)) {
    *n->value = static_cast<float>(choice_index(v, n->count));
  } else if (const auto* e = std::get_if<Enumeration>(&t)) {
    e->set_index(choice_index(v, e->count));
  } else if (const auto* p = std::get_if<Palette>(&t)) {
    const auto list = project::palette_colours();
    // With a one-entry list choice_index still counts two steps, so v = 1 gives index 1. The
    // bounds check below then leaves the colours as they are, as it does for an empty list.
    const std::uint32_t i = choice_index(v, static_cast<std::uint32_t>(list.size()));
    if (i < list.size()) *p->colours = list[i];
  }
}

void after_change(std::string_view path, const AfterChange& what) {
  const Parts parts = split_path(path);
  const bool scene = parts.count >= 3 && parts[0] == "scene";
  const std::string_view id = scene ? parts[1] : std::string_view{};
  project::Project* p = what.project;

  // 1. Values that change a scene's shape: reload it once the changes stop.
  if (scene && what.rebuilds != nullptr) {
    bool rebuild = (parts.count == 4 && parts[2] == "look" && parts[3] == "fil") ||
                   (parts.count == 3 && parts[2] == "palette");
    // Whether a procedural scene's parameter needs a reload is declared in its specification,
    // found by the scene's kind and the parameter's name.
    if (!rebuild && parts.count == 4 && parts[2] == "param" && p != nullptr) {
      if (const project::SceneDef* s = project::find_scene(p->scenes, id))
        if (const auto* proc = std::get_if<project::repr::Procedurale>(&s->source))
          if (const web::ParamSpec* d = web::param_spec(proc->nom, parts[3])) rebuild = d->rebuild;
    }
    // Replacing the entry puts the full 0.2 s back, so a knob in motion keeps postponing the
    // reload.
    if (rebuild) what.rebuilds->insert_or_assign(std::string(id), kRebuildDelay);
  }
  // 2. Every change is saved.
  if (p != nullptr) p->modified = true;
  // 3. Automatic changes switched: the current scene's time starts again.
  if (path == "live/auto" && what.live != nullptr) what.live->since_change = 0.0f;
  // 4. The views run on their own copy of speed and intensity.
  if (scene && parts.count == 4 && parts[2] == "look" && (parts[3] == "intensite" || parts[3] == "vitesse") &&
      p != nullptr) {
    auto shows = [&](const model::ModelState* v) { return v != nullptr && v->scene_id && *v->scene_id == id; };
    // The project is searched only when one of the views shows this scene.
    const project::SceneDef* s = shows(what.view) || shows(what.edit) ? project::find_scene(p->scenes, id) : nullptr;
    if (s != nullptr) {
      // The list needs one element type, hence the cast of the studio's Edit to its ModelState
      // base.
      for (model::ModelState* v : {what.view, static_cast<model::ModelState*>(what.edit)})
        if (v != nullptr && v->scene_id && *v->scene_id == id) {
          v->speed = s->look.speed;
          v->intensity = s->look.intensity;
        }
    }
  }
}

}  // namespace midi
