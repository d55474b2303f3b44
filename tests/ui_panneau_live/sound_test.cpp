// The sound section's rows: source row, tempo row and band rows.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "audio/engine.h"
#include "core/channel.h"
#include "gui/panels.h"
#include "gui/painter.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "live/live.h"
#include "project/config.h"
#include "ui/panneau_live/sound.h"
#include "ui/state/action.h"
#include "ui/state/ui_state.h"
#include "fixture.h"

namespace {

namespace pl = ui::panneau_live;
using Kind = gui::ShapeRecord::Kind;

using panneau_live_testing::near;

// A left panel of the given width drawing the rows, over an engine without
// a thread whose sent sources the test reads back.
struct SoundRows {
  gui::testing::Harness h;
  audio::AudioEngine engine;
  // Receives what the engine sends on its command channel. Nothing else reads it, so each source
  // stays queued until drained() is called.
  core::Receiver<audio::Source> sent;
  live::Live live{project::Config{}};
  analysis::Bands bands;
  ui::UiState state;
  float width;

  // Stands in for the engine's usual start: the channel and the three shared objects are made
  // here, since the rows and the tests reach through these pointers. The live flag starts false,
  // which gives a grey dot until a test raises it.
  explicit SoundRows(float w = 320.0f) : h({800, 400}), width(w) {
    auto [tx, rx] = core::make_channel<audio::Source>();
    engine.commands = std::move(tx);
    sent = std::move(rx);
    engine.status = std::make_shared<audio::StatusText>();
    engine.status->set("Signal de démo");
    engine.transport = std::make_shared<audio::Transport>();
    engine.live = std::make_shared<std::atomic<bool>>(false);
  }
  // With no margin and one fixed width, the rows get exactly `width` points. The callback keeps a
  // pointer to this object and must not outlive it.
  gui::testing::Harness::Body body() {
    return [this](gui::Ui& ui) {
      gui::PanelSpec spec{gui::Side::Left, "gauche", width, width, width, false, gui::Colour(18, 18, 20),
                          gui::Vec2{0.0f, 0.0f}, std::nullopt};
      gui::panel(ui, spec, [&] { pl::sound_rows(ui, engine, live, bands, state); });
    };
  }
  void frames(int n = 1) { h.frames(n, body()); }
  // Empties the channel in sending order, so a second call returns only what was sent since the
  // first.
  std::vector<audio::Source> drained() {
    std::vector<audio::Source> out;
    while (auto s = sent.try_recv()) out.push_back(std::move(*s));
    return out;
  }
  // Looks the drop-down up by its id, because its label changes with the source and an input
  // source adds a second drop-down for the devices. Returns null when it is not drawn.
  const gui::WidgetRecord* combo() const {
    for (const auto& w : h.record().widgets())
      if (w.kind == "combo" && w.id == gui::Id::of("panneau_live", "source").value) return &w;
    return nullptr;
  }
  // Matches the whole painted text, not a part of it, in the last frame drawn; null when absent.
  const gui::ShapeRecord* text(const std::string& t) const {
    for (const auto& s : h.record().shapes())
      if (s.kind == Kind::Text && s.text == t) return &s;
    return nullptr;
  }
  // Opens the drop-down and clicks the entry whose label ends with `label`.
  void choose(const std::string& label) {
    // The drop-down has to be drawn before it can be found, and its list before an entry can be,
    // hence two frames ahead of each click.
    frames(2);
    h.click(combo()->rect);
    frames(2);
    const gui::WidgetRecord* row = nullptr;
    // The length test must come first: with a label shorter than the wanted text, the subtraction
    // would wrap around and compare would throw. If several entries match, the last one is taken.
    for (const auto& w : h.record().widgets())
      if (w.kind == "list_row" && w.label.size() >= label.size() &&
          w.label.compare(w.label.size() - label.size(), label.size(), label) == 0)
        row = &w;
    ASSERT_TRUE(row) << label;
    h.click(row->rect);
    frames(1);
  }
};

TEST(SourceRow, AFileShowsItsNameWithoutTheExtension) {
  SoundRows s;
  s.engine.source = audio::File{"/musique/Intro.final.mp3"};
  s.frames(2);
  ASSERT_TRUE(s.combo());
  const std::string label = s.combo()->label;
  // Only the last extension goes: "Intro.final.mp3" keeps its inner dot. The spaces in the search
  // text also show that no folder name stands right before the title.
  EXPECT_NE(label.find("   Intro.final"), std::string::npos) << label;
  EXPECT_EQ(label.find(".mp3"), std::string::npos);
  // Not UTF-8: replacement characters, no crash.
  s.engine.source = audio::File{std::string("/musique/caf\xE9.mp3")};
  s.frames(2);
  // The lone byte E9 is not valid UTF-8, so it is shown as U+FFFD, whose three bytes are EF BF BD.
  EXPECT_NE(s.combo()->label.find("caf\xEF\xBF\xBD"), std::string::npos);
  EXPECT_EQ(s.h.bad_vertices(), 0u);
}

TEST(SourceRow, ChoicesAreAppliedAtOnce) {
  struct Row {
    const char* entry;
    std::string first_input;
    audio::Source expected;
  };
  const Row rows[] = {
      {"Démo", "", audio::Demo{}},
      {"Son du PC", "", audio::PcSound{}},
      {"Entrée", "", audio::Input{""}},
      {"Entrée", "Micro", audio::Input{"Micro"}},
  };
  for (const Row& r : rows) {
    SoundRows s;
    // The "Entrée" choice takes its device name from this field, so "Micro" here must come out as
    // an input named "Micro".
    s.state.first_input = r.first_input;
    // This first call is itself sent, and it makes the "Démo" row a choice of the source already
    // in use, which must be sent again all the same.
    s.engine.set_source(audio::Demo{});
    s.choose(std::string(i18n::tr(r.entry)));
    const auto sent = s.drained();
    ASSERT_EQ(sent.size(), 2u) << r.entry;  // the first set_source, then the choice (even the same one)
    EXPECT_EQ(sent[1], r.expected) << r.entry;
    EXPECT_EQ(s.engine.source, r.expected);
  }
  // "Fichier…": the audio-file command, the source left as it is.
  SoundRows s;
  s.choose(std::string(i18n::tr("Fichier…")));
  EXPECT_TRUE(s.drained().empty());
  EXPECT_EQ(s.engine.source, audio::Source{audio::Demo{}});
  // The row cannot apply a file by itself, so it queues one action and sends nothing.
  ASSERT_EQ(s.state.actions.size(), 1u);
  EXPECT_EQ(s.state.actions[0].tag, ui::Action::AudioSourceFile);
}

TEST(SourceRow, DropDownWidthAndHover) {
  // What the row's left part takes: measured in a wide panel.
  SoundRows probe(600.0f);
  // A 600-point panel leaves the label and its spacing unsqueezed, so the measure holds for the
  // narrower panels built from it below.
  probe.frames(2);
  const gui::ShapeRecord* audio = probe.text(std::string(i18n::tr("Audio")));
  ASSERT_TRUE(audio);
  const float spacing = probe.h.ui().style().item_spacing.x;
  const float left = audio->rect.x1 + spacing + 12.0f;  // then the right-to-left rest
  struct Row {
    float available;
    float width;
  };
  // The drop-down takes the space left, held between 120 and 240 points: 100 gives 120, 180 stays
  // 180, and 500 gives 240.
  for (const Row r : {Row{100.0f, 120.0f}, Row{180.0f, 180.0f}, Row{500.0f, 240.0f}}) {
    SoundRows s(left + r.available);
    s.frames(2);
    ASSERT_TRUE(s.combo());
    EXPECT_NEAR(s.combo()->rect.width(), r.width, 0.5f) << r.available;
    s.h.click(s.combo()->rect);
    s.frames(2);
    int rows = 0;
    for (const auto& w : s.h.record().widgets()) {
      if (w.kind != "list_row") continue;
      ++rows;
      EXPECT_NEAR(w.rect.width(), r.width, 1.0f) << w.label;
      // The engine starts on the demo source, so that entry and no other must be marked as
      // selected.
      EXPECT_EQ(w.on, w.label.find(std::string(i18n::tr("Démo"))) != std::string::npos) << w.label;
    }
    EXPECT_EQ(rows, 4);
    panneau_live_testing::keep_picture(s.h, "live-source-liste");
  }
  SoundRows s;
  s.engine.status->set("En direct : Micro");
  s.frames(2);
  // The status text is looked for only with the pointer resting on the drop-down, as it belongs to
  // its hover text.
  s.h.move(s.combo()->rect.cx(), s.combo()->rect.cy());
  s.frames(2);
  EXPECT_TRUE(s.h.record().find("En direct : Micro"));
}

TEST(SourceRow, TheDot) {
  struct Row {
    bool live_audio, silent;
    gui::Colour dot;
  };
  // The dot is orange only when live audio runs and is not silent; either silence or no live audio
  // turns it grey.
  for (const Row r : {Row{true, false, {255, 154, 31}}, Row{true, true, {52, 52, 58}}, Row{false, false, {52, 52, 58}}}) {
    SoundRows s;
    s.engine.live->store(r.live_audio);
    s.live.silent = r.silent;
    s.frames(2);
    bool found = false;
    // A radius of 4 tells this dot from the four beat dots, which have a radius of 5.
    for (const auto& sh : s.h.record().shapes())
      if (sh.kind == Kind::CircleFilled && near(sh.radius, 4.0f)) found = sh.colour == r.dot;
    EXPECT_TRUE(found) << r.live_audio << r.silent;
  }
}

TEST(TempoRow, TempoDotsAndPosition) {
  struct Row {
    std::optional<float> tempo;
    bool sure;
    std::uint32_t beats;
    std::string text;
    gui::Colour colour;
    std::array<gui::Colour, 4> dots;
  };
  // The last two are the orange of `lit` multiplied by their alpha: 64/255 is about 25 %, so 154
  // becomes 39, and 140/255 is about 55 %, so 154 becomes 85.
  const gui::Colour grey{52, 52, 58}, faint{64, 39, 8, 64}, lit{255, 154, 31}, half{140, 85, 17, 140};
  // The beat count picks the dot modulo four: 5 lights the second one. An unsure tempo lights it
  // at half strength, and a missing, NaN or infinite tempo shows a dash with four grey dots.
  const Row rows[] = {
      {127.6f, true, 5, "128 BPM", {233, 231, 226}, {faint, lit, faint, faint}},
      {127.6f, false, 5, "128 BPM", {233, 231, 226}, {faint, half, faint, faint}},
      {std::nullopt, true, 5, "\u2014 BPM", {133, 131, 140}, {grey, grey, grey, grey}},
      {NAN, true, 0, "\u2014 BPM", {133, 131, 140}, {grey, grey, grey, grey}},
      {INFINITY, true, 0, "\u2014 BPM", {133, 131, 140}, {grey, grey, grey, grey}},
  };
  for (const Row& r : rows) {
    SoundRows s;
    s.live.tempo = r.tempo;
    s.live.tempo_sure = r.sure;
    s.live.beats = r.beats;
    s.frames(2);
    const gui::ShapeRecord* t = s.text(r.text);
    ASSERT_TRUE(t) << r.text;
    EXPECT_EQ(t->colour, r.colour);
    // The dots are found from the text's right edge: the first centre lies 12 + 6 points after it
    // and the next ones 16 apart, so dot 1 sits at x0 + 22.
    const float x0 = t->rect.x1 + 12.0f, y = t->rect.cy();
    for (int i = 0; i < 4; ++i) {
      // The dot area is centred on the row like the text; find it by x.
      bool ok = false;
      for (const auto& sh : s.h.record().shapes())
        if (sh.kind == Kind::CircleFilled && near(sh.radius, 5.0f) && near(sh.points[0].x, x0 + 6.0f + 16.0f * i, 0.6f))
          ok = sh.colour == r.dots[i];
      EXPECT_TRUE(ok) << r.text << " dot " << i;
      (void)y;
    }
    EXPECT_EQ(s.h.bad_vertices(), 0u);
  }
  struct Pos {
    double position;  // seconds at the rate
    std::uint64_t rate;
    double length;
    bool file;
    const char* text;
  };
  // Seconds are cut, not rounded, so 59.9 reads 0:59, and 3725 = 3600 + 2 x 60 + 5 reads 1:02:05.
  // A negative position reads as zero, and a source that is not a file shows no time at all.
  const Pos positions[] = {
      {59.9, 44100, 3725.0, true, "0:59 / 1:02:05"},
      {3.0, 0, 10.0, true, "0:03 / 0:10"},
      {-5.0, 44100, 10.0, true, "0:00 / 0:10"},
      {59.9, 44100, 3725.0, false, nullptr},
  };
  for (const Pos& p : positions) {
    SoundRows s;
    if (p.file) s.engine.source = audio::File{"/m/a.mp3"};
    s.engine.transport->rate = p.rate;
    // The transport counts in samples, so seconds are multiplied by the rate. A rate of 0 is taken
    // as 1, which makes a stored position of 3 read as 0:03.
    const double per = p.rate == 0 ? 1.0 : static_cast<double>(p.rate);
    s.engine.transport->position = p.position * per;
    s.engine.transport->duration = static_cast<std::uint64_t>(p.length * per);
    s.frames(2);
    if (p.text) {
      EXPECT_TRUE(s.h.record().find(p.text)) << p.text;
    } else {
      for (const auto& w : s.h.record().widgets()) EXPECT_EQ(w.label.find(" / "), std::string::npos) << w.label;
    }
  }
}

TEST(BandRows, LevelsAndPercentages) {
  // A level is the band times 0.7, then held between 0 and 1: 0.5 gives 0.35, and 2 gives 1.4,
  // held at 1. NaN counts as 0.
  EXPECT_FLOAT_EQ(pl::band_level(2.0f), 1.0f);
  EXPECT_FLOAT_EQ(pl::band_level(-1.0f), 0.0f);
  EXPECT_FLOAT_EQ(pl::band_level(NAN), 0.0f);
  EXPECT_FLOAT_EQ(pl::band_level(0.5f), 0.35f);
  SoundRows s;
  // Divided by the same 0.7, so that the level comes out at 0.333 and the text at 33 %.
  s.bands.bass = 0.333f / 0.7f;
  s.bands.mid = 2.0f;
  s.bands.high = NAN;
  s.frames(2);
  ASSERT_TRUE(s.text("33 %"));
  ASSERT_TRUE(s.text("100 %"));
  ASSERT_TRUE(s.text("0 %"));
  // The bass fill is a third of its track.
  std::vector<const gui::ShapeRecord*> tracks, fills;
  for (const auto& sh : s.h.record().shapes()) {
    if (sh.kind != Kind::RectFilled) continue;
    if (sh.colour == gui::Colour(38, 38, 42)) tracks.push_back(&sh);
    // Other shapes may share this orange, such as the source dot's colour, so the bar's height of
    // 7 is checked too.
    if (sh.colour == gui::Colour(255, 154, 31) && near(sh.points[1].y - sh.points[0].y, 7.0f)) fills.push_back(&sh);
  }
  ASSERT_EQ(tracks.size(), 3u);
  // Three tracks but two fills: the NaN band has a level of 0 and draws no fill. The remaining
  // fills are bass, then mid, in drawing order.
  ASSERT_EQ(fills.size(), 2u);
  const float track = tracks[0]->points[1].x - tracks[0]->points[0].x;
  EXPECT_NEAR((fills[0]->points[1].x - fills[0]->points[0].x) / track, 0.333f, 0.002f);
  EXPECT_NEAR(fills[1]->points[1].x - fills[1]->points[0].x, tracks[1]->points[1].x - tracks[1]->points[0].x, 0.01f);
}

TEST(SoundRows, InputDevicesAndBadInputs) {
  SoundRows s;
  s.engine.source = audio::Input{"Micro"};
  s.state.input_devices = {"Micro", "Carte 2"};
  s.frames(2);
  const gui::WidgetRecord* devices = nullptr;
  // The device drop-down is known by its label, which is exactly the name of the input in use.
  for (const auto& w : s.h.record().widgets())
    if (w.kind == "combo" && w.label == "Micro") devices = &w;
  ASSERT_TRUE(devices);
  s.h.click(devices->rect);
  s.frames(2);
  const gui::WidgetRecord* second = s.h.record().find("Carte 2");
  ASSERT_TRUE(second);
  s.h.click(second->rect);
  s.frames(1);
  // Picking a device does two things: it is remembered as the one a later "Entrée" choice will
  // use, and it becomes the source at once.
  EXPECT_EQ(s.state.first_input, "Carte 2");
  EXPECT_EQ(s.engine.source, audio::Source{audio::Input{"Carte 2"}});
  // An empty device list while the source is an input, a 10 KB status text, a panel 60 wide, NaN levels.
  SoundRows bad(60.0f);
  bad.engine.source = audio::Input{""};
  bad.engine.status->set(std::string(10240, 'x'));
  bad.live.tempo = NAN;
  bad.bands.bass = INFINITY;
  bad.bands.mid = NAN;
  // Two frames are drawn before the pointer moves in and two after, so the bad values go through
  // both the plain and the pointed-at drawing.
  bad.frames(2);
  bad.h.move(30.0f, 12.0f);
  bad.frames(2);
  EXPECT_EQ(bad.h.bad_vertices(), 0u);
}

}  // namespace
