// The record corner's parts: the compact button, the badge and the record
// mode bar over the record bar's logic.
#include <gtest/gtest.h>

#include <string>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "project/config.h"
#include "record/record.h"
#include "stream/stream.h"
#include "ui/panneau_live/recording.h"
#include "fixture.h"

namespace {

namespace pl = ui::panneau_live;
// The tests hand this red to the panel and to the compact button, and the badge test expects the
// dot in this same red scaled by 0.7.
constexpr gui::Colour kRed{255, 70, 70};

// Draws the record mode panel at a fixed spot, over a recorder built from default settings. The
// body captures this, so a Bar has to stay where it is while frames run.
struct Bar {
  gui::testing::Harness h{{900, 400}};
  record::Recorder rec = record::Recorder::from_settings(project::Config{});
  stream::Stream stream;
  bool with_stream = true;
  gui::testing::Harness::Body body() {
    return [this](gui::Ui& ui) {
      gui::area(ui, gui::Id::of("essai"), {20.0f, 20.0f}, gui::Layer::Middle,
                [&] { record::mode_panel(ui, rec, with_stream ? &stream : nullptr, kRed); });
    };
  }
  void frames(int n = 1) { h.frames(n, body()); }
  const gui::WidgetRecord* button(const std::string& label) const { return h.record().find(label); }
  // Runs frames first so the record holds the label's current rect, then one more after the click
  // so the checks see its effect. A missing label ends this helper alone: the calling test goes
  // on.
  void click(const std::string& label) {
    frames(2);
    const gui::WidgetRecord* b = button(label);
    ASSERT_TRUE(b) << label;
    h.click(b->rect);
    frames(1);
  }
  // Hovers an item and returns whether its tooltip shows `text`.
  bool tooltip(const std::string& item, const std::string& text) {
    // The item's rect must come from a drawn frame before the pointer can move onto it, and the
    // tooltip is then looked up by its text as a record entry. A missing item gives false, like a
    // missing tooltip.
    frames(1);
    const gui::WidgetRecord* b = button(item);
    if (!b) return false;
    h.move(b->rect.cx(), b->rect.cy());
    frames(2);
    return h.record().find(text) != nullptr;
  }
};

TEST(RecordPrep, TheCompactButtonAndTheBadge) {
  gui::testing::Harness h({600, 200});
  record::Recorder rec;
  bool clicked = false;
  auto body = [&](gui::Ui& ui) {
    gui::area(ui, gui::Id::of("essai"), {10.0f, 10.0f}, gui::Layer::Middle, [&] {
      // The body runs once per frame and the click is reported by one of them, so the results are
      // or-ed: a later false must not erase the true.
      clicked |= pl::recording_prep(ui, rec, kRed);
      pl::broadcast_badge(ui, 200.0f);
    });
  };
  h.frames(2, body);
  const gui::WidgetRecord* b = h.record().find(std::string(i18n::tr("Enregistrement")));
  ASSERT_TRUE(b);
  EXPECT_FLOAT_EQ(b->rect.width(), 140.0f);
  EXPECT_FLOAT_EQ(b->rect.height(), 28.0f);
  bool dot = false;
  // The dot is picked out by its radius of 4.5; without such a circle the flag stays false and the
  // test fails.
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::CircleFilled && s.radius == 4.5f) dot = s.colour == kRed.scaled(0.7f);
  EXPECT_TRUE(dot);
  const gui::WidgetRecord* badge = h.record().find(std::string(i18n::tr("Diffusion en cours")));
  ASSERT_TRUE(badge);
  EXPECT_FLOAT_EQ(badge->rect.height(), 18.0f);
  const gui::Rect button = b->rect;  // the record is rebuilt by every frame
  h.move(button.cx(), button.cy());
  h.frames(2, body);
  EXPECT_TRUE(h.record().find(std::string(i18n::tr("Préparer un enregistrement"))));
  // No h.frames follows, so the check counts on h.click running the body itself.
  h.click(button);
  EXPECT_TRUE(clicked);
}

