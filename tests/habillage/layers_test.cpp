// The walk over a dressing's layers: which layers come out and in which
// order, live fields, slot names and numbers, and what is asked of the text
// service.
#include <gtest/gtest.h>

#include <set>

#include "habillage/layers.h"
#include "texte/scripted_worker.h"

namespace {

using project::Calque;
using project::Habillage;
using texte_testing::Scripted;

// The style is left at its default, which is why the tests build the expected keys with
// project::Style{}.
Calque text_layer(std::string id, std::string text, bool visible = true) {
  Calque c;
  c.id = std::move(id);
  c.visible = visible;
  project::sorte::Texte t;
  t.texte = std::move(text);
  t.effet.kind = "image";
  c.sorte = std::move(t);
  return c;
}

// The path goes in the effect's image field. Both std::nullopt and an empty string are passed in
// below, and both make a layer with nothing to draw.
Calque image_layer(std::string id, std::optional<std::string> file, bool visible = true) {
  Calque c;
  c.id = std::move(id);
  c.visible = visible;
  project::sorte::Image i;
  i.effet.kind = "image";
  i.effet.image = std::move(file);
  c.sorte = std::move(i);
  return c;
}

// Inconnu is a kind the walk has no image for, so such a layer takes no place in the budget even
// though it is visible.
Calque unknown_layer(std::string id) {
  Calque c;
  c.id = std::move(id);
  c.sorte = project::sorte::Inconnu{};
  return c;
}

std::vector<std::string> names(const std::vector<habillage::LayerImage>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.slot_name);
  return out;
}

// The values are given by position: {heure}, {date}, {titre}, {bpm}, {scene}. fill_fields replaces
// them in that same order.
const habillage::LiveFields kFields{"21:30", "16/12/2026", "Morceau", "128", "Forêt"};
// Answers that no key is held, so a text key the service has not yet been sent has to be
// requested.
const habillage::Holds kNothingHeld = [](std::string_view) { return false; };

TEST(LayerImages, TheTopMostDrawableLayersComeOutLowestFirst) {
  Scripted s;
  Habillage h;
  h.id = "h1";
  for (int i = 0; i < 10; ++i) h.calques.push_back(image_layer("c" + std::to_string(i), "/p/" + std::to_string(i) + ".png"));
  // Ten layers against a budget of 8: c0 to c7 are kept, c8 and c9 fall off the end. The first
  // layer of the list is the top-most, so the result runs backwards, from c7 to c0.
  auto items = habillage::layer_images(h, "", 0, 8, kFields, s.texts, kNothingHeld);
  EXPECT_EQ(names(items), (std::vector<std::string>{"h1/c7", "h1/c6", "h1/c5", "h1/c4", "h1/c3", "h1/c2", "h1/c1", "h1/c0"}));
  EXPECT_EQ(items.front().key, "/p/7.png");
  // Addresses are compared, not values: an item points into the dressing's own layer. The dressing
  // must therefore outlive the items, and its layer list must not be changed while they are in
  // use.
  EXPECT_EQ(items.back().effect, &std::get<project::sorte::Image>(h.calques[0].sorte).effet);
  EXPECT_TRUE(s.sent().empty());  // image layers ask nothing of the text service
}

TEST(LayerImages, HiddenAndUndrawableLayersDoNotCount) {
  Scripted s;
  Habillage h;
  h.id = "h";
  // Of the nine layers only a, b, c and d can be drawn. The others are hidden, of unknown kind, or
  // have no file or an empty file name.
  h.calques = {image_layer("a", "a.png"),       text_layer("hid", "x", false), image_layer("nofile", std::nullopt),
               text_layer("b", "B"),            unknown_layer("u"),            image_layer("empty", ""),
               image_layer("hid2", "h.png", false), image_layer("c", "c.png"),  text_layer("d", "D")};
  struct Case {
    std::uint32_t budget;
    std::vector<std::string> want;
  } cases[] = {
      {8, {"h/d", "h/c", "h/b", "h/a"}},
      {3, {"h/c", "h/b", "h/a"}},
      {1, {"h/a"}},
      {0, {}},
  };
  // The budget is spent from the front of the list and the result is then given lowest first: with
  // 3, the walk takes a, b, c and returns c, b, a, and d is the one left out.
  for (const Case& c : cases) EXPECT_EQ(names(habillage::layer_images(h, "", 0, c.budget, kFields, s.texts, kNothingHeld)), c.want) << c.budget;
}

