// The per-frame effects update: which effects form each chain, what each
// camera receives, the outgoing chain of a cross-fade, the darkening and
// the sound wave.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "analysis/analysis.h"
#include "audio/tap.h"
#include "ecs/app.h"
#include "effects/update.h"
#include "gfx/assets/assets.h"
#include "gfx/render/camera.h"
#include "live/live.h"
#include "model/view.h"
#include "project/style_ops.h"
#include "support/log_capture.h"
#include "transition/cross.h"
#include "ui/state/ui_state.h"

namespace {

using project::EffectDef;

// Each effect is built by effects::new_effect, so a chain made here carries that kind's default
// settings; the order of the ids is kept.
std::vector<EffectDef> kinds(std::initializer_list<const char*> ks) {
  std::vector<EffectDef> out;
  for (const char* k : ks) out.push_back(effects::new_effect(k));
  return out;
}

// Reduces a chain to its kind ids, so one comparison checks content, order and length together.
std::vector<std::string> kinds_of(const std::vector<EffectDef>& chain) {
  std::vector<std::string> out;
  for (const EffectDef& e : chain) out.push_back(e.kind);
  return out;
}

// A project whose scene "s1" has a style of three effects and whose active
// playlist selects a style of two.
project::Project sample_project() {
  project::Project p = project::new_project("essai");
  // The order of creation matters: the scene's style lands at styles[0] and the playlist's at
  // styles[1], and the tests below reach them by those indices.
  const std::string scene_style = project::new_style(p, "scène", kinds({"noir", "grain", "flash"}));
  const std::string list_style = project::new_style(p, "liste", kinds({"vignette", "teinte"}));
  project::playlist_add_style(p, list_style);
  project::set_playlist_style(p, list_style);
  project::SceneDef s;
  s.id = "s1";
  s.name = "une";
  s.style = scene_style;
  p.scenes.push_back(s);
  project::SceneDef s2;
  s2.id = "s2";
  s2.name = "deux";
  // A link that leads to no style, used to check that a scene pointing nowhere adds no effects.
  s2.style = "st_absent";
  p.scenes.push_back(s2);
  return p;
}

TEST(EffectsUpdate, TheLiveChainIsSceneThenPlaylistThenTestEffects) {
  const project::Project p = sample_project();
  std::vector<EffectDef> chain;
  const std::optional<std::string> s1("s1");
  // The same vector goes through all the calls of this test, so each call has to replace its
  // content; appending would break every list expected after this one.
  effects::live_chain(chain, p, s1, std::nullopt, std::string("zoom+x"), {false, false, false});
  EXPECT_EQ(kinds_of(chain), (std::vector<std::string>{"noir", "grain", "flash", "vignette", "teinte", "zoom", "x"}));
  // Splitting on the plus sign keeps empty pieces: "a++b" gives "a", "" and "b", hence five
  // effects with the two of the playlist.
  effects::live_chain(chain, p, s1, std::nullopt, std::string("a++b"), {true, false, false});
  EXPECT_EQ(kinds_of(chain), (std::vector<std::string>{"vignette", "teinte", "a", "", "b"})) << "scene style held off";
  effects::live_chain(chain, p, s1, std::nullopt, std::nullopt, {false, true, false});
  EXPECT_EQ(kinds_of(chain), (std::vector<std::string>{"noir", "grain", "flash"})) << "playlist style held off";
  effects::live_chain(chain, p, s1, std::nullopt, std::string(""), {false, false, true});
  EXPECT_EQ(chain.size(), 6u) << "the dressing flag leaves the styles; an empty test id is one effect";
  // Missing links give nothing.
  effects::live_chain(chain, p, std::string("s2"), std::string("p_absent"), std::nullopt, {});
  EXPECT_EQ(kinds_of(chain), (std::vector<std::string>{"vignette", "teinte"})) << "a style id naming no style; an unknown playlist is the active one";
  // No scene has the id s9 and the playlist flag is set, so neither source is left and the earlier
  // content must be gone.
  effects::live_chain(chain, p, std::string("s9"), std::nullopt, std::nullopt, {false, true, false});
  EXPECT_TRUE(chain.empty());
  EXPECT_EQ(effects::test_effects("a++b").size(), 3u);
  EXPECT_EQ(effects::test_effects("").size(), 1u);
}

TEST(EffectsUpdate, TheEditChainIsTheWorkshopStyleElseTheStudioScenes) {
  project::Project p = sample_project();
  const std::string list_style = p.styles[1].id;
  std::vector<EffectDef> chain;
  effects::edit_chain(chain, p, list_style, false, std::string("s1"));
  EXPECT_EQ(kinds_of(chain), (std::vector<std::string>{"vignette", "teinte"}));
  // The cut applies to the workshop's style and does not fall back to scene s1, although an id for
  // it is given.
  effects::edit_chain(chain, p, list_style, true, std::string("s1"));
  EXPECT_TRUE(chain.empty()) << "the workshop's style cut";
  effects::edit_chain(chain, p, std::string("st_absent"), false, std::string("s1"));
  EXPECT_TRUE(chain.empty());
  // Only an absent workshop id lets the studio scene through: s1 then gives its three effects. An
  // id that names no style, as just above, still counts as a workshop choice and gives an empty
  // chain.
  effects::edit_chain(chain, p, std::nullopt, false, std::string("s1"));
  EXPECT_EQ(chain.size(), 3u);
  effects::edit_chain(chain, p, std::nullopt, false, std::nullopt);
  EXPECT_TRUE(chain.empty());
}

TEST(EffectsUpdate, ViewRectangleAndAspect) {
  struct Row {
    std::optional<gfx::Size> target;
    std::optional<gfx::Viewport> viewport;
    effects::Vec4 view;
    float aspect;
  };
  // The view is the viewport as fractions of the target: 480/1920 = 0.25, 270/1080 = 0.25,
  // 960/1920 = 0.5, 540/1080 = 0.5. Without a target size the viewport is ignored and the aspect
  // is 16/9. A zero height counts as 1 in the aspect, so 10 by 0 gives 10 and 100 by 0 gives 100,
  // never a division by zero.
  const Row rows[] = {
      {gfx::Size{1920, 1080}, gfx::Viewport{480, 270, 960, 540}, {0.25f, 0.25f, 0.5f, 0.5f}, 960.0f / 540.0f},
      {gfx::Size{1920, 1080}, std::nullopt, {0, 0, 1, 1}, 1920.0f / 1080.0f},
      {std::nullopt, gfx::Viewport{0, 0, 10, 10}, {0, 0, 1, 1}, 16.0f / 9.0f},
      {gfx::Size{0, 0}, gfx::Viewport{0, 0, 10, 0}, {0, 0, 1, 1}, 10.0f},
      {gfx::Size{100, 0}, std::nullopt, {0, 0, 1, 1}, 100.0f},
  };
  for (const Row& r : rows) {
    const effects::ViewGeometry g = effects::view_geometry(r.target, r.viewport);
    // Exact equality works here because the quarters and halves of the table have exact float
    // values; the aspects are compared with a tolerance.
    EXPECT_EQ(g.view, r.view);
    EXPECT_FLOAT_EQ(g.aspect, r.aspect);
  }
}

TEST(EffectsUpdate, DarkeningOfTheFades) {
  struct Row {
    float dim, fade;
    bool through_black;
    std::uint8_t phase;
    float black;
  };
  // The expected values follow 1 - dim × fade, held between 0 and 1. The fade counts when
  // through_black is set or the phase is not PHASE_SHOW: 0.25 gives 0 in the second row and 0.75
  // in the two after it. Values out of range end at full black, and so does a NaN dim, which must
  // not reach the shader as NaN.
  const Row rows[] = {
      {1.0f, 1.0f, false, live::PHASE_SHOW, 0.0f},   {1.0f, 0.25f, false, live::PHASE_SHOW, 0.0f},
      {1.0f, 0.25f, true, live::PHASE_SHOW, 0.75f},  {1.0f, 0.25f, false, live::PHASE_TOUR, 0.75f},
      {0.5f, 1.0f, false, live::PHASE_SHOW, 0.5f},   {2.0f, -1.0f, true, live::PHASE_LEAVE, 1.0f},
      {std::numeric_limits<float>::quiet_NaN(), 1.0f, false, live::PHASE_SHOW, 1.0f},
  };
  for (const Row& r : rows) EXPECT_FLOAT_EQ(effects::darkening(r.dim, r.fade, r.through_black, r.phase), r.black);
  EXPECT_EQ(effects::darkening(live::Live{}), 0.0f);
}

TEST(EffectsUpdate, TheWaveReadsTheNewestSamplesOfTheRing) {
  audio::Tap tap;
  std::vector<float> out;
  // The vector starts empty: the copy itself sizes it to 1024 samples, even when nothing has been
  // written to the ring.
  effects::copy_recent(tap, out);
  ASSERT_EQ(out.size(), 1024u);
  for (float v : out) ASSERT_EQ(v, 0.0f) << "never written: the ring's zeros";
  {
    std::lock_guard<std::mutex> lock(tap.mutex);
    // Slots 0 to 299 receive 1 to 300, so the newest sample is 300, just before the write
    // position.
    for (std::size_t i = 0; i < 300; ++i) tap.ring[i] = static_cast<float>(i + 1);
    tap.ring_pos = 300;  // below 1024: the copy wraps to the end of the ring
    tap.ring[8191] = -7.0f;
  }
  effects::copy_recent(tap, out);
  // The newest sample comes last. The 300 written ones fill indices 724 to 1023, so index 724
  // holds 1 and index 723 holds the sample before the ring's start, the -7 of slot 8191.
  EXPECT_EQ(out[1023], 300.0f);
  EXPECT_EQ(out[1024 - 300], 1.0f);
  EXPECT_EQ(out[1023 - 300], -7.0f);
}

// The update in a small application without a renderer.
struct World {
  ecs::App app;
  gfx::Handle<gfx::RenderImage> img;
  ecs::Entity main, studio, output;
  double now = 0.0;    // the injected clock
  double step = 0.05;  // a frame's length
  World() {
    // Each reading of the clock moves it on by step first, so time passes without any real
    // waiting. The lambda keeps a pointer to this World, which must therefore stay where it was
    // built.
    app.set_clock([this] { return now += step; });
    ecs::World& w = app.world();
    w.insert_resource(sample_project());
    w.init_resource<effects::FxRuntime>();
    w.init_resource<effects::TestFx>();
    w.init_resource<ui::UiState>();
    w.init_resource<live::Live>();
    w.init_resource<analysis::Bands>();
    w.init_resource<analysis::Settings>();
    model::ModelState live_view;
    live_view.scene_id = "s1";
    w.insert_resource(std::move(live_view));
    w.init_resource<model::Edit>();
    w.init_resource<gfx::Assets<gfx::RenderImage>>();
    // The cameras share this 1920 by 1080 image; its size is what their viewports and aspects are
    // measured against.
    img = w.res_mut<gfx::Assets<gfx::RenderImage>>()->add(gfx::RenderImage{{1920, 1080}});
    gfx::Camera cam;
    cam.target = img;
    // Only the main camera has a viewport, a centred half of the target, so its view rectangle
    // differs from that of the others.
    cam.viewport = gfx::Viewport{480, 270, 960, 540};
    main = w.spawn(cam, model::MainCam{}, effects::FxUniform{});
    gfx::Camera other;
    other.target = img;
    studio = w.spawn(other, model::EditCam{}, effects::FxUniform{});
    // This camera has neither the MainCam nor the EditCam marker, yet it is expected to get the
    // live chain.
    output = w.spawn(other, effects::FxUniform{});
    app.add_systems(ecs::Schedule::Update, ecs::system(effects::kUpdateName, effects::update));
    // GoogleTest's ASSERT macros cannot be used in a constructor, so a failed build is recorded
    // here and the test goes on.
    EXPECT_TRUE(app.build().ok());
  }
  // Dereferences without a check: only for entities that hold an FxUniform. Read it again after
  // each update.
  const effects::FxUniform& u(ecs::Entity e) { return *app.world().get<effects::FxUniform>(e); }
  // Null until the update has given the camera an FxExtra, so tests assert on it before they read
  // the chunks.
  const effects::FxExtra* extra(ecs::Entity e) { return app.world().get<effects::FxExtra>(e); }
  // Going round change detection keeps a test's own access to the runtime from counting as a
  // change.
  effects::FxRuntime& rt() { return app.world().res_mut<effects::FxRuntime>().bypass_change_detection(); }
  // Replaces the scene's style only. The playlist's two effects still follow, so a live chain has
  // two more effects than the list given here.
  void live_style(std::vector<EffectDef> fx) {
    app.world().res_mut<project::Project>()->styles[0].effects = std::move(fx);
  }
};

TEST(EffectsUpdate, CamerasGetTheirChainWithTheirOwnFields) {
  World w;
  w.app.world().res_mut<ui::UiState>()->stream_frame = std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f};
  w.app.update();
  EXPECT_EQ(w.u(w.main).count, 5u) << "scene style and playlist style";
  EXPECT_EQ(w.u(w.main).view, (effects::Vec4{0.25f, 0.25f, 0.5f, 0.5f}));
  EXPECT_FLOAT_EQ(w.u(w.main).aspect, 960.0f / 540.0f);
  EXPECT_EQ(w.u(w.main).frame, (effects::Vec4{0.1f, 0.2f, 0.3f, 0.4f})) << "the framing on the live camera only";
  EXPECT_EQ(w.u(w.output).count, 5u);
  EXPECT_EQ(w.u(w.output).frame, effects::Vec4{});
  EXPECT_EQ(w.u(w.output).view, (effects::Vec4{0, 0, 1, 1}));
  // The default model::Edit selects nothing, so the studio camera's chain is empty while the live
  // cameras have five effects.
  EXPECT_EQ(w.u(w.studio).count, 0u) << "no studio scene";
  EXPECT_EQ(w.u(w.studio).frame, effects::Vec4{});
  EXPECT_EQ(w.rt().live_chunks.size(), 1u);
  EXPECT_EQ(w.rt().live_effects.size(), 5u);

