// The live cards' menus over a test region standing for a card: the same
// entries both ways, their requests, and what the style and dressing
// duplicates make.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gfx/image.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "live/live.h"
#include "overlay/overlay.h"
#include "project/style_ops.h"
#include "ui/bibliotheque/menus.h"
#include "ui/elements/buttons.h"

namespace {

namespace bib = ui::bibliotheque;
using gui::testing::Harness;

// The face is 160 by 90 and the dots lie inside it, near the top right corner. A click meant for
// the face must keep clear of them, as the one at (60, 100) does.
constexpr gui::Rect kCardFace{40, 40, 200, 130};
constexpr gui::Point kDots{184, 54};

enum class Which { Scene, Style, Habillage };

// Draws one card with the chosen menu and gathers what the menu asks over all the frames, so a
// test can tell a single request from a repeated one.
struct Menu {
  Which which;
  ui::UiState state;
  // These three hold the request of the current frame, and the lists below keep all of them in
  // order.
  std::optional<bib::StripAction> strip;
  std::optional<bib::StyleAction> style;
  std::optional<bib::HabillageAction> habillage;
  std::vector<bib::StripAction> strips;
  std::vector<bib::StyleAction> styles;
  std::vector<bib::HabillageAction> habillages;

  Harness::Body body() {
    return [this](gui::Ui& ui) {
      gui::area(ui, gui::Id::of("page"), {0, 0}, gui::Layer::Middle, [&] {
        ui.set_cursor({0, 0});
        ui.allocate({500, 400});
        // Without these resets, a request made once would still be there in the next frame and
        // would be added to its list again.
        strip.reset();
        style.reset();
        habillage.reset();
        const gui::Id card = gui::Id::of("carte_essai");
        const gui::Response face = ui.interact(kCardFace, card, gui::Sense::ClickAndDrag);
        const gui::Response dots = ui::elements::dots_button(ui, card, kDots, "Options");
        // The popup takes both responses, since the menu can be opened from the dots or from the
        // face. 220 is its minimum width, while the library cards further down pass 0 and get a
        // menu as wide as its entries.
        bib::card_popup(ui, card, face, dots, 220.0f, [&] {
          // The scene menu receives the card's position, 3, which its requests carry back. It also
          // takes the state, because renaming opens the name prompt there and leaves no request.
          if (which == Which::Scene) bib::scene_card_menu(ui, 3, "s1", "Ville", strip, state);
          if (which == Which::Style) bib::style_card_menu(ui, "st1", style);
          if (which == Which::Habillage) bib::habillage_card_menu(ui, "h1", habillage);
        });
        if (strip) strips.push_back(*strip);
        if (style) styles.push_back(*style);
        if (habillage) habillages.push_back(*habillage);
      });
    };
  }
};

// KELVARO_GARDER_CAPTURE=<folder> keeps the picture of an open menu.
void keep(const Harness& h, const std::string& name) {
  // Does nothing when the variable is not set. The result of the write is dropped on purpose, so a
  // picture that can't be saved does not fail a test.
  if (const char* dir = std::getenv("KELVARO_GARDER_CAPTURE"))
    (void)gfx::write_png(std::filesystem::path(dir) / ("menu-" + name + ".png"), h.picture());
}

// The labels of the open menu in the order they were recorded. An empty list is how the tests see
// that the menu is closed.
std::vector<std::string> items(const Harness& h) {
  std::vector<std::string> out;
  for (const auto& w : h.record().widgets())
    if (w.kind == "menu_item") out.push_back(w.label);
  return out;
}

TEST(CardMenus, SameEntriesUnderTheDotsAndAtThePointer) {
  for (Which w : {Which::Scene, Which::Style, Which::Habillage}) {
    Harness h({500, 400});
    ASSERT_TRUE(h.ok());
    Menu m{w};
    auto body = m.body();
    h.frames(2, body);
    h.click_at(kDots.x, kDots.y);
    h.frame(body);
    const auto under = items(h);
    // Must stop the test here, because the first label is used as an index below.
    ASSERT_FALSE(under.empty());
    keep(h, w == Which::Scene ? "scene" : w == Which::Style ? "style" : "habillage");
    const gui::WidgetRecord* first = h.record().find(under[0]);
    // The menu opens under the dots: its first entry starts at least 8 below their centre, so at
    // 62 or lower. The width is checked against 200, a little less than the 220 asked for, which
    // leaves room for margins.
    EXPECT_GE(first->rect.y0, kDots.y + 8.0f);
    EXPECT_GE(first->rect.width(), 200.0f);
    h.click_at(450, 380);  // a click outside closes it
    h.frames(2, body);
    EXPECT_TRUE(items(h).empty());
    // The last argument is the mouse button. This click is on the face, away from the dots, and
    // must open the same entries at the pointer.
    h.click_at(60, 100, 1);
    h.frame(body);
    ASSERT_EQ(items(h), under);
    // The entry may start up to 16 from the pointer's x, which allows for the menu's margin.
    EXPECT_NEAR(h.record().find(under[0])->rect.x0, 60.0f, 16.0f);
    EXPECT_TRUE(m.strips.empty() && m.styles.empty() && m.habillages.empty());  // nothing before a click
  }
}

TEST(CardMenus, EachEntryAsksExactlyItsRequest) {
  using S = bib::StripAction;
  // Pairs each label with the kind of request it must leave. An empty kind marks the entry that
  // opens the name prompt instead.
  const std::vector<std::pair<std::string, std::optional<S::Kind>>> scene = {
      {"Afficher à l'écran", S::Show}, {"Modifier…", S::Edit}, {"Renommer…", std::nullopt},
      {"Dupliquer", S::Duplicate},     {"Copier", S::Copy},    {"Enregistrer comme modèle", S::StoreTemplate},
      {"Retirer de la playlist", S::Remove}};
  for (const auto& [label, kind] : scene) {
    // A new harness and card for each entry, so the gathered lists hold the requests of this click
    // alone.
    Harness h({500, 400});
    ASSERT_TRUE(h.ok());
    Menu m{Which::Scene};
    auto body = m.body();
    h.frames(2, body);
    h.click_at(kDots.x, kDots.y);
    h.frame(body);
    const gui::WidgetRecord* e = h.record().find(label);
    ASSERT_TRUE(e) << label;
    h.click(e->rect);
    h.frame(body);
    if (kind) {
      // Comparing the whole list checks three things at once: the kind, the position 3 given to
      // the menu, and that the click asked only once.
      EXPECT_EQ(m.strips, (std::vector<S>{{*kind, 3}})) << label;
      EXPECT_FALSE(m.state.name_prompt);
    } else {
      EXPECT_TRUE(m.strips.empty());
      ASSERT_TRUE(m.state.name_prompt);
      // The kind of prompt is checked by its index in the variant. Adding a kind in front of it
      // would shift the number and break this line.
      EXPECT_EQ(m.state.name_prompt->kind.index(), 4u);
      // The prompt opens with the card's current name already filled in.
      EXPECT_EQ(m.state.name_prompt->text, "Ville");
    }
    EXPECT_TRUE(items(h).empty()) << label;  // closed
  }
  // The style menu has no "Copier", the dressing menu no store entry.
  for (Which w : {Which::Style, Which::Habillage}) {
    Harness h({500, 400});
    ASSERT_TRUE(h.ok());
    Menu m{w};
    auto body = m.body();
    h.frames(2, body);
    h.click_at(kDots.x, kDots.y);
    h.frame(body);
    const auto all = items(h);
    EXPECT_EQ(std::count(all.begin(), all.end(), "Copier"), 0);
    // This label ends with an ellipsis and is an exact match. The scene menu's own entry is
    // written without one.
    EXPECT_EQ(std::count(all.begin(), all.end(), "Enregistrer comme modèle…"), w == Which::Style ? 1 : 0);
    h.click(h.record().find("Dupliquer")->rect);
    h.frame(body);
    // Styles and dressings are named by their id in a request, where a scene is named by its
    // position.
    if (w == Which::Style) EXPECT_EQ(m.styles, (std::vector<bib::StyleAction>{{bib::StyleAction::Duplicate, "st1"}}));
    else EXPECT_EQ(m.habillages, (std::vector<bib::HabillageAction>{{bib::HabillageAction::Duplicate, "h1"}}));
  }
}

// --- the library panels' cards -----------------------------------------------------------

enum class LibraryKind { SceneTemplate, StyleTemplate, Style, HabillageTemplate, Habillage };

// The same card for the library panels. These menus get the project and the state directly, so the
// tests look at what changed there and no request is gathered.
struct LibraryMenu {
  LibraryKind which;
  project::Project project;
  ui::UiState state;
  overlay::Overlay overlay;
  std::string style_id, habillage_id;
  // The card stands for the record it was drawn from; `gone` draws a copy
  // whose id the project no longer holds.
  bool gone = false;

