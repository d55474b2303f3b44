// The LIVE section of the right panel (screens, full-screen button, the
// frame share's switch and status) and the recordings window, over a show,
// a stream and a recorder made by the test, fake displays and a recordings
// folder the test fills.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "fixture.h"
#include "i18n/i18n.h"
#include "live/live.h"
#include "platform/spout.h"
#include "project/config.h"
#include "record/record.h"
#include "stream/stream.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "ui/apprentissage/rules.h"
#include "ui/apprentissage/window.h"
#include "ui/elements/look.h"
#include "ui/panneau_live/live_section.h"
#include "ui/panneau_live/recordings.h"
#include "ui/state/action.h"

namespace {

namespace fs = std::filesystem;
namespace pl = ui::panneau_live;
using gui::testing::Harness;

using panneau_live_testing::text_shape;
using panneau_live_testing::tr;

// rfind with position 0 is a prefix test. It serves where the end of the text varies, above all to
// prove absence: no text starting with "Écran" rules out every numbered screen name at once.
bool text_starting(const Harness& h, const std::string& start) {
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text.rfind(start, 0) == 0) return true;
  return false;
}

// The fill painted under a point (the last filled rectangle holding it).
std::optional<gui::Colour> fill_at(const Harness& h, gui::Rect r) {
  // The corners are compared exactly, so the rect has to come from the frame now in the record.
  // Each match overwrites the one before, and no match gives nullopt, which fails a comparison
  // with a colour.
  std::optional<gui::Colour> c;
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::RectFilled && s.points.size() == 2 && s.points[0].x == r.x0 &&
        s.points[0].y == r.y0 && s.points[1].x == r.x1 && s.points[1].y == r.y1)
      c = s.colour;
  return c;
}

// Runs the LIVE section inside a right panel 400 wide, over state the test can set and read
// between frames. The body captures this, so a Section must not move once frames run.
struct Section {
  Harness h{{440, 900}};
  ui::UiState state;
  live::Live live;
  stream::Stream stream;
  record::Recorder rec = record::Recorder::from_settings(project::Config{});
  std::vector<gfx::Monitor> monitors{{0, {2560, 1440}}, {1, {1920, 1080}}};
  // A click is reported in a single frame, while the helpers run more frames after it. Reading
  // last could miss it, so any gathers the flags over the life of the Section.
  pl::SectionReport last, any;  // this frame's report; any frame's
  bool learning = false;

  Section() {
    // The tests share one settings file, so one left by an earlier test is removed before this one
    // reads or writes it. The error_code form keeps a missing file from throwing.
    std::error_code ec;
    fs::remove(project::Config::path(), ec);
  }
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      // The learn view is published in every frame, ahead of the panel, so that a change of
      // learning takes effect from the next frame on.
      ui::apprentissage::LearnView v;
      if (learning) v.mode = midi::Learn::Keyboard;
      ui::apprentissage::publish_view(ui, v);
      gui::PanelSpec spec{gui::Side::Right, "panneau_droit", 400.0f, 400.0f, 400.0f, false, gui::Colour(18, 18, 20),
                          gui::Vec2{10.0f, 10.0f}, std::nullopt};
      gui::panel(ui, spec, [&] {
        pl::SectionInputs in{state};
        in.live = &live;
        in.stream = &stream;
        in.recorder = &rec;
        in.monitors = monitors;
        last = pl::live_section(ui, in);
        any.live |= last.live;
        any.stream |= last.stream;
        any.recorder |= last.recorder;
      });
    };
  }
  void frames(int n = 1) { h.frames(n, body()); }
  // Gives the rect by value because the next frame rebuilds the record and a kept pointer would
  // dangle. An unknown label fails the test but still gives an empty rect, so the caller carries
  // on.
  gui::Rect rect_of(const std::string& label) {
    frames(2);
    const gui::WidgetRecord* w = h.record().find(label);
    EXPECT_TRUE(w) << label;
    return w ? w->rect : gui::Rect{};
  }
  void click(const std::string& label) {
    const gui::Rect r = rect_of(label);
    h.click(r);
    frames(1);
  }
  // The share's switch (the row's only switch).
  void click_switch() {
    frames(2);
    // The switch has no label to search by, so it is found by its kind. Its rect is copied before
    // the click, which may rebuild the record.
    const gui::WidgetRecord* sw = nullptr;
    for (const auto& w : h.record().widgets())
      if (w.kind == "switch") sw = &w;
    ASSERT_TRUE(sw);
    const gui::Rect r = sw->rect;
    h.click(r);
    frames(1);
  }
  // Looks through the queued actions, which this fixture does not clear: a test that wants to tie
  // the request to its click checks for false first.
  bool fullscreen_asked() const {
    for (const ui::Action& a : state.actions)
      if (a.tag == ui::Action::FullscreenOutput) return true;
    return false;
  }
};

