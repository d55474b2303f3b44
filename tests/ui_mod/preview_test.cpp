// The preview: the picture's shape and bars, the status texts, the readout
// and the framing of a video scene, as maths and through the main window.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fxpass/fxpass.h"
#include "gfx/display.h"
#include "gfx/render/camera.h"
#include "i18n/i18n.h"
#include "live/live.h"
#include "live/output.h"
#include "live/systems/output.h"
#include "gfx/assets/assets.h"
#include "gfx/render/camera.h"
#include "ecs/transform.h"
#include "model/view.h"
#include "project/playlist.h"
#include "record/record.h"
#include "stream/stream.h"
#include "ui/mod/preview.h"
#include "window.h"

namespace {

using ui_mod_testing::Window;

// Each side is held at zero before the product. A bar turned inside out by rounding then counts as
// nothing, and two negative sides cannot multiply into a positive area.
float area(gui::Rect r) { return std::fmax(r.width(), 0.0f) * std::fmax(r.height(), 0.0f); }

// Fits 16:9 into three free areas and checks which bars remain. In 1000 x 400 the picture is 400
// high and 711.1 wide, which leaves a bar of about 144.4 on each side. In 400 x 1000 it is 400 x
// 225, which leaves 387.5 above and below.
TEST(PreviewPicture, BarsOnlyOnTheSidesTheShapeLeaves) {
  struct Row {
    gui::Rect free;
    bool sides, above;
  };
  const Row rows[] = {
      {{0, 0, 1000, 400}, true, false},   // wider than 16:9
      {{10, 20, 410, 1020}, false, true}, // taller
      {{0, 0, 1600, 900}, false, false},  // exactly 16:9
  };
  for (const Row& r : rows) {
    const gui::Rect pic = ui::fit_picture(r.free, 16.0f, 9.0f);
    EXPECT_NEAR(pic.width() / pic.height(), 16.0f / 9.0f, 1e-4f);
    EXPECT_NEAR(pic.cx(), r.free.cx(), 1e-3f);
    EXPECT_NEAR(pic.cy(), r.free.cy(), 1e-3f);
    const auto bars = ui::letterbox(r.free, pic);
    // The order of the bars matters: entries 0 and 1 are the side bars, 2 and 3 those above and
    // below. Half a square point is allowed for rounding, so a bar of practically no width counts
    // as absent.
    EXPECT_EQ(area(bars[0]) > 0.5f, r.sides);
    EXPECT_EQ(area(bars[1]) > 0.5f, r.sides);
    EXPECT_EQ(area(bars[2]) > 0.5f, r.above);
    EXPECT_EQ(area(bars[3]) > 0.5f, r.above);
    // The picture and its four bars must add up to the free area. An overlap between bars, at the
    // corners for instance, would make the sum too large, and a gap would make it too small.
    EXPECT_NEAR(area(pic) + area(bars[0]) + area(bars[1]) + area(bars[2]) + area(bars[3]), area(r.free), 1.0f);
  }
  // Nothing to fit: the free area itself, never a NaN.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Only the first pair is spelled out, because it fixes the element type for the braces after it.
  // A zero on either side or a NaN gives no usable ratio.
  for (auto [w, h] : {std::pair{0.0f, 720.0f}, {nan, 1.0f}, {16.0f, 0.0f}})
    EXPECT_EQ(ui::fit_picture({0, 0, 100, 100}, w, h), (gui::Rect{0, 0, 100, 100}));
  // Here the shape is good but the free area has no size, so the same point comes back.
  EXPECT_EQ(ui::fit_picture({5, 5, 5, 5}, 16.0f, 9.0f), (gui::Rect{5, 5, 5, 5}));
}

// The expected shape depends on the screen. Outside Live, the format counts only with a dressing
// selected and either the stream or the recording on; otherwise the shape is 16:9. In Live it is
// the size of the output, or no shape at all when there is no picture or a side is zero.
TEST(PreviewPicture, ShapeByScreenDressingAndOutput) {
  struct Row {
    ui::AspectInputs in;
    std::optional<std::array<float, 2>> shape;
  };
  ui::AspectInputs portrait{.live = false, .dressing_selected = true, .stream_on = true, .format = 2};
  ui::AspectInputs recording{.live = false, .dressing_selected = true, .record_open = true, .format = 9};
  // This row and the "neither" row each drop one condition from the portrait row: the selected
  // dressing here, the running stream there. Format 2 stays set in both, so the 16:9 answer shows
  // that it was ignored.
  ui::AspectInputs no_dressing{.live = false, .stream_on = true, .format = 2};
  ui::AspectInputs neither{.live = false, .dressing_selected = true, .format = 2};
  ui::AspectInputs live{.live = true, .output_w = 1280, .output_h = 720, .live_picture = true};
  ui::AspectInputs live_zero{.live = true, .output_w = 0, .output_h = 720, .live_picture = true};
  ui::AspectInputs live_none{.live = true, .output_w = 1280, .output_h = 720};
  const Row rows[] = {
      {portrait, std::array<float, 2>{1080, 1920}}, {recording, std::array<float, 2>{1080, 1080}},
      {no_dressing, std::array<float, 2>{16, 9}},   {neither, std::array<float, 2>{16, 9}},
      {live, std::array<float, 2>{1280, 720}},     {live_zero, std::nullopt},
      {live_none, std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(ui::picture_aspect(r.in), r.shape);
}

TEST(PreviewTexts, PreparationReadoutAndLearnArea) {
  // The second argument is not the count that is shown, since a larger one gives a smaller result.
  // The rows fit the total less one less that argument, held at zero: 5 - 1 - 2 = 2, 5 - 1 - 4 =
  // 0, and 3 - 1 - 9 becomes 0.
  EXPECT_EQ(ui::preparation_text(5, 2), "Préparation des scènes… 2/5");
  EXPECT_EQ(ui::preparation_text(5, 4), "Préparation des scènes… 0/5");
  EXPECT_EQ(ui::preparation_text(3, 9), "Préparation des scènes… 0/3");
  EXPECT_EQ(ui::preparation_text(0, 0), "Préparation des scènes… 0/0");
  // A steady 60 fps after a start at 1 s a frame.
  std::optional<float> s;
  // With no earlier value the first sample is taken as it is, so one second a frame reads as 1
  // FPS.
  s = ui::smooth_frame_time(s, 1.0f);
  EXPECT_EQ(ui::fps_text(*s), "1 FPS");
  // The smoothed value is fed back in each time. After 200 short frames the slow start must have
  // faded enough for the rounded readout to be exactly 60.
  for (int i = 0; i < 200; ++i) s = ui::smooth_frame_time(s, 1.0f / 60.0f);
  EXPECT_EQ(ui::fps_text(*s), "60 FPS");
  // With no earlier value to blend with, these three show the limits alone: a frame time stays
  // within 0.001 to 1 second, and a NaN ends at the lower limit. The frame rate derived from it is
  // therefore finite.
  EXPECT_EQ(ui::smooth_frame_time(std::nullopt, 0.0f), 0.001f);
  EXPECT_EQ(ui::smooth_frame_time(std::nullopt, std::numeric_limits<float>::quiet_NaN()), 0.001f);
  EXPECT_EQ(ui::smooth_frame_time(std::nullopt, 30.0f), 1.0f);
  // A narrow area is used whole, a wider one only in part (300 of 500, 400 of 800), and a negative
  // width gives zero.
  for (auto [free, want] : {std::pair{250.0f, 250.0f}, {500.0f, 300.0f}, {800.0f, 400.0f}, {-5.0f, 0.0f}})
    EXPECT_EQ(ui::learn_area_width(free), want) << free;
}

// The source fraction shown at a point of the picture.
float source_at(float c, float v, float offset) { return 0.5f + (c - 0.5f) * (1.0f - v) + offset * v; }

// Checks how much of the source the picture shows along each axis, as a fraction of the video's
// own size. The arguments are the video's shape, the picture's shape, the zoom, and whether the
// whole video must stay in view.
TEST(VideoFraming, VisibleFractionsAndTravel) {
  const float wide = 16.0f / 9.0f;
  // A 16:9 video in a 16:9 picture: the whole source, no travel either way.
  for (bool whole : {false, true}) {
    const ui::Visible v = ui::visible_fraction(wide, wide, 1.0f, whole);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 1.0f);
  }
  // A square video in a 16:9 picture: cropped in height, or whole with more width shown.
  const ui::Visible crop = ui::visible_fraction(1.0f, wide, 1.0f, false);
  EXPECT_FLOAT_EQ(crop.x, 1.0f);
  // The square video fills the width, so only 9/16 of its height fits: 1 / 1.7778 = 0.5625. The
  // remaining 0.4375 is the travel available to a vertical pan.
  EXPECT_FLOAT_EQ(crop.y, 1.0f / wide);
  const ui::Visible whole = ui::visible_fraction(1.0f, wide, 1.0f, true);
  // A fraction above 1 is valid: the picture is 1.7778 times as wide as the fitted video, so there
  // is room beside it. Code that uses this value must not assume a maximum of 1.
  EXPECT_FLOAT_EQ(whole.x, wide);
  EXPECT_FLOAT_EQ(whole.y, 1.0f);
  // Unknown size and zoom beyond its range.
  const ui::Visible odd = ui::visible_fraction(0.0f, std::numeric_limits<float>::quiet_NaN(), 1e9f, false);
  EXPECT_TRUE(std::isfinite(odd.x) && std::isfinite(odd.y));
  // The zoom of 1e9 is held at 4, and a quarter of the width is then visible. The zero and NaN
  // shapes must not spread into the result.
  EXPECT_FLOAT_EQ(odd.x, 0.25f);
}

// Checks the two gestures by asking which point of the source lies under the pointer before and
// after. Both gestures must keep that point in place until a limit stops them.
TEST(VideoFraming, PanZoomAndTheirLimits) {
  const gui::Rect pic{100, 50, 740, 410};  // 640 x 360
  const float wide = 16.0f / 9.0f;
  // Zoom 1 with entiere: no travel, a drag leaves the framing centred.
  project::Cadrage whole{.entiere = true, .x = 0.5f, .y = 0.5f, .zoom = 1.0f};
  // The whole source is visible, so the weight 1 - v of the centre is zero and no value of x or y
  // would move the picture. The framing must come back equal rather than gather a hidden offset.
  EXPECT_EQ(ui::pan_framing(whole, wide, pic, {40.0f, -30.0f}), whole);
  // Zoomed in: both axes pan, the picture follows the pointer within 0.5 point.
  project::Cadrage z{.entiere = true, .x = 0.5f, .y = 0.5f, .zoom = 2.0f};
  const gui::Vec2 d{-37.0f, 21.0f};
  const project::Cadrage moved = ui::pan_framing(z, wide, pic, d);
  // At zoom 2 half the source is visible, so v / (1 - v) is 1 and x changes by the drag over the
  // width, with the opposite sign: 0.5 + 37 / 640 = 0.5578. Likewise y becomes 0.5 - 21 / 360 =
  // 0.4417.
  EXPECT_NE(moved.x, 0.5f);
  EXPECT_NE(moved.y, 0.5f);
  const ui::Visible v = ui::visible_fraction(wide, wide, 2.0f, true);
  // The first value is the source point under the pointer at the press, the second the one under
  // it after the drag. The pointer's offset has grown by d over the picture's side, so equal
  // values mean the video followed it.
  const float before_x = source_at(z.x, v.x, 0.1f), after_x = source_at(moved.x, v.x, 0.1f + d.x / pic.width());
  const float before_y = source_at(z.y, v.y, -0.2f), after_y = source_at(moved.y, v.y, -0.2f + d.y / pic.height());
  // Dividing by the visible fraction turns a difference in the source into a share of the picture,
  // and the width turns that into points.
  EXPECT_LT(std::fabs(after_x - before_x) / v.x * pic.width(), 0.5f);
  EXPECT_LT(std::fabs(after_y - before_y) / v.y * pic.height(), 0.5f);
  // A drag far past the edge stops at it.
  EXPECT_EQ(ui::pan_framing(z, wide, pic, {-1e6f, 1e6f}).x, 1.0f);
  EXPECT_EQ(ui::pan_framing(z, wide, pic, {-1e6f, 1e6f}).y, 0.0f);
  // The wheel far either way, or not a number: zoom within 1..4.
  project::Cadrage plain;
  const gui::Vec2 at{300.0f, 120.0f};
  EXPECT_EQ(ui::zoom_framing(plain, wide, pic, 1e6f, at).zoom, 4.0f);
  EXPECT_EQ(ui::zoom_framing(plain, wide, pic, -1e6f, at).zoom, 1.0f);
  // An unusable wheel amount leaves every field as it was, not just the zoom.
  EXPECT_EQ(ui::zoom_framing(plain, wide, pic, std::numeric_limits<float>::quiet_NaN(), at), plain);
  // Zooming keeps the source point under the pointer.
  const project::Cadrage in = ui::zoom_framing(plain, wide, pic, 300.0f, at);
  ASSERT_GT(in.zoom, 1.0f);
  const ui::Visible vin = ui::visible_fraction(wide, wide, in.zoom, false);
  // The pointer's offset from the centre, as a share of the width: (300 - 420) / 640 = -0.1875. At
  // zoom 1 that is the source point 0.3125, and it must still be there after the zoom.
  const float ox = (at.x - pic.cx()) / pic.width();
  EXPECT_NEAR(source_at(in.x, vin.x, ox), source_at(0.5f, 1.0f, ox), 1e-4f);
  // An empty picture changes nothing.
  EXPECT_EQ(ui::pan_framing(z, wide, gui::Rect{5, 5, 5, 17}, d), z);
}

// --- through the main window ---------------------------------------------------------

struct FxFlags {
  // Sets the two global effect flags for the length of a test. It is declared before the window,
  // so it is destroyed after it and the flags hold for the window's whole life.
  FxFlags(bool ready, bool failed) {
    fxpass::EFFECTS_READY = ready;
    fxpass::EFFECTS_FAILED = failed;
  }
  // Both flags go back to false rather than to their earlier values, so two of these must not be
  // nested.
  ~FxFlags() {
    fxpass::EFFECTS_READY = false;
    fxpass::EFFECTS_FAILED = false;
  }
};

TEST(PreviewWindow, StudioPictureIs16By9BetweenBlackBarsAndTheStudioCameraDrawsThere) {
  FxFlags fx(true, false);
  // The file is removed before the window is built, so settings left on disk by an earlier run or
  // test cannot change the layout.
  std::filesystem::remove(project::Config::path());
  Window win;
  ecs::World& w = win.h.app().world();
  // The camera starts with default values. The active state and the viewport checked at the end
  // must therefore have been set while the frames ran.
  const ecs::Entity cam = w.spawn(model::EditCam{}, gfx::Camera{});
  win.frame();
  win.open_studio();
  win.frame();
  win.frame();
  const ui::PanelLayout& l = win.layout();
  ASSERT_GT(l.free.width(), 0.0f);
  EXPECT_NEAR(l.picture.width() / l.picture.height(), 16.0f / 9.0f, 1e-3f);
  EXPECT_NEAR(l.picture.cx(), l.free.cx(), 1e-3f);
  // Which pair of bars appears depends on the room the panels leave, so the test works it out from
  // the free area instead of assuming it.
  const bool sides = l.free.width() / l.free.height() > 16.0f / 9.0f;
  // A bar's middle is black; the picture's own middle is not painted by the interface.
  if (sides) {
    EXPECT_TRUE(win.pixel_near((l.free.x0 + l.picture.x0) * 0.5f, l.free.cy(), 0, 0, 0));
  } else {
    EXPECT_TRUE(win.pixel_near(l.free.cx(), (l.free.y0 + l.picture.y0) * 0.5f, 0, 0, 0));
  }
  const gfx::Camera* c = w.get<gfx::Camera>(cam);
  ASSERT_TRUE(c->active);
  ASSERT_TRUE(c->viewport);
  EXPECT_EQ(c->viewport->x, static_cast<std::uint32_t>(l.picture.x0));
  // The width is cut to whole pixels after the subtraction, not edge by edge. From 300.6 to 900.4
  // this gives 599, whereas cutting the edges first would give 600.
  EXPECT_EQ(c->viewport->width, static_cast<std::uint32_t>(l.picture.x1 - l.picture.x0));
  EXPECT_EQ(c->viewport->height, static_cast<std::uint32_t>(l.picture.y1 - l.picture.y0));
}

// No output picture exists here, so there is no shape to fit and the picture must equal the free
// area exactly, without bars.
TEST(PreviewWindow, LiveWithoutItsPictureUsesTheWholeFreeArea) {
  FxFlags fx(true, false);
  std::filesystem::remove(project::Config::path());
  Window win;
  win.frame();
  win.frame();
  EXPECT_EQ(win.layout().picture, win.layout().free);
}

}  // namespace

namespace {

// The Live screen on scene "s1" named "Soir" in a playlist with a dressing.
struct LiveWindow : Window {
  // The base window is built first, so the world is ready to be filled here. No frame is run: a
  // test can still change the project before the captions are first drawn.
  LiveWindow() {
    ecs::World& w = h.app().world();
    project::Project& p = *w.res_mut<project::Project>();
    project::Habillage d;
    d.id = "h1";
    d.name = "Titre";
    p.habillages = {d};
    project::PlaylistDef list;
    list.id = "p1";
    list.scenes = {"s1"};
    list.habillages = {"h1"};
    list.habillage = "h1";
    p.playlists = {list};
    model::ModelState& live = *w.res_mut<model::ModelState>();
    live.scene_id = "s1";
    live.name = "Soir";
    live.source = "proc:galaxie";
    live.ready = true;
  }
  // Draws a frame first so that the record matches the present state. The result is null when no
  // widget has that label, so check it before reading its rectangle.
  const gui::WidgetRecord* chip(const std::string& label) {
    frame();
    return h.record().find(label);
  }
};

TEST(PreviewUpkeep, SceneCaptionOpensTheStudioOrItsOwnStyle) {
  FxFlags fx(true, false);
  std::filesystem::remove(project::Config::path());
  for (bool own_style : {false, true}) {
    LiveWindow win;
    project::Project& p = *win.h.app().world().res_mut<project::Project>();
    // Relies on a new project already having a first style and a first scene. The style must have
    // the id "st1", which the scene is given below, for its name to appear in the caption.
    p.styles[0].name = "Nuit";
    if (own_style) p.scenes[0].style = "st1";
    win.frame();
    const gui::WidgetRecord* scene = win.chip(own_style ? "Soir · Nuit" : "Soir");
    ASSERT_NE(scene, nullptr) << own_style;
    win.h.move(scene->rect.cx(), scene->rect.cy());
    win.frame();
    // The press and the release each get a frame of their own, so that the interface sees the
    // button go down and then up.
    win.h.press();
    win.frame();
    win.h.release();
    win.frame();  // the click
    win.frame();  // its request carried out
    if (own_style) {
      // With a style of its own, the scene's caption leads to the styles workshop on that style,
      // and no request for the Studio may be left behind. Without one, the same click leaves the
      // Live screen.
      EXPECT_EQ(win.state().styles_workshop, std::optional<std::string>("st1"));
      EXPECT_TRUE(win.state().studio_request.none());
    } else {
      EXPECT_FALSE(win.state().live_shown);
    }
  }
}

TEST(PreviewUpkeep, AltHeldOnTheDressingCaptionCutsItWhileHeld) {
  FxFlags fx(true, false);
  std::filesystem::remove(project::Config::path());
  LiveWindow win;
  win.frame();
  const gui::WidgetRecord* dressing = win.chip("Titre");
  ASSERT_NE(dressing, nullptr);
  win.h.move(dressing->rect.cx(), dressing->rect.cy());
  win.h.key_down(SDLK_LALT, KMOD_LALT);
  win.frame();
  win.h.press();
  win.frame();
  // The third entry belongs to the dressing; the other two must stay untouched.
  EXPECT_EQ(win.state().caption_cuts, (std::array<bool, 3>{false, false, true}));
  win.h.release();
  win.frame();
  // Alt is still down at this point. Releasing the button alone ends the cut.
  EXPECT_EQ(win.state().caption_cuts, (std::array<bool, 3>{}));
  // The press and release on the caption must not count as an ordinary click as well, which would
  // leave a request on the overlay.
  EXPECT_FALSE(win.h.app().world().res<overlay::Overlay>()->request);
}

TEST(PreviewUpkeep, PointerOnTheInterfaceUnlessOverThePicture) {
  FxFlags fx(true, false);
  std::filesystem::remove(project::Config::path());
  Window win;
  win.frame();
  const gui::Rect pic = win.layout().picture;
  struct Row {
    float x, y;
    bool on_ui;
  };
  const Row rows[] = {{pic.cx(), pic.cy() - 60.0f, false}, {100.0f, 300.0f, true}, {640.0f, 20.0f, true}};
  for (const Row& r : rows) {
    win.h.move(r.x, r.y);
    win.frame();
    win.frame();
    EXPECT_EQ(win.state().pointer_on_ui, r.on_ui) << r.x << "," << r.y;
  }
}

}  // namespace

namespace {

// Drives the framing one frame at a time, without a window. The caller owns the drag flag and
// passes it to every step: a press on the picture sets it, movement pans only while it is set, and
// a frame without the button clears it.
TEST(VideoFraming, DragsWheelAndDoubleClickOverThePicture) {
  const gui::Rect pic{100, 50, 740, 410};
  const float square = 1.0f;  // a square video: cropped in height, travel up and down
  project::Cadrage c;
  struct Row {
    const char* name;
    gui::Vec2 press_at;
    bool over_interface;
    bool pans;
  };
  const Row rows[] = {
      {"on the picture", {400, 200}, false, true},
      {"outside it", {50, 200}, false, false},
      {"in its 6-point rim", {103, 200}, false, false},
      {"over a panel", {400, 200}, true, false},
  };
  for (const Row& r : rows) {
    bool drag = false;
    ui::FramingInput in{.pointer = r.press_at, .over_interface = r.over_interface, .pressed = true, .down = true};
    // The first step has both the press and the held state. Later steps have only the held state,
    // so a button pressed elsewhere and dragged onto the picture must not start a pan.
    project::Cadrage now = ui::framing_step(c, square, pic, in, drag);
    EXPECT_EQ(drag, r.pans) << r.name;
    // Then the pointer moves onto the picture with the button held.
    in = ui::FramingInput{.pointer = {420, 230}, .moved = {20, 30}, .down = true};
    now = ui::framing_step(now, square, pic, in, drag);
    // For the row that pans, 0.5625 of the height is visible, so y moves by 30 / 360 x 0.5625 /
    // 0.4375, about 0.107, from 0.5 to 0.393.
    EXPECT_EQ(now.y != 0.5f, r.pans) << r.name;
    EXPECT_EQ(now.x, 0.5f) << r.name;  // no travel across
    in = ui::FramingInput{.pointer = {420, 230}};
    // The returned framing is dropped on purpose, as only the cleared flag matters here.
    ui::framing_step(now, square, pic, in, drag);
    EXPECT_FALSE(drag) << r.name << ": released";
  }
  // The wheel zooms only over the picture; a double-click resets.
  bool drag = false;
  project::Cadrage z = ui::framing_step(c, square, pic, {.pointer = {400, 200}, .wheel = 500.0f}, drag);
  EXPECT_GT(z.zoom, 1.0f);
  EXPECT_EQ(ui::framing_step(c, square, pic, {.pointer = {10, 10}, .wheel = 500.0f}, drag), c);
  // Starts from the zoomed framing, since a reset from the default one would prove nothing.
  const project::Cadrage reset = ui::framing_step(z, square, pic, {.pointer = {400, 200}, .double_clicked = true}, drag);
  EXPECT_EQ(reset.zoom, 1.0f);
  EXPECT_EQ(reset.x, 0.5f);
  EXPECT_EQ(reset.y, 0.5f);
}

// Runs the same double-click on a scene with a framing and on one without. The first must be reset
// and marked, the second left alone.
TEST(PreviewWindow, DoubleClickOnTheVideoResetsItsFramingAndMarksTheProjectOnlyWhenItChanged) {
  FxFlags fx(true, false);
  std::filesystem::remove(project::Config::path());
  for (bool framed : {true, false}) {
    Window win;
    win.frame();
    win.open_studio();
    win.edit().source = "video:/tmp/clip.mp4";
    project::Project& p = *win.h.app().world().res_mut<project::Project>();
    if (framed) p.scenes[0].cadrage = project::Cadrage{.x = 0.2f, .y = 0.7f, .zoom = 2.5f};
    win.frame();
    // Cleared after the frame that takes in the setup, so that only the double-click can set it
    // again.
    p.modified = false;
    const gui::Rect pic = win.layout().picture;
    win.h.move(pic.cx(), pic.cy());
    win.frame();
    win.h.double_press();
    win.frame();
    win.h.release();
    win.frame();
    const std::optional<project::Cadrage> c = p.scenes[0].cadrage;
    if (framed) {
      ASSERT_TRUE(c);
      EXPECT_EQ(c->zoom, 1.0f);
      EXPECT_EQ(c->x, 0.5f);
      EXPECT_TRUE(p.modified);
    } else {
      // A scene without a framing must stay without one. Storing the default values would look the
      // same on screen but would change the project.
      EXPECT_FALSE(c);
      EXPECT_FALSE(p.modified);
    }
  }
}

// The wheel's speed: the toolkit counts lines, a line is 50 points, so one
// notch zooms by e^0.1 (about 10 %) and fourteen take the video from 1 to 4.
TEST(PreviewWindow, AWheelNotchZoomsTheVideoByATenthAndFourteenReachTheTop) {
  FxFlags fx(true, false);
  std::filesystem::remove(project::Config::path());
  Window win;
  win.frame();
  win.open_studio();
  win.edit().source = "video:/tmp/clip.mp4";
  win.frame();
  project::Project& p = *win.h.app().world().res_mut<project::Project>();
  const gui::Rect pic = win.layout().picture;
  // A scene with no stored framing reads as zoom 1, which lets the first check run before the
  // wheel has created one.
  auto zoom = [&] { return p.scenes[0].cadrage ? p.scenes[0].cadrage->zoom : 1.0f; };
  // Over the left panel: nothing.
  win.h.move(100.0f, pic.cy());
  win.frame();
  win.h.wheel(0.0f, 1.0f);
  win.frame();
  EXPECT_EQ(zoom(), 1.0f);
  win.h.move(pic.cx(), pic.cy());
  win.frame();
  win.h.wheel(0.0f, 1.0f);
  win.frame();
  EXPECT_NEAR(zoom(), std::exp(0.1f), 1e-4f);
  // One notch is already in, so this loop brings the total to thirteen: e^1.3 is about 3.67, still
  // under the limit.
  for (int notch = 2; notch <= 13; ++notch) {
    win.h.wheel(0.0f, 1.0f);
    win.frame();
  }
  EXPECT_NEAR(zoom(), std::exp(1.3f), 1e-3f);
  win.h.wheel(0.0f, 1.0f);
  win.frame();
  // Fourteen notches would give e^1.4, about 4.06, so the limit cuts the last one short and the
  // value is exactly 4.
  EXPECT_EQ(zoom(), 4.0f);
}

}  // namespace

namespace {

TEST(PreviewWindow, TinyWindowsAndDoubleScaleDrawNoBadVertex) {
  FxFlags fx(false, true);  // the failure line and every text over the picture
  std::filesystem::remove(project::Config::path());
  // These windows are smaller than the panels need, so the room left for the picture can shrink to
  // nothing. The layout must still yield usable coordinates.
  for (gfx::Size size : {gfx::Size{1, 1}, gfx::Size{64, 40}}) {
    Window win(size);
    ASSERT_TRUE(win.h.ok());
    win.frame();
    win.frame();
    EXPECT_EQ(win.h.bad_vertices(), 0u) << size.width;
  }
  Window win;
  // Set before the first frame, so that every layout in this window is made for 640 x 360 points
  // at scale 2.
  win.h.gui().set_display_override(gui::Gui::DisplayOverride{640.0f, 360.0f, 2.0f});
  win.frame();
  win.open_studio();
  win.frame();
  EXPECT_EQ(win.h.bad_vertices(), 0u);
  const gui::Rect pic = win.layout().picture;
  EXPECT_TRUE(std::isfinite(pic.x0) && std::isfinite(pic.y1));
}

}  // namespace

namespace {

// Escape goes to the open dressing first. The output window must close in the pass without a
// dressing and survive in the pass with one.
TEST(PreviewUpkeep, EscapeClosesTheOutputWindowUnlessADressingIsOpen) {
  FxFlags fx(true, false);
  std::filesystem::remove(project::Config::path());
  for (bool dressing : {false, true}) {
    Window win;
    ecs::World& w = win.h.app().world();
    w.insert_resource(live::Live(project::Config{}));
    win.frame();
    live::Live& l = *w.res_mut<live::Live>();
    live::open_output_window(l, *w.res_mut<gfx::Display>());
    ASSERT_TRUE(l.output_window) << "the harness opens a second window";
    if (dressing) w.res_mut<overlay::Overlay>()->habillage = "h1";
    win.escape();
    // The resource is read again after the key instead of through the earlier reference, and the
    // expected value is simply whether a dressing was open.
    EXPECT_EQ(w.res<live::Live>()->output_window.has_value(), dressing) << dressing;
    if (w.res<live::Live>()->output_window) live::open_output_window(*w.res_mut<live::Live>(), *w.res_mut<gfx::Display>());
  }
}

}  // namespace

namespace {

// The flag outlasts the dialog by one frame. It is still set in the first frame after closing and
// clears in the second, so code that reads it must not treat it as "a dialog is open now".
TEST(PreviewUpkeep, KeysStayTakenOneFrameAfterADialogClosed) {
  std::filesystem::remove(project::Config::path());
  Window win;
  win.frame();
  EXPECT_FALSE(win.state().keys_taken);
  win.state().shortcuts_open = true;
  win.frame();
  win.frame();
  EXPECT_TRUE(win.state().keys_taken);
  win.state().shortcuts_open = false;
  win.frame();
  EXPECT_TRUE(win.state().keys_taken) << "the first frame after it closed";
  win.frame();
  EXPECT_FALSE(win.state().keys_taken) << "the next";
}

// --- the record corner ----------------------------------------------------------------

TEST(RecordCorner, WhatItHoldsFollowsTheModeAndTheStream) {
  // The language is global and the expected messages are French, so it is saved here and put back
  // after the loop. The loop uses only EXPECT checks: a failing ASSERT would leave the test early
  // and skip the restore.
  const auto language = i18n::LANGUE.load();
  i18n::LANGUE = i18n::FR;
  struct Row {
    const char* name;
    bool mode, stream, failed, remark;
    ui::RecordCorner want;
  };
  const std::vector<std::string> both{"Enregistrement : disque plein", "Enregistrement : son coupé"};
  const Row rows[] = {
      {"closed, off, the last one failed", false, false, true, true, {}},
      {"open, nothing to say", true, false, false, false, {.panel = true}},
      {"open, failed with a remark", true, false, true, true, {.panel = true, .messages = both}},
      {"streaming with the mode closed", false, true, false, true,
       {.panel = true, .broadcast = true, .messages = {both[1]}}},
  };
  for (const Row& r : rows) {
    // A fresh recorder for each row, so that no failure or remark carries over from the row
    // before.
    record::Recorder rec;
    rec.record_mode = r.mode;
    if (r.failed) rec.outcome = record::Outcome::failed("disque plein");
    if (r.remark) rec.warning = "son coupé";
    const ui::RecordCorner got = ui::record_corner(rec, r.stream);
    // The fields are compared one by one so that a failure names the part that differs. With the
    // mode closed and no stream, even a failure and a remark must show nothing.
    EXPECT_EQ(got.panel, r.want.panel) << r.name;
    EXPECT_EQ(got.broadcast, r.want.broadcast) << r.name;
    EXPECT_EQ(got.messages, r.want.messages) << r.name;
  }
  i18n::LANGUE = language;
}

TEST(RecordCorner, TheMessagesEndAtTheCornerPinned14PointsInsideTheTopRight) {
  FxFlags fx(true, false);
  std::filesystem::remove(project::Config::path());
  // The messages' (255,170,70) at any coverage over the black picture.
  auto orange = [](const std::uint8_t* p) {
    const int r = p[0], g = p[1], b = p[2];
    // Over black, partial coverage scales all three channels alike, so the ratios identify the
    // colour: green is about 0.67 of red and blue about 0.27. At half coverage the pixel is near
    // (127, 85, 35) and still passes. Multiplying by ten keeps the test in whole numbers.
    return r > 100 && g * 10 > r * 5 && g * 10 < r * 8 && b * 10 < r * 5;
  };
  for (const bool open : {true, false}) {
    Window win;
    record::Recorder rec;
    rec.record_mode = open;
    // The failure is present in both passes, so it is the closed mode alone that must hide it.
    rec.outcome = record::Outcome::failed("disque plein");
    win.h.app().world().insert_resource(std::move(rec));
    for (int i = 0; i < 3; ++i) win.frame();
    const gui::Rect free = win.layout().free;
    int inside = 0, past = 0;
    for (int y = static_cast<int>(free.y0); y < static_cast<int>(free.y0) + 90; ++y)
      for (int x = static_cast<int>(free.cx()); x < static_cast<int>(free.x1); ++x) {
        const bool ink = orange(win.h.picture().pixel(x, y));
        // The column 14 points from the right edge splits the count. Text must appear before it
        // when the corner is open, and none may ever reach beyond it.
        if (x < static_cast<int>(free.x1 - 14.0f)) inside += ink ? 1 : 0;
        else past += ink ? 1 : 0;
      }
    EXPECT_EQ(inside > 20, open) << open << " " << inside;
    EXPECT_EQ(past, 0) << open;
    // The frame's top edge (52,52,58), 12 points below the free area's top
    // (spread over two pixel rows).
    int edge = 0;
    for (int y = static_cast<int>(free.y0) + 12; y < static_cast<int>(free.y0) + 14; ++y)
      for (int x = static_cast<int>(free.cx()); x < static_cast<int>(free.x1 - 14.0f); ++x) {
        const std::uint8_t* q = win.h.picture().pixel(x, y);
        // Spread over two rows, the line is darker than its full colour, hence the range from 20
        // to 56. Equal red and green with a stronger blue tell it apart from a plain grey.
        edge += q[0] >= 20 && q[0] <= 56 && q[1] == q[0] && q[2] > q[0] ? 1 : 0;
      }
    EXPECT_EQ(edge > 20, open) << open << " " << edge;
  }
}

}  // namespace

namespace {

// A solid picture for the GUI (premultiplied: opaque colours are as they are).
gfx::Image solid(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  gfx::Image img(4, 4);
  // Steps by four bytes, one pixel at a time. The alpha of 255 makes the premultiplied values
  // equal to the plain ones.
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
    img.rgba[i] = r;
    img.rgba[i + 1] = g;
    img.rgba[i + 2] = b;
    img.rgba[i + 3] = 255;
  }
  return img;
}

TEST(PreviewPicture, TheChangesOverlayPictureIsLaidAtItsAlphaOverTheLivePicture) {
  gui::testing::Harness h({320, 200});
  ASSERT_TRUE(h.ok());
  const gui::TextureRef black = h.ui().textures().put("noir", solid(0, 0, 0));
  const gui::TextureRef white = h.ui().textures().put("blanc", solid(255, 255, 255));
  const gui::Rect free{0, 0, 320, 200};
  // Smaller than the free area on every side, so that there are bars to check as well.
  const gui::Rect picture{20, 10, 300, 190};
  struct Row {
    float alpha;
    int grey;
  };
  // Alphas outside 0..1, or not a number, are clamped (NaN reads as 0).
  const Row rows[] = {{0.5f, 128}, {0.0f, 0}, {1.0f, 255}, {-3.0f, 0}, {7.0f, 255},
                      {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Row& r : rows) {
    ui::PreviewTexts t;
    t.fx_ready = true;
    t.live_picture = black;
    t.fade_picture = white;
    t.fade_alpha = r.alpha;
    h.frame([&](gui::Ui& ui) { ui::draw_preview(ui, free, picture, t, true); });
    const std::uint8_t* px = h.picture().pixel(160, 100);
    // White over black shows the alpha directly as a grey: 0.5 x 255 is 127.5, so a tolerance of 2
    // covers the rounding.
    EXPECT_NEAR(px[0], r.grey, 2) << r.alpha;
    EXPECT_NEAR(px[1], r.grey, 2) << r.alpha;
  }
  // Without the overlay the live picture alone, whole; none in the Studio.
  const gui::TextureRef red = h.ui().textures().put("rouge", solid(255, 0, 0));
  for (const bool live : {true, false}) {
    ui::PreviewTexts t;
    t.fx_ready = true;
    t.live = live;
    t.live_picture = red;
    h.frame([&](gui::Ui& ui) { ui::draw_preview(ui, free, picture, t, true); });
    // This point and the next lie two pixels inside opposite corners, so together they show that
    // the picture fills its rectangle. In the Studio the same texture is supplied but must not be
    // drawn.
    EXPECT_EQ(h.picture().pixel(22, 12)[0], live ? 255 : 0) << live;
    EXPECT_EQ(h.picture().pixel(298, 188)[0], live ? 255 : 0) << live;
    EXPECT_EQ(h.picture().pixel(10, 100)[0], 0) << live << ": the bar";
  }
}

TEST(PreviewPicture, TheShownImageSlotFollowsTheRenderersImage) {
  std::optional<ui::UiState::ShownImage> slot;
  int looked = 0;
  auto texture_of = [&](gfx::AssetId id) {
    // Counts the lookups, and the texture name below is ten times the image's index, so each
    // result shows which image it came from.
    ++looked;
    return gui::TextureRef{id.index * 10, 16, 9, true};
  };
  ui::follow_shown_image(slot, gfx::AssetId{3, 1}, texture_of);
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->texture.gl, 30u);
  // A new image: its own texture; the same again: looked up again (a remade
  // picture gets a new name); gone: the slot is emptied.
  ui::follow_shown_image(slot, gfx::AssetId{4, 1}, texture_of);
  EXPECT_EQ(slot->image, (gfx::AssetId{4, 1}));
  EXPECT_EQ(slot->texture.gl, 40u);
  ui::follow_shown_image(slot, gfx::AssetId{4, 1}, texture_of);
  // Three calls with an image make three lookups, the repeated one included. Keeping the old
  // texture for an unchanged image would leave a stale name after the picture was remade.
  EXPECT_EQ(looked, 3);
  ui::follow_shown_image(slot, std::nullopt, texture_of);
  EXPECT_FALSE(slot);
}

// The live output picture in the Live screen: a camera clears the output
// image red; the preview shows it at the output's shape between black bars.
TEST(PreviewWindow, TheLiveOutputPictureFillsItsRectangleBetweenBlackBars) {
  FxFlags fx(true, false);
  std::filesystem::remove(project::Config::path());
  Window win({1280, 720}, true);
  ecs::World& w = win.h.app().world();
  auto images = w.res_mut<gfx::Assets<gfx::RenderImage>>();
  // The image is square while the output below is declared as portrait, so the shape checked later
  // can only come from the declared size.
  gfx::Handle<gfx::RenderImage> image = images->add(gfx::RenderImage{{64, 64}, gfx::TargetFormat::Srgb8Alpha8});
  gfx::Camera cam;
  cam.target = image;
  // Without HDR and tone mapping the clear colour reaches the image unchanged, which lets the test
  // expect pure red.
  cam.hdr = false;
  cam.tonemapping = gfx::Tonemapping::None;
  cam.clear_colour = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
  w.spawn(cam, ecs::Transform{}, ecs::GlobalTransform{});
  live::OutputImage out;
  out.image = image;
  out.width = 1080;  // a portrait output
  out.height = 1920;
  w.insert_resource(std::move(out));
  for (int i = 0; i < 3; ++i) win.frame();
  ASSERT_TRUE(win.state().preview_texture);
  const ui::PanelLayout& l = win.layout();
  const gui::Rect p = l.picture;
  EXPECT_NEAR(p.width() / p.height(), 1080.0f / 1920.0f, 0.01f);
  // A portrait shape in this free area is limited by the height, so the picture takes all of it
  // and the bars fall at the sides.
  EXPECT_NEAR(p.height(), l.free.height(), 0.5f);
  EXPECT_TRUE(win.pixel_near(p.cx(), p.cy() + 40.0f, 255, 0, 0)) << "the live picture";
  EXPECT_TRUE(win.pixel_near(p.x0 - 20.0f, p.y0 + 60.0f, 0, 0, 0)) << "the bar on the left";
  EXPECT_TRUE(win.pixel_near(p.x1 + 20.0f, p.y0 + 60.0f, 0, 0, 0)) << "the bar on the right";
  // The image gone (the output window closed): the whole free area again.
  w.res_mut<live::OutputImage>()->image.reset();
  win.frame();
  win.frame();
  EXPECT_FALSE(win.state().preview_texture);
  EXPECT_EQ(win.layout().picture, win.layout().free);
}

}  // namespace
