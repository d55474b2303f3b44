// The dressings library: what an add does, the template listing kept while
// the panel shows it, which cards stay, the strip and face clicks, the
// empty texts and the favourites of both kinds, through the panel itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "gui/panels.h"
#include "gui/testing.h"
#include "live/live.h"
#include "modeles/names.h"
#include "modeles/store.h"
#include "overlay/overlay.h"
#include "project/config.h"
#include "project/style_ops.h"
#include "support/dressing_templates.h"
#include "ui/bibliotheque/habillage_library.h"
#include "ui/bibliotheque/style_library.h"
#include "ui/elements/search_key.h"

namespace {

namespace fs = std::filesystem;
namespace bib = ui::bibliotheque;
using gui::testing::Harness;

// The template library and the settings are the test binary's own data
// folder's (tests/support/main.cpp), emptied by each test.
void clear_library() { testing_support::clear_dressing_templates(); }
void store(const std::string& stem) { testing_support::store_dressing_template(stem, 1); }

// Owns the state behind a Context and draws only the library's content. Requests made while
// drawing are collected in asked and not applied; a test that wants their effect fills req and
// calls apply_habillage_library itself.
struct Dressings {
  project::Project project = project::new_project("Essai");
  live::Live live;
  ui::UiState state;
  overlay::Overlay overlay;
  // Built from the members above, so it must stay below them. The time 4.0 is the one expected
  // later in the card's flash.
  bib::Context ctx{project, live, state, overlay, 4.0};
  bool shown = true;  // false: a frame without the panel's content
  bib::HabillageLibraryRequests req;
  // One entry for each frame that drew the content, with or without a request in it. Tests clear
  // it before a gesture to count only what that gesture asked.
  std::vector<bib::HabillageLibraryRequests> asked;
  Dressings() {
    project::PlaylistDef pl;
    pl.id = "p1";
    pl.name = "Une";
    project.playlists = {pl};
    project.active = 0;
  }
  std::vector<std::string>& listed() { return project.playlists[0].habillages; }
  // The content alone, as the panel draws it below its header.
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      // Returning before any drawing stands for the closed panel, which is what makes the library
      // drop its template listing.
      if (!shown) return;
      gui::area(ui, gui::Id::of("page"), {0, 0}, gui::Layer::Middle, [&] {
        ui.set_cursor({10, 10});
        ui.allocate({0, 0});
        ui.set_cursor({10, 10});
        // Fresh requests in each frame, so an add shows up only in the entry of the frame that
        // asked for it.
        bib::HabillageLibraryRequests r;
        ui.child(gui::Id::of("grille"), {10, 10, 790, 490}, [&] {
          // Origin 1 shows the templates and 0 the project's own dressings. The filter goes
          // through search_key first, which is why "cad" finds "Cadre".
          bib::habillages_library(ui, state.habillage_origin == 1, ui::elements::search_key(state.habillage_filter),
                                  state.habillage_favourites_only, state.favourites, project, r.favourite, r.add,
                                  state.habillage_template_delete, state.habillage_delete, overlay.request);
        });
        asked.push_back(r);
      });
    };
  }
  // Counts the frames that asked for an add. A frame can hold one at most, since the request is an
  // optional.
  std::size_t adds() const {
    return static_cast<std::size_t>(std::count_if(asked.begin(), asked.end(), [](const auto& r) { return r.add.has_value(); }));
  }
};

// The texts among the frame's shapes, in drawing order.
std::vector<std::string> texts_among(const Harness& h, const std::vector<std::string>& wanted) {
  std::vector<std::string> out;
  // Texts must match one of the wanted ones in full; they are kept in drawing order, so the result
  // also shows how the cards are sorted.
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && std::find(wanted.begin(), wanted.end(), s.text) != wanted.end())
      out.push_back(s.text);
  return out;
}
bool drew(const Harness& h, std::string_view text) { return !texts_among(h, {std::string(text)}).empty(); }