TEST(LayerImages, BudgetZeroAsksNothing) {
  Scripted s;
  Habillage h;
  h.calques = {text_layer("a", "A"), text_layer("b", "B")};
  bool asked = false;
  // The callback notes that it was called as well as answering, so the test can tell "not asked"
  // from "asked and held".
  auto items = habillage::layer_images(h, "", 0, 0, kFields, s.texts, [&](std::string_view) { return asked = true; });
  EXPECT_TRUE(items.empty());
  EXPECT_FALSE(asked);
  EXPECT_TRUE(s.sent().empty());
  EXPECT_TRUE(s.texts.slots.empty());
}

// One pass is made for each field, so text brought in by a title is only filled by the passes that
// follow {titre}. A title of "{scene}" ends as "Forêt", while a title of "{heure}" stays as it is
// because the pass for {heure} is already over. Names are matched exactly and need their closing
// brace.
TEST(FillFields, EachFieldIsReplacedOnceInOrder) {
  habillage::LiveFields f = kFields;
  struct Case {
    const char* titre;
    const char* text;
    const char* want;
  } cases[] = {
      {"Morceau", "il est heure", "il est heure"},
      {"Morceau", "{heure} le {date}", "21:30 le 16/12/2026"},
      {"Morceau", "{heure}{heure}", "21:3021:30"},
      {"{titre}", "♪ {titre}", "♪ {titre}"},
      {"{scene}", "{titre}", "Forêt"},
      {"{heure}", "{titre}", "{heure}"},
      {"{bpm} bpm", "{titre}", "128 bpm"},
      {"Morceau", "{HEURE} {heure", "{HEURE} {heure"},
      {"Morceau", "{scene}{bpm}{titre}{date}{heure}", "Forêt128Morceau16/12/202621:30"},
  };
  std::string out;
  for (const Case& c : cases) {
    f.titre = c.titre;
    // The same string is reused from row to row, so fill_fields must replace what it holds and not
    // append to it.
    habillage::fill_fields(out, c.text, f);
    EXPECT_EQ(out, c.want) << c.text;
  }
  // Fields that are empty leave nothing behind.
  habillage::fill_fields(out, "[{bpm}][{titre}]", habillage::LiveFields{});
  EXPECT_EQ(out, "[][]");
}

TEST(LiveFieldValues, TempoAndTitle) {
  struct Tempo {
    std::optional<float> tempo;
    bool reliable;
    const char* want;
  } tempos[] = {
      {127.5f, true, "128"}, {127.49f, true, "127"}, {90.0f, true, "90"},     {127.5f, false, ""},
      {std::nullopt, true, ""}, {std::nanf(""), true, ""}, {-0.5f, true, "0"}, {-3.0f, true, "0"}, {1e30f, true, "4294967295"},
  };
  // The tempo is rounded to the nearest whole number: 127.5 gives 128 and 127.49 gives 127. An
  // absent, unreliable or NaN tempo gives an empty text, negative values give 0, and 1e30 stops at
  // 4294967295, the largest 32-bit unsigned value.
  for (const Tempo& t : tempos) EXPECT_EQ(habillage::bpm_text(t.tempo, t.reliable), t.want);
  struct Title {
    const char* path;
    const char* want;
  } titles[] = {{"", ""}, {"/m/Mon morceau.mp3", "Mon morceau"}, {"a.b.flac", "a.b"}, {"/m/sans", "sans"}, {"/m/.cache", ".cache"}};
  // The folders and the last extension go: "a.b.flac" keeps "a.b". A dot at the start of the name
  // does not begin an extension, so ".cache" is kept whole.
  for (const Title& t : titles) EXPECT_EQ(habillage::title_text(t.path), t.want) << t.path;
}

