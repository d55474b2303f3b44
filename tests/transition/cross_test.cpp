// A scene change by cross-fade in a small app stepped on a scripted clock:
// the outgoing scene taken out of the live view with the look it had, its
// camera and overlay, the hold, the fade and the clean-up.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/analysis.h"
#include "ecs/app.h"
#include "ecs/hierarchy.h"
#include "gfx/assets/assets.h"
#include "gfx/render/camera.h"
#include "gfx/render/light.h"
#include "gfx/render/components.h"
#include "gfx/render/material.h"
#include "gfx/render/mesh.h"
#include "live/live.h"
#include "live/output.h"
#include "media/systems/systems.h"
#include "stream/stream.h"
#include "model/model.h"
#include "model/view.h"
#include "project/config.h"
#include "transition/cross.h"
#include "transition/systems/systems.h"

namespace {

using transition::Cross;

// Steps an app holding only the begin and run systems of a cross-fade, on a clock the tests move
// by hand, and checks the world after each step. A test spawns a main camera and a scene, raises
// the request flag and steps: begin moves the scene from the view into Cross, then run holds the
// overlay, lowers its alpha and cleans up. The systems and the tests meet only in the world's
// resources, so the required order is spawn, ask, then frame. The last tests add an output window
// and a stream, which must fade with the same alpha.
struct Fixture {
  ecs::App app;
  double now = 0.0;
  double dt = 1.0 / 60.0;
  Fixture() {
    // The clock reads now through this, so a Fixture has to stay where it was built; a copy or a
    // move would leave the app reading the old object's time.
    app.set_clock([this] { return now; });
    ecs::World& w = app.world();
    // There is no output image, stream or window resource here, so the plain tests see the main
    // overlay alone. The output tests insert the others themselves before asking for a change.
    w.insert_resource(live::Live{project::Config{}});
    w.init_resource<Cross>();
    w.init_resource<model::ModelState>();
    w.init_resource<model::LoadRequest>();
    w.init_resource<analysis::Settings>();
    w.init_resource<gfx::Assets<gfx::RenderImage>>();
    // Chained, so a request raised before a frame is taken by begin first and run sees the new
    // change in that same frame.
    app.add_systems(ecs::Schedule::Update, ecs::chain(ecs::system(transition::kBegin, transition::begin),
                                                      ecs::system(transition::kRun, transition::run)));
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    EXPECT_TRUE(app.build().ok());
    frame();  // the first frame has no delta
  }
  ecs::World& world() { return app.world(); }
  // These accessors bypass change detection, so a test that merely looks at a value does not mark
  // the resource as changed for the systems.
  Cross& cross() { return world().res_mut<Cross>().bypass_change_detection(); }
  live::Live& live() { return world().res_mut<live::Live>().bypass_change_detection(); }
  model::ModelState& view() { return world().res_mut<model::ModelState>().bypass_change_detection(); }
  // Time moves after the update, so a frame measures the dt of the frame before it. A new value of
  // dt is first felt one frame() later.
  void frame() {
    app.update();
    now += dt;
  }
  ecs::Entity main_camera(std::optional<gfx::Viewport> viewport = gfx::Viewport{0, 0, 1920, 1080}) {
    // The look is set to particular values so that the outgoing camera can be told apart from a
    // freshly built one. The viewport and the clear colour are set for the opposite reason: the
    // outgoing camera must not take them over.
    gfx::Camera c;
    c.viewport = viewport;
    c.exposure_ev100 = 9.7f;
    c.bloom = gfx::Bloom{};
    c.bloom->intensity = 0.4f;
    c.tonemapping = gfx::Tonemapping::None;
    c.projection.fov_y = 0.5f;
    c.clear_colour = glm::vec4(0.2f, 0.1f, 0.0f, 1.0f);
    return world().spawn(model::MainCam{}, c, ecs::Transform::from_translation({1.0f, 2.0f, 3.0f}),
                         ecs::GlobalTransform{});
  }
  // A shown scene: a root with two children, one with a child of its own.
  std::vector<ecs::Entity> scene() {
    ecs::World& w = world();
    const ecs::Entity root = w.spawn(ecs::Transform{});
    const ecs::Entity a = w.spawn(ecs::Transform{});
    // This child already has a layer, so begin has to replace an existing RenderLayers here and
    // add a missing one on the other three.
    const ecs::Entity b = w.spawn(ecs::Transform{}, gfx::RenderLayers::layer(0));
    const ecs::Entity c = w.spawn(ecs::Transform{});
    w.add_child(root, a);
    w.add_child(root, b);
    w.add_child(a, c);
    // Only the view's root is redirected. A scene from an earlier call stays alive, which lets a
    // test show a second scene while the first is going out.
    view().root = root;
    view().ready = true;
    view().speed = 0.7f;
    view().intensity = 1.3f;
    // The order matters to callers: index 0 is the root and index 3 the grandchild, which is
    // reached only by walking the whole tree.
    return {root, a, b, c};
  }
  void ask() { live().cross_request = true; }
};

TEST(CrossFade, BeginTakesTheSceneOutOfTheLiveViewWithItsLook) {
  Fixture f;
  const ecs::Entity cam = f.main_camera();
  const auto tree = f.scene();
  // Set before the request, since begin records the lamp strength on each entity at the moment it
  // takes the scene.
  f.world().res_mut<analysis::Settings>()->lamps = 0.6f;
  f.ask();
  f.frame();
  EXPECT_FALSE(f.live().cross_request);
  EXPECT_FALSE(f.view().root) << "loading the next scene must not despawn it";
  ASSERT_EQ(f.cross().root, tree[0]);
  EXPECT_TRUE(f.cross().busy());
  EXPECT_EQ(f.cross().alpha, 1.0f);
  for (const ecs::Entity e : tree) {
    EXPECT_EQ(*f.world().get<gfx::RenderLayers>(e), gfx::RenderLayers::layer(1));
    const auto* out = f.world().get<transition::Outgoing>(e);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->lamps, 0.6f);
    EXPECT_EQ(out->speed, 0.7f);
    EXPECT_EQ(out->intensity, 1.3f);
  }
  const auto* spread = f.world().get<ecs::Propagate<gfx::RenderLayers>>(tree[0]);
  ASSERT_TRUE(spread) << "later children of the outgoing scene get its layer too";
  EXPECT_EQ(spread->value, gfx::RenderLayers::layer(1));
  // The look stays whatever the new scene brings.
  f.view().speed = 3.0f;
  f.world().res_mut<analysis::Settings>()->lamps = 2.0f;
  f.frame();
  // Checked on the grandchild: its copy must still hold 0.6 although the live setting is now 2.0.
  EXPECT_EQ(f.world().get<transition::Outgoing>(tree[3])->lamps, 0.6f);
  EXPECT_EQ(f.world().get<transition::Outgoing>(tree[3])->speed, 0.7f);

