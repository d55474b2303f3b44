// The learn window through the harness: what each mode lists, the inputs
// section, each binding's options, the "×" and the way to a bound control.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "midi/labels.h"
#include "project/config.h"
#include "ui/apprentissage/window.h"
#include "ui/elements/look.h"

namespace {

namespace ap = ui::apprentissage;
namespace el = ui::elements;
using gui::ShapeRecord;
using gui::testing::Harness;

// Builds a binding from its path and control alone. The range, the hold flag and the rest keep
// project::Assoc's defaults, which the options tests start from.
project::Assoc binding_of(std::string path, project::Ctl ctl) {
  project::Assoc a;
  a.chemin = std::move(path);
  a.ctl = std::move(ctl);
  return a;
}
project::Ctl key(std::string k) { return project::ctl::Touche{std::move(k)}; }
// The first field is fixed at 1 and shows after the dot in the chip's text: cc(7) reads "CC 7 ·
// 1".
project::Ctl cc(std::uint8_t n) { return project::ctl::Cc{1, n, {}}; }

// Everything window_frame reads or writes, kept between frames so that a click in one frame shows
// in the next. The tests' body lambdas hold it by reference, so a field changed between two calls
// takes effect on the next frame drawn.
struct Learn {
  midi::Midi midi;
  project::Project project;
  model::ModelState live;
  overlay::Overlay overlay;
  ui::UiState state;
  live::Live show;
  analysis::Settings analysis;
  // Latched: a frame that reports a change sets it and no later frame clears it. A test that wants
  // to see a second change resets it first.
  bool changed = false;
  // Height of the scroll area's view, not of its content. Tests shrink it to push cards out of
  // view or raise it to fit them all.
  float height = 680.0f;

