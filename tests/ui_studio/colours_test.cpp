// The colours section: the scene's box and the palette it matches, the
// palette row, the chooser bar, the cards, the editor and each command
// carried out on a project in memory.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "media/source_key.h"
#include "project/palette_colours.h"
#include "project/palettes_default.h"
#include "ui/apprentissage/window.h"
#include "ui/studio/colours.h"
#include "studio_page.h"

namespace {
using testing_studio::page;
using testing_studio::has_text;
using testing_studio::of_kind;

using gui::testing::Harness;
namespace st = ui::studio;
namespace pa = ui::studio::palette_action;

// Checks the studio's colours section two ways: by calling its parts directly (card width, colour
// reading, matching, carry_out) and by drawing the whole section in a test harness. The drawn
// tests share one path: ColoursFixture draws a page over its own project and state, a widget is
// looked up in the harness's record by kind or label, its rect is clicked, and the project, state
// and flags are read back. A palette and a scene are linked by nothing but equal colour texts, so
// most tests set the scene's colours first to choose which view appears. Frames must be drawn
// before any lookup, since the record describes what was drawn.
project::PaletteDef pal(std::string id, std::string nom, st::Colours c, bool favori = false) {
  project::PaletteDef p;
  p.id = std::move(id);
  p.nom = std::move(nom);
  p.couleurs = std::move(c);
  p.favori = favori;
  return p;
}

// Three sets that differ from one another. The fixture's project has palettes for kBraise and kMer
// but none for kOwn, so a scene wearing kOwn matches no palette.
const st::Colours kBraise{"#1a0a05", "#ff5e1f", "#ffc23d"};
const st::Colours kMer{"#001020", "#1f9aff", "#aef0ff"};
const st::Colours kOwn{"#010203", "#040506", "#070809"};

// Owns all that the section reads or writes, so a test can change a member between two frames and
// see the effect at the next one. It starts with a scene whose colours match neither of its two
// palettes.
struct ColoursFixture {
  ui::UiState state;
  project::Project project;
  bool rebuild = false;
  // Must equal the id given to the scene in the constructor; a test that empties or changes it
  // gets the section without a scene.
  std::optional<std::string> scene_id = std::string("s1");
  bool render = false;

