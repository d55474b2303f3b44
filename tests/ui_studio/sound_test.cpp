// The Live view's sound section: the spectrum's geometry and colours, the
// level rows, the input choice and the three sliders writing the analysis
// settings, through the harness with a fake engine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/channel.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "ui/apprentissage/window.h"
#include "ui/panneau_live/sound.h"
#include "ui/studio/sound.h"
#include "studio_page.h"

namespace {
using testing_studio::page;

using gui::testing::Harness;
namespace st = ui::studio;

// The position is log10(f / 20) / 3, since 20 Hz to 20 kHz spans three decades. For 100 Hz that is
// log10(5) / 3 = 0.23299. Frequencies outside the range stop at 0 or 1.
TEST(SoundSection, ScaleAndBandEdgesSitOnTheLogarithmicScale) {
  EXPECT_FLOAT_EQ(st::frequency_fraction(20.0f), 0.0f);
  EXPECT_FLOAT_EQ(st::frequency_fraction(20000.0f), 1.0f);
  EXPECT_NEAR(st::frequency_fraction(100.0f), 0.23299f, 1e-5f);
  EXPECT_NEAR(st::frequency_fraction(1000.0f), 0.56632334f, 1e-5f);
  EXPECT_NEAR(st::frequency_fraction(10000.0f), 0.89965665f, 1e-5f);
  EXPECT_FLOAT_EQ(st::frequency_fraction(5.0f), 0.0f);
  EXPECT_FLOAT_EQ(st::frequency_fraction(1e6f), 1.0f);
  // 0.0587 stands for about 30 Hz, as 20 × 10^(3 × 0.0587) is close to 30, and 0.948 for about 14
  // kHz. The 64 bands therefore leave a margin at both ends of the scale.
  EXPECT_NEAR(st::frequency_fraction(st::band_edges(0)[0]), 0.0587f, 1e-4f);
  EXPECT_NEAR(st::frequency_fraction(st::band_edges(63)[1]), 0.948f, 1e-3f);
  // Only the inner graduations are compared. The list of frequencies must keep the same order and
  // length as kScaleFractions, because both are read with the same index.
  for (std::size_t k = 1; k + 1 < st::kScaleFractions.size(); ++k) {
    const float hz[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
    EXPECT_NEAR(st::frequency_fraction(hz[k]), st::kScaleFractions[k], 1e-5f) << k;
  }
}

TEST(SoundSection, BarValuesAndColours) {
  struct Case {
    float in;
    float value;
  };
  // Levels are held within 0 to 1. NaN falls to 0, while each infinity goes to the end on its own
  // side.
  const Case cases[] = {{0.5f, 0.5f}, {5.0f, 1.0f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f},
                        {std::numeric_limits<float>::infinity(), 1.0f}, {-std::numeric_limits<float>::infinity(), 0.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(st::bar_value(c.in), c.value) << c.in;
  // The channels are already multiplied by the alpha: with 172 / 255 = 0.675, the orange (255,
  // 154, 31) becomes (172, 104, 21).
  EXPECT_EQ(st::bar_colour(0.5f), gui::Colour(172, 104, 21, 172));
  EXPECT_EQ(st::bar_colour(5.0f), gui::Colour(255, 154, 31, 255));
  EXPECT_EQ(st::bar_colour(std::nanf("")), st::bar_colour(0.0f));
  // These levels leave headroom: 1 fills 0.7 of the row, and 2 stops at the full width.
  EXPECT_FLOAT_EQ(ui::panneau_live::band_level(1.0f), 0.7f);
  EXPECT_FLOAT_EQ(ui::panneau_live::band_level(2.0f), 1.0f);
  EXPECT_FLOAT_EQ(ui::panneau_live::band_level(-0.5f), 0.0f);
  EXPECT_FLOAT_EQ(ui::panneau_live::band_level(std::nanf("")), 0.0f);
}

// The engine's sending end is kept and its receiving end goes to `sent`, so a test reads exactly
// what the section asked for and no sound device is opened.
struct SoundFixture {
  ui::UiState state;
  analysis::Bands bands;
  analysis::Settings settings;
  live::Live live;
  audio::AudioEngine engine;
  core::Receiver<audio::Source> sent;
  bool with_engine = true;
  float width = 300.0f;

  SoundFixture() {
    auto [tx, rx] = core::make_channel<audio::Source>();
    engine.commands = std::move(tx);
    sent = std::move(rx);
    // The engine reports itself as running, through the shared flag the section can read.
    engine.live = std::make_shared<std::atomic<bool>>(true);
  }
  void draw(gui::Ui& ui) {
    page(ui, {0, 0, width, 700}, [&] {
      st::SoundInputs in{with_engine ? &engine : nullptr, state, bands, &live, settings};
      st::sound_section(ui, in);
    });
  }
};

// Returns the first filled rectangle of exactly this colour. It can find a single bar because a
// bar's colour depends on its value, so a test gives each bar it looks for a value of its own.
const gui::ShapeRecord* filled_with(const Harness& h, gui::Colour c) {
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::RectFilled && s.colour == c) return &s;
  return nullptr;
}

TEST(SoundSection, TheSpectrumDrawsBandsInItsFrame) {
  Harness h({320, 720});
  ASSERT_TRUE(h.ok());
  SoundFixture f;
  // All bands start at 0, then five hold a middle, an excessive, a negative and a NaN value, so
  // every kind of input is drawn in one spectrum.
  f.bands.spec.fill(0.0f);
  f.bands.spec[10] = 0.5f;
  f.bands.spec[20] = 5.0f;
  f.bands.spec[30] = -1.0f;
  f.bands.spec[40] = std::nanf("");
  h.frames(3, [&](gui::Ui& ui) { f.draw(ui); });
  EXPECT_EQ(h.bad_vertices(), 0u);
  const gui::ShapeRecord* frame = filled_with(h, gui::Colour(22, 22, 25));
  ASSERT_NE(frame, nullptr);
  // The bars sit 6 pixels inside the frame on each side. For a frame 96 pixels high that leaves
  // 84, so the band at 0.5 measures 42.
  const float x0 = frame->rect.x0 + 6.0f, y1 = frame->rect.y1 - 6.0f;
  const float W = frame->rect.width() - 12.0f, H = frame->rect.height() - 12.0f;
  EXPECT_FLOAT_EQ(frame->rect.height(), 96.0f);
  const gui::ShapeRecord* half = filled_with(h, gui::Colour(172, 104, 21, 172));
  ASSERT_NE(half, nullptr);
  EXPECT_NEAR(half->rect.height(), 0.5f * H, 0.01f);
  EXPECT_NEAR(half->rect.y1, y1, 0.01f);
  const gui::ShapeRecord* full = filled_with(h, gui::Colour(255, 154, 31, 255));
  ASSERT_NE(full, nullptr);
  EXPECT_NEAR(full->rect.height(), H, 0.01f);
  // The lowest and the highest bars inside the scale's ends.
  std::vector<const gui::ShapeRecord*> bars;
  // A bar is recognised by its bottom edge, shared with the full one, and by its narrow width. All
  // 64 must be there, so silent bands are drawn too, with no height.
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::RectFilled && s.rect.y1 == full->rect.y1 && s.rect.width() < 10.0f)
      bars.push_back(&s);
  ASSERT_EQ(bars.size(), 64u);
  // Each bar is drawn in by 0.7 pixel on either side of its band, which leaves a gap between
  // neighbours.
  EXPECT_NEAR(bars.front()->rect.x0, x0 + W * 0.0587f + 0.7f, 0.05f);
  EXPECT_NEAR(bars.back()->rect.x1, x0 + W * 0.948f - 0.7f, 0.1f);
  // A negative or NaN level must not turn a bar upside down, with its top below its base.
  for (const auto* b : bars) EXPECT_LE(b->rect.y0, b->rect.y1);
  // The "20" label from the left edge, "20k" to the right edge.
  for (const auto& s : h.record().shapes()) {
    if (s.kind != gui::ShapeRecord::Kind::Text) continue;
    if (s.text == "20") {
      EXPECT_NEAR(s.rect.x0, x0, 0.01f);
    }
    if (s.text == "20k") {
      EXPECT_NEAR(s.rect.x1, x0 + W, 0.5f);
    }
  }
}

// The device list concerns inputs only, so it is absent while the computer's own sound is
// analysed. A choice must both update the state and send the new source to the engine.
TEST(SoundSection, TheInputChoiceShowsForInputsAndSendsTheChosenOne) {
  Harness h({320, 720});
  ASSERT_TRUE(h.ok());
  SoundFixture f;
  f.engine.source = audio::PcSound{};
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  h.frames(2, body);
  EXPECT_EQ(h.record().find("Micro"), nullptr);
  f.engine.source = audio::Input{"Micro"};
  f.state.first_input = "Micro";
  f.state.input_devices = {"Micro", "Ligne"};
  h.frames(2, body);
  const gui::WidgetRecord* combo = h.record().find("Micro");
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->kind, "combo");
  h.click(combo->rect, 0);
  // Two frames let the opened list be drawn and recorded before its entry is looked up.
  h.frames(2, body);
  const gui::WidgetRecord* ligne = h.record().find("Ligne");
  ASSERT_NE(ligne, nullptr);
  h.click(ligne->rect, 0);
  h.frame(body);
  EXPECT_EQ(f.state.first_input, "Ligne");
  // Read without waiting: the message must already be in the channel once the frame is over.
  std::optional<audio::Source> got = f.sent.try_recv();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, audio::Source(audio::Input{"Ligne"}));
}

