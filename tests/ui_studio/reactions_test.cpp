// The selected object's sound reactions: which object is shown, the new
// reaction's defaults, the source and target lists, the controls per target,
// removal, "Valeur d'origine" and the first component given to an object.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "media/source_key.h"
#include "model/reactions.h"
#include "ui/studio/reactions.h"
#include "studio_page.h"

namespace {
using testing_studio::ent;
using testing_studio::page;
using testing_studio::has_text;
using testing_studio::find_kind;

using gui::testing::Harness;
namespace st = ui::studio;


// Builds one row of the edited model's object list. The translation is deliberately not zero, so a
// component that copies the entry's base can be told from a default one. The order of keys
// matters: first_component numbers the shape keys by their position in this list.
model::ObjectEntry object_entry(std::uint32_t i, std::string name, std::string kind = {}, std::vector<std::string> keys = {}) {
  model::ObjectEntry o;
  o.entity = ent(i);
  o.name = std::move(name);
  o.kind = std::move(kind);
  o.shape_keys = std::move(keys);
  o.base.translation = {1.0f, 2.0f, 3.0f};
  return o;
}

// Holds what the panel reads and writes, with a plain map playing the part of the entities'
// components. References handed out by with() and the pointers given to the panel stay valid when
// another object gets a component, because inserting into a std::map does not move its nodes.
struct ReactionsFixture {
  ui::UiState state;
  project::Project project;
  model::Edit edit;
  std::map<std::uint64_t, model::Reactive> components;  // by entity bits
  // Counts the calls that hand over a whole component. Tests use it to tell a first component from
  // an edit made in place, which leaves the count alone.
  int given = 0;
  // Once set it is not lowered again, so a false value covers every frame the fixture has drawn.
  bool changed = false;

