// The stream: its crop, its settings, its pacing, its picture rows, and the
// systems in a small app stepped on a scripted clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "ecs/app.h"
#include "gfx/assets/assets.h"
#include "gfx/render/camera.h"
#include "gfx/render/readback.h"
#include "platform/spout.h"
#include "project/config.h"
#include "record/record.h"
#include "stream/stream.h"

namespace {

using stream::Stream;

TEST(StreamCrop, SubViewTable) {
  struct Row {
    float aspect;
    std::uint64_t format;
    float x, y, zoom;
    glm::vec2 full, size, offset;
  };
  const float wide = 16.0f / 9.0f;
  // Full sizes are the view at a height of 10000, so 16/9 gives 17777.8, rounded to 17778. Offsets
  // come from the unrounded width: at zoom 0.5, 17777.78 * 0.5 * 0.5 = 4444.44, where the rounded
  // width would give 4444.5. In the last row the view is only 100 wide, so the square is limited
  // by width and sits at (10000 - 100) / 2 = 4950.
  const Row rows[] = {
      // 16/9 view, 1080p: the whole view.
      {wide, 0, 0.5f, 0.5f, 1.0f, {17778, 10000}, {17778, 10000}, {0, 0}},
      // Zoom 0.5 in the middle.
      {wide, 0, 0.5f, 0.5f, 0.5f, {17778, 10000}, {8889, 5000}, {4444.44434f, 2500}},
      // Zoom 0.1 acts as 0.15.
      {wide, 0, 0.5f, 0.5f, 0.1f, {17778, 10000}, {2667, 1500}, {7555.5557f, 4250}},
      // A format above 3 is the square one; a view aspect of 0 acts as 0.01.
      {0.0f, 9, 0.5f, 0.5f, 1.0f, {100, 10000}, {100, 100}, {0, 4950}},
  };
  for (const Row& r : rows) {
    Stream s;
    s.view_aspect = r.aspect;
    s.format = r.format;
    s.crop_x = r.x;
    s.crop_y = r.y;
    s.crop_zoom = r.zoom;
    const gfx::SubView v = stream::sub_view(s);
    EXPECT_EQ(v.full_size, r.full) << r.format << " " << r.zoom;
    EXPECT_EQ(v.size, r.size) << r.format << " " << r.zoom;
    EXPECT_NEAR(v.offset.x, r.offset.x, 0.01f) << r.format << " " << r.zoom;
    EXPECT_NEAR(v.offset.y, r.offset.y, 0.01f) << r.format << " " << r.zoom;
  }
}

TEST(StreamCrop, APortraitCropSpansFromTheLeftEdgeToTheRightEdge) {
  Stream s;
  s.format = 2;  // 1080 x 1920: S = 0.5625, fw = 0.5625 / (16/9) = 0.31640625
  s.crop_x = 0.0f;
  gfx::SubView v = stream::sub_view(s);
  // The width is the fraction fw of the full view: 0.31640625 * 17777.78 = 5625.
  EXPECT_EQ(v.size, glm::vec2(5625, 10000));
  EXPECT_EQ(v.offset.x, 0.0f);
  s.crop_x = 1.0f;
  v = stream::sub_view(s);
  // The tolerance covers rounding: the unrounded right edge is 17777.78, while the full width is
  // stored as 17778.
  EXPECT_NEAR(v.offset.x + v.size.x, v.full_size.x, 1.0f);
  s.crop_x = 7.0f;  // clamped
  EXPECT_EQ(stream::sub_view(s).offset, v.offset);
}

TEST(StreamSettings, TheShareIsKelvaroUnlessARunNamesItsOwn) {
  EXPECT_EQ(stream::sender_name_for(nullptr), "kelvaro");
  EXPECT_EQ(stream::sender_name_for(""), "kelvaro");
  EXPECT_EQ(stream::sender_name_for("kelvaro-e2e-41"), "kelvaro-e2e-41");
}

TEST(StreamSettings, ReadAtTheFirstRun) {
  Stream s;
  project::Config c;
  stream::apply_settings(s, c);
  EXPECT_EQ(s.format, 0u);
  EXPECT_EQ(s.fps, 30u);
  EXPECT_FALSE(s.spout);
  EXPECT_EQ(s.crop_x, 0.5f);
  EXPECT_EQ(s.crop_y, 0.5f);
  EXPECT_EQ(s.crop_zoom, 1.0f);
  // Out-of-range settings are brought back to usable ones: format 7 becomes 3, the last format,
  // and 25 frames a second becomes 30.
  c.flux_format = 7;
  c.flux_fps = 25;
  c.spout = true;
  stream::apply_settings(s, c);
  EXPECT_EQ(s.format, 3u);
  EXPECT_EQ(s.fps, 30u);
  EXPECT_TRUE(s.spout);
  c.flux_fps = 60;
  // The three values are the crop's x, y and zoom, in that order. Until they are set, the crop
  // stays centred at full zoom, as checked above.
  c.flux_cadre = std::array<float, 3>{0.1f, 0.9f, 0.4f};
  stream::apply_settings(s, c);
  EXPECT_EQ(s.fps, 60u);
  EXPECT_EQ(s.crop_x, 0.1f);
  EXPECT_EQ(s.crop_y, 0.9f);
  EXPECT_EQ(s.crop_zoom, 0.4f);
}

TEST(StreamPacing, TheRateHoldsOnAverageAndAStallGivesNoBurst) {
  for (const std::uint32_t fps : {30u, 60u}) {
    // capture_due keeps its whole state in `next`, the time of the next capture, so the caller
    // must pass the same variable on every call.
    double next = 0.0;
    int captures = 0;
    // Ten seconds of frames at 144 a second.
    for (int i = 0; i < 1440; ++i) captures += stream::capture_due(next, i / 144.0, fps) ? 1 : 0;
    // The count shows that the grid advances by the period and not from the frame that happened to
    // capture. At 30 a second a capture is due every 4.8 frames; restarting from each capture
    // would round that up to 5 and give 288 instead of 300.
    EXPECT_NEAR(captures, 10 * static_cast<int>(fps), 2) << fps;
    // A one-second stall: one capture, then the grid starts again from it.
    const double t = 10.0 + 1.0;
    // The last frame came just before 10 s, so at 30 a second some thirty grid points were missed.
    // Only one capture is made for them, and `next` becomes 11 + 1/30, which the frame 1/144 s
    // later has not reached.
    EXPECT_TRUE(stream::capture_due(next, t, fps));
    EXPECT_FALSE(stream::capture_due(next, t + 1.0 / 144.0, fps));
    EXPECT_NEAR(next, t + 1.0 / fps, 1e-9);
  }
  double next = 0.0;
  EXPECT_TRUE(stream::capture_due(next, 0.0, 0));  // 0 a second is taken as 1
  EXPECT_FALSE(stream::capture_due(next, 0.5, 0));
  EXPECT_TRUE(stream::capture_due(next, 1.0, 0));
}

TEST(StreamPicture, RowsLeaveColumnZeroOutAndAlphaIsOpaque) {
  // 1080p: read-back rows of 1921 pixels, pictures of 7680 bytes a row.
  const std::uint32_t w = 1920, h = 1080;
  // The extra column makes a read-back row one pixel wider than a picture row, so the rows cannot
  // be copied as one block.
  std::vector<std::uint8_t> rb(std::size_t{w + 1} * h * 4, 0);
  for (std::uint32_t y = 0; y < h; ++y) {
    std::uint8_t* row = rb.data() + std::size_t{y} * (w + 1) * 4;
    row[0] = 99;  // column 0: never shown
    // The row number marks the first visible pixel, modulo 256: row 500 holds 244 and row 1079
    // holds 55. A shifted column or swapped rows would therefore show in the checks below.
    row[4] = static_cast<std::uint8_t>(y);
    // A see-through alpha in the input proves that 255 is written and not merely copied.
    row[4 + 3] = 10;
  }
  const std::vector<std::uint8_t> pic = stream::picture_of(rb, {w + 1, h}, w, h);
  ASSERT_EQ(pic.size(), std::size_t{w} * h * 4);
  for (std::uint32_t y : {0u, 1u, 500u, 1079u}) {
    EXPECT_EQ(pic[std::size_t{y} * w * 4], static_cast<std::uint8_t>(y)) << y;
    EXPECT_EQ(pic[std::size_t{y} * w * 4 + 3], 255) << y;
  }
  for (std::size_t i = 3; i < pic.size(); i += 4) ASSERT_EQ(pic[i], 255);
  // Any other size is an older format's: dropped, never cut to fit.
  EXPECT_TRUE(stream::picture_of(rb, {w + 1, h}, 1280, 720).empty());
  // Without the extra column the size does not match, even though it equals the picture's own
  // size.
  EXPECT_TRUE(stream::picture_of(rb, {w, h}, w, h).empty());
  // The stated size is right but the buffer holds only 10 bytes, so the byte count has to be
  // checked before any row is read.
  EXPECT_TRUE(stream::picture_of(std::vector<std::uint8_t>(10), {w + 1, h}, w, h).empty());
  EXPECT_TRUE(stream::picture_of(rb, {1, 0}, 0, 0).empty());
}

// The systems in a small app: no renderer, read-backs handed in by hand.
struct App {
  ecs::App app;
  // The clock handed to the stream reads this field through `this`, so an App must stay where it
  // was built: a copy or a move would leave the clock pointing at the old object.
  double now = 100.0;
  App() {
    ecs::World& w = app.world();
    w.init_resource<gfx::Assets<gfx::RenderImage>>();
    w.init_resource<record::Recorder>();
    w.messages<gfx::ReadbackComplete>();
    Stream s;
    s.loaded = true;  // no settings file
    // The process id keeps test runs going on at the same time from using the same share name.
    s.sender_name = "kelvaro-test-stream-" + std::to_string(getpid());
    s.adapter_name = [] { return std::optional<std::string>("carte de test"); };
    w.insert_resource(std::move(s));
    w.insert_resource(stream::Clock{[this] { return now; }});
    stream::add_readback_observer(app);
    // The chain runs manage before deliver, so a format change or a switched share is settled
    // before a waiting picture is handled in the same frame.
    app.add_systems(ecs::Schedule::Update, ecs::chain(ecs::system(stream::kManage, stream::manage),
                                                      ecs::system(stream::kDeliver, stream::deliver)));
    // This is an EXPECT because gtest's ASSERT macros return from the function, which a
    // constructor does not allow.
    EXPECT_TRUE(app.build().ok());
  }
  // Bypassing change detection lets the tests read and set fields without marking the resource as
  // changed.
  Stream& s() { return app.world().res_mut<Stream>().bypass_change_detection(); }
  // Time moves after the update, so the first frame runs at exactly 100.0 and `dt` is the gap
  // before the next one.
  void frame(double dt = 1.0 / 60.0) {
    app.update();
    now += dt;
  }
  // The Readback component on the camera is the sign that a copy was asked for this frame. The
  // first test guards the optional, which is empty while no camera exists.
  bool reading_back() { return s().camera && app.world().get<gfx::Readback>(*s().camera) != nullptr; }
  // A finished read-back of the stream camera, as the renderer reports it.
  void read_back(gfx::Size size, std::uint8_t value = 7) {
    // Every byte gets the same value, alpha included, so a delivered picture shows whether its
    // alpha was made opaque.
    auto rgba = std::make_shared<std::vector<std::uint8_t>>(std::size_t{size.width} * size.height * 4, value);
    // The stream camera must exist here, since its optional is dereferenced.
    app.world().trigger(gfx::ReadbackComplete{*s().camera, size, rgba, 0, 0});
  }
};

TEST(StreamSystems, AFormatChangeRebuildsCameraAndTargetInOneFrame) {
  App a;
  a.s().spout = true;
  a.s().format = 1;
  a.frame();
  ASSERT_TRUE(a.s().camera);
  const ecs::Entity first = *a.s().camera;
  const gfx::Camera* cam = a.app.world().get<gfx::Camera>(first);
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->order, -3);
  // The viewport starts at x = 1, so the picture fills columns 1 to 1280 of the 1281-wide target
  // and column 0 is left out, as picture_of expects.
  EXPECT_EQ(cam->viewport, (gfx::Viewport{1, 0, 1280, 720}));
  ASSERT_TRUE(cam->sub_view);
  EXPECT_EQ(*cam->sub_view, stream::sub_view(a.s()));
  EXPECT_NE(a.app.world().get<stream::WholeView>(first), nullptr);
  const gfx::RenderImage* img = a.app.world().res<gfx::Assets<gfx::RenderImage>>()->get(*a.s().target);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->size, (gfx::Size{1281, 720}));
  EXPECT_TRUE(a.reading_back());
  a.read_back({1281, 720});
  a.frame();
  ASSERT_TRUE(a.s().frame);
  EXPECT_EQ(a.s().frame->size(), 1280u * 720 * 4);

  // A read-back asked before the change arrives after it: dropped.
  a.s().format = 0;
  // No frame has run since the format changed, so this still names the old camera and has the old
  // size. The next frame must rebuild and drop it together.
  a.read_back({1281, 720});
  a.frame();
  EXPECT_FALSE(a.app.world().alive(first));
  ASSERT_TRUE(a.s().camera);
  EXPECT_NE(*a.s().camera, first);
  EXPECT_EQ(a.s().width, 1920u);
  EXPECT_EQ(a.app.world().res<gfx::Assets<gfx::RenderImage>>()->get(*a.s().target)->size, (gfx::Size{1921, 1080}));
  EXPECT_FALSE(a.s().frame);  // empty until the first new picture
  // A second frame without a read-back shows that the old picture does not turn up late either.
  a.frame();
  EXPECT_FALSE(a.s().frame);
  a.read_back({1921, 1080});
  a.frame();
  ASSERT_TRUE(a.s().frame);
  EXPECT_EQ(a.s().frame->size(), 1920u * 1080 * 4);
}

