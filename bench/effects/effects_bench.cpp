// Chain packing against a plain copy of the uniform bytes it writes: a full
// chain (96 effects of every class, each with a reaction: 8 chunks, 10,240
// bytes) and one frame's three chains of 20 effects. Goal: within 100x the
// copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "effects/pack.h"

namespace {

// 96 effects that fill 8 chunks of 12: the heavy ones first in chunks 0, 1
// and 2 (after warps), every class present, each with a reaction.
std::vector<project::EffectDef> full_chain() {
  const char* heavy[] = {"neon", "ascii", "aquarelle"};
  const char* warp[] = {"zoom", "rotation", "ondulation", "fisheye", "miroir", "pixels"};
  const char* sampling[] = {"vhs", "crt", "tunnel", "hexagones"};
  const char* plain[] = {"inversion", "couleurs", "vignette", "grain", "flash", "echo", "teinte"};
  std::vector<project::EffectDef> chain;
  for (int c = 0; c < 8; ++c) {
    std::vector<const char*> kinds;
    if (c < 3) {
      // Chunk c takes two neighbouring warps, then its heavy kind: c = 2 gives ondulation,
      // fisheye, aquarelle. The nine plain ones below bring it to 12.
      kinds = {warp[c], warp[c + 1], heavy[c]};
      // Nine picks from seven names, so the first two come round again: c = 0 ends with inversion
      // and couleurs a second time.
      for (int i = 0; i < 9; ++i) kinds.push_back(plain[(c + i) % 7]);
    } else {
      for (int i = 0; i < 4; ++i) kinds.push_back(warp[(c + i) % 6]);
      // Four picks from four names: each of these chunks holds all the sampling kinds, and c only
      // turns their order.
      for (int i = 0; i < 4; ++i) kinds.push_back(sampling[(c + i) % 4]);
      for (int i = 0; i < 4; ++i) kinds.push_back(plain[(c + i) % 7]);
    }
    for (const char* k : kinds) {
      project::EffectDef e = effects::new_effect(k);
      const effects::EffectKind* row = effects::find_effect(k);
      // row is read unchecked, so a name added to the lists above must be in the effect table and
      // have at least one parameter.
      e.react = {{"bass", std::string(row->params[0].name), 0.3f, 0.5f, 0.0f}};
      // Taken before the push, so ids run from e0 to e95 without duplicates.
      e.id = "e" + std::to_string(chain.size());
      chain.push_back(std::move(e));
    }
  }
  return chain;
}

// Ten kinds, each used twice; seed (not negative) shifts the start, so 3 begins at couleurs and 7
// at grain.
std::vector<project::EffectDef> twenty(int seed) {
  const char* kinds[] = {"zoom", "inversion", "vhs", "couleurs", "glitch", "echo", "vignette", "grain", "flash", "teinte"};
  std::vector<project::EffectDef> chain;
  for (int i = 0; i < 20; ++i) chain.push_back(effects::new_effect(kinds[(i + seed) % 10]));
  return chain;
}

struct Inputs {
  analysis::Bands bands;
  effects::AudioSnapshot audio;
  effects::Tempo tempo;
  effects::ChainClock clock{std::string("s1"), 0.0f, false};
  Inputs() {
    bands.bass = 0.6f;
    bands.mid = 0.3f;
    // Must follow the band values above, since the snapshot is built from them.
    audio = effects::make_snapshot(bands, std::nullopt);
  }
};

void BM_PackFullChain(benchmark::State& st) {
  const auto chain = full_chain();
  Inputs in;
  // Outside the loop, so state carries over from one iteration to the next, as between frames.
  effects::ChainState state;
  for (auto _ : st) {
    in.clock.time += 1.0f / 60;
    effects::Packed p = effects::pack_chain(state, chain, in.clock, in.audio, 0.6f, in.tempo, 1.0f, in.bands, 1.0f / 60);
    // The copy benchmark moves exactly 8 uniforms; another chunk count, or effects left out, would
    // make the comparison meaningless.
    if (p.chunks.size() != 8 || p.left_out != 0) st.SkipWithError("the full chain is not 8 chunks");
    benchmark::DoNotOptimize(p.chunks.data());
  }
}
BENCHMARK(BM_PackFullChain);

void BM_CopyFullChainBytes(benchmark::State& st) {
  std::vector<effects::FxUniform> from(8), to(8);
  for (auto _ : st) {
    std::memcpy(to.data(), from.data(), 8 * sizeof(effects::FxUniform));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyFullChainBytes);

void BM_PackThreeChainsOfTwenty(benchmark::State& st) {
  const std::vector<project::EffectDef> chains[3] = {twenty(0), twenty(3), twenty(7)};
  Inputs in;
  // One state per chain, so the three never mix.
  effects::ChainState states[3];
  std::size_t chunks = 0;
  for (auto _ : st) {
    in.clock.time += 1.0f / 60;
    // Reset each frame, so the counter reports the last frame's chunks, not a running sum.
    chunks = 0;
    for (int c = 0; c < 3; ++c) {
      effects::Packed p =
          effects::pack_chain(states[c], chains[c], in.clock, in.audio, 0.6f, in.tempo, 1.0f, in.bands, 1.0f / 60);
      chunks += p.chunks.size();
      benchmark::DoNotOptimize(p.chunks.data());
    }
  }
  st.counters["chunks"] = static_cast<double>(chunks);
}
BENCHMARK(BM_PackThreeChainsOfTwenty);

void BM_CopyThreeChainsBytes(benchmark::State& st) {
  // Two chunks per chain of 20: 6 chunks.
  std::vector<effects::FxUniform> from(6), to(6);
  for (auto _ : st) {
    // At 1,280 bytes a chunk, 7,680 bytes; the "chunks" counter above should read 6 for this to be
    // a fair reference.
    std::memcpy(to.data(), from.data(), 6 * sizeof(effects::FxUniform));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyThreeChainsBytes);

}  // namespace

BENCHMARK_MAIN();
