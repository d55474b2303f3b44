// The dressing workshop's list drawn: rows of both origins with their
// subtitles, clicks and glyph buttons as requests, the template library
// read when the list comes on screen, the playlist button under the list,
// and the header of the library's dressings panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "modeles/names.h"
#include "modeles/store.h"
#include "project/project.h"
#include "support/dressing_templates.h"
#include "support/temp_dir.h"
#include "ui/habillage/habillage_list.h"
#include "ui/habillage/list_state.h"
#include "ui_styles/support.h"

namespace {

namespace fs = std::filesystem;
namespace hb = ui::habillage;
using gui::testing::Harness;

// The template library of these tests lives in a data folder of their own.
const testing_support::TempDir kData;
// A namespace-scope initialiser runs the call before any test starts. It must stay below kData,
// since objects in one file are initialised in order and the path has to exist first. The int is
// only there to hold the result.
[[maybe_unused]] const int kDataEnv = ::setenv("KELVARO_DONNEES", kData.path().c_str(), 1);

void clear_library() { testing_support::clear_dressing_templates(); }
// Stored layers are named by index, so a test can tell by "c1" that the second layer came back
// from the library.
void store(const std::string& name, std::size_t layers) { testing_support::store_dressing_template(name, layers); }

// The empty 400 wide allocation sets the width before the body draws, which keeps the right edge
// of the rows, and the buttons measured from it, in a known place.
void page(gui::Ui& ui, const std::function<void()>& body) {
  gui::area(ui, gui::Id::of("page"), {10, 10}, gui::Layer::Middle, [&] {
    ui.allocate({400, 0});
    body();
  });
}

// Holds what outlives a frame: the project, the interface state and the edited id. The body
// captures this object by pointer, so a List must outlive the frames that the harness runs with
// it.
struct List {
  project::Project project = project::new_project("Essai");
  ui::UiState state;
  std::string edited;
  hb::ListRequests r;
  bool shown = true;  // false: a frame without the list
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      // Requests last one frame. Clearing them first, even when the list is hidden, means a test
      // reads only what the latest frame asked for.
      r = {};
      if (shown) page(ui, [&] { hb::habillage_list(ui, project, state, edited, r); });
    };
  }
};

// Returns copies, so a row's rectangle can still be used after later frames have been recorded.
std::vector<gui::WidgetRecord> cards(const Harness& h) {
  std::vector<gui::WidgetRecord> out;
  for (const auto& w : h.record().widgets())
    if (w.kind == "list_card") out.push_back(w);
  return out;
}
std::vector<std::string> titles(const Harness& h) {
  std::vector<std::string> out;
  for (const auto& w : cards(h)) out.push_back(w.label);
  return out;
}
// The whole string must match one drawn text, so a subtitle split into two pieces would not be
// found.
bool drew_text(const Harness& h, std::string_view text) {
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text == text) return true;
  return false;
}

// The three dressings cover the subtitle cases: h1 has no layers and is in no playlist, h2 has one
// layer and is in both, h3 has three layers and is in the first.
project::Project two_playlists() {
  project::Project p = project::new_project("Essai");
  p.habillages = {{"h1", "Générique", {}}, {"h2", "Titre", {}}, {"h3", "Crédits", {}}};
  p.habillages[1].calques.resize(1);
  p.habillages[2].calques.resize(3);
  p.playlists.resize(2);
  p.playlists[0].name = "Première";
  p.playlists[1].name = "Seconde";
  p.playlists[0].habillages = {"h2", "h3"};
  p.playlists[1].habillages = {"h2"};
  p.active = 0;
  // Building the fixture must not count as a change, since the tests use this flag to tell whether
  // drawing or a click altered the project.
  p.modified = false;
  return p;
}

