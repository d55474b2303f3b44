// The dressing workshop's layers list drawn: its rows (switch, "×", title,
// subtitle, kind mark), clicks, double clicks and drags as changes and
// requests, the two add buttons with the scripted image picker, the budget
// warning, learn mode on the switch, and long lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "effects/table.h"
#include "gfx/image.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "learn_page.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "scripted_picker.h"
#include "ui/elements/look.h"
#include "ui/habillage/atelier/layers_panel.h"

namespace {

namespace fs = std::filesystem;
namespace hb = ui::habillage;
using gui::ShapeRecord;
using gui::testing::Harness;
using habillage_testing::Page;

// The reactions are default ones: the rows' subtitles are tested on their number, not on their
// content.
project::Calque row_image(std::string id, std::string nom, std::size_t reactions = 0) {
  project::Calque c;
  c.id = std::move(id);
  c.nom = std::move(nom);
  project::sorte::Image i;
  i.effet = effects::new_effect("image");
  i.effet.react.resize(reactions);
  c.sorte = std::move(i);
  return c;
}
// The name stays empty, as only the text is given. The effect is of kind "image" here too, as in
// the layers new_text_layer makes.
project::Calque row_text(std::string id, std::string texte, std::size_t reactions = 0) {
  project::Calque c;
  c.id = std::move(id);
  project::sorte::Texte t;
  t.texte = std::move(texte);
  t.effet = effects::new_effect("image");
  t.effet.react.resize(reactions);
  c.sorte = std::move(t);
  return c;
}
// A layer of a kind the program cannot interpret: it has a name but no effect, so a row has
// nothing to say about reactions.
project::Calque unknown_layer(std::string id) {
  project::Calque c;
  c.id = std::move(id);
  c.nom = "Ancien";
  c.sorte = project::sorte::Inconnu{};
  return c;
}

// The list's state between frames, with the page it is drawn in. The list edits layers, selection
// and changed in place, but puts removals, renames and moves in r, and nothing here carries them
// out: after a click on "×" the layer is still there.
struct Panel {
  std::vector<project::Calque> layers;
  std::optional<std::size_t> selection;
  bool changed = false;
  hb::LayerRequests r;
  fs::path folder = "/nonexistent-project";
  Page page;
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      // Requests last one frame. A test must read r before it draws again, and a request still
      // present after another frame has been made anew.
      r = {};
      page(ui, [&] { hb::layers_panel(ui, layers, selection, "h1", changed, r, folder); });
    };
  }
};

// Finds the rows by their background: a filled rectangle 46 points high and more than 200 wide, in
// drawing order, so that rows(h)[i] is layer i while the whole list is in view. Rows that are not
// drawn are missing from the result. A change of the row height must be made here too, or no row
// is found.
std::vector<gui::Rect> rows(const Harness& h) {
  std::vector<gui::Rect> out;
  for (const ShapeRecord& s : h.record().shapes())
    if (s.kind == ShapeRecord::Kind::RectFilled && std::fabs(s.rect.height() - 46.0f) < 0.01f &&
        s.rect.width() > 200.0f)
      out.push_back(s.rect);
  return out;
}
using habillage_testing::text_shape;

// Images and texts alternate; the ids c1 to c4 follow the indices 0 to 3, so index 2 is "c3".
std::vector<project::Calque> four() {
  return {row_image("c1", "Logo"), row_text("c2", "Bonjour"), row_image("c3", "Fond"), row_text("c4", "Fin")};
}

