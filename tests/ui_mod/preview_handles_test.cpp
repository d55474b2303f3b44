// The dressing layers on the preview: picking, moving with snaps, sizing,
// turning, the keys, the cursors and what the selected layer looks like.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <variant>

#include "gui/painter.h"
#include "gui/testing.h"
#include "overlay/overlay.h"
#include "project/project.h"
#include "texte/texts.h"
#include "ui/habillage/geometry.h"
#include "ui/mod/preview_handles.h"
#include "window.h"

namespace {

// An image layer whose file cannot be read: placed with the aspect 1.
project::Calque image_layer(float x, float y, float taille, float angle = 0.0f) {
  project::sorte::Image im;
  im.effet.kind = "image";
  im.effet.image = "/nonexistent/kelvaro/calque.png";
  im.effet.params = {{"x", x}, {"y", y}, {"taille", taille}, {"angle", angle}};
  project::Calque c;
  c.sorte = im;
  return c;
}

project::Calque text_layer(float x, float y, float taille) {
  project::sorte::Texte t;
  t.texte = "Bonsoir";
  t.effet.kind = "image";
  t.effet.params = {{"x", x}, {"y", y}, {"taille", taille}};
  project::Calque c;
  c.sorte = t;
  return c;
}

// A 400 x 300 picture filling the harness window, the workshop on dressing "h1".
struct Workshop {
  gui::testing::Harness h{{400, 300}};
  project::Project project;
  overlay::Overlay overlay;
  texte::Texts texts{[](core::Receiver<texte::TextJob>, std::shared_ptr<texte::Shared>) {}};
  ui::LayerHandles scratch;
  gui::Rect picture{0, 0, 400, 300};
  ui::HandlesResult last;
  bool ever_changed = false;

  explicit Workshop(std::vector<project::Calque> layers) {
    project::Habillage d;
    d.id = "h1";
    d.calques = std::move(layers);
    project.habillages = {d};
    overlay.habillage = "h1";
    frame();
  }
  void frame() {
    h.frame([&](gui::Ui& ui) {
      ui.painter(gui::Layer::Background).rect_filled(picture, gui::Colour(60, 60, 60));
      last = ui::layer_handles(ui, project, overlay, &texts, picture, scratch);
      ever_changed |= last.changed;
    });
  }
  std::vector<project::Calque>& layers() { return project.habillages[0].calques.edit(); }
  float param(std::size_t i, const char* key) {
    project::Calque& c = layers()[i];
    auto& params = std::holds_alternative<project::sorte::Image>(c.sorte)
                       ? std::get<project::sorte::Image>(c.sorte).effet.params
                       : std::get<project::sorte::Texte>(c.sorte).effet.params;
    return params.at(key);
  }
  void click(float x, float y) {
    h.move(x, y);
    frame();
    h.press();
    frame();
    h.release();
    frame();
  }
  void press_at(float x, float y) {
    h.move(x, y);
    frame();
    h.press();
    frame();
  }
  void move_to(float x, float y, int steps = 4) {
    const gui::Vec2 from = h.ui().input().pointer();
    for (int i = 1; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      h.move(from.x + (x - from.x) * t, from.y + (y - from.y) * t);
      frame();
    }
  }
  void release() {
    h.release();
    frame();
  }
  void drag(gui::Point from, gui::Point to) {
    press_at(from.x, from.y);
    move_to(to.x, to.y);
    release();
  }
  bool pixel_near(float x, float y, int r, int g, int b, int tol = 3) {
    const std::uint8_t* px = h.picture().pixel(static_cast<int>(x), static_cast<int>(y));
    return std::abs(px[0] - r) <= tol && std::abs(px[1] - g) <= tol && std::abs(px[2] - b) <= tol;
  }
  // A thin stroke lands on one pixel or its neighbour: any of the 3 x 3 around.
  bool stroke_near(float x, float y, int r, int g, int b, int tol) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (pixel_near(x + static_cast<float>(dx), y + static_cast<float>(dy), r, g, b, tol)) return true;
    return false;
  }
};

// Layer boxes on the 400 x 300 picture, aspect 1: "taille" 0.2 is 60 points
// square; x = 0.3, y = 0.5 puts the centre at (120, 150).

