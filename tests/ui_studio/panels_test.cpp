// The studio's side panels through the toolkit's harness: which sections
// each screen shows, the objects list (filter, eyes, badges, selection,
// picks brought into view), the hidden names written back, the demo scenes
// and the workshop lists' requests.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "model/reactions.h"
#include "project/project.h"
#include "media/source_key.h"
#include "project/scene_ops.h"
#include "ui/studio/objects.h"
#include "ui/studio/panels.h"
#include "studio_page.h"

namespace {
using testing_studio::ent;
using testing_studio::page;
using testing_studio::text_shape;

using gui::testing::Harness;
namespace st = ui::studio;


// Exercises the studio's side panels from the smallest piece upwards: the objects list drawn
// alone, the left and right panels over a small project, then the functions that carry out what
// the workshop lists ask for. ObjectsFixture and PanelFixture own the data, build the panel's
// inputs anew for each frame and keep what the panel writes back, so a test edits a member, draws,
// and reads the result. Nodes are identified in two ways that must not be mixed: selection and
// live reactions go by entity, hidden objects and the model's own reactions by name. Drawn results
// are found by widget kind and label or by exact text.
model::ObjectEntry object_row(std::string name, std::uint32_t depth, std::uint32_t index, std::string kind = "") {
  model::ObjectEntry o;
  o.name = std::move(name);
  o.depth = depth;
  o.entity = ent(index);
  o.kind = std::move(kind);
  return o;
}

// A page the size of a side panel, with the interface's spacings.
const gui::WidgetRecord* widget(const Harness& h, std::string_view kind, std::string_view label) {
  // The whole label must match, so a row with a kind is found as name, separator and kind, not by
  // its name alone. The first match wins; null means no such widget was drawn.
  for (const auto& w : h.record().widgets())
    if (w.kind == kind && w.label == label) return &w;
  return nullptr;
}

// Labels come in the order of the record, which the tests comparing whole lists rely on.
std::vector<std::string> labels(const Harness& h, std::string_view kind) {
  std::vector<std::string> out;
  for (const auto& w : h.record().widgets())
    if (w.kind == kind) out.push_back(w.label);
  return out;
}

// The objects list alone, over a fixture of a few nodes.
struct ObjectsFixture {
  // Depths from 0 to 3, one node with a kind, and two nodes with the same name under different
  // entities, 4 and 5.
  std::vector<model::ObjectEntry> objects{object_row("Scene", 0, 1), object_row("Spot", 1, 2, "lampe"),
                                          object_row("Bras", 3, 3), object_row("Double", 1, 4), object_row("Double", 2, 5)};
  // Keyed by object name, while the map below is keyed by entity index. A row's badge compares the
  // two, so a test must fill both for the same node.
  std::map<std::string, std::string> own;
  std::map<std::uint32_t, model::Reactive> reactive;
  std::optional<ecs::Entity> selected;
  bool picked = false;
  std::set<std::string> hidden;
  bool with_hidden = true;
  std::string filter;

