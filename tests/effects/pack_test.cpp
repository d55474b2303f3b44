// Chain packing: how effects share passes, the chain's clocks and memory,
// the values sent for each effect, and what bad values become.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "effects/pack.h"
#include "live/live.h"
#include "support/log_capture.h"

namespace {

using effects::KindClass;
using project::EffectDef;

// "PWSH" letters for plain, warp, sampling, heavy.
std::vector<KindClass> classes_of(const std::string& s) {
  std::vector<KindClass> out;
  for (char c : s) {
    switch (c) {
      case 'P': out.push_back(KindClass::Plain); break;
      case 'W': out.push_back(KindClass::Warp); break;
      case 'S': out.push_back(KindClass::Sampling); break;
      case 'H': out.push_back(KindClass::Heavy); break;
      // Any other letter is dropped, which would make the result shorter than the string; shapes()
      // reads seq[i] by class index and so needs sequences made of these four letters.
      default: break;
    }
  }
  return out;
}

// The chunks as letters joined by "|", and the count left out.
std::pair<std::string, int> shapes(const std::string& seq) {
  const std::vector<KindClass> cls = classes_of(seq);
  std::vector<std::uint8_t> chunk_of(cls.size());
  // plan_chunks fills one entry per class, with its chunk's index or kLeftOut, and returns the
  // number of chunks.
  const std::size_t n = effects::plan_chunks(cls, chunk_of);
  std::vector<std::string> chunks(n);
  int left = 0;
  for (std::size_t i = 0; i < cls.size(); ++i) {
    if (chunk_of[i] == effects::kLeftOut) {
      ++left;
      continue;
    }
    EXPECT_LT(chunk_of[i], n);
    chunks[chunk_of[i]] += seq[i];
  }
  std::string out;
  // The separator goes before each chunk but the first, so an empty sequence reads "" whether it
  // gives no chunk or one empty chunk.
  for (std::size_t i = 0; i < n; ++i) out += (i ? "|" : "") + chunks[i];
  return {out, left};
}

std::string times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ChainPacking, ClassSequencesGiveTheseChunks) {
  const std::string p12 = times("P", 12);
  struct Row {
    std::string seq;
    std::string want;
    int left;
  };
  // The limits behind the rows: twelve effects to a chunk, eight chunks and three heavies to a
  // chain. A hundred plain fill 8 x 12 = 96 and leave 4 out. A heavy joins a warp before it (WH)
  // but not a plain (P|H); after a heavy a plain may follow in its chunk, while a warp opens a new
  // one. In HHHWHW the fourth heavy drops out without closing the chunk, so both warps share it.
  const Row rows[] = {
      {"", "", 0},
      {times("P", 13), p12 + "|P", 0},
      {times("P", 100), times(p12 + "|", 7) + p12, 4},
      {"HHHH", "H|H|H", 1},
      {"PH", "P|H", 0},
      {"WH", "WH", 0},
      {"HP", "HP", 0},
      {"HW", "H|W", 0},
      {"HS", "H|S", 0},
      {"PW", "PW", 0},
      {"WW", "WW", 0},
      {"SH", "S|H", 0},
      {"HWHWH" + times("W", 6), "H|WH|WH|WWWWWW", 0},
      {"PHWHWHWWWW", "P|H|WH|WH|WWWW", 0},
      // The fourth heavy is left out even where it would start a chunk of
      // its own; what follows is packed as usual.
      {"PHHHHP", "P|H|H|HP", 1},
      {"HHHWHW", "H|H|H|WW", 1},
      // 84 plain, then a heavy starts chunk 8 and both warps are left out.
      {times("P", 84) + "HWW", times(p12 + "|", 7) + "H", 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.seq);
    const auto [got, left] = shapes(r.seq);
    EXPECT_EQ(got, r.want);
    EXPECT_EQ(left, r.left);
  }
}