  ColoursFixture() {
    project::SceneDef s;
    s.id = "s1";
    s.source = media::parse_source_key("proc:galaxie");
    project.scenes.push_back(s);
    project.palettes = {pal("p1", "Braise", kBraise), pal("p2", "Mer", kMer)};
    // Comes after the scene is pushed: colours() goes through scenes.at(0), which throws on an
    // empty list.
    colours() = kOwn;
  }
  // A reference into the project itself, so assigning to it changes the scene the section draws.
  // It dangles if the scenes vector reallocates.
  st::Colours& colours() { return project.scenes.at(0).look.palette; }
  void draw(gui::Ui& ui) {
    // The page is tall enough for the box, the buttons and the cards to be found without
    // scrolling. Its width of 320 is what the card width check starts from.
    page(ui, {0, 0, 320, 1400},
         [&] { st::colours_section(ui, render, true, project, scene_id, rebuild, state); });
  }
};

// Finds a card by its exact name, the first one if two share it, or null when it was not drawn.
// Cards move when the buttons above them change, so look the card up again after such a frame.
const gui::WidgetRecord* card(const Harness& h, std::string_view name) {
  for (const auto* w : of_kind(h, "palette_card"))
    if (w->label == name) return w;
  return nullptr;
}

TEST(Colours, PiecesSwatchCardWidthColourTexts) {
  // Two cards and a gap of 8 share the width: (300 - 8) / 2 = 146. For 301 the half is 146.5 and
  // the result stays at 146; for 100 it would be 46, so the minimum of 80 applies.
  EXPECT_FLOAT_EQ(st::palette_card_width(300.0f), 146.0f);
  EXPECT_FLOAT_EQ(st::palette_card_width(301.0f), 146.0f);
  EXPECT_FLOAT_EQ(st::palette_card_width(100.0f), 80.0f);
  // NaN compares false with every number, so a minimum taken with the operands the wrong way round
  // would let it through into the layout.
  EXPECT_FLOAT_EQ(st::palette_card_width(std::nanf("")), 80.0f);
  // Two hexadecimal digits per channel: ff is 255, 9a is 154, 1f is 31. Text that cannot be read
  // gives black instead of an error.
  EXPECT_EQ(st::palette_colour("#ff9a1f"), gui::Colour(255, 154, 31));
  EXPECT_EQ(st::palette_colour("#zzzzzz"), gui::Colour(0, 0, 0));
  EXPECT_EQ(st::palette_colour(""), gui::Colour(0, 0, 0));

  // "b" and "c" carry the same colours, which shows that the first in list order is the one
  // returned.
  const std::vector<project::PaletteDef> list{pal("a", "Un", kMer), pal("b", "Deux", kBraise), pal("c", "Trois", kBraise)};
  ASSERT_NE(st::current_palette(list, kBraise), nullptr);
  EXPECT_EQ(st::current_palette(list, kBraise)->id, "b");
  EXPECT_EQ(st::current_palette(list, kOwn), nullptr);
  // Byte for byte: the same colour in capitals is another text.
  EXPECT_EQ(st::current_palette(list, {"#001020", "#1F9AFF", "#aef0ff"}), nullptr);
}

// One list, scene and state run through all the steps, so each step depends on what the previous
// one left. The result is true for the commands that write the scene's colours (apply, edit on a
// known id, create) and false for the star, an unknown id, a deletion and an empty action.
TEST(Colours, EachCommandCarriedOut) {
  ui::UiState state;
  st::Colours scene = kOwn;
  // "p1" appears twice with different colours and names, so that acting on the first can be told
  // from acting on both.
  std::vector<project::PaletteDef> list{pal("p1", "Braise", kBraise), pal("p1", "Double", kMer),
                                        pal("p2", "Mer", kMer, true)};
  EXPECT_FALSE(st::carry_out(st::PaletteAction{}, list, scene, state));

  EXPECT_TRUE(st::carry_out(pa::Apply{kMer}, list, scene, state));
  EXPECT_EQ(scene, kMer);

  // Duplicate ids: the star and the editor act on the first.
  EXPECT_FALSE(st::carry_out(pa::ToggleFavourite{"p1"}, list, scene, state));
  EXPECT_TRUE(list[0].favori);
  EXPECT_FALSE(list[1].favori);
  // Opening the editor also puts the palette's colours on the scene, hence true: the scene goes
  // from kMer to kBraise.
  EXPECT_TRUE(st::carry_out(pa::Edit{"p1"}, list, scene, state));
  EXPECT_EQ(scene, kBraise);
  EXPECT_EQ(state.edited_palette, std::optional<std::string>("p1"));
  EXPECT_FALSE(st::carry_out(pa::Edit{"absent"}, list, scene, state));

  // Delete removes every palette with the id and closes its editor.
  EXPECT_FALSE(st::carry_out(pa::Delete{"p1"}, list, scene, state));
  // Three palettes less the two named "p1" leaves "p2".
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, "p2");
  EXPECT_FALSE(state.edited_palette.has_value());
  // Deleting a palette does not touch the scene, which keeps the colours it took from it.
  EXPECT_EQ(scene, kBraise);

