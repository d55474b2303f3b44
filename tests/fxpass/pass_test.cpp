// The effects pass on a real GL context: waiting, failing and ready
// programs, chunks drawn in order, skipped chunks, histories.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "effects/uniform.h"
#include "fxpass/fxpass.h"
#include "gfx/render/testing.h"
#include "srgb.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;


// A shader folder with the full-screen stage and the block, and the
// effects file given (none: missing).
struct ShaderFolder {
  testing_support::TempDir dir;
  explicit ShaderFolder(const std::optional<std::string>& effets) {
    // Copying the shared shader files into a temporary folder lets a test leave effets.glsl out,
    // replace it or add it later without touching the real shader folder.
    for (const char* f : {"plein_ecran.glsl", "couleur.glsl", "effets_bloc.glsl"})
      fs::copy_file(gfx::testing::shader_dir() / f, dir / f);
    if (effets) testing_support::write_file(dir / "effets.glsl", *effets);
  }
};

// Each chunk maps x to x / 2 + p0 of its first slot (order shows); a
// temporal first slot (kind 60) gives history + 0.25 instead.
constexpr const char* kAffine = R"(#include "plein_ecran.glsl"
#ifdef KELVARO_FRAGMENT
#include "effets_bloc.glsl"
layout(binding = 0) uniform sampler2D picture;
layout(binding = 3) uniform sampler2D history;
layout(location = 0) out vec4 colour;
#ifdef FX_HISTORY
layout(location = 1) out vec4 kept;
#endif
void main() {
  vec4 c = texture(picture, uv);
  if (int(fx.slots_a[0].x + 0.5) == 60) c.rgb = min(texture(history, uv).rgb + 0.25, vec3(1.0));
  else c.rgb = c.rgb * 0.5 + fx.slots_a[0].y;
  colour = c;
#ifdef FX_HISTORY
  kept = c;
#endif
}
#endif
)";

// The fragment stage uses an undeclared name, so GLSL rejects it; the test then looks for that
// same name in the program's error text.
constexpr const char* kBroken = R"(#include "plein_ecran.glsl"
#ifdef KELVARO_FRAGMENT
layout(location = 0) out vec4 colour;
void main() { colour = vec4(pas_une_variable); }
#endif
)";

// Wraps a headless app with one camera drawing into a small float image. Tests set the camera's
// chunks, run frames, then read the centre pixel or the counters in FxPassState. The camera is
// given an FxUniform at construction because chunks() writes through the existing component.
struct Pass {
  gfx::testing::Headless h{{16, 16}};
  gfx::Handle<gfx::RenderImage> img;
  ecs::Entity cam;
  float value = 0.2f;  // the linear grey of the picture before effects

  explicit Pass(const fs::path& shaders = {}, gfx::Size size = {8, 4}) {
    fxpass::FxPassPlugin p;
    p.shader_dir = shaders;
    h.app().add_plugin(p);
    img = h.image(size, gfx::TargetFormat::Rgba16f);
    cam = h.camera(img, {0, 0, 3});
    h.world().insert(cam, effects::FxUniform{});
  }
  fxpass::FxPassState& state() { return h.world().res_mut<fxpass::FxPassState>().bypass_change_detection(); }
  void frame() {
    // The size is read from the asset on every call, so the injected picture follows when a test
    // resizes the image.
    const gfx::Size s = h.world().res<gfx::Assets<gfx::RenderImage>>()->get(img)->size;
    gfx::FloatImage pic(s.width, s.height);
    // Every fourth float is alpha and stays at 1; the three colour channels take the grey.
    for (std::size_t i = 0; i < pic.rgba.size(); ++i) pic.rgba[i] = (i % 4 == 3) ? 1.0f : value;
    h.renderer().inject_hdr(cam, std::move(pic));
    h.frame();
  }
  // Frames until the programs are ready or failed (at most `limit`).
  bool settle(int limit = 3000) {
    // The state is tested before a frame is drawn, so programs that are already built cost no
    // frame. Failed also ends the wait with true, which the broken shader test relies on; a test
    // that needs a usable program must check for Ready itself.
    for (int i = 0; i < limit; ++i) {
      if (h.world().res_mut<fxpass::FxPassState>()->plain.state() != gfx::ProgramState::Waiting &&
          h.world().res_mut<fxpass::FxPassState>()->history.state() != gfx::ProgramState::Waiting)
        return true;
      frame();
    }
    return false;
  }
  // Gives the camera its chunks and draws frames until their programs are
  // built (the last of those frames draws them).
  void chunks(effects::FxUniform first, std::vector<effects::FxUniform> more = {}) {
    *h.world().get_mut<effects::FxUniform>(cam) = first;
    // Inserting the list even when it is empty drops the extra chunks left by an earlier call.
    h.world().insert(cam, effects::FxExtra{std::move(more)});
    // One frame runs with the new chunks before building() is asked, so the answer concerns them
    // and not the previous set. When nothing has to be built this is the only frame drawn, which
    // matters to tests that count history steps.
    frame();
    for (int i = 0; i < 3000 && state().building(); ++i) frame();
    EXPECT_FALSE(state().building());
  }
  // The red channel of the centre pixel, display-encoded 0..255.
  int red() {
    auto pic = h.read(cam);
    EXPECT_TRUE(pic.ok());
    // -1 lies outside the byte range, so a failed read cannot pass for a colour.
    if (!pic.ok()) return -1;
    return pic->pixel(pic->width / 2, pic->height / 2)[0];
  }
};