// A frame of the packer with its inputs held in one place.
struct Frame {
  // Carries phases, smoothed reactions, beat counts and the last clock time from one call to the
  // next, so a case that needs a clean start takes a new Frame.
  effects::ChainState state;
  effects::ChainClock clock{std::string("s1"), 0.0f, false};
  analysis::Bands bands;
  effects::AudioSnapshot audio;
  effects::Tempo tempo;
  float gain = 1.0f;
  float dt = 0.05f;

  effects::Packed run(const std::vector<EffectDef>& chain) {
    // Rebuilt from the bands on each call, without recent samples, so packs made here carry the
    // substitute sine. The clock stands, but dt is still passed and phases move by it.
    audio = effects::make_snapshot(bands, std::nullopt);
    return effects::pack_chain(state, chain, clock, audio, bands.bass, tempo, gain, bands, dt);
  }
  // Advances the clock by dt (unless paused) and packs.
  effects::Packed step(const std::vector<EffectDef>& chain) {
    // The clock moves before packing, so the first step is already at dt. While paused, dt still
    // reaches the packer, which has to hold phases and smoothing by itself.
    if (!clock.paused) clock.time += dt;
    return run(chain);
  }
};

EffectDef fx(const char* kind, std::map<std::string, float> params = {}, std::optional<std::string> id = {}) {
  EffectDef e = effects::new_effect(kind);
  // new_effect gives some kinds a default reaction that would add to the parameters; with it
  // cleared, the packed values are the stored ones or the defaults. Without an id the state is
  // keyed by position.
  e.react.clear();
  e.params = std::move(params);
  e.id = std::move(id);
  return e;
}

TEST(ChainPacking, SlotsHoldKindValuesAndPhases) {
  Frame f;
  // kaleidoscope: intensite, segments, vitesse, zoom.
  const std::vector<EffectDef> chain = {fx("kaleidoscope", {{"segments", 9.0f}, {"vitesse", 2.0f}}),
                                        fx("inconnu"), fx("egaliseur")};
  const effects::Packed p = f.run(chain);
  ASSERT_EQ(p.chunks.size(), 1u);
  EXPECT_EQ(p.left_out, 0u);
  const effects::FxUniform& u = p.chunks[0];
  EXPECT_EQ(u.count, 2u) << "an unknown kind takes no slot";
  // The shader kind comes first, then parameters 0 to 2: intensite at its default 1, segments 9,
  // vitesse 2. slots_b goes on with parameter 3, zoom at its default 1.
  EXPECT_EQ(u.slots_a[0], (effects::Vec4{1.0f, 1.0f, 9.0f, 2.0f}));
  EXPECT_EQ(u.slots_b[0], (effects::Vec4{1.0f, 0.0f, 0.0f, 0.0f}));
  // Components 1 to 3 are the phases of parameters 1 to 3, each grown by value x dt in this single
  // frame: 0.45, 0.1 and 0.05.
  EXPECT_EQ(u.slots_c[0], (effects::Vec4{0.0f, 9.0f * 0.05f, 2.0f * 0.05f, 1.0f * 0.05f}));
  // egaliseur: its colour as a number, a choice as its index.
  EXPECT_EQ(u.slots_a[1], (effects::Vec4{97.0f, 1.0f, 0.0f, 0.35f}));
  // Exact comparison works here: 0xD4FF3A is 13958970, and a float holds whole numbers up to
  // 16777216 without rounding.
  EXPECT_EQ(u.slots_b[1], (effects::Vec4{0.0f, static_cast<float>(0xD4FF3A), 0.0f, 0.0f}));
  for (std::size_t j = 2; j < effects::kSlots; ++j) {
    EXPECT_EQ(u.slots_a[j], effects::Vec4{});
    EXPECT_EQ(u.slots_c[j], effects::Vec4{});
  }
  EXPECT_EQ(u.layer_count, 0u);
  EXPECT_EQ(u.aspect, 0.0f);
  EXPECT_EQ(u.view, effects::Vec4{});
  EXPECT_EQ(u.frame, effects::Vec4{});
  EXPECT_EQ(u.black, 0.0f);
}

