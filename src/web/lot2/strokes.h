#pragma once
// Thick-stroke kinds of the second set with glowing dots: a living network
// of neurons, a pendulum wave and writhing tentacles. Each draws its strokes
// with write_quads (shading mode 11) and its dots with write_billboards.
//
//   std::optional<web::AnimBox> a = web::lot2::build("neurones", ctx);
//   const auto* s = dynamic_cast<const web::lot2::NeuronesAnim*>(a->get());
//
// The network grows by whole neurons from a fractional accumulator, so a
// huge speed fills the free slots in one frame rather than looping.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "web/lot2/mesh.h"
#include "web/scene.h"

namespace web::lot2 {

// One slot of the network.
struct Neuron {
  bool present = false;
  glm::vec3 position{0.0f};  // in scene-root space
  float age = 0.0f;          // seconds of scene activity since it was made
  float life = 5.0f;         // the age it starts to fade at, 5 to 14
};

// A filament from the newer neuron `a` toward its older neighbour `b`.
struct NeuronLink {
  std::uint32_t a = 0, b = 0;  // slot indices
  float strength = 0.0f;       // grown share, 1 when whole
  glm::vec3 bend{0.0f};        // length 0.25
};

// A bright dot running along a grown filament.
struct Impulse {
  std::uint32_t from = 0, to = 0;
  float progress = 0.0f;  // 0 to 1 from `from` to `to`
};

// "neurones": neurons growing out of each other with the bass, sending
// filaments to their nearest neighbours, fading out; beats fire impulses
// that hop from neuron to neuron along grown filaments.
struct NeuronesAnim final : SceneAnim {
  static constexpr std::size_t kMaxImpulses = 400;
  std::vector<Neuron> neurons;  // the capacity, 5 to 300, fixed at build
  std::vector<NeuronLink> links;
  std::vector<Impulse> impulses;
  bool beat_seen = false;
  std::uint32_t last_beats = 0;
  DynMesh lines;   // spawn_ribbon_mesh
  DynMesh points;  // spawn_mesh 0.08, marked: neurons, then impulses
  std::size_t links_per_neuron = 1;  // 1 to 6
  float growth = 0.0f;
  bool flat = false;  // "Plan"

  // This frame's lists, storage kept.
  std::vector<Segment> segments;
  std::vector<Billboard> dots;
  std::vector<std::uint32_t> candidates, order, starts, active;
  std::vector<Impulse> arrivals;
  struct Touch {
    std::uint32_t other;
    std::uint32_t link;
  };
  std::vector<Touch> touches;  // grown links per slot, in link order
  std::vector<std::uint32_t> gathered;

  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_neurones(BuildCtx& ctx);
void animate_neurones(NeuronesAnim& state, const FrameCtx& frame, AnimWorld& world);
// Adds at most one neuron, with its links, in the first empty slot, drawing
// from `rng`; a full network draws and adds nothing.
void grow_neuron(NeuronesAnim& state, Rng& rng);
// The neuron's brightness: fading in over 0.6 s, out over 1.5 s past its
// life; 0 for an empty slot.
float neuron_fade(const Neuron& n);

// "pendules": a row or ring of pendulums of slightly different rates.
struct PendulesAnim final : SceneAnim {
  static constexpr std::size_t kTrail = 24;
  std::vector<std::vector<glm::vec3>> trails;  // past bobs per pendulum, newest first
  DynMesh lines;   // spawn_ribbon_mesh
  DynMesh points;  // spawn_mesh 0.14, marked
  std::size_t count = 2;  // 2 to 40
  std::vector<Segment> segments;
  std::vector<Billboard> dots;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_pendules(BuildCtx& ctx);
void animate_pendules(PendulesAnim& state, const FrameCtx& frame, AnimWorld& world);

// "tentacules": tentacles of 30 points writhing with noise and the bass.
struct TentaculesAnim final : SceneAnim {
  static constexpr std::size_t kPoints = 30;
  DynMesh lines;   // spawn_ribbon_mesh
  DynMesh points;  // spawn_mesh 0.08, marked: the suckers
  std::size_t count = 1;  // 1 to 16
  std::vector<Segment> segments;
  std::vector<Billboard> dots;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_tentacules(BuildCtx& ctx);
void animate_tentacules(TentaculesAnim& state, const FrameCtx& frame, AnimWorld& world);

}  // namespace web::lot2