  void draw(gui::Ui& ui) {
    page(ui, {0, 0, 300, 400}, [&] {
      // Rebuilt each frame over the fixture's members: a click ends up in selected or hidden, and
      // picked is cleared there once it has been dealt with.
      st::ObjectsList list{objects, own, filter,
                           [&](ecs::Entity e) -> const model::Reactive* {
                             // find instead of operator[], which would insert an empty entry and
                             // make a node without reactions look like one whose reactions were
                             // removed.
                             auto it = reactive.find(e.index);
                             return it == reactive.end() ? nullptr : &it->second;
                           },
                           selected, picked, with_hidden ? &hidden : nullptr};
      st::objects_list(ui, list);
    });
  }
};

TEST(ObjectsList, LabelsIndentByDepthAndNameTheKind) {
  Harness h({320, 420});
  ASSERT_TRUE(h.ok());
  ObjectsFixture f;
  h.frames(2, [&](gui::Ui& ui) { f.draw(ui); });
  const gui::WidgetRecord* row = widget(h, "object_row", "Bras");
  ASSERT_NE(row, nullptr);
  const gui::ShapeRecord* text = text_shape(h, "Bras");
  ASSERT_NE(text, nullptr);
  // "Bras" is at depth 3 and has no kind, so its text is the bare name and the distance measured
  // is the indent of that depth.
  EXPECT_FLOAT_EQ(text->rect.x0 - row->rect.x0, 46.0f);
  EXPECT_FLOAT_EQ(row->rect.height(), 26.0f);
  // The two bytes are the UTF-8 form of the middle dot that separates name and kind.
  EXPECT_NE(widget(h, "object_row", "Spot  \xc2\xb7 lampe"), nullptr);
}

TEST(ObjectsList, TheFilterSearchesNamesOnlyInLowerCase) {
  struct Case {
    std::string filter;
    bool spot_listed;
  };
  // "lamp" occurs in the kind of "Spot", "lampe", but not in its name, so the row must not be
  // listed. An empty filter keeps every row.
  const Case cases[] = {{"lamp", false}, {"spo", true}, {"", true}, {"zz", false}};
  for (const Case& c : cases) {
    // A new harness for each case, so nothing drawn under one filter is left for the next.
    Harness h({320, 420});
    ASSERT_TRUE(h.ok());
    ObjectsFixture f;
    f.filter = c.filter;  // handed in lower case by the panel
    h.frames(2, [&](gui::Ui& ui) { f.draw(ui); });
    EXPECT_EQ(widget(h, "object_row", "Spot  \xc2\xb7 lampe") != nullptr, c.spot_listed) << c.filter;
  }
  EXPECT_EQ(st::lower_case("SPO"), "spo");
  // Accented capitals are lowered too, which a conversion limited to ASCII would leave as they
  // are.
  EXPECT_EQ(st::lower_case("ÉCLAT"), "éclat");
}

TEST(ObjectsList, TheEyeHidesByNameAndShowsAgain) {
  Harness h({320, 420});
  ASSERT_TRUE(h.ok());
  ObjectsFixture f;
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  h.frames(2, body);
  // The label holds the action and the name. It changes from "Cacher" to "Afficher" once the
  // object is hidden, so the eye has to be looked up under its new label afterwards.
  const gui::WidgetRecord* eye = widget(h, "eye", "Cacher l'objet:Spot");
  ASSERT_NE(eye, nullptr);
  h.click(eye->rect, 0);
  h.frame(body);
  // The set stores names, not entities; that is why one entry can hide several nodes.
  EXPECT_EQ(f.hidden, (std::set<std::string>{"Spot"}));
  EXPECT_FALSE(f.selected.has_value()) << "a click on the eye selects nothing";
  const gui::WidgetRecord* shown = widget(h, "eye", "Afficher l'objet:Spot");
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->on);
  // The hidden row's label in grey, its struck eye in red.
  const gui::ShapeRecord* label = text_shape(h, "Spot  \xc2\xb7 lampe");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->colour, gui::Colour(133, 131, 140));
  // The struck eye is drawn as text, so it is found by its red colour and by overlapping the eye's
  // rect vertically: it starts above the rect's bottom and ends below its top.
  bool red_eye = false;
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.colour == gui::Colour(255, 61, 46) && s.rect.y0 < shown->rect.y1 &&
        s.rect.y1 > shown->rect.y0)
      red_eye = true;
  EXPECT_TRUE(red_eye);
  h.click(shown->rect, 0);
  h.frame(body);
  EXPECT_TRUE(f.hidden.empty());

  // Two nodes of one name share one entry.
  const gui::WidgetRecord* dbl = widget(h, "eye", "Cacher l'objet:Double");
  ASSERT_NE(dbl, nullptr);
  h.click(dbl->rect, 0);
  h.frame(body);
  EXPECT_EQ(f.hidden, (std::set<std::string>{"Double"}));
  int hidden_rows = 0;
  for (const auto& w : h.record().widgets())
    if (w.kind == "eye" && w.label == "Afficher l'objet:Double" && w.on) ++hidden_rows;
  EXPECT_EQ(hidden_rows, 2);
}