  // The outgoing camera and its overlay.
  ASSERT_EQ(f.cross().entities.size(), 1u);
  ASSERT_EQ(f.cross().images.size(), 1u);
  ASSERT_TRUE(f.cross().overlay);
  const ecs::Entity out = f.cross().entities[0];
  const gfx::Camera* oc = f.world().get<gfx::Camera>(out);
  ASSERT_TRUE(oc);
  EXPECT_TRUE(f.world().has<transition::OutgoingCam>(out));
  EXPECT_EQ(*f.world().get<gfx::RenderLayers>(out), gfx::RenderLayers::layer(1));
  // A negative order draws this camera ahead of those with higher orders, so the old scene's
  // picture exists before it is laid over the new one.
  EXPECT_EQ(oc->order, -1);
  EXPECT_TRUE(oc->hdr);
  EXPECT_EQ(oc->projection.fov_y, 0.5f);
  EXPECT_EQ(oc->tonemapping, gfx::Tonemapping::None);
  ASSERT_TRUE(oc->bloom);
  EXPECT_EQ(oc->bloom->intensity, 0.4f);
  // The camera fills its own image. The main camera's 1920 x 1080 viewport would not fit the 960 x
  // 540 overlay.
  EXPECT_FALSE(oc->viewport);
  EXPECT_EQ(oc->clear_colour, gfx::Camera{}.clear_colour) << "the default clear colour, not the scene's";
  EXPECT_EQ(f.world().get<ecs::Transform>(out)->translation, glm::vec3(1.0f, 2.0f, 3.0f));
  const auto* target = std::get_if<gfx::Handle<gfx::RenderImage>>(&oc->target);
  ASSERT_TRUE(target);
  EXPECT_EQ(*target, *f.cross().overlay);
  const gfx::RenderImage* img = f.world().res<gfx::Assets<gfx::RenderImage>>()->get(*f.cross().overlay);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->size, (gfx::Size{960, 540})) << "the light cross-fade halves the view";
  EXPECT_EQ(img->format, gfx::TargetFormat::Srgb8Alpha8);
  (void)cam;
}

