// Files spoiled at random (bytes changed, cut short) either load or fail
// with a message: never a crash (run under the sanitizers too).
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"
#include "gfx/gltf/plugin.h"
#include "support/temp_dir.h"

namespace gltf_test {
namespace {

struct XorShift {
  std::uint32_t x = 0x2545f491u;
  std::uint32_t next() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  }
};

TEST(Spoiled, RandomChangesNeverCrash) {
  testing_support::TempDir dir;
  std::vector<std::vector<std::uint8_t>> originals;
  for (const Writer& w : {cube(), skinned_arm(), morphing(), animated(), stage(), hierarchy()}) {
    originals.push_back(w.glb());
    const std::string t = w.gltf_embedded();
    originals.emplace_back(t.begin(), t.end());
  }
  XorShift rng;
  const char* digits = "0123456789-.e";
  int ok = 0, failed = 0;
  // KELVARO_SPOIL_ROUNDS: more rounds for a longer hunt by hand.
  int rounds = 600;
  if (const char* r = std::getenv("KELVARO_SPOIL_ROUNDS")) rounds = std::max(1, std::atoi(r));
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::uint8_t> b = originals[std::size_t(round) % originals.size()];
    const int changes = 1 + int(rng.next() % 4);
    for (int c = 0; c < changes; ++c) {
      const std::size_t at = rng.next() % b.size();
      switch (rng.next() % 4) {
        case 0: b[at] = static_cast<std::uint8_t>(rng.next()); break;
        case 1:  // a digit for a digit: numbers stay numbers, but other ones
          if (b[at] >= '0' && b[at] <= '9') b[at] = static_cast<std::uint8_t>(digits[rng.next() % 13]);
          break;
        case 2: b.resize(std::max<std::size_t>(1, at)); break;
        default: b[at] ^= static_cast<std::uint8_t>(1u << (rng.next() % 8)); break;
      }
      if (b.empty()) b.push_back(0);
    }
    const auto file = dir / ("f" + std::to_string(round % 50) + (round % 2 ? ".gltf" : ".glb"));
    Writer::save(file, b);
    gfx::LoadContext ctx(gfx::AssetPath{file.filename().string()}, file, {});
    auto r = gltf::import(ctx, {});
    if (r) {
      ++ok;
    } else {
      ++failed;
      EXPECT_FALSE(r.error().empty());
    }
  }
  EXPECT_GT(failed, 0);
  SUCCEED() << ok << " chargés, " << failed << " refusés";
}

// The spoiled files that still import go on through the whole road: into
// the stores, instanced, every clip played for a while.
TEST(Spoiled, FilesThatStillLoadAreInstancedAndPlayed) {
  std::vector<std::vector<std::uint8_t>> originals;
  for (const Writer& w : {skinned_arm(), morphing(), animated(), stage()}) originals.push_back(w.glb());
  XorShift rng;
  Harness h;
  int instanced = 0;
  for (int round = 0; round < 400 && instanced < 30; ++round) {
    std::vector<std::uint8_t> b = originals[std::size_t(round) % originals.size()];
    // Small changes (one bit, one byte) so that many still load.
    const std::size_t at = rng.next() % b.size();
    if (rng.next() % 2)
      b[at] ^= static_cast<std::uint8_t>(1u << (rng.next() % 8));
    else
      b[at] = static_cast<std::uint8_t>(rng.next());
    const std::string name = "s" + std::to_string(round) + ".glb";
    Writer::save(h.dir / name, b);
    {
      gfx::LoadContext ctx(gfx::AssetPath{name}, h.dir / name, {});
      if (!gltf::import(ctx, {})) continue;
    }
    const ecs::Entity root = h.spawn(name);
    const gltf::Gltf* file = h.store<gltf::Gltf>().get(h.file);
    if (!file) continue;  // no scene 0, say: a load failure, fine
    ++instanced;
    auto [graph, nodes] = gltf::AnimationGraph::from_clips(file->animations);
    auto graph_handle =
        h.world().res_mut<gfx::Assets<gltf::AnimationGraph>>().bypass_change_detection().add(std::move(graph));
    std::vector<ecs::Entity> players;
    h.world().query<ecs::Entity, const gltf::AnimationPlayer>().each(
        [&](ecs::Entity e, const gltf::AnimationPlayer&) { players.push_back(e); });
    for (ecs::Entity p : players) {
      h.world().insert(p, gltf::AnimationGraphHandle{graph_handle});
      for (gltf::AnimationNodeIndex n : nodes)
        h.world().get_mut<gltf::AnimationPlayer>(p)->play(n).set_repeat(gltf::RepeatMode::Forever);
    }
    for (int f = 0; f < 4; ++f) h.frame(0.3);
    h.world().despawn(root);
    h.frame(0.0);
  }
  EXPECT_GT(instanced, 10);
}

}  // namespace
}  // namespace gltf_test
