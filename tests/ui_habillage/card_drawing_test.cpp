// The dressing card drawn through the harness: "vide", the miniature's
// layers (hidden ones absent, first lines as typed, pictures once their
// thumbnail is ready, read back from the window), the badge, the name's
// ellipsis, bad dressings drawing no NaN, and each way a dressing's layers
// change showing in the card that copied its last paint.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "learn_page.h"
#include "gfx/image.h"
#include "gui/painter.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "historique/apply.h"
#include "historique/snapshot.h"
#include "i18n/i18n.h"
#include "midi/paths.h"
#include "midi/values.h"
#include "ui/elements/look.h"
#include "ui/habillage/card.h"

namespace {

namespace el = ui::elements;
namespace hb = ui::habillage;
namespace fs = std::filesystem;
using gui::ShapeRecord;
using gui::testing::Harness;

// A folder of its own for the test's pictures, removed afterwards.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() /
           ("kelvaro_carte_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

void write_picture(const fs::path& p, std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 3> rgb) {
  gfx::Image img(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* px = img.pixel(x, y);
      px[0] = rgb[0], px[1] = rgb[1], px[2] = rgb[2], px[3] = 255;
    }
  ASSERT_TRUE(gfx::write_png(p, img).ok()) << p;
}

project::Calque card_text(std::string text, bool visible = true) {
  project::Calque c;
  c.id = "c1";
  c.nom = "Votre texte";
  c.visible = visible;
  project::sorte::Texte t;
  t.texte = std::move(text);
  t.style.couleur = {10, 200, 30};
  t.effet = effects::new_effect("image");
  c.sorte = std::move(t);
  return c;
}

project::Calque card_image(std::string path, float opacite) {
  project::Calque c;
  c.id = "c2";
  c.nom = "Logo";
  project::sorte::Image i;
  i.effet = effects::new_effect("image");
  i.effet.image = std::move(path);
  i.effet.params["opacite"] = opacite;
  c.sorte = std::move(i);
  return c;
}

// The card at (10, 10) of a (18, 18, 20) page.
struct CardPage {
  project::Habillage dressing;
  std::optional<std::string> base;
  std::optional<std::uint32_t> badge;
  bool selected = false;
  gui::Response response;
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      ui.painter(gui::Layer::Background).rect_filled({0, 0, 1000, 1000}, gui::Colour(18, 18, 20));
      gui::area(ui, gui::Id::of("page"), {10, 10}, gui::Layer::Middle,
                [&] { response = hb::card(ui, "h1", dressing, base, badge, selected); });
    };
  }
};


using habillage_testing::text_shape;

TEST(DressingCard, AnEmptyDressingShowsVideAndTheFrameOfTheCard) {
  Harness h({200, 140});
  ASSERT_TRUE(h.ok());
  CardPage f;
  f.dressing.name = "Titres";
  h.frames(2, f.body());
  EXPECT_EQ(f.response.rect, (gui::Rect{10, 10, 170, 100}));
  const ShapeRecord* vide = text_shape(h, std::string(i18n::tr("vide")));
  ASSERT_NE(vide, nullptr);
  EXPECT_EQ(vide->colour, el::kHint);
  EXPECT_EQ(vide->size, 10.0f);
  EXPECT_NEAR(vide->rect.cx(), 90.0f, 0.6f);
  EXPECT_NEAR(vide->rect.cy(), 42.0f, 0.6f) << "centred in the 64-point preview";
  bool line = false;
  for (const ShapeRecord& s : habillage_testing::shapes(h, ShapeRecord::Kind::Line))
    line = line || (s.colour == gui::Colour(38, 38, 42) && s.points[0].y == 74.0f && s.points[0].x == 10.0f &&
                    s.points[1].x == 170.0f);
  EXPECT_TRUE(line);
  const ShapeRecord* name = text_shape(h, "Titres");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->rect.x0, 19.0f);
  EXPECT_NEAR(name->rect.cy(), 87.0f, 0.6f);
  // Black card, its bottom band too.
  const std::uint8_t* px = h.picture().pixel(20, 50);
  EXPECT_LE(px[0] + px[1] + px[2], 3);
  h.click(f.response.rect, 0);
  EXPECT_TRUE(f.response.clicked) << "the card senses clicks; what they do is the caller's";
}

