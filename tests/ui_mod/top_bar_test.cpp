// The top bar after the menu: the header of each screen with its back
// button, the learn buttons and the studio's hint flush right.
#include <gtest/gtest.h>

#include <string>

#include "gui/record.h"
#include "i18n/i18n.h"
#include "midi/input.h"
#include "project/style_ops.h"
#include "ui/mod/top_bar.h"
#include "window.h"

namespace {

using ui_mod_testing::Window;

// Labels are compared as whole strings, so the two spaces after the arrow matter.
const std::string kBackLive = "←  Retour au live";
const std::string kVideoHint =
    "Espace : lecture / pause · timeline : Ctrl+clic : boucle ici · molette ou clic droit glissé : défiler · "
    "Ctrl+molette ou + / − : zoom · Échap : retour";
const std::string kObjectHint =
    "clic : choisir un objet · glisser : tourner · clic droit : déplacer · molette : zoom · P : pause · Échap : retour";

// The window is wide enough for the long hints to fit beside the buttons. Widgets are found by
// their French text, so the language is set before anything is drawn.
struct TopBar : ::testing::Test {
  Window w{gfx::Size{1920, 1080}};
  void SetUp() override {
    i18n::LANGUE = i18n::FR;
    // midi() dereferences this resource, so it must be in the world before a test calls it.
    w.h.app().world().insert_resource(midi::Midi{});
  }
  // The panel sizes this wide window saved would open the next test's
  // window with panels too wide for it.
  void TearDown() override { ui_mod_testing::remove_settings(); }
  midi::Midi& midi() { return *w.h.app().world().res_mut<midi::Midi>(); }
  // Looks in the record of the last frame drawn, so a place is looked up again after a frame that
  // may have changed it.
  const gui::WidgetRecord* find(const std::string& label) { return w.h.record().find(label); }
  // The studio on that source, with or without a scene id.
  void studio_on(const std::string& source, bool stored = true) {
    // Opening comes first, as the source, name and id are then written over the edit it leaves.
    // The frame at the end draws the header from them.
    w.open_studio();
    w.edit().source = source;
    w.edit().name = "Ville";
    if (!stored) w.edit().scene_id.reset();
    w.frame();
  }
};

TEST_F(TopBar, LiveHasTheLearnButtonsAloneAtTheRight) {
  w.frame();
  EXPECT_EQ(find(kBackLive), nullptr);
  const gui::WidgetRecord* keys = find("Clavier");
  const gui::WidgetRecord* m = find("MIDI");
  ASSERT_NE(keys, nullptr);
  ASSERT_NE(m, nullptr);
  // Laid out from the right: the first button drawn stands at the far right, 8 points in.
  EXPECT_LT(m->rect.x1, keys->rect.x0);
  // The bound of 40 leaves room for the margin while still failing if the buttons were laid out
  // from the left.
  EXPECT_GT(keys->rect.x1, w.layout().top.x1 - 40.0f);
  EXPECT_TRUE(w.state().live_shown);
}

TEST_F(TopBar, EachStudioSourceGetsItsGroup) {
  // An empty hint means that neither hint may appear.
  struct Row {
    std::string source;
    bool learn;
    std::string hint;
  };
  const Row rows[] = {
      {"proc:galaxie", true, ""},
      {"video:/tmp/a.mp4", false, kVideoHint},
      {"model:/tmp/a.glb", true, kObjectHint},
      {"camera:0", true, kObjectHint},
  };
  for (const Row& r : rows) {
    studio_on(r.source);
    const gui::WidgetRecord* back = find(kBackLive);
    ASSERT_NE(back, nullptr) << r.source;
    EXPECT_FLOAT_EQ(back->rect.width(), 150.0f);
    EXPECT_FLOAT_EQ(back->rect.height(), 30.0f);
    EXPECT_NE(find("Ville"), nullptr) << r.source;
    EXPECT_EQ(find("Clavier") != nullptr, r.learn) << r.source;
    // Both hints are checked in each row, so showing the wrong one fails as well as showing none.
    EXPECT_EQ(find(kVideoHint) != nullptr, r.hint == kVideoHint) << r.source;
    EXPECT_EQ(find(kObjectHint) != nullptr, r.hint == kObjectHint) << r.source;
    if (!r.hint.empty()) {
      // The hint stands at the far right unless the learn buttons are there.
      const gui::WidgetRecord* hint = find(r.hint);
      // MIDI is the leftmost learn button, so a hint ending before it is clear of both. The video
      // row has no such button, and its hint must end within 50 of the bar's right edge.
      if (r.learn) EXPECT_LT(hint->rect.x1, find("MIDI")->rect.x0);
      else EXPECT_GT(hint->rect.x1, w.layout().top.x1 - 50.0f);
    }
    // Leaving goes through a request in the state, which needs a frame to be acted on before the
    // next row opens the studio again.
    w.state().studio_request = ui::StudioRequest::go_live();
    w.frame();
  }
}

TEST_F(TopBar, ANarrowWindowDropsTheHintAndKeepsTheRest) {
  // A window of its own, so it needs its own MIDI resource. The same source shows its hint in the
  // wide window above, which leaves the width as the reason it is gone here.
  Window narrow({760, 600});
  narrow.h.app().world().insert_resource(midi::Midi{});
  narrow.open_studio();
  narrow.edit().source = "model:/tmp/a.glb";
  narrow.frame();
  EXPECT_EQ(narrow.h.record().find(kObjectHint), nullptr);
  EXPECT_NE(narrow.h.record().find(kBackLive), nullptr);
  EXPECT_NE(narrow.h.record().find("Clavier"), nullptr);
}

TEST_F(TopBar, ASourceOpenedAloneSaysItsSettingsAreNotKept) {
  // Both calls use the same source and name, so the notice can depend only on the missing scene
  // id.
  studio_on("proc:galaxie", false);
  EXPECT_NE(find("· source ouverte seule, réglages non enregistrés"), nullptr);
  studio_on("proc:galaxie", true);
  EXPECT_EQ(find("· source ouverte seule, réglages non enregistrés"), nullptr);
}

TEST_F(TopBar, TheBackButtonReturnsToLive) {
  studio_on("proc:galaxie");
  const gui::WidgetRecord* back = find(kBackLive);
  ASSERT_NE(back, nullptr);
  w.h.click(back->rect);
  // The studio's picture is captured on the way out (a few frames).
  for (int i = 0; i < 4 && !w.state().live_shown; ++i) w.frame();
  EXPECT_TRUE(w.state().live_shown);
  // live_shown may turn true after that frame's header was drawn, so one more frame is needed
  // before looking for the button's absence.
  w.frame();
  EXPECT_EQ(find(kBackLive), nullptr);
}

// Draws the header alone in a small harness from hand-made state, which allows combinations such
// as a deleted style or two workshops at once without driving the whole application there.
TEST_F(TopBar, WorkshopHeaders) {
  ui::UiState st;
  project::Project p;
  project::StyleDef s;
  s.id = "st1";
  s.name = "Néon";
  p.styles = {s};
  project::Habillage h;
  h.id = "h1";
  h.name = "Titre";
  p.habillages = {h};
  model::Edit edit;
  st.live_shown = false;
  struct Row {
    // No value means the workshop is closed. An empty string still counts as open: with style ""
    // and dressing "h1" the styles header wins, and its name is empty because no style has that
    // id.
    std::optional<std::string> style, dressing;
    bool return_to_scene;
    std::string back, caption, name;
  };
  const Row rows[] = {
      {"st1", std::nullopt, false, kBackLive, "ATELIER DES STYLES", "Néon"},
      {"st1", std::nullopt, true, "←  Retour à la scène", "ATELIER DES STYLES", "Néon"},
      {"gone", std::nullopt, false, kBackLive, "ATELIER DES STYLES", ""},  // a deleted style: an empty name
      {"", "h1", false, kBackLive, "ATELIER DES STYLES", ""},              // both set: the styles header
      {std::nullopt, "h1", false, kBackLive, "ATELIER DES HABILLAGES", "Titre"},
  };
  gui::testing::Harness bar({1280, 60});
  for (const Row& r : rows) {
    st.styles_workshop = r.style;
    st.return_to_scene = r.return_to_scene;
    const ui::TopBarScreen screen{st, p, edit, r.dressing};
    bar.frame([&](gui::Ui& ui) { ui.row(48.0f, false, [&] { ui::screen_header(ui, screen); }); });
    EXPECT_NE(bar.record().find(r.back), nullptr) << r.caption;
    EXPECT_NE(bar.record().find(r.caption), nullptr) << r.caption;
    // The name may be empty, so the kind is checked too: otherwise another widget without a label
    // could pass for it.
    bool name_found = false;
    for (const gui::WidgetRecord& wr : bar.record().widgets())
      if (wr.kind == "label" && wr.label == r.name) name_found = true;
    EXPECT_TRUE(name_found) << r.caption << " / " << r.name;
  }
}

TEST_F(TopBar, LearnButtonsToggleTheirModeAndShowMidiActivity) {
  w.frame();
  // A control chosen beforehand shows that the click clears it. It is set again before the second
  // click, because switching the mode off must clear it as well.
  midi().chosen = "son/sens";
  w.h.click(find("Clavier")->rect);
  w.frame();
  EXPECT_EQ(midi().learn, midi::Learn::Keyboard);
  EXPECT_FALSE(midi().chosen.has_value());
  // The active button is filled in its colour.
  const gui::Rect keys = find("Clavier")->rect;
  EXPECT_TRUE(w.pixel_near(keys.x0 + 6.0f, keys.cy(), 92, 214, 122));
  midi().chosen = "son/sens";
  w.h.click(find("Clavier")->rect);
  w.frame();
  EXPECT_EQ(midi().learn, midi::Learn::None);
  EXPECT_FALSE(midi().chosen.has_value());
  w.h.click(find("MIDI")->rect);
  w.frame();
  EXPECT_EQ(midi().learn, midi::Learn::Midi);

  // The activity dot has no label, so it is recognised by its shape: a filled circle of radius
  // 3.5, centred 3 in from the MIDI button's top right corner. The button is looked up on each
  // call, after the latest frame.
  auto dot = [&] {
    const gui::Rect m = find("MIDI")->rect;
    for (const gui::ShapeRecord& s : w.h.record().shapes())
      if (s.kind == gui::ShapeRecord::Kind::CircleFilled && s.radius == 3.5f && s.points[0].x == m.x1 - 3.0f &&
          s.points[0].y == m.y0 + 3.0f)
        return true;
    return false;
  };
  // The two values bracket the limit: at 0.1 the dot is lit, at 0.15 it is already out.
  midi().since_message = 0.1f;
  w.frame();
  EXPECT_TRUE(dot());
  midi().since_message = 0.15f;
  w.frame();
  EXPECT_FALSE(dot());
}

}  // namespace
