// The settings column's rules: keys, the image preview, the text aspect,
// the "Insérer" tags, the font lists and the rows that show.
#include <gtest/gtest.h>

#include "support/eventually.h"
#include "ui/habillage/insert_field.h"
#include "ui/habillage/settings.h"

namespace {

using namespace ui::habillage;

TEST(Settings, KeysNameTheDressingAndTheLayer) {
  EXPECT_EQ(control_prefix("h1", "c4"), "hab/h1/c4");
  EXPECT_EQ(reaction_key("h1", "c4"), "edit/h1/c4");
  EXPECT_EQ(image_pick_key("h1", "c4"), "image/h1/c4");
  // The pick key has to differ by layer and by dressing alike, so that two requests for an image
  // are not taken for each other.
  EXPECT_NE(image_pick_key("h1", "c4"), image_pick_key("h1", "c5"));
  EXPECT_NE(image_pick_key("h1", "c4"), image_pick_key("h2", "c4"));
}

// The width is the room available, capped at 128, and the height follows from the ratio: 128 /
// (1920 / 1080) = 72, or 56.25 when only 100 points are free. No picture, or no room, gives a zero
// size with aspect 1, so a later division by the aspect stays possible.
TEST(Settings, ImagePreviewSize) {
  struct Case {
    float available;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pic;
    Preview want;
  } cases[] = {
      {200.0f, std::make_pair(1920u, 1080u), {128.0f, 72.0f, 1920.0f / 1080.0f}},
      {100.0f, std::make_pair(1920u, 1080u), {100.0f, 56.25f, 1920.0f / 1080.0f}},
      {100.0f, std::nullopt, {0.0f, 0.0f, 1.0f}},
      {100.0f, std::make_pair(10u, 0u), {100.0f, 10.0f, 10.0f}},  // height 0 counts as 1
      {0.0f, std::make_pair(5u, 5u), {0.0f, 0.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    const Preview p = image_preview(c.available, c.pic);
    EXPECT_NEAR(p.width, c.want.width, 1e-3f);
    EXPECT_NEAR(p.height, c.want.height, 1e-3f);
    EXPECT_NEAR(p.aspect, c.want.aspect, 1e-5f);
  }
}

TEST(Settings, TextAspectIsTheWorkshopSlotsRatioOrThree) {
  // Stands in for the text worker and answers render jobs with a 40 x 10 picture; 1600 bytes is 40
  // x 10 x 4. The loop ends once the job channel gives nothing more.
  texte::Texts texts([](core::Receiver<texte::TextJob> jobs, std::shared_ptr<texte::Shared> shared) {
    while (auto j = jobs.recv()) {
      if (auto* r = std::get_if<texte::RenderJob>(&*j)) {
        texte::TextImage p;
        p.width = 40;
        p.height = 10;
        p.pixels.assign(1600, 0);
        // The finished list is shared with the test's thread, so it is appended to under its lock.
        std::lock_guard l(shared->done_lock);
        shared->done.push_back({r->key, std::move(p)});
      }
    }
  });
  EXPECT_EQ(text_aspect(texts, 2), 3.0f);
  // Text layer 2 uses slot 102, that is 100 plus its index.
  texts.request(102, "texte:x", "x", project::Style{}, false);
  EXPECT_EQ(text_aspect(texts, 2), 3.0f);  // asked, not taken yet
  // The worker runs on its own thread, so its answer is polled for. Taking it in here is what
  // empties the pending list and makes the ratio 40 / 10 = 4 available; layer 0 was not requested
  // and keeps 3.
  ASSERT_TRUE(testing_support::eventually([&] {
    texts.take_finished(nullptr);
    return texts.pending.empty();
  }));
  EXPECT_EQ(text_aspect(texts, 2), 4.0f);
  EXPECT_EQ(text_aspect(texts, 0), 3.0f);
}

TEST(Settings, InsertedTagsGoAtTheEnd) {
  std::string t = "Il est ";
  bool changed = false;
  insert_field(t, live_fields()[0], changed);
  // The second call repeats the first tag on purpose: insertion appends without looking for
  // duplicates.
  insert_field(t, live_fields()[0], changed);
  EXPECT_EQ(t, "Il est {heure}{heure}");
  EXPECT_TRUE(changed);
  // Fixes the order as well as the tags, since the calls above rely on index 0 being the hour.
  const char* tags[] = {"{heure}", "{date}", "{titre}", "{bpm}", "{scene}"};
  for (std::size_t i = 0; i < live_fields().size(); ++i) EXPECT_EQ(live_fields()[i].tag, tags[i]);
}

TEST(Settings, FontSourcesLeaveEmptyOnesOut) {
  texte::FontLists lists{{"Lato"}, {"DejaVu Sans", "Lato"}};
  auto s = font_sources(lists, {});
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].heading, "Fournies avec l'appli");
  EXPECT_EQ(s[0].families, std::vector<std::string>{"Lato"});
  EXPECT_EQ(s[1].heading, "Installées sur l'ordinateur");
  EXPECT_EQ(s[1].families, (std::vector<std::string>{"DejaVu Sans", "Lato"}));  // Lato under both
  // With no provided family the first heading disappears, and the added families come ahead of the
  // installed ones.
  s = font_sources({{}, {"A"}}, {"Ajout"});
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].heading, "Ajoutées au projet");
  EXPECT_TRUE(font_sources({}, {}).empty());
}

