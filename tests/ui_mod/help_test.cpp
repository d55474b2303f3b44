// The four help and information windows: when each opens, what closes it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <optional>
#include <string>

#include "gui/testing.h"
#include "ui/elements/look.h"
#include "ui/mod/help_windows.h"
#include "ui/state/ui_state.h"

namespace {

using gui::testing::Harness;

// Runs the help windows alone over a state of its own. The environment lookup is replaced by a
// function that answers from a field, so the tests need not touch the process's real variables.
struct Help {
  Harness h{{1024, 720}};
  ui::UiState state;
  // Handed to help_windows on each frame and kept between frames, so it has to live in the fixture
  // rather than in the body.
  bool aide_read = false;
  std::optional<std::string> aide;  // TIRLUNE_AIDE
  Help() = default;
  explicit Help(const char* value) : aide(value) {}
  // The body captures this, so the fixture must outlive the harness's use of it.
  gui::testing::Harness::Body body() {
    return [this](gui::Ui& ui) {
      ui::help_windows(ui, state, aide_read, [this](const char* name) -> std::optional<std::string> {
        // Any other name counts as unset.
        return std::string_view(name) == "TIRLUNE_AIDE" ? aide : std::nullopt;
      });
    };
  }
  void frame() { h.frame(body()); }
  // A label can belong to a button or a text as well; a record of another kind counts as no
  // window.
  const gui::WidgetRecord* window(const std::string& title) {
    const gui::WidgetRecord* w = h.record().find(title);
    return w && w->kind == "window" ? w : nullptr;
  }
  void click(const std::string& label) {
    const gui::WidgetRecord* w = h.record().find(label);
    ASSERT_TRUE(w) << label;
    // The rectangle is copied because the frame below draws a new record before the click uses it.
    const gui::Rect r = w->rect;
    // The pointer arrives one frame ahead, so the button is already hovered when it is pressed.
    h.move(r.cx(), r.cy());
    frame();
    h.click(r, 0);
  }
};

TEST(HelpWindows, TheObsSwitchOpensOnceOnTheFirstFrame) {
  struct Row {
    const char* value;
    bool open;
  };
  // The value is compared exactly: capitals, an empty value and an unset variable leave the window
  // shut.
  for (const Row& r : {Row{"obs", true}, Row{"OBS", false}, Row{"", false}, Row{nullptr, false}}) {
    Help help;
    if (r.value) help.aide = r.value;
    ASSERT_TRUE(help.h.ok());
    help.frame();
    EXPECT_EQ(help.state.obs_help_open, r.open) << (r.value ? r.value : "(unset)");
    EXPECT_EQ(help.window("Diffuser vers OBS") != nullptr, r.open) << (r.value ? r.value : "(unset)");
  }
  // Closed after the switch opened it, it stays closed.
  Help help("obs");
  help.frame();
  help.frame();
  help.click("Fermer");
  EXPECT_FALSE(help.state.obs_help_open);
  // The variable still says obs during these frames, so a second reading would open the window
  // again.
  for (int i = 0; i < 3; ++i) help.frame();
  EXPECT_FALSE(help.state.obs_help_open);
  EXPECT_EQ(help.window("Diffuser vers OBS"), nullptr);
}

// The presence of the entry is the request; its value does not matter, and false opens the window
// too.
TEST(HelpWindows, TheLivePanelsRequestOpensTheObsWindowOnceWhateverItsValue) {
  for (bool value : {true, false}) {
    Help help;
    help.frame();
    help.h.ui().memory().insert_temp(ui::elements::obs_help_request_id(), value);
    help.frame();
    EXPECT_TRUE(help.state.obs_help_open) << value;
    // The entry is taken out when it is served; left in memory, it would reopen the window after
    // Escape.
    EXPECT_EQ(help.h.ui().memory().get<bool>(ui::elements::obs_help_request_id()), nullptr);
    // Closed by Escape, nothing reopens it.
    help.h.key(SDLK_ESCAPE);
    help.frame();
    EXPECT_FALSE(help.state.obs_help_open) << value;
    help.frame();
    EXPECT_FALSE(help.state.obs_help_open) << value;
  }
}

TEST(HelpWindows, LicencesClosesTheAboutWindowAndOpensTheNoticesInTheSameFrame) {
  Help help;
  help.state.about_open = true;
  help.frame();
  help.frame();
  ASSERT_TRUE(help.window("À propos de kelvaro"));
  EXPECT_TRUE(help.h.record().find("kelvaro"));
  help.click("Licences…");
  EXPECT_FALSE(help.state.about_open);
  EXPECT_TRUE(help.state.notices_open);
  EXPECT_TRUE(help.window("Licences")) << "drawn in the frame of the click";
  // The about window held the clicked button and so was drawn in that frame; its absence can be
  // checked from the next one.
  help.frame();
  EXPECT_EQ(help.window("À propos de kelvaro"), nullptr);
  help.click("Fermer");
  EXPECT_FALSE(help.state.notices_open);
}

// Both windows are open together, so a shared id would mix up their state.
TEST(HelpWindows, EachWindowHasItsOwnIdentityAndStaysAnchored) {
  Help help;
  help.state.shortcuts_open = true;
  help.state.about_open = true;
  help.frame();
  help.frame();
  const gui::WidgetRecord* keys = help.window("Raccourcis clavier");
  const gui::WidgetRecord* about = help.window("À propos de kelvaro");
  ASSERT_TRUE(keys);
  ASSERT_TRUE(about);
  EXPECT_NE(keys->id, about->id);
  // The window's centre sits 40 points above the middle of the 720-high screen, at 320.
  EXPECT_NEAR(about->rect.cy(), 360.0f - 40.0f, 1.0f);
  const gui::Rect before = about->rect;
  // A pull of 200 left and 144 down from the title must leave the window where it was.
  help.h.drag({before.cx(), before.y0 + 6.0f}, {before.cx() - 200.0f, before.y0 + 150.0f}, 4);
  help.frame();
  ASSERT_TRUE(help.window("À propos de kelvaro"));
  EXPECT_NEAR(help.window("À propos de kelvaro")->rect.x0, before.x0, 0.5f);
  EXPECT_NEAR(help.window("À propos de kelvaro")->rect.y0, before.y0, 0.5f);
  // Escape without Ctrl closes through the bodies; with Ctrl it is not theirs.
  help.h.key(SDLK_ESCAPE, KMOD_LCTRL);
  help.frame();
  EXPECT_TRUE(help.state.shortcuts_open);
  help.h.key(SDLK_ESCAPE);
  help.frame();
  // One press is taken once: the first window drawn closes.
  EXPECT_FALSE(help.state.shortcuts_open);
  // The second window staying open shows that the first consumed the key.
  EXPECT_TRUE(help.state.about_open);
}

}  // namespace