TEST(RecordModeBar, RecordButtonByState) {
  // One state of the recorder, the label the button then shows and whether a click sets
  // rec.toggle. For 3723 seconds the label reads 1:02:03, as 3600 + 2 × 60 + 3.
  struct Row {
    record::RecState state;
    float elapsed;
    std::string label;
    bool toggles;
  };
  const Row rows[] = {
      {record::RecState::Idle, 0.0f, std::string(i18n::tr("Enregistrer")), true},
      {record::RecState::Armed, 0.0f, std::string(i18n::tr("Armé")), true},
      {record::RecState::Capturing, 3723.0f, "REC 1:02:03", true},
      {record::RecState::Finishing, 0.0f, std::string(i18n::tr("Écriture…")), false},
  };
  for (const Row& r : rows) {
    // A fresh Bar per row, so a toggle set by one state cannot pass for the next one's.
    Bar b;
    b.rec.state = r.state;
    b.rec.elapsed = r.elapsed;
    b.click(r.label);
    EXPECT_EQ(b.rec.toggle, r.toggles) << r.label;
    EXPECT_FLOAT_EQ(b.button(r.label)->rect.width(), 122.0f);
  }
}

TEST(RecordModeBar, QuitLocksAndLeaves) {
  {
    Bar b;
    b.stream.spout = true;
    b.rec.record_mode = true;
    // This call also runs the first frames, which the enabled check below needs to find the
    // button.
    EXPECT_TRUE(b.tooltip("quitter", std::string(i18n::tr("Pendant la diffusion vers OBS, le mode reste ouvert"))));
    EXPECT_FALSE(b.button("quitter")->enabled);
    b.click("quitter");
    EXPECT_TRUE(b.rec.record_mode);
  }
  {
    Bar b;
    b.rec.record_mode = true;
    // Set to false so that the saved value can be told from one never written: the setting is
    // optional, and an unset one would not equal false.
    b.rec.on_first_sound = false;
    b.click("quitter");
    EXPECT_FALSE(b.rec.record_mode);
    const project::Config c = project::Config::load();
    EXPECT_EQ(c.enr_mode, false);
    EXPECT_EQ(c.enr_au_son, std::optional<bool>(false));
  }
}

TEST(RecordModeBar, CameraAndOptionsPopUps) {
  Bar b;
  b.click("camera");
  b.frames(1);
  panneau_live_testing::keep_picture(b.h, "live-barre-camera");
  const std::string square = std::string(i18n::tr("Carré")) + "   ·  1080 × 1080";
  ASSERT_TRUE(b.button(square));
  b.h.click(b.button(square)->rect);
  b.frames(1);
  // The pick must reach both the running stream and the settings on disk, as the same index 3.
  EXPECT_EQ(b.stream.format, 3u);
  EXPECT_EQ(project::Config::load().flux_format, std::optional<std::uint64_t>(3));
  // While capturing the choices stay as they are, with the hint.
  Bar capturing;
  // A second Bar has its own stream at format 0, so the pick made above cannot leak into this
  // check.
  capturing.rec.state = record::RecState::Capturing;
  capturing.click("camera");
  capturing.frames(1);
  EXPECT_TRUE(capturing.h.record().find(std::string(i18n::tr("Modifiable après l'enregistrement."))));
  capturing.h.click(capturing.button(square)->rect);
  capturing.frames(1);
  EXPECT_EQ(capturing.stream.format, 0u);
  // "Comparer des enregistrements…" only with the analysis kept.
  Bar opts;
  opts.click("options");
  opts.frames(1);
  panneau_live_testing::keep_picture(opts.h, "live-barre-options");
  const std::string compare(i18n::tr("Comparer des enregistrements…"));
  EXPECT_FALSE(opts.button(compare));
  opts.h.click(opts.button(std::string(i18n::tr("Garder aussi l'analyse (timeline et données)")))->rect);
  opts.frames(2);
  EXPECT_TRUE(opts.rec.keep_analysis);
  if (!opts.button(compare)) opts.click("options");  // a chosen row closes the pop-up
  opts.frames(1);
  ASSERT_TRUE(opts.button(compare));
  opts.h.click(opts.button(compare)->rect);
  // Present but empty: the choice opens the comparison with no recording ticked yet.
  EXPECT_TRUE(opts.rec.comparison && opts.rec.comparison->empty());
}

}  // namespace
