// Model files through the real asset server and glTF import: the views load
// them, give up on bad ones and prepare the good ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "analysis/analysis.h"
#include "ecs/app.h"
#include "ecs/name.h"
#include "gfx/gltf/plugin.h"
#include "gfx/render/camera.h"
#include "gltf/fixtures.h"
#include "model/model.h"
#include "project/project.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using gltf_test::json;
using gltf_test::Writer;

// Runs the asset server, the glTF import and the model code in one app whose clock moves only when
// frame is called. The folder is declared before the app, so it is destroyed after it and outlasts
// the loader. The clock lambdas capture this, so a rig must stay where it was built and not be
// copied or moved.
struct ModelRig {
  testing_support::TempDir dir;
  ecs::App app;
  double now = 0.0;

  ModelRig() {
    app.set_clock([this] { return now; });
    gltf::add_to_app(app, dir.path());
    ecs::World& w = app.world();
    w.insert_resource(project::Project{});
    w.init_resource<analysis::Bands>();
    w.init_resource<analysis::Settings>();
    model::add_to_app(app);
    // Propagation passes the mark on to the entities below it, which lets a test tell the studio's
    // animation players from those of the live view.
    app.add_propagate<model::InEdit>("propagate::in_edit");
    app.add_propagate<gfx::RenderLayers>("propagate::render_layers");
    // Load timing follows the same hand-driven time as the app. It starts 1000 s after Instant{},
    // so no reading equals a default-made instant. The cast is needed because steady_clock counts
    // in whole ticks, not in fractions of a second. This comes after model::add_to_app because
    // nothing here inserts a LoadClock.
    w.res_mut<model::LoadClock>()->now = [this] {
      return model::Instant{} + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(now + 1000.0));
    };
  }
  ecs::World& world() { return app.world(); }
  // Goes round change detection, so that polling the state in until_ready does not mark it as
  // changed on each look.
  model::ModelState& live() { return world().res_mut<model::ModelState>().bypass_change_detection(); }
  model::Edit& edit() { return world().res_mut<model::Edit>().bypass_change_detection(); }
  void frame(double dt = 1.0 / 60.0) {
    now += dt;
    app.update();
  }
  void request(std::string text) { world().res_mut<model::LoadRequest>()->request = std::move(text); }
  // Frames until the live view (and the studio, when asked) is ready. Each
  // frame first lets the loader finish (at once when it is idle), so a busy
  // machine makes this slower rather than failing.
  bool until_ready(bool studio = false) {
    // At most 500 frames, about 8.3 s of rig time. Ready also becomes true when a load is given
    // up, so a true result does not mean the model was read; callers look at failed for that.
    for (int i = 0; i < 500; ++i) {
      world().res_mut<gfx::AssetServer>().bypass_change_detection().wait_idle(std::chrono::milliseconds(100));
      frame();
      if (live().ready && (!studio || edit().ready)) return true;
    }
    return false;
  }
};

// Tete is a child of Corps, so the body's scale also moves the head. Both reactions have smoothing
// 0 and reach the band's level in one frame. Socle has extras but no "react" key, which must not
// count as a reaction.
Writer puppet() {
  Writer w;
  const int mesh = gltf_test::add_cube_mesh(w, "Corps");
  const int body = w.node({{"name", "Corps"}, {"mesh", mesh}, {"extras", {{"react", "bass scale 1 0"}}}});
  const int head = w.node({{"name", "Tete"}, {"translation", {0.0, 1.5, 0.0}}, {"extras", {{"react", "mid posz 1 0"}}}});
  const int plain = w.node({{"name", "Socle"}, {"extras", {{"autre", true}}}});
  w.add_child(body, head);
  w.scene({body, plain});
  return w;
}