  // 20 plain effects: a second chunk, given to cameras by command.
  w.live_style(std::vector<EffectDef>(18, effects::new_effect("inversion")));
  // 18 effects and the playlist's two make 20, more than the 12 one pass can hold. The first chunk
  // stays in FxUniform and the rest goes to FxExtra.
  w.app.update();
  ASSERT_TRUE(w.extra(w.main));
  ASSERT_EQ(w.extra(w.main)->chunks.size(), 1u);
  // The sum is checked, not the split, so the test holds wherever the chain is divided.
  EXPECT_EQ(w.u(w.main).count + w.extra(w.main)->chunks[0].count, 20u);
  EXPECT_EQ(w.extra(w.main)->chunks[0].view, (effects::Vec4{0.25f, 0.25f, 0.5f, 0.5f}));
  EXPECT_EQ(w.extra(w.main)->chunks[0].frame, (effects::Vec4{0.1f, 0.2f, 0.3f, 0.4f}));
  ASSERT_TRUE(w.extra(w.output));
  EXPECT_EQ(w.extra(w.output)->chunks[0].frame, effects::Vec4{});
  // Back to 5: the list empties, the component stays.
  w.live_style(kinds({"noir", "grain", "flash"}));
  w.app.update();
  ASSERT_TRUE(w.extra(w.main));
  EXPECT_TRUE(w.extra(w.main)->chunks.empty());
  EXPECT_EQ(w.u(w.main).count, 5u);
}