TEST(HabillageList, ProjectRowsSubtitlesFiltersAndHints) {
  Harness h({440, 700});
  ASSERT_TRUE(h.ok());
  List l;
  l.project = two_playlists();
  h.frames(2, l.body());
  EXPECT_EQ(titles(h), (std::vector<std::string>{"Générique", "Titre", "Crédits"})) << "project order";
  for (const char* sub : {"0 calques · dans aucune playlist", "1 calque · 2 playlists", "3 calques · 1 playlist"})
    EXPECT_TRUE(drew_text(h, sub)) << sub;
  struct Case {
    const char* search;
    bool favourites_only;
    unsigned origin;
    std::vector<std::string> rows;
    const char* hint;  // when no row is drawn
  };
  // The favourites hint has priority in both origins: "gen" matches Générique, but that is no
  // favourite, so the row is dropped and the hint speaks of favourites. The plain search without a
  // match falls back to the origin's own hint.
  const Case cases[] = {
      {"GENERIQUE", false, 0, {"Générique"}, nullptr},
      {"crédits", false, 0, {"Crédits"}, nullptr},
      {"zzz", false, 0, {}, "Aucun habillage pour l'instant."},
      {"", true, 0, {"Titre"}, nullptr},
      {"gen", true, 0, {}, "Aucun favori : cliquez l'étoile d'une ligne."},
      {"", false, 1, {}, "Aucun modèle : « Enregistrer comme modèle » dans l'atelier en range un ici."},
      {"", true, 1, {}, "Aucun favori : cliquez l'étoile d'une ligne."},
  };
  // The cases with origin 1 expect an empty library, whatever earlier tests left in it.
  clear_library();
  // The template favourite shares its name with the project's h2. It must not add to the project's
  // count, which stays at 1 in the header check below.
  l.state.favourites = {"hab:h2", "habm:Titre"};
  for (const Case& c : cases) {
    l.state.dressing_list_filter = c.search;
    l.state.dressing_list_favourites_only = c.favourites_only;
    l.state.dressing_list_origin = c.origin;
    h.frames(2, l.body());
    EXPECT_EQ(titles(h), c.rows) << c.search << " " << c.origin;
    if (c.hint) {
      EXPECT_TRUE(drew_text(h, c.hint)) << c.hint;
    }
  }
  l.state.dressing_list_filter.clear();
  l.state.dressing_list_favourites_only = false;
  l.state.dressing_list_origin = 0;
  h.frames(2, l.body());
  EXPECT_NE(h.record().find("\u2605 Favoris  1"), nullptr) << "the header counts the project's favourites";
  EXPECT_FALSE(l.project.modified) << "drawing changes nothing";
}

TEST(HabillageList, ProjectRowClicksAndGlyphButtons) {
  Harness h({440, 700});
  ASSERT_TRUE(h.ok());
  List l;
  l.project = two_playlists();
  l.edited = "h2";
  h.frames(2, l.body());
  auto rows = cards(h);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FALSE(rows[0].on);
  EXPECT_TRUE(rows[1].on) << "the edited dressing";
  // Taken once as a copy, since every click below draws new frames.
  const gui::Rect row = rows[1].rect;
  struct Button {
    // Distance from the row's right edge to the button's centre; the buttons sit 28 apart, from
    // 132 down to 20.
    float d;
    // Picks the request field this button has to fill, so one loop can check five different
    // fields.
    std::function<std::optional<std::string>(const hb::ListRequests&)> slot;
    const char* want;
  };
  const Button buttons[] = {
      {132.0f, [](const auto& r) { return r.toggle_favourite; }, "hab:h2"},
      {104.0f, [](const auto& r) { return r.rename; }, "h2"},
      {76.0f, [](const auto& r) { return r.duplicate; }, "h2"},
      {48.0f, [](const auto& r) { return r.store_template; }, "h2"},
      {20.0f, [](const auto& r) { return r.remove; }, "h2"},
  };
  for (const Button& b : buttons) {
    h.click_at(row.x1 - b.d, row.cy());
    EXPECT_EQ(b.slot(l.r), std::optional<std::string>(b.want)) << b.d;
    // The buttons lie on top of a clickable row, so their clicks must not reach it as well.
    EXPECT_FALSE(l.r.select) << "a button is no row click, " << b.d;
    // A frame without a click empties the requests before the next button is tried.
    h.frame(l.body());
  }
  // A click selects; the second click of a double click renames only.
  h.click_at(rows[2].rect.x0 + 40, rows[2].rect.cy());
  EXPECT_EQ(l.r.select, std::optional<std::string>("h3"));
  // The press and the release are separate steps, because each frame has its own rule: the press
  // asks for a rename, and the release must not then count as another click on the row.
  h.double_press();
  h.frame(l.body());
  EXPECT_EQ(l.r.rename, std::optional<std::string>("h3"));
  EXPECT_FALSE(l.r.select);
  h.release();
  h.frame(l.body());
  EXPECT_FALSE(l.r.select) << "the double click's release selects nothing";
  // The header's new button.
  const gui::WidgetRecord* plus = h.record().find("+ NOUVEAU");
  ASSERT_NE(plus, nullptr);
  h.click(plus->rect);
  EXPECT_TRUE(l.r.create);
  EXPECT_FALSE(l.project.modified);
  EXPECT_EQ(h.bad_vertices(), 0u);
}