TEST(Registration, FrameOrder) {
  ModelRig rig;
  ASSERT_TRUE(rig.app.build());
  const auto order = rig.app.system_order(ecs::Schedule::PostUpdate);
  // A name that is not found gives order.size(), which is larger than a real position.
  auto at = [&](const std::string& name) {
    return std::find(order.begin(), order.end(), name) - order.begin();
  };
  // Reactions come after the animation steps so that they act on the animated pose, and before the
  // transform step so that the global placement shows them in the same frame.
  EXPECT_LT(at(gltf::kAdvanceStep), at(model::kApplyReactions));
  EXPECT_LT(at(gltf::kAnimateStep), at(model::kApplyReactions));
  EXPECT_LT(at(model::kApplyReactions), at(model::kApplyHidden));
  EXPECT_LT(at(model::kApplyHidden), at(model::kUpdateLights));
  EXPECT_LT(at(model::kUpdateLights), at(ecs::steps::kTransforms));
  EXPECT_LT(at(ecs::steps::kTransforms), at(model::kRefreshMorphMeshes));
  // The checks above form a rising chain that ends at this step, so this one bound proves that the
  // whole chain was found.
  EXPECT_LT(at(model::kRefreshMorphMeshes), static_cast<std::ptrdiff_t>(order.size()));
  const auto update = rig.app.system_order(ecs::Schedule::Update);
  const std::vector<std::string> chain = {model::kLoadModel, model::kLoadEdit, model::kCheckLoad,
                                          model::kStartAnimations, "model::sync_camera",
                                          model::kAnimationSpeed, model::kResetReactive};
  // Starts below 0 so that the first step may stand at position 0. Other systems may run between
  // the steps; what counts is their order.
  std::ptrdiff_t last = -1;
  for (const std::string& n : chain) {
    const auto i = std::find(update.begin(), update.end(), n) - update.begin();
    ASSERT_LT(i, static_cast<std::ptrdiff_t>(update.size())) << n;
    EXPECT_GT(i, last) << n;
    last = i;
  }
}