TEST(LayerHandles, PickingSelectsTheFirstLayerUnderThePressOrNothing) {
  Workshop w({image_layer(0.3f, 0.5f, 0.2f), image_layer(0.35f, 0.5f, 0.2f), text_layer(0.8f, 0.5f, 0.2f)});
  struct Row {
    const char* what;
    gui::Point at;
    std::optional<std::size_t> want;
  };
  const Row rows[] = {
      {"the overlap of the first two: the first in list order", {130, 150}, 0},
      {"the second alone", {165, 150}, 1},
      {"outside every layer", {380, 20}, std::nullopt},
      {"a text layer whose picture is not rendered yet", {320, 150}, std::nullopt},
  };
  for (const Row& r : rows) {
    w.overlay.layer = 1;
    w.click(r.at.x, r.at.y);
    EXPECT_EQ(w.overlay.layer, r.want) << r.what;
  }
  EXPECT_FALSE(w.ever_changed) << "clicks change no parameter";
  // Once its picture is there (ratio 1), the text layer is picked.
  w.texts.slots[100 + 2] = "k";
  w.texts.ratios["k"] = 1.0f;
  w.click(320, 150);
  EXPECT_EQ(w.overlay.layer, 2u);
}

TEST(LayerHandles, CornersAndKnobActOnlyOnceTheLayerIsSelected) {
  Workshop w({image_layer(0.3f, 0.5f, 0.2f), image_layer(0.6f, 0.5f, 0.2f, 0.0f)});
  // Layer 1: centre (240, 150), corners at 210..270 x 120..180, knob at (240, 96).
  w.overlay.layer.reset();
  w.drag({270, 120}, {300, 90});
  EXPECT_EQ(w.overlay.layer, 1u);
  EXPECT_FLOAT_EQ(w.param(1, "taille"), 0.2f) << "a corner of a layer not selected: no resize";
  EXPECT_FLOAT_EQ(w.param(1, "angle"), 0.0f);
  // Selected now: its knob turns it (a press on the knob, dragged a quarter turn clockwise).
  w.layers()[1] = image_layer(0.6f, 0.5f, 0.2f);
  w.frame();
  w.drag({240, 96}, {320, 150});
  EXPECT_NEAR(w.param(1, "angle"), 90.0f, 0.01f);
  EXPECT_FLOAT_EQ(w.param(1, "taille"), 0.2f);
}

TEST(LayerHandles, TurnsSnapWithShiftAndStayWithinHalfATurn) {
  struct Row {
    const char* what;
    gui::Point to;
    bool shift;
    float want;
  };
  // The centre is (120, 150), the knob (120, 96), straight up.
  const Row rows[] = {
      {"a little short of a quarter turn", {200, 140}, false, 90.0f - 7.125f},
      {"the same with Shift", {200, 140}, true, 90.0f},
      // 262.9 degrees from the knob: past half a turn, read from the other side.
      {"far past half a turn", {40, 160}, false, -90.0f - 7.125f},
      {"Shift past half a turn", {40, 160}, true, -90.0f},
  };
  for (const Row& r : rows) {
    Workshop w({image_layer(0.3f, 0.5f, 0.2f)});
    w.overlay.layer = 0;
    w.frame();
    if (r.shift) w.h.key_down(SDLK_LSHIFT, KMOD_LSHIFT);
    w.press_at(120, 96);
    w.move_to(r.to.x, r.to.y);
    w.release();
    const float a = w.param(0, "angle");
    EXPECT_NEAR(a, r.want, 0.05f) << r.what;
    EXPECT_GE(a, -180.0f);
    EXPECT_LE(a, 180.0f);
    if (r.shift) {
      EXPECT_EQ(std::fmod(a, 15.0f), 0.0f) << r.what;
      w.h.key_up(SDLK_LSHIFT);
    }
  }
  for (float press : {-3.1f, 0.0f, 3.1f})
    for (float now : {-3.14159f, -1.0f, 0.5f, 3.14159f})
      for (float start : {-3.14159f, 0.0f, 3.14159f}) {
        const float a = ui::turned_angle(start, press, now, false);
        EXPECT_GE(a, -180.0f);
        EXPECT_LE(a, 180.0f);
      }
}

