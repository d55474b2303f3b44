// The small pieces drawn over the picture: spinner, badge, caption chips,
// and the size of a dressing layer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "gfx/image.h"
#include "gui/testing.h"
#include "ui/mod/small_widgets.h"
#include "ui/mod/style.h"

namespace {

using gui::testing::Harness;

// Hands back the first polyline in the order of the record, or null when the frame drew none. The
// spinner's arc is checked through it, so a polyline drawn before the arc would be measured in its
// place.
const gui::ShapeRecord* polyline(const gui::Record& r) {
  for (const gui::ShapeRecord& s : r.shapes())
    if (s.kind == gui::ShapeRecord::Kind::Polyline) return &s;
  return nullptr;
}

TEST(SmallWidgets, TheSpinnerTurnsTwoRadiansInHalfASecond) {
  Harness h({400, 300});
  ASSERT_TRUE(h.ok());
  const gui::Rect rect{0, 0, 400, 300};
  double t[2] = {0, 0};
  float first[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    // The second frame alone lasts half a second. Whatever time the first one starts at, the two
    // arcs are then 0.5 s apart, which the check on t after the loop confirms.
    h.set_dt(i == 0 ? 1.0 / 60.0 : 0.5);
    h.frame([&](gui::Ui& ui) {
      t[i] = ui.time();
      ui::busy_indicator(ui, rect, "Chargement de la scène…");
    });
    const gui::ShapeRecord* p = polyline(h.record());
    ASSERT_NE(p, nullptr);
    // 25 points make 24 steps of 0.18 radians, so the arc spans 4.32 radians, about 248 degrees,
    // and leaves a gap that makes the turning visible.
    ASSERT_EQ(p->points.size(), 25u);
    EXPECT_EQ(p->thickness, 3.0f);
    EXPECT_EQ(p->colour, gui::Colour(255, 154, 31));
    // The rectangle's centre is (200, 150). The arc circles a point 40 above it, at (200, 110),
    // with a radius of 22, which leaves room for the caption below.
    for (const gui::Point& q : p->points) EXPECT_NEAR(std::hypot(q.x - 200.0f, q.y - 110.0f), 22.0f, 1e-3f);
    first[i] = std::atan2(p->points[0].y - 110.0f, p->points[0].x - 200.0f);
    const float second = std::atan2(p->points[1].y - 110.0f, p->points[1].x - 200.0f);
    // atan2 jumps from pi to -pi, so two neighbouring points on either side of that cut differ by
    // 0.18 - 2 pi. The remainder folds the difference back to 0.18, and the same folding serves
    // the other angle checks.
    EXPECT_NEAR(std::remainder(second - first[i], 2.0f * std::numbers::pi_v<float>), 0.18f, 1e-4f);
    // The first point stands at 4 t radians.
    EXPECT_NEAR(std::remainder(first[i] - 4.0f * static_cast<float>(t[i]), 2.0f * std::numbers::pi_v<float>), 0.0f,
                1e-3f);
  }
  EXPECT_NEAR(t[1] - t[0], 0.5, 1e-9);
  // 4 radians per second over 0.5 s give 2 radians. That is below pi, so the folding leaves the
  // expected value at 2.
  EXPECT_NEAR(std::remainder(first[1] - first[0], 2.0f * std::numbers::pi_v<float>),
              std::remainder(2.0f, 2.0f * std::numbers::pi_v<float>), 1e-3f);
  // The caption: its top centre 10 points below the rectangle's centre.
  bool caption = false;
  for (const gui::ShapeRecord& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text == "Chargement de la scène…") {
      caption = true;
      EXPECT_NEAR(s.rect.y0, 160.0f, 0.5f);
      EXPECT_NEAR(s.rect.cx(), 200.0f, 0.5f);
      EXPECT_EQ(s.size, 26.0f);
    }
  EXPECT_TRUE(caption);
}

// Counts the widgets of one kind. An empty label, the default, matches whatever the widget's label
// is.
int count(const gui::Record& r, const char* kind, const std::string& label = {}) {
  int n = 0;
  for (const gui::WidgetRecord& w : r.widgets())
    if (w.kind == kind && (label.empty() || w.label == label)) ++n;
  return n;
}

TEST(SmallWidgets, CaptionChipsAndTheirSeparators) {
  struct Row {
    ui::CaptionRow captions;
    int chips, separators;
    const char* first;
  };
  // The rows are not const because the caption row also carries results back, such as the clicked
  // chip. The first two texts share one chip, joined by a dot, so four filled fields give three
  // chips. Separators stand between chips: three chips have two, and one or none has none.
  Row rows[] = {
      {{"", std::nullopt, std::nullopt, "Titre"}, 1, 0, "Titre"},
      {{"Galaxie", "vidéo", "Nuit", "Titre"}, 3, 2, "Galaxie · vidéo"},
      {{"Galaxie", std::nullopt, std::nullopt, std::nullopt}, 1, 0, "Galaxie"},
      {{"", std::nullopt, std::nullopt, std::nullopt}, 0, 0, ""},
  };
  for (Row& r : rows) {
    // A new harness for each row, so that no widget of the row before can enter the counts.
    Harness h({600, 200});
    h.frame([&](gui::Ui& ui) { ui::preview_captions(ui, r.captions); });
    EXPECT_EQ(count(h.record(), "button"), r.chips) << r.first;
    EXPECT_EQ(count(h.record(), "label", "\u203A"), r.separators) << r.first;
    // The row without captions may leave the widget list empty, and front() on an empty list is
    // undefined.
    if (r.chips) {
      EXPECT_EQ(h.record().widgets().front().label, r.first);
    }
  }
}

TEST(SmallWidgets, AClickOnAChipReportsItsIndexAndAltHoldsIt) {
  Harness h({600, 200});
  // With the second and fourth fields missing, two chips remain: "Galaxie" at index 0 and "Nuit"
  // at index 1.
  ui::CaptionRow row{"Galaxie", std::nullopt, "Nuit", std::nullopt};
  auto body = [&](gui::Ui& ui) { ui::preview_captions(ui, row); };
  h.frame(body);
  const gui::WidgetRecord* style = h.record().find("Nuit");
  ASSERT_NE(style, nullptr);
  std::optional<int> clicked;
  // The pointer gets a frame over the chip before the button goes down, and press and release fall
  // in separate frames, as with a real click.
  h.move(style->rect.cx(), style->rect.cy());
  h.frame(body);
  h.press();
  h.frame(body);
  h.release();
  // The result is copied in the very frame that sees the release, straight after the chips are
  // drawn, because a later call writes the field again.
  h.frame([&](gui::Ui& ui) {
    ui::preview_captions(ui, row);
    clicked = row.clicked;
  });
  EXPECT_EQ(clicked, std::optional<int>(1));
  // Held with Alt: cut while held, no click.
  h.key_down(SDLK_LALT, KMOD_LALT);
  h.frame(body);
  h.press();
  h.frame(body);
  EXPECT_TRUE(row.held[1]);
  EXPECT_FALSE(row.held[0]);
  h.release();
  h.frame(body);
  // The click before had left index 1 here, so an empty value also shows that drawing the chips
  // clears an old result.
  EXPECT_FALSE(row.clicked);
  EXPECT_FALSE(row.held[1]);
}

TEST(SmallWidgets, LayerSize) {
  // The last number of an entry is the default: 0.4 is what a layer without its own "taille" gets.
  const effects::ParamDef with_size[] = {{"opacite", "Opacité", {}, 2, 0, 1, 1},
                                         {"taille", "Taille", {}, 2, 0.05f, 1, 0.4f}};
  const effects::ParamDef without[] = {{"opacite", "Opacité", {}, 2, 0, 1, 1}};
  auto image = [](std::optional<float> taille) {
    project::Calque c;
    project::sorte::Image i;
    if (taille) i.effet.params["taille"] = *taille;
    c.sorte = i;
    return c;
  };
  project::Calque text;
  text.sorte = project::sorte::Texte{};
  project::Calque unknown;
  unknown.sorte = project::sorte::Inconnu{};
  struct Row {
    const char* what;
    std::span<const effects::ParamDef> params;
    project::Calque layer;
    float want;
  };
  // A size stored in the layer counts if the kind declares "taille": the first row holds 0.7 and
  // still gets 0.25. An unknown layer gets 0.25 too, even though the kind declares the parameter.
  const Row rows[] = {
      {"kind without taille", without, image(0.7f), 0.25f},
      {"unknown layer", with_size, unknown, 0.25f},
      {"text layer without it", with_size, text, 0.4f},
      {"image layer with it", with_size, image(0.7f), 0.7f},
      {"image layer without it", with_size, image(std::nullopt), 0.4f},
  };
  for (const Row& r : rows) EXPECT_EQ(ui::layer_size(r.params, r.layer), r.want) << r.what;
}

TEST(SmallWidgets, ThePreviewBadge) {
  Harness h({300, 100});
  gui::Rect badge;
  h.frame([&](gui::Ui& ui) {
    ui::preview_badge(ui);
    // last_rect() follows the latest widget, so it is read right after the badge, before anything
    // else is drawn.
    badge = ui.last_rect();
  });
  bool label = false;
  for (const gui::ShapeRecord& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text == "APERÇU") {
      label = true;
      EXPECT_EQ(s.size, 10.5f);
      EXPECT_NEAR(s.rect.x0 - badge.x0, 8.0f, 0.01f);
    }
  EXPECT_TRUE(label);
}

// A window at the centre hides the spinner's caption, never the other way round.
TEST(SmallWidgets, TheSpinnerStaysUnderAWindowAtTheCentre) {
  Harness h({640, 400});
  ASSERT_TRUE(h.ok());
  const gui::Rect rect{0, 0, 640, 400};
  const std::string caption = "Initialisation de kelvaro…";
  const auto body = [&](gui::Ui& ui) {
    ui::busy_indicator(ui, rect, caption);
    // The content of 420 by 240 points makes the window larger than the caption, which the
    // containment check below relies on.
    ui::modal_window(ui, "Nouvelle playlist", ui::dialogues::Raise::Question, nullptr,
                     [&] { ui.allocate({420.0f, 240.0f}); });
  };
  // A window sized to its content needs a second frame to settle, so the record and the picture
  // are taken from the third.
  h.frames(3, body);
  const gui::ShapeRecord* text = nullptr;
  for (const gui::ShapeRecord& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text == caption) text = &s;
  ASSERT_NE(text, nullptr);
  const gui::WidgetRecord* win = h.record().find("Nouvelle playlist");
  ASSERT_NE(win, nullptr);
  // The window lies over the whole caption, and no pixel of the caption's ink
  // shows through its (18, 18, 20) fill.
  ASSERT_TRUE(win->rect.x0 < text->rect.x0 && win->rect.x1 > text->rect.x1 && win->rect.y0 < text->rect.y0 &&
              win->rect.y1 > text->rect.y1);
  int bright = 0;
  // The fill has a red value of 18. A pixel above 120 inside the caption's rectangle would
  // therefore be its light ink coming through.
  for (int y = int(text->rect.y0); y < int(text->rect.y1); ++y)
    for (int x = int(text->rect.x0); x < int(text->rect.x1); ++x) bright += h.picture().pixel(x, y)[0] > 120;
  EXPECT_EQ(bright, 0);
  // The picture is saved for viewing when the variable names a folder. The outcome of the write is
  // dropped, so it cannot fail the test.
  if (const char* dir = std::getenv("KELVARO_CAPTURES_FENETRES"))
    (void)gfx::write_png(std::filesystem::path(dir) / "attente-sous-fenetre.png", h.picture());
}

}  // namespace