TEST(ModelFiles, NamedNodesReact) {
  ModelRig rig;
  // "#" is part of a folder name, not a label.
  puppet().write_gltf(rig.dir.path() / "set #2" / "robot.gltf");
  rig.request("set #2/robot.gltf");
  rig.frame();
  EXPECT_EQ(rig.live().name, "robot.gltf");
  EXPECT_EQ(rig.live().status, "Chargement de robot.gltf…");
  ASSERT_TRUE(rig.until_ready());
  const model::ModelState& v = rig.live();
  EXPECT_FALSE(v.failed);
  std::vector<std::string> names;
  for (const auto& o : v.objects) names.push_back(o.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Corps", "Tete", "Socle"}));
  EXPECT_EQ(v.status, "3 objets · 2 réactions · 0 animation");
  EXPECT_EQ(v.default_reactions.at("Corps"), "bass scale 1 0");
  EXPECT_EQ(v.default_reactions.count("Socle"), 0u);

  const ecs::Entity body = v.objects[0].entity;
  const ecs::Entity head = v.objects[1].entity;
  // Corps goes to scale 1 + 1 = 2 and Tete to 1.5 + 0.5 = 2. Two frames give the same values as
  // one, which shows that reactions start from the rest pose and do not pile up. The parent's
  // scale then doubles the head's height to 4.
  rig.world().res_mut<analysis::Bands>()->bass = 1.0f;
  rig.world().res_mut<analysis::Bands>()->mid = 0.5f;
  rig.frame();
  rig.frame();
  EXPECT_NEAR(rig.world().get<ecs::Transform>(body)->scale.x, 2.0f, 1e-5f);
  EXPECT_NEAR(rig.world().get<ecs::Transform>(head)->translation.y, 2.0f, 1e-5f);
  // The propagated placement shows it in the same frame.
  EXPECT_NEAR(rig.world().get<ecs::GlobalTransform>(head)->translation().y, 4.0f, 1e-4f);
}

TEST(ModelFiles, SideCarReactions) {
  ModelRig rig;
  puppet().write_gltf(rig.dir.path() / "robot.gltf");
  // The side-car wins name by name: Corps takes its text from here, while Tete, which is not
  // listed, keeps the one from its extras. "Autre" has a number instead of a text and adds
  // nothing, so three reactions remain.
  Writer::save_text(rig.dir.path() / "robot.react.json",
                    R"({"Socle": "high posx 1 0", "Corps": "bass scale 3", "Autre": 5})");
  rig.request("robot.gltf");
  ASSERT_TRUE(rig.until_ready());
  const model::ModelState& v = rig.live();
  EXPECT_EQ(v.default_reactions.at("Socle"), "high posx 1 0");
  EXPECT_EQ(v.default_reactions.at("Corps"), "bass scale 3") << "the side-car comes before the extras";
  EXPECT_EQ(v.default_reactions.at("Tete"), "mid posz 1 0");
  EXPECT_EQ(v.status, "3 objets · 3 réactions · 0 animation");

  // Damaged side-car files are passed over.
  for (const char* bad : {"[1, 2]", "{\"Socle\":", "", "\xef\xbb\xbf{\"Socle\": 7}"}) {
    Writer::save_text(rig.dir.path() / "robot.react.json", bad);
    EXPECT_TRUE(model::read_side_car(rig.dir.path() / "robot.react.json").empty()) << bad;
  }
  EXPECT_TRUE(model::read_side_car(rig.dir.path() / "absent.react.json").empty());
  // This is well-formed JSON with a text value of 2 × 1,048,576 characters, so its size is what
  // makes the result empty.
  Writer::save_text(rig.dir.path() / "gros.react.json", "{\"a\": \"" + std::string(2 << 20, 'x') + "\"}");
  EXPECT_TRUE(model::read_side_car(rig.dir.path() / "gros.react.json").empty());
}

TEST(ModelFiles, BadFilesGiveUpOnce) {
  struct Row {
    const char* file;
    std::string bytes;  // "" : no file at all
  };
  // Has a mesh and a node but no scene that lists them, so the file parses and there is still
  // nothing to show.
  Writer no_scene;
  gltf_test::add_cube_mesh(no_scene, "Seul");
  no_scene.node({{"name", "Seul"}, {"mesh", 0}});
  const Row rows[] = {
      {"absent.glb", ""},
      {"casse.glb", "glTF\x02\x00\x00\x00garbage"},
      {"vide.gltf", "{}"},
      {"sans_scene.gltf", no_scene.gltf_embedded()},
  };
  for (const Row& r : rows) {
    ModelRig rig;
    if (!r.bytes.empty()) Writer::save_text(rig.dir.path() / "m" / r.file, r.bytes);
    testing_support::LogCapture log;
    rig.request(std::string("m/") + r.file);
    ASSERT_TRUE(rig.until_ready()) << r.file;
    EXPECT_TRUE(rig.live().failed) << r.file;
    EXPECT_EQ(rig.live().status, std::string("Impossible de lire ") + r.file);
    // Five more frames after the failure would log again if the load were retried, and the count
    // below must stay at 1.
    for (int i = 0; i < 5; ++i) rig.frame();
    EXPECT_EQ(log.count_containing(std::string("scène illisible (m/") + r.file + ") : "), 1u) << r.file;
  }
}

TEST(ModelFiles, AnimationsPlayAndStudioMirrors) {
  ModelRig rig;
  gltf_test::animated().write_glb(rig.dir.path() / "toupie.glb");
  rig.request("toupie.glb");
  rig.edit().request = "toupie.glb";
  ASSERT_TRUE(rig.until_ready(true));
  EXPECT_EQ(rig.live().status, "2 objets · 0 réactions · 2 animations");
  // The live view and the studio each build their own copy of the scene, so pausing one cannot
  // stop the other.
  EXPECT_NE(rig.live().root, rig.edit().root);
  rig.frame();  // the clips start on the frame after the scene is prepared
  // Every player of each view plays both clips, forever.
  int players = 0;
  for (auto [e, p] : rig.world().query<ecs::Entity, const gltf::AnimationPlayer>()) {
    (void)e;
    ++players;
    EXPECT_EQ(p.playing_animations().size(), 2u);
  }
  // Without this count the loop above would also pass with no player at all. Two views with one
  // player each make two.
  EXPECT_EQ(players, 2);
  // A paused studio freezes its clips in place; the live view goes on.
  rig.edit().paused = true;
  rig.frame();
  rig.frame();
  for (auto [e, p] : rig.world().query<ecs::Entity, const gltf::AnimationPlayer>()) {
    const float speed = p.playing_animations().begin()->second.speed();
    EXPECT_EQ(speed, rig.world().has<model::InEdit>(e) ? 0.0f : 1.0f);
  }
}

TEST(ModelFiles, HostileContent) {
  ModelRig rig;
  Writer w;
  // 10,000 reactions of 0.0001 add up to 1 at full bass. The wide tolerance below leaves room for
  // the rounding of that many float additions. The last semicolon leaves an empty piece, which
  // does not count.
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "bass posx 0.0001 0;";
  w.node({{"name", "Foule"}, {"extras", {{"react", many}}}});
  w.node({{"name", "Bruit"}, {"extras", {{"react", "bass scale nan; bass posz inf 0; spec:99999 scale; ;;;"}}}});
  w.scene({0, 1});
  w.write_gltf(rig.dir.path() / "foule.gltf");
  testing_support::LogCapture log;
  rig.request("foule.gltf");
  ASSERT_TRUE(rig.until_ready());
  const ecs::Entity crowd = rig.live().objects[0].entity;
  const ecs::Entity noise = rig.live().objects[1].entity;
  EXPECT_EQ(rig.world().get<model::Reactive>(crowd)->reactions.size(), 10000u);
  EXPECT_EQ(log.count_containing("réaction ignorée : « spec:99999 scale »"), 1u);
  rig.world().res_mut<analysis::Bands>()->bass = 1.0f;
  for (int i = 0; i < 10; ++i) rig.frame();
  EXPECT_NEAR(rig.world().get<ecs::Transform>(crowd)->translation.x, 1.0f, 1e-2f);
  const ecs::Transform& t = *rig.world().get<ecs::Transform>(noise);
  EXPECT_TRUE(std::isfinite(t.translation.y) && std::isfinite(t.scale.x));
  // Default smoothing closes in on 2 by a factor of 0.2 a frame, so ten frames leave a gap of
  // about 0.0000001, within the tolerance.
  EXPECT_FLOAT_EQ(t.scale.x, 2.0f) << "a NaN amount acts as 1";
}

TEST(ModelFiles, NoNamedNodes) {
  ModelRig rig;
  Writer w;
  const int mesh = gltf_test::add_cube_mesh(w, "");
  const int a = w.node({{"mesh", mesh}});
  const int b = w.node({{"translation", {1.0, 0.0, 0.0}}});
  w.add_child(a, b);
  w.scene({a});
  w.write_glb(rig.dir.path() / "anonyme.glb");
  rig.request("anonyme.glb");
  ASSERT_TRUE(rig.until_ready());
  EXPECT_FALSE(rig.live().failed);
  // The import names nodes itself; nothing reacts.
  EXPECT_EQ(rig.live().status, std::to_string(rig.live().objects.size()) + " objets · 0 réactions · 0 animation");
  for (int i = 0; i < 3; ++i) rig.frame();
}

TEST(ModelFiles, StageCameraAndLights) {
  ModelRig rig;
  gltf_test::stage().write_gltf(rig.dir.path() / "scene.gltf");
  rig.request("scene.gltf");
  ASSERT_TRUE(rig.until_ready());
  const model::ModelState& v = rig.live();
  EXPECT_EQ(v.status, "5 objets · 1 réactions · 0 animation · caméra du fichier");
  ASSERT_TRUE(v.file_camera);
  // The file's camera is found and recorded but does not render by itself.
  EXPECT_FALSE(rig.world().get<gfx::Camera>(*v.file_camera)->active);
  EXPECT_EQ(v.objects[0].kind, "lampe");
  rig.world().res_mut<analysis::Settings>()->lamps = 2.0f;
  rig.frame();
  const auto* lamp = rig.world().get<gfx::PointLight>(v.objects[0].entity);
  const auto* base = rig.world().get<model::LightBase>(v.objects[0].entity);
  ASSERT_TRUE(lamp && base);
  // The light is computed from the kept base intensity, not from its own last value, so a lamp
  // setting of 2 gives exactly double however many frames run.
  EXPECT_FLOAT_EQ(lamp->intensity, base->intensity * 2.0f);
}

}  // namespace