TEST(ChainPacking, EmptyDisabledOrUnknownChainsGiveOneEmptyChunkWithGlobals) {
  EffectDef off = fx("zoom");
  off.enabled = false;
  for (const std::vector<EffectDef>& chain :
       {std::vector<EffectDef>{}, std::vector<EffectDef>{off, off}, std::vector<EffectDef>{fx("x"), fx("")}}) {
    Frame f;
    f.clock.time = 1.5f;
    f.bands.bass = 0.5f;
    const effects::Packed p = f.run(chain);
    // One chunk comes out even with nothing to draw, because it carries the time, beat, bands and
    // date.
    ASSERT_EQ(p.chunks.size(), 1u);
    EXPECT_EQ(p.chunks[0].count, 0u);
    EXPECT_EQ(p.chunks[0].time, 1.5f);
    EXPECT_EQ(p.chunks[0].beat, 3.0f);
    EXPECT_EQ(p.chunks[0].bands[0], 0.5f);
    EXPECT_GT(p.chunks[0].date[3], 2000.0f);
    EXPECT_EQ(p.left_out, 0u);
  }
}

TEST(ChainPacking, FreshCountsDownThreeFramesAfterASceneChange) {
  Frame f;
  std::vector<float> fresh;
  for (int i = 0; i < 5; ++i) fresh.push_back(f.step({}).chunks[0].fresh);
  // A new state holds no scene, so "s1" on the first frame is already a change: three frames at 0,
  // then 1 until the next change.
  EXPECT_EQ(fresh, (std::vector<float>{0, 0, 0, 1, 1}));
  f.clock.scene = "s2";
  fresh.clear();
  for (int i = 0; i < 4; ++i) fresh.push_back(f.step({}).chunks[0].fresh);
  EXPECT_EQ(fresh, (std::vector<float>{0, 0, 0, 1}));
  f.clock.scene.reset();
  EXPECT_EQ(f.step({}).chunks[0].fresh, 0.0f) << "a key to none is a change";

  Frame none;
  none.clock.scene.reset();
  EXPECT_EQ(none.step({}).chunks[0].fresh, 1.0f) << "none to none changes nothing";
}

TEST(ChainPacking, BeatPositionFollowsTheGridOrTheClock) {
  Frame f;
  f.clock.time = 1.25f;
  effects::FxUniform u = f.run({}).chunks[0];
  EXPECT_EQ(u.beat, 2.5f) << "without a grid: 120 beats a minute of the clock";
  EXPECT_EQ(u.prev_beat, 0.0f);
  f.tempo.known = true;
  f.tempo.bpm = 120.0f;
  // The pair is the beat's period and the time since the beat began: 7 beats + 0.25 / 0.5 = 7.5.
  f.tempo.grid = std::pair{0.5f, 0.25f};
  f.tempo.grid_beats = 7;
  u = f.run({}).chunks[0];
  EXPECT_EQ(u.beat, 7.5f);
  // prev_beat is what the last frame sent, here 2.5 from the clock, although the beat now comes
  // from the grid.
  EXPECT_EQ(u.prev_beat, 2.5f);
  // 0.9 / 0.5 would be 1.8 beats; the fraction is held at 0.999.
  f.tempo.grid = std::pair{0.5f, 0.9f};
  EXPECT_FLOAT_EQ(f.run({}).chunks[0].beat, 7.999f) << "the phase never reaches the next beat";
  f.tempo.grid = std::pair{0.0f, 0.01f};
  EXPECT_FLOAT_EQ(f.run({}).chunks[0].beat, 7.2f) << "a period below 0.05 s counts as 0.05 s";
  // A live mode without a tempo gives no grid; with one, its tempo and beat count.
  EXPECT_FALSE(effects::tempo_of(live::Live{}).grid);
  EXPECT_FALSE(effects::tempo_of(live::Live{}).known);
  live::Live l;
  l.tempo = 128.0f;
  l.beats = 9;
  const effects::Tempo t = effects::tempo_of(l);
  EXPECT_TRUE(t.known);
  EXPECT_EQ(t.bpm, 128.0f);
  EXPECT_EQ(t.grid_beats, 9u);
  EXPECT_FALSE(t.grid) << "no grid before 400 onsets";
}