TEST(HabillageLibrary, AListedDressingOnlyFlashesATemplateAddedTwiceIsCopiedUnderItsStemThenWith2) {
  Dressings d;
  const std::string a = project::add_habillage(d.project, "Cadre", {});
  d.listed() = {a};
  // Adding the dressing is only preparation; the flag is cleared so that the check at the end
  // speaks for the requests alone.
  d.project.modified = false;
  d.req.add = bib::HabillageAddRequest{bib::HabillageAddRequest::FromProject, a, {}};
  bib::apply_habillage_library(d.ctx, d.req);
  EXPECT_EQ(d.listed(), std::vector<std::string>{a});
  // The flash key is "habillage:" followed by the id, stamped with the context's time. The
  // dressing was already in the playlist, so pointing it out is all that happens.
  EXPECT_EQ(d.state.flash, (ui::CardFlash{"habillage:" + a, 4.0}));
  project::Habillage t;
  // Neither this id nor this name may reach the project: the copy gets its own id and is named
  // after the key, here "Bandeau".
  t.id = "h_tpl";
  t.name = "Nom dans le fichier";
  t.calques.resize(2);
  for (int i = 0; i < 2; ++i) {
    // Filled again on each turn because applying the requests empties them. The second copy finds
    // "Bandeau" taken and becomes "Bandeau 2".
    d.req.add = bib::HabillageAddRequest{bib::HabillageAddRequest::FromTemplate, "Bandeau", t};
    bib::apply_habillage_library(d.ctx, d.req);
  }
  // The dressing listed from the start plus the two copies.
  ASSERT_EQ(d.listed().size(), 3u);
  const project::Habillage* first = project::find_habillage(d.project.habillages, d.listed()[1]);
  const project::Habillage* second = project::find_habillage(d.project.habillages, d.listed()[2]);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->name, "Bandeau");
  EXPECT_EQ(second->name, "Bandeau 2");
  EXPECT_NE(first->id, "h_tpl") << "a new id, not the template's";
  EXPECT_NE(first->id, second->id);
  EXPECT_EQ(first->calques.size(), 2u);
  EXPECT_EQ(d.state.flash->key, "habillage:" + second->id);
  EXPECT_TRUE(d.project.modified);
  EXPECT_FALSE(d.req.add) << "the requests are emptied";
}

TEST(HabillageLibrary, TemplatesInLowerCasedOrderReadWhenShownAgainOrTheOriginSwitched) {
  clear_library();
  // Written in an order other than the expected one, A, a2, b, so the listing has to sort them.
  for (const char* stem : {"b", "A", "a2"}) store(stem);
  // Not a dressing: skipped, the others still show.
  std::ofstream(modeles::habillages_dir() / "casse.json") << "{ pas du json";
  Harness h({800, 500});
  ASSERT_TRUE(h.ok());
  Dressings d;
  d.state.habillage_origin = 1;
  // "casse" is looked for as well, so a card for the unreadable file would show up as an extra
  // entry.
  const std::vector<std::string> names = {"A", "a2", "b", "c", "casse"};
  h.frames(2, d.body());
  EXPECT_EQ(texts_among(h, names), (std::vector<std::string>{"A", "a2", "b"}));
  // The file is on disk from here on, but the listing was read when the panel first showed and is
  // kept as long as it is drawn.
  store("c");
  h.frames(2, d.body());
  EXPECT_EQ(texts_among(h, names).size(), 3u) << "not read again while shown";
  d.shown = false;
  // A single frame without the content is enough for the next one to read the folder again.
  h.frame(d.body());
  d.shown = true;
  h.frames(2, d.body());
  EXPECT_EQ(texts_among(h, names), (std::vector<std::string>{"A", "a2", "b", "c"})) << "read again once reopened";
  // Removing "c" makes the two cases differ: a kept listing would still show four names, one read
  // again shows three.
  fs::remove(modeles::habillages_dir() / "c.json");
  d.state.habillage_origin = 0;
  h.frame(d.body());
  d.state.habillage_origin = 1;
  h.frames(2, d.body());
  EXPECT_EQ(texts_among(h, names).size(), 3u) << "read again once the origin came back";
}