TEST(LiveSection, ScreensAreNamedInOrderAndTheLastIsChosenAtStart) {
  // The names follow the position in the list: the first is the main screen and the others count
  // from 2. The third is upright, which shows that the size is written width first.
  const std::vector<gfx::Monitor> m{{0, {2560, 1440}}, {1, {1920, 1080}}, {2, {1080, 1920}}};
  const std::vector<pl::ScreenEntry> e = pl::screen_names(m);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].name, tr("Écran principal"));
  EXPECT_EQ(e[1].name, "Écran 2");
  EXPECT_EQ(e[2].name, "Écran 3");
  EXPECT_EQ(e[2].size, "1080 \xc3\x97 1920");
  // The chosen screen kept valid: none, a listed one, an unplugged one, no screen.
  struct Row {
    // chosen and expected are monitor ids, and changed is what the call gives back. Id 5 is not in
    // the list, so it falls back to the last, 2. With no screens a choice of 1 is dropped and
    // counts as a change, while no choice stays none and does not.
    std::optional<int> chosen;
    std::vector<gfx::Monitor> monitors;
    std::optional<int> expected;
    bool changed;
  } rows[] = {
      {std::nullopt, m, 2, true},
      {0, m, 0, false},
      {5, m, 2, true},
      {1, {}, std::nullopt, true},
      {std::nullopt, {}, std::nullopt, false},
  };
  for (Row& r : rows) {
    // The call edits the choice in place, so it works on a copy and the row keeps its input.
    std::optional<int> c = r.chosen;
    EXPECT_EQ(pl::keep_chosen_screen(c, pl::screen_names(r.monitors)), r.changed);
    EXPECT_EQ(c, r.expected);
  }
}

TEST(LiveSection, TheCardShowsTheSecondScreenAndAPickOpensTheWindowOnTheFirst) {
  Section s;
  ASSERT_TRUE(s.h.ok());
  s.frames(2);
  // Nothing was chosen, so the first frames settle on the last of the two displays, id 1.
  EXPECT_EQ(s.live.output_monitor, std::optional<int>(1));
  ASSERT_TRUE(text_shape(s.h, "Écran 2"));
  ASSERT_TRUE(text_shape(s.h, "1920 \xc3\x97 1080"));
  // The card's pop-up: one row per screen, the chosen one selected.
  s.click("Écran 2");
  s.frames(1);
  const gui::WidgetRecord* first = s.h.record().find(tr("Écran principal") + "  \xc2\xb7  2560 \xc3\x97 1440");
  ASSERT_TRUE(first);
  const gui::Rect row = first->rect;
  s.h.click(row);
  s.frames(1);
  EXPECT_EQ(s.live.output_monitor, std::optional<int>(0));
  // Read from any, not last: the pick's frame is already past.
  EXPECT_TRUE(s.any.live);
  EXPECT_TRUE(text_shape(s.h, tr("Écran principal")));
  // "Plein écran" queues the output window's command, which opens it on the chosen display.
  EXPECT_FALSE(s.fullscreen_asked());
  s.click(tr("Plein écran"));
  EXPECT_TRUE(s.fullscreen_asked());
}

TEST(LiveSection, WithoutAScreenTheCardShowsItsIconOnly) {
  Section s;
  s.monitors.clear();
  // An id that no display has: with the list empty the section must clear it, and the button must
  // still queue its command without a chosen screen.
  s.live.output_monitor = 3;
  s.frames(2);
  EXPECT_EQ(s.live.output_monitor, std::nullopt);
  EXPECT_FALSE(text_starting(s.h, "Écran"));
  s.click(tr("Plein écran"));
  EXPECT_TRUE(s.fullscreen_asked());
}