// A live card lays out its face itself: the card is painted over that
// rectangle and takes no room of its own.
TEST(DressingCard, OverARectangleTheCallerLaidOut) {
  Harness h({240, 160});
  ASSERT_TRUE(h.ok());
  project::Habillage dressing;
  dressing.name = "Titres";
  gui::Response response;
  gui::Vec2 before, after;
  auto body = [&](gui::Ui& ui) {
    ui.painter(gui::Layer::Background).rect_filled({0, 0, 1000, 1000}, gui::Colour(18, 18, 20));
    gui::area(ui, gui::Id::of("page"), {10, 10}, gui::Layer::Middle, [&] {
      before = ui.cursor();
      response = hb::card_at(ui, {40, 30, 200, 120}, "live:7", dressing, std::nullopt, 2u, true);
      after = ui.cursor();
      ui.allocate({220, 130});  // the caller's own room
    });
  };
  h.frames(2, body);
  EXPECT_EQ(response.rect, (gui::Rect{40, 30, 200, 120}));
  EXPECT_EQ(before.x, after.x);
  EXPECT_EQ(before.y, after.y);
  const ShapeRecord* vide = text_shape(h, std::string(i18n::tr("vide")));
  ASSERT_NE(vide, nullptr);
  EXPECT_NEAR(vide->rect.cx(), 120.0f, 0.6f);
  EXPECT_NEAR(vide->rect.cy(), 62.0f, 0.6f);
  const ShapeRecord* name = text_shape(h, "Titres");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->rect.x0, 49.0f);
  bool badge = false;
  for (const ShapeRecord& s : habillage_testing::shapes(h, ShapeRecord::Kind::RectFilled))
    badge = badge || (s.rect == gui::Rect{46, 36, 68, 52} && s.colour == el::kAccent);
  EXPECT_TRUE(badge);
  h.click(response.rect, 0);
  EXPECT_TRUE(response.clicked);
  // A face too small for the band draws without NaN.
  auto tiny = [&](gui::Ui& ui) {
    gui::area(ui, gui::Id::of("page"), {10, 10}, gui::Layer::Middle,
              [&] { hb::card_at(ui, {40, 30, 40, 40}, "live:8", dressing, std::nullopt, 2u, false); });
  };
  h.frames(2, tiny);
  EXPECT_EQ(h.bad_vertices(), 0u);
}

TEST(DressingCard, TextLayersShowTheirFirstLineAsTypedAndHiddenOnesNothing) {
  Harness h({200, 140});
  ASSERT_TRUE(h.ok());
  CardPage f;
  f.dressing.calques = {card_text("Bonsoir\r\nà tous"), card_text("{heure}"), card_text("Caché", false)};
  h.frames(2, f.body());
  const ShapeRecord* first = text_shape(h, "Bonsoir");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->colour, gui::Colour(10, 200, 30));
  EXPECT_NE(text_shape(h, "{heure}"), nullptr);
  EXPECT_EQ(text_shape(h, "Caché"), nullptr);
  EXPECT_EQ(text_shape(h, std::string(i18n::tr("vide"))), nullptr);
  // The bottom layer first: the later layer of the list is painted first.
  std::size_t at_first = 0, at_second = 0, i = 0;
  for (const ShapeRecord& s : h.record().shapes()) {
    if (s.text == "Bonsoir") at_first = i;
    if (s.text == "{heure}") at_second = i;
    ++i;
  }
  EXPECT_LT(at_second, at_first);
}