TEST(ChainPacking, DetectedBeatsCountEvenWhilePaused) {
  Frame f;
  f.dt = 0.1f;
  effects::FxUniform u = f.step({}).chunks[0];
  EXPECT_FLOAT_EQ(u.beats, 0.2f);  // 0.1 s of a 0.5 s beat
  // bands.beats is a running count that the packer compares with the last frame's. The change adds
  // one beat and restarts the fraction, which this frame's 0.1 s brings to 0.2.
  f.bands.beats = 1;
  u = f.step({}).chunks[0];
  EXPECT_FLOAT_EQ(u.beats, 1.2f) << "a beat restarts the fraction";
  EXPECT_FLOAT_EQ(u.prev_beats, 0.2f);
  // Ten more frames add 1 s, worth two beats, yet without a newly detected beat the whole part
  // stays at 1.
  for (int i = 0; i < 10; ++i) u = f.step({}).chunks[0];
  EXPECT_FLOAT_EQ(u.beats, 1.999f) << "the fraction stops short of the next beat";
  f.clock.paused = true;
  f.bands.beats = 5;  // any change counts one
  u = f.step({}).chunks[0];
  EXPECT_FLOAT_EQ(u.beats, 2.0f) << "paused: the beat still counts, the fraction stands";
  f.bands.beats = 6;
  u = f.step({}).chunks[0];
  EXPECT_FLOAT_EQ(u.beats, 3.0f);
  // With a known tempo the beat period follows it (30 bpm at the least).
  f.clock.paused = false;
  f.tempo.known = true;
  // Counted as 30 bpm, a period of 2 s, so 0.1 s is 0.05 of a beat.
  f.tempo.bpm = 10.0f;
  u = f.step({}).chunks[0];
  EXPECT_FLOAT_EQ(u.beats, 3.0f + 0.1f / 2.0f);
  // The seconds since the beat are kept, not the fraction: 0.2 s by now, divided by the new period
  // of 60 / 150 = 0.4 s, gives 0.5.
  f.tempo.bpm = 150.0f;
  u = f.step({}).chunks[0];
  EXPECT_FLOAT_EQ(u.beats, 3.0f + 0.2f / 0.4f);
}

TEST(ChainPacking, DeltaAndStepComeFromTheClock) {
  Frame f;
  f.clock.time = 2.0f;
  // Gives the state a previous time; the later deltas are measured from the run before them.
  f.run({});
  f.clock.time = 2.25f;
  EXPECT_EQ(f.run({}).chunks[0].delta, 0.25f);
  f.clock.time = 1.0f;
  EXPECT_EQ(f.run({}).chunks[0].delta, 0.0f) << "a clock going back";
  f.clock.time = 9.0f;
  // The clock jumped 8 s since the last run; delta stops at 0.5.
  EXPECT_EQ(f.run({}).chunks[0].delta, 0.5f);
  // A 10 s frame moves the phases as 0.1 s does.
  Frame g;
  g.dt = 10.0f;
  const auto u = g.run({fx("rotation", {{"vitesse", 1.0f}})}).chunks[0];
  EXPECT_FLOAT_EQ(u.slots_c[0][1], 0.1f);
}