TEST(EffectsUpdate, TheDarkeningGoesOnTheLastLiveChunk) {
  World w;
  auto lv = w.app.world().res_mut<live::Live>();
  lv->through_black = true;
  lv->fade_level = 0.25f;
  w.live_style(std::vector<EffectDef>(18, effects::new_effect("inversion")));
  w.app.update();
  // The second update runs with FxExtra already on the cameras, so the darkening is also checked
  // on a list that is refreshed and not newly inserted.
  w.app.update();
  // With two chunks the first must stay at 0: were both darkened, the fade would be applied twice.
  // The last one gets 1 - 0.25 = 0.75.
  EXPECT_EQ(w.u(w.main).black, 0.0f);
  ASSERT_TRUE(w.extra(w.main));
  EXPECT_FLOAT_EQ(w.extra(w.main)->chunks.back().black, 0.75f);
  EXPECT_EQ(w.u(w.studio).black, 0.0f) << "the studio is not darkened";
  EXPECT_EQ(w.rt().live_chunks.back().black, 0.0f) << "the kept chunks are undarkened";
}

TEST(EffectsUpdate, EffectsPastTheLimitsAreLoggedOncePerChange) {
  testing_support::LogCapture log;
  World w;
  // 102 effects with the playlist's two, against 8 × 12 = 96 places: 6 are left out. Three updates
  // of the same chain must give a single line.
  w.live_style(std::vector<EffectDef>(100, effects::new_effect("inversion")));
  for (int i = 0; i < 3; ++i) w.app.update();
  // One more effect changes the chain and the count, 103 - 96 = 7, so a second line is due.
  w.live_style(std::vector<EffectDef>(101, effects::new_effect("inversion")));
  w.app.update();
  // Back within the limits: this update must log nothing.
  w.live_style({});
  w.app.update();
  // Six effects fit the passes easily, but neon is a heavy kind and only three heavy ones are
  // kept, so one is left out.
  w.live_style(std::vector<EffectDef>(4, effects::new_effect("neon")));
  w.app.update();
  std::vector<std::string> lines;
  for (const std::string& l : log.lines())
    if (l.starts_with("style : ")) lines.push_back(l);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "style : 6 effets ignorés (au plus 3 effets lourds, 8 passes de 12 effets)",
                       "style : 7 effets ignorés (au plus 3 effets lourds, 8 passes de 12 effets)",
                       "style : 1 effets ignorés (au plus 3 effets lourds, 8 passes de 12 effets)"}));
  EXPECT_EQ(w.app.world().res<project::Project>()->styles[0].effects.size(), 4u) << "they stay in their style";
}

