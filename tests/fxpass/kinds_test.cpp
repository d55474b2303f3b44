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
#include <functional>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "effects/pack.h"
#include "effects/table.h"
#include "effects/uniform.h"
#include "fxpass/fxpass.h"
#include "fxpass/probe.h"
#include "gfx/render/testing.h"
#include "srgb.h"

namespace {

constexpr int kW = 128, kH = 72;
constexpr int kFrames = fxpass::Probe::kFrames;
using Picture = fxpass::Probe::Picture;
using Rig = fxpass::Probe;

Rig& rig() {
  static Rig* r = new Rig({kW, kH}, {"FX_NO_GUARD"});  // one GL context for the whole sweep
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

// A picture from a function of (x, row from the top) to a grey or colour.
template <class F>
Picture drawn(F f) {
  Picture p(static_cast<std::size_t>(kW * kH * 4));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const std::array<float, 3> c = f(x, kH - 1 - y);
      float* o = &p[static_cast<std::size_t>((y * kW + x) * 4)];
      o[0] = c[0], o[1] = c[1], o[2] = c[2], o[3] = 1.0f;
    }
  return p;
}

// The colour at (x, row from the top).
std::array<float, 3> at(const Picture& p, int x, int top) {
  const float* o = &p[static_cast<std::size_t>(((kH - 1 - top) * kW + x) * 4)];
  return {o[0], o[1], o[2]};
}
float brightest(const Picture& p, int x0, int x1, int top0, int top1) {
  float m = 0.0f;
  for (int t = top0; t < top1; ++t)
    for (int x = x0; x < x1; ++x)
      for (float v : at(p, x, t)) m = std::fmax(m, v);
  return m;
}

constexpr std::array<float, 3> kRed{0.8f, 0.0f, 0.0f}, kBlue{0.0f, 0.0f, 0.8f}, kBlack{0.0f, 0.0f, 0.0f},
    kWhite{1.0f, 1.0f, 1.0f};
bool reddish(std::array<float, 3> c) { return c[0] > 0.5f && c[2] < 0.2f; }
bool bluish(std::array<float, 3> c) { return c[2] > 0.5f && c[0] < 0.2f; }

// Sides and directions named by choices are the viewer's: the top of the
// picture stays its top through every kind that names one.
TEST(EveryKind, SidesAndDirectionsAreTheViewers) {
  Rig& r = rig();
  ASSERT_TRUE(r.ready());
  auto fx = [](std::string_view kind, std::map<std::string, float> values) {
    project::EffectDef e = effects::new_effect(kind);
    e.react.clear();  // no sound moving the values
    for (const auto& [n, v] : values) e.params[n] = v;
    return std::vector<project::EffectDef>{e};
  };
  const Picture top_red = drawn([](int, int top) { return top < kH / 2 ? kRed : kBlue; });
  const Picture left_red = drawn([](int x, int) { return x < kW / 2 ? kRed : kBlue; });
  const Picture corner_red = drawn([](int x, int top) { return x < kW / 2 && top < kH / 2 ? kRed : kBlue; });
  const int L = 4, R = kW - 5, T = 4, B = kH - 5;  // near the edges

  struct Row {
    const char* what;
    std::vector<project::EffectDef> chain;
    const Picture* pic;
    std::function<bool(const Picture&)> holds;
  };
  const std::vector<Row> rows = {
      {"miroir gauche-droite: the left half on the right", fx("miroir", {{"mode", 0}}), &left_red,
       [&](const Picture& o) { return reddish(at(o, R, kH / 2)); }},
      {"miroir haut-bas: the top half at the bottom", fx("miroir", {{"mode", 1}}), &top_red,
       [&](const Picture& o) { return reddish(at(o, kW / 2, B)); }},
      {"miroir quatre: the top left everywhere", fx("miroir", {{"mode", 2}}), &corner_red,
       [&](const Picture& o) { return reddish(at(o, R, B)) && reddish(at(o, L, T)); }},
      {"retourner gauche-droite", fx("retourner", {{"sens", 0}}), &left_red,
       [&](const Picture& o) { return bluish(at(o, L, kH / 2)) && reddish(at(o, R, kH / 2)); }},
      {"retourner haut-bas", fx("retourner", {{"sens", 1}}), &top_red,
       [&](const Picture& o) { return bluish(at(o, kW / 2, T)) && reddish(at(o, kW / 2, B)); }},
      {"retourner les deux", fx("retourner", {{"sens", 2}}), &corner_red,
       [&](const Picture& o) { return reddish(at(o, R, B)) && bluish(at(o, L, T)); }},
      {"zoom with the centre up looks at the top", fx("zoom", {{"zoom", 3.0f}, {"cy", 0.4f}}), &top_red,
       [&](const Picture& o) { return reddish(at(o, kW / 2, B)) && reddish(at(o, kW / 2, T)); }},
  };
  for (const Row& row : rows) EXPECT_TRUE(row.holds(r.still(row.chain, *row.pic, 1.0f))) << row.what;

  // Streaks of bright pixels run the way they say.
  const Picture band = drawn([](int x, int top) { return (top >= 30 && top < 34) || (x >= 60 && x < 64) ? kWhite : kBlack; });
  const std::array<const char*, 4> dirs = {"vers le bas", "vers le haut", "vers la gauche", "vers la droite"};
  for (int d = 0; d < 4; ++d) {
    const Picture o = r.still(fx("tri_pixels", {{"direction", d}, {"seuil", 0.5f}, {"longueur", 0.3f}}), band, 1.0f);
    const float below = brightest(o, 10, 50, 38, 46), above = brightest(o, 10, 50, 18, 26);
    const float left = brightest(o, 48, 56, 4, 20), right = brightest(o, 68, 76, 4, 20);
    const bool ok = d == 0 ? below > 0.5f && above < 0.1f : d == 1 ? above > 0.5f && below < 0.1f
                  : d == 2 ? left > 0.5f && right < 0.1f : right > 0.5f && left < 0.1f;
    EXPECT_TRUE(ok) << "tri_pixels " << dirs[static_cast<std::size_t>(d)] << ": below " << below << " above "
                    << above << " left " << left << " right " << right;
  }

  // Scrolling: after one second at 0.2 screens a second, the white column
  // at x = 60..63 has moved by a fifth of the picture.
  const Picture column = drawn([](int x, int) { return x >= 60 && x < 64 ? kWhite : kBlack; });
  const Picture row_ = drawn([](int, int top) { return top >= 34 && top < 38 ? kWhite : kBlack; });
  const int shift = static_cast<int>(0.2f * kW);
  const int rshift = static_cast<int>(0.2f * kH);
  {
    const Picture o = r.still(fx("travelling", {{"vitesse", 0.2f}, {"direction", 0}}), column, 1.0f);
    EXPECT_GT(brightest(o, 61 - shift, 63 - shift, 30, 40), 0.5f) << "travelling vers la gauche";
    EXPECT_LT(brightest(o, 60, 64, 30, 40), 0.1f);
  }
  {
    const Picture o = r.still(fx("travelling", {{"vitesse", 0.2f}, {"direction", 2}}), row_, 1.0f);
    EXPECT_GT(brightest(o, 10, 100, 35 - rshift, 37 - rshift), 0.5f) << "travelling vers le haut";
  }

  // Dressing laid along the side it names, over a black picture.
  const Picture black = drawn([](int, int) { return kBlack; });
  auto lit = [](const Picture& o, int x0, int x1, int t0, int t1) { return brightest(o, x0, x1, t0, t1) > 0.2f; };
  const int W2 = kW / 2, H2 = kH / 2;
  struct Placed {
    const char* what;
    std::vector<project::EffectDef> chain;
    std::array<int, 4> in, out;  // regions (x0, x1, top0, top1) lit and dark
  };
  const std::vector<Placed> placed = {
      {"egaliseur en bas", fx("egaliseur", {{"position", 0}}), {0, kW, kH - 8, kH}, {0, kW, 0, 8}},
      {"egaliseur en haut", fx("egaliseur", {{"position", 1}}), {0, kW, 0, 8}, {0, kW, kH - 8, kH}},
      {"egaliseur à gauche", fx("egaliseur", {{"position", 2}}), {0, 8, 0, kH}, {kW - 8, kW, 0, kH}},
      {"egaliseur à droite", fx("egaliseur", {{"position", 3}}), {kW - 8, kW, 0, kH}, {0, 8, 0, kH}},
      {"vu-mètres en bas à droite", fx("vu_metres", {{"position", 0}}), {W2, kW, H2, kH}, {0, W2, 0, kH}},
      {"vu-mètres en bas à gauche", fx("vu_metres", {{"position", 1}}), {0, W2, H2, kH}, {W2, kW, 0, kH}},
      {"vu-mètres en haut à droite", fx("vu_metres", {{"position", 2}}), {W2, kW, 0, H2}, {0, kW, H2, kH}},
      {"vu-mètres en haut à gauche", fx("vu_metres", {{"position", 3}}), {0, W2, 0, H2}, {0, kW, H2, kH}},
      {"date en bas à gauche", fx("date_vhs", {{"position", 0}, {"taille", 1}}), {0, W2, H2, kH}, {W2, kW, 0, kH}},
      {"date en bas à droite", fx("date_vhs", {{"position", 1}, {"taille", 1}}), {W2, kW, H2, kH}, {0, W2, 0, kH}},
  };
  for (const Placed& p : placed) {
    const Picture o = r.still(p.chain, black, 0.4f);
    EXPECT_TRUE(lit(o, p.in[0], p.in[1], p.in[2], p.in[3])) << p.what << ": nothing where it should be";
    EXPECT_FALSE(lit(o, p.out[0], p.out[1], p.out[2], p.out[3])) << p.what << ": drawn on the other side";
  }
  // The camcorder's red dot (with REC) is at the top left, and only there.
  const Picture cam = r.still(fx("camescope", {{"taille", 1}}), black, 0.2f);
  auto red_in = [&](int x0, int x1, int t0, int t1) {
    for (int t = t0; t < t1; ++t)
      for (int x = x0; x < x1; ++x)
        if (reddish(at(cam, x, t))) return true;
    return false;
  };
  EXPECT_TRUE(red_in(0, W2, 0, H2)) << "REC's dot at the top left";
  EXPECT_FALSE(red_in(W2, kW, 0, kH) || red_in(0, W2, H2, kH)) << "REC's dot elsewhere";
}

// Dressing kinds lay themselves out inside the output format's framing.
TEST(EveryKind, DressingStaysInsideTheFraming) {
  Rig& r = rig();
  ASSERT_TRUE(r.ready());
  const Picture black = drawn([](int, int) { return kBlack; });
  project::EffectDef e = effects::new_effect("cadre_pulse");
  effects::ChainState warm;
  // The framing: the right half of the view, (x, y, w, h) from the top left.
  auto framed = [&](effects::ChainState& st, const char* scene) {
    effects::Packed p = Rig::pack(st, {e}, effects::ChainClock{std::string(scene), 0.5f, false}, 0);
    for (effects::FxUniform& u : p.chunks) u.frame = {0.5f, 0.0f, 0.5f, 1.0f};
    return p;
  };
  for (int i = 0; i < 3000; ++i) {
    r.chunks(framed(warm, "avant"));
    r.frame(black);
    if (i > 2 && !r.state().building()) break;
  }
  effects::ChainState st;
  r.chunks(framed(st, "scène"));
  r.frame(black);
  const Picture o = r.last();
  EXPECT_GT(brightest(o, kW / 2, kW / 2 + 3, 10, kH - 10), 0.2f) << "the border at the framing's left edge";
  EXPECT_LT(brightest(o, 0, kW / 2 - 8, 10, kH - 10), 0.05f) << "nothing outside the framing";
}

// A chunk is drawn by a program of its kinds in their slots' order, the
// first slots' values in flat inputs and the others' read from the block:
// a kind draws the same in every slot. The others are `noir` at 0, which
// leave the colour as it is; the kinds read values of all three vectors
// of a slot (fuites_lumiere p0, p2, p3 and its phase; gouttes, a warp,
// p0 to p2 and the phase of p3), with this driver's inputs and with those
// of a driver that has fewer.
TEST(Chunks, AKindDrawsTheSameInEverySlot) {
  Rig& r = rig();
  ASSERT_TRUE(r.ready());
  const Picture pic = r.test_picture(4);
  project::EffectDef filler = effects::new_effect("noir");
  filler.params["intensite"] = 0.0f;
  for (const char* id : {"fuites_lumiere", "gouttes"}) {
    auto at_slot = [&](std::size_t j) {
      std::vector<project::EffectDef> chain(12, filler);
      chain[j] = effects::new_effect(id);
      effects::ChainState st;
      EXPECT_EQ(Rig::pack(st, chain, effects::ChainClock{std::string("s"), 1.0f, false}, 0).chunks.size(), 1u);
      return chain;
    };
    const Picture first = r.still(at_slot(0), pic, 1.0f);
    EXPECT_GT(max_diff(first, pic), 0.02f) << id << " changes the picture";
    for (std::size_t j : {7u, 8u, 11u})
      EXPECT_LT(max_diff(r.still(at_slot(j), pic, 1.0f), first), 1e-4f) << id << " in slot " << j;
    // A driver with fewer inputs: ten slots' first vectors only.
    const int full = r.state().flat_vectors;
    r.state().variants.clear();
    r.state().flat_vectors = 10;
    for (std::size_t j : {0u, 11u})
      EXPECT_LT(max_diff(r.still(at_slot(j), pic, 1.0f), first), 1e-4f) << id << " in slot " << j << " of ten inputs";
    r.state().variants.clear();
    r.state().flat_vectors = full;
  }
  EXPECT_EQ(fxpass::flat_slots(26), (std::array<int, 3>{12, 8, 6}));
  EXPECT_EQ(fxpass::flat_slots(10), (std::array<int, 3>{10, 0, 0}));
  EXPECT_EQ(fxpass::flat_slots(40), (std::array<int, 3>{12, 8, 7}));
  EXPECT_EQ(fxpass::flat_slots(-2), (std::array<int, 3>{0, 0, 0}));
}

// The pass encodes and decodes colours without powers: greys from 0 to 1
// come out as the sRGB curves say, within what a half float holds, through
// a kind that keeps the colour and one that turns it to its negative.
TEST(Chunks, ColoursFollowTheSrgbCurves) {
  Rig& r = rig();
  ASSERT_TRUE(r.ready());
  auto grey = [](int x, int top) { return static_cast<float>(x + kW * (top % 2)) / 255.0f; };
  const Picture ramp = drawn([&](int x, int top) {
    const float v = grey(x, top);
    return std::array<float, 3>{v, v, v};
  });
  auto kind = [](const char* id, float value) {
    project::EffectDef e = effects::new_effect(id);
    e.react.clear();
    e.params["intensite"] = value;
    return std::vector<project::EffectDef>{e};
  };
  struct Row {
    const char* what;
    std::vector<project::EffectDef> chain;
    float (*expect)(float);
  };
  const std::vector<Row> rows = {
      {"noir at 0 keeps the grey", kind("noir", 0.0f), [](float v) { return v; }},
      {"inversion at 1 gives the negative as seen",
       kind("inversion", 1.0f), [](float v) { return fxtest::srgb_decode(1.0f - fxtest::srgb_encode(v)); }},
  };
  for (const Row& row : rows) {
    const Picture o = r.still(row.chain, ramp, 1.0f);
    float worst = 0.0f;
    int worst_x = 0, worst_top = 0;
    for (int top = 0; top < 2; ++top)
      for (int x = 0; x < kW; ++x) {
        const float want = row.expect(grey(x, top));
        const float err = std::fabs(at(o, x, top)[1] - want) - 1e-3f * want;  // a half float's rounding
        if (err > worst) worst = err, worst_x = x, worst_top = top;
      }
    EXPECT_LT(worst, 2e-4f) << row.what << ": grey " << grey(worst_x, worst_top);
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
