// The views in a world: requests, spawning, readiness, preparation and the
// per-frame systems, on hand-made scene trees.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "analysis/analysis.h"
#include "core/colour.h"
#include "ecs/app.h"
#include "ecs/name.h"
#include "gfx/assets/asset_plugin.h"
#include "gfx/gltf/animation.h"
#include "gfx/gltf/gltf.h"
#include "gfx/render/camera.h"
#include "gfx/render/components.h"
#include "gfx/render/light.h"
#include "gfx/render/material.h"
#include "gfx/render/mesh.h"
#include "model/model.h"
#include "model/reactions.h"
#include "project/project.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// A world with no window and no asset server, where time moves only when a test calls frame().
// Tests either send a request and let the loader build the view, or build a tree with model_root()
// and node() and then hand it over with ready(). The clock lambdas hold this, so a Rig must stay
// where it was built.
struct Rig {
  ecs::App app;
  double now = 0.0;
  model::Instant t0 = std::chrono::steady_clock::time_point{} + 1000s;

  Rig() {
    app.set_clock([this] { return now; });
    // The stores are added by hand because there is no asset server to bring them; meshes and
    // materials made by the tests live here.
    gfx::add_asset_store<gfx::Mesh>(app, "mesh");
    gfx::add_asset_store<gfx::StandardMaterial>(app, "standard_material");
    gfx::add_asset_store<gfx::CustomMaterial>(app, "custom_material");
    gfx::add_asset_store<gltf::Gltf>(app, "gltf");
    ecs::World& w = app.world();
    w.insert_resource(project::Project{});
    w.init_resource<analysis::Bands>();
    w.init_resource<analysis::Settings>();
    model::add_to_app(app);
    // A marker or layer set on a root reaches its descendants through these two, which the studio
    // tests depend on.
    app.add_propagate<model::InEdit>("propagate::in_edit");
    app.add_propagate<gfx::RenderLayers>("propagate::render_layers");
    // The load clock and the app clock both read now, so one frame() moves timeouts and animation
    // together. At now = 2.5 this returns t0 + 2.5 s.
    w.res_mut<model::LoadClock>()->now = [this] {
      return t0 + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(now));
    };
  }
  ecs::World& world() { return app.world(); }
  // These accessors return the resource itself, not a copy: a test that keeps the reference sees
  // what later frames write to it. Writes through them bypass change detection.
  model::ModelState& live() { return world().res_mut<model::ModelState>().bypass_change_detection(); }
  model::Edit& edit() { return world().res_mut<model::Edit>().bypass_change_detection(); }
  project::Project& project() { return world().res_mut<project::Project>().bypass_change_detection(); }
  analysis::Bands& bands() { return world().res_mut<analysis::Bands>().bypass_change_detection(); }
  // Time moves before the update, so the systems already see the new time in this frame.
  void frame(double dt = 1.0 / 60.0) {
    now += dt;
    app.update();
  }
  // Nothing happens until the next frame takes the request. An empty text is still a request, one
  // that clears the view, and differs from having none.
  void request(std::string text) { world().res_mut<model::LoadRequest>()->request = std::move(text); }

  // A root standing for an instanced model file, shown in a view.
  ecs::Entity model_root(bool studio = false, std::string source = "modeles/robot.glb") {
    // This stands in for the loader: the view gets its root and source directly, but is not marked
    // ready. Nodes have to be added before ready(root), because preparation walks the tree at that
    // point.
    const ecs::Entity root = world().spawn(ecs::Name{"Modèle"}, ecs::Transform{}, ecs::Visibility::Inherited);
    model::ModelState& v = studio ? edit().view() : live();
    v.root = root;
    v.source = std::move(source);
    v.speed = 1.0f;  // as a spawn sets them
    v.intensity = 1.0f;
    return root;
  }
  ecs::Entity node(ecs::Entity parent, const char* name) {
    const ecs::Entity e = world().spawn(ecs::Transform{}, ecs::Visibility::Inherited);
    // A null name leaves the Name component out altogether, which is how tests get an unnamed
    // node.
    if (name) world().insert(e, ecs::Name{name});
    world().add_child(parent, e);
    return e;
  }
  gfx::Handle<gfx::StandardMaterial> material(glm::vec4 base, glm::vec3 emissive = glm::vec3(0.0f)) {
    gfx::StandardMaterial m;
    m.base_colour = base;
    m.emissive = emissive;
    return world().res_mut<gfx::Assets<gfx::StandardMaterial>>()->add(m);
  }
  // Goes through the handle the entity holds now, so once a reaction has given the entity its own
  // material, this reads the copy and not the shared original. The entity must have a material
  // that is in the store, since neither lookup is checked.
  const gfx::StandardMaterial& material_of(ecs::Entity e) {
    return *world().res<gfx::Assets<gfx::StandardMaterial>>()->get(world().get<gfx::StandardMaterial3d>(e)->material);
  }
  // Reports root ready and runs a frame (the observer prepares it).
  void ready(ecs::Entity root) {
    // The report alone is not enough for the tests: the frame that follows also runs the per-frame
    // systems once on the prepared tree.
    ecs::report_scene_ready(world(), root);
    frame();
  }
};