TEST(Settings, FontFaceWarningAndOptionalRows) {
  auto captured = std::make_shared<std::shared_ptr<texte::Shared>>();
  auto ready = std::make_shared<std::atomic<bool>>(false);
  texte::Texts texts([captured, ready](core::Receiver<texte::TextJob> jobs, std::shared_ptr<texte::Shared> shared) {
    {
      std::lock_guard l(shared->families_lock);
      shared->families = {{"Lato"}, {"DejaVu Sans", "Lato"}};
    }
    // Set after the lists are stored and the lock is released, so a test that sees the flag also
    // finds the lists. Without that wait the missing family could be looked up too early and give
    // no warning.
    ready->store(true);
    while (jobs.recv()) {
    }
  });
  ASSERT_TRUE(testing_support::eventually([&] { return ready->load(); }));
  project::Style s;
  EXPECT_EQ(font_face(s), "Par défaut");
  EXPECT_FALSE(missing_font_warning(texts, s));
  s.police = "Lato";
  EXPECT_EQ(font_face(s), "Lato");
  EXPECT_FALSE(missing_font_warning(texts, s));
  s.police = "Nulle";
  EXPECT_EQ(missing_font_warning(texts, s),
            "Police absente de cet ordinateur : Nulle. Le texte s'affiche dans la police par défaut.");
  const auto lists = family_lists(texts);
  EXPECT_EQ(lists.lists.provided, std::vector<std::string>{"Lato"});

  struct Case {
    float contour, ombre, flou;
    bool bandeau;
    TextRows want;
  } cases[] = {
      {0, 0, 0, false, {false, false, false}}, {0.01f, 0, 0, false, {true, false, false}},
      {0, 0, 0.01f, false, {false, true, false}}, {0, 0.02f, 0, true, {false, true, true}},
      {-1, -1, -1, false, {false, false, false}},
  };
  // A row shows for a strictly positive length. The shadow colour needs either an offset or a
  // blur, so 0.01 of blur alone is enough; negative lengths count as none.
  for (const Case& c : cases) {
    project::Style st;
    st.contour = c.contour;
    st.ombre = c.ombre;
    st.ombre_flou = c.flou;
    st.bandeau = c.bandeau;
    const TextRows r = text_rows(st);
    EXPECT_EQ(r.outline_colour, c.want.outline_colour);
    EXPECT_EQ(r.shadow_colour, c.want.shadow_colour);
    EXPECT_EQ(r.band_rows, c.want.band_rows);
  }
}

}  // namespace