TEST(ChainPacking, PhasesStandWhilePausedAndRunForDisabledEffects) {
  Frame f;
  f.dt = 0.1f;
  EffectDef rot = fx("rotation", {{"vitesse", 2.0f}}, "e1");  // angle, vitesse
  f.step({rot});
  EXPECT_FLOAT_EQ(f.step({rot}).chunks[0].slots_c[0][1], 0.4f);
  f.clock.paused = true;
  EXPECT_FLOAT_EQ(f.step({rot}).chunks[0].slots_c[0][1], 0.4f);
  f.clock.paused = false;
  rot.enabled = false;
  EXPECT_EQ(f.step({rot}).chunks[0].count, 0u);
  EXPECT_EQ(f.step({rot}).chunks[0].count, 0u);
  rot.enabled = true;
  // 0.4 from before the pause plus three frames of 2 x 0.1: the two disabled ones and this one.
  EXPECT_FLOAT_EQ(f.step({rot}).chunks[0].slots_c[0][1], 1.0f) << "the disabled frames counted";
}

TEST(ChainPacking, AnIdKeepsItsStateThroughReorderingAPositionDoesNot) {
  Frame f;
  f.dt = 0.1f;
  const EffectDef a = fx("rotation", {{"vitesse", 1.0f}}, "a");
  const EffectDef b = fx("rotation", {{"vitesse", 1.0f}});
  // Five steps bring both phases to 0.5. The state is keyed by the id where there is one,
  // otherwise by "#" and the position in the chain.
  for (int i = 0; i < 5; ++i) f.step({a, b});
  ASSERT_EQ(f.state.effects.size(), 2u);
  EXPECT_TRUE(f.state.effects.count("a"));
  EXPECT_TRUE(f.state.effects.count("#1"));
  const effects::FxUniform u = f.step({b, a}).chunks[0];
  EXPECT_FLOAT_EQ(u.slots_c[0][1], 0.1f) << "b is \"#0\" now: a fresh start";
  EXPECT_FLOAT_EQ(u.slots_c[1][1], 0.6f) << "a keeps its phases";
  EXPECT_EQ(f.state.effects.size(), 2u);
  EXPECT_FALSE(f.state.effects.count("#1")) << "pruned";
  // An unknown kind keeps the state of its key; an effect removed loses it.
  EffectDef a_unknown = a;
  a_unknown.kind = "inconnu";
  f.step({a_unknown});
  EXPECT_TRUE(f.state.effects.count("a"));
  EXPECT_EQ(f.state.effects.size(), 1u);
  // State lives only while its key occurs in the packed chain, and an empty chain has no keys.
  f.step({});
  EXPECT_TRUE(f.state.effects.empty());
}

TEST(ChainPacking, ReactionSmoothingAndFloor) {
  // zoom's value is 0 by default, so p0 is what the reaction adds (x 0.12 x gain 2).
  Frame f;
  f.dt = 0.1f;
  f.gain = 2.0f;
  EffectDef z = effects::new_effect("zoom");
  z.id = "z";
  // With smooth at 0 the level counts at once and nothing of the old value stays.
  z.react[0].smooth = 0.0f;
  f.bands.bass = 1.0f;
  EXPECT_FLOAT_EQ(f.step({z}).chunks[0].slots_a[0][1], 1.0f * 0.12f * 2.0f);
  z.react[0].smooth = 0.5f;
  f.bands.bass = 0.0f;
  // Falling keeps smooth^(60 x dt) of the old value: 0.5^6 = 0.015625, and of 0.24 that is
  // 0.00375.
  EXPECT_NEAR(f.step({z}).chunks[0].slots_a[0][1], std::pow(0.5f, 6.0f) * 0.24f, 1e-7) << "falling";
  // Rising from 0 to 1: keeps 0.2^6 of the old value.
  Frame g;
  g.dt = 0.1f;
  EffectDef r = effects::new_effect("zoom");
  g.step({r});  // bass 0
  g.bands.bass = 1.0f;
  // Rising is faster than falling: at the default smooth of 0.5 only 0.2^6 = 0.000064 of the old
  // value is left after 0.1 s.
  EXPECT_NEAR(g.step({r}).chunks[0].slots_a[0][1], (1.0f - std::pow(0.2f, 6.0f)) * 0.12f, 1e-7);
  // A floor of 0.5: 0.75 gives half, 0.4 nothing.
  for (const auto& [level, want] : {std::pair{0.75f, 0.5f}, std::pair{0.4f, 0.0f}}) {
    Frame h;
    EffectDef fl = effects::new_effect("zoom");
    fl.react[0].smooth = 0.0f;
    // What lies above the floor is stretched to the range 0 to 1: (0.75 - 0.5) / (1 - 0.5) = 0.5.
    // A level below it gives 0, not a negative push.
    fl.react[0].floor = 0.5f;
    h.bands.bass = level;
    EXPECT_FLOAT_EQ(h.step({fl}).chunks[0].slots_a[0][1], want * 0.12f) << level;
  }
  // Paused: the smoothing stands still.
  Frame p;
  p.clock.paused = true;
  p.bands.bass = 1.0f;
  // The smoothed value starts at 0 and the pause holds it there, so full bass adds nothing.
  EXPECT_EQ(p.step({effects::new_effect("zoom")}).chunks[0].slots_a[0][1], 0.0f);
}