TEST(LayersPanel, CaptionHintButtonsAndBudgetWarning) {
  Harness h({340, 900});
  ASSERT_TRUE(h.ok());
  const std::string warning = "Au-delà de 8 calques affichés, les plus bas sont ignorés.";
  struct Case {
    std::size_t layers;
    bool hint;
    bool warning;
  };
  // The edges of both messages: the hint shows for an empty list only, and the warning starts at 9
  // layers, 8 being still within the budget. Nine rows take 9 * 46 = 414 points, so all of them
  // fit in the 900-point window and can be counted.
  for (const Case c : {Case{0, true, false}, Case{8, false, false}, Case{9, false, true}}) {
    Panel p;
    for (std::size_t i = 0; i < c.layers; ++i) p.layers.push_back(row_image("c" + std::to_string(i), "L"));
    h.frames(2, p.body());
    EXPECT_NE(text_shape(h, "CALQUES"), nullptr) << c.layers;
    EXPECT_EQ(text_shape(h, "Aucun calque. Ajoutez une image ou un texte : ils se posent par-dessus le live.") != nullptr,
              c.hint)
        << c.layers;
    EXPECT_NE(h.record().find("+ Image"), nullptr);
    EXPECT_NE(h.record().find("+ Texte"), nullptr);
    EXPECT_EQ(text_shape(h, warning) != nullptr, c.warning) << c.layers;
    EXPECT_EQ(rows(h).size(), c.layers);
  }
}

// Plays one series of clicks on the same four rows. The rectangles read at the start stay valid
// throughout, since no step adds, removes or moves a layer.
TEST(LayersPanel, SwitchDeleteSelectAndDoubleClick) {
  Harness h({340, 600});
  ASSERT_TRUE(h.ok());
  Panel p;
  p.layers = four();
  p.selection = 1;
  h.frames(2, p.body());
  auto r = rows(h);
  ASSERT_EQ(r.size(), 4u);
  // The switch of an unselected row: visibility flipped, selection kept.
  h.click_at(r[2].x0 + 24.0f, r[2].cy());
  EXPECT_FALSE(p.layers[2].visible);
  EXPECT_TRUE(p.changed);
  EXPECT_EQ(p.selection, std::optional<std::size_t>(1));
  h.frame(p.body());
  // "×" of another row, shown under the pointer.
  h.move(r[3].x1 - 16.0f, r[3].cy());
  h.frames(2, p.body());
  const ShapeRecord* cross = text_shape(h, "\u00d7");
  ASSERT_NE(cross, nullptr);
  EXPECT_EQ(cross->colour, ui::elements::kRed) << "red inside its box";
  h.click_at(r[3].x1 - 16.0f, r[3].cy());
  // Read before the next frame, which clears the requests.
  EXPECT_EQ(p.r.remove, std::optional<std::size_t>(3));
  EXPECT_EQ(p.selection, std::optional<std::size_t>(1));
  h.frame(p.body());
  // Anywhere else selects; the second click of a double click renames only.
  p.changed = false;
  // 120 points from the left edge lies clear of the switch and of the "×", so the click counts for
  // the row itself.
  h.click_at(r[0].x0 + 120.0f, r[0].cy());
  EXPECT_EQ(p.selection, std::optional<std::size_t>(0));
  h.click_at(r[2].x0 + 120.0f, r[2].cy());
  EXPECT_EQ(p.selection, std::optional<std::size_t>(2));
  // The click before selected row 2. Going back to 1 makes it visible if the double click were to
  // select that row again.
  p.selection = 1;
  // Pressed where the pointer was left, on row 2. The rename is requested in the frame of the
  // press and must not come again in the frame of the release.
  h.double_press();
  h.frame(p.body());
  EXPECT_EQ(p.r.rename, std::optional<std::size_t>(2));
  h.release();
  h.frame(p.body());
  EXPECT_FALSE(p.r.rename);
  EXPECT_EQ(p.selection, std::optional<std::size_t>(1)) << "the double click selects nothing";
  EXPECT_FALSE(p.changed);
}