TEST(LiveSection, TheFullScreenButtonReadsFermerOnRedWhileTheWindowIsOpen) {
  Section s;
  // The button turns on whether a window id is present, which is why resetting it below brings
  // back the other label and colours.
  s.live.output_window = 7;
  const gui::Rect r = s.rect_of(tr("Fermer"));
  EXPECT_EQ(fill_at(s.h, r), std::optional<gui::Colour>(ui::elements::kRed));
  EXPECT_TRUE(text_shape(s.h, tr("Fermer")));
  EXPECT_EQ(text_shape(s.h, tr("Fermer"))->colour, gui::Colour(255, 255, 255));
  s.live.output_window.reset();  // closed from outside: the show cleared it
  const gui::Rect back = s.rect_of(tr("Plein écran"));
  EXPECT_EQ(fill_at(s.h, back), std::optional<gui::Colour>(ui::elements::kAccent));
  EXPECT_EQ(text_shape(s.h, tr("Plein écran"))->colour, ui::elements::kInk);
  // Its tooltip, and in learn mode its path.
  s.h.move(back.cx(), back.cy());
  s.frames(2);
  EXPECT_TRUE(text_shape(s.h, tr("Sortie plein écran (F)")));
  s.learning = true;
  s.frames(2);
  // In learn mode the click has to yield the control's path. take_chosen then hands that path
  // over.
  s.h.click(back);
  s.frames(1);
  EXPECT_EQ(ui::apprentissage::take_chosen(s.h.ui()), std::optional<std::string>("action/plein_ecran"));
}

TEST(LiveSection, ThePreparationPill) {
  // The pill counts the scenes done out of the total: 5 scenes less the current one less those
  // queued. With 4 queued that is 5 - 1 - 4 = 0, with none queued 5 - 1 - 0 = 4. Outside the tour
  // phase there is no pill, even with the same scenes.
  struct Row {
    std::uint8_t phase;
    std::size_t queued;
    const char* text;  // none: no pill
  } rows[] = {{live::PHASE_TOUR, 4, "Préparation 0/5"},
              {live::PHASE_TOUR, 0, "Préparation 4/5"},
              {live::PHASE_SHOW, 0, nullptr}};
  for (const Row& r : rows) {
    Section s;
    s.live.scenes = {"a", "b", "c", "d", "e"};
    s.live.phase = r.phase;
    s.live.warmup.assign(r.queued, 0);
    s.frames(2);
    EXPECT_TRUE(text_shape(s.h, "LIVE"));
    if (r.text)
      EXPECT_TRUE(text_shape(s.h, r.text)) << r.text;
    else
      EXPECT_FALSE(text_starting(s.h, "Préparation"));
  }
}