TEST(Loading, ProceduralKindsAndUnavailableSources) {
  struct Row {
    const char* request;
    bool has_root;
    const char* name;
    bool failed;
    const char* status;
  };
  const Row rows[] = {
      {"proc:galaxie", true, "Galaxie · procédurale", false, "2 objets · 0 réactions · scène procédurale"},
      // A kind nothing knows, and sources this build cannot show: ready and
      // failed, so the live mode passes over them.
      {"proc:inconnu", false, "inconnu · procédurale", true, model::kUnavailable},
      {"proc:../../x", false, "../../x · procédurale", true, model::kUnavailable},
      {"proc:esp-", false, "esp- · procédurale", true, model::kUnavailable},
      {"proc:Cordes", false, "Cordes · procédurale", true, model::kUnavailable},
      {"video:/m/clip.mp4", false, "clip", true, model::kUnavailable},
      {"camera:Webcam", false, "Webcam", true, model::kUnavailable},
  };
  // Each row gets a new Rig, so no name, status or background can leak from one request into the
  // next.
  for (const Row& r : rows) {
    Rig rig;
    rig.request(r.request);
    rig.frame();
    const model::ModelState& v = rig.live();
    EXPECT_EQ(v.root.has_value(), r.has_root) << r.request;
    EXPECT_EQ(v.name, r.name) << r.request;
    // Ready holds for the failed rows too: it means that loading is over, not that there is
    // something to show.
    EXPECT_TRUE(v.ready) << r.request;
    EXPECT_EQ(v.failed, r.failed) << r.request;
    EXPECT_EQ(v.status, r.status) << r.request;
    EXPECT_TRUE(v.gltf.is_placeholder());
    // The request is taken even when it fails, so a bad source is not tried again on each frame.
    EXPECT_FALSE(rig.world().res<model::LoadRequest>()->request) << "consumed";
    EXPECT_EQ(v.speed, 1.0f);
    EXPECT_EQ(v.intensity, 1.0f);
    // rfind with position 0 is a prefix test. Every procedural request gets the background,
    // including the unknown kinds that have no root.
    if (std::string(r.request).rfind("proc:", 0) == 0) {
      ASSERT_TRUE(v.background);
      // The background is kept in linear light, so the 8-bit sRGB values 11 and 12 are converted
      // before the comparison.
      EXPECT_FLOAT_EQ(v.background->r, core::srgb_to_linear(11.0f / 255.0f));
      EXPECT_FLOAT_EQ(v.background->b, core::srgb_to_linear(12.0f / 255.0f));
    }
  }
}

TEST(Loading, GalaxyTreeAndFileCamera) {
  Rig rig;
  rig.request("proc:galaxie");
  rig.frame();
  const model::ModelState& v = rig.live();
  ASSERT_EQ(v.objects.size(), 2u);
  EXPECT_EQ(v.objects[0].name, "Galaxie");
  EXPECT_EQ(v.objects[1].kind, "caméra");
  EXPECT_EQ(v.file_camera, v.objects[1].entity);
  EXPECT_TRUE(v.follow_file_camera);
  // The view follows the camera's entity while the camera component itself is inactive, so it does
  // not render on its own.
  EXPECT_FALSE(rig.world().get<gfx::Camera>(v.objects[1].entity)->active);
}

// Three requests run one after the other on the same view, so each step also checks what the
// previous scene leaves behind: a procedural scene, then a model file, then an id that does not
// exist.
TEST(Loading, SceneRequests) {
  Rig rig;
  project::SceneDef proc;
  proc.id = "s1";
  proc.name = "Ma galaxie";
  proc.source = project::repr::Procedurale{"galaxie"};
  proc.reactions = {{"Galaxie", "bass scale"}};
  proc.look.speed = 2.0f;
  proc.look.intensity = 0.5f;
  rig.project().scenes.push_back(proc);
  project::SceneDef model;
  model.id = "s2";
  model.name = "Robot";
  // The path holds single backslashes once the literal is read, plus a space and a '#'. Only the
  // separators may change on the way to the source, giving "modeles/set #2/robot.glb".
  model.source = project::repr::Blender{"modeles\\set #2\\robot.glb"};
  model.reactions = {{"Bras", "bass scale 2"}};
  rig.project().scenes.push_back(model);

  rig.request("scene:s1");
  rig.frame();
  // A reference to the live view, so the checks after each later request read the new state
  // through it.
  model::ModelState& v = rig.live();
  EXPECT_EQ(v.name, "Ma galaxie");
  EXPECT_EQ(v.scene_id, "s1");
  EXPECT_EQ(v.speed, 2.0f);
  EXPECT_EQ(v.intensity, 0.5f);
  EXPECT_TRUE(v.reactions.empty()) << "a procedural scene keeps no reaction map";
  ASSERT_TRUE(v.root);
  // Copied now because the next request replaces v.root, and the old entity must still be known to
  // check that it was despawned.
  const ecs::Entity old_root = *v.root;

  // A model scene: forward slashes, the scene's name, id and reactions; no
  // asset server here, so it stays loading.
  v.paused = true;
  v.time = 12.0f;
  rig.request("scene:s2");
  rig.frame();
  EXPECT_FALSE(rig.world().alive(old_root));
  EXPECT_EQ(v.source, "modeles/set #2/robot.glb");
  EXPECT_EQ(v.name, "Robot");
  EXPECT_EQ(v.scene_id, "s2");
  EXPECT_EQ(v.reactions, model.reactions);
  EXPECT_EQ(v.status, "Chargement de Robot…");
  EXPECT_FALSE(v.ready);
  EXPECT_TRUE(v.paused) << "a paused view stays paused";
  // The time is not reset by a new scene; the bound is a minimum, so the exact amount added by the
  // frame does not matter.
  EXPECT_GE(v.time, 12.0f);
  ASSERT_TRUE(v.root);
  EXPECT_EQ(rig.world().get<ecs::Name>(*v.root)->value, "Modèle");

  // An id the project does not have: the view is cleared, not left with
  // the previous scene's name on screen (the warning is still logged).
  const ecs::Entity model_root = *v.root;
  // The capture starts just before the request, so the single warning counted belongs to this
  // request.
  testing_support::LogCapture log;
  rig.request("scene:zz");
  rig.frame();
  EXPECT_EQ(log.count("scène zz introuvable dans le projet"), 1u);
  EXPECT_FALSE(rig.world().alive(model_root));
  EXPECT_FALSE(v.root);
  EXPECT_TRUE(v.gltf.is_placeholder());
  EXPECT_EQ(v.name, "");
  EXPECT_EQ(v.source, "");
  EXPECT_FALSE(v.scene_id);
  // A missing scene ends as ready and failed, with a status to show, so nothing waits for a load
  // that will not come.
  EXPECT_TRUE(v.ready);
  EXPECT_TRUE(v.failed);
  EXPECT_EQ(v.status, model::kSceneMissing);
  EXPECT_TRUE(v.paused);
}