TEST(HabillageList, TemplateRowsReadWhenShown) {
  clear_library();
  // Stored out of order on purpose: the rows below are expected sorted by name, with Fin first.
  // The broken file beside them must be left out without hiding the others.
  store("Générique", 2);
  store("Fin", 0);
  testing_support::write_file(modeles::habillages_dir() / "Cassé.json", "{ pas du json");
  Harness h({440, 700});
  ASSERT_TRUE(h.ok());
  List l;
  l.state.dressing_list_origin = 1;
  // Same text as a template's name, to show that a match there does not mark the row as edited.
  l.edited = "Fin";
  h.frames(2, l.body());
  EXPECT_EQ(titles(h), (std::vector<std::string>{"Fin", "Générique"})) << "the unreadable one left out";
  EXPECT_TRUE(drew_text(h, "2 calques"));
  EXPECT_FALSE(drew_text(h, "Aucun modèle : « Enregistrer comme modèle » dans l'atelier en range un ici."));
  auto rows = cards(h);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0].on) << "template rows are never selected";
  const gui::Rect row = rows[1].rect;
  // Template rows have three buttons instead of five, so the star sits 76 from the right edge,
  // where a project row has its duplicate button.
  h.click_at(row.x1 - 76.0f, row.cy());
  EXPECT_EQ(l.r.toggle_favourite, std::optional<std::string>("habm:Générique"));
  EXPECT_FALSE(l.r.copy_template);
  h.click_at(row.x1 - 20.0f, row.cy());
  EXPECT_EQ(l.r.delete_template, std::optional<std::string>("Générique"));
  EXPECT_FALSE(l.r.copy_template);
  // The copy button and the row itself make the same request: clicking a template copies it into
  // the project, as it cannot be edited in place.
  for (float x : {row.x1 - 48.0f, row.x0 + 40.0f}) {
    h.click_at(x, row.cy());
    ASSERT_TRUE(l.r.copy_template) << x;
    EXPECT_EQ(l.r.copy_template->first, "Générique");
    ASSERT_EQ(l.r.copy_template->second.calques.size(), 2u) << "with its dressing";
    EXPECT_EQ(l.r.copy_template->second.calques[1].nom, "c1");
  }
  EXPECT_EQ(h.record().find("Afficher dans le live"), nullptr) << "no playlist button for templates";

  // A template added while the list stays on screen waits for the list to
  // come back; one stored from the workshop (the reset) shows at once.
  store("Aube", 1);
  // The list was drawn in the frame before, so its remembered rows are reused and the folder is
  // not read again.
  h.frames(2, l.body());
  EXPECT_EQ(titles(h).size(), 2u) << "kept while shown";
  // One hidden frame is enough: when the list returns, its last drawing is two frames old and the
  // library is read again.
  l.shown = false;
  h.frame(l.body());
  l.shown = true;
  h.frame(l.body());
  EXPECT_EQ(titles(h), (std::vector<std::string>{"Aube", "Fin", "Générique"}));
  store("Zénith", 0);
  h.frame([&](gui::Ui& ui) {
    // The reset comes before the list is drawn in the same frame, so that very drawing reads the
    // library and finds Zénith.
    hb::reset_list_state(ui);
    l.body()(ui);
  });
  EXPECT_EQ(titles(h).size(), 4u) << "listed in the frame after the reset";
  // A template deleted while listed stays until the list is read again.
  fs::remove(modeles::habillage_file("Aube"));
  h.frames(2, l.body());
  // The four remembered rows include Aube, whose file is gone; a row therefore does not prove that
  // its template still exists.
  EXPECT_EQ(titles(h).size(), 4u);
  l.shown = false;
  h.frame(l.body());
  l.shown = true;
  h.frame(l.body());
  EXPECT_EQ(titles(h), (std::vector<std::string>{"Fin", "Générique", "Zénith"}));
}