TEST(ChainPacking, WaveFromTheSoundOrASubstituteSine) {
  Frame f;
  f.clock.time = 0.5f;
  f.bands.bass = 0.25f;
  const effects::FxUniform u = f.run({}).chunks[0];
  // The 32 samples lie in eight vectors of four. At 0.5 s the sine's phase is shifted by 4, and
  // its height is 0.7 x 0.25 + 0.3 = 0.475.
  for (std::size_t i = 0; i < 32; ++i)
    EXPECT_FLOAT_EQ(u.wave[i / 4][i % 4], std::sin(0.6f * i + 8.0f * 0.5f) * (0.7f * 0.25f + 0.3f)) << i;

  std::vector<float> recent(1024, 0.0f);
  // Every 32nd of the 1024 samples is picked, which makes 32. Those between stay 0, so picking
  // other ones would fail the checks.
  for (std::size_t i = 0; i < 32; ++i) recent[i * 32] = 0.01f * static_cast<float>(i) - 0.1f;
  recent[31 * 32] = -0.4f;
  recent[3 * 32] = std::numeric_limits<float>::quiet_NaN();
  recent[4 * 32] = std::numeric_limits<float>::infinity();
  const effects::AudioSnapshot s = effects::make_snapshot(analysis::Bands{}, std::span<const float>(recent));
  ASSERT_TRUE(s.wave);
  // The peak of 0.4 comes from the finite samples alone; if the infinity counted, dividing by it
  // would flatten the wave to 0.
  EXPECT_FLOAT_EQ((*s.wave)[31], -1.0f) << "scaled to a peak of 1";
  EXPECT_FLOAT_EQ((*s.wave)[0], -0.1f / 0.4f);
  EXPECT_EQ((*s.wave)[3], 0.0f) << "a non-finite sample counts as 0";
  EXPECT_EQ((*s.wave)[4], 0.0f);
  Frame w;
  w.audio = s;
  // Calls pack_chain directly, because run() would replace the snapshot with one that has no
  // samples.
  const auto packed = effects::pack_chain(w.state, {}, w.clock, s, 0.0f, w.tempo, 1.0f, w.bands, 0.05f);
  EXPECT_FLOAT_EQ(packed.chunks[0].wave[7][3], -1.0f);
  // Quiet sound is divided by 0.05 at the least; a short history is padded with silence first.
  std::vector<float> quiet(64, 0.01f);
  // 960 zeros go before the 64 samples. Picks 31 and 30 read positions 992 and 960, inside the
  // sound; pick 29 reads 928, still silence. 0.01 / 0.05 = 0.2.
  const auto q = effects::make_snapshot(analysis::Bands{}, std::span<const float>(quiet));
  EXPECT_FLOAT_EQ((*q.wave)[31], 0.2f);
  EXPECT_FLOAT_EQ((*q.wave)[30], 0.2f);
  EXPECT_EQ((*q.wave)[29], 0.0f);
  // The spectrum averaged by four, lowest first.
  analysis::Bands b;
  for (std::size_t i = 0; i < 64; ++i) b.spec[i] = static_cast<float>(i);
  const auto sp = effects::make_snapshot(b, std::nullopt);
  EXPECT_FALSE(sp.wave);
  EXPECT_EQ(sp.spectrum[0], 1.5f);
  EXPECT_EQ(sp.spectrum[15], 61.5f);
}