TEST(DressingCard, PicturesAppearOnceTheirThumbnailIsReadyAtTheirOpacity) {
  TempDir dir;
  write_picture(dir.path / "rouge.png", 64, 32, {230, 20, 20});
  write_picture(dir.path / "fin.png", 1, 1000, {20, 20, 230});
  Harness h({200, 140});
  ASSERT_TRUE(h.ok());
  struct Case {
    float opacite;
    std::uint8_t tint;
  };
  for (const Case& c : {Case{1.0f, 255}, Case{0.0f, 51}, Case{std::nanf(""), 255}}) {
    CardPage f;
    f.base = dir.path.generic_string();
    f.dressing.calques = {card_image("rouge.png", c.opacite), card_image((dir.path / "fin.png").generic_string(), 1.0f)};
    h.frame(f.body());
    int frames = 0;
    while (habillage_testing::shapes(h, ShapeRecord::Kind::Image).size() < 2 && frames++ < 3000) h.frame(f.body());
    const auto images = habillage_testing::shapes(h, ShapeRecord::Kind::Image);
    ASSERT_EQ(images.size(), 2u) << "both thumbnails ready";
    const ShapeRecord& red = images[1];  // the top layer, drawn last
    EXPECT_EQ(red.colour, gui::Colour(c.tint, c.tint, c.tint, c.tint)) << c.opacite;
    // The layer's box in the 160 x 64 preview: 0.25 of its height, aspect 2, centred.
    EXPECT_NEAR(red.rect.height(), 16.0f, 0.01f);
    EXPECT_NEAR(red.rect.width(), 32.0f, 0.01f);
    EXPECT_NEAR(red.rect.cx(), 90.0f, 0.01f);
    EXPECT_NEAR(red.rect.cy(), 42.0f, 0.01f);
    if (c.tint == 255) {
      const std::uint8_t* px = h.picture().pixel(90, 42);
      EXPECT_NEAR(px[0], 230, 4);
      EXPECT_NEAR(px[1], 20, 4);
      EXPECT_NEAR(px[2], 20, 4);
    }
    EXPECT_EQ(h.bad_vertices(), 0u);
  }
}

// One card drawn frame after frame while its dressing changes: it keeps
// what it measured and the textures it found from one frame to the next,
// and each change shows at once (a picture swapped, layers added, hidden or
// removed, a new name, a narrower face).
TEST(DressingCard, EachChangeOfTheDressingShowsInTheNextFrames) {
  TempDir dir;
  write_picture(dir.path / "rouge.png", 64, 32, {230, 20, 20});
  write_picture(dir.path / "bleu.png", 64, 32, {20, 20, 230});
  Harness h({240, 160});
  ASSERT_TRUE(h.ok());
  project::Habillage d;
  d.name = "Titres";
  gui::Rect face{10, 10, 170, 100};
  auto body = [&](gui::Ui& ui) {
    ui.painter(gui::Layer::Background).rect_filled({0, 0, 1000, 1000}, gui::Colour(18, 18, 20));
    gui::area(ui, gui::Id::of("page"), {0, 0}, gui::Layer::Middle,
              [&] {
                hb::card_at(ui, face, "h1", d, dir.path.generic_string(), std::nullopt, false);
                ui.allocate({220, 130});
              });
  };
  auto centre = [&]() -> std::array<int, 3> {
    const std::uint8_t* px = h.picture().pixel(static_cast<std::uint32_t>(face.cx()), 42);
    return {px[0], px[1], px[2]};
  };
  auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
    for (int c = 0; c < 3; ++c)
      if (std::abs(got[c] - want[c]) > 4) return false;
    return true;
  };
  // Frames until the card shows `images` pictures and `want` in the middle
  // (a picture asked for the first time loads on a thread of its own).
  auto shows = [&](std::size_t images, std::array<int, 3> want) {
    for (int frames = 0; frames < 3000; ++frames) {
      h.frame(body);
      if (habillage_testing::shapes(h, ShapeRecord::Kind::Image).size() == images && near(centre(), want)) return true;
    }
    return false;
  };
  const std::array<int, 3> red{230, 20, 20}, blue{20, 20, 230}, black{0, 0, 0};
  struct Step {
    const char* what;
    std::function<void()> change;
    std::size_t images;
    std::array<int, 3> centre;
  } steps[] = {
      {"one picture", [&] { d.calques = {card_image("rouge.png", 1.0f)}; }, 1, red},
      {"its picture swapped", [&] { std::get<project::sorte::Image>(d.calques[0].sorte).effet.image = "bleu.png"; }, 1,
       blue},
      {"a layer on top", [&] { d.calques.insert(d.calques.begin(), card_image("rouge.png", 1.0f)); }, 2, red},
      {"the top one hidden", [&] { d.calques[0].visible = false; }, 1, blue},
      {"shown again", [&] { d.calques[0].visible = true; }, 2, red},
      {"the top one removed", [&] { d.calques.erase(d.calques.begin()); }, 1, blue},
      {"none left", [&] { d.calques.clear(); }, 0, black},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.change();
    EXPECT_TRUE(shows(st.images, st.centre));
  }
  // The name as it is now, cut to the face as it is now.
  h.frames(2, body);
  EXPECT_NE(text_shape(h, "Titres"), nullptr);
  d.name = "Soirée dansante";
  h.frames(2, body);
  EXPECT_EQ(text_shape(h, "Titres"), nullptr);
  EXPECT_NE(text_shape(h, "Soirée dansante"), nullptr);
  face = {10, 10, 60, 100};
  h.frames(2, body);
  EXPECT_EQ(text_shape(h, "Soirée dansante"), nullptr) << "cut to the narrower face";
  bool cut = false;
  for (const ShapeRecord& sh : habillage_testing::shapes(h, ShapeRecord::Kind::Text)) cut = cut || sh.text.ends_with("…");
  EXPECT_TRUE(cut);
}

