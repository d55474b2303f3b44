// The styles library's card lists by mode: which cards, in which order,
// under which keys, and the favourites filter over all three kinds of card.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "effects/table.h"
#include "i18n/i18n.h"
#include "ui/elements/styles/style_choices.h"

namespace {

project::StyleDef style(const std::string& id, const std::string& name) {
  project::StyleDef s;
  s.id = id;
  s.name = name;
  s.effects = {effects::new_effect("zoom")};
  return s;
}

std::vector<std::string> keys(const std::vector<effects::LibraryCard>& cards) {
  std::vector<std::string> out;
  for (const effects::LibraryCard& c : cards) out.push_back(c.key);
  return out;
}

std::vector<std::string> kind_keys() {
  std::vector<std::string> out;
  for (const effects::EffectKind* k : effects::library_list()) out.push_back("fxe:" + std::string(k->id));
  return out;
}

TEST(StyleChoices, EachModeListsItsCardsInOrder) {
  i18n::LANGUE = i18n::FR;
  // A template sharing its id with a project style: two different cards.
  const std::vector<project::StyleDef> styles = {style("st2", "Brume"), style("st1", "Aube")};
  ui::UiState state;
  state.style_templates = {style("m1", "Néon"), style("st2", "Brume")};
  const std::vector<std::string> kinds = kind_keys();
  ASSERT_FALSE(kinds.empty());
  struct Row {
    unsigned mode;
    std::vector<std::string> want;
  };
  const Row rows[] = {
      {0, kinds},
      {7, kinds},
      {1, {"fxs:st2", "fxs:st1"}},
      {3, {"fxm:m1", "fxm:st2"}},
  };
  for (const Row& r : rows) EXPECT_EQ(keys(ui::elements::style_choices(styles, state, r.mode)), r.want) << r.mode;

  // Every kind but "image".
  for (const std::string& k : kinds) EXPECT_NE(k, "fxe:image");
  // A project style's card carries its id and a copy of its chain; a template's does not name a project style.
  const std::vector<effects::LibraryCard> project_cards = ui::elements::style_choices(styles, state, 1);
  EXPECT_EQ(project_cards[0].style_id, "st2");
  EXPECT_EQ(project_cards[0].title, "Brume");
  ASSERT_EQ(project_cards[0].chain.size(), 1u);
  EXPECT_EQ(project_cards[0].chain[0].kind, "zoom");
  EXPECT_FALSE(ui::elements::style_choices(styles, state, 3)[0].style_id.has_value());
}

TEST(StyleChoices, FavouritesKeepKindsThenStylesThenTemplates) {
  const std::vector<project::StyleDef> styles = {style("st2", "Brume"), style("st1", "Aube")};
  const std::vector<std::string> kinds = kind_keys();
  ASSERT_GE(kinds.size(), 2u);
  struct Row {
    std::set<std::string> favourites;
    bool templates_listed;
    std::vector<std::string> want;
  };
  const Row rows[] = {
      {{}, true, {}},
      {{"fxm:m1"}, true, {"fxm:m1"}},
      // Before any template listing the template favourites find no card.
      {{"fxm:m1"}, false, {}},
      // The set's order is not the list's: kinds first (in the pickers' order), then styles, then templates.
      {{"fxm:st2", "fxs:st1", "fxs:st2", kinds[1], kinds[0]}, true, {kinds[0], kinds[1], "fxs:st2", "fxs:st1", "fxm:st2"}},
      // Keys of things gone, or of other lists, give no card.
      {{"fxs:st9", "scn:a", "hab:h1", "fxe:image"}, true, {}},
  };
  for (const Row& r : rows) {
    ui::UiState state;
    state.favourites = r.favourites;
    if (r.templates_listed) state.style_templates = {style("m1", "Néon"), style("st2", "Brume")};
    EXPECT_EQ(keys(ui::elements::style_choices(styles, state, 2)), r.want) << r.want.size();
  }
}

}  // namespace