TEST(ChainPacking, NonFiniteValuesSendTheDefaultAndWarnOncePerEffect) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  testing_support::LogCapture log;
  Frame f;
  EffectDef stored = fx("kaleidoscope", {{"segments", nan}, {"zoom", -inf}, {"vitesse", 1e30f}}, "k");
  // Has no id, so the log names it "#1", its place in the chain.
  EffectDef amount = effects::new_effect("zoom");
  amount.react[0].amt = inf;
  EffectDef overflow = fx("zoom", {{"zoom", 3e38f}}, "o");
  // 3e38 stored and 3e38 from the reaction are each finite, but their sum passes the largest
  // float, about 3.4e38.
  overflow.react = {{"bass", "zoom", 3e38f, 0.0f, 0.0f}};
  EffectDef missing = fx("zoom", {}, "m");
  // A reaction with an unknown parameter or source adds nothing and is not reported: this effect
  // gives none of the three warnings.
  missing.react = {{"bass", "absent", 1.0f, 0.0f, 0.0f}, {"nimporte", "zoom", 1.0f, 0.0f, 0.0f}};
  const std::vector<EffectDef> chain = {stored, amount, overflow, missing};
  f.bands.bass = 1.0f;
  effects::FxUniform u;
  // Several frames with the same bad values, so a warning repeated on each frame would show in the
  // count.
  for (int i = 0; i < 3; ++i) u = f.step(chain).chunks[0];
  ASSERT_EQ(u.count, 4u);
  EXPECT_EQ(u.slots_a[0][2], 6.0f) << "NaN stored: the default";
  EXPECT_EQ(u.slots_b[0][0], 1.0f) << "infinite stored: the default";
  EXPECT_EQ(u.slots_a[0][3], 1e30f) << "finite beyond the range: unclamped";
  EXPECT_EQ(u.slots_a[1][1], 0.0f) << "an infinite amount";
  EXPECT_EQ(u.slots_a[2][1], 0.0f) << "a sum that overflows";
  EXPECT_EQ(u.slots_a[3][1], 0.0f) << "reactions naming nothing";
  EXPECT_EQ(chain[0].params.at("vitesse"), 1e30f) << "the project's values stay";
  EXPECT_TRUE(std::isnan(chain[0].params.at("segments")));
  std::vector<std::string> warnings = log.lines();
  ASSERT_EQ(warnings.size(), 3u) << "one per effect key";
  EXPECT_NE(warnings[0].find("effets : valeur non finie"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("effet k ("), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("#1"), std::string::npos) << warnings[1];
  // A gain that is not finite.
  Frame g;
  g.gain = nan;
  g.bands.bass = 1.0f;
  EXPECT_EQ(g.step({effects::new_effect("zoom")}).chunks[0].slots_a[0][1], 0.0f);
  // A phase that overflows starts again from 0 and stays finite.
  Frame h;
  h.dt = 0.1f;
  const EffectDef fast = fx("rotation", {{"vitesse", 3e38f}});
  // Each frame adds 3e37, so the twelfth would pass the largest float; twenty frames take in the
  // restart and some frames after it.
  for (int i = 0; i < 20; ++i) {
    const effects::FxUniform r = h.step({fast}).chunks[0];
    ASSERT_TRUE(std::isfinite(r.slots_c[0][1])) << i;
  }
}