TEST(DressingCard, BadgeByStateAndALongNameOnOneRow) {
  Harness h({200, 140});
  ASSERT_TRUE(h.ok());
  for (bool selected : {true, false}) {
    CardPage f;
    f.dressing.name = std::string(300, 'x');
    f.badge = 3;
    f.selected = selected;
    h.frames(2, f.body());
    std::optional<ShapeRecord> box;
    for (const ShapeRecord& s : habillage_testing::shapes(h, ShapeRecord::Kind::RectFilled))
      if (s.rect == gui::Rect{16, 16, 38, 32}) box = s;
    ASSERT_TRUE(box);
    EXPECT_EQ(box->colour, selected ? el::kAccent : el::kShade190);
    EXPECT_EQ(box->radius, 4.0f);
    const ShapeRecord* digits = text_shape(h, "3");
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(digits->colour, selected ? el::kInk : el::kHint);
    EXPECT_NEAR(digits->rect.cx(), 27.0f, 0.6f);
    bool tint = false;
    for (const ShapeRecord& s : habillage_testing::shapes(h, ShapeRecord::Kind::RectFilled))
      tint = tint || (s.colour == el::kOrangeTintCard && s.rect == gui::Rect{10, 10, 170, 100});
    EXPECT_EQ(tint, selected);
    std::optional<ShapeRecord> name;
    for (const ShapeRecord& s : habillage_testing::shapes(h, ShapeRecord::Kind::Text))
      if (s.size == 12.5f) name = s;
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->text.ends_with("…"));
    EXPECT_LE(name->rect.width(), 142.0f);
    EXPECT_LT(name->rect.height(), 20.0f) << "one row";
  }
  CardPage f;
  h.frames(2, f.body());
  EXPECT_EQ(text_shape(h, "3"), nullptr) << "no badge unless asked";
}