TEST(ObjectsList, WithoutAHiddenSetNoEyeIsDrawn) {
  Harness h({320, 420});
  ASSERT_TRUE(h.ok());
  ObjectsFixture f;
  // Hands the list a null pointer instead of a set. The rows stay, all five of them, but without
  // eyes.
  f.with_hidden = false;
  h.frames(2, [&](gui::Ui& ui) { f.draw(ui); });
  EXPECT_TRUE(labels(h, "eye").empty());
  EXPECT_EQ(labels(h, "object_row").size(), 5u);
}

TEST(ObjectsList, BadgesCountReactionsRedWhenTheyDifferFromTheModel) {
  const std::string three = "bass scale 1;mid posy 0.5;high posz 2";
  std::vector<model::Reaction> rs = model::parse_reactions(three);
  ASSERT_EQ(rs.size(), 3u);
  // The parsed reactions are written out again, so the model's text has the exact form
  // reactions_text produces and not the one typed above.
  const std::string own = model::reactions_text(rs);
  model::Reactive same;
  same.reactions = rs;
  model::Reactive fewer;
  fewer.reactions = {rs[0], rs[1]};
  // A component with an empty list, as opposed to the null pointer used below for a node with no
  // component at all.
  model::Reactive none;
  struct Case {
    const model::Reactive* reactive;
    std::string own;
    st::Badge want;
  };
  // A badge appears if either side has reactions, and turns red when they differ. Two kept out of
  // three gives a red 2; reactions on a node whose model has none give a red 3; nothing on either
  // side gives no badge.
  const Case cases[] = {
      {&same, own, {true, 3, false}},
      {&fewer, own, {true, 2, true}},
      {&none, own, {true, 0, true}},      // all removed: a red 0
      {nullptr, own, {true, 0, true}},
      {nullptr, "", {false, 0, false}},
      {&same, "", {true, 3, true}},
  };
  for (const Case& c : cases) {
    const st::Badge b = st::reaction_badge(c.reactive, c.own);
    EXPECT_EQ(b.shown, c.want.shown);
    EXPECT_EQ(b.count, c.want.count);
    EXPECT_EQ(b.retouched, c.want.retouched);
  }

  Harness h({320, 420});
  ASSERT_TRUE(h.ok());
  ObjectsFixture f;
  f.own["Scene"] = own;
  // Entity 1 is the row "Scene", the same node as the name used on the line above.
  f.reactive[1] = same;
  h.frames(2, [&](gui::Ui& ui) { f.draw(ui); });
  const gui::ShapeRecord* count = text_shape(h, "3");
  ASSERT_NE(count, nullptr);
  // Dark figures when the reactions equal the model's own; white figures, checked below, when they
  // have been changed.
  EXPECT_EQ(count->colour, gui::Colour(11, 11, 12));
  f.reactive[1] = fewer;
  h.frames(1, [&](gui::Ui& ui) { f.draw(ui); });
  count = text_shape(h, "2");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->colour, gui::Colour(255, 255, 255));
}

