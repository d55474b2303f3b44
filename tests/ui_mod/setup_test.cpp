// The interface's once-only set-up and its start-up switches, as rows of
// values, then through the main window's frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "midi/input.h"
#include "support/log_capture.h"
#include "ui/mod/setup.h"
#include "window.h"

namespace {

using ui_mod_testing::Window;
using ui_mod_testing::write_settings;

// An environment of its own: the named variables only.
ui::EnvReader env_of(std::map<std::string, std::string> vars) {
  // The reader owns the map, so it stays usable after the caller's temporary is gone. A name that
  // is not in the map reads as an unset variable, whatever the real environment holds.
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// get() hands out access to these fields, not copies: the tests read them after the call, so a
// Targets must outlive the use of what get() returns.
struct Targets {
  ui::UiState state;
  project::Project project;
  overlay::Overlay overlay;
  midi::Midi midi;
  ui::SetupTargets get() { return {state, project, overlay, &midi}; }
};

TEST(StartupSwitches, LearnModeAndLibraryPanelsTakeExactValuesOnly) {
  struct Row {
    const char* var;
    const char* value;
    midi::Learn learn;
    bool scenes, styles;
  };
  // The rows with a capital letter show that case counts: "Midi" and "Scenes" are ignored and
  // leave the defaults. Each row sets a single variable and checks all three results, so a switch
  // that touched another's target would show.
  const Row rows[] = {
      {"TIRLUNE_MIDI", "clavier", midi::Learn::Keyboard, false, false},
      {"TIRLUNE_MIDI", "midi", midi::Learn::Midi, false, false},
      {"TIRLUNE_MIDI", "Midi", midi::Learn::None, false, false},
      {"TIRLUNE_VOLET", "scenes", midi::Learn::None, true, false},
      {"TIRLUNE_VOLET", "Scenes", midi::Learn::None, false, false},
      {"TIRLUNE_VOLET", "styles", midi::Learn::None, false, true},
  };
  for (const Row& r : rows) {
    Targets t;
    ui::apply_startup_switches(t.get(), env_of({{r.var, r.value}}));
    EXPECT_EQ(t.midi.learn, r.learn) << r.var << "=" << r.value;
    EXPECT_EQ(t.state.scenes_library_open, r.scenes) << r.var << "=" << r.value;
    EXPECT_EQ(t.state.styles_library_open, r.styles) << r.var << "=" << r.value;
  }
}

TEST(StartupSwitches, TimelineViewReadsTwoFiniteNumbersOrNone) {
  using View = std::optional<std::pair<float, float>>;
  // A view set beforehand tells two outcomes apart: a value that leaves the view alone and one
  // that clears it.
  const View before = std::pair{1.0f, 9.0f};
  struct Row {
    const char* value;
    View want;
  };
  // "3" has no comma and changes nothing, so the earlier view stays. Once there is a comma,
  // anything but two finite numbers clears the view. "1e40" is a valid number but exceeds the
  // largest float, about 3.4e38, so it counts as not finite.
  const Row rows[] = {
      {"2.5,7", std::pair{2.5f, 7.0f}}, {"x,7", std::nullopt},   {"3", before},
      {"1,2,3", std::nullopt},          {"nan,1", std::nullopt}, {"inf,2", std::nullopt},
      {"1e40,2", std::nullopt},         {",", std::nullopt},     {"-0.5,1e3", std::pair{-0.5f, 1000.0f}},
  };
  for (const Row& r : rows) {
    Targets t;
    t.state.clip_view = before;
    ui::apply_startup_switches(t.get(), env_of({{"TIRLUNE_TL_VIEW", r.value}}));
    EXPECT_EQ(t.state.clip_view, r.want) << r.value;
  }
}

TEST(StartupSwitches, ModeStudioAndBothWorkshopRequests) {
  // The first entry spells out the pair type and the braced ones after it take it over. Only the
  // exact word "studio" leaves Live.
  for (const auto& [value, live] : {std::pair{"studio", false}, {"Studio", true}, {"", true}}) {
    Targets t;
    ui::apply_startup_switches(t.get(), env_of({{"TIRLUNE_MODE", value}}));
    EXPECT_EQ(t.state.live_shown, live) << value;
  }
  Targets t;
  // The switches only leave requests behind. No id is checked here, so "st9" is kept although the
  // project has no such style; the requests are taken later, by the window's frame.
  ui::apply_startup_switches(t.get(), env_of({{"TIRLUNE_ATELIER", "st9"}, {"TIRLUNE_HABILLAGE", "1"}}));
  EXPECT_EQ(t.state.styles_workshop_request, "st9");
  EXPECT_EQ(t.overlay.request, "");
  // Without a MIDI resource the learn switch is left alone; nothing else changes.
  ui::UiState s;
  overlay::Overlay o;
  project::Project p;
  ui::apply_startup_switches({s, p, o, nullptr}, env_of({{"TIRLUNE_MIDI", "midi"}}));
  EXPECT_TRUE(s.live_shown);
}

// The bytes 0xff and 0xfe cannot occur in UTF-8. The string literal is split before "dio" because
// d is a hexadecimal digit and would otherwise be read as part of the escape. This test changes
// the real environment, so it has to unset the variable at the end.
TEST(StartupSwitches, AValueThatIsNotUtf8IsNoValue) {
  ::setenv("TIRLUNE_MODE", "stu\xff\xfe" "dio", 1);
  EXPECT_FALSE(ui::process_env("TIRLUNE_MODE"));
  ::setenv("TIRLUNE_MODE", "studio", 1);
  EXPECT_EQ(ui::process_env("TIRLUNE_MODE"), "studio");
  ::unsetenv("TIRLUNE_MODE");
}

TEST(SettingsAtSetUp, ChoicesAreLimitedAndFavouritesOfProjectsAreNotMirrored) {
  project::Config c;
  // Each choice is above its highest value and is brought down to it, not reset to 0: 9 becomes 4,
  // 7 becomes 2 and 5 becomes 3.
  c.filtre_bibliotheque = 9;
  c.origine_bibliotheque = 7;
  c.origine_effets = 5;
  // Four prefixes are dropped: "fxs:", "scn:", "hab:" and "prf:". The plain "fx" shows that the
  // colon and the whole prefix must match, and "vid:" shows that a prefix alone does not drop an
  // entry.
  c.favoris = {"ab", "fxs:st1", "scn:s1", "hab:h", "prf:x", "fx", "vid:clip"};
  ui::UiState s;
  project::Project p;
  ui::read_settings_once(s, c, p);
  EXPECT_EQ(s.library_filter, 4u);
  EXPECT_EQ(s.library_origin, 2u);
  EXPECT_EQ(s.effects_origin, 3u);
  EXPECT_EQ(s.favourites, (std::set<std::string>{"ab", "fx", "vid:clip"}));
  // The project's own favourites are mirrored, whatever their prefix.
  p.favoris = {"fxs:st1"};
  ui::read_settings_once(s, c, p);
  EXPECT_EQ(s.favourites, (std::set<std::string>{"ab", "fx", "fxs:st1", "vid:clip"}));
  // The function itself may be called again and replaces what it set before; running once is the
  // frame's rule, kept with setup_done.
  ui::read_settings_once(s, project::Config{}, project::Project{});
  EXPECT_EQ(s.library_filter, 0u);
  EXPECT_TRUE(s.favourites.empty());
}

TEST(NamedSelection, TheFirstObjectOfTheNameIsSelectedElseItIsLookedUpAgain) {
  ui::UiState s;
  model::ModelState shown;
  const auto env = env_of({{"TIRLUNE_SELECT", "Cube"}});
  ui::select_named_object(s, shown, env);
  // Nothing is found while no objects are loaded. The search must not count as done, because the
  // scene may still be loading.
  EXPECT_FALSE(s.selected_object);
  model::ObjectEntry other, first, second;
  other.name = "Sphère";
  other.entity = ecs::Entity{3, 0};
  first.name = "Cube";
  first.entity = ecs::Entity{5, 0};
  second.name = "Cube";
  second.entity = ecs::Entity{7, 0};
  // Two objects share the name, with different entities, so the check can tell that the first in
  // list order is taken.
  shown.objects = {other, first, second};
  ui::select_named_object(s, shown, env);
  EXPECT_EQ(s.selected_object, first.entity);
  // A selection made otherwise is left alone.
  s.selected_object = other.entity;
  ui::select_named_object(s, shown, env);
  EXPECT_EQ(s.selected_object, other.entity);
  ui::UiState none;
  ui::select_named_object(none, shown, env_of({}));
  EXPECT_FALSE(none.selected_object);
}

TEST(SetUp, RunsOnceInTheFirstDrawnFrame) {
  // Written before the first frame, because that is when the settings are read.
  write_settings(R"({"filtre_bibliotheque": 2, "favoris": ["ab"]})");
  Window win;
  ASSERT_TRUE(win.h.ok());
  // Counted before any frame, so the comparison at the end covers the first frame as well as the
  // second.
  const int bakes = win.h.gui().fonts().builds();
  EXPECT_FALSE(win.state().setup_done);
  win.frame();
  EXPECT_TRUE(win.state().setup_done);
  EXPECT_EQ(win.state().library_filter, 2u);
  EXPECT_EQ(win.state().favourites, (std::set<std::string>{"ab"}));
  EXPECT_EQ(win.h.ui().style().slider_rail_height, 5.0f);
  EXPECT_EQ(win.h.ui().style().item_spacing.y, 8.0f);
  // The second frame neither reads the settings again nor rebuilds the atlas.
  write_settings(R"({"filtre_bibliotheque": 3})");
  // Emptied by hand: if the second frame read the settings or mirrored the favourites again, they
  // would not stay as left here.
  win.state().favourites.clear();
  win.frame();
  EXPECT_EQ(win.state().library_filter, 2u);
  EXPECT_TRUE(win.state().favourites.empty());
  EXPECT_EQ(win.h.gui().fonts().builds(), bakes);
  // The settings file is shared by the tests of the program, so it must not be left for the next
  // one.
  std::filesystem::remove(project::Config::path());
}

TEST(SetUp, SwitchesThroughTheFrame) {
  std::filesystem::remove(project::Config::path());
  {
    // Both workshop switches: the next frame leaves the dressing workshop open.
    ::setenv("TIRLUNE_ATELIER", "st1", 1);
    ::setenv("TIRLUNE_HABILLAGE", "1", 1);
    Window win;
    // Learn mode is stored in this resource; without it the switch would have nothing to set.
    win.h.app().world().insert_resource(midi::Midi());
    ::setenv("TIRLUNE_MIDI", "clavier", 1);
    // TIRLUNE_MIDI was set after the window was made and still counts, since the switches are read
    // in the first frame.
    win.frame();
    EXPECT_EQ(win.state().styles_workshop_request, "st1");
    EXPECT_EQ(win.h.app().world().res<midi::Midi>()->learn, midi::Learn::Keyboard);
    // The first frame ended with the requests still waiting; this one takes them and opens the
    // workshop.
    win.frame();
    EXPECT_FALSE(win.state().live_shown);
    EXPECT_TRUE(win.h.app().world().res<overlay::Overlay>()->habillage.has_value());
    ::unsetenv("TIRLUNE_ATELIER");
    ::unsetenv("TIRLUNE_HABILLAGE");
    ::unsetenv("TIRLUNE_MIDI");
  }
  {
    ::setenv("TIRLUNE_MODE", "studio", 1);
    Window win;
    win.frame();
    EXPECT_FALSE(win.state().live_shown);
    ::unsetenv("TIRLUNE_MODE");
  }
}

TEST(SetUp, SelectionByNameInTheShownScene) {
  std::filesystem::remove(project::Config::path());
  ::setenv("TIRLUNE_SELECT", "Cube", 1);
  Window win;
  win.frame();
  EXPECT_FALSE(win.state().selected_object);
  model::ObjectEntry cube;
  cube.name = "Cube";
  cube.entity = ecs::Entity{4, 0};
  // The studio's object does not count on the Live screen; the live one does.
  win.edit().objects = {cube};
  win.frame();
  EXPECT_FALSE(win.state().selected_object);
  // This resource holds what the Live screen shows, while win.edit() is the studio's model. The
  // lookup still runs in the third frame because it had found nothing before.
  win.h.app().world().res_mut<model::ModelState>()->objects = {cube};
  win.frame();
  EXPECT_EQ(win.state().selected_object, cube.entity);
  ::unsetenv("TIRLUNE_SELECT");
}

TEST(SetUp, DebugPanelsLogsTheSidePanelWidths) {
  EXPECT_EQ(ui::panel_widths_line(384.0f, 384.0f), "panneaux : 384 384");
  EXPECT_EQ(ui::panel_widths_line(0.0f, 0.0f), "panneaux : 0 0");
  std::filesystem::remove(project::Config::path());
  ::setenv("TIRLUNE_DEBUG_PANELS", "1", 1);
  // Has to exist before the first frame to catch its lines, and at info level, the level of the
  // line being looked for.
  testing_support::LogCapture log(spdlog::level::info);
  Window win;
  win.frame();
  win.frame();
  EXPECT_GE(log.count("panneaux : 384 384"), 1u);
  // The Studio on a video draws no side panel.
  win.state().studio_request = ui::StudioRequest::open_scene("s1");
  win.frame();
  // Stands in for a finished load, as no scene is loaded here: the request is cleared and the
  // studio is given a video as its source.
  win.edit().request.reset();
  win.edit().scene_id = "s1";
  win.edit().source = "video:/tmp/clip.mp4";
  win.frame();
  EXPECT_GE(log.count("panneaux : 0 0"), 1u);
  ::unsetenv("TIRLUNE_DEBUG_PANELS");
}

}  // namespace