TEST(DressingCard, BadDressingsDrawNoNaN) {
  Harness h({200, 140});
  ASSERT_TRUE(h.ok());
  CardPage f;
  for (int i = 0; i < 10000; ++i) {
    project::Calque c = card_text("Ligne " + std::to_string(i));
    std::get<project::sorte::Texte>(c.sorte).effet.params["taille"] = i % 3 == 0 ? std::nanf("") : 1e30f;
    std::get<project::sorte::Texte>(c.sorte).effet.params["x"] = -1.0f;
    f.dressing.calques.push_back(std::move(c));
  }
  h.frames(2, f.body());
  EXPECT_EQ(h.bad_vertices(), 0u);
  // A card in an area of no width: laid out, nothing non-finite.
  CardPage g;
  g.dressing.calques = {card_text("Bonsoir")};
  auto narrow = [&](gui::Ui& ui) {
    gui::area(ui, gui::Id::of("page"), {10, 10}, gui::Layer::Middle, [&] {
      ui.child(gui::Id::of("etroit"), {10, 10, 10, 100}, [&] { hb::card(ui, "h2", g.dressing, {}, 1, true); });
    });
  };
  h.frames(2, narrow);
  EXPECT_EQ(h.bad_vertices(), 0u);
}

}  // namespace

// A card whose paint is kept (frames without a record, as the program
// runs) shows in each frame what the painter would paint: the first frame
// after a change paints anew, the next ones copy that paint, and both read
// back as a frame drawn with the record on (always painted anew).
TEST(DressingCard, AKeptPaintShowsWhatThePainterWouldAfterEachChange) {
  TempDir dir;
  write_picture(dir.path / "rouge.png", 64, 32, {230, 20, 20});
  write_picture(dir.path / "vert.png", 20, 40, {20, 230, 20});
  Harness h({220, 160});
  ASSERT_TRUE(h.ok());
  CardPage f;
  f.base = dir.path.generic_string();
  f.dressing.name = "Titres";
  f.dressing.calques = {card_text("Bonsoir"), card_image("rouge.png", 0.7f), card_image("vert.png", 1.0f)};
  gui::Point at{10, 10};
  std::string before;  // painted under the card just before it
  int shapes_before = 0;
  auto body = [&](gui::Ui& ui) {
    ui.painter(gui::Layer::Background).rect_filled({0, 0, 1000, 1000}, gui::Colour(18, 18, 20));
    gui::area(ui, gui::Id::of("page"), at, gui::Layer::Middle, [&] {
      gui::Painter p = ui.painter();
      p.text({at.x + 20.0f, at.y + 30.0f}, before, gui::TextStyle{gui::Family::Ui, 12.0f, el::kText});
      for (int i = 0; i < shapes_before; ++i)
        p.rect_filled({at.x + 30.0f, at.y + 30.0f, at.x + 60.0f, at.y + 50.0f}, el::kText, gui::Rounding::all(8.0f));
      f.response = hb::card(ui, "h1", f.dressing, f.base, f.badge, f.selected);
    });
  };
  h.frame(body);
  for (int frames = 0; habillage_testing::shapes(h, ShapeRecord::Kind::Image).size() < 2 && frames < 3000; ++frames) h.frame(body);
  ASSERT_EQ(habillage_testing::shapes(h, ShapeRecord::Kind::Image).size(), 2u) << "both thumbnails ready";
  auto image_params = [&]() -> std::map<std::string, float>& {
    return std::get<project::sorte::Image>(f.dressing.calques[1].sorte).effet.params;
  };
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const std::vector<Change> changes = {
      {"nothing", [] {}},
      {"selected", [&] { f.selected = true; }},
      {"badge", [&] { f.badge = 3; }},
      {"another badge", [&] { f.badge = 12; }},
      {"more painted before it", [&] { before = "Sous la carte"; }},
      {"less painted before it", [&] { before = "Sous"; }},
      {"past a 16-bit index before it", [&] { shapes_before = 3000; }},
      {"back under it", [&] { shapes_before = 0; }},
      {"a picture moved", [&] { image_params()["x"] = 0.2f; }},
      {"a picture's opacity", [&] { image_params()["opacite"] = 0.3f; }},
      {"a text changed", [&] { std::get<project::sorte::Texte>(f.dressing.calques[0].sorte).texte = "Salut"; }},
      {"a picture swapped", [&] {
         std::get<project::sorte::Image>(f.dressing.calques[1].sorte).effet.image = "vert.png";
       }},
      {"a layer hidden", [&] { f.dressing.calques[2].visible = false; }},
      {"a long name", [&] { f.dressing.name = "Un habillage au nom bien trop long pour sa carte"; }},
      {"the card moved", [&] { at = {37, 21}; }},
      {"unselected", [&] { f.selected = false; }},
      {"no layers", [&] { f.dressing.calques.clear(); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    h.gui().record().set_enabled(false);
    h.frame(body);  // the paint kept from the state before
    c.apply();
    h.frame(body);
    const std::vector<std::uint8_t> changed = h.picture().rgba;
    h.frame(body);
    const std::vector<std::uint8_t> copied = h.picture().rgba;
    const std::size_t copied_vertices = h.vertices();
    h.gui().record().set_enabled(true);
    h.frame(body);
    EXPECT_TRUE(changed == h.picture().rgba) << "the first frame after the change";
    EXPECT_TRUE(copied == h.picture().rgba) << "the frame that copies the paint";
    EXPECT_EQ(copied_vertices, h.vertices());
    EXPECT_EQ(h.bad_vertices(), 0u);
  }
  // A dressing of more vertices than a 16-bit index reaches (never kept):
  // the same pixels without the record as with it.
  for (int i = 0; i < 3000; ++i) f.dressing.calques.push_back(card_text("Ligne " + std::to_string(i)));
  h.gui().record().set_enabled(false);
  h.frames(2, body);
  const std::vector<std::uint8_t> copied = h.picture().rgba;
  EXPECT_EQ(h.bad_vertices(), 0u);
  h.gui().record().set_enabled(true);
  h.frame(body);
  EXPECT_TRUE(copied == h.picture().rgba);
}

// A card that has settled on its layers (frames of copied paint) shows each
// change of them, however it is made, as a card drawn afresh does: a layer
// edited in place, through an iterator or as the vector the layer editors
// get, layers added, removed or reordered, the dressing replaced (an earlier
// copy, read anew from its file), a picture relinked through the project's
// paths, an undo and a redo, a MIDI controller, and
// a change made after the card drew through a reference taken before it.
TEST(DressingCard, EveryChangeOfTheLayersShowsLikeACardDrawnAfresh) {
  TempDir dir;
  write_picture(dir.path / "rouge.png", 64, 32, {230, 20, 20});
  write_picture(dir.path / "vert.png", 20, 40, {20, 230, 20});
  Harness h({220, 160});
  ASSERT_TRUE(h.ok());
  project::Project p;
  p.name = "Essai";
  {
    project::Habillage d;
    d.id = "h1";
    d.name = "Titres";
    d.calques = {card_text("Bonsoir"), card_image("rouge.png", 0.7f), card_image("vert.png", 1.0f)};
    d.calques[2].id = "c3";
    p.habillages = {d};
  }
  auto dressing = [&]() -> project::Habillage& { return p.habillages.at(0); };
  const std::optional<std::string> base = dir.path.generic_string();
  // What to do inside the next frame, before and after the card draws.
  std::function<void()> before_card, after_card;
  std::string key = "h1";
  auto body = [&](gui::Ui& ui) {
    if (before_card) std::exchange(before_card, nullptr)();
    ui.painter(gui::Layer::Background).rect_filled({0, 0, 1000, 1000}, gui::Colour(18, 18, 20));
    gui::area(ui, gui::Id::of("page"), {10, 10}, gui::Layer::Middle,
              [&] { hb::card(ui, key, dressing(), base, std::nullopt, false); });
    if (after_card) std::exchange(after_card, nullptr)();
  };
  for (int frames = 0; habillage_testing::shapes(h, ShapeRecord::Kind::Image).size() < 2 && frames < 3000; ++frames)
    h.frame(body);
  ASSERT_EQ(habillage_testing::shapes(h, ShapeRecord::Kind::Image).size(), 2u) << "both thumbnails ready";
  // The same card under a key never drawn before, with the record on (always
  // painted anew, from layers read that frame).
  int fresh = 0;
  auto afresh = [&] {
    h.gui().record().set_enabled(true);
    key = "neuve" + std::to_string(++fresh);
    h.frame(body);
    key = "h1";
    h.gui().record().set_enabled(false);
    return h.picture().rgba;
  };
  auto image_of = [&](std::size_t i) -> project::sorte::Image& {
    return std::get<project::sorte::Image>(dressing().calques[i].sorte);
  };
  const project::Habillage first = dressing();
  historique::Step step;  // made by the "recorded" change, undone and redone after
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const std::vector<Change> changes = {
      {"a text edited in place", [&] { std::get<project::sorte::Texte>(dressing().calques[0].sorte).texte = "Salut"; }},
      {"a layer hidden in place", [&] { dressing().calques[2].visible = false; }},
      {"a picture moved through an iterator",
       [&] {
         for (project::Calque& c : dressing().calques)
           if (auto* i = std::get_if<project::sorte::Image>(&c.sorte)) i->effet.params["x"] = 0.3f;
       }},
      {"the vector edited as the editors get it",
       [&] { std::get<project::sorte::Image>(dressing().calques.edit()[1].sorte).effet.params["opacite"] = 0.3f; }},
      {"a layer added on top", [&] { dressing().calques.insert(dressing().calques.begin(), card_image("vert.png", 1.0f)); }},
      {"layers reordered", [&] { std::swap(dressing().calques[0], dressing().calques[3]); }},
      {"a layer removed", [&] { dressing().calques.erase(dressing().calques.begin() + 1); }},
      {"the last one popped", [&] { dressing().calques.pop_back(); }},
      {"an earlier copy put back", [&] { dressing() = first; }},
      {"read anew from its file",
       [&] {
         std::string text;
         project::Habillage moved = first;
         std::get<project::sorte::Image>(moved.calques.edit()[1].sorte).effet.image = "vert.png";
         moved.to_json(text);
         dressing() = *project::Habillage::from_json(text);
       }},
      {"a picture relinked through the project's paths",
       [&] {
         for (std::string* ref : project::path_refs(p))
           if (*ref == "vert.png") *ref = "rouge.png";
       }},
      {"a recorded change",
       [&] {
         const historique::Snapshot before = historique::snapshot(p);
         image_of(1).effet.params["taille"] = 0.9f;
         step = historique::diff(before, historique::snapshot(p), true);
       }},
      {"undone", [&] { historique::apply(step, historique::Direction::Undo, p, nullptr); }},
      {"redone", [&] { historique::apply(step, historique::Direction::Redo, p, nullptr); }},
      {"a MIDI controller",
       [&] {
         const auto t = midi::resolve("hab/h1/c3/visible", midi::TargetContext{&p, nullptr, nullptr});
         ASSERT_TRUE(t);
         midi::write_normalised(*t, 0.0f);
       }},
      {"after the card drew, through layers taken before it in the frame",
       [&] {
         std::vector<project::Calque>* held = nullptr;
         before_card = [&] { held = &dressing().calques.edit(); };
         after_card = [&] { std::get<project::sorte::Image>((*held)[1].sorte).effet.params["y"] = 0.8f; };
         h.frame(body);  // the card reads the layers as they still are
       }},
  };
  h.gui().record().set_enabled(false);
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    h.frames(3, body);  // settled: the layers not read, the paint copied
    const std::vector<std::uint8_t> settled = h.picture().rgba;
    c.apply();
    h.frame(body);
    const std::vector<std::uint8_t> changed = h.picture().rgba;
    h.frames(2, body);
    const std::vector<std::uint8_t> copied = h.picture().rgba;
    const std::vector<std::uint8_t> plain = afresh();
    EXPECT_FALSE(settled == plain) << "the change shows in a card drawn afresh";
    EXPECT_TRUE(changed == plain) << "the first frame after the change";
    EXPECT_TRUE(copied == plain) << "the frames that copy the paint";
    EXPECT_EQ(h.bad_vertices(), 0u);
  }
}