// Drags the last row onto the first, the first onto the last, and a row onto itself. The request
// holds the row dragged and the row dropped on; the order of the layers is not touched here.
TEST(LayersPanel, DraggedRowsMoveOntoOthersAndNotOntoThemselves) {
  Harness h({340, 600});
  ASSERT_TRUE(h.ok());
  struct Case {
    std::size_t from, to;
    std::optional<std::pair<std::size_t, std::size_t>> move;
  };
  for (const Case& c : {Case{3, 0, std::make_pair(3u, 0u)}, Case{0, 3, std::make_pair(0u, 3u)}, Case{2, 2, std::nullopt}}) {
    Panel p;
    p.layers = four();
    h.frames(2, p.body());
    const auto r = rows(h);
    ASSERT_EQ(r.size(), 4u);
    const gui::Point from{r[c.from].x0 + 120.0f, r[c.from].cy()};
    // The 4 points below the centre keep the pointer inside the target row, and give the drag of
    // row 2 onto itself a small movement rather than none.
    const gui::Point to{r[c.to].x0 + 120.0f, r[c.to].cy() + 4.0f};
    h.move(from.x, from.y);
    h.frame(p.body());
    h.press();
    h.frame(p.body());
    // The way is cut in four, with a frame after each step, so the list sees the pointer travel
    // and can outline the target before the button is released.
    for (int k = 1; k <= 4; ++k) {
      h.move(from.x + (to.x - from.x) * k / 4.0f, from.y + (to.y - from.y) * k / 4.0f);
      h.frame(p.body());
    }
    if (c.move) {
      // The row under the pointer is outlined orange while a row is over it.
      bool outlined = false;
      for (const ShapeRecord& s : h.record().shapes())
        if (s.kind == ShapeRecord::Kind::Rect && s.rect.y0 == r[c.to].y0 && s.colour == ui::elements::kAccent)
          outlined = true;
      EXPECT_TRUE(outlined) << c.from << " onto " << c.to;
    }
    h.release();
    h.frame(p.body());
    // The move appears in the frame of the release only; the frames after it must leave the
    // request empty, or the layer would be moved again.
    EXPECT_EQ(p.r.move, c.move) << c.from << " onto " << c.to;
    h.frames(2, p.body());
    EXPECT_FALSE(p.r.move) << "once";
  }
}

// The subtitle gives the kind and, when there are reactions, their number in parentheses. Its
// colour follows: the accent with reactions, the hint's grey without.
TEST(LayersPanel, SubtitlesAndKindMarks) {
  Harness h({340, 600});
  ASSERT_TRUE(h.ok());
  Panel p;
  p.layers = {row_text("c1", "Bonjour", 2), row_image("c2", "Logo"), unknown_layer("c3"),
              row_image("c4", "Fond", 1)};
  h.frames(2, p.body());
  struct Want {
    const char* text;
    gui::Colour colour;
  };
  for (const Want& w : {Want{"texte · réagit au son (2)", ui::elements::kAccent}, Want{"image", ui::elements::kHint},
                        Want{"image · réagit au son (1)", ui::elements::kAccent}}) {
    const ShapeRecord* s = text_shape(h, w.text);
    ASSERT_NE(s, nullptr) << w.text;
    EXPECT_EQ(s->colour, w.colour) << w.text;
  }
  EXPECT_NE(text_shape(h, "T"), nullptr) << "the text layer's mark";
  const auto r = rows(h);
  ASSERT_EQ(r.size(), 4u);
  // The unknown kind: its title, no subtitle line.
  int under_unknown = 0;
  // Looks where a subtitle would be: the lower half of the third row, more than 60 points from its
  // left edge, which leaves out what is drawn at the start of the row.
  for (const ShapeRecord& s : h.record().shapes())
    if (s.kind == ShapeRecord::Kind::Text && s.rect.y0 > r[2].cy() && s.rect.y1 < r[2].y1 && s.rect.x0 > r[2].x0 + 60.0f)
      ++under_unknown;
  EXPECT_EQ(under_unknown, 0);
}

