/*
 * Checks the rules behind binding keys and MIDI controls to the interface's paths, without drawing
 * anything. A control's path passes through one current slot: set_current and set_current_str fill
 * it, take_current or a TakenPath empties it, and what one test leaves there the next one in the
 * process would find. Bindings pair a control with a path; build_view turns those of the active
 * learn mode into a table of badges, while show and remove_chosen work with the chosen path held
 * in midi::Midi. Most tests run a table of cases whose text is printed on failure.
 */
#include "ui/apprentissage/rules.h"

#include <gtest/gtest.h>

#include "project/scene_source.h"

namespace ui::apprentissage {
namespace {

using project::ctl::Cc;
using project::ctl::Note;
using project::ctl::Touche;

// A note's name comes from its number: 60 / 12 - 2 gives octave 3 and remainder 0 gives C, while
// 127 gives octave 8 and remainder 7, hence G8. The number after the dot is the channel, and the
// device name "Pads" does not appear. A key code that is a bare prefix, such as "Key", has an
// empty label.
TEST(CtlLabel, ControllersNotesAndKeys) {
  struct Row {
    project::Ctl ctl;
    const char* want;
  } rows[] = {
      {Cc{1, 7, "Pads"}, "CC 7 · 1"},     {Note{1, 60, ""}, "C3 · 1"},          {Note{1, 0, ""}, "C-2 · 1"},
      {Note{16, 127, ""}, "G8 · 16"},     {Note{2, 11, ""}, "B-2 · 2"},         {Touche{"Digit0"}, "0"},
      {Touche{"KeyQ"}, "Q"},              {Touche{"NumpadEnter"}, "Pavé Enter"}, {Touche{"Numpad3"}, "Pavé 3"},
      {Touche{"ArrowLeft"}, "←"},         {Touche{"ArrowDown"}, "↓"},           {Touche{"Space"}, "Space"},
      {Touche{"Key"}, ""},                {Touche{"Digit"}, ""},           {Touche{""}, ""},
  };
  for (const Row& r : rows) EXPECT_EQ(ctl_label(r.ctl), r.want) << r.want;
}

// The slot holds one path: naming a second replaces the first, and taking it leaves nothing for
// the next call.
TEST(Current, TakingEmptiesTheSlot) {
  set_current("son/sens");
  set_current_str("live/auto");
  EXPECT_EQ(take_current(), "live/auto");
  EXPECT_FALSE(take_current());
}

// A TakenPath takes the path when constructed and keeps it for its own lifetime. Its destructor
// must neither bring that path back nor wipe one named since.
TEST(Current, ATakenPathEmptiesTheSlotAndSurvivesAPathNamedMeanwhile) {
  // Drops whatever an earlier test may have left, so that the first TakenPath really meets an
  // empty slot.
  take_current();
  {
    const TakenPath none;
    EXPECT_FALSE(none.get());
  }
  set_current_str("style/banc/param/12");
  {
    const TakenPath outer;
    ASSERT_TRUE(outer.get());
    EXPECT_EQ(*outer.get(), "style/banc/param/12");
    EXPECT_FALSE(take_current()) << "taken at once";
    // A control drawn inside names and takes its own path.
    set_current("son/sens");
    {
      const TakenPath inner;
      EXPECT_EQ(inner.get(), std::optional<std::string_view>("son/sens"));
    }
    // The inner path has come and gone through the same slot, and the outer one must still read
    // its own text.
    EXPECT_EQ(*outer.get(), "style/banc/param/12");
    set_current_str("live/auto");  // named, not taken, before the outer control ends
  }
  EXPECT_EQ(take_current(), "live/auto") << "a path named meanwhile stays current";
  {
    const TakenPath done;
    EXPECT_FALSE(done.get());
  }
  // The slot given back its text holds nothing current, and takes the next path whole.
  set_current_str("a");
  { const TakenPath t; }
  // The one-letter path must not come back once its holder is gone. The much longer path that
  // follows would show a leftover length or a cut.
  EXPECT_FALSE(take_current());
  set_current_str("scene/une_scene_au_nom_long/fx/3/intensite");
  EXPECT_EQ(take_current(), "scene/une_scene_au_nom_long/fx/3/intensite");
}

// The table holds 1001 entries, enough to make it grow. Lookup must match the whole path, and
// equality must depend on the entries alone, not on the order they came in.
TEST(BadgesTable, ManyPathsFoundReplacedAndComparedWhateverTheOrder) {
  Badges b;
  EXPECT_TRUE(b.empty());
  EXPECT_FALSE(b.find("style/banc/param/0"));
  // The empty path is absent until it is set, so a free place in the table must not be mistaken
  // for it.
  EXPECT_FALSE(b.find(""));
  std::vector<std::string> paths;
  for (int i = 0; i < 1000; ++i) paths.push_back("style/banc/param/" + std::to_string(i));
  paths.push_back("");  // an empty path is a path like any other
  // The index is the badge number: path 7 gets "CC 7", and the empty path, added last, gets "CC
  // 1000".
  for (std::size_t i = 0; i < paths.size(); ++i) b.set(paths[i], "CC " + std::to_string(i));
  ASSERT_EQ(b.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    ASSERT_TRUE(b.find(paths[i])) << paths[i];
    EXPECT_EQ(*b.find(paths[i]), "CC " + std::to_string(i));
  }
  EXPECT_FALSE(b.find("style/banc/param/1000"));
  EXPECT_FALSE(b.find("style/banc/param/1")->empty());
  // A thousand stored paths begin with this text, but a shared prefix is not a match.
  EXPECT_FALSE(b.find("style/banc/param/"));
  // Later badges replace earlier ones; the count stays.
  for (std::size_t i = 0; i < paths.size(); i += 2) b.set(paths[i], "Q");
  EXPECT_EQ(b.size(), paths.size());
  EXPECT_EQ(*b.find(paths[0]), "Q");
  EXPECT_EQ(*b.find(paths[1]), "CC 1");
  // The same entries set in the other order, on a table that grew from nothing, compare equal.
  Badges r;
  // The unsigned index is tested before it is decremented, so it runs from 1000 down to 0 without
  // wrapping. Even entries get "Q" at once, which gives the same content as b without any
  // replacement.
  for (std::size_t i = paths.size(); i-- > 0;) r.set(paths[i], i % 2 == 0 ? std::string("Q") : "CC " + std::to_string(i));
  EXPECT_EQ(r, b);
  // The paths and the count stay equal, so the badge text alone must make the tables differ.
  r.set(paths[1], "CC 2");
  EXPECT_FALSE(r == b) << "one badge differs";
  EXPECT_FALSE((Badges{{"a", "1"}}) == (Badges{{"a", "1"}, {"b", "2"}}));
  EXPECT_FALSE((Badges{{"a", "1"}}) == (Badges{{"b", "1"}}));
  // A path repeated in the list leaves one entry holding the later badge, as two calls to set
  // would.
  EXPECT_EQ((Badges{{"a", "1"}, {"a", "2"}}), (Badges{{"a", "2"}}));
}

project::Assoc bind(project::Ctl ctl, std::string path) {
  project::Assoc a;
  a.ctl = std::move(ctl);
  a.chemin = std::move(path);
  return a;
}

// Two keys share "hab/on" and a controller holds "son/sens", so each mode must show its own kind:
// "B" from the later key, or "CC 7 · 1".
TEST(LearnView, BadgesOfTheModesKindTheLaterWinning) {
  midi::Midi m;
  const std::vector<project::Assoc> b = {bind(Touche{"KeyA"}, "hab/on"), bind(Cc{1, 7, ""}, "son/sens"),
                                         bind(Touche{"KeyB"}, "hab/on")};
  // No learn mode is set yet, and the table stays empty although bindings exist.
  EXPECT_TRUE(build_view(m, b).badges->empty());
  m.learn = midi::Learn::Keyboard;
  m.chosen = "hab/on";
  LearnView v = build_view(m, b);
  EXPECT_EQ(v.chosen, "hab/on");
  EXPECT_EQ(*v.badges, (Badges{{"hab/on", "B"}}));
  m.learn = midi::Learn::Midi;
  EXPECT_EQ(*build_view(m, b).badges, (Badges{{"son/sens", "CC 7 · 1"}}));
}

// A range offers bounds, and a range or a flag offers relative on a controller and hold on a key
// or note. An action, or no target at all, offers none of the three.
TEST(Options, ByTargetAndControl) {
  float x = 0;
  bool f = false;
  // Range and Flag keep pointers to the two locals above, which therefore have to outlive the
  // loop.
  const std::optional<midi::Target> range = midi::Range{&x, 0, 1}, flag = midi::Flag{&f}, action = midi::Next{};
  struct Row {
    const char* what;
    std::optional<midi::Target> t;
    project::Ctl ctl;
    bool bounds, relative, hold;
  } rows[] = {
      {"range on a controller", range, Cc{1, 1, ""}, true, true, false},
      {"range on a key", range, Touche{"KeyA"}, true, false, true},
      {"flag on a note", flag, Note{1, 1, ""}, false, false, true},
      {"flag on a controller", flag, Cc{1, 1, ""}, false, true, false},
      {"an action", action, Cc{1, 1, ""}, false, false, false},
      {"nothing", std::nullopt, Touche{"KeyA"}, false, false, false},
  };
  for (const Row& r : rows) {
    const Options o = options(r.t, r.ctl);
    EXPECT_EQ(o.bounds, r.bounds) << r.what;
    EXPECT_EQ(o.relative, r.relative) << r.what;
    EXPECT_EQ(o.hold, r.hold) << r.what;
  }
}

// Keys are told apart by their full code: ArrowRight has a shortcut and ArrowUp has none, and an
// empty code has none either.
TEST(Warnings, KeysWithALiveShortcut) {
  for (const char* k : {"KeyR", "Space", "ArrowRight", "Numpad2", "Escape"}) EXPECT_TRUE(has_live_shortcut(k)) << k;
  for (const char* k : {"KeyQ", "Digit3", "ArrowUp", ""}) EXPECT_FALSE(has_live_shortcut(k)) << k;
}

// The pair is listened, then found: with B muted, A, B and C give 2 of 3. A muted name that is not
// among the inputs subtracts nothing, so an empty list gives 0 of 0 rather than a wrapped count.
TEST(Inputs, ListenedAmongFound) {
  midi::SharedNames muted;
  muted.names = {"B"};
  EXPECT_EQ(inputs_count({"A", "B", "C"}, muted), (std::pair<std::size_t, std::size_t>{2, 3}));
  EXPECT_EQ(inputs_count({}, muted), (std::pair<std::size_t, std::size_t>{0, 0}));
}

// Scene s1 has a style and s2 has none, so paths of the same shape lead to different places. The
// dressing h1 has two layers, which puts c2 at index 1.
project::Project fixture() {
  project::Project p;
  project::SceneDef styled, plain;
  styled.id = "s1";
  styled.style = "st1";
  styled.source = project::source_from_key_text("proc:tunnel");
  plain.id = "s2";
  plain.source = styled.source;
  p.scenes = {styled, plain};
  project::Habillage h;
  h.id = "h1";
  project::Calque a, b;
  a.id = "c1";
  b.id = "c2";
  h.calques = {a, b};
  p.habillages = {h};
  return p;
}

// An effect of s1 opens its style st1, while the same path on s2, which has no style, opens the
// scene itself. A style id goes through without being looked up, as st9 shows, but the unknown
// dressing h9 leads nowhere.
TEST(Show, NavigatesToTheBoundControl) {
  const project::Project p = fixture();
  struct Row {
    const char* path;
    Navigation want;
  } rows[] = {
      {"scene/s1/lancer", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {"scene/s1/fx/e1/actif", {"avant", "st1", std::nullopt, std::nullopt}},
      {"scene/s2/fx/e1/actif", {"s2", std::nullopt, std::nullopt, std::nullopt}},
      {"scene/s2/look/vitesse", {"s2", std::nullopt, std::nullopt, std::nullopt}},
      {"style/st9/fx/e1/actif", {"avant", "st9", std::nullopt, std::nullopt}},
      {"hab/h1/c2/visible", {"avant", std::nullopt, "h1", 1}},
      {"hab/h1/activer", {"avant", std::nullopt, "h1", std::nullopt}},
      {"hab/h9/activer", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {"son/sens", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {"hab/on", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const Row& r : rows) {
    midi::Midi m;
    Navigation nav;
    // A value set beforehand separates three outcomes: "avant" still there means the request was
    // left alone, another value means it was replaced, and none means it was cleared.
    nav.studio_request = "avant";
    show(r.path, p, m, nav);
    EXPECT_EQ(m.chosen, r.path);
    EXPECT_EQ(nav.studio_request, r.want.studio_request) << r.path;
    EXPECT_EQ(nav.styles_workshop, r.want.styles_workshop) << r.path;
    EXPECT_EQ(nav.dressing, r.want.dressing) << r.path;
    EXPECT_EQ(nav.layer, r.want.layer) << r.path;
  }
  EXPECT_EQ(find_layer("c2", p.habillages[0].calques), 1u);
  EXPECT_FALSE(find_layer("c9", p.habillages[0].calques));
}

TEST(Remove, ACardsCrossAndTheDeleteKey) {
  project::Project p;
  p.midi = {bind(Touche{"KeyA"}, "hab/on"), bind(Cc{1, 7, ""}, "hab/on"), bind(Touche{"KeyB"}, "hab/on"),
            bind(Touche{"KeyC"}, "son/sens")};
  midi::Midi m;
  m.learn = midi::Learn::Keyboard;
  m.chosen = "hab/on";
  // Both keys on the chosen path go, not just the later one that supplies the badge. The
  // controller on that path and the key on the other path remain, so four bindings become two.
  remove_chosen(p, m);
  ASSERT_EQ(p.midi.size(), 2u);
  EXPECT_EQ(p.midi[0].chemin, "hab/on") << "the MIDI binding stays";
  EXPECT_TRUE(p.modified);
  remove_binding(p, 5);  // out of range: nothing
  // The index refers to the list as it now stands, where 0 is the controller binding that
  // remove_chosen kept.
  remove_binding(p, 0);
  ASSERT_EQ(p.midi.size(), 1u);
  EXPECT_EQ(p.midi[0].chemin, "son/sens");
}

}  // namespace
}  // namespace ui::apprentissage
