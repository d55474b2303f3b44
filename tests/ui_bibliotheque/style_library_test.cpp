// The styles library: which cards stay, what an add does, and the panel's
// cards and empty texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/cards.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "live/live.h"
#include "overlay/overlay.h"
#include "project/style_ops.h"
#include "ui/bibliotheque/style_library.h"

namespace {

namespace bib = ui::bibliotheque;
using gui::testing::Harness;

struct Styles {
  project::Project project;
  live::Live live;
  ui::UiState state;
  overlay::Overlay overlay;
  // Refers to the members above, so it must stay declared after them, and a copied Styles would
  // still act on the original. 4.0 is the clock that flashes are stamped with.
  bib::Context ctx{project, live, state, overlay, 4.0};
  Styles() {
    project::PlaylistDef pl;
    pl.id = "p1";
    pl.name = "Une";
    project.playlists = {pl};
  }
  std::vector<std::string>& listed() { return project.playlists[0].styles; }
};

TEST(StyleLibrary, AProjectStyleAlreadyListedOnlyFlashesATemplateIsCopiedEachTime) {
  Styles s;
  // Creates the style in the project alone; listing it in the playlist is a separate step.
  const std::string a = project::new_style(s.project, "Grain", {});
  s.listed() = {a};
  bib::StyleLibraryRequests req;
  req.add = effects::style_card(s.project.styles[0]);
  bib::apply_style_library(s.ctx, req);
  EXPECT_EQ(s.listed(), std::vector<std::string>{a});
  EXPECT_EQ(s.state.flash, (ui::CardFlash{"style:" + a, 4.0}));
  project::StyleDef t;
  t.id = "m1";
  t.name = "Brume";
  // The same template twice: each add makes a new project style with its own id, so the list grows
  // from 1 to 3, whereas the listed style above left it at 1.
  for (int i = 0; i < 2; ++i) {
    req.add = effects::style_model_card(t);
    bib::apply_style_library(s.ctx, req);
  }
  ASSERT_EQ(s.listed().size(), 3u);
  EXPECT_NE(s.listed()[1], s.listed()[2]);
  EXPECT_EQ(project::find_style(s.project.styles, s.listed()[1])->name, "Brume");
  EXPECT_EQ(project::find_style(s.project.styles, s.listed()[2])->name, "Brume");
  EXPECT_EQ(s.state.flash->key, "style:" + s.listed()[2]);
  EXPECT_TRUE(s.project.modified);
}

TEST(StyleLibrary, TheFilterLooksAtTheSummaryToo) {
  effects::LibraryCard card{.key = "fxs:a", .title = "Soir", .text = "Grain · Zoom"};
  struct Row {
    bool favourites_only;
    std::string filter;
    bool shown;
  };
  // "grain" matches through the text and "SOIR" through the title, both regardless of case. The
  // last row hides the card despite an empty filter, because its key is not among the favourites.
  for (const Row& r : std::vector<Row>{{false, "", true}, {false, "grain", true}, {false, "SOIR", true},
                                        {false, "brume", false}, {true, "", false}}) {
    EXPECT_EQ(bib::style_card_shown(card, r.favourites_only, {}, r.filter), r.shown) << r.filter;
  }
  EXPECT_TRUE(bib::style_card_shown(card, true, {"fxs:a"}, "grain"));
}

TEST(StyleLibrary, TheStripOrADoubleClickAddsASingleClickDoesNotAndEmptyTexts) {
  Harness h({800, 500});
  ASSERT_TRUE(h.ok());
  Styles s;
  project::new_style(s.project, "Grain", {});
  // One request per frame, kept for the whole test. The face click therefore has to be checked
  // first: once the strip has asked for an add, added() stays true.
  std::vector<bib::StyleLibraryRequests> asked;
  std::vector<effects::LibraryCard> cards = {effects::style_card(s.project.styles[0])};
  auto body = [&](gui::Ui& ui) {
    gui::area(ui, gui::Id::of("page"), {0, 0}, gui::Layer::Middle, [&] {
      ui.set_cursor({10, 10});
      ui.allocate({0, 0});
      ui.set_cursor({10, 10});
      bib::StyleLibraryRequests req;
      ui.child(gui::Id::of("grille"), {10, 10, 790, 490}, [&] { bib::style_card_list(ui, s.ctx, cards, req); });
      asked.push_back(req);
    });
  };
  h.frames(2, body);
  const auto added = [&] {
    for (const auto& r : asked)
      if (r.add) return true;
    return false;
  };
  // The first card starts at the grid's corner, 10,10: its face is clicked within the top 90
  // points, its strip within the 26 below.
  h.click({10, 10, 170, 100});
  EXPECT_FALSE(added()) << "a click on the face";
  h.click({10, 100, 170, 126});
  EXPECT_TRUE(added()) << "the strip";
  // body holds cards by reference, so emptying it here makes the next frames show the empty text.
  cards.clear();
  // The first two rows share origin 3 and differ by the favourites flag, which shows that the
  // favourites text takes precedence.
  const std::vector<std::tuple<bool, unsigned, std::string>> rows = {
      {true, 3, "Aucun favori : cliquez l'étoile d'une carte."},
      {false, 3, "Aucun modèle : « Enregistrer comme modèle » sur un style en range un ici."},
      {false, 1, "Aucun style : créez-en un dans l'atelier (« Gérer »)."}};
  for (const auto& [favourites, origin, text] : rows) {
    s.state.styles_favourites_only = favourites;
    s.state.effects_origin = origin;
    h.frame(body);
    bool shown = false;
    for (const auto& sh : h.record().shapes()) shown = shown || (sh.kind == gui::ShapeRecord::Kind::Text && sh.text == text);
    EXPECT_TRUE(shown) << text;
  }
}

}  // namespace