TEST(LayerHandles, CornersSizeWithinTheRange) {
  struct Row {
    gui::Point to;
    float want;
  };
  // The top-right corner (150, 120) of a layer of "taille" 0.2 centred at (120, 150).
  const Row rows[] = {{{600, -400}, 1.0f}, {{121, 149}, 0.05f}, {{180, 90}, 0.4f}};
  for (const Row& r : rows) {
    Workshop w({image_layer(0.3f, 0.5f, 0.2f)});
    w.overlay.layer = 0;
    w.frame();
    w.drag({150, 120}, r.to);
    EXPECT_NEAR(w.param(0, "taille"), r.want, 1e-4f) << r.to.x << "," << r.to.y;
    EXPECT_EQ(w.overlay.layer, 0u);
  }
}

TEST(LayerHandles, MovesSnapToTheCentreAndTheMarginsUnlessAltIsHeld) {
  struct Row {
    const char* what;
    gui::Point to;  // where the centre is dragged (pressed at the centre)
    bool alt;
    float want_x, want_y;
    bool guide_x;  // a guide at the centre line
  };
  // hw = 30 / 400 = 0.075, hh = 0.1.
  const Row rows[] = {
      {"3 points right of the centre line", {203, 150}, false, 0.5f, 0.5f, true},
      {"the same with Alt", {203, 150}, true, 203.0f / 400.0f, 0.5f, false},
      {"near the left margin", {0.115f * 400 + 5, 100}, false, 0.115f, 1.0f - 100.0f / 300.0f, false},
      {"to the top of the picture", {120, -50}, false, 0.3f, 0.9f, false},
      {"past the right edge", {500, 150}, false, 0.925f, 0.5f, false},
  };
  for (const Row& r : rows) {
    Workshop w({image_layer(0.3f, 0.5f, 0.2f)});
    if (r.alt) w.h.key_down(SDLK_LALT, KMOD_LALT);
    w.press_at(120, 150);
    w.move_to(r.to.x, r.to.y);
    // Before the release: the guide is drawn at the centre line (away from the layer).
    if (r.guide_x) {
      EXPECT_TRUE(w.stroke_near(200, 20, 77, 208, 255, 12)) << r.what;
    } else {
      EXPECT_FALSE(w.stroke_near(200, 20, 77, 208, 255, 40)) << r.what;
    }
    w.release();
    if (r.alt) w.h.key_up(SDLK_LALT);
    EXPECT_NEAR(w.param(0, "x"), r.want_x, 1e-4f) << r.what;
    EXPECT_NEAR(w.param(0, "y"), r.want_y, 1e-4f) << r.what;
    EXPECT_TRUE(w.ever_changed) << r.what;
  }
  // A layer half as wide as the picture or more stays in the middle.
  Workshop wide({text_layer(0.5f, 0.5f, 0.8f)});
  wide.texts.slots[100] = "k";
  wide.texts.ratios["k"] = 2.0f;  // 0.6 of the picture's width on each side
  wide.frame();
  wide.drag({200, 150}, {20, 60});
  EXPECT_EQ(wide.overlay.layer, 0u);
  EXPECT_FLOAT_EQ(wide.param(0, "x"), 0.5f);
  EXPECT_NE(wide.param(0, "y"), 0.5f);
}

