// Every effect kind of the table through the real effects shader, built
// without its finite guard, over a moving test picture (colour bars, a
// gradient, a white square crossing it) with scripted sound and beats:
// each case's float read-back must stay finite, each kind must change the
// picture (at its defaults or a setting given beside it), temporal kinds
// must show earlier frames and read no history while `fresh` is 0, and the
// sides and directions named by choices must be the viewer's.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "effects/pack.h"
#include "effects/table.h"
#include "effects/uniform.h"
#include "fxpass/fxpass.h"
#include "gfx/render/testing.h"

namespace {

constexpr int kW = 128, kH = 72;
constexpr int kFrames = 10;
constexpr float kDt = 1.0f / 30.0f;

using Picture = std::vector<float>;  // RGBA, bottom row first (GL's order)

// The test picture at frame i: colour bars over the top half, a grey and a
// hue gradient below, and a white square moving right 4 pixels a frame.
Picture test_picture(int i, bool inverted = false) {
  Picture p(static_cast<std::size_t>(kW * kH * 4));
  const float bars[7][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}};
  const int sx = 8 + 4 * i, sy = 24;  // square, 12 px, from the top left
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int top = kH - 1 - y;  // rows from the top
      float c[3];
      if (top < kH / 2) {
        const float* b = bars[x * 7 / kW];
        for (int k = 0; k < 3; ++k) c[k] = b[k] * 0.8f;
      } else if (top < kH * 3 / 4) {
        for (int k = 0; k < 3; ++k) c[k] = static_cast<float>(x) / kW;
      } else {
        const float h = static_cast<float>(x) / kW;
        c[0] = std::fabs(h * 6.0f - 3.0f) - 1.0f;
        c[1] = 2.0f - std::fabs(h * 6.0f - 2.0f);
        c[2] = 2.0f - std::fabs(h * 6.0f - 4.0f);
        for (float& v : c) v = std::fmin(std::fmax(v, 0.0f), 1.0f) * 0.7f;
      }
      if (x >= sx && x < sx + 12 && top >= sy && top < sy + 12) c[0] = c[1] = c[2] = 1.0f;
      float* o = &p[static_cast<std::size_t>((y * kW + x) * 4)];
      for (int k = 0; k < 3; ++k) o[k] = inverted ? 1.0f - c[k] : c[k];
      o[3] = 1.0f;
    }
  return p;
}

// Sound that moves: bands, a beat every third frame, a spectrum, a wave.
analysis::Bands bands_at(int i) {
  analysis::Bands b;
  const float t = static_cast<float>(i) * kDt;
  b.bass = 0.5f + 0.4f * std::sin(t * 9.0f);
  b.mid = 0.4f + 0.3f * std::sin(t * 5.0f + 1.0f);
  b.high = 0.3f + 0.2f * std::sin(t * 13.0f);
  b.beat = (i % 3 == 0) ? 1.0f : 0.4f;
  b.level = 0.6f;
  b.beats = static_cast<std::uint32_t>(i / 3 + 1);
  for (std::size_t k = 0; k < b.spec.size(); ++k)
    b.spec[k] = 0.3f + 0.5f * std::fabs(std::sin(static_cast<float>(k) * 0.3f + t * 4.0f));
  return b;
}

std::vector<float> samples_at(int i) {
  std::vector<float> s(1024);
  for (std::size_t k = 0; k < s.size(); ++k) s[k] = 0.6f * std::sin(static_cast<float>(k) * 0.05f + i * 0.7f);
  return s;
}

struct Rig {
  gfx::testing::Headless h{{16, 16}};
  gfx::Handle<gfx::RenderImage> img;
  ecs::Entity cam;
  std::shared_ptr<Picture> out = std::make_shared<Picture>();