// Only the first slot is filled. With count 0 the slot keeps its kind and value but lies beyond
// the count, which is how the tests make a chunk with nothing to draw.
effects::FxUniform chunk(float kind, float p0, std::uint32_t count = 1) {
  effects::FxUniform u;
  u.count = count;
  u.slots_a[0] = {kind, p0, 0.0f, 0.0f};
  return u;
}

// The shaders work on linear values while the picture is read back display-encoded. With the
// standard sRGB curve, linear 0.2 encodes to about 0.4845, so the expected byte is 124.
int expect_byte(float linear) { return static_cast<int>(std::lround(fxtest::srgb_encode(linear) * 255.0f)); }

TEST(FxPass, AMissingShaderFileWaitsWithTransparentBlackAndNoMessage) {
  // Both flags are global and may already be set by an earlier test in the same process, so they
  // are compared with their earlier values instead of with false.
  const bool ready_before = fxpass::EFFECTS_READY, failed_before = fxpass::EFFECTS_FAILED;
  ShaderFolder folder(std::nullopt);
  testing_support::LogCapture log(spdlog::level::info);
  Pass p(folder.dir.path());
  for (int i = 0; i < 5; ++i) p.frame();
  auto pic = p.h.read(p.cam);
  ASSERT_TRUE(pic.ok());
  // The injected picture is grey with alpha 1, so zeros in all four channels show that it was not
  // passed through while the program waits.
  for (std::size_t i = 0; i < pic->rgba.size(); ++i) ASSERT_EQ(pic->rgba[i], 0) << "transparent black";
  EXPECT_EQ(p.state().plain.state(), gfx::ProgramState::Waiting);
  EXPECT_EQ(fxpass::EFFECTS_READY, ready_before);
  EXPECT_EQ(fxpass::EFFECTS_FAILED, failed_before);
  for (const std::string& l : log.lines()) EXPECT_EQ(l.find("effets"), std::string::npos) << l;
  // The file arriving later is taken up.
  testing_support::write_file(folder.dir / "effets.glsl", kAffine);
  ASSERT_TRUE(p.settle());
  EXPECT_EQ(p.state().plain.state(), gfx::ProgramState::Ready);
}

TEST(FxPass, ABrokenShaderFailsOnceAndLeavesThePictures) {
  ShaderFolder folder{std::string(kBroken)};
  testing_support::LogCapture log(spdlog::level::err);
  const bool failed_before = fxpass::EFFECTS_FAILED;
  Pass p(folder.dir.path());
  p.chunks(chunk(11.0f, 1.0f));
  ASSERT_TRUE(p.settle());
  // The extra frames give a message repeated per frame the chance to show up in the count below.
  for (int i = 0; i < 10; ++i) p.frame();
  EXPECT_TRUE(fxpass::EFFECTS_FAILED);
  EXPECT_EQ(p.state().plain.state(), gfx::ProgramState::Failed);
  EXPECT_NE(p.state().plain.error().find("pas_une_variable"), std::string::npos) << p.state().plain.error();
  // The message is counted only if no earlier test in this process had already set the failure
  // flag.
  if (!failed_before) {
    std::size_t lines = 0;
    // The comparison adds 1 for a line that begins with the text and 0 otherwise.
    for (const std::string& l : log.lines()) lines += l.find("passe des effets impossible à préparer : ") == 0;
    EXPECT_EQ(lines, 1u) << "one message in ten frames";
  }
  EXPECT_NEAR(p.red(), expect_byte(0.2f), 1) << "the picture without effects";
}