TEST(LiveSection, TheShareSwitchWritesTheSettingsOnceAndTheStatusFollowsTheSender) {
  Section s;
  // Known values for the three stream settings, so the file can be checked against them: turning
  // the switch saves the format, rate and framing along with the share itself.
  s.stream.format = 0;
  s.stream.fps = 60;
  s.stream.crop_zoom = 0.5f;
  s.click_switch();
  EXPECT_TRUE(s.stream.spout);
  EXPECT_TRUE(s.any.stream);
  EXPECT_FALSE(s.any.recorder);
  const project::Config c = project::Config::load();
  EXPECT_TRUE(c.spout);
  EXPECT_EQ(c.flux_format, std::optional<std::uint64_t>(0));
  EXPECT_EQ(c.flux_fps, std::optional<std::uint32_t>(60));
  ASSERT_TRUE(c.flux_cadre);
  // The third number of the saved framing is the zoom.
  EXPECT_FLOAT_EQ((*c.flux_cadre)[2], 0.5f);
  // Written once: later frames leave the file alone; no sender yet, no line.
  fs::remove(project::Config::path());
  s.frames(3);
  EXPECT_FALSE(fs::exists(project::Config::path()));
  EXPECT_FALSE(text_starting(s.h, "Flux"));
  EXPECT_TRUE(s.h.record().find(tr("Diffuser vers OBS : comment faire ?")));
  // A sender at format 0, then a format past the table.
  const std::string name = "kelvaro_essai_section_" + std::to_string(::getpid());
  s.stream.sender_name = "kelvaro";
  s.stream.sender.reset(platform::spout_sender_create(name.c_str(), "essai"));
  ASSERT_TRUE(s.stream.sender);
  s.frames(1);
  const gui::ShapeRecord* line = text_shape(s.h, "Flux · « kelvaro » · 1920 \xc3\x97 1080");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->colour, ui::elements::kAccent);
  // An index the table does not have must not break the line: it falls back to 1080 × 1080.
  s.stream.format = 7;
  s.frames(1);
  EXPECT_TRUE(text_shape(s.h, "Flux · « kelvaro » · 1080 \xc3\x97 1080"));
  // A failure while wanted is said in light orange.
  s.stream.error = "pas de mémoire";
  s.frames(1);
  const gui::ShapeRecord* failed = text_shape(s.h, "Flux indisponible : pas de mémoire");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->colour, ui::elements::kWarning);
  s.stream.sender.reset();
}

TEST(LiveSection, TurningTheShareOffClosesAnIdleRecordModeOnly) {
  // Turning the share off ends record mode when the recorder is idle. An armed or capturing
  // recorder keeps its mode, so a take under way is not cut off from its controls.
  struct Row {
    record::RecState state;
    bool mode_after;
  } rows[] = {{record::RecState::Idle, false}, {record::RecState::Capturing, true}, {record::RecState::Armed, true}};
  for (const Row& r : rows) {
    Section s;
    s.stream.spout = true;
    s.rec.record_mode = true;
    s.rec.state = r.state;
    s.rec.keep_analysis = true;
    s.click_switch();
    EXPECT_FALSE(s.stream.spout);
    EXPECT_EQ(s.rec.record_mode, r.mode_after);
    // The recorder is reported as changed exactly when its mode was closed, so the two
    // expectations are opposites.
    EXPECT_EQ(s.any.recorder, !r.mode_after);
    const project::Config c = project::Config::load();
    EXPECT_FALSE(c.spout);
    // The record settings are checked just for the row that closes the mode. keep_analysis was set
    // to true so that its saved value differs from an unset one.
    if (!r.mode_after) {
      EXPECT_FALSE(c.enr_mode);
      EXPECT_EQ(c.enr_analyse, std::optional<bool>(true));
    }
    EXPECT_FALSE(s.h.record().find(tr("Diffuser vers OBS : comment faire ?")));
  }
}

TEST(LiveSection, TheHelpLinkRaisesTheOneShotRequest) {
  Section s;
  s.stream.spout = true;
  s.click(tr("Diffuser vers OBS : comment faire ?"));
  // remove both reads the request and takes it out of the memory, so a second read would find
  // none.
  EXPECT_EQ(s.h.ui().memory().remove<bool>(ui::elements::obs_help_request_id()), std::optional<bool>(true));
}

// --- the recordings window ---------------------------------------------------------------

gfx::Image filled(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Four bytes a pixel with alpha at 255, so the colour read back from a written PNG can be
  // compared exactly.
  gfx::Image img(w, h);
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
    img.rgba[i] = r;
    img.rgba[i + 1] = g;
    img.rgba[i + 2] = b;
    img.rgba[i + 3] = 255;
  }
  return img;
}

// Two real recordings of different sizes and names the listing must pass over: an earlier
// comparison, an extension in capitals, a bare ".png", which the path library takes as a stem
// without extension, and a video. The video shares the second recording's stem, so that row alone
// has one to open.
struct Folder {
  testing_support::TempDir tmp;
  // tmp has to stay declared above: members are built in order, and dir, first and second all
  // derive from its path.
  fs::path dir = tmp.path();
  fs::path first = dir / "2025-03-01 20-00-00.png";
  fs::path second = dir / "2025-03-02 21-30-00.png";
  Folder() {
    EXPECT_TRUE(gfx::write_png(first, filled(1200, 300, 200, 10, 10)).ok());
    EXPECT_TRUE(gfx::write_png(second, filled(1000, 280, 10, 200, 10)).ok());
    EXPECT_TRUE(gfx::write_png(dir / "comparaison 2025-03-01 20-00-00 + x.png", filled(4, 4, 0, 0, 0)).ok());
    std::ofstream(dir / "notes.PNG") << "x";
    std::ofstream(dir / ".png") << "x";
    std::ofstream(dir / "2025-03-02 21-30-00.mp4") << "x";
  }
};

