#pragma once
// One chunk of a camera's effect chain as the effects shader reads it: at
// most 12 effect slots, at most 8 image layers and the globals every effect
// needs, laid out byte for byte like the uniform block of
// assets/shaders/effets_bloc.glsl (std140: scalars 4 bytes, vec4 16 bytes on
// 16, vec4 arrays with a stride of 16). A camera carries its first chunk as
// the component FxUniform and the further ones, in drawing order, as FxExtra.
//
// The all-zero chunk (the default) draws nothing: count, layer_count, fresh
// and black are 0.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace effects {

using Vec4 = std::array<float, 4>;

inline constexpr std::size_t kSlots = 12;   // effects per chunk
inline constexpr std::size_t kLayers = 8;   // image layers per chunk
inline constexpr std::size_t kChunks = 8;   // chunks per chain
inline constexpr std::size_t kWavePoints = 32;
inline constexpr std::size_t kSpectrumGroups = 16;

struct FxUniform {
  std::uint32_t count = 0;  // effect slots in use, 0..12
  float time = 0.0f;        // seconds of the chain's scene clock
  float aspect = 0.0f;      // viewport width / height (16/9 when unknown)
  float beat = 0.0f;        // position on the tempo grid: beat number + phase
  Vec4 view{};              // viewport in its target: (x, y, w, h) in 0..1
  // Per slot: (shader kind, p0, p1, p2), (p3, p4, p5, p6), (p7, phase 0..2).
  std::array<Vec4, kSlots> slots_a{};
  std::array<Vec4, kSlots> slots_b{};
  std::array<Vec4, kSlots> slots_c{};
  float fresh = 0.0f;       // 0 on a scene change and the two frames after it
  float delta = 0.0f;       // clock advance since the last frame, 0..0.5 s
  float prev_beat = 0.0f;   // last frame's `beat`
  float reserved = 0.0f;
  float black = 0.0f;       // share of the picture turned black by the fades
  float beats = 0.0f;       // detected beats plus the current beat's fraction
  float prev_beats = 0.0f;  // last frame's `beats`
  float pad0 = 0.0f;
  Vec4 bands{};                                 // bass, mid, high, beat
  std::array<Vec4, kSpectrumGroups / 4> spectrum{};  // 64 bands averaged by four, lowest first
  std::array<Vec4, kWavePoints / 4> wave{};     // 32 points scaled to a peak of 1
  Vec4 date{};                                  // seconds since midnight, day, month, year
  std::uint32_t layer_count = 0;                // image layers in use, 0..8
  std::uint32_t pad1[3] = {0, 0, 0};
  // Per layer, bottom first: (0, opacity, size, x), (y, angle, blend, cut-out),
  // (animation, index in the image array, image aspect, 0).
  std::array<Vec4, kLayers> layers_a{};
  std::array<Vec4, kLayers> layers_b{};
  std::array<Vec4, kLayers> layers_c{};
  Vec4 frame{};  // live view only: the output format's framing, else 0

  bool operator==(const FxUniform&) const = default;
};

static_assert(sizeof(FxUniform) == 1280);
static_assert(offsetof(FxUniform, count) == 0);
static_assert(offsetof(FxUniform, time) == 4);
static_assert(offsetof(FxUniform, aspect) == 8);
static_assert(offsetof(FxUniform, beat) == 12);
static_assert(offsetof(FxUniform, view) == 16);
static_assert(offsetof(FxUniform, slots_a) == 32);
static_assert(offsetof(FxUniform, slots_b) == 224);
static_assert(offsetof(FxUniform, slots_c) == 416);
static_assert(offsetof(FxUniform, fresh) == 608);
static_assert(offsetof(FxUniform, delta) == 612);
static_assert(offsetof(FxUniform, prev_beat) == 616);
static_assert(offsetof(FxUniform, reserved) == 620);
static_assert(offsetof(FxUniform, black) == 624);
static_assert(offsetof(FxUniform, beats) == 628);
static_assert(offsetof(FxUniform, prev_beats) == 632);
static_assert(offsetof(FxUniform, bands) == 640);
static_assert(offsetof(FxUniform, spectrum) == 656);
static_assert(offsetof(FxUniform, wave) == 720);
static_assert(offsetof(FxUniform, date) == 848);
static_assert(offsetof(FxUniform, layer_count) == 864);
static_assert(offsetof(FxUniform, layers_a) == 880);
static_assert(offsetof(FxUniform, layers_b) == 1008);
static_assert(offsetof(FxUniform, layers_c) == 1136);
static_assert(offsetof(FxUniform, frame) == 1264);

// The chunks after the first, in drawing order (empty when one is enough).
struct FxExtra {
  std::vector<FxUniform> chunks;
};

// Marker of the entities that carry an all-zero chunk from start-up to the
// tenth frame (effects::reserve, effects::release_reserve).
struct FxReserve {};

}  // namespace effects
