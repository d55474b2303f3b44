// "neurones": a network that renews itself, filaments as thick lines
// (mode 11), neurons and impulses as soft dots (mode 2).
#include <algorithm>
#include <cmath>
#include <limits>

#include "web/geometry.h"
#include "web/lot2/strokes.h"
#include "web/read.h"

namespace web::lot2 {

namespace {

constexpr std::string_view kNeurones = "neurones";

// A direction from two draws: a height, then an angle about it.
glm::vec3 draw_direction(Rng& rng) {
  const float y = 2.0f * rng.next_f32() - 1.0f;
  const float phi = kTurn * rng.next_f32();
  const float s = std::sqrt(std::fmax(1.0f - y * y, 0.0f));
  return {std::cos(phi) * s, y, std::sin(phi) * s};
}

glm::vec3 bezier(const glm::vec3& a, const glm::vec3& c, const glm::vec3& b, float t) {
  const float u = 1.0f - t;
  return u * u * a + 2.0f * t * u * c + t * t * b;
}

glm::vec3 control_point(const glm::vec3& pa, const glm::vec3& pb, const glm::vec3& bend) {
  return (pa + pb) * 0.5f + bend * glm::length(pa - pb);
}

// A step of scene time that never turns a state into "not a number": an
// infinite speed of a paused scene makes no step.
float time_step(float w, float dt) {
  const float s = w * dt;
  return std::isnan(s) ? 0.0f : s;
}

// Adds `step` to a running value unless the sum would not be a number or
// run down to minus infinity (that step is skipped); plus infinity is kept,
// as the callers retire what reaches it in the same frame.
void advance(float& value, float step) {
  const float v = value + step;
  if (std::isfinite(v) || v > 0.0f) value = v;
}

}  // namespace

float neuron_fade(const Neuron& n) {
  if (!n.present) return 0.0f;
  return std::fmin(n.age / 0.6f, 1.0f) * (1.0f - std::clamp((n.age - n.life) / 1.5f, 0.0f, 1.0f));
}

void grow_neuron(NeuronesAnim& s, Rng& rng) {
  const auto free = std::find_if(s.neurons.begin(), s.neurons.end(), [](const Neuron& n) { return !n.present; });
  if (free == s.neurons.end()) return;
  const std::uint32_t i = static_cast<std::uint32_t>(free - s.neurons.begin());

  s.candidates.clear();
  for (std::uint32_t k = 0; k < s.neurons.size(); ++k)
    if (s.neurons[k].present && s.neurons[k].age <= s.neurons[k].life) s.candidates.push_back(k);
  const std::size_t count = s.candidates.size();

  glm::vec3 p;
  if (count > 0) {
    const std::size_t pick = static_cast<std::size_t>(std::floor(static_cast<float>(count) * rng.next_f32())) % count;
    const glm::vec3 parent = s.neurons[s.candidates[pick]].position;
    const glm::vec3 d = draw_direction(rng);
    const float length = 0.6f + 0.9f * rng.next_f32();
    p = parent + length * d;
  } else {
    const glm::vec3 d = draw_direction(rng);
    p = 2.0f * rng.next_f32() * d;
  }
  if (s.flat) {
    p = glm::vec3(std::clamp(p.x, -4.0f, 4.0f), std::clamp(p.y, -2.3f, 2.3f), std::clamp(p.z, -0.3f, 0.3f));
  } else if (const float r = glm::length(p); r > 2.8f) {
    p = p / r * (2.8f - 0.6f * rng.next_f32());
  }

  if (count > 0) {
    // The nearest first, equal distances in slot order: only the first few
    // are needed, so a partial sort on (distance, slot).
    const std::size_t n = std::min(s.links_per_neuron, count);
    s.order = s.candidates;
    const auto nearer = [&](std::uint32_t x, std::uint32_t y) {
      const glm::vec3 dx = s.neurons[x].position - p, dy = s.neurons[y].position - p;
      const float ex = glm::dot(dx, dx), ey = glm::dot(dy, dy);
      return ex < ey || (ex == ey && x < y);
    };
    std::partial_sort(s.order.begin(), s.order.begin() + static_cast<std::ptrdiff_t>(n), s.order.end(), nearer);
    for (std::size_t k = 0; k < n; ++k) s.links.push_back({i, s.order[k], 0.0f, 0.25f * draw_direction(rng)});
  }
  *free = Neuron{true, p, 0.0f, 5.0f + 9.0f * rng.next_f32()};
}

AnimBox build_neurones(BuildCtx& ctx) {
  auto s = std::make_unique<NeuronesAnim>();
  s->neurons.assign(count(ctx.look, kNeurones, "n", 5), Neuron{});  // at most 300
  s->lines = spawn_ribbon_mesh(ctx);
  s->points = spawn_mesh(ctx, 0.08f, true);
  s->links_per_neuron = count(ctx.look, kNeurones, "liens", 1);  // at most 6
  s->flat = choice(ctx.look, kNeurones, "forme") == 1;
  for (std::size_t k = 0; k < 5; ++k) {
    grow_neuron(*s, ctx.rng);
    // The first neurons are already there when the scene shows.
    if (k < s->neurons.size() && s->neurons[k].present) s->neurons[k].age = 0.6f + 2.0f * ctx.rng.next_f32();
  }
  return AnimBox(s.release());
}

void NeuronesAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_neurones(*this, frame, world); }

