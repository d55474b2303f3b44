// Each camera's tone mapping and clear colour follow the scene it shows; the
// outgoing camera of a cross-fade and flat cameras are left alone.
#include <gtest/gtest.h>

#include "ecs/app.h"
#include "gfx/render/camera.h"
#include "gfx/window_plugin.h"
#include "media/systems/systems.h"
#include "model/view.h"
#include "transition/cross.h"

namespace {

using gfx::Tonemapping;

// Only the exact lower-case prefixes turn the curve off. Everything else falls to Filmic: the
// empty key, a plain path, and a drive letter whose colon could pass for a prefix.
TEST(Looks, CurveOfEachKey) {
  struct Row {
    const char* key;
    Tonemapping want;
  };
  const Row rows[] = {
      {"", Tonemapping::Filmic},           {"modeles/robot.glb", Tonemapping::Filmic},
      {"C:\\x\\image.png", Tonemapping::Filmic}, {"proc:galaxie", Tonemapping::None},
      {"proc:", Tonemapping::None},        {"video:/a.mp4", Tonemapping::None},
      {"camera:c", Tonemapping::None},     {"screen:|0|0|1|1", Tonemapping::None},
      {"window:w", Tonemapping::None},     {"Proc:x", Tonemapping::Filmic},
  };
  for (const Row& r : rows) EXPECT_EQ(media::tonemapping_for(r.key), r.want) << r.key;
}

struct LooksFixture {
  ecs::App app;
  LooksFixture() {
    ecs::World& w = app.world();
    w.init_resource<model::ModelState>();
    w.init_resource<model::Edit>();
    // Opaque black is what a camera gets when its scene sets no background of its own.
    w.insert_resource(gfx::ClearColour::srgb(0.0f, 0.0f, 0.0f, 1.0f));
    app.add_systems(ecs::Schedule::Update,
                    ecs::group(ecs::system(media::kTonemappingName, media::tonemapping),
                               ecs::system(media::kBackgroundName, media::background_system())));
    EXPECT_TRUE(app.build().ok());
  }
  // These writes skip the change marks, so the systems have to notice a new source or background
  // by its value.
  model::ModelState& live() { return app.world().res_mut<model::ModelState>().bypass_change_detection(); }
  model::Edit& edit() { return app.world().res_mut<model::Edit>().bypass_change_detection(); }
  // The pointer is dereferenced unchecked: the entity must be alive and carry a Camera.
  gfx::Camera& cam(ecs::Entity e) { return *app.world().get_mut<gfx::Camera>(e); }
};

TEST(Looks, CamerasFollowTheirScene) {
  LooksFixture f;
  ecs::World& w = f.app.world();
  const ecs::Entity main = w.spawn(gfx::Camera{}, model::MainCam{});
  const ecs::Entity studio = w.spawn(gfx::Camera{}, model::EditCam{});
  // Both values differ from what the live scene will ask for (None and the blue-grey background),
  // so finding them intact shows that the outgoing camera was skipped.
  gfx::Camera held;
  held.tonemapping = Tonemapping::Filmic;
  held.clear_colour = glm::vec4(0.3f);
  const ecs::Entity outgoing = w.spawn(held, transition::OutgoingCam{});
  // No clear colour at all: a system that failed to skip this camera would put one here.
  gfx::Camera flat;
  flat.clear_colour = std::nullopt;
  flat.tonemapping = Tonemapping::None;
  const ecs::Entity output = w.spawn(flat, media::FlatCamera{});

  // The live and edited scenes want opposite curves, so a camera that followed the wrong one would
  // show it.
  f.live().source = "proc:galaxie";
  f.live().background = glm::vec4(0.1f, 0.2f, 0.3f, 1.0f);
  f.edit().source = "modeles/a.glb";
  f.app.update();
  EXPECT_EQ(f.cam(main).tonemapping, Tonemapping::None);
  EXPECT_EQ(f.cam(main).clear_colour, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
  EXPECT_EQ(f.cam(studio).tonemapping, Tonemapping::Filmic);
  // The edited scene has no background, hence the black of the resource.
  EXPECT_EQ(f.cam(studio).clear_colour, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(f.cam(outgoing).tonemapping, Tonemapping::Filmic);
  EXPECT_EQ(f.cam(outgoing).clear_colour, glm::vec4(0.3f));
  EXPECT_EQ(f.cam(output).clear_colour, std::nullopt);

  // Nothing changed: the cameras are not written again.
  f.cam(main).clear_colour = glm::vec4(0.9f);
  f.app.update();
  // No scene here gives 0.9, so it survives only if the background system wrote nothing on that
  // frame.
  EXPECT_EQ(f.cam(main).clear_colour, glm::vec4(0.9f));
  // A new camera: every camera gets its colour again on that frame.
  const ecs::Entity late = w.spawn(gfx::Camera{});
  f.app.update();
  // This camera has no marker component and still follows the live scene.
  EXPECT_EQ(f.cam(late).clear_colour, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
  // The same pass overwrites the 0.9 put on the main camera earlier.
  EXPECT_EQ(f.cam(main).clear_colour, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
  // A video scene next: none to none; a model then: filmic.
  f.live().source = "video:/a.mp4";
  // Without a background the main camera must return to the resource's black rather than keep its
  // last colour.
  f.live().background.reset();
  f.app.update();
  EXPECT_EQ(f.cam(main).tonemapping, Tonemapping::None);
  EXPECT_EQ(f.cam(main).clear_colour, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
  f.live().source = "modeles/b.glb";
  f.app.update();
  EXPECT_EQ(f.cam(main).tonemapping, Tonemapping::Filmic);
  EXPECT_EQ(f.cam(late).tonemapping, Tonemapping::Filmic);
  // The edited source never changed, so the studio camera keeps its curve through all the live
  // changes.
  EXPECT_EQ(f.cam(studio).tonemapping, Tonemapping::Filmic);
}

}  // namespace