TEST(HabillageLibrary, EmptyTextsForEachOriginWhateverTheFilterAndAMissingFolder) {
  clear_library();
  store("Bandeau");
  Harness h({800, 500});
  ASSERT_TRUE(h.ok());
  Dressings d;
  // Each origin has one card, "Cadre" or "Bandeau", so an empty text below comes from the filter
  // or the favourites switch and not from an empty library.
  project::add_habillage(d.project, "Cadre", {});
  const std::string none_fav = "Aucun favori : cliquez l'étoile d'une carte.";
  const std::string none_tpl = "Aucun modèle : « Enregistrer comme modèle » dans l'atelier en range un ici.";
  const std::string none_prj = "Aucun habillage : créez-en un (« + NOUVEAU ») ou ajoutez un modèle.";
  struct Row {
    unsigned origin;
    bool favourites_only;
    std::string filter;
    std::string text;  // empty: cards, no hint
  };
  // Nothing is starred, so the favourites switch leaves no card, and its hint wins over the
  // origin's own whatever the filter says.
  for (const Row& r : std::vector<Row>{{0, false, "", ""},
                                       {0, false, "cad", ""},
                                       {0, false, "zzz", none_prj},
                                       {0, true, "", none_fav},
                                       {0, true, "zzz", none_fav},
                                       {1, false, "band", ""},
                                       {1, false, "zzz", none_tpl},
                                       {1, true, "", none_fav}}) {
    d.state.habillage_origin = r.origin;
    d.state.habillage_favourites_only = r.favourites_only;
    d.state.habillage_filter = r.filter;
    h.frames(2, d.body());
    const std::string where = std::to_string(r.origin) + " '" + r.filter + "' " + std::to_string(r.favourites_only);
    // All three hints are checked for each row: the expected one must be drawn and the other two
    // must not.
    for (const std::string& t : {none_fav, none_tpl, none_prj}) EXPECT_EQ(drew(h, t), t == r.text) << where << ": " << t;
    if (r.text.empty()) {
      EXPECT_TRUE(drew(h, r.origin == 1 ? "Bandeau" : "Cadre")) << where;
    }
  }
  std::error_code ec;
  // The error code overload keeps a failed removal from throwing and ending the test.
  fs::remove_all(modeles::habillages_dir(), ec);
  d.state = {};
  // One frame on the project's dressings makes the switch back to origin 1 read the folder again,
  // now that it is gone.
  d.state.habillage_origin = 0;
  h.frame(d.body());
  d.state.habillage_origin = 1;
  h.frames(2, d.body());
  EXPECT_TRUE(drew(h, none_tpl)) << "no habillages folder at all";
}

TEST(HabillageLibrary, AFaceClickDoesNothingADoubleClickAddsOnceEachStripClickAdds) {
  clear_library();
  store("Bandeau");
  Harness h({800, 500});
  ASSERT_TRUE(h.ok());
  Dressings d;
  d.state.habillage_origin = 1;
  h.frames(2, d.body());
  // The click lands in the middle, at (95, 65), on the card's face.
  h.click({40, 40, 150, 90});
  EXPECT_EQ(d.adds(), 0u) << "a click on the face";
  d.asked.clear();
  h.move(100, 60);
  h.frame(d.body());
  h.press();
  h.frame(d.body());
  h.release();
  h.frame(d.body());
  // The second press is reported as a double one. The gesture must add once in all, not once for
  // each press.
  h.double_press();
  h.frame(d.body());
  h.release();
  h.frame(d.body());
  EXPECT_EQ(d.adds(), 1u) << "a double click on the face";
  d.asked.clear();
  // Height 113 is below the face, on the card's strip, where a single click already adds.
  h.move(90, 113);
  h.frame(d.body());
  // These are two plain clicks, and each has to count: the strip must not swallow the second as
  // part of a double click.
  for (int i = 0; i < 2; ++i) {
    h.press();
    h.frame(d.body());
    h.release();
    h.frame(d.body());
  }
  EXPECT_EQ(d.adds(), 2u) << "two quick clicks on the strip";
  for (const auto& r : d.asked)
    if (r.add) {
      EXPECT_EQ(r.add->kind, bib::HabillageAddRequest::FromTemplate);
      EXPECT_EQ(r.add->key, "Bandeau");
    }
}