void animate_neurones(NeuronesAnim& s, const FrameCtx& f, AnimWorld& world) {
  const float w = number(f.look, kNeurones, "vitesse") * f.speed;
  const float step = time_step(w, f.dt);
  const std::size_t capacity = s.neurons.size();

  // Growth by whole neurons: never more calls than free slots (a call on a
  // full network does nothing), and a sum that is no longer a number fills
  // the free slots and starts again from 0.
  {
    const float g = s.growth + (1.8f * f.bass * f.reactivity + 0.3f) * (static_cast<float>(capacity) / 10.0f) * step;
    const std::size_t empty = static_cast<std::size_t>(
        std::count_if(s.neurons.begin(), s.neurons.end(), [](const Neuron& n) { return !n.present; }));
    std::size_t runs = 0;
    if (std::isfinite(g)) {
      s.growth = g;
      if (g >= 1.0f) {
        const float k = std::floor(g);
        s.growth = g - k;
        runs = k < static_cast<float>(empty) ? static_cast<std::size_t>(k) : empty;
      }
    } else if (g > 0.0f) {
      s.growth = 0.0f;
      runs = empty;
    }
    for (std::size_t r = 0; r < runs; ++r) grow_neuron(s, world.rng);
  }

  for (Neuron& n : s.neurons) {
    if (!n.present) continue;
    advance(n.age, step);
    if (n.age > n.life + 1.5f) n = Neuron{};
  }

  const auto alive = [&](std::uint32_t k) { return s.neurons[k].present && s.neurons[k].age <= s.neurons[k].life; };
  for (NeuronLink& l : s.links) {
    const float rate = alive(l.a) && alive(l.b) ? 1.2f : -1.5f;
    l.strength = std::fmin(l.strength + rate * step, 1.0f);
  }
  // A link shrunk to nothing goes; one just born (strength 0) stays while it
  // is still to grow, so that a network built while paused keeps its
  // filaments.
  std::erase_if(s.links, [&](const NeuronLink& l) {
    if (!s.neurons[l.a].present || !s.neurons[l.b].present) return true;
    const bool growing = alive(l.a) && alive(l.b);
    return growing ? !(l.strength >= 0.0f) : !(l.strength > 0.0f);
  });

  // Grown links, and per slot the grown links touching it in link order.
  s.active.clear();
  for (std::uint32_t k = 0; k < s.links.size(); ++k)
    if (s.links[k].strength >= 1.0f) s.active.push_back(k);
  s.starts.assign(capacity + 1, 0);
  for (const std::uint32_t k : s.active) {
    ++s.starts[s.links[k].a + 1];
    ++s.starts[s.links[k].b + 1];
  }
  for (std::size_t k = 0; k < capacity; ++k) s.starts[k + 1] += s.starts[k];
  s.touches.resize(2 * s.active.size());
  s.order.assign(s.starts.begin(), s.starts.end() - 1);  // the next free place per slot
  for (const std::uint32_t k : s.active) {
    const NeuronLink& l = s.links[k];
    s.touches[s.order[l.a]++] = {l.b, k};
    s.touches[s.order[l.b]++] = {l.a, k};
  }
  // The link joining two slots, or none.
  const auto joining = [&](std::uint32_t x, std::uint32_t y) -> std::optional<std::uint32_t> {
    for (std::uint32_t t = s.starts[x]; t < s.starts[x + 1]; ++t)
      if (s.touches[t].other == y) return s.touches[t].link;
    return std::nullopt;
  };

  if (!s.beat_seen) {
    s.beat_seen = true;
    s.last_beats = f.beats;
  } else if (f.beats != s.last_beats) {
    s.last_beats = f.beats;
    const std::size_t m = s.active.size();
    if (m > 0) {
      const std::size_t fired = count(f.look, kNeurones, "impulsions");  // at most 40
      for (std::size_t k = 0; k < fired; ++k) {
        const NeuronLink& l =
            s.links[s.active[static_cast<std::size_t>(std::floor(world.rng.next_f32() * static_cast<float>(m))) % m]];
        if (world.rng.next_f32() >= 0.5f)
          s.impulses.push_back({l.b, l.a, 0.0f});
        else
          s.impulses.push_back({l.a, l.b, 0.0f});
      }
    }
  }

  s.arrivals.clear();
  for (Impulse& imp : s.impulses) {
    advance(imp.progress, 1.5f * step);
    if (!(imp.progress >= 1.0f)) continue;
    const float r = world.rng.next_f32();
    if (r >= 0.5f || s.active.empty()) continue;
    s.gathered.clear();
    for (std::uint32_t t = s.starts[imp.to]; t < s.starts[imp.to + 1]; ++t)
      if (s.touches[t].other != imp.from) s.gathered.push_back(s.touches[t].other);
    if (s.gathered.empty()) continue;
    const std::size_t n = s.gathered.size();
    const std::size_t pick = static_cast<std::size_t>(std::floor(world.rng.next_f32() * static_cast<float>(n))) % n;
    s.arrivals.push_back({imp.to, s.gathered[pick], 0.0f});
  }
  std::erase_if(s.impulses, [&](const Impulse& imp) { return imp.progress >= 1.0f || !joining(imp.from, imp.to); });
  s.impulses.insert(s.impulses.end(), s.arrivals.begin(), s.arrivals.end());
  if (s.impulses.size() > NeuronesAnim::kMaxImpulses) s.impulses.resize(NeuronesAnim::kMaxImpulses);

  const glm::vec3 a(f.palette[1]), b(f.palette[2]);
  s.segments.clear();
  const float glow = 0.18f + 0.25f * f.mid;
  for (const NeuronLink& l : s.links) {
    const Neuron &na = s.neurons[l.a], &nb = s.neurons[l.b];
    const glm::vec3 colour = std::fmax(std::fmin(neuron_fade(na), neuron_fade(nb)), 0.3f) * glow * a;
    const glm::vec3 c = control_point(na.position, nb.position, l.bend);
    glm::vec3 last = na.position;
    for (int k = 1; k <= 8; ++k) {
      const glm::vec3 p = bezier(na.position, c, nb.position, static_cast<float>(k) / 8.0f * l.strength);
      // A filament still growing ends in a bright tip.
      const glm::vec3 end = k == 8 && l.strength < 1.0f ? 0.8f * b : colour;
      s.segments.push_back({last, p, colour, end});
      last = p;
    }
  }
  write_quads(s.lines, world.meshes, s.segments, 1.5f);

  s.dots.clear();
  for (std::size_t k = 0; k < capacity; ++k) {
    const Neuron& n = s.neurons[k];
    if (!n.present) continue;
    const float fade = neuron_fade(n);
    s.dots.push_back({n.position, a * (f.spectrum[k % 60] + 0.3f) * fade, 0.4f + 0.6f * fade});
  }
  for (const Impulse& imp : s.impulses) {
    const glm::vec3 from = s.neurons[imp.from].position, to = s.neurons[imp.to].position;
    glm::vec3 p = (1.0f - imp.progress) * from + imp.progress * to;
    if (const auto k = joining(imp.from, imp.to)) {
      const NeuronLink& l = s.links[*k];
      p = bezier(from, control_point(s.neurons[l.a].position, s.neurons[l.b].position, l.bend), to, imp.progress);
    }
    s.dots.push_back({p, 1.5f * b, 0.8f});
  }
  write_billboards(s.points, world.meshes, s.dots);
}

}  // namespace web::lot2