TEST(CrossFade, OverlaySizes) {
  struct Row {
    gfx::Size base;
    bool light;
    gfx::Size want;
  };
  // The light fade halves each side and a half rounds up: 1281 gives 640.5, so 641. Each side is
  // then at least 16, so 10 becomes 16 whether it was halved to 5 or not.
  const Row rows[] = {{{1920, 1080}, true, {960, 540}},  {{1920, 1080}, false, {1920, 1080}},
                      {{10, 10}, true, {16, 16}},        {{10, 10}, false, {16, 16}},
                      {{1281, 721}, true, {641, 361}},   {{0, 0}, false, {16, 16}},
                      {{33, 31}, true, {17, 16}}};
  for (const Row& r : rows) {
    EXPECT_EQ(transition::overlay_size(r.base, r.light), r.want) << r.base.width << "x" << r.base.height;
  }
  // No viewport and no known window: 1280 x 720.
  Fixture f;
  f.main_camera(std::nullopt);
  f.scene();
  // With the light fade off the fallback size arrives unhalved; otherwise 640 x 360 would be
  // expected.
  f.live().light_fade = false;
  f.ask();
  f.frame();
  ASSERT_TRUE(f.cross().overlay);
  EXPECT_EQ(f.world().res<gfx::Assets<gfx::RenderImage>>()->get(*f.cross().overlay)->size, (gfx::Size{1280, 720}));
}

TEST(CrossFade, TheOverlayHoldsThenFadesOverTheFadeLengthAndEverythingGoes) {
  Fixture f;
  f.main_camera();
  const auto tree = f.scene();
  f.live().fade = 0.8f;
  f.ask();
  // The new scene is loading: the overlay stays opaque.
  f.view().ready = false;
  f.frame();
  const ecs::Entity out = f.cross().entities.at(0);
  // Sixty frames are a full second, far beyond the 0.12 s hold, so held at 0 proves that the hold
  // does not count while the new scene loads.
  for (int i = 0; i < 60; ++i) f.frame();
  EXPECT_EQ(f.cross().alpha, 1.0f);
  EXPECT_EQ(f.cross().held, 0.0f);
  f.view().ready = true;
  // The view is ready again but a request is still queued. The hold may start only when both
  // conditions are met.
  f.world().res_mut<model::LoadRequest>()->request = "scene:x";
  f.frame();
  EXPECT_EQ(f.cross().held, 0.0f) << "a pending load waits too";
  f.world().res_mut<model::LoadRequest>()->request.reset();
  int hold = 0, fading = 0;
  std::vector<float> alphas;
  // The cap of 1000 frames turns a change that never ends into a failed count instead of a hung
  // test.
  while (f.cross().busy() && hold + fading < 1000) {
    f.frame();
    // The frame in which alpha reaches zero or less still counts as fading, so the fade is counted
    // with its last step.
    if (f.cross().alpha == 1.0f) ++hold;
    else {
      ++fading;
      alphas.push_back(f.cross().alpha);
    }
  }
  EXPECT_NEAR(hold, 7, 1) << "0.12 s";
  // 0.8 s at 60 frames a second is 48 steps of 1/48 each.
  EXPECT_NEAR(fading, 48, 1);
  for (std::size_t i = 1; i < alphas.size(); ++i) EXPECT_LT(alphas[i], alphas[i - 1]);
  // Ended: the outgoing scene and the camera despawned, the images let go.
  f.frame();
  // Looked at one frame after busy() turned false, which gives the clean-up a whole frame to take
  // effect.
  for (const ecs::Entity e : tree) EXPECT_FALSE(f.world().alive(e));
  EXPECT_FALSE(f.world().alive(out));
  EXPECT_TRUE(f.cross().entities.empty());
  EXPECT_TRUE(f.cross().images.empty());
  EXPECT_FALSE(f.cross().overlay);
  EXPECT_LE(f.cross().alpha, 0.0f) << "alpha stays for the next start";
}