TEST(HabillageList, PlaylistButtonUnderTheList) {
  // One row is one situation: which dressing is edited, which playlist is active and what the
  // first playlist shows, then the button expected and the first playlist's state after pressing
  // it.
  struct Case {
    const char* name;
    std::string edited;
    std::size_t active;
    std::string shown;   // the first playlist's shown dressing
    const char* button;  // nullptr: none
    std::vector<std::string> listed_after;
    std::optional<std::string> shown_after;
  };
  // Adding never changes what is shown, and showing never changes what is listed. In the last row
  // index 7 falls back to the second playlist, which lists only h2, so h3 can be added there while
  // the first playlist stays as it was.
  const Case cases[] = {
      {"not listed", "h1", 0, "h2", "Ajouter à la playlist « Première »", {"h2", "h3", "h1"}, "h2"},
      {"shown but not listed", "h1", 0, "h1", "Ajouter à la playlist « Première »", {"h2", "h3", "h1"}, "h1"},
      {"listed, not shown", "h3", 0, "h2", "Afficher dans le live", {"h2", "h3"}, "h3"},
      {"listed and shown", "h2", 0, "h2", nullptr, {"h2", "h3"}, "h2"},
      {"unknown id", "h9", 0, "h2", nullptr, {"h2", "h3"}, "h2"},
      {"active index past the playlists", "h3", 7, "h2", "Ajouter à la playlist « Seconde »", {"h2", "h3"}, "h2"},
  };
  Harness h({440, 700});
  ASSERT_TRUE(h.ok());
  for (const Case& c : cases) {
    // Built afresh for each case because pressing the button changes the project; only the harness
    // is shared.
    List l;
    l.project = two_playlists();
    l.project.playlists[0].habillage = c.shown;
    l.project.active = c.active;
    l.edited = c.edited;
    h.frames(2, l.body());
    // Each other label must be absent too, so a case fails if two buttons appear or the wrong
    // playlist is named.
    for (const char* other : {"Afficher dans le live", "Ajouter à la playlist « Première »",
                              "Ajouter à la playlist « Seconde »"})
      if (!c.button || std::string_view(other) != c.button) {
        EXPECT_EQ(h.record().find(other), nullptr) << c.name << ": " << other;
      }
    if (!c.button) continue;
    const gui::WidgetRecord* b = h.record().find(c.button);
    ASSERT_NE(b, nullptr) << c.name;
    // Measured from the last card, so the button cannot overlap the rows or appear above them.
    EXPECT_GT(b->rect.y0, cards(h).back().rect.y1 + 8.0f) << "under the list";
    h.click(b->rect);
    EXPECT_TRUE(l.project.modified) << c.name;
    EXPECT_EQ(l.project.playlists[0].habillages, c.listed_after) << c.name;
    EXPECT_EQ(l.project.playlists[0].habillage, c.shown_after) << c.name;
    // The checks above showed the first playlist untouched; this one shows where the addition
    // went.
    if (c.active == 7) {
      EXPECT_EQ(l.project.playlists[1].habillages.back(), "h3") << "the last playlist";
    }
  }
}

TEST(HabillageList, BadInputsDrawWithoutHarm) {
  clear_library();
  // Far more templates than fit on screen, with 0 to 3 layers each, so the later count can show
  // that hidden rows are skipped.
  for (int i = 0; i < 100; ++i) store("Modèle " + std::to_string(i), static_cast<std::size_t>(i % 4));
  // A file over the reader's bound and a name that is not UTF-8.
  testing_support::write_file(modeles::habillages_dir() / "Énorme.json", std::string(10 << 20, ' '));
  // The content is valid JSON, so the name is the only thing wrong with this file.
  testing_support::write_file(modeles::habillages_dir() / "bad\xff\xfe.json", "{}");
  Harness h({440, 700});
  ASSERT_TRUE(h.ok());
  List l;
  for (int i = 0; i < 300; ++i)
    l.project.habillages.push_back({"h" + std::to_string(i), std::string(300, 'a' + i % 26), {}});
  // Far past the end, so the playlist button has to fall back to the last playlist, named
  // "Principale" in a new project.
  l.project.active = 40;
  l.edited = "h7";
  // Draws the list inside a 600 high scroll area instead of using List::body, because rows can
  // only be out of view when something clips them.
  auto body = [&](gui::Ui& ui) {
    l.r = {};
    page(ui, [&] {
      gui::scroll_area(ui, gui::Id::of("defile"), 600.0f,
                       [&] { hb::habillage_list(ui, l.project, l.state, l.edited, l.r); });
    });
  };
  h.frames(2, body);
  EXPECT_EQ(h.bad_vertices(), 0u);
  EXPECT_NE(h.record().find("Ajouter à la playlist « Principale »"), nullptr) << "active index clamped";
  l.state.dressing_list_origin = 1;
  h.frames(2, body);
  const auto shown = titles(h);
  ASSERT_FALSE(shown.empty());
  // The first name in sorted order must be among the drawn rows, as the view has not been
  // scrolled.
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Modèle 0"), shown.end());
  EXPECT_LT(shown.size(), 20u) << "rows out of view only take their room";
  EXPECT_EQ(h.bad_vertices(), 0u);
  // An unreadable library folder: nothing listed, the hint shown.
  std::error_code ec;
  // The folder is replaced by a plain file of the same name, so listing it fails outright instead
  // of finding it empty.
  fs::remove_all(modeles::habillages_dir(), ec);
  testing_support::write_file(modeles::habillages_dir(), "pas un dossier");
  // Without the reset the rows remembered from the previous frame would still be drawn and the
  // failed reading never tried.
  hb::reset_list_state(h.gui().ui());
  h.frames(2, body);
  EXPECT_TRUE(cards(h).empty());
  EXPECT_TRUE(drew_text(h, "Aucun modèle : « Enregistrer comme modèle » dans l'atelier en range un ici."));
  fs::remove(modeles::habillages_dir(), ec);
  EXPECT_EQ(l.project.habillages.size(), 300u) << "nothing lost";
}