TEST(ObjectsList, AClickSelectsAndAPickScrollsIntoViewOnce) {
  Harness h({320, 220});
  ASSERT_TRUE(h.ok());
  ObjectsFixture f;
  f.objects.clear();
  // Row "n" plus i has entity 10 + i, so "n1" is entity 11 and "n50" is entity 60. At 26 per row
  // the 60 rows take 1560, far more than the 180 of the scroll area.
  for (std::uint32_t i = 0; i < 60; ++i) f.objects.push_back(object_row("n" + std::to_string(i), 0, 10 + i));
  auto body = [&](gui::Ui& ui) {
    page(ui, {0, 0, 300, 200}, [&] {
      gui::scroll_area(ui, gui::Id::of("liste"), 180.0f, [&] {
        st::ObjectsList list{f.objects, f.own, f.filter, {}, f.selected, f.picked, &f.hidden};
        st::objects_list(ui, list);
      });
    });
  };
  h.frames(2, body);
  const gui::WidgetRecord* first = widget(h, "object_row", "n1");
  ASSERT_NE(first, nullptr);
  // A narrow strip at the left of the row, inset by 2 above and below, so the click lands on the
  // row itself and not on its eye or a neighbour.
  h.click({first->rect.x0 + 10, first->rect.y0 + 2, first->rect.x0 + 40, first->rect.y1 - 2}, 0);
  h.frame(body);
  ASSERT_TRUE(f.selected.has_value());
  EXPECT_EQ(*f.selected, ent(11));
  EXPECT_TRUE(widget(h, "object_row", "n1")->on);

  // A pick far down the list: brought into view, the flag cleared.
  EXPECT_EQ(widget(h, "object_row", "n50"), nullptr) << "out of sight rows are not drawn";
  f.selected = ent(60);
  // Selecting alone does not scroll; this flag is the request to bring the row into view, and the
  // list clears it once served.
  f.picked = true;
  h.frames(3, body);
  EXPECT_FALSE(f.picked);
  const gui::WidgetRecord* picked = widget(h, "object_row", "n50");
  ASSERT_NE(picked, nullptr);
  EXPECT_GE(picked->rect.y0, 0.0f);
  EXPECT_LE(picked->rect.y1, 200.0f);
  // The user scrolls back up: it stays where the user put it.
  h.move(100, 100);
  // If the flag stayed set, each new frame would pull the list back to "n50" and the wheel would
  // have no effect.
  h.wheel(0, 20);
  h.frames(3, body);
  EXPECT_EQ(widget(h, "object_row", "n50"), nullptr);
}

TEST(ObjectsList, BadInputsDrawNoBadVertex) {
  Harness h({320, 420});
  ASSERT_TRUE(h.ok());
  ObjectsFixture f;
  f.objects.clear();
  // Odd rows have names of 500 characters, even rows bytes that are not valid UTF-8, with depths
  // from 0 to 6.
  for (std::uint32_t i = 0; i < 10000; ++i)
    f.objects.push_back(object_row(i % 2 ? std::string(500, 'x') : std::string("\xff\xfe bad"), i % 7, i));
  for (int i = 0; i < 5000; ++i) f.hidden.insert("h" + std::to_string(i));
  f.selected = ent(999999);  // despawned
  h.frames(2, [&](gui::Ui& ui) { f.draw(ui); });
  EXPECT_EQ(h.bad_vertices(), 0u);
  f.filter = "x";
  h.frames(1, [&](gui::Ui& ui) {
    // A page one unit wide leaves no room for indents, labels and eyes, a case where widths could
    // turn negative.
    page(ui, {0, 0, 1, 400}, [&] {
      st::ObjectsList list{f.objects, f.own, f.filter, {}, f.selected, f.picked, &f.hidden};
      st::objects_list(ui, list);
    });
  });
  EXPECT_EQ(h.bad_vertices(), 0u);
}

// --- the panels ------------------------------------------------------------------------

struct PanelFixture {
  // The project and the edited model describe the same scene: edit.scene_id must equal the scene's
  // id for hidden names to be read and written back.
  ui::UiState state;
  project::Project project;
  model::Edit edit;
  project::Library library;
  overlay::Overlay overlay;
  std::map<std::uint32_t, model::Reactive> reactive;
  bool studio = true;
  bool styles = false;
  bool dressing = false;
  st::PanelReport left, right;

  PanelFixture() {
    project::SceneDef s;
    s.id = "s1";
    s.name = "Robot";
    s.source = media::parse_source_key("robot.glb");
    project.scenes.push_back(s);
    edit.source = "robot.glb";
    edit.scene_id = "s1";
    edit.objects = {object_row("Corps", 0, 1), object_row("Spot", 1, 2, "lampe"), object_row("Tete", 1, 3)};
  }