TEST(LayerImages, TextLayersGetFilledKeysAndAskForTheirSlots) {
  Scripted s;
  Habillage h;
  h.id = "h1";
  h.calques = {text_layer("c0", "{heure}"), image_layer("c1", "x.png"), text_layer("c2", "21:30"), text_layer("c3", "Fixe")};
  auto items = habillage::layer_images(h, "", 0, 8, kFields, s.texts, kNothingHeld);
  ASSERT_EQ(items.size(), 4u);
  // The key is made from the filled text, not from the placeholder. When the clock moves on, the
  // layer's key changes with it and a new image is asked for.
  const std::string clock = texte::image_key("21:30", project::Style{});
  EXPECT_EQ(items[3].key, clock);  // c0, filled
  EXPECT_EQ(items[1].key, clock);  // c2, the same text and style: one key
  EXPECT_EQ(items[0].key, texte::image_key("Fixe", project::Style{}));
  auto jobs = s.renders();
  // Requests go lowest first; the shared key is sent once, for the first slot asking.
  ASSERT_EQ(jobs.size(), 2u);
  // A slot number is the first number given plus the layer's index in the dressing, not its place
  // in the result: c3 is items[0] but slot 3.
  EXPECT_EQ(jobs[0].slot, 3u);
  EXPECT_EQ(jobs[0].text, "Fixe");
  EXPECT_EQ(jobs[1].slot, 2u);
  EXPECT_EQ(jobs[1].text, "21:30");
  // Slot 0 sent no job of its own, since c2 had already asked for this key, but it is still noted
  // as showing it.
  EXPECT_EQ(s.texts.slots.at(0), clock);
  EXPECT_EQ(s.texts.slots.at(2), clock);
  // The next frame, nothing new is sent.
  habillage::layer_images(h, "", 0, 8, kFields, s.texts, kNothingHeld);
  EXPECT_TRUE(s.renders().empty());
}

TEST(LayerImages, TheWorkshopsWalkNamesAndNumbersItsSlots) {
  Scripted s;
  Habillage h;
  h.id = "h1";
  h.calques = {image_layer("c0", "a.png"), text_layer("c1", "x", false), text_layer("c4", "Titre")};
  // Numbering starts at 100 and hidden layers keep their number: c4 is third in the list, so it
  // gets 102 although it is only the second layer drawn.
  auto items = habillage::layer_images(h, "edit/", 100, 8, kFields, s.texts, kNothingHeld);
  EXPECT_EQ(names(items), (std::vector<std::string>{"edit/h1/c4", "edit/h1/c0"}));
  auto jobs = s.renders();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].slot, 102u);
  EXPECT_EQ(s.texts.slots.count(102), 1u);
}

TEST(LayerImages, HeldKeysAreNotSent) {
  Scripted s;
  Habillage h;
  h.id = "h";
  h.calques = {text_layer("a", "A"), text_layer("b", "B")};
  const std::string held = texte::image_key("A", project::Style{});
  std::set<std::string> asked;
  habillage::layer_images(h, "", 0, 8, kFields, s.texts, [&](std::string_view k) {
    asked.emplace(k);
    return k == held;
  });
  EXPECT_EQ(asked.size(), 2u);
  auto jobs = s.renders();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].text, "B");
  // A held key needs no render, but its slot must still be recorded.
  EXPECT_EQ(s.texts.slots.at(0), held);
}

TEST(LayerImages, BadInputsStayBounded) {
  Scripted s;
  Habillage h;
  h.id = "h";
  habillage::LiveFields f = kFields;
  // The title carries every placeholder, its own included, and ends with an open brace: filling it
  // must neither loop nor run past the end.
  f.titre = "{heure}{date}{titre}{bpm}{scene}{";
  h.calques.push_back(text_layer("all", "{titre}{heure}{date}{titre}{bpm}{scene}"));
  h.calques.push_back(text_layer("big", std::string(1 << 20, '{')));
  for (int i = 0; i < 10000; ++i) h.calques.push_back(text_layer("c" + std::to_string(i), "même texte"));
  // The budget of 8 takes "all", "big" and c0 to c5. The other 9994 layers are never reached.
  auto items = habillage::layer_images(h, "", 0, 8, f, s.texts, kNothingHeld);
  ASSERT_EQ(items.size(), 8u);
  auto jobs = s.renders();
  ASSERT_EQ(jobs.size(), 3u);  // the six layers of the same text share one key
  // The title's own placeholders are not filled again, except those of the
  // fields that come after "{titre}".
  const std::string title = "{heure}{date}{titre}128Forêt{";
  // {heure} and {date} are filled first, then both {titre} bring in the raw title, then {bpm} and
  // {scene} are filled everywhere, inside the titles too. This is the lowest of the eight...
  // layers' top-most text, so its job comes last.
  EXPECT_EQ(jobs[2].text, title + "21:3016/12/2026" + title + "128Forêt");
  EXPECT_EQ(jobs[0].text, "même texte");
  EXPECT_EQ(jobs[1].text.size(), std::size_t(1) << 20);
}

}  // namespace