  // Both a style and a dressing are created whatever the kind, because the body reads the first of
  // each in every frame. The modified flag is cleared so that it shows only what the menu does.
  explicit LibraryMenu(LibraryKind w) : which(w) {
    style_id = project::new_style(project, "Titre", {});
    habillage_id = project::add_habillage(project, "Titre", {});
    project.modified = false;
  }
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      gui::area(ui, gui::Id::of("page"), {0, 0}, gui::Layer::Middle, [&] {
        ui.set_cursor({0, 0});
        ui.allocate({500, 400});
        const gui::Id card = gui::Id::of("carte_bibliotheque");
        const gui::Response face = ui.interact(kCardFace, card, gui::Sense::ClickAndDrag);
        const gui::Response dots = ui::elements::dots_button(ui, card, kDots, "Options");
        // The menu works on copies. Duplicating adds to the project's list at once, which could
        // move its elements and leave a reference into it pointing nowhere.
        project::StyleDef style = project.styles[0];
        project::Habillage hab = project.habillages[0];
        // Changes the id of the two copies and leaves the project's records as they are, so the
        // card stands for something the project can't find.
        if (gone) style.id = hab.id = "disparu";
        bib::card_popup(ui, card, face, dots, 0.0f, [&] {
          // The three template menus leave a delete request in the state. The style and dressing
          // menus also take the project, which they change at once when duplicating.
          switch (which) {
            case LibraryKind::SceneTemplate:
              bib::scene_template_menu(ui, "/modeles/scenes/ville", "Ville", state.scene_template_delete);
              break;
            case LibraryKind::StyleTemplate:
              bib::style_template_menu(ui, "mst1", "Grain", state.style_template_delete);
              break;
            case LibraryKind::Style: bib::library_style_menu(ui, state, style, project); break;
            case LibraryKind::HabillageTemplate:
              bib::habillage_template_menu(ui, "bandeau", state.habillage_template_delete);
              break;
            case LibraryKind::Habillage:
              bib::library_habillage_menu(ui, overlay.request, hab, project, state.habillage_delete);
              break;
          }
        });
      });
    };
  }
  // Nothing asked and nothing changed.
  bool untouched() const {
    // Covers each place a menu can write to: the pending deletes, the two workshop requests, the
    // prompt, the sizes of both lists and the modified flag. A new kind of request needs a term
    // here, or it would go unnoticed.
    return !state.scene_template_delete && !state.style_template_delete && !state.styles_workshop_request &&
           !state.style_delete && !state.name_prompt && !state.habillage_template_delete && !overlay.request &&
           !state.habillage_delete && project.styles.size() == 1 && project.habillages.size() == 1 &&
           !project.modified;
  }
};

