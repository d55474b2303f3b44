// The live cards' menus over a test region standing for a card: the same
// entries both ways, their requests, and what the style and dressing
// duplicates make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

constexpr gui::Rect kFace{40, 40, 200, 130};
constexpr gui::Point kDots{184, 54};

enum class Which { Scene, Style, Habillage };

struct Menu {
  Which which;
  ui::UiState state;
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
        strip.reset();
        style.reset();
        habillage.reset();
        const gui::Id card = gui::Id::of("carte_essai");
        const gui::Response face = ui.interact(kFace, card, gui::Sense::ClickAndDrag);
        const gui::Response dots = ui::elements::dots_button(ui, card, kDots, "Options");
        bib::card_popup(ui, card, face, dots, 220.0f, [&] {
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
    ASSERT_FALSE(under.empty());
    const gui::WidgetRecord* first = h.record().find(under[0]);
    EXPECT_GE(first->rect.y0, kDots.y + 8.0f);
    EXPECT_GE(first->rect.width(), 200.0f);
    h.click_at(450, 380);  // a click outside closes it
    h.frames(2, body);
    EXPECT_TRUE(items(h).empty());
    h.click_at(60, 100, 1);
    h.frame(body);
    ASSERT_EQ(items(h), under);
    EXPECT_NEAR(h.record().find(under[0])->rect.x0, 60.0f, 16.0f);
    EXPECT_TRUE(m.strips.empty() && m.styles.empty() && m.habillages.empty());  // nothing before a click
  }
}

TEST(CardMenus, EachEntryAsksExactlyItsRequest) {
  using S = bib::StripAction;
  const std::vector<std::pair<std::string, std::optional<S::Kind>>> scene = {
      {"Afficher à l'écran", S::Show}, {"Modifier…", S::Edit}, {"Renommer…", std::nullopt},
      {"Dupliquer", S::Duplicate},     {"Copier", S::Copy},    {"Enregistrer comme modèle", S::StoreTemplate},
      {"Retirer de la playlist", S::Remove}};
  for (const auto& [label, kind] : scene) {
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
      EXPECT_EQ(m.strips, (std::vector<S>{{*kind, 3}})) << label;
      EXPECT_FALSE(m.state.name_prompt);
    } else {
      EXPECT_TRUE(m.strips.empty());
      ASSERT_TRUE(m.state.name_prompt);
      EXPECT_EQ(m.state.name_prompt->kind.index(), 4u);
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
    EXPECT_EQ(std::count(all.begin(), all.end(), "Enregistrer comme modèle…"), w == Which::Style ? 1 : 0);
    h.click(h.record().find("Dupliquer")->rect);
    h.frame(body);
    if (w == Which::Style) EXPECT_EQ(m.styles, (std::vector<bib::StyleAction>{{bib::StyleAction::Duplicate, "st1"}}));
    else EXPECT_EQ(m.habillages, (std::vector<bib::HabillageAction>{{bib::HabillageAction::Duplicate, "h1"}}));
  }
}

TEST(CardMenus, DuplicatesOfDressingsAndStyles) {
  project::Project p;
  project::PlaylistDef pl;
  pl.id = "p1";
  pl.name = "Une";
  p.playlists = {pl};
  live::Live lv;
  ui::UiState st;
  overlay::Overlay ov;
  bib::Context c{p, lv, st, ov, 0.0};
  const std::string h = project::add_habillage(p, "Titre", {});
  const std::string s = project::new_style(p, "Titre", {});
  bib::apply_habillage_action(c, bib::HabillageAction{bib::HabillageAction::Duplicate, h});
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
  bib::apply_style_action(c, bib::StyleAction{bib::StyleAction::Duplicate, "gone"});
  bib::apply_habillage_action(c, bib::HabillageAction{bib::HabillageAction::Duplicate, "gone"});
  EXPECT_EQ(p.styles.size(), 3u);
  EXPECT_EQ(p.habillages.size(), 3u);
}

}  // namespace