  void operator()(gui::Ui& ui) {
    ui.style().interact_size.y = 22.0f;
    ui.painter(gui::Layer::Background).rect_filled({0, 0, 600, 700}, gui::Colour(18, 18, 20));
    gui::area(ui, gui::Id::of("colonne"), {0, 0}, gui::Layer::Middle, [&] {
      // An empty allocation 300 points wide sets the column's width before the scroll area is laid
      // out. The card width expected below is derived from it.
      ui.allocate({300, 0});
      gui::scroll_area(ui, gui::Id::of("defile"), height, [&] {
        if (ap::window_frame(ui, midi, project, live, overlay, state, &show, &analysis)) changed = true;
      });
    });
  }
};

// Compares the whole string, so "CC 1 · 1" does not match "CC 10 · 1". The pointer leads into the
// harness's record: use it before running more frames.
const ShapeRecord* text(const Harness& h, const std::string& t) {
  for (const ShapeRecord& s : h.record().shapes())
    if (s.kind == ShapeRecord::Kind::Text && s.text == t) return &s;
  return nullptr;
}
// Accepts a drawn text or a widget's label, for wording that may sit on a button or a header
// rather than in a plain text shape.
bool shown(const Harness& h, const std::string& t) { return text(h, t) || h.record().find(t); }
int count(const Harness& h, const std::string& kind) {
  int n = 0;
  for (const auto& w : h.record().widgets()) n += w.kind == kind;
  return n;
}

TEST(LearnWindow, EachModeListsItsKindOrSaysThereIsNone) {
  Harness h({600, 700});
  ASSERT_TRUE(h.ok());
  Learn l;
  // A controller binding only, so the keyboard list has to come out empty although the project
  // holds a binding.
  l.project.midi = {binding_of("son/sens", cc(7))};
  l.midi.learn = midi::Learn::Keyboard;
  auto body = [&](gui::Ui& ui) { l(ui); };
  h.frames(3, body);
  EXPECT_TRUE(shown(h, "Aucune association pour l'instant."));
  EXPECT_TRUE(shown(h, "Associations clavier"));
  EXPECT_FALSE(shown(h, "CC 7 · 1"));
  EXPECT_FALSE(shown(h, "Aucun contrôleur MIDI branché.")) << "no inputs section in keyboard mode";
  l.midi.learn = midi::Learn::Midi;
  h.frames(3, body);
  EXPECT_TRUE(shown(h, "Associations MIDI"));
  EXPECT_TRUE(shown(h, "Aucun contrôleur MIDI branché."));
  // With no input connected the section is a plain line of text, so there is no header to open.
  EXPECT_EQ(count(h, "collapsing"), 0);
  const ShapeRecord* chip = text(h, "CC 7 · 1");
  ASSERT_TRUE(chip);
  EXPECT_EQ(chip->colour, el::kInk);
  EXPECT_EQ(chip->size, 10.5f);
  // The card: fill (22, 22, 25), stroke (52, 52, 58), radius 8, the column's width less the margins.
  bool card = false;
  // Colour and radius together pick out the card. Each match must be 300 - 28 = 272 points wide,
  // and the flag makes sure that at least one was found.
  for (const ShapeRecord& s : h.record().shapes())
    if (s.kind == ShapeRecord::Kind::RectFilled && s.colour == el::kCardPanel && s.radius == 8.0f) {
      EXPECT_NEAR(s.rect.width(), 300.0f - 28.0f, 1.0f);
      card = true;
    }
  EXPECT_TRUE(card);
  // The chip in the mode colour.
  bool blue = false;
  for (const ShapeRecord& s : h.record().shapes())
    blue = blue || (s.kind == ShapeRecord::Kind::RectFilled && s.colour == gui::Colour(77, 163, 255) && s.radius == 4.0f);
  EXPECT_TRUE(blue);
}

TEST(LearnWindow, InputsSectionCountsTheListenedAndTurnsOneOff) {
  Harness h({600, 700});
  ASSERT_TRUE(h.ok());
  Learn l;
  l.midi.learn = midi::Learn::Midi;
  // "Pads" is a prefix of "Pads 2" on purpose. Muting "Pads 2" must leave "Pads" listened: 3 names
  // less 1 gives 2, where a prefix match would give 1.
  l.midi.inputs->names = {"Pads", "Clavier maître", "Pads 2"};
  l.midi.muted->names = {"Pads 2"};
  auto body = [&](gui::Ui& ui) { l(ui); };
  h.frames(3, body);
  // The counts are part of the label, so the header is found under a new text once an input is
  // turned off.
  const std::string header = "Entrées MIDI : 2 écoutée(s) sur 3";
  ASSERT_TRUE(h.record().find(header));
  EXPECT_EQ(count(h, "switch"), 0) << "closed at first";
  h.click(h.record().find(header)->rect);
  h.frames(2, body);
  EXPECT_EQ(count(h, "switch"), 3);
  const gui::WidgetRecord* first = nullptr;
  // The switches follow the order of the names, so the first one belongs to "Pads". It is on
  // because on means listened, not muted.
  for (const auto& w : h.record().widgets())
    if (w.kind == "switch" && !first) first = &w;
  ASSERT_TRUE(first && first->on);
  h.click(first->rect);
  // The click has run the window's code by the time it returns, so the muted set can be read
  // without drawing another frame.
  EXPECT_FALSE(midi::is_listened(*l.midi.muted, "Pads"));
  // Reads the configuration back from storage: turning an input off is kept at once, with no
  // separate save.
  const std::vector<std::string> stored = project::Config::load().entrees_midi_coupees;
  EXPECT_NE(std::find(stored.begin(), stored.end(), "Pads"), stored.end());
  h.frames(2, body);
  EXPECT_TRUE(h.record().find("Entrées MIDI : 1 écoutée(s) sur 3"));
}

// The target decides on the range sliders and the control on the rest. A range has two sliders, a
// controller on a range adds the relative switch, and a key on a range or a flag adds the two mode
// buttons. An action or an unknown path has no options.
TEST(LearnWindow, OptionsFollowTheTargetAndTheControl) {
  struct Case {
    const char* what;
    // Has to match the kind of control in the binding: a binding of the other kind is not listed
    // and would count zero everywhere.
    midi::Learn mode;
    project::Assoc binding;
    int sliders, grids, switches;
  };
  const Case cases[] = {
      {"range on a controller", midi::Learn::Midi, binding_of("son/sens", cc(7)), 2, 0, 1},
      {"range on a key", midi::Learn::Keyboard, binding_of("son/sens", key("KeyQ")), 2, 2, 0},
      {"flag on a key", midi::Learn::Keyboard, binding_of("live/auto", key("KeyW")), 0, 2, 0},
      {"action on a key", midi::Learn::Keyboard, binding_of("action/plein_ecran", key("KeyF")), 0, 0, 0},
      {"a path that names nothing", midi::Learn::Keyboard, binding_of("style/absent/fx/e1/force", key("KeyZ")), 0, 0, 0},
  };
  for (const Case& c : cases) {
    Harness h({600, 700});
    ASSERT_TRUE(h.ok());
    Learn l;
    l.midi.learn = c.mode;
    l.project.midi = {c.binding};
    auto body = [&](gui::Ui& ui) { l(ui); };
    h.frames(3, body);
    EXPECT_EQ(count(h, "slider"), c.sliders) << c.what;
    EXPECT_EQ(count(h, "grid_button"), c.grids) << c.what;
    EXPECT_EQ(count(h, "switch"), c.switches) << c.what;
    // Each label must be there exactly when its widgets are, so a stray caption without its
    // control fails too.
    EXPECT_EQ(shown(h, "Minimum (%)"), c.sliders > 0) << c.what;
    EXPECT_EQ(shown(h, "Tant que tenu"), c.grids > 0) << c.what;
    EXPECT_EQ(shown(h, "Relatif (encodeur sans fin)"), c.switches > 0) << c.what;
    EXPECT_FALSE(l.changed) << c.what << ": looking changes nothing";
  }
}

TEST(LearnWindow, EditingTheOptionsMarksTheProject) {
  Harness h({600, 700});
  ASSERT_TRUE(h.ok());
  Learn l;
  l.midi.learn = midi::Learn::Keyboard;
  l.project.midi = {binding_of("son/sens", key("KeyQ"))};
  l.project.midi[0].min = 0.9f;  // a reversed range is shown as stored
  auto body = [&](gui::Ui& ui) { l(ui); };
  h.frames(3, body);
  const gui::WidgetRecord* min_slider = nullptr;
  for (const auto& w : h.record().widgets())
    if (w.kind == "slider" && !min_slider) min_slider = &w;
  ASSERT_TRUE(min_slider);
  // The bound is stored as a fraction and shown in percent: 0.9 reads "90".
  EXPECT_TRUE(text(h, "90"));
  const gui::Rect r = min_slider->rect;
  // The handle's travel stops 5.6 points short of each end, 11.2 in all. On a slider 211.2 wide,
  // 0.8 lies at 5.6 + 200 × 0.8 = 165.6 from the left. The start only has to land on the slider.
  h.drag({r.x0 + r.width() * 0.9f, r.cy()}, {r.x0 + 5.6f + (r.width() - 11.2f) * 0.8f, r.cy()}, 4);
  h.frame(body);
  EXPECT_NEAR(l.project.midi[0].min, 0.8f, 0.01f);
  EXPECT_TRUE(l.changed);
  EXPECT_TRUE(l.project.modified);
  // Both marks are cleared so that the click below has to set the project's mark by itself.
  l.changed = l.project.modified = false;
  ASSERT_TRUE(h.record().find("Tant que tenu"));
  h.click(h.record().find("Tant que tenu")->rect);
  EXPECT_TRUE(l.project.midi[0].tenu);
  EXPECT_TRUE(l.project.modified);
}

TEST(LearnWindow, CrossRemovesAfterTheListAndNamesLeadToTheirControl) {
  Harness h({600, 1000});
  ASSERT_TRUE(h.ok());
  Learn l;
  l.height = 980.0f;  // no scroll bar comes and goes
  l.midi.learn = midi::Learn::Keyboard;
  project::StyleDef st;
  // The binding's path names the style by this id, while the window shows its name. Both are
  // needed for the link found below.
  st.id = "st1";
  st.name = "Néon";
  l.project.styles = {st};
  // One flag, one style, one action and one path that leads nowhere. The order matters: the
  // removal below checks that the last three keep it.
  l.project.midi = {binding_of("live/auto", key("Space")), binding_of("style/st1/activer", key("KeyQ")),
                    binding_of("action/plein_ecran", key("KeyF")), binding_of("rien/du/tout", key("KeyZ"))};
  auto body = [&](gui::Ui& ui) { l(ui); };
  h.frames(3, body);
  // The warning only under the key that loses its live shortcut.
  int warnings = 0;
  for (const ShapeRecord& s : h.record().shapes())
    if (s.kind == ShapeRecord::Kind::Text && s.text == "Cette touche perd son raccourci habituel du live.") {
      EXPECT_EQ(s.colour, el::kWarning);
      EXPECT_EQ(s.size, 11.5f);
      ++warnings;
    }
  EXPECT_EQ(warnings, 2) << "Space and KeyF";
  // A binding whose target is gone stays listed with its raw path, so that the user can still see
  // it and remove it.
  const ShapeRecord* lost = text(h, "Introuvable : rien/du/tout");
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->colour, el::kHint);
  EXPECT_EQ(lost->size, 12.0f);
  // A click on the style's name: chosen, and the styles workshop on that style.
  const gui::WidgetRecord* name = nullptr;
  // Searches within the label, as the link's text may hold more than the style's name.
  for (const auto& w : h.record().widgets())
    if (w.kind == "link" && w.label.find("Néon") != std::string::npos) name = &w;
  ASSERT_TRUE(name);
  h.click(name->rect);
  EXPECT_EQ(l.midi.chosen, "style/st1/activer");
  EXPECT_EQ(l.state.styles_workshop_request, "st1");
  // A style leads to its workshop alone: the studio must not be asked for as well.
  EXPECT_TRUE(l.state.studio_request.none());
  h.frames(8, body);  // the chosen line grows the scroll area's content: the layout settles
  // The expected text comes from midi::label itself, so a change of wording there does not break
  // this test. The style is in the project, so the label has a value to dereference.
  EXPECT_TRUE(text(h, "Choisi : " + *midi::label("style/st1/activer", l.project)));
  // "×" on the first card: the others stay in order.
  std::vector<gui::Rect> crosses;
  // The rectangles are copied out before the click, in drawing order, so the first one is the top
  // card's.
  for (const auto& w : h.record().widgets())
    if (w.kind == "button" && w.label == "\u00D7") crosses.push_back(w.rect);
  ASSERT_EQ(crosses.size(), 4u);
  h.click(crosses[0]);
  ASSERT_EQ(l.project.midi.size(), 3u);
  EXPECT_EQ(l.project.midi[0].chemin, "style/st1/activer");
  EXPECT_EQ(l.project.midi[1].chemin, "action/plein_ecran");
  EXPECT_EQ(l.project.midi[2].chemin, "rien/du/tout");
  EXPECT_TRUE(l.project.modified);
  // A chosen path without a label shows the path itself; "Terminé" leaves the mode.
  l.midi.chosen = "rien/du/tout";
  h.frames(2, body);
  EXPECT_TRUE(text(h, "Choisi : rien/du/tout"));
  ASSERT_TRUE(h.record().find("Terminé"));
  h.click(h.record().find("Terminé")->rect);
  EXPECT_EQ(l.midi.learn, midi::Learn::None);
  // Leaving the mode also clears the chosen path, so the next session starts with nothing
  // selected.
  EXPECT_FALSE(l.midi.chosen);
}