TEST(HabillageLibrary, ATemplatesStarIsASettingsFavouriteAProjectDressingsIsTheProjects) {
  clear_library();
  store("Bandeau");
  Harness h({800, 500});
  ASSERT_TRUE(h.ok());
  Dressings d;
  const std::string id = project::add_habillage(d.project, "Cadre", {});
  struct Row {
    unsigned origin;
    std::string key;
    bool in_project;
  };
  // A template's key is "habm:" and its file stem; a project dressing's is "hab:" and its id. The
  // prefix tells which of the two places keeps the favourite.
  for (const Row& r : std::vector<Row>{{1, "habm:Bandeau", false}, {0, "hab:" + id, true}}) {
    d.state.habillage_origin = r.origin;
    d.asked.clear();
    h.frames(2, d.body());
    h.move(100, 60);  // the star shows over a hovered card
    h.frames(2, d.body());
    // The grid starts at (10, 10), so this point is in the first card's top left corner, where the
    // star is.
    h.click_at(25, 25);
    std::optional<std::string> fav;
    // A click spans several frames, so the request is searched for in all of those recorded since
    // the clear.
    for (const auto& a : d.asked)
      if (a.favourite) fav = a.favourite;
    ASSERT_EQ(fav, r.key);
    d.req.favourite = fav;
    bib::apply_habillage_library(d.ctx, d.req);
    EXPECT_TRUE(d.state.favourites.count(r.key));
    // Both stores are checked, so a favourite kept in the wrong one, or in both, fails.
    EXPECT_EQ(std::count(d.project.favoris.begin(), d.project.favoris.end(), r.key), r.in_project ? 1 : 0) << r.key;
    // Loaded afresh, so the favourite must have been saved by the call above and not just held in
    // memory.
    const auto settings = project::Config::load().favoris;
    EXPECT_EQ(std::count(settings.begin(), settings.end(), r.key), r.in_project ? 0 : 1) << r.key;
  }
}

TEST(HabillageLibrary, ATemplateWithoutItsImagesFolderAndOneOfALongNameStillShowAndAdd) {
  clear_library();
  project::Habillage photo;
  project::Calque layer;
  layer.nom = "image";
  project::sorte::Image img;
  img.effet.image = "photo.png";  // its images folder was never made
  layer.sorte = img;
  photo.calques = {layer};
  std::string json;
  photo.to_json(json);
  // Written directly into the folder, because the shared helper takes only a stem and a number and
  // cannot make this image layer.
  std::ofstream(modeles::habillages_dir() / "Photo.json") << json;
  const std::string long_stem(200, 'x');
  store(long_stem);
  Harness h({800, 500});
  ASSERT_TRUE(h.ok());
  Dressings d;
  d.state.habillage_origin = 1;
  h.frames(3, d.body());
  EXPECT_TRUE(drew(h, "Photo"));
  bool cut = false;
  for (const auto& sh : h.record().shapes())
    cut = cut || (sh.kind == gui::ShapeRecord::Kind::Text && sh.text.rfind("xxx", 0) == 0 && sh.text.size() < 200);
  EXPECT_TRUE(cut) << "the long name cut to the face";
  // Only the drawn name is shortened; the dressing added to the project keeps all 200 characters.
  d.req.add = bib::HabillageAddRequest{bib::HabillageAddRequest::FromTemplate, long_stem, {}};
  bib::apply_habillage_library(d.ctx, d.req);
  ASSERT_EQ(d.project.habillages.size(), 1u);
  EXPECT_EQ(d.project.habillages[0].name, long_stem);
}