// What a cross-fade's start does (transition::begin): the outgoing chain
// from the copy of the live chain, and the outgoing camera's first chunks.
void begin(World& w, ecs::Entity outgoing) {
  effects::FxRuntime& rt = w.rt();
  const model::ModelState& view = *w.app.world().res<model::ModelState>();
  // Copies, not references: the live chain is rebuilt at the next update, while the outgoing one
  // must keep its effects, state, scene and time.
  rt.outgoing = effects::OutgoingChain{rt.live_effects, rt.live_state, view.scene_id, view.time};
  effects::FxUniform first = rt.live_chunks.empty() ? w.u(w.main) : rt.live_chunks[0];
  // The outgoing camera covers its whole target, and the update sets its darkening itself. Both
  // are reset because the chunk may come from the main camera, with that camera's view and black.
  first.view = {0, 0, 1, 1};
  first.black = 0.0f;
  w.app.world().insert(outgoing, first);
  std::vector<effects::FxUniform> more;
  // Starts at 1, since chunk 0 is already the camera's FxUniform.
  for (std::size_t i = 1; i < rt.live_chunks.size(); ++i) more.push_back(rt.live_chunks[i]);
  w.app.world().insert(outgoing, effects::FxExtra{std::move(more)});
}

TEST(EffectsUpdate, TheOutgoingChainRunsOnItsOwnClockUntilItsLastCamera) {
  World w;
  w.app.world().res_mut<model::ModelState>()->time = 3.0f;
  w.app.update();
  gfx::Camera cam;
  cam.target = w.img;
  const ecs::Entity out = w.app.world().spawn(cam, transition::OutgoingCam{});
  // Needs the update above to have run: it is what fills live_effects with the five effects copied
  // here.
  begin(w, out);
  ASSERT_TRUE(w.rt().outgoing);
  EXPECT_EQ(w.rt().outgoing->effects.size(), 5u);
  // The live scene changes; the outgoing chain keeps the old one.
  w.live_style({});
  {
    auto lv = w.app.world().res_mut<live::Live>();
    lv->through_black = true;
    lv->fade_level = 0.5f;
  }
  w.app.update();
  ASSERT_TRUE(w.rt().outgoing);
  const float t1 = w.rt().outgoing->time;
  EXPECT_FLOAT_EQ(t1, 3.05f) << "one frame of 0.05 s on from the live clock";
  EXPECT_EQ(w.u(out).count, 5u);
  EXPECT_EQ(w.u(out).view, (effects::Vec4{0, 0, 1, 1}));
  EXPECT_FLOAT_EQ(w.u(out).black, 0.5f) << "darkened like the live picture, on its last chunk";
  // The scene's style is now empty, so the live camera keeps the playlist's two while the outgoing
  // one still has five.
  EXPECT_EQ(w.u(w.main).count, 2u);
  // A frame of 10 s (a stalled machine) moves the outgoing clock 0.1 s, and
  // every chunk stays finite.
  w.step = 10.0;
  w.app.update();
  w.step = 0.05;
  // The frame's 10 s are cut to 0.1 s, so a stall cannot make the outgoing effects jump.
  EXPECT_FLOAT_EQ(w.rt().outgoing->time, t1 + 0.1f);
  for (ecs::Entity e : {out, w.main, w.studio, w.output}) {
    std::array<float, sizeof(effects::FxUniform) / sizeof(float)> f;  // the counts read as tiny floats
    std::memcpy(f.data(), &w.u(e), sizeof(effects::FxUniform));
    for (std::size_t i = 0; i < f.size(); ++i) ASSERT_TRUE(std::isfinite(f[i])) << i;
  }
  const float t2 = w.rt().outgoing->time;
  // Paused: the outgoing clock stands.
  w.app.world().res_mut<model::ModelState>()->paused = true;
  w.app.update();
  // Exact equality: a paused frame adds nothing at all to the clock, even though the injected one
  // has moved on.
  EXPECT_EQ(w.rt().outgoing->time, t2);
  // The last outgoing camera gone: the chain is dropped.
  w.app.world().despawn(out);
  // The chain lives as long as some camera carries OutgoingCam; the first update that finds none
  // drops it.
  w.app.update();
  EXPECT_FALSE(w.rt().outgoing);
}

}  // namespace