// Clearing on purpose goes further than a missing scene: here the pause is lifted and the camera
// target returns to (0, 1, 0), whereas an unknown id leaves the view paused.
TEST(Loading, EmptyRequestClears) {
  Rig rig;
  rig.request("proc:galaxie");
  rig.frame();
  rig.live().paused = true;
  rig.live().target = glm::vec3(5.0f);
  const ecs::Entity root = *rig.live().root;
  rig.request("");
  rig.frame();
  EXPECT_FALSE(rig.world().alive(root));
  EXPECT_EQ(rig.live().status, "");
  EXPECT_FALSE(rig.live().paused);
  EXPECT_EQ(rig.live().target, glm::vec3(0.0f, 1.0f, 0.0f));

  // The studio keeps its render values.
  rig.edit().halo = 0.7f;
  rig.edit().lamps = 3.0f;
  rig.edit().request = "proc:galaxie";
  rig.frame();
  // The first request must have been taken by a frame before this one is written, or it would just
  // be overwritten.
  rig.edit().request = "";
  rig.frame();
  EXPECT_FALSE(rig.edit().root);
  EXPECT_EQ(rig.edit().halo, 0.7f);
  EXPECT_EQ(rig.edit().lamps, 3.0f);
  EXPECT_FALSE(rig.edit().request);
}

// Removing a scene writes its reactions back to the project only when the view is marked as
// edited. The text is rebuilt from the Reactive component on the object and stored under the
// object's name.
TEST(Loading, EditsAreSavedBeforeTheSceneGoes) {
  testing_support::TempDir dir;
  Rig rig;
  // Gives the save a file to write to, inside the temporary directory.
  rig.project().path = dir.path() / "projet.kelvaro";
  project::SceneDef s;
  s.id = "s1";
  s.name = "Nuit";
  s.source = project::repr::Procedurale{"galaxie"};
  rig.project().scenes.push_back(s);
  // The unedited pass has to come first: both passes share one project, and a reaction stored by
  // the edited pass would make the "empty" check fail.
  for (const bool edited : {false, true}) {
    rig.request("scene:s1");
    rig.frame();
    ASSERT_TRUE(rig.live().ready);
    const ecs::Entity galaxy = rig.live().objects.at(0).entity;
    model::Reactive r;
    r.reactions = model::parse_reactions("bass scale 2");
    // The component changes in both passes, so the edited flag is the only difference between
    // them.
    rig.world().insert(galaxy, std::move(r));
    rig.live().edited = edited;
    // The capture goes down to info level so that the message of the automatic save is included.
    testing_support::LogCapture log(spdlog::level::info);
    rig.request("");
    rig.frame();
    EXPECT_FALSE(rig.live().root);
    EXPECT_EQ(log.count_containing("(automatique)"), edited ? 1u : 0u);
    const auto& stored = rig.project().scenes[0].reactions;
    if (edited) {
      ASSERT_EQ(stored.count("Galaxie"), 1u);
      EXPECT_EQ(stored.at("Galaxie"), "bass scale 2");
    } else {
      EXPECT_TRUE(stored.empty()) << "edits not marked are never saved";
    }
  }
}

// Both views show the same scene at once, so the check also proves that the marker and the layer
// stay on the studio's tree and do not spread to the live one.
TEST(Loading, StudioTreeCarriesItsMarkerAndLayer) {
  Rig rig;
  rig.edit().request = "proc:galaxie";
  rig.request("proc:galaxie");
  rig.frame();
  ASSERT_TRUE(rig.edit().root);
  ASSERT_TRUE(rig.live().root);
  // One more update before the checks, so that what was set on the root has had a full frame to
  // reach its children.
  rig.frame();
  for (const model::ObjectEntry& o : rig.edit().objects) {
    EXPECT_TRUE(rig.world().has<model::InEdit>(o.entity)) << o.name;
    ASSERT_TRUE(rig.world().has<gfx::RenderLayers>(o.entity));
    EXPECT_EQ(*rig.world().get<gfx::RenderLayers>(o.entity), gfx::RenderLayers::layer(3));
  }
  for (const model::ObjectEntry& o : rig.live().objects) {
    EXPECT_FALSE(rig.world().has<model::InEdit>(o.entity)) << o.name;
    EXPECT_FALSE(rig.world().has<gfx::RenderLayers>(o.entity));
  }
  // A node spawned later under the studio root gets them too.
  const ecs::Entity late = rig.node(*rig.edit().root, "tard");
  rig.frame();
  EXPECT_TRUE(rig.world().has<model::InEdit>(late));
}