TEST(HabillageLibrary, ThePanelOverTheColumnHeaderCardsAndAnAddFromIt) {
  clear_library();
  store("Bandeau");
  Harness h({900, 500});
  ASSERT_TRUE(h.ok());
  Dressings d;
  d.state.habillages_library_open = true;
  // The column is 600 wide and the panel covers its right two thirds, 400, so the panel's left
  // edge is at 900 - 400 = 500.
  const gui::Rect column{300, 0, 900, 500};
  const auto panel = [&](gui::Ui& ui) { bib::habillages_library_panel(ui, column, d.ctx); };
  h.set_dt(0.5);  // past the panel's slide
  h.frames(3, panel);
  EXPECT_NE(h.record().find("Gérer"), nullptr) << "the dressings header";
  EXPECT_TRUE(drew(h, "Aucun habillage : créez-en un (« + NOUVEAU ») ou ajoutez un modèle."));
  d.state.habillage_origin = 1;
  h.frames(2, panel);
  ASSERT_TRUE(drew(h, "Bandeau"));
  // The strip's label of the only card, inside the panel's right two thirds.
  const float left = column.x1 - std::round(column.width() * 2.0f / 3.0f);
  // The column underneath may draw texts of its own, so only an "Ajouter" that starts right of
  // that edge counts.
  std::optional<gui::Rect> strip;
  for (const auto& sh : h.record().shapes())
    if (sh.kind == gui::ShapeRecord::Kind::Text && sh.text == "Ajouter" && sh.rect.x0 > left) strip = sh.rect;
  ASSERT_TRUE(strip);
  h.click_at(strip->cx(), strip->cy());
  h.frame(panel);
  ASSERT_EQ(d.listed().size(), 1u);
  const project::Habillage* added = project::find_habillage(d.project.habillages, d.listed()[0]);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->name, "Bandeau");
  EXPECT_EQ(d.state.flash->key, "habillage:" + added->id);
  h.click(h.record().find("Gérer")->rect);
  EXPECT_EQ(d.overlay.request, std::optional<std::string>("")) << "Gérer opens the dressing workshop";
}

// Both side panels: Escape while their filter holds the keyboard leaves the
// panel open; once the field let go, Escape closes it.
TEST(HabillageLibrary, EscapeInEitherPanelsFilterKeepsItOpenThenClosesIt) {
  clear_library();
  for (const bool styles : {true, false}) {
    Harness h({900, 500});
    ASSERT_TRUE(h.ok());
    Dressings d;
    // A reference to the flag the panel itself clears, so the checks below read the real state
    // after each key.
    bool& open = styles ? d.state.styles_library_open : d.state.habillages_library_open;
    open = true;
    const gui::Rect column{300, 0, 900, 500};
    const auto panel = [&](gui::Ui& ui) {
      if (styles)
        bib::styles_library_panel(ui, column, d.ctx);
      else
        bib::habillages_library_panel(ui, column, d.ctx);
    };
    h.set_dt(0.5);
    h.frames(3, panel);
    const gui::WidgetRecord* field = nullptr;
    // The filter has no label to search for, so it is found by its kind.
    for (const auto& w : h.record().widgets())
      if (w.kind == "text_field") field = &w;
    ASSERT_NE(field, nullptr) << styles;
    h.click(field->rect);
    h.frame(panel);
    // The focused field takes this first Escape, so the panel must not act on it.
    h.key(SDLK_ESCAPE);
    h.frames(2, panel);
    EXPECT_TRUE(open) << (styles ? "styles" : "dressings") << ": Escape in the filter";
    // Clicking at (860, 480) makes sure nothing holds the keyboard, so the next Escape is the
    // panel's.
    h.click_at(column.x1 - 40.0f, column.y1 - 20.0f);  // the panel's empty fill
    h.frames(2, panel);
    h.key(SDLK_ESCAPE);
    h.frames(2, panel);
    EXPECT_FALSE(open) << (styles ? "styles" : "dressings") << ": Escape with nothing focused";
  }
}

}  // namespace