TEST(LearnWindow, CardsScrolledOutOfViewKeepTheirPlaceAndDrawNothing) {
  Harness h({600, 700});
  ASSERT_TRUE(h.ok());
  Learn l;
  l.height = 300.0f;
  l.midi.learn = midi::Learn::Midi;
  // Forty different numbers give forty different chip texts, so each card can be told apart by its
  // text alone.
  for (std::uint8_t n = 1; n <= 40; ++n) l.project.midi.push_back(binding_of("son/sens", cc(n)));
  auto body = [&](gui::Ui& ui) { l(ui); };
  h.frames(3, body);
  EXPECT_TRUE(text(h, "CC 1 · 1"));
  EXPECT_FALSE(text(h, "CC 40 · 1")) << "far below the view";
  // Scrolled to the end: the last card where the skipped ones left room for it, the first gone.
  for (int i = 0; i < 60; ++i) {
    h.move(150.0f, 150.0f);
    h.wheel(0.0f, -10.0f);
    h.frame(body);
  }
  h.frames(2, body);
  const ShapeRecord* last = text(h, "CC 40 · 1");
  ASSERT_TRUE(last);
  // The whole label must lie within the 300-point view. If skipped cards took no room, the
  // content's height and this position would be wrong.
  EXPECT_GT(last->rect.y0, 0.0f);
  EXPECT_LT(last->rect.y1, 300.0f);
  EXPECT_FALSE(text(h, "CC 1 · 1"));
  // And back to the top: the first card drawn again at its place.
  for (int i = 0; i < 60; ++i) {
    h.move(150.0f, 150.0f);
    h.wheel(0.0f, 10.0f);
    h.frame(body);
  }
  h.frames(2, body);
  EXPECT_TRUE(text(h, "CC 1 · 1"));
  EXPECT_FALSE(text(h, "CC 40 · 1"));
}

TEST(LearnWindow, ManyLongBindingsDrawWithoutNaN) {
  Harness h({600, 700});
  ASSERT_TRUE(h.ok());
  Learn l;
  l.midi.learn = midi::Learn::Midi;
  // Bytes 0xFF and 0xFE never occur in valid UTF-8, and the second name holds control characters.
  l.midi.inputs->names = {"\xFF\xFE nom", std::string("a\x01\x02z")};
  // The modulo keeps numbers in 0 to 127, so they repeat: 1000 = 7 × 128 + 104, and 0 to 103 come
  // eight times each.
  for (int i = 0; i < 1000; ++i) l.project.midi.push_back(binding_of("son/sens", cc(static_cast<std::uint8_t>(i % 128))));
  l.project.midi.push_back(binding_of(std::string(10240, 'x'), cc(1)));
  auto body = [&](gui::Ui& ui) { l(ui); };
  h.frames(3, body);
  EXPECT_EQ(h.bad_vertices(), 0u);
  // Repeated controls and a path that names nothing are all kept: drawing must not merge or drop
  // bindings.
  EXPECT_EQ(l.project.midi.size(), 1001u);
}

}  // namespace