TEST(CrossFade, ANoFadeChangeEndsWhenTheHoldCompletes) {
  // 0.04 is under the 0.05 s floor that fade_step applies, so it counts as no fade. NaN has to end
  // the same way: any arithmetic with it would turn the opacity into NaN.
  for (float fade : {0.0f, 0.04f, std::nanf("")}) {
    Fixture f;
    f.main_camera();
    f.scene();
    f.live().fade = fade;
    f.ask();
    f.frame();
    int frames = 0;
    while (f.cross().busy() && frames < 100) {
      EXPECT_EQ(f.cross().alpha, 1.0f) << "no partial opacity";
      f.frame();
      ++frames;
    }
    // 0.12 s is 7.2 frames at 60 a second, so the eighth frame completes the hold and ends the
    // change.
    EXPECT_NEAR(frames, 8, 1) << fade;
  }
}

TEST(CrossFade, ALongFrameLowersTheOpacityByATenthOfASecondAtMost) {
  Fixture f;
  f.main_camera();
  f.scene();
  f.live().fade = 2.0f;
  f.ask();
  f.frame();
  f.dt = 0.2;
  f.frame();  // held 0.2: fading
  const float before = f.cross().alpha;
  f.dt = 0.5;
  f.frame();
  // The long step is cut to 0.1 s before it is divided by the 2 s fade, so alpha drops by 0.05 and
  // a stall cannot make the old scene vanish at once.
  EXPECT_NEAR(before - f.cross().alpha, 0.1f / 2.0f, 1e-5f);
  // Both limits at once: 0.5 s is cut to 0.1 and a fade of 0.01 is raised to 0.05, giving a step
  // of 2, enough to finish from full opacity.
  EXPECT_NEAR(transition::fade_step(0.5f, 0.01f), 0.1f / 0.05f, 1e-5f);
}

TEST(CrossFade, ARequestMidFadeEndsTheFirstChange) {
  Fixture f;
  f.main_camera();
  const auto first = f.scene();
  f.ask();
  f.frame();
  const ecs::Entity first_cam = f.cross().entities.at(0);
  // Twelve frames pass the hold of about eight, so the second request lands a few steps into the
  // fade.
  for (int i = 0; i < 12; ++i) f.frame();
  ASSERT_LT(f.cross().alpha, 1.0f);
  const auto second = f.scene();
  f.ask();
  f.frame();
  f.frame();
  for (const ecs::Entity e : first) EXPECT_FALSE(f.world().alive(e));
  EXPECT_FALSE(f.world().alive(first_cam));
  EXPECT_EQ(f.cross().root, second[0]);
  EXPECT_EQ(f.cross().entities.size(), 1u);
  // Back at full opacity: the second change starts its own hold rather than going on from the
  // alpha the first had reached.
  EXPECT_EQ(f.cross().alpha, 1.0f);
}

TEST(CrossFade, ARequestWithNoSceneShownIsConsumedAndEndsARunningChange) {
  Fixture f;
  f.main_camera();
  const auto tree = f.scene();
  f.ask();
  f.frame();
  ASSERT_TRUE(f.cross().busy());
  f.ask();  // the view has no root now
  f.frame();
  // Two frames, as in the test above: one to take the request and end the change, one for the
  // despawns to show.
  f.frame();
  EXPECT_FALSE(f.live().cross_request);
  EXPECT_FALSE(f.cross().busy());
  EXPECT_FALSE(f.world().alive(tree[0]));
  EXPECT_TRUE(f.cross().entities.empty());
}