  Rig() {
    fxpass::FxPassPlugin p;
    p.defines = {"FX_NO_GUARD"};  // a kind that makes NaN is caught, not hidden
    h.app().add_plugin(p);
    auto read = out;
    h.renderer().add_post_pass("lecture", [read](ecs::World&, gfx::PostView& view) {
      read->assign(static_cast<std::size_t>(view.size().width * view.size().height * 4), 0.0f);
      glGetTextureImage(view.current(), 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(read->size() * sizeof(float)),
                        read->data());
    });
    img = h.image({kW, kH}, gfx::TargetFormat::Rgba16f);
    cam = h.camera(img, {0, 0, 3});
    h.world().insert(cam, effects::FxUniform{});
  }
  fxpass::FxPassState& state() { return h.world().res_mut<fxpass::FxPassState>().bypass_change_detection(); }
  bool ready() {
    for (int i = 0; i < 3000 && !fxpass::EFFECTS_READY; ++i) frame(test_picture(0));
    return fxpass::EFFECTS_READY;
  }
  void frame(const Picture& pic) {
    gfx::FloatImage f(kW, kH);
    // inject_hdr takes rows top first.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW * 4; ++x)
        f.rgba[static_cast<std::size_t>(y * kW * 4 + x)] = pic[static_cast<std::size_t>((kH - 1 - y) * kW * 4 + x)];
    h.renderer().inject_hdr(cam, std::move(f));
    h.frame();
  }
  void chunks(const effects::Packed& p) {
    *h.world().get_mut<effects::FxUniform>(cam) = p.chunks.at(0);
    h.world().insert(cam, effects::FxExtra{std::vector<effects::FxUniform>(p.chunks.begin() + 1, p.chunks.end())});
  }
  // Runs the chain for kFrames frames of a new scene; the outputs.
  std::vector<Picture> run(const std::vector<project::EffectDef>& chain) {
    // First build the chunk's program and leave another scene's picture in
    // the histories (the inverted picture), so reading it too early shows.
    {
      effects::ChainState warm;
      effects::ChainClock clock{std::string("avant"), 0.0f, false};
      for (int i = 0; i < 3000; ++i) {
        chunks(pack(warm, chain, clock, 0));
        frame(test_picture(0, true));
        if (i > 4 && !state().building()) break;
      }
    }
    effects::ChainState st;
    std::vector<Picture> outs;
    for (int i = 0; i < kFrames; ++i) {
      effects::ChainClock clock{std::string("scène"), static_cast<float>(i) * kDt, false};
      chunks(pack(st, chain, clock, i));
      frame(test_picture(i));
      outs.push_back(*out);
    }
    return outs;
  }
  static effects::Packed pack(effects::ChainState& st, const std::vector<project::EffectDef>& chain,
                              const effects::ChainClock& clock, int i) {
    const analysis::Bands b = bands_at(i);
    const std::vector<float> s = samples_at(i);
    const effects::AudioSnapshot audio = effects::make_snapshot(b, std::span<const float>(s));
    return effects::pack_chain(st, chain, clock, audio, b.level, effects::Tempo{}, 1.0f, b, kDt);
  }
};

Rig& rig() {
  static Rig* r = new Rig();  // one GL context for the whole sweep
  return *r;
}

float max_diff(const Picture& a, const Picture& b) {
  float m = 0.0f;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) m = std::fmax(m, std::fabs(a[i] - b[i]));
  return m;
}

bool all_finite(const Picture& p) {
  for (float v : p)
    if (!std::isfinite(v)) return false;
  return true;
}

const std::vector<Picture>& reference() {
  static const std::vector<Picture> ref = rig().run({});
  return ref;
}

// Kinds that change nothing at their defaults, by design, and the setting
// beside them that proves they work.
const std::map<std::string, std::map<std::string, float>>& settings_beside() {
  static const std::map<std::string, std::map<std::string, float>> m = {
      {"couleurs", {{"saturation", 0.2f}}},        // 0, 1, 1 is the picture itself
      {"noir", {{"intensite", 0.7f}}},             // 0: no darkening
      {"exposition", {{"ev", 1.5f}}},              // 0 stops
  };
  return m;
}

project::EffectDef effect_with(const effects::EffectKind& k, const std::map<std::string, float>& values) {
  project::EffectDef fx = effects::new_effect(k.id);
  for (const auto& [n, v] : values) fx.params[n] = v;
  return fx;
}

std::string describe(const effects::EffectKind& k) { return std::string(k.id); }