// Checks the rendered pixels, not the recorded shapes. Row 0 is selected and visible, row 1 hidden
// and not selected, so each check of one state has its opposite in the other row.
TEST(LayersPanel, SelectedRowSwitchAndCrossPixels) {
  Harness h({340, 400});
  ASSERT_TRUE(h.ok());
  Panel p;
  p.layers = four();
  p.layers[1].visible = false;
  p.selection = 0;
  h.frames(2, p.body());
  const auto r = rows(h);
  ASSERT_GE(r.size(), 2u);
  // Coordinates are cut down to whole pixels: x0 + 0.5 reads the pixel that contains that point.
  auto px = [&](float x, float y) {
    const std::uint8_t* q = h.picture().pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    return std::array<int, 3>{q[0], q[1], q[2]};
  };
  // The tolerance applies to each channel separately; it is wider where an edge may be blended
  // with what lies behind it.
  auto near = [](std::array<int, 3> a, int r, int g, int b, int tol) {
    return std::abs(a[0] - r) <= tol && std::abs(a[1] - g) <= tol && std::abs(a[2] - b) <= tol;
  };
  // The knob sits at L + 30 when the layer is visible and at L + 18 when hidden. The points L + 14
  // and L + 37 fall on the track on either side of the first position.
  const float L = r[0].x0, C = r[0].cy();
  EXPECT_TRUE(near(px(L + 30.0f, C), 11, 11, 12, 6)) << "the knob at L + 30";
  EXPECT_TRUE(near(px(L + 14.0f, C), 255, 154, 31, 12)) << "on the orange track";
  EXPECT_TRUE(near(px(L + 37.0f, C), 255, 154, 31, 12)) << "the track past the knob";
  bool outline = false;
  // The edge of the row may fall between two pixels, so either of the first two columns will do.
  for (float x = L; x < L + 2.0f; x += 1.0f) outline |= near(px(x, C), 255, 154, 31, 40);
  EXPECT_TRUE(outline) << "the selected row's outline";
  // The sums are the row's ground (18, 18, 20) plus what the orange tint adds, which gives (38,
  // 30, 22).
  EXPECT_TRUE(near(px(L + 120.0f, r[0].y0 + 4.0f), 18 + 20, 18 + 12, 20 + 2, 6)) << "its orange tint";
  EXPECT_FALSE(near(px(r[1].x0 + 0.5f, r[1].cy()), 255, 154, 31, 40)) << "another row's outline";
  EXPECT_TRUE(near(px(L + 18.0f, r[1].cy()), 233, 231, 226, 8)) << "a hidden layer's knob at L + 18";
  EXPECT_TRUE(near(px(L + 34.0f, r[1].cy()), 52, 52, 58, 6)) << "on the grey track";
  // The pointer must be over the box for the "×" to be drawn red.
  h.move(r[1].x1 - 16.0f, r[1].cy());
  h.frames(2, p.body());
  int red = 0;
  // Goes through the 18 by 18 box centred 16 points from the right edge. The strokes are thin and
  // blended, so at least four reddish pixels are enough.
  for (float y = r[1].cy() - 9.0f; y < r[1].cy() + 9.0f; y += 1.0f)
    for (float x = r[1].x1 - 25.0f; x < r[1].x1 - 7.0f; x += 1.0f) red += near(px(x, y), 255, 61, 46, 30) ? 1 : 0;
  EXPECT_GT(red, 3) << "the red × inside its 18 x 18 box";
}

// Follows the cursor through a whole drag: open hand over a row at rest, another cursor while the
// row is held and moved by 10 points, and no open hand once the pointer has left the list.
TEST(LayersPanel, AnOpenHandOverARowNotBeingDragged) {
  Harness h({340, 400});
  ASSERT_TRUE(h.ok());
  Panel p;
  p.layers = four();
  h.frames(2, p.body());
  const auto r = rows(h);
  ASSERT_EQ(r.size(), 4u);
  h.move(r[1].x0 + 120.0f, r[1].cy());
  h.frames(2, p.body());
  EXPECT_EQ(h.gui().cursors().last_frame(), gui::Cursor::OpenHand);
  h.press();
  h.frame(p.body());
  h.move(r[1].x0 + 120.0f, r[1].cy() + 10.0f);
  h.frames(2, p.body());
  EXPECT_NE(h.gui().cursors().last_frame(), gui::Cursor::OpenHand) << "while it is dragged";
  h.release();
  h.frame(p.body());
  // Right of the last row and below it, so that no row is under the pointer.
  h.move(r[3].x1 + 20.0f, r[3].y1 + 60.0f);
  h.frames(2, p.body());
  EXPECT_NE(h.gui().cursors().last_frame(), gui::Cursor::OpenHand) << "off the rows";
}