// judge_gltf measures from the first time it is asked, so each row asks twice: once at t0 to start
// the wait, then at t0 + after for the verdict. A failed file or one without a scene is given up
// at once, a failed dependency only after the window, and one still loading is not given up even
// after 60 s.
TEST(Readiness, GltfVerdicts) {
  using gfx::LoadState;
  // Starting 100 s after the clock's epoch leaves room for the reading 60 s earlier at the end of
  // the test.
  const model::Instant t0 = std::chrono::steady_clock::time_point{} + 100s;
  // The three states are those of the file itself, of its direct dependencies and of its whole
  // dependency tree, in that order.
  const gfx::LoadStates loaded{LoadState::loaded(), LoadState::loaded(), LoadState::loaded()};
  const gfx::LoadStates loading{LoadState::loading(), LoadState::not_loaded(), LoadState::not_loaded()};
  const gfx::LoadStates failed{LoadState::failed("Fichier introuvable"), LoadState::failed("Fichier introuvable"),
                               LoadState::failed("Fichier introuvable")};
  const gfx::LoadStates dep_loading{LoadState::loaded(), LoadState::loading(), LoadState::loading()};
  const gfx::LoadStates dep_failed{LoadState::loaded(), LoadState::failed("texture illisible"),
                                   LoadState::failed("texture illisible")};
  const gfx::LoadStates deep_failed{LoadState::loaded(), LoadState::loaded(), LoadState::failed("image cassée")};
  struct Row {
    const char* what;
    // No states means that the asset is not tracked.
    std::optional<gfx::LoadStates> states;
    // No value means that the asset could not be looked up, which keeps waiting; false means that
    // it was found and holds no scene, which gives up.
    std::optional<bool> has_scene;
    std::chrono::nanoseconds after;  // since the first check
    bool give_up;
    const char* detail;
  };
  const Row rows[] = {
      {"untracked", std::nullopt, std::nullopt, 60s, false, ""},
      {"loading", loading, std::nullopt, 60s, false, ""},
      {"failed", failed, std::nullopt, 0s, true, "Fichier introuvable"},
      {"no scene", loaded, false, 0s, true, "aucune scène dans le fichier"},
      {"asset not found passes", loaded, std::nullopt, 5s, false, ""},
      {"exactly 10 s", loaded, true, 10s, false, ""},
      {"10 s and 1 ns", loaded, true, 10s + 1ns, true, "scène jamais prête"},
      {"dependencies loading", dep_loading, true, 60s, false, ""},
      // A failed dependency gives up after the same window, with its error.
      {"dependency failed, 9 s", dep_failed, true, 9s, false, ""},
      {"dependency failed, 11 s", dep_failed, true, 11s, true, "texture illisible"},
      {"deep dependency failed", deep_failed, true, 11s, true, "image cassée"},
  };
  for (const Row& r : rows) {
    // The start of the wait is kept in the view, so a shared one would measure later rows from the
    // wrong moment. With the limit strict, 10 s still waits and 10 s + 1 ns gives up.
    model::ModelState v;
    model::judge_gltf(v, r.states, r.has_scene, t0);
    const model::GltfVerdict out = model::judge_gltf(v, r.states, r.has_scene, t0 + r.after);
    EXPECT_EQ(out.give_up, r.give_up) << r.what;
    EXPECT_EQ(out.detail, r.detail) << r.what;
  }
  // A clock reading earlier than the first sight never gives up.
  model::ModelState v;
  model::judge_gltf(v, loaded, true, t0);
  // The elapsed time is -60 s here, which has to count as still inside the window rather than wrap
  // to a huge value.
  EXPECT_FALSE(model::judge_gltf(v, loaded, true, t0 - 60s).give_up);
}

// The result says whether to go on waiting. The first call records the start; 2999 ms later it
// still waits and at exactly 3 s it stops, so unlike the scene's window this limit is inclusive.
TEST(Readiness, PictureWait) {
  const model::Instant t0 = std::chrono::steady_clock::time_point{} + 100s;
  model::ModelState v;
  EXPECT_TRUE(model::wait_for_picture(v, t0));
  EXPECT_EQ(v.waiting_since, t0);
  EXPECT_TRUE(model::wait_for_picture(v, t0 + 2999ms));
  EXPECT_FALSE(model::wait_for_picture(v, t0 + 3s));
  EXPECT_TRUE(model::wait_for_picture(v, t0 - 1s));
}