// Begin needs exactly one main camera to copy. Otherwise it touches nothing: the flag stays up for
// a later frame and the view keeps its root.
TEST(CrossFade, NoneOrTwoMainCamerasLeaveTheRequestPending) {
  Fixture f;
  f.scene();
  f.ask();
  f.frame();
  EXPECT_TRUE(f.live().cross_request);
  EXPECT_FALSE(f.cross().busy());
  f.main_camera();
  f.main_camera();
  f.frame();
  EXPECT_TRUE(f.live().cross_request);
  EXPECT_FALSE(f.cross().busy());
  EXPECT_TRUE(f.view().root);
}

TEST(CrossFade, OutgoingLightsKeepTheirLampStrength) {
  ecs::World w;
  analysis::Settings s;
  s.lamps = 2.0f;
  w.insert_resource(s);
  const auto light = [&](std::optional<float> outgoing) {
    // Both lights share the same base and boost, so any common factor cancels in the ratio below
    // and only the lamp strengths remain: 2.0 / 0.5 = 4.
    const ecs::Entity e = w.spawn(gfx::PointLight{}, model::LightBase{1000.0f}, model::LightBoost{0.0f});
    if (outgoing) w.insert(e, transition::Outgoing{*outgoing, 1.0f, 1.0f});
    return e;
  };
  const ecs::Entity live_light = light(std::nullopt);
  const ecs::Entity old_light = light(0.5f);
  model::update_lights(w);
  const float live_i = w.get<gfx::PointLight>(live_light)->intensity;
  const float old_i = w.get<gfx::PointLight>(old_light)->intensity;
  EXPECT_NEAR(live_i / old_i, 4.0f, 1e-3f) << "lamps 2 against the 0.5 it had";
}

}  // namespace