// Two frames first, so that the card has been laid out before the click, and one after it to draw
// the menu.
void open_under_dots(Harness& h, const Harness::Body& body) {
  h.frames(2, body);
  h.click_at(kDots.x, kDots.y);
  h.frame(body);
}

TEST(LibraryMenus, EntriesInOrderTheSameBothWaysAndNoMinimumWidth) {
  // The entries are compared as whole lists, so their order counts as well as their wording.
  const std::vector<std::pair<LibraryKind, std::vector<std::string>>> rows = {
      {LibraryKind::SceneTemplate, {"Supprimer le modèle…"}},
      {LibraryKind::StyleTemplate, {"Supprimer le modèle…"}},
      {LibraryKind::Style, {"Modifier dans l'atelier…", "Dupliquer", "Enregistrer comme modèle…", "Supprimer du projet…"}},
      {LibraryKind::HabillageTemplate, {"Supprimer le modèle…"}},
      {LibraryKind::Habillage, {"Modifier dans l'atelier…", "Dupliquer", "Supprimer du projet…"}},
  };
  for (const auto& [which, want] : rows) {
    SCOPED_TRACE(want.size());
    Harness h({500, 400});
    ASSERT_TRUE(h.ok());
    LibraryMenu m(which);
    auto body = m.body();
    open_under_dots(h, body);
    EXPECT_EQ(items(h), want);
    keep(h, "bibliotheque-" + std::to_string(static_cast<int>(which)));
    // Measured on the first entry. Only the menus with a single entry are held to less than 200,
    // which a minimum of 220 would not allow.
    const float width = h.record().find(want[0])->rect.width();
    if (want.size() == 1) {
      EXPECT_LT(width, 200.0f);  // as wide as its one entry
    }
    h.click_at(450, 380);
    h.frames(2, body);
    // Opens the menu a second time from the face, after the click outside has closed the first
    // one.
    h.click_at(60, 100, 1);
    h.frame(body);
    EXPECT_EQ(items(h), want);
    EXPECT_TRUE(m.untouched());  // nothing before a click
  }
}