// Only a string under "react" in a top-level object counts. Other types, broken JSON and empty
// text give no value instead of an error.
TEST(Readiness, ExtrasReactionText) {
  struct Row {
    std::string json;
    std::optional<std::string> text;
  };
  std::string deep;
  // Builds valid JSON nested 200 objects deep. No level has a "react" key, so the answer is no
  // value, and the function has to return it without failing on the depth.
  for (int i = 0; i < 200; ++i) deep += "{\"a\":";
  deep += "1";
  for (int i = 0; i < 200; ++i) deep += "}";
  // The last row is well formed and has the right key, but its text is 2 × 1,048,576 = 2,097,152
  // characters long and must be refused.
  const Row rows[] = {
      {R"({"react":"bass scale 2"})", "bass scale 2"},
      {R"({"autre":1,"react":"mid posz"})", "mid posz"},
      {R"({"react":3})", std::nullopt},
      {R"(["react"])", std::nullopt},
      {R"("react")", std::nullopt},
      {R"({"react":"x")", std::nullopt},
      {"pas du json", std::nullopt},
      {"", std::nullopt},
      {deep, std::nullopt},
      {"{\"react\":\"" + std::string(2 << 20, 'a') + "\"}", std::nullopt},
  };
  // Only the first 40 characters go into the failure message, as the last row would otherwise
  // print two million.
  for (const Row& r : rows) EXPECT_EQ(model::extras_reaction(r.json), r.text) << r.json.substr(0, 40);
}