  // Refers to the fixture's members, and its lookup captures the fixture, so the result must not
  // outlive it. The three screen flags are copied, so a change to them is seen when inputs() is
  // called again for the next frame.
  st::PanelInputs inputs() {
    st::PanelInputs in{state, project, edit, &library, overlay, [&](ecs::Entity e) -> const model::Reactive* {
                         auto it = reactive.find(e.index);
                         return it == reactive.end() ? nullptr : &it->second;
                       }};
    in.edit = &edit;
    in.studio = studio;
    in.styles_workshop = styles;
    in.dressing_workshop = dressing;
    return in;
  }
  void draw(gui::Ui& ui) {
    // The left panel gets a page 300 wide, the right one 320.
    page(ui, {0, 0, 300, 600}, [&] {
      st::PanelInputs in = inputs();
      left = st::left_panel(ui, in);
    });
  }
  void draw_right(gui::Ui& ui) {
    page(ui, {0, 0, 320, 600}, [&] {
      st::PanelInputs in = inputs();
      right = st::right_panel(ui, in);
    });
  }
};

bool title_drawn(const Harness& h, std::string_view text) { return text_shape(h, text) != nullptr; }

TEST(SidePanels, EachScreenShowsItsSections) {
  struct Case {
    const char* name;
    std::string source;
    bool studio;
    bool styles;
    bool dressing;
    bool style_title;
    bool objects_title;
  };
  // Only the source and the flags vary; edit.objects keeps its three nodes in every case. The
  // objects title is therefore missing for a procedural or camera source because of the source
  // itself and not for want of objects. The live screen and both workshops show neither title.
  const Case cases[] = {
      {"live", "robot.glb", false, false, false, false, false},
      {"studio model", "robot.glb", true, false, false, true, true},
      {"studio procedural", "proc:galaxie", true, false, false, true, false},
      {"studio camera", "camera:Webcam", true, false, false, true, false},
      {"styles workshop", "robot.glb", true, true, false, false, false},
      {"dressing workshop", "robot.glb", true, false, true, false, false},
  };
  for (const Case& c : cases) {
    Harness h({320, 620});
    ASSERT_TRUE(h.ok());
    PanelFixture f;
    f.edit.source = c.source;
    f.studio = c.studio;
    f.styles = c.styles;
    f.dressing = c.dressing;
    h.frames(2, [&](gui::Ui& ui) { f.draw(ui); });
    EXPECT_EQ(title_drawn(h, "STYLE"), c.style_title) << c.name;
    EXPECT_EQ(title_drawn(h, "OBJETS"), c.objects_title) << c.name;
    EXPECT_EQ(h.bad_vertices(), 0u) << c.name;
  }
}

TEST(SidePanels, TheObjectsFrameCountsFollowsPicksAndWritesHiddenNamesBack) {
  Harness h({320, 620});
  ASSERT_TRUE(h.ok());
  PanelFixture f;
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  h.frames(2, body);
  // The frame's header shows the number of objects, three in this fixture.
  EXPECT_TRUE(title_drawn(h, "3"));
  EXPECT_NE(widget(h, "object_row", "Tete"), nullptr);

  // A pick whose name lacks the filter empties it; one that has it keeps it.
  f.state.object_filter = "cor";
  // Entity 3 is "Tete": it does not contain "cor", so that filter would keep the picked row out of
  // the list.
  f.state.selected_object = ent(3);
  f.state.picked = true;
  h.frame(body);
  EXPECT_EQ(f.state.object_filter, "");
  f.state.object_filter = "TE";
  f.state.picked = true;
  h.frame(body);
  // "TE" matches "Tete" whatever the case, and the text stays in capitals as typed; lowering is
  // for comparing only.
  EXPECT_EQ(f.state.object_filter, "TE");

  // Hidden through the eye: written back, the project modified (the list
  // settles its scroll bar over three frames).
  f.state.object_filter.clear();
  h.frames(3, body);
  const gui::WidgetRecord* eye = widget(h, "eye", "Cacher l'objet:Spot");
  ASSERT_NE(eye, nullptr);
  // Copied before clicking, since the pointer leads into the record of a frame that is about to be
  // replaced.
  const gui::Rect eye_rect = eye->rect;
  h.click(eye_rect, 0);
  h.frame(body);
  EXPECT_EQ(f.project.scenes[0].hidden, (std::set<std::string>{"Spot"}));
  EXPECT_TRUE(f.project.modified);

  // A frame that only draws changes nothing.
  f.project.modified = false;
  h.frames(2, body);
  // The set is written back only when it differs from the project's; otherwise every frame would
  // mark the project as modified.
  EXPECT_FALSE(f.project.modified);

  // A scene not in the project: no eyes, nothing written.
  f.edit.scene_id = "absent";
  h.frames(2, body);
  EXPECT_TRUE(labels(h, "eye").empty());
  EXPECT_FALSE(f.project.modified);
}