  // Starts on the favourites filter. A created palette is not a favourite and would have no card
  // there, so creating must put the filter back to 0.
  state.palette_filter = 1;
  // True although the scene already wears kBraise: the result does not tell whether the colours
  // differ from before.
  EXPECT_TRUE(st::carry_out(pa::Create{"Braise (copie)", kBraise}, list, scene, state));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].nom, "Braise (copie)");
  EXPECT_EQ(list[1].couleurs, kBraise);
  EXPECT_EQ(list[1].id.substr(0, 3), "pal");
  EXPECT_FALSE(list[1].favori);
  EXPECT_EQ(state.edited_palette, std::optional<std::string>(list[1].id));
  EXPECT_EQ(state.palette_filter, 0u);
  st::carry_out(pa::Create{"Autre", kMer}, list, scene, state);
  // Palettes are found by id, so two created one after the other must not share one.
  EXPECT_NE(list[2].id, list[1].id);

  // Restoring: the missing defaults appended in their order, renamed ones kept.
  std::vector<project::PaletteDef> defaults = project::default_palettes();
  // The indices below rely on ten defaults: one erased leaves nine, and the restored one lands at
  // index 9.
  ASSERT_EQ(defaults.size(), 10u);
  std::vector<project::PaletteDef> changed = defaults;
  // A new name on an unchanged id shows that a default counts as present by its id; matching by
  // name would append a second copy.
  changed[0].nom = "Mon braise";
  changed.erase(changed.begin() + 3);
  st::carry_out(pa::RestoreDefaults{}, changed, scene, state);
  ASSERT_EQ(changed.size(), 10u);
  EXPECT_EQ(changed[0].nom, "Mon braise");
  EXPECT_EQ(changed[9].id, defaults[3].id);
  EXPECT_EQ(changed[9].nom, defaults[3].nom);
  // With nothing missing, a second restore must leave the whole list equal, order and names
  // included.
  const std::vector<project::PaletteDef> full = changed;
  st::carry_out(pa::RestoreDefaults{}, changed, scene, state);
  EXPECT_EQ(changed, full);
}

TEST(Colours, OwnColoursAreSavedAsAPaletteOpenInTheEditor) {
  Harness h({340, 1400});
  ASSERT_TRUE(h.ok());
  ColoursFixture f;
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  h.frames(2, body);
  // Guards against a section that writes on every frame, which would mark a project as modified
  // just for being shown.
  EXPECT_FALSE(f.project.modified);  // drawing alone
  EXPECT_FALSE(f.rebuild);
  ASSERT_EQ(of_kind(h, "palette_box").size(), 1u);
  EXPECT_EQ(of_kind(h, "palette_box")[0]->label, "Couleurs propres à la scène");
  // With no matching palette the row offers saving; editing and duplicating need a palette to act
  // on, so their buttons are absent.
  EXPECT_NE(h.record().find("Enregistrer comme palette"), nullptr);
  EXPECT_EQ(h.record().find("Modifier"), nullptr);
  EXPECT_EQ(h.record().find("Dupliquer"), nullptr);
  h.click(h.record().find("Enregistrer comme palette")->rect);
  h.frame(body);
  // The new palette is appended, so it sits at index 2 after the fixture's two.
  ASSERT_EQ(f.project.palettes.size(), 3u);
  EXPECT_EQ(f.project.palettes[2].nom, "Ma palette");
  EXPECT_EQ(f.project.palettes[2].couleurs, kOwn);
  // The id is generated, so it is read from the list instead of being written out here.
  EXPECT_EQ(f.state.edited_palette, std::optional<std::string>(f.project.palettes[2].id));
  EXPECT_TRUE(f.project.modified);
  h.frames(2, body);
  EXPECT_TRUE(has_text(h, "PALETTE"));
  EXPECT_NE(h.record().find("Terminer"), nullptr);
  // "Terminer": the normal view, the new palette current, its card orange.
  h.click(h.record().find("Terminer")->rect);
  h.frames(2, body);
  // The scene still wears kOwn, which the saved palette now matches, so the box shows its name
  // instead of the text for own colours.
  EXPECT_EQ(of_kind(h, "palette_box")[0]->label, "Ma palette");
  ASSERT_NE(card(h, "Ma palette"), nullptr);
  EXPECT_TRUE(card(h, "Ma palette")->on);
  EXPECT_FALSE(card(h, "Braise")->on);
}