TEST(ChainPacking, LongChainsStopAtEightChunksAndCountTheRest) {
  std::vector<EffectDef> chain;
  const char* kinds[] = {"inversion", "zoom", "vhs", "neon"};  // plain, warp, sampling, heavy
  for (int i = 0; i < 10000; ++i) {
    EffectDef e = effects::new_effect(kinds[i % 4]);
    if (i % 7 == 0) e.kind = "inconnu";
    if (i % 11 == 0) e.id = "";
    chain.push_back(std::move(e));
  }
  Frame f;
  f.bands.bass = 0.7f;
  const effects::Packed p = f.run(chain);
  ASSERT_EQ(p.chunks.size(), effects::kChunks);
  std::size_t drawn = 0;
  for (const effects::FxUniform& u : p.chunks) {
    EXPECT_LE(u.count, effects::kSlots);
    drawn += u.count;
    for (const auto& s : u.slots_a)
      for (float v : s) EXPECT_TRUE(std::isfinite(v));
  }
  std::size_t known = 0;
  for (const EffectDef& e : chain) known += effects::find_effect(e.kind) != nullptr;
  // Each known effect is either drawn or counted as left out; unknown ones are neither. Every
  // seventh of the 10000 is unknown, 1429 in all, which leaves 8571. Eight chunks of twelve draw
  // 96 at most, so at least 8475 are left out.
  EXPECT_EQ(drawn + p.left_out, known);
  EXPECT_GT(p.left_out, 8000u);
}

}  // namespace

namespace {

TEST(ParamValues, TheKindsListWithStoredValuesAndReactions) {
  // flou_radial: intensite, longueur, cx, cy; a reaction on longueur.
  const effects::EffectKind* k = effects::find_effect("flou_radial");
  ASSERT_TRUE(k);
  project::EffectDef e = effects::new_effect("flou_radial");
  e.params = {{"cy", 0.25f}, {"ailleurs", 5.0f}};
  e.react = {{"mid", "longueur", 2.0f, 0.0f, 0.0f}, {"beat", "absent", 1.0f, 0.0f, 0.0f}};
  analysis::Bands b;
  b.mid = 0.5f;
  // One entry more than there are reactions, to see the list cut to size. The first reaction has
  // smooth 0, so the old 0.1 leaves no trace in the result.
  std::vector<float> smoothing{0.1f, 0.2f, 0.3f};
  const project::EffectValues v = effects::param_values(e, k->params, smoothing, b, 1.5f, 0.05f);
  // longueur is its default 0.15 plus mid 0.5 x amount 2 x gain 1.5, so 1.65. "ailleurs" and
  // "absent" name no parameter and change nothing; the places past the four parameters are 0.
  EXPECT_EQ(v, (project::EffectValues{0.6f, 0.15f + 0.5f * 2.0f * 1.5f, 0.0f, 0.25f, 0, 0, 0, 0}));
  EXPECT_EQ(smoothing.size(), 2u) << "one smoothed value per reaction";
  // The image layers' kind has all eight values.
  const effects::EffectKind* img = effects::find_effect("image");
  std::vector<float> none;
  const project::EffectValues iv = effects::param_values(effects::new_effect("image"), img->params, none, b, 1.0f, 0.0f);
  EXPECT_EQ(iv, (project::EffectValues{1.0f, 0.25f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f}));
  // finite_values: the default for what is not finite, 0 past the list.
  project::EffectValues bad{std::numeric_limits<float>::quiet_NaN(), 2.0f, -std::numeric_limits<float>::infinity(), 0,
                            0, 0, 0, std::numeric_limits<float>::infinity()};
  // Repairs the values in place and returns whether it replaced any, so the second call, on
  // repaired values, returns false. 0.6 and 0 are the defaults of intensite and cx; the last
  // infinity lies past the four parameters.
  EXPECT_TRUE(effects::finite_values(bad, k->params));
  EXPECT_EQ(bad, (project::EffectValues{0.6f, 2.0f, 0.0f, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(effects::finite_values(bad, k->params));
}

}  // namespace