namespace {

TEST(CrossFadeOutputs, TheOutputWindowAndTheStreamFadeWithTheSameWeight) {
  Fixture f;
  ecs::World& w = f.world();
  w.init_resource<gfx::Assets<gfx::CustomMaterial>>();
  w.init_resource<gfx::Assets<gfx::Mesh>>();
  // An output window composed at 800 x 600, a Portrait stream.
  auto& images = w.res_mut<gfx::Assets<gfx::RenderImage>>().bypass_change_detection();
  live::OutputImage out;
  out.image = images.add(gfx::RenderImage{{800, 600}, gfx::TargetFormat::Srgb8Alpha8});
  // The resting state of the output material: its own picture in both slots, at weight 0. The end
  // of the test expects exactly this again.
  out.material = w.res_mut<gfx::Assets<gfx::CustomMaterial>>()->add(live::output_mat(*out.image, *out.image, 0.0f));
  out.width = 800;
  out.height = 600;
  w.insert_resource(std::move(out));
  stream::Stream st;
  st.format = 2;
  st.crop_x = 0.0f;
  // One column wider than the 1080 the stream's camera draws, so the viewport's x offset of 1 can
  // be told from 0.
  st.target = images.add(gfx::RenderImage{{1081, 1920}, gfx::TargetFormat::Srgb8Alpha8});
  w.insert_resource(std::move(st));
  f.main_camera();
  f.scene();
  f.live().fade = 0.8f;
  f.ask();
  f.frame();
  const live::OutputImage& o = *w.res<live::OutputImage>();
  // Looked up afresh on each call, so each check reads the material as the last frame left it.
  auto material = [&]() -> const gfx::CustomMaterial& {
    return *w.res<gfx::Assets<gfx::CustomMaterial>>()->get(o.material->id());
  };
  // The main overlay at the output image's size times 0.5; the output material shows it.
  ASSERT_TRUE(f.cross().overlay);
  // The output image sets the size here, not the main camera's viewport, which would have given
  // 960 x 540.
  EXPECT_EQ(w.res<gfx::Assets<gfx::RenderImage>>()->get(*f.cross().overlay)->size, (gfx::Size{400, 300}));
  EXPECT_EQ(material().images[1].id(), f.cross().overlay->id());
  EXPECT_EQ(live::output_mix(material()), 1.0f);
  // The stream's outgoing camera, the compositing camera and the sprite, in that order.
  ASSERT_EQ(f.cross().entities.size(), 4u);
  ASSERT_EQ(f.cross().images.size(), 2u);
  EXPECT_EQ(w.res<gfx::Assets<gfx::RenderImage>>()->get(f.cross().images[1])->size, (gfx::Size{1081, 1920}));
  const ecs::Entity scam = f.cross().entities[1], comp = f.cross().entities[2], sprite = f.cross().entities[3];
  const gfx::Camera* sc = w.get<gfx::Camera>(scam);
  ASSERT_TRUE(sc);
  EXPECT_EQ(sc->order, -1);
  EXPECT_EQ(sc->viewport, (gfx::Viewport{1, 0, 1080, 1920}));
  EXPECT_EQ(sc->sub_view, stream::sub_view(*w.res<stream::Stream>()));
  EXPECT_EQ(std::get<gfx::Handle<gfx::RenderImage>>(sc->target).id(), f.cross().images[1].id());
  EXPECT_TRUE(w.has<stream::WholeView>(scam));
  EXPECT_TRUE(w.has<transition::OutgoingCam>(scam));
  EXPECT_EQ(*w.get<gfx::RenderLayers>(scam), gfx::RenderLayers::layer(1));
  const gfx::Camera* cc = w.get<gfx::Camera>(comp);
  ASSERT_TRUE(cc);
  EXPECT_EQ(cc->order, 21);
  EXPECT_FALSE(cc->clear_colour) << "laid over the stream's picture";
  EXPECT_EQ(cc->tonemapping, gfx::Tonemapping::None);
  EXPECT_EQ(std::get<gfx::Handle<gfx::RenderImage>>(cc->target).id(), w.res<stream::Stream>()->target->id());
  // The compositing camera and the sprite share layer 4, apart from the outgoing scene's layer 1,
  // so this camera draws the overlay and not the old scene itself.
  EXPECT_EQ(*w.get<gfx::RenderLayers>(comp), gfx::RenderLayers::layer(4));
  EXPECT_TRUE(w.has<media::FlatCamera>(comp)) << "the scene's clear colour would hide the stream's picture";
  EXPECT_TRUE(w.has<transition::OverlaySprite>(sprite));
  EXPECT_EQ(*w.get<gfx::RenderLayers>(sprite), gfx::RenderLayers::layer(4));
  EXPECT_TRUE(w.has<gfx::NoFrustumCulling>(sprite));
  // Copied out of the component, so tint() does not depend on a pointer into the sprite entity.
  const auto sprite_mat = w.get<gfx::CustomMaterial3d>(sprite)->material;
  auto tint = [&] {
    return transition::overlay_sprite_alpha(*w.res<gfx::Assets<gfx::CustomMaterial>>()->get(sprite_mat.id()));
  };
  EXPECT_EQ(tint(), 1.0f);
  // Fading: the window's weight and the sprite's opacity are alpha on every frame.
  int fading = 0;
  while (f.cross().busy() && fading < 1000) {
    f.frame();
    // The ending frame is left out, because by then the output may already be back to its own
    // picture. That makes 47 counted frames out of the 48 steps.
    if (!f.cross().busy()) break;
    if (f.cross().alpha < 1.0f) {
      ++fading;
      EXPECT_FLOAT_EQ(live::output_mix(material()), f.cross().alpha);
      EXPECT_FLOAT_EQ(tint(), f.cross().alpha);
    }
  }
  EXPECT_NEAR(fading, 47, 2);
  // Ended: the output material holds its own picture at weight 0, the rest is gone.
  f.frame();
  // Putting its own picture back matters: the material would otherwise go on referring to an
  // overlay the change has let go.
  EXPECT_EQ(material().images[1].id(), o.image->id());
  EXPECT_EQ(live::output_mix(material()), 0.0f);
  for (const ecs::Entity e : {scam, comp, sprite}) EXPECT_FALSE(w.alive(e));
}

TEST(CrossFadeOutputs, NoStreamTargetNoStreamOverlay) {
  Fixture f;
  // The stream resource exists but has no target image, so there is nothing to lay an overlay on.
  // Only the main outgoing camera and its one image are made.
  f.world().insert_resource(stream::Stream{});
  f.main_camera();
  f.scene();
  f.ask();
  f.frame();
  EXPECT_EQ(f.cross().entities.size(), 1u);
  EXPECT_EQ(f.cross().images.size(), 1u);
}

}  // namespace