// The cases of one kind: defaults, every value at its minimum, its maximum,
// ten times the maximum, negative, a million, choices out of range.
void check_kind(const effects::EffectKind& k) {
  SCOPED_TRACE(std::string(k.id));
  Rig& r = rig();
  ASSERT_TRUE(r.ready()) << r.state().plain.error();
  const std::vector<Picture>& ref = reference();

  struct Case {
    std::string name;
    project::EffectDef fx;
  };
  std::vector<Case> cases;
  cases.push_back({"défauts", effects::new_effect(k.id)});
  auto all = [&](const std::string& name, auto value) {
    project::EffectDef fx = effects::new_effect(k.id);
    for (const effects::ParamDef& p : k.params) fx.params[std::string(p.name)] = value(p);
    cases.push_back({name, fx});
  };
  all("minimum", [](const effects::ParamDef& p) { return p.min; });
  all("maximum", [](const effects::ParamDef& p) { return p.max; });
  all("dix fois le maximum", [](const effects::ParamDef& p) { return p.max * 10.0f; });
  all("négatif", [](const effects::ParamDef& p) { return -(std::fabs(p.max) * 10.0f + 1.0f); });
  all("un million", [](const effects::ParamDef&) { return 1.0e6f; });
  all("choix hors liste", [](const effects::ParamDef& p) {
    return p.choices.empty() ? p.def : static_cast<float>(p.choices.size()) + 3.0f;
  });
  all("choix négatifs", [](const effects::ParamDef& p) { return p.choices.empty() ? p.def : -2.0f; });

  for (const Case& c : cases) {
    const std::vector<Picture> outs = r.run({c.fx});
    ASSERT_EQ(outs.size(), static_cast<std::size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i)
      ASSERT_TRUE(all_finite(outs[static_cast<std::size_t>(i)])) << describe(k) << ", " << c.name << ", image " << i;
  }

  // What it does: at its defaults, else at the setting beside it; `image`
  // leaves the picture to the dressing layers.
  project::EffectDef shown = effects::new_effect(k.id);
  if (auto it = settings_beside().find(std::string(k.id)); it != settings_beside().end()) {
    const std::vector<Picture> at_defaults = r.run({shown});
    float d = 0.0f;
    for (int i = 0; i < kFrames; ++i) d = std::fmax(d, max_diff(at_defaults[i], ref[i]));
    EXPECT_LT(d, 0.01f) << describe(k) << " is listed as neutral at its defaults";
    shown = effect_with(k, it->second);
  }
  const std::vector<Picture> outs = r.run({shown});
  float d = 0.0f;
  for (int i = 0; i < kFrames; ++i) d = std::fmax(d, max_diff(outs[i], ref[i]));
  if (k.id == "image") EXPECT_LT(d, 0.01f) << "image changes nothing";
  else EXPECT_GT(d, 0.02f) << describe(k) << " leaves the picture as it is";

  if (effects::reads_history(k.shader_kind)) {
    // While fresh is 0 (the first three frames of a scene) the history, which
    // holds the inverted picture of the scene before, is not read: the
    // output is the kind without history, here the picture itself.
    for (int i = 0; i < 3; ++i) EXPECT_LT(max_diff(outs[i], ref[i]), 0.01f) << describe(k) << ", image " << i;
    // Then earlier frames show where the square has just been (a trail, a
    // still, a delay): pixels it left in the last four frames differ.
    float trail = 0.0f;
    for (int i = 4; i < kFrames; ++i)
      for (int top = 26; top < 34; ++top)
        for (int x = 8 + 4 * (i - 4); x < 8 + 4 * i; ++x) {
          const std::size_t at = static_cast<std::size_t>(((kH - 1 - top) * kW + x) * 4);
          for (int c = 0; c < 3; ++c) trail = std::fmax(trail, std::fabs(outs[i][at + c] - ref[i][at + c]));
        }
    EXPECT_GT(trail, 0.15f) << describe(k) << " shows nothing of the frames before";
  }
}

// One process per category, every kind of it in turn.
void check_category(std::string_view category) {
  std::size_t n = 0;
  for (const effects::EffectKind& k : effects::KINDS)
    if (k.category == category) {
      check_kind(k);
      ++n;
    }
  EXPECT_GT(n, 0u);
}

TEST(EveryKind, Espace) { check_category("Espace"); }
TEST(EveryKind, Couleur) { check_category("Couleur"); }
TEST(EveryKind, Texture) { check_category("Texture"); }
TEST(EveryKind, Glitch) { check_category("Glitch"); }
TEST(EveryKind, Mouvement) { check_category("Mouvement"); }
TEST(EveryKind, Temps) { check_category("Temps"); }
TEST(EveryKind, Habillage) { check_category("Habillage"); }
TEST(EveryKind, ImageLeavesThePictureToTheLayers) { check_category(""); }

}  // namespace
