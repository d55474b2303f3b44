// Picking in the studio's view: the test click's text, the press and
// release rules, the system in an app with a stand-in window, scripted
// mouse messages and a stepped clock; then the overlay row over the view.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "ecs/app.h"
#include "ecs/hierarchy.h"
#include "gfx/events.h"
#include "gfx/render/pick.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "i18n/i18n.h"
#include "ui/state/ui_state.h"
#include "ui/studio/panels.h"
#include "ui/studio/pick.h"
#include "studio_page.h"

namespace {
using testing_studio::kNaN;

namespace st = ui::studio;

// A refused text must give no point at all, not (0, 0). 1e300 still fits a double but not a float,
// so it is refused like 1e999, which overflows both.
TEST(PickClick, TheTestClickReadsExactlyTwoFiniteNumbers) {
  struct Case {
    const char* text;
    std::optional<glm::vec2> point;
  };
  const Case cases[] = {{" 10 , 20 ", glm::vec2(10, 20)}, {"10,20", glm::vec2(10, 20)}, {"1.5,-2", glm::vec2(1.5f, -2)},
                        {"1,abc,2", glm::vec2(1, 2)},  // a piece that does not read is skipped
                        {"100", std::nullopt},         {"1,2,3", std::nullopt},    {"nan,5", std::nullopt},
                        {"1e999,3", std::nullopt},     {"inf,3", std::nullopt},    {"1e300,3", std::nullopt},
                        {"", std::nullopt},            {",", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(st::click_point(c.text), c.point) << c.text;
}

// One frame of input for pick_point.
st::PickFrame at(glm::vec2 cursor, bool pressed = false, bool released = false) {
  // The defaults describe a frame where a pick may happen: cursor inside, scene loaded, 10 s
  // elapsed, no test click, and not the Live screen, a procedural scene or a panel. Each case then
  // spoils one condition.
  st::PickFrame f;
  f.inside = true;
  f.cursor = cursor;
  f.pressed = pressed;
  f.released = released;
  f.loaded = true;
  f.elapsed = 10.0;
  return f;
}

// Every step states the cast expected on that very frame, so a cast that comes too early, on the
// press for example, fails just like a missing one.
TEST(PickClick, PressAndReleaseRules) {
  struct Step {
    st::PickFrame frame;
    std::optional<glm::vec2> cast;
  };
  // These helpers take the frame by value and return the changed copy, so they can be wrapped
  // around at() inside the table.
  auto live = [](st::PickFrame f) {
    f.live = true;
    return f;
  };
  auto proc = [](st::PickFrame f) {
    f.procedural = true;
    return f;
  };
  auto on_ui = [](st::PickFrame f) {
    f.pointer_on_ui = true;
    return f;
  };
  auto outside = [](st::PickFrame f) {
    f.inside = false;
    return f;
  };
  // Sets the test click's text along with the time and the loaded flag, as all three decide
  // whether it fires.
  auto clicked = [](st::PickFrame f, const char* v, double t, bool loaded) {
    f.click = std::string(v);
    f.elapsed = t;
    f.loaded = loaded;
    return f;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // Movement is measured from this point: (4, 0) is 4 points long and still a click, while (3, 4)
  // has length 5 and counts as an orbit. A cursor at (-20, 5) is much farther away, but its frames
  // lie outside the window, so they neither cancel the press nor end it, and the later release at
  // p still casts.
  const glm::vec2 p(100, 100);
  const Case cases[] = {
      {"4 points of movement", {{at(p, true), {}}, {at(p + glm::vec2(4, 0)), {}}, {at(p + glm::vec2(4, 0), false, true), p}}},
      {"5 points: an orbit", {{at(p, true), {}}, {at(p + glm::vec2(3, 4), false, true), {}}}},
      {"pressed over a panel", {{on_ui(at(p, true)), {}}, {at(p, false, true), {}}}},
      {"the Live screen", {{live(at(p, true)), {}}, {live(at(p, false, true)), {}}}},
      {"a procedural scene drops the press",
       {{at(p, true), {}}, {proc(at(p)), {}}, {at(p, false, true), {}}}},
      {"outside the window during the press",
       {{at(p, true), {}}, {outside(at({-20, 5})), {}}, {outside(at({-20, 5}, false, true)), {}},
        {at(p, false, true), p}}},
      {"the test click after 4 s and the loading, once",
       {{clicked(at(p, false, true), "10,20", 3.0, true), {}},
        {clicked(at(p, true), "10,20", 5.0, false), {}},
        {clicked(at(p, false, true), "10,20", 5.0, true), glm::vec2(10, 20)},  // the release not read
        {clicked(at(p, true), "10,20", 6.0, true), {}},
        {clicked(at(p, false, true), "10,20", 6.0, true), p}}},
      {"a test click of one number never fires",
       {{clicked(at(p), "100", 5.0, true), {}}, {clicked(at(p), "100", 9.0, true), {}}}},
  };
  for (const Case& c : cases) {
    // Carried through all steps of a case, since a press must be remembered until its release, and
    // made anew for each case so that no press or spent test click leaks into the next.
    st::PickState state;
    int i = 0;
    for (const Step& s : c.steps) {
      EXPECT_EQ(st::pick_point(state, s.frame), s.cast) << c.what << ", step " << i;
      ++i;
    }
  }
}

// A unit cube centred on the origin.
gfx::Mesh cube() {
  gfx::Mesh m;
  std::vector<glm::vec3> v;
  // The bits of i choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Vertex 5 is binary 101,
  // so (0.5, -0.5, 0.5).
  for (int i = 0; i < 8; ++i) v.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
  m.set(gfx::attr::kPosition, v);
  // Two triangles per face, 36 indices in all. On the face z = 0.5 they share the edge 4-7, which
  // runs through the face's centre, exactly where the clicks at the window's centre land.
  m.indices = std::vector<std::uint16_t>{0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                         2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 3, 7, 1, 7, 5};
  return m;
}

// A studio in an app: a 1280 x 720 stand-in window, the studio camera at
// (0, 0, 10) looking down -Z, a named node at the origin over an unnamed
// cube, both of the studio scene.
struct Studio {
  ecs::App app;
  // Seconds on the app's clock; they advance only in step(), so no test waits in real time.
  double now = 0.0;
  // Kept so that tests can spawn more entities with the same cube.
  gfx::Handle<gfx::Mesh> mesh;
  ecs::Entity cam, node, cube_e;
  Studio() {
    // The clock captures this, so a Studio must stay where it was built: a copy or a move would
    // leave the app reading the old object's time.
    app.set_clock([this] { return now; });
    ecs::World& w = app.world();
    // At scale 1.0 points and pixels are the same, so click positions can be read directly as
    // window pixels.
    w.insert_resource(gfx::WindowMetricsOverride{{{1280, 720}, 1.0f}});
    mesh = w.insert_resource(gfx::Assets<gfx::Mesh>{}).add(cube());
    w.insert_resource(ui::UiState{});
    (*w.res_mut<ui::UiState>()).live_shown = false;
    // The source is a plain path, without the "proc:" prefix that rules out picking, and ready
    // stands for a finished load.
    model::Edit edit;
    edit.source = "/tmp/scene.glb";
    edit.ready = true;
    w.insert_resource(std::move(edit));
    cam = w.spawn(model::EditCam{}, gfx::Camera{}, ecs::Transform::from_translation({0, 0, 10}), ecs::GlobalTransform{});
    node = w.spawn(ecs::Transform{}, ecs::GlobalTransform{}, model::InEdit{});
    cube_e = w.spawn(ecs::Transform{}, ecs::GlobalTransform{}, gfx::Mesh3d{mesh}, model::InEdit{});
    w.add_child(node, cube_e);
    // Only the parent node is listed, not the cube. A hit on the cube therefore has to climb the
    // hierarchy to find an object to select.
    model::ObjectEntry o;
    o.entity = node;
    o.name = "Boule";
    (*w.res_mut<model::Edit>()).objects.push_back(o);
    // Registered with its run condition, so the tests cover the condition and the system together.
    app.add_systems(ecs::Schedule::Update, ecs::system(st::kPickObject, st::pick_object).run_if(st::pick_can_run));
    step();  // transforms placed
  }
  // Looks the resource up again on each call, so tests need not hold a reference across updates.
  ui::UiState& state() { return (*app.world().res_mut<ui::UiState>()); }
  // The clock moves before the update, so the systems of this frame already see the new time.
  void step(double dt = 1.0 / 60.0) {
    now += dt;
    app.update();
  }
  // The move comes first so the cursor is in place, then press and release go out in separate
  // updates at the same point: no movement, hence a click and not an orbit.
  void click(float x, float y) {
    app.world().send(gfx::MouseMoved{0, x, y});
    app.world().send(gfx::MouseButtonInput{0, SDL_BUTTON_LEFT, true, 1, x, y});
    step();
    app.world().send(gfx::MouseButtonInput{0, SDL_BUTTON_LEFT, false, 1, x, y});
    step();
  }
};

TEST(PickSystem, AClickSelectsTheNamedNodeAboveTheMesh) {
  Studio s;
  // The camera looks along -Z through the origin, so the centre ray meets the cube's front face at
  // z = 0.5.
  s.click(640, 360);  // the window's centre: the cube
  ASSERT_TRUE(s.state().selected_object.has_value());
  EXPECT_EQ(*s.state().selected_object, s.node);
  EXPECT_TRUE(s.state().picked);
  // Empty space: the selection stays.
  s.state().picked = false;
  // picked was cleared just before, so a fresh pick can be told from the selection left by the
  // first click.
  s.click(10, 10);
  EXPECT_EQ(s.state().selected_object, std::optional<ecs::Entity>(s.node));
  EXPECT_FALSE(s.state().picked);
  // Pressed over a panel: nothing, even released over the view.
  s.state().selected_object.reset();
  // The flag is up only for the press and down again for the release, which shows that the place
  // of the press decides.
  s.state().pointer_on_ui = true;
  s.app.world().send(gfx::MouseButtonInput{0, SDL_BUTTON_LEFT, true, 1, 640, 360});
  s.step();
  s.state().pointer_on_ui = false;
  s.app.world().send(gfx::MouseButtonInput{0, SDL_BUTTON_LEFT, false, 1, 640, 360});
  s.step();
  EXPECT_FALSE(s.state().selected_object.has_value());
  // A procedural scene never picks.
  (*s.app.world().res_mut<model::Edit>()).source = "proc:galaxie";
  // The selection is still empty from the step above, so a wrong pick would show.
  s.click(640, 360);
  EXPECT_FALSE(s.state().selected_object.has_value());
}

TEST(PickSystem, HiddenUnmarkedAndUnlistedMeshes) {
  struct Case {
    const char* what;
    // marked is about the cube alone and listed about the whole object list; nearer_hidden adds a
    // second object in front.
    bool marked, listed, nearer_hidden;
    bool picks_node;
  };
  const Case cases[] = {
      {"a mesh without the studio marker", false, true, false, false},
      {"a mesh under no listed object", true, false, false, false},
      {"the nearer mesh hidden: the farther picked", true, true, true, true},
  };
  for (const Case& c : cases) {
    Studio s;
    ecs::World& w = s.app.world();
    // The parent keeps its marker; the mesh entity itself must carry one to be hit.
    if (!c.marked) w.remove<model::InEdit>(s.cube_e);
    // The ray still meets the cube, but climbing from it now reaches no listed object.
    if (!c.listed) (*w.res_mut<model::Edit>()).objects.clear();
    if (c.nearer_hidden) {
      // Another listed object nearer the camera, hidden.
      const ecs::Entity front = w.spawn(ecs::Transform::from_translation({0, 0, 3}), ecs::GlobalTransform{},
                                        gfx::Mesh3d{s.mesh}, model::InEdit{}, ecs::Visibility::Hidden);
      model::ObjectEntry o;
      o.entity = front;
      o.name = "Cache";
      (*w.res_mut<model::Edit>()).objects.push_back(o);
      // The new cube's front face is at z = 3.5, 6.5 from the camera against 9.5 for the old one.
      // This update places its transform; until then its global transform is the default one.
      s.step();
    }
    s.click(640, 360);
    // The first check tells whether the node was chosen; the second also catches some other entity
    // being selected when nothing should be.
    EXPECT_EQ(s.state().selected_object == std::optional<ecs::Entity>(s.node), c.picks_node) << c.what;
    EXPECT_EQ(s.state().selected_object.has_value(), c.picks_node) << c.what;
  }
}

TEST(PickSystem, SkippedWithoutOneWindowAndOneCamera) {
  {
    Studio s;
    // A second studio camera makes the choice of ray ambiguous, so the condition must refuse.
    s.app.world().spawn(model::EditCam{}, gfx::Camera{}, ecs::GlobalTransform{});
    EXPECT_FALSE(st::pick_can_run(s.app.world()));
    s.click(640, 360);
    EXPECT_FALSE(s.state().selected_object.has_value());
  }
  {
    Studio s;
    s.app.world().remove_resource<gfx::WindowMetricsOverride>();
    EXPECT_FALSE(st::pick_can_run(s.app.world()));
    s.click(640, 360);
    EXPECT_FALSE(s.state().selected_object.has_value());
  }
  {
    // The untouched fixture passes the condition, so the two refusals above come from the changes
    // made there.
    Studio s;
    EXPECT_TRUE(st::pick_can_run(s.app.world()));
  }
}

TEST(PickSystem, TheTestClickFiresOnceAfterTheLoading) {
  ::setenv("TIRLUNE_CLICK", " 640 , 360 ", 1);
  // Built after the variable is set, because the constructor already runs an update.
  Studio s;
  (*s.app.world().res_mut<model::Edit>()).ready = false;
  // Five seconds get past the 4 s wait, so only the ready flag still holds the click back.
  s.step(5.0);
  EXPECT_FALSE(s.state().selected_object.has_value()) << "not loaded yet";
  (*s.app.world().res_mut<model::Edit>()).ready = true;
  // No mouse message is sent in this test; the selection can only come from the variable.
  s.step();
  EXPECT_EQ(s.state().selected_object, std::optional<ecs::Entity>(s.node));
  s.state().selected_object.reset();
  // With the selection cleared, a click that fired again on either frame would fill it.
  s.step();
  s.step();
  // These checks do not leave the test on failure, so the unset below is reached. The variable
  // belongs to the whole process and would otherwise act on every later Studio.
  EXPECT_FALSE(s.state().selected_object.has_value()) << "once";
  ::unsetenv("TIRLUNE_CLICK");
}

TEST(PickSystem, BadWindowsViewportsAndManyEntities) {
  {
    Studio s;
    (*s.app.world().res_mut<gfx::WindowMetricsOverride>()).metrics = {{0, 0}, 1.0f};
    // With a window of no size there is nothing to scale the cursor by; the click must end in no
    // selection.
    s.click(0, 0);
    EXPECT_FALSE(s.state().selected_object.has_value());
  }
  {
    Studio s;
    // Same for a viewport of zero width and height inside a good window.
    s.app.world().get_mut<gfx::Camera>(s.cam)->viewport = gfx::Viewport{10, 10, 0, 0};
    s.click(640, 360);
    EXPECT_FALSE(s.state().selected_object.has_value());
  }
  {
    // A viewport in the window's middle at scale 2: the cube is under the
    // viewport's centre, (480, 270) points in a 1920 x 1080 window.
    Studio s;
    (*s.app.world().res_mut<gfx::WindowMetricsOverride>()).metrics = {{1920, 1080}, 2.0f};
    s.app.world().get_mut<gfx::Camera>(s.cam)->viewport = gfx::Viewport{480, 270, 960, 540};
    // The viewport is in pixels, the cursor in points: (200, 120) at scale 2 is pixel (400, 240),
    // left of and above the viewport's corner (480, 270).
    s.click(200, 120);
    EXPECT_FALSE(s.state().selected_object.has_value());
    // The viewport's centre is pixel (480 + 960 / 2, 270 + 540 / 2) = (960, 540), which at scale 2
    // is this point.
    s.click(480, 270);
    EXPECT_EQ(s.state().selected_object, std::optional<ecs::Entity>(s.node));
  }
  {
    // 100,000 entities of the studio scene, one of them with NaN positions
    // and indices past its vertices.
    Studio s;
    ecs::World& w = s.app.world();
    gfx::Mesh bad;
    bad.set<glm::vec3>(gfx::attr::kPosition, {{kNaN, 0, 0}, {0, kNaN, 0}, {0, 0, 1}});
    // Triangle 0, 1, 2 touches the NaN vertices, and 7, 8, 9 lie past the three vertices there
    // are.
    bad.indices = std::vector<std::uint32_t>{0, 1, 2, 7, 8, 9};
    const gfx::Handle<gfx::Mesh> bad_h = w.res_mut<gfx::Assets<gfx::Mesh>>()->add(std::move(bad));
    // Placed at the origin like the good cube, so the centre ray meets both, and the bad mesh must
    // not hide the good one.
    w.spawn(ecs::Transform{}, ecs::GlobalTransform{}, gfx::Mesh3d{bad_h}, model::InEdit{});
    // A grid with x from 5 to 304 and y from 0 to 333. The cubes nearest the centre ray begin at x
    // = 4.5, so none of them covers the cube at the origin.
    for (int i = 0; i < 100000; ++i)
      w.spawn(ecs::Transform::from_translation({static_cast<float>(i % 300) + 5.0f, static_cast<float>(i / 300), 0}),
              ecs::GlobalTransform{}, gfx::Mesh3d{s.mesh}, model::InEdit{});
    s.step();
    s.click(640, 360);
    EXPECT_EQ(s.state().selected_object, std::optional<ecs::Entity>(s.node));
  }
}

// --- the overlay ------------------------------------------------------------------------

using gui::testing::Harness;

// Stands in for the main window: it keeps the state between frames and feeds the overlay's answer
// back into the next one.
struct Overlay {
  model::Edit edit;
  ui::UiState state;
  bool follow = false;
  // The rectangle the row took in the last frame drawn.
  gui::Rect area;
  void draw(gui::Ui& ui) {
    area = gui::area(ui, gui::Id::of("overlay"), {20, 14}, gui::Layer::Middle,
              [&] { follow = st::viewport_overlay(ui, edit, edit.follow_file_camera, state); });
    edit.follow_file_camera = follow;  // as the main window applies it
  }
  // The body captures this, so the Overlay must outlive the frames drawn with it.
  Harness::Body body() {
    return [this](gui::Ui& ui) { draw(ui); };
  }
};

// Returns the first match in the harness's record, or null; an empty label accepts any widget of
// that kind. Tests look widgets up again after drawing more frames.
const gui::WidgetRecord* find(const Harness& h, std::string_view kind, std::string_view label = {}) {
  for (const auto& w : h.record().widgets())
    if (w.kind == kind && (label.empty() || w.label == label)) return &w;
  return nullptr;
}
// The text must match in full, and colour is written only when it is found.
bool drew_text(const Harness& h, std::string_view text, gui::Colour* colour = nullptr) {
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text == text) {
      if (colour) *colour = s.colour;
      return true;
    }
  return false;
}

TEST(ViewportOverlay, PauseButtonAndItsMark) {
  Harness h({800, 120});
  ASSERT_TRUE(h.ok());
  Overlay o;
  o.edit.source = "proc:galaxie";
  o.edit.paused = true;
  h.frames(2, o.body());
  // Found by its kind, as the label changes with the paused state.
  const gui::WidgetRecord* b = find(h, "pause");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->label, "Relancer la scène (P)");
  EXPECT_EQ(b->rect.width(), 36.0f);
  EXPECT_TRUE(drew_text(h, "EN PAUSE"));
  // The area is as wide as the row (its caller centres it by that width).
  EXPECT_NEAR(o.area.width(), 36.0f + 10.0f + find(h, "label", "EN PAUSE")->rect.width(), 1.0f);
  // The click's frame already shows the bars, "EN PAUSE" gone.
  h.move(b->rect.cx(), b->rect.cy());
  // Move, press and release each get a frame of their own, so the button sees them one after the
  // other.
  h.frame(o.body());
  h.press();
  h.frame(o.body());
  h.release();
  h.frame(o.body());
  // Read right after the frame of the release: the state has to flip before the row is drawn for
  // the new label to show in that same frame.
  EXPECT_FALSE(o.edit.paused);
  EXPECT_EQ(find(h, "pause")->label, "Figer la scène (P)");
  EXPECT_FALSE(drew_text(h, "EN PAUSE"));
  // The disc white under the pointer; the bars dark at cx ± 4.
  const gui::Rect r = find(h, "pause")->rect;
  const std::uint8_t* bar = h.picture().pixel(static_cast<int>(r.cx() - 4.0f), static_cast<int>(r.cy()));
  EXPECT_EQ((std::array<int, 3>{bar[0], bar[1], bar[2]}), (std::array<int, 3>{11, 11, 12}));
  // Between the two bars and 3 points below the button's top edge, so the sample falls on the disc
  // itself.
  const std::uint8_t* disc = h.picture().pixel(static_cast<int>(r.cx()), static_cast<int>(r.y0 + 3.0f));
  EXPECT_EQ((std::array<int, 3>{disc[0], disc[1], disc[2]}), (std::array<int, 3>{255, 255, 255}));
}

TEST(ViewportOverlay, TheSceneCameraToggle) {
  struct Case {
    const char* what;
    const char* source;
    bool camera, follow;
    const char* label;  // none: no toggle
    bool enabled;
    bool after_click;
  };
  const Case cases[] = {
      {"procedural, following", "proc:orbites", true, true, "Caméra d'origine", false, true},
      {"procedural, free", "proc:orbites", true, false, "Caméra d'origine", true, true},
      {"model file, following", "/m/a.glb", true, true, "Caméra du fichier", true, false},
      {"model file, free", "/m/a.glb", true, false, "Caméra du fichier", true, true},
      {"no scene camera", "/m/a.glb", false, false, nullptr, false, false},
  };
  Harness h({800, 120});
  ASSERT_TRUE(h.ok());
  for (const Case& c : cases) {
    Overlay o;
    o.edit.source = c.source;
    // There is no World in this test; the camera only has to be present, whichever entity it
    // names.
    if (c.camera) o.edit.file_camera = ecs::Entity{7, 0};
    o.edit.follow_file_camera = c.follow;
    h.frames(2, o.body());
    const gui::WidgetRecord* t = nullptr;
    // Both labels are tried, so a toggle with the wrong one is found and reported by the label
    // check below.
    for (const char* l : {"Caméra d'origine", "Caméra du fichier"})
      if (!t) t = find(h, "button", l);
    if (!c.label) {
      EXPECT_EQ(t, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(t, nullptr) << c.what;
    EXPECT_EQ(t->label, c.label) << c.what;
    EXPECT_EQ(t->enabled, c.enabled) << c.what;
    // Drawn selected (orange) only for the model file's camera while following.
    const std::uint8_t* px = h.picture().pixel(static_cast<int>(t->rect.x0 + 8.0f), static_cast<int>(t->rect.cy()));
    // Procedural sources start with "proc:" and file paths with "/", which tells the two kinds
    // apart here.
    EXPECT_EQ(px[0] == 255 && px[1] == 154, std::string(c.source).starts_with("/") && c.follow) << c.what;
    const gui::Rect r = t->rect;
    // A disabled toggle ignores the click, so the procedural scene that follows its camera goes on
    // following; the enabled ones flip.
    h.click(r, 0);
    h.frame(o.body());
    EXPECT_EQ(o.follow, c.after_click) << c.what;
  }
}

TEST(ViewportOverlay, AFailedSaveInRed) {
  Harness h({800, 120});
  ASSERT_TRUE(h.ok());
  struct Case {
    const char* status;
    const char* shown;
  };
  // Only the failure text is drawn; a successful save and an empty status leave the row without
  // it.
  const Case cases[] = {{"Échec de l'enregistrement : disque plein", "Échec de l'enregistrement : disque plein"},
                        {"Enregistré : 1 objet retouché dans « a »", nullptr},
                        {"", nullptr}};
  for (const Case& c : cases) {
    Overlay o;
    o.edit.source = "/m/a.glb";
    o.state.studio_save_text = c.status;
    h.frames(2, o.body());
    gui::Colour colour;
    // drew_text fills colour only on a match, so the colour is compared only when the text was
    // shown.
    const bool shown = c.shown && drew_text(h, c.shown, &colour);
    EXPECT_EQ(shown, c.shown != nullptr) << c.status;
    if (shown) {
      EXPECT_EQ(colour, gui::Colour(255, 61, 46));
    }
    if (!c.shown) {
      EXPECT_FALSE(drew_text(h, c.status)) << c.status;
    }
  }
  // Rebuilt through the translation.
  const std::uint8_t lang = i18n::LANGUE.load();
  i18n::LANGUE = i18n::EN;
  Overlay o;
  // The stored text keeps its French prefix; the overlay translates that part and leaves the cause
  // after the colon as it is.
  o.state.studio_save_text = "Échec de l'enregistrement : disk full";
  h.frames(2, o.body());
  EXPECT_TRUE(drew_text(h, "Saving failed: disk full"));
  i18n::LANGUE = lang;
}

}  // namespace