TEST(SidePanels, HiddenSetsCompareByCountAndNames) {
  using S = std::set<std::string>;
  EXPECT_FALSE(st::hidden_changed(S{}, S{}));
  EXPECT_FALSE(st::hidden_changed(S{"a", "b"}, S{"a", "b"}));
  // Sets of different sizes differ at once; the next line has equal sizes, so the names themselves
  // must be compared.
  EXPECT_TRUE(st::hidden_changed(S{"a"}, S{"a", "b"}));
  EXPECT_TRUE(st::hidden_changed(S{"a", "c"}, S{"a", "b"}));
  // A panel of 600 leaves 431 for the list, 169 less than its height. A panel of 100 has no such
  // room and gets the minimum of 80.
  EXPECT_EQ(st::objects_scroll_height(600.0f), 431.0f);
  EXPECT_EQ(st::objects_scroll_height(100.0f), 80.0f);
}

project::SourceItem item(std::string key, std::string label, project::SourceKind kind) {
  project::SourceItem s;
  s.key = std::move(key);
  s.label = std::move(label);
  s.kind = kind;
  return s;
}

// Seven entries with at least one of each kind, so each chip has something to count. The last has
// a key with nothing after the colon and is the one the demo scenes leave out.
project::Library demo_library() {
  project::Library lib;
  lib.sources = {item("modeles/robot.glb", "robot", project::SourceKind::Model),
                 item("proc:orbites", "Orbites", project::SourceKind::Procedural),
                 item("proc:galaxie", "Galaxie", project::SourceKind::Procedural),
                 item("video:clips/plage.mp4", "plage", project::SourceKind::Video),
                 item("camera:Webcam", "Webcam", project::SourceKind::Camera),
                 item("screen:0", "Écran 1", project::SourceKind::Screen),
                 item("window:", "Fenêtre…", project::SourceKind::Window)};
  return lib;
}

TEST(DemoScenes, ChipsCountEveryEntryButTheWindowOne) {
  const project::Library lib = demo_library();
  const auto entries = st::demo_entries(lib);
  // Seven entries less the window one. The chips after the first add up to the same six: 2 + 1 + 1
  // + 2, with camera and screen counted together as live.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(st::chip_labels(entries),
            (std::vector<std::string>{"Tout  6", "Procédurales  2", "3D  1", "Vidéos  1", "En direct  2"}));
  struct Case {
    std::string key;
    unsigned chip;
    std::string filter;
    bool shown;
  };
  // The chip number is the position in the labels above: 0 for all, 3 for videos, 4 for live. An
  // entry needs both its chip and the filter to match; "clips" is found in the key, since the
  // label is just "plage", and "ecran" finds "Écran 1".
  const Case cases[] = {
      {"proc:orbites", 0, "", true},          {"proc:orbites", 3, "", false},
      {"video:clips/plage.mp4", 3, "", true}, {"video:clips/plage.mp4", 0, "clips", true},  // by its file path
      {"proc:galaxie", 0, "orb", false},      {"screen:0", 4, "ecran", true},              // folded accents
  };
  for (const Case& c : cases) {
    const project::SourceItem* s = nullptr;
    for (const auto* e : entries)
      if (e->key == c.key) s = e;
    // Stops the case if its key is not among the entries, before the pointer is followed.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(st::demo_entry_shown(*s, c.chip, c.filter), c.shown) << c.key << " " << c.chip << " " << c.filter;
  }
}