TEST(LayersPanel, TheSwitchIsLearnedPerLayer) {
  Harness h({340, 400});
  ASSERT_TRUE(h.ok());
  Panel p;
  p.layers = four();
  p.page.learning = true;
  h.frames(2, p.body());
  const auto r = rows(h);
  ASSERT_EQ(r.size(), 4u);
  // Index 2 is layer "c3". The address learned is built from the dressing's id and the layer's id,
  // not from the row's position.
  h.click_at(r[2].x0 + 24.0f, r[2].cy());
  h.frame(p.body());
  EXPECT_EQ(p.page.picked, std::optional<std::string>("hab/h1/c3/visible"));
}

// The language is one global for the whole test program. It is English only while frames are drawn
// or a text is translated, and goes back to French before each ASSERT, since one that fails leaves
// the test at once and would pass English on to the next tests.
TEST(LayersPanel, NewTextLayerInTheLanguageOfTheMoment) {
  Harness h({340, 600});
  ASSERT_TRUE(h.ok());
  Panel p;
  p.layers = four();
  p.selection = 2;
  i18n::LANGUE = i18n::EN;
  h.frames(2, p.body());
  const gui::WidgetRecord* b = h.record().find("+ Text");
  i18n::LANGUE = i18n::FR;
  ASSERT_NE(b, nullptr);
  i18n::LANGUE = i18n::EN;
  h.click(b->rect, 0);
  h.frame(p.body());
  // Translated while the language is still English, to give the text expected in the new layer.
  const std::string english(i18n::tr("Votre texte"));
  i18n::LANGUE = i18n::FR;
  ASSERT_EQ(p.layers.size(), 5u);
  // The new layer goes on top, at index 0, and takes the selection from layer 2.
  EXPECT_EQ(p.selection, std::optional<std::size_t>(0));
  EXPECT_TRUE(p.changed);
  const auto* t = std::get_if<project::sorte::Texte>(&p.layers[0].sorte);
  ASSERT_NE(t, nullptr);
  // Guards the next two checks: were the translation missing, they would hold for the French text
  // as well.
  EXPECT_NE(english, "Votre texte");
  EXPECT_EQ(t->texte, english);
  EXPECT_EQ(p.layers[0].nom, english);
}

using habillage_testing::ScriptedPicker;

TEST(LayersPanel, AddImageCopiesThePickedPictureIntoTheProject) {
  testing_support::TempDir project, pictures;
  gfx::Image img(4, 2);
  std::fill(img.rgba.begin(), img.rgba.end(), std::uint8_t{200});
  // Two dots in the name: only the last extension is dropped, so the layer is called "mon
  // logo.final".
  const fs::path picked = pictures / "mon logo.final.png";
  ASSERT_TRUE(gfx::write_png(picked, img).ok());
  Harness h({340, 600});
  ASSERT_TRUE(h.ok());
  {
    // Each block has its own picker, destroyed at its end, so the second one cannot receive the
    // first one's answer.
    ScriptedPicker picker({picked.string()});
    Panel p;
    p.layers = four();
    p.selection = 3;
    p.folder = project.path();
    h.frames(2, p.body());
    h.click(h.record().find("+ Image")->rect);
    // The picker answers later, and the layer is added while a frame is drawn, so drawing goes on
    // until there are five layers.
    ASSERT_TRUE(testing_support::eventually([&] {
      h.frame(p.body());
      return p.layers.size() == 5u;
    }));
    EXPECT_EQ(p.selection, std::optional<std::size_t>(0));
    EXPECT_TRUE(p.changed);
    EXPECT_EQ(p.layers[0].nom, "mon logo.final");
    const auto* i = std::get_if<project::sorte::Image>(&p.layers[0].sorte);
    ASSERT_NE(i, nullptr);
    ASSERT_TRUE(i->effet.image);
    EXPECT_EQ(fs::path(*i->effet.image).parent_path().filename(), "medias");
    // The stored path may be relative to the project or absolute; both are accepted as long as the
    // copy exists.
    EXPECT_TRUE(fs::exists(fs::path(*i->effet.image).is_relative() ? project / *i->effet.image
                                                                    : fs::path(*i->effet.image)));
    EXPECT_TRUE(i->effet.react.empty());
  }
  {
    // An empty answer stands for a cancelled dialog. Once the picker has been asked, three more
    // frames give the list time to add a layer by mistake.
    ScriptedPicker cancelled({});
    Panel p;
    p.layers = four();
    h.frames(2, p.body());
    h.click(h.record().find("+ Image")->rect);
    ASSERT_TRUE(testing_support::eventually([&] {
      h.frame(p.body());
      return cancelled.asked.load() == 1;
    }));
    h.frames(3, p.body());
    EXPECT_EQ(p.layers.size(), 4u);
    EXPECT_FALSE(p.changed);
  }
}