TEST(StreamSystems, TheRecorderKeepsTheCameraAndCapturingReadsBackWithoutASender) {
  App a;
  a.frame();
  EXPECT_FALSE(a.s().camera);  // nothing needs it
  a.app.world().res_mut<record::Recorder>()->state = record::RecState::Armed;
  for (int i = 0; i < 5; ++i) a.frame();
  EXPECT_TRUE(a.s().camera);
  EXPECT_FALSE(a.reading_back());  // armed: drawn, never copied back
  a.app.world().res_mut<record::Recorder>()->state = record::RecState::Capturing;
  // This counts the frames that end with a copy asked for. At 30 a second on a 60 Hz clock that is
  // every other frame, so a request left on the camera would count close to 60.
  int due = 0;
  for (int i = 0; i < 60; ++i) {  // one second at 60 frames a second
    a.frame();
    due += a.reading_back() ? 1 : 0;
    if (a.reading_back()) a.read_back({1921, 1080});
  }
  EXPECT_NEAR(due, 30, 1);
  EXPECT_FALSE(a.s().sender);
  EXPECT_TRUE(a.s().frame);
  // Once nothing needs the stream, the camera, the target and the last picture all go in one
  // frame.
  a.app.world().res_mut<record::Recorder>()->state = record::RecState::Idle;
  a.frame();
  EXPECT_FALSE(a.s().camera);
  EXPECT_FALSE(a.s().target);
  EXPECT_FALSE(a.s().frame);
}