// The favourites mix two project dressings with one template, so the header's count must change
// with the origin: 2 for the project, 1 for the templates.
struct Header {
  project::Project project = two_playlists();
  std::set<std::string> favourites = {"hab:h1", "hab:h3", "habm:Fin"};
  unsigned origin = 0;
  bool favourites_only = false;
  std::string search;
  std::optional<std::string> workshop;
  bool close = false;
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      gui::area(ui, gui::Id::of("page"), {10, 10}, gui::Layer::Middle, [&] {
        ui.allocate({700, 0});
        // The selector writes through to these members: the test reads the chosen origin, the
        // favourites switch and the typed search back from them after the clicks.
        hb::origin_selector(ui, favourites, {origin, favourites_only, search}, project.habillages, workshop, close);
      });
    };
  }
};

TEST(HabillageOrigin, OriginFavouritesGererCloseAndFilter) {
  clear_library();
  store("Fin", 0);
  store("Aube", 0);
  Harness h({760, 400});
  ASSERT_TRUE(h.ok());
  Header hd;
  h.frames(2, hd.body());
  EXPECT_NE(h.record().find("\u2605 Favoris  2"), nullptr) << "the project's favourite dressings";
  const gui::WidgetRecord* combo = h.record().find("Projet");
  ASSERT_NE(combo, nullptr);
  h.click(combo->rect);
  h.frames(2, hd.body());
  // The combo has to be opened first, since its entries can only be clicked once the popup is
  // drawn.
  ASSERT_TRUE(styles_test::click_settled(h, "Modèles", hd.body()));
  h.frame(hd.body());
  EXPECT_EQ(hd.origin, 1u);
  h.frames(2, hd.body());
  // Of the two stored templates only Fin has its "habm:" key among the favourites; Aube adds
  // nothing.
  EXPECT_NE(h.record().find("\u2605 Favoris  1"), nullptr) << "the templates' favourite, by name";
  const gui::WidgetRecord* fav = h.record().find("\u2605 Favoris  1");
  ASSERT_NE(fav, nullptr);
  h.click(fav->rect);
  EXPECT_TRUE(hd.favourites_only);
  const gui::WidgetRecord* gerer = h.record().find("Gérer");
  ASSERT_NE(gerer, nullptr);
  h.click(gerer->rect);
  // The request is present but empty: it opens the workshop without naming a dressing, so a caller
  // must test whether it is set, not whether it has text.
  EXPECT_EQ(hd.workshop, std::optional<std::string>(""));
  const gui::WidgetRecord* x = h.record().find("Fermer la bibliothèque (Échap)");
  ASSERT_NE(x, nullptr);
  // The page starts at x 10 and is 700 wide, which puts its right end at 710.
  EXPECT_NEAR(x->rect.x1, 710.0f, 1.0f) << "at the right end";
  EXPECT_FALSE(hd.close);
  h.click(x->rect);
  EXPECT_TRUE(hd.close);
  const gui::WidgetRecord* field = nullptr;
  // The field is looked up by its kind rather than by a label; if several were drawn, the last
  // would be taken.
  for (const auto& w : h.record().widgets())
    if (w.kind == "text_field") field = &w;
  ASSERT_NE(field, nullptr);
  EXPECT_NEAR(field->rect.width(), 160.0f, 1.0f);
  // Typed text goes to the focused field, so the click must come before it.
  h.click(field->rect);
  h.text("fin");
  h.frames(2, hd.body());
  EXPECT_EQ(hd.search, "fin");
}

}  // namespace