// One tree holds each case that preparation tells apart. A reaction may come from the scene's map,
// from the file's extras or from ReactDefault; the scene's text wins, even when empty, and
// ReactDefault fills in when the extras give no usable text.
TEST(Prepare, ObjectsDefaultsAndStatus) {
  Rig rig;
  ecs::World& w = rig.world();
  // An empty text is an entry in its own right: it says that this object must not react, which
  // differs from having no entry.
  rig.live().reactions = {{"Tete", ""}};
  const ecs::Entity root = rig.model_root();
  const ecs::Entity bras = rig.node(root, "Bras");
  w.insert(bras, gltf::Extras{R"({"react":"bass scale"})"});
  // A mesh under a named node counts as part of that node, so it gets its material base but no
  // line of its own in the object list.
  const ecs::Entity prim = rig.node(bras, "Mesh0");
  w.insert(prim, gfx::Mesh3d{}, gfx::StandardMaterial3d{rig.material(glm::vec4(0.5f, 0.25f, 0.1f, 1.0f))});
  const ecs::Entity tete = rig.node(root, "Tete");
  w.insert(tete, gltf::Extras{R"({"react":"mid posz 2"})"});
  const ecs::Entity anon = rig.node(root, nullptr);
  w.insert(anon, gfx::PointLight{});
  const ecs::Entity sous = rig.node(anon, "Sous");
  w.insert(sous, gfx::Mesh3d{});  // a named mesh under an unnamed parent is an object
  // The extras hold a number instead of a text, so they give nothing and the default has to be
  // used.
  const ecs::Entity fallback = rig.node(root, "Repli");
  w.insert(fallback, gltf::Extras{R"({"react":3})"}, model::ReactDefault{"high light 2"});
  const ecs::Entity lamp = rig.node(root, "Lampe");
  w.insert(lamp, gfx::SpotLight{});
  const ecs::Entity cam1 = rig.node(root, "Cam1");
  w.insert(cam1, gfx::Camera{});
  const ecs::Entity cam2 = rig.node(root, "Cam2");
  w.insert(cam2, gfx::Camera{});
  const ecs::Entity hidden_from_lookup = w.spawn(ecs::Name{"Fantôme"});  // no transform: passed over
  w.add_child(root, hidden_from_lookup);

  rig.ready(root);
  const model::ModelState& v = rig.live();
  ASSERT_TRUE(v.ready);
  // The list follows the tree, parents before children. The unnamed light, the primitive "Mesh0"
  // and the node without a transform are absent.
  std::vector<std::string> names;
  for (const auto& o : v.objects) names.push_back(o.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Bras", "Tete", "Sous", "Repli", "Lampe", "Cam1", "Cam2"}));
  // Depth counts levels of the tree and not listed objects: the unnamed parent still adds one.
  EXPECT_EQ(v.objects[2].depth, 1u);
  EXPECT_EQ(v.objects[4].kind, "lampe");
  EXPECT_EQ(v.objects[5].kind, "caméra");
  // The text is written back from the parsed reaction, so the amount left out in "bass scale"
  // appears as 1.
  EXPECT_EQ(v.default_reactions.at("Bras"), "bass scale 1");
  // The file's own reaction is remembered although the scene overrides it, so the default is still
  // known.
  EXPECT_EQ(v.default_reactions.at("Tete"), "mid posz 2");
  EXPECT_EQ(v.default_reactions.at("Repli"), "high light 2");
  EXPECT_TRUE(w.has<model::Reactive>(bras));
  EXPECT_FALSE(w.has<model::Reactive>(tete)) << "the scene's empty text wins";
  EXPECT_TRUE(w.has<model::Reactive>(fallback));
  EXPECT_TRUE(w.has<model::MatBase>(prim));
  // The unnamed light is not in the object list, yet it needs its base and boost, or the per-frame
  // light system could not drive it.
  EXPECT_TRUE(w.has<model::LightBase>(anon) && w.has<model::LightBoost>(anon));
  EXPECT_EQ(w.get<model::LightBase>(lamp)->intensity, gfx::SpotLight{}.intensity);
  EXPECT_EQ(v.file_camera, cam1);
  EXPECT_FALSE(w.get<gfx::Camera>(cam1)->active);
  EXPECT_TRUE(w.get<gfx::Camera>(cam2)->active) << "only the first camera is taken";
  // The two reactions are those of "Bras" and "Repli"; the retouched object is "Tete", whose only
  // change is the empty text.
  EXPECT_EQ(v.status, "7 objets · 2 réactions · 0 animation · caméra du fichier · 1 objet retouché");
  const model::MatBase& mb = *w.get<model::MatBase>(prim);
  // The material has no emission, so its glow is taken from the base colour divided by its largest
  // channel: 0.5 / 0.5 = 1, 0.25 / 0.5 = 0.5 and 0.1 / 0.5 = 0.2.
  EXPECT_TRUE(mb.dark);
  EXPECT_EQ(mb.glow, glm::vec4(1.0f, 0.5f, 0.2f, 1.0f));
}

// A ready report counts only when it names the view's own root. A root without children is still a
// valid scene and ends ready with zero counts.
TEST(Prepare, EmptyRootAndStray) {
  Rig rig;
  const ecs::Entity root = rig.model_root();
  // Another instance's report changes nothing.
  const ecs::Entity other = rig.world().spawn(ecs::Transform{});
  rig.ready(other);
  EXPECT_FALSE(rig.live().ready);
  rig.ready(root);
  EXPECT_TRUE(rig.live().ready);
  EXPECT_EQ(rig.live().status, "0 objets · 0 réactions · 0 animation");
}

TEST(Prepare, LateInstanceAfterGiveUpIsShown) {
  // The scene arrives after its load was given up: it is prepared, and the
  // failed flag is cleared so the live mode does not skip a working scene.
  Rig rig;
  const ecs::Entity root = rig.model_root();
  // Sets the state that giving up leaves behind, before the scene reports itself.
  rig.live().ready = true;
  rig.live().failed = true;
  rig.ready(root);
  EXPECT_TRUE(rig.live().ready);
  EXPECT_FALSE(rig.live().failed);
}

// The weights sit on the named node while the key names come from the mesh of its child, so
// preparation has to bring the two together to turn a name into a weight index.
TEST(Prepare, ShapeKeys) {
  Rig rig;
  ecs::World& w = rig.world();
  const ecs::Entity root = rig.model_root();
  const ecs::Entity face = rig.node(root, "Visage");
  w.insert(face, gltf::Extras{R"({"react":"bass morph:Sourire"})"}, gfx::MorphWeights{{0.0f, 0.0f, 0.0f}});
  const ecs::Entity prim = rig.node(face, "Mesh0");
  gfx::Mesh mesh;
  mesh.target_names = {"Bouche", "Sourire", "Sourire"};
  w.insert(prim, gfx::Mesh3d{w.res_mut<gfx::Assets<gfx::Mesh>>()->add(mesh)});
  rig.ready(root);
  const model::Reactive& r = *w.get<model::Reactive>(face);
  // The list shown keeps the duplicate, so its positions still match the weights; only the name
  // lookup reduces it to one index.
  EXPECT_EQ(rig.live().objects[0].shape_keys, mesh.target_names);
  EXPECT_EQ(r.morph_index.at("Sourire"), 2u) << "the last of duplicate names wins";
  EXPECT_EQ(r.morph_index.at("Bouche"), 0u);
}

TEST(Frame, ScaleSettlesAndResets) {
  Rig rig;
  ecs::World& w = rig.world();
  const ecs::Entity root = rig.model_root();
  const ecs::Entity n = rig.node(root, "Boite");
  w.get_mut<ecs::Transform>(n)->translation = glm::vec3(1, 2, 3);
  w.insert(n, model::ReactDefault{"bass scale"});
  rig.ready(root);
  rig.bands().bass = 0.5f;
  for (int i = 0; i < 300; ++i) rig.frame();
  const ecs::Transform& t = *w.get<ecs::Transform>(n);
  EXPECT_NEAR(t.scale.x, 1.5f, 1e-4f);
  // Exact equality: a scale reaction must leave the resting position alone, with no drift over the
  // frames.
  EXPECT_EQ(t.translation, glm::vec3(1, 2, 3));
  rig.bands().bass = 0.0f;
  for (int i = 0; i < 600; ++i) rig.frame();
  EXPECT_NEAR(w.get<ecs::Transform>(n)->scale.x, 1.0f, 1e-4f);
}

// Four nodes share one material. Nodes driven by a colour reaction must get their own copy first,
// or tinting one would tint them all.
TEST(Frame, ColoursCopiesAndSubtrees) {
  Rig rig;
  ecs::World& w = rig.world();
  const gfx::Handle<gfx::StandardMaterial> shared = rig.material(glm::vec4(0.2f, 0.2f, 0.2f, 1.0f));
  const ecs::Entity root = rig.model_root();
  const ecs::Entity parent = rig.node(root, "Parent");
  w.insert(parent, model::ReactDefault{"mid color 1 0 #f00"}, gfx::StandardMaterial3d{shared});
  const ecs::Entity child = rig.node(parent, "Enfant");
  w.insert(child, model::ReactDefault{"mid color 1 0 #00f"}, gfx::StandardMaterial3d{shared});
  const ecs::Entity grandchild = rig.node(child, "Mesh0");
  // This node has no reaction of its own. It has two reactive ancestors, red and blue, and must
  // take the colour of the nearer one, blue.
  w.insert(grandchild, gfx::Mesh3d{}, gfx::StandardMaterial3d{shared});
  const ecs::Entity other = rig.node(root, "Autre");
  w.insert(other, gfx::StandardMaterial3d{shared});
  rig.ready(root);
  rig.bands().mid = 1.0f;
  rig.frame();
  rig.frame();
  EXPECT_TRUE(w.has<model::OwnMaterial>(parent));
  EXPECT_TRUE(w.has<model::OwnMaterial>(child));
  EXPECT_TRUE(w.has<model::OwnMaterial>(grandchild));
  EXPECT_FALSE(w.has<model::OwnMaterial>(other));
  // The node outside the reactive subtree keeps the very same handle, and the shared material
  // behind it keeps its colour.
  EXPECT_EQ(w.get<gfx::StandardMaterial3d>(other)->material, shared);
  EXPECT_EQ(rig.material_of(other).base_colour, glm::vec4(0.2f, 0.2f, 0.2f, 1.0f));
  EXPECT_EQ(rig.material_of(parent).base_colour, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(rig.material_of(child).base_colour, glm::vec4(0, 0, 1, 1));
  EXPECT_EQ(rig.material_of(grandchild).base_colour, glm::vec4(0, 0, 1, 1)) << "follows its own reactive node";
  // Copies are made once.
  const std::size_t count = w.res<gfx::Assets<gfx::StandardMaterial>>()->size();
  // A copy made again on each frame would look right on screen but make the store grow, which this
  // count reveals.
  for (int i = 0; i < 10; ++i) rig.frame();
  EXPECT_EQ(w.res<gfx::Assets<gfx::StandardMaterial>>()->size(), count);
}

TEST(Frame, LightsShowHiddenAndAnim) {
  Rig rig;
  ecs::World& w = rig.world();
  project::SceneDef s;
  s.id = "s1";
  rig.project().scenes.push_back(s);
  // The hidden list belongs to the project's scene; this id is how the view finds it.
  rig.live().scene_id = "s1";
  const ecs::Entity root = rig.model_root();
  const ecs::Entity lamp = rig.node(root, "Lampe");
  gfx::PointLight pl;
  pl.intensity = 100.0f;
  w.insert(lamp, pl, model::ReactDefault{"high light 1 0"});
  const ecs::Entity shown = rig.node(root, "Flash");
  w.insert(shown, model::ReactDefault{"bass show 0.3 0"});
  // Two nodes with one name, because hiding works by name and must reach both.
  const ecs::Entity twin1 = rig.node(root, "Jumeau");
  const ecs::Entity twin2 = rig.node(root, "Jumeau");
  const ecs::Entity dancer = rig.node(root, "Danse");
  w.insert(dancer, model::ReactDefault{"mid anim 1 0"});
  rig.ready(root);

  rig.bands().high = 1.0f;
  rig.bands().bass = 1.0f;
  rig.bands().mid = 0.5f;
  w.res_mut<analysis::Settings>()->lamps = 0.5f;
  rig.frame();
  EXPECT_FLOAT_EQ(w.get<gfx::PointLight>(lamp)->intensity, 100.0f);  // (1 + 1) × 100 × 0.5
  EXPECT_EQ(*w.get<ecs::Visibility>(shown), ecs::Visibility::Inherited);
  // The animation reaction writes to the view instead of the node: amount 1 × mid 0.5 = 0.5.
  EXPECT_FLOAT_EQ(rig.live().anim_boost, 0.5f);
  rig.bands().high = 0.0f;
  rig.bands().bass = 0.0f;
  rig.frame();
  // With the band at 0 the boost is 0, and the lamp falls to (1 + 0) × 100 × 0.5 = 50, its own
  // brightness under the lamp setting.
  EXPECT_FLOAT_EQ(w.get<gfx::PointLight>(lamp)->intensity, 50.0f);
  // At bass 1 the level was over the 0.3 threshold and the node was shown; at 0 it is below and
  // the node is hidden.
  EXPECT_EQ(*w.get<ecs::Visibility>(shown), ecs::Visibility::Hidden);
  // A boost of -1 or less switches the light off.
  w.get_mut<model::Reactive>(lamp)->reactions[0].amount = -3.0f;
  rig.bands().high = 1.0f;
  rig.frame();
  // 1 + (-3 × 1) = -2 would be a negative intensity, so the factor is held at 0.
  EXPECT_EQ(w.get<gfx::PointLight>(lamp)->intensity, 0.0f);

  // Hidden objects: both of the same name, whatever "show" says; shown
  // again when the name leaves the list.
  rig.bands().bass = 1.0f;
  // The bass is at 1, so the "show" reaction alone would make "Flash" visible; finding it hidden
  // proves that the list has the last word.
  rig.project().scenes[0].hidden = {"Jumeau", "Flash"};
  rig.frame();
  EXPECT_EQ(*w.get<ecs::Visibility>(twin1), ecs::Visibility::Hidden);
  EXPECT_EQ(*w.get<ecs::Visibility>(twin2), ecs::Visibility::Hidden);
  EXPECT_EQ(*w.get<ecs::Visibility>(shown), ecs::Visibility::Hidden);
  rig.project().scenes[0].hidden.clear();
  rig.frame();
  // Nothing was hiding this node except the list, so leaving the list has to restore its
  // visibility.
  EXPECT_EQ(*w.get<ecs::Visibility>(twin1), ecs::Visibility::Inherited);
  EXPECT_EQ(*w.get<ecs::Visibility>(shown), ecs::Visibility::Inherited);
  // The view's record of hidden nodes must empty as well, or it would go on holding nodes that are
  // visible.
  EXPECT_TRUE(rig.live().hidden_nodes.empty());
}

// The lights are spawned with their base and boost already set, so no scene has to be prepared.
// The marker decides whose lamp setting applies: live (1 + 0) × 10 × 0.25 = 2.5, studio (1 + 1) ×
// 10 × 2 = 40.
TEST(Frame, StudioLightsUseStudioLamps) {
  Rig rig;
  ecs::World& w = rig.world();
  rig.edit().lamps = 2.0f;
  w.res_mut<analysis::Settings>()->lamps = 0.25f;
  const ecs::Entity live_lamp = w.spawn(gfx::DirectionalLight{}, model::LightBase{10.0f}, model::LightBoost{});
  const ecs::Entity studio_lamp =
      w.spawn(gfx::SpotLight{}, model::LightBase{10.0f}, model::LightBoost{1.0f}, model::InEdit{});
  rig.frame();
  EXPECT_FLOAT_EQ(w.get<gfx::DirectionalLight>(live_lamp)->illuminance, 2.5f);
  EXPECT_FLOAT_EQ(w.get<gfx::SpotLight>(studio_lamp)->intensity, 40.0f);
}

// A morph reaction adds to the weight the node started with: 0.25 + 1 × 1 = 1.25. The base is put
// back before each frame's addition; otherwise the next frame would give 2.25.
TEST(Frame, MorphBaseWeights) {
  Rig rig;
  ecs::World& w = rig.world();
  model::Reactive r;
  r.reactions = model::parse_reactions("mid morph:A 1 0");
  // Preparation normally fills this map from the mesh; this node skips it, so the index is given
  // by hand.
  r.morph_index = {{"A", 0}};
  const ecs::Entity n = w.spawn(ecs::Transform{}, gfx::MorphWeights{{0.25f, 0.5f}}, std::move(r));
  rig.live().intensity = 1.0f;
  rig.frame();  // the first frame has no time step
  rig.bands().mid = 1.0f;
  rig.frame();
  EXPECT_FLOAT_EQ(w.get<gfx::MorphWeights>(n)->weights[0], 1.25f);
  rig.frame();
  EXPECT_FLOAT_EQ(w.get<gfx::MorphWeights>(n)->weights[0], 1.25f) << "restored, then added again";
  // Weights longer than the saved base keep their extra values.
  w.get_mut<gfx::MorphWeights>(n)->weights.push_back(7.0f);
  rig.frame();
  // The saved base has two values, so restoring it must touch only the first two weights and not
  // shorten the list.
  EXPECT_EQ(w.get<gfx::MorphWeights>(n)->weights[2], 7.0f);
}

// PlayAll lists the animations to start, and they loop forever. Each frame then sets their speed
// from the view that owns the player, with the studio marker choosing between the two.
TEST(Frame, AnimationsStartAndFollowTheView) {
  Rig rig;
  ecs::World& w = rig.world();
  const ecs::Entity live = w.spawn(gltf::AnimationPlayer{}, model::PlayAll{{1, 2}});
  const ecs::Entity studio = w.spawn(gltf::AnimationPlayer{}, model::PlayAll{{1}}, model::InEdit{});
  rig.frame();
  const gltf::AnimationPlayer& p = *w.get<gltf::AnimationPlayer>(live);
  ASSERT_TRUE(p.is_playing_animation(1) && p.is_playing_animation(2));
  EXPECT_EQ(p.animation(1)->repeat_mode(), gltf::RepeatMode::Forever);
  EXPECT_EQ(p.animation(1)->speed(), 1.0f);
  rig.live().anim_boost = 0.5f;  // as the reactions leave it for the next frame
  rig.edit().paused = true;
  // animation_speed reads the boost before reset_reactive clears it.
  rig.frame();
  // The live view runs at speed 1 × (1 + 0.5) = 1.5. The player is fetched again so that the value
  // is the one left by the last frame.
  EXPECT_FLOAT_EQ(w.get<gltf::AnimationPlayer>(live)->animation(2)->speed(), 1.5f);
  // Pausing the studio stops only its own player; the live one above goes on.
  EXPECT_EQ(w.get<gltf::AnimationPlayer>(studio)->animation(1)->speed(), 0.0f);
  EXPECT_EQ(rig.live().anim_boost, 0.0f);
}

// An odd count of 16-bit indices does not fill whole 4-byte words: 3 take 6 bytes, while 4 take 8.
// Only the odd list is widened to 32 bits; the even one and the one already wide stay as they are.
TEST(Frame, OddSixteenBitIndicesWiden) {
  Rig rig;
  ecs::World& w = rig.world();
  gfx::Mesh odd;
  odd.indices = std::vector<std::uint16_t>{0, 1, 2};
  gfx::Mesh even;
  even.indices = std::vector<std::uint16_t>{0, 1, 2, 0};
  gfx::Mesh wide;
  wide.indices = std::vector<std::uint32_t>{0, 1, 2};
  auto& meshes = w.res_mut<gfx::Assets<gfx::Mesh>>().bypass_change_detection();
  const auto a = meshes.add(odd);
  const auto b = meshes.add(even);
  const auto c = meshes.add(wide);
  // Two frames, so that the widening has a full update after the meshes were added.
  rig.frame();
  rig.frame();
  const auto& m = *w.res<gfx::Assets<gfx::Mesh>>();
  ASSERT_TRUE(std::holds_alternative<std::vector<std::uint32_t>>(m.get(a)->indices));
  // Widening changes the type alone; the values and their order must be the same, or the triangles
  // would change.
  EXPECT_EQ(std::get<std::vector<std::uint32_t>>(m.get(a)->indices), (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_TRUE(std::holds_alternative<std::vector<std::uint16_t>>(m.get(b)->indices));
  EXPECT_TRUE(std::holds_alternative<std::vector<std::uint32_t>>(m.get(c)->indices));
}

}  // namespace
