// The layers list's rules: new layers, row clicks, subtitles, the budget
// warning and the requests carried out after drawing.
#include <gtest/gtest.h>

#include "i18n/i18n.h"
#include "ui/habillage/layers.h"

namespace {

using namespace ui::habillage;
using project::Calque;

// Image layers known by their names alone; their ids stay empty.
std::vector<Calque> named(std::initializer_list<const char*> names) {
  std::vector<Calque> v;
  for (const char* n : names) {
    Calque c;
    c.nom = n;
    c.sorte = project::sorte::Image{};
    v.push_back(c);
  }
  return v;
}

// Joins the names in list order, so that one short string such as "dabc" shows both which layers
// are left and where they are.
std::string names(const std::vector<Calque>& v) {
  std::string s;
  for (const auto& c : v) s += c.nom;
  return s;
}

// The new layer has no id yet. Only its size and its height are set, and the count of 2 checks
// that no other parameter is written.
TEST(NewLayers, TextLayerInTheInterfaceLanguage) {
  const Calque fr = new_text_layer();
  const auto& t = std::get<project::sorte::Texte>(fr.sorte);
  EXPECT_EQ(t.texte, "Votre texte");
  EXPECT_EQ(fr.nom, "Votre texte");
  EXPECT_TRUE(fr.id.empty());
  EXPECT_TRUE(fr.visible);
  EXPECT_EQ(t.effet.kind, "image");
  EXPECT_TRUE(t.effet.react.empty());
  EXPECT_EQ(t.effet.params.at("taille"), 0.12f);
  EXPECT_EQ(t.effet.params.at("y"), 0.12f);
  EXPECT_EQ(t.effet.params.size(), 2u);
  EXPECT_EQ(t.style, project::Style{});
  // The language is global, so it is put back to French right after the check.
  i18n::LANGUE = i18n::DE;
  EXPECT_EQ(new_text_layer().nom, "Ihr Text");
  i18n::LANGUE = i18n::FR;
}

TEST(NewLayers, ImageLayerNamedByItsFile) {
  // Only the last extension goes: "a.b.png" gives "a.b". A name that is nothing but ".png" is kept
  // whole, and backslashes separate folders too.
  struct Case {
    const char* picked;
    const char* nom;
  } cases[] = {{"/photos/a.b.png", "a.b"}, {"/photos/.png", ".png"}, {"C:\\x\\Logo.PNG", "Logo"}, {"sans", "sans"}};
  for (const Case& c : cases) {
    // The first path is the one stored in the layer, the second only gives it its name.
    const Calque l = new_image_layer("/projet/medias/copie.png", c.picked);
    EXPECT_EQ(l.nom, c.nom);
    const auto& i = std::get<project::sorte::Image>(l.sorte);
    EXPECT_EQ(i.effet.image, "/projet/medias/copie.png");
    EXPECT_TRUE(i.effet.react.empty());
    EXPECT_TRUE(i.effet.params.empty());
  }
  std::vector<Calque> layers = named({"a", "b"});
  std::optional<std::size_t> sel = 1;
  bool changed = false;
  // The layer goes in at index 0 and the selection moves there from 1.
  insert_on_top(layers, sel, new_text_layer(), changed);
  EXPECT_EQ(sel, 0u);
  EXPECT_TRUE(changed);
  EXPECT_EQ(names(layers), "Votre texteab");
}

TEST(RowClicks, SwitchDeleteMarkAndElsewhere) {
  const gui::Rect row{0, 100, 300, 146};  // centre 123
  // The switch answers from x 7 to 41 and y 112 to 134, its 28 by 16 box grown by 3 on each side;
  // 6, 42 and 111 are just outside. The "×" box is 18 by 18 around (284, 123), so its corner (275,
  // 114) counts and x 294 does not. A double click renames even on the switch.
  struct Case {
    gui::Point p;
    bool dbl;
    RowClick want;
  } cases[] = {
      {{20, 123}, false, RowClick::Visibility}, {{7, 112}, false, RowClick::Visibility},  // grown by 3
      {{6, 123}, false, RowClick::Select},      {{41, 134}, false, RowClick::Visibility},
      {{20, 111}, false, RowClick::Select},
      {{42, 123}, false, RowClick::Select},     {{284, 123}, false, RowClick::Delete},
      {{275, 114}, false, RowClick::Delete},    {{294, 123}, false, RowClick::Select},
      {{150, 123}, false, RowClick::Select},    {{20, 123}, true, RowClick::Rename},
  };
  for (const Case& c : cases) EXPECT_EQ(row_click(row, c.p, c.dbl), c.want) << c.p.x << "," << c.p.y;

  std::vector<Calque> layers = named({"a", "b", "c"});
  std::optional<std::size_t> sel = 2;
  bool changed = false;
  LayerRequests req;
  apply_row_click(layers, 0, RowClick::Visibility, sel, changed, req);
  EXPECT_FALSE(layers[0].visible);
  EXPECT_TRUE(changed);
  EXPECT_EQ(sel, 2u);  // kept
  // Deleting and renaming only fill in the requests, whereas the switch and the selection act at
  // once.
  apply_row_click(layers, 1, RowClick::Delete, sel, changed, req);
  EXPECT_EQ(req.remove, 1u);
  apply_row_click(layers, 1, RowClick::Select, sel, changed, req);
  EXPECT_EQ(sel, 1u);
  apply_row_click(layers, 0, RowClick::Rename, sel, changed, req);
  EXPECT_EQ(req.rename, 0u);
  // Index 7 in a list of three is ignored and the selection stays at 1.
  apply_row_click(layers, 7, RowClick::Select, sel, changed, req);  // past the end
  EXPECT_EQ(sel, 1u);
}

TEST(Requests, MovesDeletesAndRenamesInOrder) {
  // Starts from "abcd" with index 1 selected. A move takes the selection along to the moved layer:
  // 3 to 0 gives "dabc" and selects 0. A target past the end means the last place, so 1 to 9 gives
  // "acdb" and selects 3. A source past the end, or a row moved onto itself, changes nothing.
  struct Case {
    std::size_t from, to;
    const char* want;
    std::optional<std::size_t> sel;
  } cases[] = {
      {3, 0, "dabc", 0}, {0, 3, "bcda", 3}, {2, 2, "abcd", 1}, {1, 9, "acdb", 3}, {9, 0, "abcd", 1},
  };
  for (const Case& c : cases) {
    std::vector<Calque> layers = named({"a", "b", "c", "d"});
    std::optional<std::size_t> sel = 1;
    LayerRequests r;
    // drop_row makes no request for a row dropped onto itself. The move is then set by hand, to
    // check that carry_out copes with it as well.
    drop_row(c.from, c.to, r);
    if (c.from == c.to) {
      EXPECT_FALSE(r.move);
    }
    r.move = std::make_pair(c.from, c.to);  // as dropped, also onto itself
    std::optional<RenameLayer> prompt;
    carry_out(r, "h1", layers, sel, prompt);
    EXPECT_EQ(names(layers), c.want) << c.from << "->" << c.to;
    EXPECT_EQ(sel, c.sel) << c.from << "->" << c.to;
  }
  std::vector<Calque> layers = named({"a", "b", "c"});
  std::optional<std::size_t> sel = 0;
  LayerRequests r;
  // A removal and a rename in the same request: layer 2 goes, and the prompt is filled for layer
  // 0, whose index the removal leaves alone. The removal empties the selection, although another
  // layer was selected.
  r.remove = 2;
  r.rename = 0;
  std::optional<RenameLayer> prompt;
  EXPECT_TRUE(carry_out(r, "h1", layers, sel, prompt));
  EXPECT_EQ(names(layers), "ab");
  EXPECT_FALSE(sel);
  ASSERT_TRUE(prompt);
  EXPECT_EQ(prompt->dressing_id, "h1");
  EXPECT_EQ(prompt->index, 0u);
  EXPECT_EQ(prompt->nom, "a");
  // Requests past the end do nothing.
  LayerRequests past;
  past.remove = 5;
  past.rename = 5;
  prompt.reset();
  EXPECT_FALSE(carry_out(past, "h1", layers, sel, prompt));
  EXPECT_FALSE(prompt);
  // With two layers, 2 is the first index that is no longer valid; it is cleared, not brought back
  // to the last layer.
  std::optional<std::size_t> stale = 2;
  clamp_selection(stale, 2);
  EXPECT_FALSE(stale);
}

// A subtitle holds its text and whether the layer reacts. An unknown kind has none at all, so the
// result must be tested before it is read.
TEST(Rows, SubtitlesAndTheBudgetWarning) {
  Calque t = new_text_layer();
  EXPECT_EQ(layer_subtitle(t)->text, "texte");
  EXPECT_FALSE(layer_subtitle(t)->reacts);
  std::get<project::sorte::Texte>(t.sorte).effet.react.resize(2);
  EXPECT_EQ(layer_subtitle(t)->text, "texte · réagit au son (2)");
  EXPECT_TRUE(layer_subtitle(t)->reacts);
  EXPECT_EQ(layer_subtitle(new_image_layer("a.png", "a.png"))->text, "image");
  Calque u;
  u.sorte = project::sorte::Inconnu{};
  EXPECT_FALSE(layer_subtitle(u));
  EXPECT_FALSE(budget_warning(0));
  EXPECT_FALSE(budget_warning(8));
  EXPECT_EQ(budget_warning(9), "Au-delà de 8 calques affichés, les plus bas sont ignorés.");
}

}  // namespace