// Most entries leave a request for someone else to carry out. The two "Dupliquer" entries act on
// the project directly, and their checks look at its lists.
TEST(LibraryMenus, EachEntryLeavesItsRequestOrActsAtOnce) {
  struct Row {
    LibraryKind which;
    std::string entry;
    std::function<void(LibraryMenu&)> check;
  };
  // Each check gets the fixture after the click. A failed assertion inside one ends that check
  // alone, and the loop goes on to the next entry.
  const std::vector<Row> rows = {
      {LibraryKind::SceneTemplate, "Supprimer le modèle…",
       [](LibraryMenu& m) {
         // The request keeps the template's folder together with its name.
         EXPECT_EQ(m.state.scene_template_delete,
                   (std::pair<std::filesystem::path, std::string>{"/modeles/scenes/ville", "Ville"}));
       }},
      {LibraryKind::StyleTemplate, "Supprimer le modèle…",
       [](LibraryMenu& m) { EXPECT_EQ(m.state.style_template_delete, (std::pair<std::string, std::string>{"mst1", "Grain"})); }},
      {LibraryKind::Style, "Modifier dans l'atelier…",
       [](LibraryMenu& m) { EXPECT_EQ(m.state.styles_workshop_request, m.style_id); }},
      {LibraryKind::Style, "Dupliquer",
       [](LibraryMenu& m) {
         // Must hold before the copy at index 1 is read.
         ASSERT_EQ(m.project.styles.size(), 2u);
         EXPECT_EQ(m.project.styles[1].name, "Titre (copie)");
         EXPECT_TRUE(m.project.modified);
         EXPECT_TRUE(m.project.playlists.empty() || m.project.playlists[0].styles.empty());
       }},
      {LibraryKind::Style, "Enregistrer comme modèle…",
       [](LibraryMenu& m) {
         ASSERT_TRUE(m.state.name_prompt);
         // The prompt remembers which style it is for by id, and its text starts from the style's
         // name.
         EXPECT_EQ(m.state.name_prompt->kind, ui::PromptKind{ui::prompt::StyleAsTemplate{m.style_id}});
         EXPECT_EQ(m.state.name_prompt->text, "Titre");
       }},
      {LibraryKind::Style, "Supprimer du projet…", [](LibraryMenu& m) { EXPECT_EQ(m.state.style_delete, m.style_id); }},
      {LibraryKind::HabillageTemplate, "Supprimer le modèle…",
       [](LibraryMenu& m) { EXPECT_EQ(m.state.habillage_template_delete, "bandeau"); }},
      {LibraryKind::Habillage, "Modifier dans l'atelier…", [](LibraryMenu& m) { EXPECT_EQ(m.overlay.request, m.habillage_id); }},
      {LibraryKind::Habillage, "Dupliquer",
       [](LibraryMenu& m) {
         ASSERT_EQ(m.project.habillages.size(), 2u);
         EXPECT_EQ(m.project.habillages[1].name, "Titre (copie)");
         EXPECT_TRUE(m.project.modified);
       }},
      {LibraryKind::Habillage, "Supprimer du projet…",
       [](LibraryMenu& m) { EXPECT_EQ(m.state.habillage_delete, m.habillage_id); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.entry);
    Harness h({500, 400});
    ASSERT_TRUE(h.ok());
    LibraryMenu m(r.which);
    auto body = m.body();
    open_under_dots(h, body);
    const gui::WidgetRecord* e = h.record().find(r.entry);
    ASSERT_TRUE(e);
    h.click(e->rect);
    h.frame(body);
    // Runs after one more frame, so the menu has both handled the click and closed.
    r.check(m);
    EXPECT_TRUE(items(h).empty());  // closed
  }
}

TEST(LibraryMenus, ASecondDeleteReplacesTheFirstAndGoneIdsDuplicateNothing) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  LibraryMenu m(LibraryKind::Style);
  // The request is a single slot. The delete chosen below overwrites this one, so just the latest
  // request is kept.
  m.state.style_delete = "st_autre";  // asked earlier, not taken yet
  auto body = m.body();
  open_under_dots(h, body);
  h.click(h.record().find("Supprimer du projet…")->rect);
  h.frame(body);
  EXPECT_EQ(m.state.style_delete, m.style_id);

  m.gone = true;
  // Both entries find no record under the copy's id. Duplicating then adds nothing, while storing
  // as a template still opens the prompt. Each click closes the menu, so each round has to open it
  // again.
  for (const char* e : {"Dupliquer", "Enregistrer comme modèle…"}) {
    open_under_dots(h, body);
    h.click(h.record().find(e)->rect);
    h.frame(body);
  }
  EXPECT_EQ(m.project.styles.size(), 1u);
  ASSERT_TRUE(m.state.name_prompt);
  EXPECT_EQ(m.state.name_prompt->text, "");  // the prompt opens with an empty name

  // The same harness goes on with a second fixture. The card keeps its identifier, which works
  // because the menu was closed by the last click.
  LibraryMenu d(LibraryKind::Habillage);
  d.gone = true;
  auto dbody = d.body();
  open_under_dots(h, dbody);
  h.click(h.record().find("Dupliquer")->rect);
  h.frame(dbody);
  EXPECT_EQ(d.project.habillages.size(), 1u);
  // A duplicate that found nothing must leave the project unmarked as well as unchanged.
  EXPECT_FALSE(d.project.modified);
}

