// Layer names and what a dressing card's miniature shows.
#include <gtest/gtest.h>

#include "i18n/i18n.h"
#include "ui/habillage/card.h"

namespace {

using project::Calque;
using ui::habillage::MiniItem;

// Sets no size or position parameter, so a test that needs one writes it into the effect's params
// afterwards and the others get the miniature's defaults.
Calque text(std::string nom, std::string texte, bool visible = true) {
  Calque c;
  c.nom = std::move(nom);
  c.visible = visible;
  project::sorte::Texte t;
  t.texte = std::move(texte);
  t.effet.kind = "image";
  c.sorte = std::move(t);
  return c;
}

// Without an opacity the "opacite" key stays absent rather than being set to 1, and without a path
// the layer has no picture to look up.
Calque image(std::string nom, std::optional<std::string> path, std::optional<float> opacite = std::nullopt) {
  Calque c;
  c.nom = std::move(nom);
  project::sorte::Image i;
  i.effet.kind = "image";
  i.effet.image = std::move(path);
  if (opacite) i.effet.params["opacite"] = *opacite;
  c.sorte = std::move(i);
  return c;
}

// A text layer whose name is exactly the default one shows its own words instead, with runs of
// whitespace joined into one space and cut to ten characters: "deux\n  lignes  ici" gives "deux
// ligne". Blank text falls back to the name, and a trailing space is enough to make the name a
// custom one.
TEST(LayerName, DefaultTextNamesGoByTheirWords) {
  struct Case {
    Calque layer;
    const char* want;
  } cases[] = {
      {text("Votre texte", "  deux\n  lignes  ici"), "deux ligne"},
      {text("Votre texte", " \n\t "), "Votre texte"},
      {text("Votre texte", "Fête à Noël"), "Fête à Noë"},  // characters, not bytes
      {text("Votre texte", "court"), "court"},
      {text("Titre", "autre chose"), "Titre"},
      {text("Votre texte ", "mots"), "Votre texte "},
      {image("Votre texte", "a.png"), "Votre texte"},
      {image("logo", std::nullopt), "logo"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::habillage::layer_name(c.layer), c.want) << c.want;
  // The translated default name counts as the default too.
  i18n::LANGUE = i18n::EN;
  EXPECT_EQ(ui::habillage::layer_name(text("Your text", "Hello world")), "Hello worl");
  // The language is a global that outlives this test, so it goes back to French for those that
  // follow; EXPECT above, unlike ASSERT, lets a failure still reach this line.
  i18n::LANGUE = i18n::FR;
}

TEST(Miniature, LayersBottomFirstWithTheirTintsAndFirstLines) {
  project::Habillage h;
  h.calques = {text("t", "{heure}\r\nsecond"), image("hidden", "h.png"), image("a", "a.png", 0.0f),
               image("loading", "wait.png"), image("nopath", std::nullopt), image("b", "/abs/b.png", 0.5f)};
  h.calques[1].visible = false;
  // Last in the list, so at the very bottom: it must give no item and not shift the ones above it.
  Calque unknown;
  unknown.sorte = project::sorte::Inconnu{};
  h.calques.push_back(unknown);
  // Records each path looked up; the callback answers with a picture's aspect, or nullopt while it
  // isn't ready.
  std::vector<std::string> asked;
  const auto items = ui::habillage::miniature(h, {0, 0, 160, 64}, std::string("/base"), [&](const std::string& p) {
    asked.push_back(p);
    return p.find("wait") != std::string::npos ? std::nullopt : std::optional<float>(2.0f);
  });
  // Seven layers go in; the hidden, loading, path-less and unknown ones drop out.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].image, "/abs/b.png");  // bottom first; absolute paths kept
  EXPECT_EQ(items[0].tint, 128);            // 0.5 * 255 + 0.5
  EXPECT_EQ(items[1].image, "/base/a.png");
  EXPECT_EQ(items[1].tint, 51);             // opacity 0 still shows at 0.2
  EXPECT_EQ(items[2].kind, MiniItem::Kind::Text);
  EXPECT_EQ(items[2].text, "{heure}");      // as typed, first line only
  // Text boxes use the aspect 3: taille 0.25 of 64 px high is 16, so 48 wide.
  EXPECT_FLOAT_EQ(items[2].box.hh, 8.0f);
  // The box holds half extents: 16 / 2 and 48 / 2.
  EXPECT_FLOAT_EQ(items[2].box.hw, 24.0f);
  EXPECT_FLOAT_EQ(items[2].text_size, 9.6f);
  EXPECT_EQ(asked.size(), 3u);  // the hidden and path-less layers are not asked for
}

TEST(Miniature, TintAndTextSizesAreClamped) {
  struct Case {
    std::optional<float> op;
    std::uint8_t want;
  } cases[] = {{std::nullopt, 255}, {1.0f, 255}, {5.0f, 255}, {0.0f, 51}, {-1.0f, 51}, {0.2f, 51}, {0.6f, 153}};
  // A missing opacity counts as 1 and others are held to 0.2..1 before scaling: 0.6 * 255 + 0.5 is
  // 153.5, cut to 153.
  for (const Case& c : cases) EXPECT_EQ(ui::habillage::miniature_tint(c.op), c.want);
  project::Habillage h;
  h.calques = {text("big", "x"), text("small", "y")};
  std::get<project::sorte::Texte>(h.calques[0].sorte).effet.params["taille"] = 1.0f;
  std::get<project::sorte::Texte>(h.calques[1].sorte).effet.params["taille"] = 0.05f;
  // Text layers need no picture lookup, so a null callback will do.
  const auto items = ui::habillage::miniature(h, {0, 0, 160, 64}, std::nullopt, nullptr);
  ASSERT_EQ(items.size(), 2u);
  // Bottom first, so this is "small": its box is 0.05 * 64 = 3.2 high and the text is raised to
  // the minimum of 5, while "big", 64 high, is held to 11.
  EXPECT_EQ(items[0].text_size, 5.0f);
  EXPECT_EQ(items[1].text_size, 11.0f);
  EXPECT_EQ(ui::habillage::first_line("a\nb"), "a");
  EXPECT_EQ(ui::habillage::first_line("a\r"), "a\r");  // no line feed: kept whole
  EXPECT_EQ(ui::habillage::first_line("\r\nb"), "");
}

}  // namespace
