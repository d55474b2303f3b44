// Files spoiled at random (bytes changed, cut short) either load or fail
// with a message: never a crash (run under the sanitizers too).
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "fixtures.h"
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

}  // namespace
}  // namespace gltf_test