TEST(Recordings, TheListingIsNewestFirstWithoutComparisonsOrOtherNames) {
  Folder f;
  EXPECT_EQ(pl::list_recordings(f.dir), (std::vector<fs::path>{f.second, f.first}));
  // A folder that does not exist gives an empty list rather than an error.
  EXPECT_TRUE(pl::list_recordings(f.dir / "absent").empty());
}

// At most two stay ticked. A, B then C leaves B and C; ticking C again adds no duplicate, and
// unticking B leaves C.
TEST(Recordings, ATickPastTwoDropsTheFirst) {
  pl::Ticked t;
  pl::set_ticked(t, "A", true);
  pl::set_ticked(t, "B", true);
  pl::set_ticked(t, "C", true);
  EXPECT_EQ(t, (pl::Ticked{"B", "C"}));
  pl::set_ticked(t, "C", true);
  EXPECT_EQ(t, (pl::Ticked{"B", "C"}));
  pl::set_ticked(t, "B", false);
  EXPECT_EQ(t, (pl::Ticked{"C"}));
}

TEST(Recordings, TheComparisonStacksTheEarlierOnTop) {
  Folder f;
  // Given in either order, the earlier recording goes on top.
  core::Result<fs::path> made = pl::compare_recordings(f.second, f.first, f.dir);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->filename(), "comparaison 2025-03-01 20-00-00 + 2025-03-02 21-30-00.png");
  core::Result<gfx::Image> img = gfx::read_image(*made);
  ASSERT_TRUE(img);
  // The width is the larger of the two, 1200. The height is 300 + 8 + 280 = 588, the 8 being the
  // gap between the pictures.
  EXPECT_EQ(img->width, 1200u);
  EXPECT_EQ(img->height, 588u);
  auto px = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = img->pixel(x, y);
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // The first picture fills rows 0 to 299 and the gap rows 300 to 307, so the second starts at row
  // 308 and ends at 587. The points checked sit on these borders to catch a shift by one pixel.
  EXPECT_EQ(px(1199, 299), (std::vector<int>{200, 10, 10}));
  EXPECT_EQ(px(600, 303), (std::vector<int>{60, 62, 68}));  // the gap
  EXPECT_EQ(px(0, 307), (std::vector<int>{60, 62, 68}));
  EXPECT_EQ(px(0, 308), (std::vector<int>{10, 200, 10}));
  EXPECT_EQ(px(999, 587), (std::vector<int>{10, 200, 10}));
  // The lower picture is 1000 wide, so column 1000 is the first past it and holds the same grey as
  // the gap.
  EXPECT_EQ(px(1000, 400), (std::vector<int>{60, 62, 68}));  // right of the narrower one
  // The errors: a picture that is not one, a header past the limits, an unwritable folder.
  std::ofstream(f.dir / "2025-01-01 00-00-00.png") << "pas une image";
  EXPECT_FALSE(pl::compare_recordings(f.dir / "2025-01-01 00-00-00.png", f.first, f.dir));
  {
    // A PNG header that claims 100,000 x 100,000.
    const unsigned char png[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0, 1, 0x86, 0xa0, 0, 1, 0x86, 0xa0, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    // Just the signature and the header are written, with no pixel data. Each side is 0x000186a0,
    // that is 100,000.
    std::ofstream(f.dir / "2025-01-02 00-00-00.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    // Such a picture would take 40 GB at four bytes a pixel. The call has to come back with an
    // error that carries a message.
    core::Result<fs::path> huge = pl::compare_recordings(f.dir / "2025-01-02 00-00-00.png", f.first, f.dir);
    ASSERT_FALSE(huge);
    EXPECT_FALSE(huge.error().empty());
  }
  // Both sources are good here, so the failure comes from the target: neither of the two folder
  // levels exists.
  EXPECT_FALSE(pl::compare_recordings(f.first, f.second, f.dir / "absent" / "plus"));
}

// Runs the recordings window over a Folder. The window is open while rec.comparison holds a list,
// and that list is also the set of ticked recordings, so the constructor opens it with nothing
// ticked.
struct Window {
  Harness h{{700, 800}};
  record::Recorder rec = record::Recorder::from_settings(project::Config{});
  Folder f;
  std::vector<fs::path> opened;
  Window() {
    rec.tools.recordings = f.dir;
    rec.comparison = std::vector<fs::path>{};
  }
  Harness::Body body() {
    return [this](gui::Ui& ui) { pl::recordings_window(ui, rec); };
  }
  void frames(int n = 1) { h.frames(n, body()); }
  // Copies the records out, so that the rects stay usable after later frames have rebuilt the
  // record.
  std::vector<gui::WidgetRecord> kind(const std::string& k) {
    std::vector<gui::WidgetRecord> out;
    for (const auto& w : h.record().widgets())
      if (w.kind == k) out.push_back(w);
    return out;
  }
};

TEST(RecordingsWindow, RowsTicksAndTheComparison) {
  Window w;
  ASSERT_TRUE(w.h.ok());
  w.frames(4);
  ASSERT_TRUE(w.h.record().find(tr("Enregistrements")));
  // Rows newest first; the first has its video, the second not.
  const gui::ShapeRecord* a = text_shape(w.h, "2025-03-02 21-30-00");
  const gui::ShapeRecord* b = text_shape(w.h, "2025-03-01 20-00-00");
  ASSERT_TRUE(a && b);
  EXPECT_LT(a->rect.y0, b->rect.y0);
  std::vector<gui::WidgetRecord> videos;
  for (const auto& x : w.h.record().widgets())
    if (x.label == tr("Vidéo")) videos.push_back(x);
  ASSERT_EQ(videos.size(), 2u);
  // The videos come in row order: the newest recording is the one with an mp4 next to it.
  EXPECT_TRUE(videos[0].enabled);
  EXPECT_FALSE(videos[1].enabled);
  // The compare button waits for two ticks.
  const gui::WidgetRecord* compare = w.h.record().find(tr("Comparer les deux cochés"));
  ASSERT_TRUE(compare);
  EXPECT_FALSE(compare->enabled);
  std::vector<gui::WidgetRecord> boxes = w.kind("checkbox");
  ASSERT_EQ(boxes.size(), 2u);
  // a points into the current record, so this check has to stay ahead of the clicks and frames
  // below.
  EXPECT_GE(a->rect.x0, boxes[0].rect.x1) << "the name stands after its box";
  w.h.click(boxes[0].rect);
  w.frames(1);
  w.h.click(boxes[1].rect);
  w.frames(2);
  panneau_live_testing::keep_picture(w.h, "live-enregistrements");
  ASSERT_EQ(w.rec.comparison->size(), 2u);
  compare = w.h.record().find(tr("Comparer les deux cochés"));
  ASSERT_TRUE(compare && compare->enabled);
  const gui::Rect c = compare->rect;
  w.h.click(c);
  // The worker writes the picture; a later frame takes its answer and the
  // button is offered again (the frame right after the click may still offer
  // it, before the work started: the picture is waited for too).
  const fs::path picture = w.f.dir / "comparaison 2025-03-01 20-00-00 + 2025-03-02 21-30-00.png";
  EXPECT_TRUE(testing_support::eventually([&] {
    w.frames(1);
    const gui::WidgetRecord* b = w.h.record().find(tr("Comparer les deux cochés"));
    return b && b->enabled && fs::exists(picture);
  }, std::chrono::minutes(2)));
  // A comparison that works leaves no outcome on the recorder; a failed one sets an error there.
  EXPECT_TRUE(w.rec.outcome.is_none());
  // The comparison picture is not listed, even after the window opens again.
  w.rec.comparison.reset();
  w.frames(2);
  w.rec.comparison = std::vector<fs::path>{};
  w.frames(2);
  EXPECT_EQ(w.kind("checkbox").size(), 2u);
}

TEST(RecordingsWindow, AFailedComparisonIsTheRecordersError) {
  Window w;
  // Overwritten with text before the first frame: the name still counts as a recording, but the
  // picture cannot be read. Both ticks are set directly, so the button can be clicked at once.
  std::ofstream(w.f.first, std::ios::trunc) << "abîmée";
  w.rec.comparison = std::vector<fs::path>{w.f.first, w.f.second};
  w.frames(4);  // the window sized to its content
  const gui::WidgetRecord* compare = w.h.record().find(tr("Comparer les deux cochés"));
  ASSERT_TRUE(compare);
  const gui::Rect c = compare->rect;
  w.h.click(c);
  // The work ends outside the frames, so each try draws one to let the window take the answer, for
  // up to two minutes.
  EXPECT_TRUE(testing_support::eventually([&] {
    w.frames(1);
    return w.rec.outcome.is_error();
  }, std::chrono::minutes(2)));
  EXPECT_FALSE(w.rec.outcome.error.empty());
  // The failure leaves the window open and its list in place.
  EXPECT_TRUE(w.rec.comparison.has_value());
}

TEST(RecordingsWindow, TheFolderIsReadOnlyWhenTheWindowOpens) {
  Window w;
  w.frames(2);
  EXPECT_EQ(w.kind("checkbox").size(), 2u);
  // A recording finished while the window stays open is listed only once it opens again.
  ASSERT_TRUE(gfx::write_png(w.f.dir / "2025-03-03 10-00-00.png", filled(4, 4, 1, 1, 1)).ok());
  w.frames(2);
  EXPECT_EQ(w.kind("checkbox").size(), 2u);
  w.rec.comparison.reset();
  // This frame has to run with the list unset. Without it the window would never be drawn closed,
  // and could not tell a reopening from a list that was merely emptied.
  w.frames(1);
  w.rec.comparison = std::vector<fs::path>{};
  w.frames(2);
  EXPECT_EQ(w.kind("checkbox").size(), 3u);
}

TEST(RecordingsWindow, AnEmptyFolderShowsTheHintAndEscapeOrCloseDropTheList) {
  // A fresh Window for each way of closing, since the first one drops the list. The folder "vide"
  // is never created, so a missing folder shows the same hint as an empty one.
  for (bool escape : {true, false}) {
    Window w;
    w.rec.tools.recordings = w.f.dir / "vide";
    w.frames(4);  // the window sized to its content
    EXPECT_TRUE(text_shape(w.h, tr("Aucun enregistrement pour l'instant.")));
    if (escape) {
      w.h.key(SDLK_ESCAPE);
    } else {
      // The close button at the title bar's right end.
      const gui::WidgetRecord* win = w.h.record().find(tr("Enregistrements"));
      ASSERT_TRUE(win && win->kind == "window");
      const gui::Rect r = win->rect;
      // Aims by offset from the window's corner, 12 left of the right edge and 9 below the top, so
      // a change to the title bar's layout can make this click miss.
      w.h.click_at(r.x1 - 12, r.y0 + 9);
    }
    w.frames(1);
    EXPECT_FALSE(w.rec.comparison.has_value()) << escape;
  }
}

TEST(RecordingsWindow, ANameThatIsNotUtf8IsShownWithReplacements) {
  Window w;
  // The bytes 0xff and 0xfe never occur in UTF-8. Each one becomes its own U+FFFD, so two
  // replacement marks are expected after the date.
  const fs::path odd = w.f.dir / fs::path(std::string("2025-04-01 \xff\xfe.png"));
  ASSERT_TRUE(gfx::write_png(odd, filled(4, 4, 1, 1, 1)).ok());
  w.frames(3);
  EXPECT_TRUE(text_shape(w.h, "2025-04-01 \xef\xbf\xbd\xef\xbf\xbd"));
  // The odd name must not upset the drawing either: no bad vertex may come out of the frames.
  EXPECT_EQ(w.h.bad_vertices(), 0u);
}

}  // namespace