TEST(LayerHandles, ArrowsNudgeAndDeleteRemovesTheSelectedLayer) {
  Workshop w({image_layer(0.3f, 0.5f, 0.2f), image_layer(0.7f, 0.5f, 0.2f)});
  w.overlay.layer = 0;
  struct Row {
    SDL_Keycode key;
    std::uint16_t mods;
    float dx, dy;  // points
  };
  const Row rows[] = {{SDLK_RIGHT, KMOD_NONE, 1, 0}, {SDLK_RIGHT, KMOD_LSHIFT, 10, 0}, {SDLK_DOWN, KMOD_NONE, 0, 1},
                      {SDLK_LEFT, KMOD_NONE, -1, 0}, {SDLK_UP, KMOD_LSHIFT, 0, -10}};
  for (const Row& r : rows) {
    const float x = w.param(0, "x"), y = w.param(0, "y");
    w.h.key(r.key, r.mods);
    w.frame();
    EXPECT_NEAR(w.param(0, "x"), x + r.dx / 400.0f, 1e-5f) << r.key;
    EXPECT_NEAR(w.param(0, "y"), y - r.dy / 300.0f, 1e-5f) << r.key;
    EXPECT_TRUE(w.last.changed);
  }
  w.h.key(SDLK_DELETE);
  w.frame();
  ASSERT_EQ(w.layers().size(), 1u);
  EXPECT_FLOAT_EQ(w.param(0, "x"), 0.7f);
  EXPECT_FALSE(w.overlay.layer);
  // A selection past the layers: the keys do nothing.
  w.overlay.layer = 5;
  for (SDL_Keycode k : {SDLK_RIGHT, SDLK_DOWN, SDLK_DELETE}) {
    w.h.key(k);
    w.frame();
    EXPECT_FALSE(w.last.changed);
  }
  EXPECT_EQ(w.layers().size(), 1u);
  EXPECT_FLOAT_EQ(w.param(0, "x"), 0.7f);
}

TEST(LayerHandles, CursorsOverTheHandlesAndDuringEachDrag) {
  struct Row {
    gui::Point at;
    gui::Cursor hover, drag;
  };
  const Row rows[] = {{{120, 150}, gui::Cursor::OpenHand, gui::Cursor::ClosedHand},
                      {{90, 180}, gui::Cursor::ResizeNwSe, gui::Cursor::ResizeNwSe},
                      {{120, 96}, gui::Cursor::Alias, gui::Cursor::Alias}};
  for (const Row& r : rows) {
    Workshop w({image_layer(0.3f, 0.5f, 0.2f)});
    w.overlay.layer = 0;
    w.h.move(r.at.x, r.at.y);
    w.frame();
    EXPECT_EQ(w.h.ui().cursors().last_frame(), r.hover) << r.at.x << "," << r.at.y;
    EXPECT_TRUE(w.last.pointer);
    w.h.press();
    w.frame();
    w.move_to(r.at.x + 15, r.at.y + 25, 2);
    EXPECT_EQ(w.h.ui().cursors().last_frame(), r.drag) << r.at.x << "," << r.at.y;
    w.release();
  }
  Workshop w({image_layer(0.3f, 0.5f, 0.2f)});
  w.h.move(380, 20);
  w.frame();
  EXPECT_EQ(w.h.ui().cursors().last_frame(), gui::Cursor::Arrow);
  EXPECT_FALSE(w.last.pointer);
}

TEST(LayerHandles, TheSelectedLayerIsOutlinedWithItsKnobAndCorners) {
  Workshop w({image_layer(0.3f, 0.5f, 0.2f)});
  w.frame();
  EXPECT_TRUE(w.pixel_near(120, 120, 60, 60, 60)) << "nothing drawn while none is selected";
  w.overlay.layer = 0;
  w.frame();
  // The top edge between the corners, the knob's fill and border, a corner's fill.
  // A 1.5-point stroke covers two pixel rows three quarters each: orange over the grey.
  EXPECT_TRUE(w.stroke_near(135, 120, 255, 154, 31, 60));
  EXPECT_TRUE(w.pixel_near(120, 96, 11, 11, 12));
  EXPECT_TRUE(w.stroke_near(120, 90, 255, 154, 31, 60));
  EXPECT_TRUE(w.pixel_near(150, 120, 11, 11, 12));
  // The joining line between the knob and the top edge.
  EXPECT_TRUE(w.stroke_near(120, 110, 255, 154, 31, 12));
  // Near the picture's top the knob goes below the layer.
  Workshop top({image_layer(0.3f, 0.9f, 0.2f)});
  top.overlay.layer = 0;
  top.frame();
  // Centre at y = 30 (clamped to hh = 30 from the top); the knob at 30 + 30 + 24.
  EXPECT_TRUE(top.pixel_near(120, 84, 11, 11, 12));
}