  // The same key goes to the edit and to the project's scene, since the panel is given both. The
  // three objects differ in what decides a new reaction's default: Corps has neither kind nor
  // shape keys, Spot is a lamp, Visage has two shape keys.
  explicit ReactionsFixture(std::string source = "robot.glb") {
    edit.source = source;
    edit.scene_id = "s1";
    project::SceneDef s;
    s.id = "s1";
    s.source = media::parse_source_key(source);
    project.scenes.push_back(s);
    edit.objects = {object_entry(1, "Corps"), object_entry(2, "Spot", "lampe"), object_entry(3, "Visage", "", {"smile", "wink"})};
  }
  // Creates the component when the object has none and replaces its reactions otherwise, without
  // touching `given`. Lowering fresh lets a test see the panel raise it later. The returned
  // reference is for setting fields directly, such as a NaN amount, without passing through the
  // parser.
  model::Reactive& with(std::uint32_t i, std::string_view text) {
    model::Reactive& r = components[ent(i).bits()];
    r.reactions = model::parse_reactions(text);
    r.fresh = false;
    return r;
  }
  std::string text_of(std::uint32_t i) {
    auto it = components.find(ent(i).bits());
    return it == components.end() ? std::string("<none>") : model::reactions_text(it->second.reactions);
  }
  void draw(gui::Ui& ui) {
    page(ui, {0, 0, 320, 1400}, [&] {
      // The inputs are rebuilt on each draw, so a source or selection changed between frames is
      // taken into account, and the live flag follows edit.source.
      st::ReactionsInputs in{project, edit, state, st::live_media_source(edit.source),
                             [&](ecs::Entity e) -> model::Reactive* {
                               // A null pointer tells the panel that the object has no component
                               // yet, and a new reaction must then go through the second callback.
                               // A plain operator[] here would create an empty component and hide
                               // that case.
                               auto it = components.find(e.bits());
                               return it == components.end() ? nullptr : &it->second;
                             },
                             [&](ecs::Entity e, model::Reactive r) {
                               ++given;
                               components[e.bits()] = std::move(r);
                             }};
      if (st::object_reactions(ui, in)) changed = true;
    });
  }
};

// The slider drawn after the label `label`.
const gui::WidgetRecord* slider_after(const Harness& h, std::string_view label) {
  // Walks the widgets in recorded order and takes the first slider that comes after the label,
  // whatever lies between them. The result is null when the label is absent or no slider follows,
  // so callers assert on it before reading the rectangle.
  bool seen = false;
  for (const auto& w : h.record().widgets()) {
    if (w.kind == "label" && w.label == label) seen = true;
    else if (seen && w.kind == "slider") return &w;
  }
  return nullptr;
}

constexpr const char* kPickHint =
    "Cliquez sur un objet dans la vue 3D ou dans la liste de gauche pour régler ses réactions au son.";
constexpr const char* kNoReaction = "Aucune réaction : cet objet ne bouge pas avec le son.";

TEST(ObjectReactions, PiecesDefaultsLabelsAndLevels) {
  struct NewCase {
    model::ObjectEntry o;
    const char* text;
  };
  // The kind "lampe" leads to light, otherwise the first shape key is taken, and an object with
  // neither gets scale at 0.3. The "caméra" row shows that a kind other than a lamp falls through
  // to scale as well.
  const NewCase cases[] = {{object_entry(1, "Spot", "lampe"), "bass light 1"},
                           {object_entry(1, "Visage", "", {"smile"}), "bass morph:smile 1"},
                           {object_entry(1, "Corps"), "bass scale 0.3"},
                           {object_entry(1, "Cam", "caméra"), "bass scale 0.3"}};
  for (const NewCase& c : cases) EXPECT_EQ(model::reactions_text({st::new_reaction(c.o)}), c.text) << c.o.name;

  EXPECT_EQ(st::target_label("scale"), "Échelle");
  EXPECT_EQ(st::target_label("show"), "Visible au-dessus du seuil");
  EXPECT_EQ(st::target_label("morph:smile"), "Shape key « smile »");
  // A word outside the table is its own label, so an unknown target read from a project can still
  // be shown.
  EXPECT_EQ(st::target_label("wobble"), "wobble");
  // Pins both ends of the table, whose order is the one in which the targets are offered.
  EXPECT_EQ(st::kTargets.front().word, "scale");
  EXPECT_EQ(st::kTargets.back().word, "anim");

  // The level is divided by 1.25 and held within 0 to 1: 0.5 / 1.25 = 0.4, 1.25 gives exactly 1,
  // and 5 stops at 1. NaN counts as 0, while infinity counts as a full bar.
  const std::pair<float, float> levels[] = {{1.25f, 1.0f}, {5.0f, 1.0f}, {0.5f, 0.4f}, {0.0f, 0.0f}, {-1.0f, 0.0f},
                                            {std::nanf(""), 0.0f}, {INFINITY, 1.0f}};
  for (auto [in, out] : levels) EXPECT_FLOAT_EQ(st::level_fraction(in), out) << in;

  // The component takes three things from the entry: each shape key's index, where "wink" is
  // second and so gets 1, the base transform, and a raised fresh flag.
  const model::ObjectEntry face = object_entry(3, "Visage", "", {"smile", "wink"});
  const model::Reactive c = st::first_component(face, {st::new_reaction(face)});
  EXPECT_EQ(c.morph_index.at("wink"), 1u);
  EXPECT_EQ(c.base.translation, face.base.translation);
  EXPECT_TRUE(c.fresh);

  project::Project p;
  // The default accent is returned when the scene is not in the project, and further down when no
  // scene id is given, even though the project then holds a scene with its own accent.
  EXPECT_EQ(st::scene_accent(p, std::string("s1")), "#ff4d2e");
  project::SceneDef s;
  s.id = "s1";
  s.accent = "#00ff00";
  p.scenes.push_back(s);
  EXPECT_EQ(st::scene_accent(p, std::string("s1")), "#00ff00");
  EXPECT_EQ(st::scene_accent(p, std::nullopt), "#ff4d2e");
  // Cameras, screens and windows are live sources. Model files, videos and procedural scenes are
  // not, and so never have an object selected for them.
  for (const char* k : {"camera:Webcam", "screen:0", "window:Titre"}) EXPECT_TRUE(st::live_media_source(k)) << k;
  for (const char* k : {"robot.glb", "video:a.mp4", "proc:galaxie"}) EXPECT_FALSE(st::live_media_source(k)) << k;
}

// The selection is written by the panel only for a live source with nothing selected. An entity
// that is not in the list, such as 9, brings the hint but keeps its place in the state.
TEST(ObjectReactions, WhichObjectIsShown) {
  struct Case {
    const char* source;
    std::optional<ecs::Entity> selected;
    bool hint;
    std::optional<ecs::Entity> after;
  };
  const Case cases[] = {
      {"camera:Webcam", std::nullopt, false, ent(1)},  // a live source selects its first object
      {"robot.glb", std::nullopt, true, std::nullopt},  // a model file waits for a click
      {"robot.glb", ent(2), false, ent(2)},
      {"robot.glb", ent(9), true, ent(9)},              // not an object of this model
  };
  for (const Case& c : cases) {
    Harness h({340, 900});
    ASSERT_TRUE(h.ok());
    ReactionsFixture f(c.source);
    f.state.selected_object = c.selected;
    // A selection made during the first frame has taken effect by the second, which is the one the
    // hint is looked for in.
    h.frames(2, [&](gui::Ui& ui) { f.draw(ui); });
    EXPECT_TRUE(has_text(h, "RÉACTIONS")) << c.source;
    EXPECT_EQ(has_text(h, kPickHint), c.hint) << c.source;
    EXPECT_EQ(f.state.selected_object, c.after) << c.source;
    // Selecting an object on the user's behalf is not an edit: neither the return value nor the
    // edited flag may report one, or opening a live source would count as a modification.
    EXPECT_FALSE(f.changed);
    EXPECT_FALSE(f.edit.edited);
  }
  // An empty model selects nothing.
  Harness h({340, 900});
  ASSERT_TRUE(h.ok());
  ReactionsFixture f("camera:Webcam");
  // With a live source the panel looks for a first object, so the empty list has to be checked
  // before it is read.
  f.edit.objects.clear();
  h.frames(2, [&](gui::Ui& ui) { f.draw(ui); });
  EXPECT_FALSE(f.state.selected_object.has_value());
  EXPECT_TRUE(has_text(h, kPickHint));
}

// Each case starts without a component, so the first click must go through the giving callback and
// the second must append through the pointer returned by the lookup.
TEST(ObjectReactions, AddingGivesAComponentThenAppends) {
  struct Case {
    std::uint32_t object;
    const char* text;
  };
  for (const Case& c : {Case{1, "bass scale 0.3"}, Case{2, "bass light 1"}, Case{3, "bass morph:smile 1"}}) {
    Harness h({340, 900});
    ASSERT_TRUE(h.ok());
    ReactionsFixture f;
    f.state.selected_object = ent(c.object);
    // Filled beforehand so that its emptying can be seen: once something is edited, the message
    // saying the reactions are saved no longer holds.
    f.state.studio_save_text = "Réactions enregistrées";
    auto body = [&](gui::Ui& ui) { f.draw(ui); };
    h.frames(2, body);
    EXPECT_TRUE(has_text(h, kNoReaction));
    EXPECT_EQ(find_kind(h, "button", "Valeur d'origine"), nullptr);  // nothing loaded, nothing now
    h.click(h.record().find("+ Ajouter une réaction")->rect);
    h.frame(body);
    EXPECT_EQ(f.given, 1);
    EXPECT_EQ(f.text_of(c.object), c.text);
    EXPECT_TRUE(f.edit.edited);
    EXPECT_TRUE(f.state.studio_save_text.empty());
    // With its component the object gets a second reaction in place.
    h.click(h.record().find("+ Ajouter une réaction")->rect);
    h.frame(body);
    // Still 1: a second call would have replaced the whole component instead of extending its
    // list.
    EXPECT_EQ(f.given, 1);
    // The same default is appended again, for example "bass scale 0.3; bass scale 0.3". Duplicates
    // are allowed and are not merged.
    EXPECT_EQ(f.text_of(c.object), std::string(c.text) + "; " + c.text);
    EXPECT_FALSE(has_text(h, kNoReaction));
  }
}

// Follows the source of one reaction through three states: a named band turned into a spectrum
// band, a spectrum band chosen again, and a band text that cannot be read.
TEST(ObjectReactions, TheSpectrumBandChoiceAndItsSlider) {
  Harness h({340, 900});
  ASSERT_TRUE(h.ok());
  ReactionsFixture f;
  f.state.selected_object = ent(1);
  f.with(1, "bass scale 1");
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  h.frames(2, body);
  const gui::WidgetRecord* source = find_kind(h, "combo", "Basses");
  ASSERT_NE(source, nullptr);
  EXPECT_FLOAT_EQ(source->rect.width(), 96.0f);
  h.click(source->rect);
  h.frames(2, body);
  h.click(h.record().find("Bande du spectre")->rect);
  h.frame(body);
  // Coming from "bass", the choice starts at band 8. Only the source changes; the target and its
  // amount stay as they were.
  EXPECT_EQ(f.text_of(1), "spec:8 scale 1");
  EXPECT_TRUE(f.edit.edited);
  h.frames(2, body);
  EXPECT_NE(h.record().find("Bande (0 grave → 63 aigu)"), nullptr);
  // Picked again: the band stays.
  f.with(1, "spec:30 scale 1");
  h.frames(2, body);
  h.click(find_kind(h, "combo", "Spectre")->rect);
  h.frames(2, body);
  h.click(h.record().find("Bande du spectre")->rect);
  h.frame(body);
  EXPECT_EQ(f.text_of(1), "spec:30 scale 1");
  // A band text that does not read shows 8 and the slider writes a whole band.
  f.with(1, "spec:30 scale 1").reactions[0].source = "spec:abc";
  h.frames(2, body);
  const gui::WidgetRecord* band = slider_after(h, "Bande (0 grave → 63 aigu)");
  ASSERT_NE(band, nullptr);
  EXPECT_FLOAT_EQ(static_cast<float>(band->value), 8.0f);
  // The drag ends 30 pixels past the rail, so the value must stop at 63, the last band. Writing it
  // replaces the unreadable text with "spec:63".
  h.drag({band->rect.x0 + 1.0f, band->rect.cy()}, {band->rect.x1 + 30.0f, band->rect.cy()}, 4);
  h.frame(body);
  EXPECT_EQ(f.text_of(1), "spec:63 scale 1");
}

// Changes the target through the open list, then sets two other targets directly to see which
// controls and which label the panel draws for them.
TEST(ObjectReactions, TargetsListMorphsAndShowTheirControls) {
  Harness h({340, 1400});
  ASSERT_TRUE(h.ok());
  ReactionsFixture f;
  f.state.selected_object = ent(3);
  f.with(3, "bass scale 1");
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  h.frames(2, body);
  EXPECT_NE(h.record().find("Quantité"), nullptr);
  EXPECT_NE(h.record().find("Ignorer les sons faibles"), nullptr);
  h.click(find_kind(h, "combo", "Échelle")->rect);
  h.frames(2, body);
  EXPECT_NE(h.record().find("Rotation continue Z"), nullptr);
  // The morph targets come last, past the list's height: scrolled to.
  const gui::Rect first = h.record().find("Rotation continue Z")->rect;
  // The pointer has to be over the open list before the wheel turns, or the scroll would not go to
  // the list.
  h.move(first.cx(), first.cy());
  h.wheel(0.0f, -20.0f);
  h.frames(3, body);
  h.click(h.record().find("Shape key « wink »")->rect);
  h.frame(body);
  // Only the target word changes: the source "bass" and the amount 1 carry over to the morph.
  EXPECT_EQ(f.text_of(3), "bass morph:wink 1");
  h.frames(2, body);
  EXPECT_NE(find_kind(h, "combo", "Shape key « wink »"), nullptr);

  // "show": no amount, the visibility wording.
  f.with(3, "beat show 1 0.5 0.3");
  h.frames(2, body);
  EXPECT_EQ(h.record().find("Quantité"), nullptr);
  EXPECT_NE(h.record().find("Apparaît à partir de"), nullptr);
  // A word outside the table stays as it is.
  f.with(3, "bass scale 1").reactions[0].target = "wobble";
  h.frames(2, body);
  EXPECT_NE(find_kind(h, "combo", "wobble"), nullptr);
  // Drawing must not replace a word it does not know, so a project's text survives being looked
  // at.
  EXPECT_EQ(f.components.at(ent(3).bits()).reactions[0].target, "wobble");
}

// The lower-case "accent de la scène" is the note shown while the reaction has no colour of its
// own. The capitalised "Accent de la scène" is the button that removes such a colour. Only one of
// them is present at a time.
TEST(ObjectReactions, AColourReactionFollowsTheAccentOrItsOwnColour) {
  Harness h({340, 900});
  ASSERT_TRUE(h.ok());
  ReactionsFixture f;
  f.project.scenes[0].accent = "#00ff00";
  f.state.selected_object = ent(1);
  f.with(1, "bass color 1");
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  h.frames(2, body);
  EXPECT_TRUE(has_text(h, "accent de la scène"));
  EXPECT_EQ(find_kind(h, "button", "Accent de la scène"), nullptr);
  f.with(1, "bass color 1 0.5 0 #12ab34");
  h.frames(2, body);
  EXPECT_FALSE(has_text(h, "accent de la scène"));
  h.click(find_kind(h, "button", "Accent de la scène")->rect);
  h.frame(body);
  // The expected text loses the 0.5 and the 0 together with the colour, which brings it back to
  // the short form the test began with.
  EXPECT_EQ(f.text_of(1), "bass color 1");
  EXPECT_TRUE(f.edit.edited);
}

// The loaded reactions serve as the reference: the button that brings them back appears only while
// the object's current text differs from them. The steps run in order on one fixture, each
// starting from the state the last one left.
TEST(ObjectReactions, RemovingAndTheOriginalValue) {
  Harness h({340, 1400});
  ASSERT_TRUE(h.ok());
  ReactionsFixture f;
  f.state.selected_object = ent(1);
  // Looked up by the object's name, not by its entity.
  f.edit.default_reactions["Corps"] = "bass scale 2";
  f.with(1, "bass scale 2");
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  h.frames(2, body);
  EXPECT_EQ(find_kind(h, "button", "Valeur d'origine"), nullptr);  // the text equals the loaded one
  EXPECT_FALSE(f.changed);
  h.click(find_kind(h, "button", "\u00d7")->rect);
  h.frame(body);
  EXPECT_EQ(f.text_of(1), "");
  // with() had lowered the flag, so a true value here comes from the removal.
  EXPECT_TRUE(f.components.at(ent(1).bits()).fresh);
  EXPECT_TRUE(f.edit.edited);
  h.frames(2, body);
  EXPECT_TRUE(has_text(h, kNoReaction));
  ASSERT_NE(find_kind(h, "button", "Valeur d'origine"), nullptr);
  // Lowered again so that the check after the click proves that the restoring raises it by itself.
  f.components.at(ent(1).bits()).fresh = false;
  h.click(find_kind(h, "button", "Valeur d'origine")->rect);
  h.frame(body);
  EXPECT_EQ(f.text_of(1), "bass scale 2");
  EXPECT_TRUE(f.components.at(ent(1).bits()).fresh);
  h.frames(2, body);
  EXPECT_EQ(find_kind(h, "button", "Valeur d'origine"), nullptr);

  // An object without a component but with loaded reactions gets them back
  // as its first component.
  f.edit.default_reactions["Spot"] = "high light 2";
  f.state.selected_object = ent(2);
  h.frames(2, body);
  h.click(find_kind(h, "button", "Valeur d'origine")->rect);
  h.frame(body);
  // The count was still 0 until now, since the earlier restoring wrote into the existing
  // component. Spot has none, so its reactions arrive through the giving callback.
  EXPECT_EQ(f.given, 1);
  EXPECT_EQ(f.text_of(2), "high light 2");
}

// Sets a reaction's smoothed state directly and measures the bar that is drawn for it.
TEST(ObjectReactions, TheLevelBarFollowsTheSmoothedValue) {
  Harness h({340, 900});
  ASSERT_TRUE(h.ok());
  ReactionsFixture f;
  f.state.selected_object = ent(1);
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  auto orange_width = [&] {
    // Finds the bar by its colour and its height of 3 pixels, taking the width between the
    // rectangle's two corner points. The last match wins, and 0 is returned when nothing matches.
    float w = 0.0f;
    for (const auto& s : h.record().shapes())
      if (s.kind == gui::ShapeRecord::Kind::RectFilled && s.colour == gui::Colour(255, 154, 31) && s.points.size() == 2 &&
          std::fabs((s.points[1].y - s.points[0].y) - 3.0f) < 0.01f)
        w = s.points[1].x - s.points[0].x;
    return w;
  };
  f.with(1, "bass scale 1").reactions[0].state = 0.5f;
  h.frames(2, body);
  const float at_half = orange_width();
  f.with(1, "bass scale 1").reactions[0].state = 1.25f;
  h.frames(2, body);
  const float full = orange_width();
  // Without this lower limit the ratio below would also hold if no bar were found, as 0 is 0.4
  // times 0.
  EXPECT_GT(full, 100.0f);
  // A state of 0.5 over the full scale of 1.25 fills 0.4 of the width.
  EXPECT_NEAR(at_half, 0.4f * full, 0.5f);
  f.with(1, "bass scale 1").reactions[0].state = -2.0f;
  h.frames(2, body);
  EXPECT_FLOAT_EQ(orange_width(), 0.0f);
}

// The values that break geometry all come at once: a very long name ending in bytes that are not
// UTF-8, a NaN amount and state, an infinite threshold and a colour text that is not a colour.
TEST(ObjectReactions, BadInputsDrawNoBadVertex) {
  Harness h({340, 900});
  ASSERT_TRUE(h.ok());
  ReactionsFixture f;
  f.edit.objects.push_back(object_entry(4, std::string(500, 'x') + "\xff\xfe"));
  f.state.selected_object = ent(4);
  model::Reactive& r = f.with(4, "bass scale 1; mid color 1; high show 1");
  r.reactions[0].amount = std::nanf("");
  r.reactions[1].colour = "pas une couleur";
  r.reactions[2].threshold = INFINITY;
  r.reactions[2].state = std::nanf("");
  h.frames(3, [&](gui::Ui& ui) { f.draw(ui); });
  EXPECT_EQ(h.bad_vertices(), 0u);
  // Drawing may bound a value for display but must not write the bounded value back or report an
  // edit.
  EXPECT_FALSE(f.changed);
  EXPECT_TRUE(std::isnan(f.components.at(ent(4).bits()).reactions[0].amount));  // kept until moved
}

}  // namespace