TEST(FxPass, ChunksDrawInOrderAndSkippedOnesKeepTheirPlace) {
  ShaderFolder folder{std::string(kAffine)};
  Pass p(folder.dir.path());
  ASSERT_TRUE(p.settle());
  const float x = 0.2f;
  p.chunks(chunk(1.0f, 0.1f), {chunk(1.0f, 0.2f), chunk(1.0f, 0.3f)});
  // The steps give 0.2, then 0.3, then 0.45. Drawn in reverse order they would end at 0.3, so the
  // result proves the order.
  EXPECT_NEAR(p.red(), expect_byte(((x / 2 + 0.1f) / 2 + 0.2f) / 2 + 0.3f), 1);
  // The middle chunk has nothing to draw: two passes, the third still with its own values.
  p.chunks(chunk(1.0f, 0.1f), {chunk(1.0f, 0.2f, 0), chunk(1.0f, 0.3f)});
  // The counter keeps growing across frames, including those run inside chunks(), so only the
  // difference over one frame is compared.
  const std::uint64_t before = p.state().passes;
  p.frame();
  EXPECT_EQ(p.state().passes - before, 2u);
  // The first chunk gives 0.2 and the third 0.4. Had the third been drawn with the skipped chunk's
  // value of 0.2, the result would be 0.3.
  EXPECT_NEAR(p.red(), expect_byte((x / 2 + 0.1f) / 2 + 0.3f), 1);
  // Darkening alone makes a chunk draw.
  effects::FxUniform dark = chunk(1.0f, 0.0f, 0);
  // The count is 0, so this field is the only reason for the pass expected below.
  dark.black = 0.5f;
  p.chunks(dark);
  const std::uint64_t before_dark = p.state().passes;
  p.frame();
  EXPECT_EQ(p.state().passes - before_dark, 1u);
}

TEST(FxPass, AnEmptyChainCostsNoPassAndNoSwap) {
  ShaderFolder folder{std::string(kAffine)};
  Pass p(folder.dir.path());
  ASSERT_TRUE(p.settle());
  p.chunks(effects::FxUniform{}, {effects::FxUniform{}});
  p.frame();
  // The baseline is taken after the chunks have settled, so work done while setting up is not
  // counted.
  const std::uint64_t passes = p.state().passes, swaps = p.state().swaps;
  for (int i = 0; i < 3; ++i) p.frame();
  EXPECT_EQ(p.state().passes, passes);
  EXPECT_EQ(p.state().swaps, swaps);
  EXPECT_NEAR(p.red(), expect_byte(0.2f), 1);
  // A camera without FxUniform is not touched either.
  p.h.world().remove<effects::FxUniform>(p.cam);
  p.frame();
  EXPECT_EQ(p.state().swaps, swaps);
}

TEST(FxPass, HistoriesReadTheInputFirstThenTheLastOutput) {
  ShaderFolder folder{std::string(kAffine)};
  Pass p(folder.dir.path());
  ASSERT_TRUE(p.settle());
  const float x = 0.2f;
  // The injected picture is the same in every frame, so the rise from 0.45 to 0.7 to 0.95 can only
  // come from the history. A fourth step would hit the shader's limit of 1.0.
  p.chunks(chunk(60.0f, 0.0f));
  EXPECT_NEAR(p.red(), expect_byte(x + 0.25f), 1) << "the pair's first frame reads the chunk's input";
  p.frame();
  EXPECT_NEAR(p.red(), expect_byte(x + 0.5f), 1) << "then what it wrote last frame";
  p.frame();
  EXPECT_NEAR(p.red(), expect_byte(x + 0.75f), 1);
  EXPECT_EQ(p.state().histories.size(), 1u);
  // A temporal kind beyond the count gives no history.
  p.chunks(chunk(60.0f, 0.0f, 0));
  EXPECT_FALSE(fxpass::needs_history(chunk(60.0f, 0.0f, 0)));
  EXPECT_TRUE(fxpass::needs_history(chunk(125.0f, 0.0f)));
  EXPECT_FALSE(fxpass::needs_history(chunk(11.0f, 0.0f)));
}

TEST(FxPass, PairsFollowTheChunksThatNeedThemAndTheSize) {
  ShaderFolder folder{std::string(kAffine)};
  Pass p(folder.dir.path());
  ASSERT_TRUE(p.settle());
  // Pairs are keyed by camera and chunk position, so the plain chunk in the middle leaves a gap:
  // keys 0 and 2 exist, 1 does not. Kind 92 gets its pair from its number alone, since the test
  // shader reads the history only for kind 60.
  p.chunks(chunk(60.0f, 0.0f), {chunk(1.0f, 0.1f), chunk(92.0f, 0.0f)});
  p.frame();
  ASSERT_EQ(p.state().histories.size(), 2u);
  EXPECT_TRUE(p.state().histories.count({p.cam, 0u}));
  EXPECT_TRUE(p.state().histories.count({p.cam, 2u}));
  const std::uint32_t before = p.state().histories.at({p.cam, 0u}).previous();
  EXPECT_EQ(p.state().histories.at({p.cam, 0u}).size(), (gfx::Size{8, 4}));
  // A new size makes new pairs, read first as the chunk's input.
  p.h.world().res_mut<gfx::Assets<gfx::RenderImage>>()->get_mut(p.img)->size = {12, 6};
  p.frame();
  EXPECT_EQ(p.state().histories.at({p.cam, 0u}).size(), (gfx::Size{12, 6}));
  EXPECT_TRUE(p.state().histories.at({p.cam, 0u}).empty());
  (void)before;
  // Removing the temporal kind releases its pair.
  p.chunks(chunk(60.0f, 0.0f), {chunk(1.0f, 0.1f), chunk(1.0f, 0.0f)});
  p.frame();
  p.frame();
  EXPECT_EQ(p.state().histories.size(), 1u);
  EXPECT_FALSE(p.state().histories.count({p.cam, 2u}));
}