TEST(DemoScenes, AWorkshopShowsTheLibrarysChipAndACardClickTriesTheSource) {
  Harness h({340, 620});
  ASSERT_TRUE(h.ok());
  PanelFixture f;
  f.library = demo_library();
  f.styles = true;
  // The workshop reads the same field as the scene library, so it opens on the chip last chosen
  // there, and drawing it must not reset the choice.
  f.state.library_filter = 3;  // "Vidéos", chosen in the scene library
  auto body = [&](gui::Ui& ui) { f.draw_right(ui); };
  h.frames(2, body);
  EXPECT_EQ(labels(h, "card"), (std::vector<std::string>{"plage"}));
  EXPECT_TRUE(widget(h, "selectable", "Vidéos  1")->on);
  EXPECT_EQ(f.state.library_filter, 3u);

  h.click(widget(h, "selectable", "Tout  6")->rect, 0);
  h.frame(body);
  EXPECT_EQ(f.state.library_filter, 0u);
  EXPECT_EQ(labels(h, "card").size(), 6u);
  for (const std::string& l : labels(h, "card")) EXPECT_NE(l, "Fenêtre…");
  h.click(widget(h, "card", "Orbites")->rect, 0);
  // Read right after the click, with no further frame. The card leaves the source's key in the
  // state as a request.
  EXPECT_EQ(f.state.try_source, std::optional<std::string>("proc:orbites"));
}

TEST(DemoScenes, ThumbnailsAreAskedForOnceAndFailedOnesNotAgain) {
  Harness h({340, 620});
  ASSERT_TRUE(h.ok());
  PanelFixture f;
  f.library.sources = {item("proc:orbites", "Orbites", project::SourceKind::Procedural)};
  f.styles = true;
  // A failed picture is stored without texture: never asked for again.
  f.state.texture_cache["officiel:proc-orbites"] = std::nullopt;
  auto body = [&](gui::Ui& ui) { f.draw_right(ui); };
  h.frames(2, body);
  EXPECT_FALSE(f.state.card_thumbs.requested.contains("officiel:proc-orbites"));
  ASSERT_NE(widget(h, "card", "Orbites"), nullptr);
  EXPECT_FALSE(widget(h, "card", "Orbites")->on);
  // An unknown key is asked for (and drawn once its answer is in).
  f.state.texture_cache.clear();
  h.frame(body);
  // Either is accepted because the answer may already be in by the time of the check, which moves
  // the key from the requests to the cache.
  EXPECT_TRUE(f.state.card_thumbs.requested.contains("officiel:proc-orbites") ||
              f.state.texture_cache.contains("officiel:proc-orbites"));
}

TEST(DemoScenes, AnEmptyLibraryAndANarrowPanelDrawNoBadVertex) {
  Harness h({340, 620});
  ASSERT_TRUE(h.ok());
  PanelFixture f;
  f.styles = true;
  h.frames(2, [&](gui::Ui& ui) { f.draw_right(ui); });
  EXPECT_TRUE(labels(h, "card").empty());
  f.library = demo_library();
  h.frames(2, [&](gui::Ui& ui) {
    // Both panels on a page one unit wide, with a full library, to reach the narrowest layouts.
    page(ui, {0, 0, 1, 600}, [&] {
      st::PanelInputs in = f.inputs();
      st::right_panel(ui, in);
      st::left_panel(ui, in);
    });
  });
  EXPECT_EQ(h.bad_vertices(), 0u);
}

TEST(SidePanels, RightScrollOffsetReadsFiniteDecimalsOnly) {
  EXPECT_EQ(st::right_scroll_offset("300"), std::optional<float>(300.0f));
  EXPECT_EQ(st::right_scroll_offset("12.5"), std::optional<float>(12.5f));
  // "nan" and "inf" would parse as floats but are not finite, "1e999" is beyond the range of a
  // float, and " 3" has a leading space that strtof would skip.
  for (const char* bad : {"abc", "nan", "inf", "1e999", "", " 3"}) EXPECT_FALSE(st::right_scroll_offset(bad)) << bad;
  EXPECT_FALSE(st::right_scroll_offset(nullptr));
}