// Picked paths the copy cannot take as they are: odd names are copied and
// named by their stem; a file gone or a "medias" that cannot be made keeps
// the picked path (the copy's warning is the files tool's).
TEST(LayersPanel, AddImageWithOddPicks) {
  testing_support::TempDir project, blocked, pictures;
  // A plain file already has the name "medias", so a folder of that name cannot be created beside
  // it.
  testing_support::write_file(blocked / "medias", "un fichier, pas un dossier");
  gfx::Image img(2, 2);
  std::fill(img.rgba.begin(), img.rgba.end(), std::uint8_t{120});
  // make tells whether the picked file is written first; copied, whether the stored path must lead
  // into "medias" or stay the picked one; nom is the name expected, spaces and line feeds
  // included.
  struct Case {
    const char* what;
    fs::path folder;
    fs::path picked;
    bool make;
    bool copied;
    const char* nom;
  };
  const Case cases[] = {
      {"spaces and quotes", project.path(), pictures / "l'affiche \"finale\" .png", true, true, "l'affiche \"finale\" "},
      {"a line feed", project.path(), pictures / "deux\nlignes.png", true, true, "deux\nlignes"},
      {"a file gone", project.path(), pictures / "parti.png", false, false, "parti"},
      {"medias not writable", blocked.path(), pictures / "ok.png", true, false, "ok"},
  };
  Harness h({340, 600});
  ASSERT_TRUE(h.ok());
  for (const Case& c : cases) {
    if (c.make) {
      ASSERT_TRUE(gfx::write_png(c.picked, img).ok()) << c.what;
    }
    ScriptedPicker picker({c.picked.string()});
    Panel p;
    p.folder = c.folder;
    h.frames(2, p.body());
    h.click(h.record().find("+ Image")->rect);
    // A layer is expected in each case, even when the copy fails, so a list that is no longer
    // empty ends the wait.
    ASSERT_TRUE(testing_support::eventually([&] {
      h.frame(p.body());
      return !p.layers.empty();
    })) << c.what;
    EXPECT_EQ(p.layers[0].nom, c.nom) << c.what;
    const auto& stored = std::get<project::sorte::Image>(p.layers[0].sorte).effet.image;
    ASSERT_TRUE(stored) << c.what;
    if (c.copied) {
      EXPECT_NE(stored->find("medias"), std::string::npos) << c.what;
    } else {
      EXPECT_EQ(fs::path(*stored), c.picked) << c.what;
    }
  }
}

TEST(LayersPanel, TenThousandLayersAndASelectionPastTheEnd) {
  Harness h({340, 600});
  ASSERT_TRUE(h.ok());
  Panel p;
  for (int i = 0; i < 10000; ++i) p.layers.push_back(row_image("c" + std::to_string(i), std::string(200, 'x')));
  p.selection = 20000;
  // Written out because the list must sit in a scroll area here, which Panel::body does not
  // provide. It clears the requests itself for the same reason.
  auto body = [&](gui::Ui& ui) {
    p.r = {};
    p.page(ui, [&] {
      gui::scroll_area(ui, gui::Id::of("defile"), 560.0f,
                       [&] { hb::layers_panel(ui, p.layers, p.selection, "h1", p.changed, p.r, p.folder); });
    });
  };
  h.frames(2, body);
  EXPECT_EQ(h.bad_vertices(), 0u);
  // The 560 points of the area hold a little over 12 rows of 46 points, so 20 leaves some margin
  // while 10,000 drawn rows would fail.
  EXPECT_LT(rows(h).size(), 20u) << "rows out of view only take their room";
  // Neither the names of 200 characters nor a selection at 20000, past the 10,000 layers, may
  // count as an edit.
  EXPECT_FALSE(p.changed);
}

}  // namespace