TEST(Colours, TheBoxNamesTheFirstMatchAndEveryMatchingCardIsLit) {
  Harness h({340, 1400});
  ASSERT_TRUE(h.ok());
  // The pixel checks below read the drawn picture, so read back is switched on before any frame is
  // drawn.
  h.set_read_back(true);
  ColoursFixture f;
  // Same colours as "p1" but later in the list: the box can name just one palette, while a card is
  // lit by comparing its own colours with the scene's.
  f.project.palettes.push_back(pal("p3", "Braise bis", kBraise));
  f.colours() = kBraise;
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  h.frames(2, body);
  EXPECT_EQ(of_kind(h, "palette_box")[0]->label, "Braise");
  EXPECT_TRUE(card(h, "Braise")->on);
  EXPECT_TRUE(card(h, "Braise bis")->on);
  EXPECT_FALSE(card(h, "Mer")->on);
  EXPECT_NE(h.record().find("Modifier"), nullptr);
  EXPECT_NE(h.record().find("\u2605  Ajouter aux favoris"), nullptr);
  // The cards: two to a row, 58 high.
  const gui::Rect a = card(h, "Braise")->rect, b = card(h, "Mer")->rect;
  EXPECT_FLOAT_EQ(a.height(), 58.0f);
  // The section's content is 32 narrower than the page: 320 - 32 = 288, and (288 - 8) / 2 = 140
  // per card.
  EXPECT_FLOAT_EQ(a.width(), st::palette_card_width(320.0f - 32.0f));
  EXPECT_FLOAT_EQ(a.y0, b.y0);
  // The picture: the box's fill, its orange outline, the swatch's bands.
  const gui::Rect box = of_kind(h, "palette_box")[0]->rect;
  // Coordinates are cut to whole pixels; the first three bytes of a pixel are red, green and blue.
  auto at = [&](float x, float y) {
    const std::uint8_t* p = h.picture().pixel(std::uint32_t(x), std::uint32_t(y));
    return gui::Colour(p[0], p[1], p[2]);
  };
  // 45 below the top is under the swatch, on the plain fill; 1 below the top is on the outline.
  EXPECT_EQ(at(box.x0 + 30.0f, box.y0 + 45.0f), gui::Colour(22, 22, 25));
  EXPECT_EQ(at(box.x0 + 30.0f, box.y0 + 1.0f), gui::Colour(255, 154, 31));
  // The swatch starts 8 in from each side of the box. The three fractions fall well inside its
  // bands, so an edge shifted by a pixel does not matter.
  const float sw0 = box.x0 + 8.0f, sww = box.width() - 16.0f, sy = box.y0 + 20.0f;
  EXPECT_EQ(at(sw0 + sww * 0.25f, sy), st::palette_colour(kBraise[0]));
  EXPECT_EQ(at(sw0 + sww * 0.62f, sy), st::palette_colour(kBraise[1]));
  EXPECT_EQ(at(sw0 + sww * 0.88f, sy), st::palette_colour(kBraise[2]));
  // Duplicate: "Braise (copie)", the same colours, open in the editor.
  h.click(h.record().find("Dupliquer")->rect);
  h.frame(body);
  ASSERT_EQ(f.project.palettes.size(), 4u);
  EXPECT_EQ(f.project.palettes[3].nom, "Braise (copie)");
  EXPECT_EQ(f.project.palettes[3].couleurs, kBraise);
  EXPECT_EQ(f.state.edited_palette, std::optional<std::string>(f.project.palettes[3].id));
}

TEST(Colours, ACardClickAppliesAndTheStarToggles) {
  Harness h({340, 1400});
  ASSERT_TRUE(h.ok());
  ColoursFixture f;
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  h.frames(2, body);
  gui::Rect mer = card(h, "Mer")->rect;
  // Near the card's top left corner, away from the star in the bottom right one.
  h.click_at(mer.x0 + 20.0f, mer.y0 + 15.0f);
  h.frame(body);
  EXPECT_EQ(f.colours(), kMer);
  // New scene colours ask for a rebuild; renaming a palette, tested further down, does not.
  EXPECT_TRUE(f.rebuild);
  EXPECT_TRUE(f.project.modified);
  // Cleared so that the last check sees the change made by the star and not the one made by the
  // card.
  f.project.modified = false;
  // The star over the card toggles the favourite, the colours stay (the
  // cards moved: the palette row now holds four buttons).
  h.frames(2, body);
  mer = card(h, "Mer")->rect;
  // The pointer rests on the card for two frames before the star is clicked.
  h.move(mer.cx(), mer.cy());
  h.frames(2, body);
  h.click_at(mer.x1 - 14.0f, mer.y1 - 12.0f);
  h.frame(body);
  EXPECT_TRUE(f.project.palettes[1].favori);
  EXPECT_EQ(f.colours(), kMer);
  EXPECT_TRUE(f.project.modified);
}

