// The live mode's systems in a small app: the camera fade on the main
// camera, preloading the list's models, the automaton fed by the world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "ecs/app.h"
#include "gfx/assets/asset_server.h"
#include "gfx/gltf/gltf.h"
#include "gfx/gltf/plugin.h"
#include "gfx/render/camera.h"
#include "live/live.h"
#include "live/systems/systems.h"
#include "model/view.h"
#include "project/config.h"
#include "project/project.h"
#include "support/temp_dir.h"
#include "transition/cross.h"

namespace {

// The name stays empty, since these tests find scenes by id.
project::SceneDef scene(const std::string& id, project::SceneSource source) {
  project::SceneDef s;
  s.id = id;
  s.source = std::move(source);
  return s;
}

project::SceneSource model(const std::string& file) { return project::repr::Blender{file}; }

TEST(Preload, TheModelsOfAListEachOnceInListOrder) {
  project::Project p;
  p.scenes = {scene("s1", model("modeles/a.glb")), scene("s2", project::repr::Procedurale{"galaxie"}),
              scene("s3", model("modeles\\b.glb")), scene("s4", model("modeles/a.glb")),
              scene("s5", project::repr::Video{"clip.mp4"})};
  // Traced in order: s3 gives b with its backslash turned into a slash, s1 gives a, s4 repeats a,
  // and c is named directly, twice. The procedural, video and camera entries give nothing, nor
  // does the unknown id "gone".
  const std::vector<std::string> list = {"scene:s3", "scene:s1", "scene:s2", "scene:gone", "scene:s4",
                                         "proc:galaxie",  "modeles/c.glb", "video:x.mp4", "camera:Cam",
                                         "scene:s5",      "modeles/c.glb"};
  EXPECT_EQ(live::model_paths(list, p), (std::vector<std::string>{"modeles/b.glb", "modeles/a.glb", "modeles/c.glb"}));
  EXPECT_TRUE(live::model_paths({}, p).empty());
}

// The folder is declared before the app so that it is destroyed after it, and the asset server
// does not outlive its root. No model is written there: the tests look at handles, not at loaded
// content.
struct Fixture {
  testing_support::TempDir dir;
  ecs::App app;
  Fixture() {
    gltf::add_to_app(app, dir.path());
    app.world().insert_resource(live::Live{project::Config{}});
    app.world().init_resource<model::LoadRequest>();
    app.world().init_resource<analysis::Settings>();
    project::Project p;
    p.scenes = {scene("s1", model("a.glb")), scene("s2", model("b.glb")), scene("s3", project::repr::Procedurale{"galaxie"})};
    app.world().insert_resource(std::move(p));
    app.add_systems(ecs::Schedule::Update, ecs::chain(ecs::system(live::kPreload, live::preload),
                                                      ecs::system(live::kCameraFade, live::camera_fade)));
    // An EXPECT, because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(app.build().ok());
  }
  live::Live& live() { return app.world().res_mut<live::Live>().bypass_change_detection(); }
  ecs::Entity main_camera() {
    return app.world().spawn(model::MainCam{}, gfx::Camera{}, ecs::Transform{});
  }
};

std::vector<std::string> keys(const live::Live& l) {
  std::vector<std::string> out;
  for (const auto& [k, h] : l.preloaded) out.push_back(k);
  return out;
}

TEST(Preload, FollowsTheListAndReleasesModelsThatLeaveIt) {
  Fixture f;
  // Four entries make two models: s3 is procedural and s1 comes twice.
  live::set_scenes(f.live(), {"scene:s1", "scene:s2", "scene:s3", "scene:s1"});
  f.app.update();
  EXPECT_EQ(keys(f.live()), (std::vector<std::string>{"a.glb", "b.glb"}));
  // The id is kept by value, so the later comparisons tell a handle that was kept from one that
  // was requested again.
  const gfx::AssetId a = f.live().preloaded.at("a.glb").id();
  // Unchanged: the same handles.
  f.app.update();
  EXPECT_EQ(f.live().preloaded.at("a.glb").id(), a);
  // b leaves the list: released at the next change.
  f.app.world().res_mut<live::Live>()->scenes = {"scene:s1"};
  f.app.update();
  EXPECT_EQ(keys(f.live()), (std::vector<std::string>{"a.glb"}));
  EXPECT_EQ(f.live().preloaded.at("a.glb").id(), a);
  // The scene removed from the project: its model goes too.
  f.app.world().res_mut<project::Project>()->scenes.erase(f.app.world().res_mut<project::Project>()->scenes.begin());
  f.app.update();
  // The list still names scene:s1, but the id no longer leads to a scene, so a change in the
  // project alone has to release the model.
  EXPECT_TRUE(f.live().preloaded.empty());
}

TEST(CameraFade, TheMainCameraGetsTheFadedBloomAndItsExposureBack) {
  Fixture f;
  const ecs::Entity cam = f.main_camera();
  f.app.world().res_mut<analysis::Settings>()->bloom = 0.3f;
  live::Live& l = f.live();
  l.through_black = true;
  l.fade_level = 0.25f;
  l.dim = 1.0f;
  // A value other than the expected one, so the check below proves that the system writes the
  // exposure and does not merely leave it.
  f.app.world().get_mut<gfx::Camera>(cam)->exposure_ev100 = 12.0f;
  f.app.update();
  const gfx::Camera* c = f.app.world().get<gfx::Camera>(cam);
  ASSERT_TRUE(c->bloom);
  // The bloom from the settings times the fade level: 0.3 x 0.25 = 0.075, with dim at 1 taking
  // nothing away.
  EXPECT_NEAR(c->bloom->intensity, 0.075f, 1e-6f);
  EXPECT_EQ(c->exposure_ev100, 9.7f);
  EXPECT_EQ(c->bloom->threshold, gfx::Bloom{}.threshold) << "nothing else of the bloom";
  // Cross-fade mode in the show: the fade level does not count.
  l.through_black = false;
  // The fade level is still 0.25, so getting the full 0.3 back comes from the mode alone.
  f.app.update();
  EXPECT_NEAR(f.app.world().get<gfx::Camera>(cam)->bloom->intensity, 0.3f, 1e-6f);
}

TEST(CameraFade, NoneOrTwoMainCamerasAreLeftAlone) {
  Fixture f;
  f.app.update();  // none: nothing to do, nothing breaks
  const ecs::Entity a = f.main_camera();
  const ecs::Entity b = f.main_camera();
  // With a single main camera this would be set to 9.7, as in the previous test; keeping 11 shows
  // that the system did nothing.
  f.app.world().get_mut<gfx::Camera>(a)->exposure_ev100 = 11.0f;
  f.live().fade_level = 0.0f;
  f.live().through_black = true;
  f.app.update();
  EXPECT_EQ(f.app.world().get<gfx::Camera>(a)->exposure_ev100, 11.0f);
  // The camera was spawned without bloom, and the system adds one when it acts, so its absence
  // shows that the second camera was left alone too.
  EXPECT_FALSE(f.app.world().get<gfx::Camera>(b)->bloom);
}

}  // namespace