// The same three sliders have two roles: normally they write the analysis settings, and in learn
// mode a press gives the path of the control instead.
TEST(SoundSection, SlidersWriteTheSettingsAndAreLearnedUnderTheirPaths) {
  Harness h({320, 720});
  ASSERT_TRUE(h.ok());
  SoundFixture f;
  bool learning = false;
  auto body = [&](gui::Ui& ui) {
    ui::apprentissage::LearnView v;
    if (learning) v.mode = midi::Learn::Midi;
    // Published before the section is drawn, so the sliders see this frame's mode and not the
    // previous one.
    ui::apprentissage::publish_view(ui, v);
    f.draw(ui);
  };
  h.frames(3, body);
  std::vector<const gui::WidgetRecord*> sliders;
  for (const auto& w : h.record().widgets())
    if (w.kind == "slider") sliders.push_back(&w);
  ASSERT_EQ(sliders.size(), 3u);
  // "Sensibilité" dragged to its right end: 3 at most, written at once.
  const gui::Rect rail = sliders[0]->rect;
  // Pulled 40 pixels beyond the rail, the sensitivity stops at its upper limit.
  h.drag({rail.x0 + 2.0f, rail.cy()}, {rail.x1 + 40.0f, rail.cy()}, 4);
  h.frame(body);
  EXPECT_FLOAT_EQ(f.settings.sens, 3.0f);
  // In learn mode a press picks the control's path instead.
  learning = true;
  const char* paths[] = {"son/sens", "son/lissage", "son/amplitude"};
  for (std::size_t i = 0; i < 3; ++i) {
    // The rectangles are read again on each turn, as learn mode and the previous press may have
    // changed what is drawn. Their order has to match that of the paths.
    h.frames(2, body);
    std::vector<gui::Rect> rects;
    for (const auto& w : h.record().widgets())
      if (w.kind == "slider") rects.push_back(w.rect);
    ASSERT_EQ(rects.size(), 3u);
    h.click(rects[i], 0);
    h.frame(body);
    EXPECT_EQ(ui::apprentissage::take_chosen(h.ui()), std::optional<std::string>(paths[i]));
  }
}

// Goes from a page almost without width to a very wide one. The harness is 2020 pixels wide so
// that the 2000-pixel page fits in it.
TEST(SoundSection, BadInputsDrawNoBadVertex) {
  for (float width : {230.0f, 2000.0f, 1.0f}) {
    Harness h({2020, 720});
    ASSERT_TRUE(h.ok());
    SoundFixture f;
    f.width = width;
    f.engine.source = audio::Input{std::string(500, 'm')};
    // Begins with bytes that are not UTF-8 and matches none of the 200 devices, so the list has to
    // show a choice it does not contain.
    f.state.first_input = "\xff\xfe" + std::string(498, 'x');
    for (int i = 0; i < 200; ++i) f.state.input_devices.push_back("in" + std::to_string(i));
    f.settings.sens = std::nanf("");
    f.bands.spec.fill(std::nanf(""));
    f.bands.bass = std::nanf("");
    h.frames(2, [&](gui::Ui& ui) { f.draw(ui); });
    EXPECT_EQ(h.bad_vertices(), 0u) << width;
  }
}

}  // namespace
