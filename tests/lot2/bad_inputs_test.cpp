// Every second-set kind built so far, with each of its parameters at 0, -1,
// its min, its max, 1e6 and 3.4e38, over 300 frames of scripted sound and
// steps: only finite vertices and material values, counts within the
// kind's largest scene, and the stored values left as written.
#include <cctype>
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "probe.h"
#include "web/params.h"

namespace {

using lot2_testing::Probe;

struct Kind {
  const char* id;
  std::size_t max_vertices;  // of all its meshes together, at its largest
};
// Later kinds join this table.
const Kind kKinds[] = {
    {"cordes", (64 + 64 * 4 * 48) * 2},  // the rays' ring, 64 strings of 4 lines
    {"lissajous", 6 * 400 * 2 + 6 * 201 * 4},
    {"rubans", 8 * 242 + 8 * 240 * 2},
    {"aurore", 6 * 4 * 121 + 500 * 4},
    {"bulles", 300 * 20 * 2 + 300 * 4 + 6000 * 4},  // outlines, fills, sparks of every burst
    {"mandala", 8 * (32 * 16 + 96) * 2},
    {"retroaction", 60 * 128 * 2},
    {"oscilloscope", 24 * 4 * 512 * 2},
    {"cretes", 80 * 128 + 80 * 63 * 2},
    {"eclairs", (32 * 280 + 600) * 2 + 4},  // 32 bolts of at most 280 segments, the rain, the flash
    {"grille", (41 * 2 * 48 + 10 * 32) * 2},
    {"tesseract", 4 * 8 * 48 * 4},  // 4 hyperspheres of 8 rings (cubes: 32 edges and 16 dots)
    {"couloir", 60 * 19 * 4},
    {"neurones", 300 * 6 * 8 * 4 + (300 + 400) * 4},  // every filament, neurons and impulses
    {"pendules", 40 * (1 + 23) * 4 + 40 * 4},       // strings, trails, bobs
    {"tentacules", 16 * 29 * 4 + 16 * 10 * 4},
    {"polyedres", 12 + 24 + 60 + 108 + 60},
    {"lasers", 32 * 24 + 600 * 4},
    {"strobo", 256 * 195},                        // the newest flashes as bands of 64 sides
    {"cristaux", 200 * 27 + 200 * 16 * 4},        // crystals, and four drops' shards
    {"egaliseur", 64 * 60 * 120},                 // cylinders of 12 segments
    {"verre", 200 * 70},                          // diamonds
    {"glitch-3d", (9602 + 100) * 24},             // the fine cubic shell
    {"meteores", 300 * 24},
    {"petales", 400 * 24},
    {"boule", 406 * 24 + 400 * 4 + 134 * 2},     // tiles, spots, beams
    {"pixels", 96 * 54 * 24},
    {"turing", 128 * 72},
    {"nebuleuse", 161 * 91 + 400 * 4},
    {"sphere-pulsante", 97 * 65},
    {"nuage", 5000 * 4},
    {"typo", 256 * 35 * 60},  // the longest word drawn, every dot a ball
    {"fumee", 2500 * 4},
    {"flux", 6000 * 4 + 2000 * 2},
    {"vortex", 6000 * 4},
    {"lucioles", 2000 * 4},
    {"feu", 6000 * 4},
    {"fibonacci", 3000 * 4},
    {"pluie-code", 120 * 46 * 4 * 4},  // 46 glyphs in view, four dots each
    {"kaleidoscope", 4}, {"op-art", 4}, {"rayons", 4}, {"cellules", 4}, {"lave", 4},  // one quad each
    {"esp-spheres", 4}, {"esp-treillis", 4}, {"esp-colonnes", 4}, {"esp-fractale", 4}, {"esp-alveoles", 4},
    {"esp-ondes", 4}, {"esp-anneaux", 4}, {"esp-nebuleuse", 4}, {"esp-kaleido", 4}, {"esp-rubans", 4},
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.id; }

enum class Value { Zero, MinusOne, Min, Max, Million, Huge };

project::Look look_of(const std::string& kind, Value v) {
  project::Look look;
  for (const web::ParamSpec& p : web::param_specs(kind)) {
    float x = 0.0f;
    switch (v) {
      case Value::Zero: x = 0.0f; break;
      case Value::MinusOne: x = -1.0f; break;
      case Value::Min: x = p.min; break;
      case Value::Max: x = p.max; break;
      case Value::Million: x = 1e6f; break;
      case Value::Huge: x = 3.4e38f; break;
    }
    look.params[std::string(p.key)] = x;
  }
  return look;
}

// 300 frames: silence, beat edges, a held beat, loud sound, at 60 and
// 20 fps, and paused stretches.
void script(Probe& p, const std::function<void(int)>& check) {
  for (int i = 0; i < 300; ++i) {
    const int phase = i / 50;
    p.pause(phase == 3);
    p.sound = analysis::Bands{};
    if (phase == 1 || phase == 3) p.sound.beat = (i % 8) < 4 ? 1.0f : 0.0f;  // edges
    if (phase == 2) p.sound.beat = 1.0f;                                    // held
    if (phase >= 4) {
      p.sound.bass = p.sound.mid = p.sound.high = 1.5f;
      p.sound.beat = (i % 5) == 0 ? 1.0f : 0.2f;
      p.sound.spec.fill(1.0f);
    }
    p.step(phase == 5 ? lot2_testing::k20fps : lot2_testing::k60fps);
    check(i);
  }
}

// One test per kind, so that they run side by side and each has its own
// time.
class Lot2BadInputs : public ::testing::TestWithParam<Kind> {};

TEST_P(Lot2BadInputs, StaysFiniteAndBounded) {
  const Kind& k = GetParam();
  for (const Value v : {Value::Zero, Value::MinusOne, Value::Min, Value::Max, Value::Million, Value::Huge}) {
    const project::Look look = look_of(k.id, v);
    Probe p(k.id, look);
    ASSERT_TRUE(p.built()) << k.id;
    bool failed = false;
    script(p, [&](int frame) {
      // Every tenth frame and the last: each phase of the script is seen
      // several times.
      if (failed || (frame % 10 != 9 && frame != 299)) return;
      if (!p.all_finite()) {
        ADD_FAILURE() << k.id << " value " << static_cast<int>(v) << ": not finite at frame " << frame;
        failed = true;
      }
      if (p.vertices() > k.max_vertices) {
        ADD_FAILURE() << k.id << " value " << static_cast<int>(v) << ": " << p.vertices() << " vertices";
        failed = true;
      }
    });
    EXPECT_EQ(p.root().look.params, look.params) << k.id;
  }
}

TEST_P(Lot2BadInputs, NonsenseTopLevelLookStaysFinite) {
  const Kind& k = GetParam();
  project::Look look = look_of(k.id, Value::Million);
  look.pulse = 1e6f;
  look.rotation = -1e6f;
  Probe p(k.id, look);
  p.fixture().live().intensity = 1e6f;
  p.fixture().live().speed = 1e6f;
  script(p, [&](int) {});
  EXPECT_TRUE(p.all_finite()) << k.id;
}

INSTANTIATE_TEST_SUITE_P(Kinds, Lot2BadInputs, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           std::string name;
                           for (const char c : std::string(info.param.id))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

}  // namespace