TEST(LayerHandles, BadInputsStayFiniteAndNeverCrash) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  {
    Workshop w({image_layer(1e30f, -1e30f, 1e30f, 1e30f), image_layer(kNaN, kNaN, kNaN, kNaN)});
    for (std::size_t sel : {0u, 1u}) {
      w.overlay.layer = sel;
      w.frame();
      w.drag({200, 150}, {250, 10});
      w.h.key(SDLK_RIGHT);
      w.frame();
      EXPECT_EQ(w.h.bad_vertices(), 0u);
      for (const char* k : {"x", "y"}) EXPECT_TRUE(std::isfinite(w.param(sel, k)) || w.overlay.layer != sel) << k;
    }
  }
  {
    // A picture of no size, then one point high.
    Workshop w({image_layer(0.5f, 0.5f, 0.2f)});
    w.overlay.layer = 0;
    for (gui::Rect r : {gui::Rect{10, 10, 10, 10}, gui::Rect{0, 100, 400, 101}}) {
      w.picture = r;
      w.frame();
      w.drag({200, 100}, {300, 100});
      w.h.key(SDLK_DOWN);
      w.frame();
      EXPECT_EQ(w.h.bad_vertices(), 0u);
      EXPECT_TRUE(std::isfinite(w.param(0, "x")));
      EXPECT_TRUE(std::isfinite(w.param(0, "y")));
    }
  }
  {
    std::vector<project::Calque> many;
    for (int i = 0; i < 10000; ++i) many.push_back(image_layer(static_cast<float>(i % 100) / 100.0f, 0.5f, 0.05f));
    Workshop w(std::move(many));
    w.click(200, 150);
    ASSERT_TRUE(w.overlay.layer);
    EXPECT_EQ(w.h.bad_vertices(), 0u);
  }
  {
    // The dressing gone, or none: nothing happens.
    Workshop w({image_layer(0.3f, 0.5f, 0.2f)});
    w.overlay.habillage = "gone";
    w.overlay.layer = 0;
    w.h.key(SDLK_DELETE);
    w.frame();
    EXPECT_EQ(w.layers().size(), 1u);
  }
}

// In the main window: the workshop opened on a dressing, a click on its
// layer in the picture selects it, an arrow moves it and marks the project
// modified.
TEST(LayerHandles, InTheMainWindowAClickSelectsAndAnArrowMovesTheLayer) {
  std::filesystem::remove(project::Config::path());
  ui_mod_testing::Window win;
  ecs::World& w = win.h.app().world();
  {
    project::Project& p = *w.res_mut<project::Project>();
    project::Habillage d;
    d.id = "h1";
    d.name = "Titre";
    d.calques = {image_layer(0.3f, 0.6f, 0.25f, 12.0f)};
    p.habillages = {d};
  }
  win.open_studio();
  w.res_mut<overlay::Overlay>()->request = "h1";
  win.frame();
  win.frame();
  ASSERT_EQ(w.res<overlay::Overlay>()->habillage, std::optional<std::string>("h1"));
  w.res_mut<overlay::Overlay>()->layer.reset();
  win.frame();
  const gui::Rect pic = win.layout().picture;
  ASSERT_GT(pic.width(), 100.0f);
  const gui::Point centre{pic.x0 + 0.3f * pic.width(), pic.y0 + 0.4f * pic.height()};
  win.h.move(centre.x, centre.y);
  win.frame();
  win.h.press();
  win.frame();
  win.h.release();
  win.frame();
  EXPECT_EQ(w.res<overlay::Overlay>()->layer, 0u);
  w.res_mut<project::Project>()->modified = false;
  win.h.key(SDLK_RIGHT, KMOD_LSHIFT);
  win.frame();
  const project::Project& p = *w.res<project::Project>();
  EXPECT_TRUE(p.modified);
  const auto& fx = std::get<project::sorte::Image>(p.habillages[0].calques[0].sorte).effet;
  EXPECT_NEAR(fx.params.at("x"), 0.3f + 10.0f / pic.width(), 1e-4f);
  win.frame();
  if (const char* out = std::getenv("KELVARO_IMAGES_HABILLAGE"))
    (void)gfx::write_png(std::filesystem::path(out) / "dressing-handles.png", win.h.picture());
}

}  // namespace