TEST(Colours, TheFavouritesFilterAndItsHints) {
  Harness h({340, 1400});
  ASSERT_TRUE(h.ok());
  ColoursFixture f;
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  h.frames(2, body);
  h.click(h.record().find("\u2605 Favoris")->rect);
  h.frames(2, body);
  // 1 is the favourites view and 0 the view of all palettes.
  EXPECT_EQ(f.state.palette_filter, 1u);
  EXPECT_TRUE(of_kind(h, "palette_card").empty());
  EXPECT_TRUE(has_text(h, "Aucun favori : cliquez l'étoile d'une carte pour l'ajouter."));
  // No favourite: every palette's colours are published.
  EXPECT_EQ(project::palette_colours().size(), 2u);
  f.project.palettes[1].favori = true;
  h.frames(2, body);
  ASSERT_EQ(of_kind(h, "palette_card").size(), 1u);
  EXPECT_EQ(project::palette_colours().size(), 1u);
  // "+ Nouvelle" on favourites goes back to every palette.
  h.click(h.record().find("+ Nouvelle")->rect);
  h.frames(2, body);
  EXPECT_EQ(f.state.palette_filter, 0u);
  EXPECT_EQ(f.project.palettes.size(), 3u);
  // With no palette at all, the other hint.
  f.state.edited_palette.reset();
  f.project.palettes.clear();
  h.frames(2, body);
  EXPECT_TRUE(has_text(h, "Aucune palette : « + Nouvelle » en crée une aux couleurs de la scène."));
}

TEST(Colours, TheEditorWritesThePaletteAndTheSceneAndDeletionClosesIt) {
  Harness h({340, 1400});
  ASSERT_TRUE(h.ok());
  ColoursFixture f;
  // Matches "p1", without which there would be no "Modifier" button to click.
  f.colours() = kBraise;
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  h.frames(2, body);
  h.click(h.record().find("Modifier")->rect);
  h.frames(2, body);
  EXPECT_EQ(f.state.edited_palette, std::optional<std::string>("p1"));
  EXPECT_NE(h.record().find("Fond"), nullptr);
  EXPECT_NE(h.record().find("Couleur B"), nullptr);
  // The name: the palette only.
  f.rebuild = false;
  const gui::WidgetRecord* field = nullptr;
  for (const auto& w : h.record().widgets())
    if (w.kind == "text_field") field = &w;
  ASSERT_NE(field, nullptr);
  h.click(field->rect);
  h.frames(1, body);
  // Moves the caret to the end first, so the typed text follows the name: "Braise" becomes "Braise
  // vive".
  h.key(SDLK_END);
  h.text(" vive");
  h.frames(2, body);
  EXPECT_EQ(f.project.palettes[0].nom, "Braise vive");
  EXPECT_EQ(f.colours(), kBraise);
  // A name is not part of the picture, so the scene needs no rebuild, yet the project has changed
  // and must be marked.
  EXPECT_FALSE(f.rebuild);
  EXPECT_TRUE(f.project.modified);
  // An id naming no palette shows the normal view.
  f.state.edited_palette = "gone";
  h.frames(2, body);
  EXPECT_NE(h.record().find("Supprimer"), nullptr);
  // "Supprimer" on the palette the editor was open on closes the editor;
  // the scene keeps its colours, now its own.
  f.state.edited_palette = "p1";
  // carry_out writes through a reference, so this call is given a copy of the scene's colours.
  st::Colours scene = f.colours();
  st::carry_out(pa::Delete{"p1"}, f.project.palettes, scene, f.state);
  EXPECT_FALSE(f.state.edited_palette.has_value());
  h.frames(2, body);
  EXPECT_EQ(of_kind(h, "palette_box")[0]->label, "Couleurs propres à la scène");
  EXPECT_EQ(f.colours(), kBraise);
  // And through the section's own button.
  f.project.palettes.push_back(pal("p9", "Braise", kBraise));
  h.frames(2, body);
  h.click(h.record().find("Supprimer")->rect);
  h.frame(body);
  EXPECT_EQ(f.project.palettes.size(), 1u);
  EXPECT_EQ(f.colours(), kBraise);
}