TEST(WorkshopLists, StyleRequestsAreCarriedOutInOrder) {
  project::Project p;
  p.styles.push_back({"st1", "Nuit", {}});
  p.styles.push_back({"st2", "Jour", {}});
  ui::UiState s;
  // Both are set to something other than their reset value, so the checks below can see them being
  // cleared.
  s.workshop_list_origin = 1;
  s.selected_effect = 2;
  {
    // Each block starts from an empty set of requests but keeps the project and state, so the list
    // of styles grows from one block to the next.
    ui::styles::StyleListRequests r;
    r.create = true;
    st::carry_out_style_requests(p, s, r);
    ASSERT_EQ(p.styles.size(), 3u);
    // Numbered after the list: two styles exist, so the new one is the third.
    EXPECT_EQ(p.styles.back().name, "Style 3");
    EXPECT_EQ(s.styles_workshop, p.styles.back().id);
    EXPECT_EQ(s.workshop_list_origin, 0u);
    // The selection is an index into the effects of the style open before; kept, it would point
    // into another style's list.
    EXPECT_FALSE(s.selected_effect.has_value());
  }
  {
    s.workshop_list_origin = 1;
    ui::styles::StyleListRequests r;
    r.copy_template = project::StyleDef{"stm7", "Modèle", {}};
    st::carry_out_style_requests(p, s, r);
    // A copy made from a template gets an id of its own, so the project's style and the template
    // cannot be confused.
    EXPECT_NE(p.styles.back().id, "stm7");
    EXPECT_EQ(s.styles_workshop, p.styles.back().id);
    EXPECT_EQ(s.workshop_list_origin, 0u);
  }
  {
    ui::styles::StyleListRequests r;
    r.duplicate = "st1";
    st::carry_out_style_requests(p, s, r);
    // The duplicate is appended and opened in the workshop, so later edits go to the copy and not
    // to "st1".
    EXPECT_EQ(s.styles_workshop, p.styles.back().id);
    EXPECT_NE(p.styles.back().id, "st1");
  }
  {
    ui::styles::StyleListRequests r;
    r.remove = "st2";
    r.delete_template = std::make_pair(std::string("stm7"), std::string("Modèle"));
    r.favourite = "fxs:st1";
    st::carry_out_style_requests(p, s, r);
    // Both deletions are recorded in the state, the project's style by its id and the template by
    // id and name, while the favourite is entered at once under the key it was given.
    EXPECT_EQ(s.style_delete, std::optional<std::string>("st2"));
    EXPECT_EQ(s.style_template_delete->first, "stm7");
    EXPECT_TRUE(s.favourites.contains("fxs:st1"));
  }
}

TEST(WorkshopLists, DressingOutcomesSelectAndLeaveTheirRequests) {
  project::Project p;
  ui::UiState s;
  overlay::Overlay o;
  // Set to 1 so that the outcome's origin_project has something to change: the list must go back
  // to the project's own entries, 0.
  s.dressing_list_origin = 1;
  ui::habillage::ListOutcome out;
  out.edited = "h2";
  out.origin_project = true;
  out.confirm_delete = "h1";
  out.confirm_delete_template = "Cadre";
  st::apply_dressing_outcome(out, p, s, o);
  // The dressing being edited is kept in the overlay, unlike the style, whose id is kept in the
  // interface state.
  EXPECT_EQ(o.habillage, std::optional<std::string>("h2"));
  EXPECT_EQ(s.dressing_list_origin, 0u);
  // The names to delete are passed on to the state, the project's dressing and the template in
  // separate fields, so the two requests can stand side by side.
  EXPECT_EQ(s.habillage_delete, std::optional<std::string>("h1"));
  EXPECT_EQ(s.habillage_template_delete, std::optional<std::string>("Cadre"));
}

}  // namespace