// Applies the requests directly, with no interface drawn, to check what they do to the project.
TEST(CardMenus, DuplicatesOfDressingsAndStyles) {
  project::Project p;
  project::PlaylistDef pl;
  pl.id = "p1";
  pl.name = "Une";
  p.playlists = {pl};
  live::Live lv;
  ui::UiState st;
  overlay::Overlay ov;
  // The context refers to the objects above, so the results are read back from the project itself.
  bib::Context c{p, lv, st, ov, 0.0};
  const std::string h = project::add_habillage(p, "Titre", {});
  const std::string s = project::new_style(p, "Titre", {});
  bib::apply_habillage_action(c, bib::HabillageAction{bib::HabillageAction::Duplicate, h});
  // Duplicates the original a second time, not its copy. The dressing's name is then already taken
  // and gets a number, "Titre (copie) 2", while the second copy of a style repeats "Titre
  // (copie)". Code that looks styles up by name can't tell these two apart; their ids are what to
  // use.
  bib::apply_habillage_action(c, bib::HabillageAction{bib::HabillageAction::Duplicate, h});
  bib::apply_style_action(c, bib::StyleAction{bib::StyleAction::Duplicate, s});
  bib::apply_style_action(c, bib::StyleAction{bib::StyleAction::Duplicate, s});
  ASSERT_EQ(p.habillages.size(), 3u);
  EXPECT_EQ(p.habillages[1].name, "Titre (copie)");
  EXPECT_EQ(p.habillages[2].name, "Titre (copie) 2");
  ASSERT_EQ(p.styles.size(), 3u);
  EXPECT_EQ(p.styles[1].name, "Titre (copie)");
  EXPECT_EQ(p.styles[2].name, "Titre (copie)");
  EXPECT_TRUE(p.modified);
  // A request may outlive its record. An unknown id must be passed over without adding anything,
  // so both lists stay at three.
  bib::apply_style_action(c, bib::StyleAction{bib::StyleAction::Duplicate, "gone"});
  bib::apply_habillage_action(c, bib::HabillageAction{bib::HabillageAction::Duplicate, "gone"});
  EXPECT_EQ(p.styles.size(), 3u);
  EXPECT_EQ(p.habillages.size(), 3u);
}

}  // namespace