TEST(Colours, NoSceneOrOneOutsideTheProjectShowsTheHint) {
  // No id at all and an id that no scene has must lead to the same hint.
  for (std::optional<std::string> id : {std::optional<std::string>(), std::optional<std::string>("absent")}) {
    Harness h({340, 900});
    ASSERT_TRUE(h.ok());
    ColoursFixture f;
    f.scene_id = id;
    f.render = true;
    h.frames(2, [&](gui::Ui& ui) { f.draw(ui); });
    EXPECT_TRUE(has_text(h, "Ajoutez cette scène à une playlist pour régler ses couleurs."));
    EXPECT_TRUE(of_kind(h, "palette_card").empty());
    EXPECT_EQ(f.project.palettes.size(), 2u);  // never dropped
  }
  // With the scene: the render section first.
  Harness h({340, 1400});
  ASSERT_TRUE(h.ok());
  ColoursFixture f;
  f.render = true;
  h.frames(2, [&](gui::Ui& ui) { f.draw(ui); });
  EXPECT_TRUE(has_text(h, "RENDU"));
  EXPECT_TRUE(has_text(h, "COULEURS"));
}

TEST(Colours, TheCardsAreALearnTarget) {
  Harness h({340, 1400});
  ASSERT_TRUE(h.ok());
  ColoursFixture f;
  auto body = [&](gui::Ui& ui) {
    // Published inside the body, before the section is drawn, so each frame finds the learn mode
    // already set.
    ui::apprentissage::LearnView v;
    v.mode = midi::Learn::Midi;
    ui::apprentissage::publish_view(ui, v);
    f.draw(ui);
  };
  h.frames(2, body);
  const gui::Rect mer = card(h, "Mer")->rect;
  h.click(mer, 0);
  h.frame(body);
  // The target names the scene and its palette setting, not the card clicked: "p2" does not appear
  // in it.
  EXPECT_EQ(ui::apprentissage::take_chosen(h.ui()), std::optional<std::string>("scene/s1/palette"));
}

TEST(Colours, BadInputsNeverCrashNorLosePalettes) {
  Harness h({340, 900});
  ASSERT_TRUE(h.ok());
  ColoursFixture f;
  // An unreadable colour, one of 1,048,576 characters and an empty one, under an empty name.
  f.project.palettes.push_back(pal("p3", "", {"#zzzzzz", std::string(1 << 20, 'f'), ""}));
  // The last byte, 0xff, can never occur in valid UTF-8.
  f.project.palettes.push_back(pal("p4", std::string(500, 'x') + "\xff", kMer));
  for (int i = 0; i < 1000; ++i) f.project.palettes.push_back(pal("m" + std::to_string(i), "P", kBraise));
  f.colours() = {"rouge", "", "#"};
  h.frames(3, [&](gui::Ui& ui) { f.draw(ui); });
  EXPECT_EQ(h.bad_vertices(), 0u);
  // The fixture's 2, the 2 odd ones and 1000 more.
  EXPECT_EQ(f.project.palettes.size(), 1004u);
  EXPECT_FALSE(f.project.modified);
  // Unreadable colours are drawn somehow but never corrected in the project: the text stays as it
  // was.
  EXPECT_EQ(f.colours()[0], "rouge");
}

}  // namespace
