// Favourites in the project and in the settings file (this test binary's
// data folder), and style templates read when a panel comes on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "gui/panels.h"
#include "gui/testing.h"
#include "modeles/store.h"
#include "project/config.h"
#include "project/project.h"
#include "ui/elements/favourites.h"
#include "../support/temp_dir.h"

namespace {

namespace el = ui::elements;
namespace fs = std::filesystem;

// Loads the settings again on each call, so a check sees what was saved and not the mirror in the
// interface's state.
std::vector<std::string> stored_favourites() { return project::Config::load().favoris; }

// A true result means that the project keeps the key. The modified flag is cleared between the two
// toggles, or the first would hide a second that failed to set it.
TEST(Favourites, AProjectKeyToggledTwiceIsGoneAndTheProjectModifiedEachTime) {
  ui::UiState state;
  project::Project p;
  p.favoris = {"fxs:a"};
  EXPECT_TRUE(el::toggle_favourite(state, p, "scn:s1"));
  EXPECT_TRUE(p.modified);
  EXPECT_EQ(p.favoris, (std::vector<std::string>{"fxs:a", "scn:s1"}));
  EXPECT_TRUE(state.favourites.contains("scn:s1"));
  p.modified = false;
  EXPECT_TRUE(el::toggle_favourite(state, p, "scn:s1"));
  EXPECT_TRUE(p.modified);
  EXPECT_EQ(p.favoris, (std::vector<std::string>{"fxs:a"}));
  EXPECT_FALSE(state.favourites.contains("scn:s1"));
}

TEST(Favourites, WhichListKeepsAKey) {
  struct Case {
    const char* key;
    bool project;
  };
  // The prefix decides, colon included: "scn:" counts with nothing after it, "scn" does not, and
  // "fxm:f" is one letter away from the project's "fxs:".
  const Case cases[] = {{"scn:s1", true}, {"fxs:x", true}, {"hab:h", true}, {"prf:p", true}, {"scn:", true},
                        {"mdl:m", false}, {"cat:c", false}, {"fxm:f", false}, {"ab", false}, {"scn", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(el::is_project_favourite(c.key), c.project) << c.key;
}

TEST(Favourites, GlobalKeysGoToTheSettingsOnceAndSorted) {
  ui::UiState state;
  project::Project p;
  project::Config::update([](project::Config& c) { c.favoris = {"cat:b", "src:z", "src:z"}; });
  // "src:z" is held by the settings but missing from the mirror: adding keeps one copy.
  EXPECT_FALSE(el::toggle_favourite(state, p, "ab"));
  // The mirror, not the file, decides between adding and removing: "src:z" is added here though
  // the file holds it twice, while "ab", in the mirror by its second toggle, is removed.
  EXPECT_FALSE(el::toggle_favourite(state, p, "src:z"));
  EXPECT_FALSE(el::toggle_favourite(state, p, "cat:a"));
  EXPECT_FALSE(p.modified);
  EXPECT_TRUE(p.favoris.empty());
  EXPECT_EQ(stored_favourites(), (std::vector<std::string>{"ab", "cat:a", "cat:b", "src:z"}));
  EXPECT_FALSE(el::toggle_favourite(state, p, "ab"));
  EXPECT_EQ(stored_favourites(), (std::vector<std::string>{"cat:a", "cat:b", "src:z"}));
  // "cat:b" is absent because it was written straight to the settings and not toggled.
  EXPECT_EQ(state.favourites, (std::set<std::string>{"cat:a", "src:z"}));
}

TEST(Favourites, AnUnreadableSettingsFileIsSetAsideAndTheToggleStillLands) {
  ui::UiState state;
  project::Project p;
  testing_support::write_file(project::Config::path(), "{ pas du json");
  el::toggle_favourite(state, p, "mdl:m");
  EXPECT_TRUE(state.favourites.contains("mdl:m"));
  const std::vector<std::string> kept = stored_favourites();
  EXPECT_NE(std::find(kept.begin(), kept.end(), "mdl:m"), kept.end());
  // The tests share one settings file, so it is removed to keep this key out of later ones.
  fs::remove(project::Config::path());
}

TEST(TemplateLists, ReadWhenThePanelComesOnScreenAndAfterAReset) {
  gui::testing::Harness h({200, 100});
  ASSERT_TRUE(h.ok());
  bool shown = true, reset = false;
  std::size_t seen = 0;
  auto body = [&](gui::Ui& ui) {
    // The reset comes before the read, so the list is read again in that same frame; clearing the
    // flag limits it to one frame.
    if (reset) {
      ui::reset_style_template_lists(ui);
      reset = false;
    }
    if (shown) seen = el::read_once(ui, "modeles_styles").size();
  };
  // Later counts are relative to this one, so templates that already exist do not matter.
  const std::size_t before = modeles::list_styles().size();
  h.frame(body);
  EXPECT_EQ(seen, before);
  // A template stored while the panel stays on screen is not seen: no listing for 100 frames.
  ASSERT_TRUE(modeles::store_style({}, "Brume lente").ok());
  h.frames(100, body);
  EXPECT_EQ(seen, before);
  // Hidden one frame: read again when it comes back.
  shown = false;
  // The list is not asked for in this frame, which is what counts as leaving the screen; seen
  // keeps its old value meanwhile.
  h.frame(body);
  shown = true;
  h.frame(body);
  EXPECT_EQ(seen, before + 1);
  ASSERT_TRUE(modeles::store_style({}, "Néon froid").ok());
  h.frames(3, body);
  EXPECT_EQ(seen, before + 1);
  reset = true;
  h.frame(body);
  EXPECT_EQ(seen, before + 2) << "after the reset";
  EXPECT_EQ(el::template_list_id("modeles_styles"), gui::Id::of("lu_a_l_ouverture", "modeles_styles"));
}

}  // namespace