TEST(StreamSystems, TheShareSendsEachPictureAndARefusalIsSaidOnceUntilSwitchedAgain) {
  App a;
  a.s().spout = true;
  a.s().format = 3;
  a.frame();
  ASSERT_TRUE(a.s().sender);
  EXPECT_FALSE(a.s().error);
  platform::SpoutReader reader(a.s().sender_name);
  // Format 3 is 1080 x 1080, so its read-back is 1081 wide. The value 40 also fills alpha, which
  // the reader must nevertheless see as 255.
  a.read_back({1081, 1080}, 40);
  a.frame();
  auto f = reader.read();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->width, 1080u);
  EXPECT_EQ(f->height, 1080u);
  EXPECT_EQ(f->rgba[0], 40);
  EXPECT_EQ(f->rgba[3], 255);

  // Off: the share goes.
  a.s().spout = false;
  a.frame();
  EXPECT_FALSE(a.s().sender);
  EXPECT_FALSE(reader.present());

  // Another sender holds the name: one error, no new attempt while on.
  platform::SpoutSender* other = platform::spout_sender_create(a.s().sender_name.c_str(), "");
  ASSERT_NE(other, nullptr);
  a.s().spout = true;
  a.frame();
  ASSERT_TRUE(a.s().error);
  EXPECT_EQ(*a.s().error, "Mémoire partagée indisponible");
  // With the name free again a retry would succeed, so a sender still missing after the next frame
  // proves that none was made.
  platform::spout_sender_destroy(other);
  a.frame();
  EXPECT_FALSE(a.s().sender);  // no retry while it stays on
  EXPECT_TRUE(a.s().error);
  // Switching off clears the error and allows one new attempt the next time the share is switched
  // on.
  a.s().spout = false;
  a.frame();
  EXPECT_FALSE(a.s().error);
  a.s().spout = true;
  a.frame();
  EXPECT_TRUE(a.s().sender);  // tried again, once
  EXPECT_FALSE(a.s().error);
}

TEST(StreamSystems, AnUnchangedCropIsNotWrittenAgain) {
  App a;
  a.s().spout = true;
  a.frame();
  // The camera is created and settled by these two frames, so the tick taken below is that of a
  // camera already at rest.
  a.frame();
  const ecs::Entity cam = *a.s().camera;
  const auto before = a.app.world().ticks<gfx::Camera>(cam);
  a.frame();
  a.frame();
  EXPECT_EQ(a.app.world().ticks<gfx::Camera>(cam)->changed, before->changed);
  // The same entity is looked up after the change, so a new crop must be written onto the existing
  // camera, unlike a new format, which replaces it.
  a.s().crop_zoom = 0.5f;
  a.frame();
  EXPECT_NE(a.app.world().ticks<gfx::Camera>(cam)->changed, before->changed);
  EXPECT_EQ(*a.app.world().get<gfx::Camera>(cam)->sub_view, stream::sub_view(a.s()));
}

}  // namespace