TEST(FxPass, TheProgramIsReadyAndTheFlagSetWithTheRealShader) {
  testing_support::LogCapture log(spdlog::level::info);
  const bool ready_before = fxpass::EFFECTS_READY;
  Pass p;
  ASSERT_TRUE(p.settle());
  EXPECT_EQ(p.state().plain.state(), gfx::ProgramState::Ready) << p.state().plain.error();
  EXPECT_EQ(p.state().history.state(), gfx::ProgramState::Ready) << p.state().history.error();
  p.frame();
  EXPECT_TRUE(fxpass::EFFECTS_READY);
  if (!ready_before) {
    bool said = false;
    for (const std::string& l : log.lines()) said = said || l.starts_with("effets prêts en ");
    EXPECT_TRUE(said);
  }
  // inversion at full intensity: the negative as seen.
  p.chunks(chunk(11.0f, 1.0f));
  // The inversion works on the encoded value: 255 - 124 = 131. Inverting the linear value would
  // give 0.8, which encodes to about 231.
  EXPECT_NEAR(p.red(), 255 - expect_byte(0.2f), 2);
  p.chunks(chunk(11.0f, 1.0f), {chunk(11.0f, 1.0f)});
  EXPECT_NEAR(p.red(), expect_byte(0.2f), 2) << "twice gives it back";
}

}  // namespace

namespace {

TEST(FxPassKinds, AChunkIsDrawnByAProgramOfItsOwnKinds) {
  // A count of 5 takes in slots 0 to 4, holding 11, 60, 11, 999 and 3. The result is sorted, names
  // 11 once, and drops both the unknown 999 and the 7 in slot 5.
  effects::FxUniform u = chunk(11.0f, 1.0f, 5);
  u.slots_a[1] = {60.0f, 0.5f, 0.0f, 0.0f};
  u.slots_a[2] = {11.0f, 1.0f, 0.0f, 0.0f};
  u.slots_a[3] = {999.0f, 0.0f, 0.0f, 0.0f};  // no such kind: no define
  u.slots_a[4] = {3.0f, 0.0f, 0.0f, 0.0f};
  u.slots_a[5] = {7.0f, 0.0f, 0.0f, 0.0f};    // beyond the count
  EXPECT_EQ(fxpass::kinds_of(u), (std::vector<std::uint32_t>{3, 11, 60}));
  // The defines for single kinds come first, then those for groups of kinds, then the history
  // switch. The next check, with 11 alone, loses FX_WARPS, so that one comes from kind 3.
  EXPECT_EQ(fxpass::kind_defines({3, 11}, true),
            (std::vector<std::string>{"FX_K3", "FX_K11", "FX_WARPS", "FX_COLOURS", "FX_HISTORY"}));
  EXPECT_EQ(fxpass::kind_defines({11}, false), (std::vector<std::string>{"FX_K11", "FX_COLOURS"}));
  EXPECT_EQ(fxpass::kind_defines({}, false, true), (std::vector<std::string>{"FX_LAYERS"}));

  // With the real shader: one program per set of kinds, kept across frames.
  Pass p;
  ASSERT_TRUE(p.settle());
  p.chunks(chunk(11.0f, 1.0f), {chunk(3.0f, 0.0f)});
  // Kind 3 with a zero parameter leaves this flat picture as it was, so only the inversion shows,
  // whichever of the two chunks is drawn first.
  EXPECT_NEAR(p.red(), 255 - expect_byte(0.2f), 2);
  ASSERT_EQ(p.state().variants.size(), 2u);
  // The key is the sorted set of kinds plus two flags, both false here. A chunk's position is not
  // part of it, which is why swapping the chunks below reuses both programs.
  EXPECT_TRUE(p.state().variants.count({{11}, false, false}));
  EXPECT_TRUE(p.state().variants.count({{3}, false, false}));
  p.chunks(chunk(3.0f, 0.0f), {chunk(11.0f, 1.0f)});
  EXPECT_EQ(p.state().variants.size(), 2u) << "the same sets in another order build nothing new";
  EXPECT_NEAR(p.red(), 255 - expect_byte(0.2f), 2);
}

}  // namespace
