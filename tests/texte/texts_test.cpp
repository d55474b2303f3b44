// The text service with a scripted worker: which requests send jobs, what
// leaves `pending`, font files sent once, family questions and ratios.
#include <gtest/gtest.h>

#include <string_view>
#include <thread>
#include <vector>

#include "scripted_worker.h"
#include "support/eventually.h"

namespace {

using texte_testing::picture;
using texte_testing::Scripted;

const project::Style kStyle{};

// The last argument says the caller already holds the picture: the slot takes the key, but nothing
// is sent or marked pending.
TEST(TextsRequest, HeldKeysOnlyMoveTheSlot) {
  Scripted s;
  s.texts.request(3, "texte:aa", "A", kStyle, true);
  EXPECT_TRUE(s.sent().empty());
  EXPECT_TRUE(s.texts.pending.empty());
  EXPECT_EQ(s.texts.slots.at(3), "texte:aa");
}

// Pending goes by key and not by slot, so three requests from two slots make one job, which
// carries the slot of the first request.
TEST(TextsRequest, ANewKeyIsSentOnceWhileItIsPending) {
  Scripted s;
  project::Style bold;
  bold.gras = true;
  s.texts.request(0, "texte:aa", "A", bold, false);
  s.texts.request(1, "texte:aa", "A", bold, false);  // a second layer, same text
  s.texts.request(0, "texte:aa", "A", bold, false);  // the next frame
  auto jobs = s.renders();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].key, "texte:aa");
  EXPECT_EQ(jobs[0].text, "A");
  EXPECT_EQ(jobs[0].slot, 0u);
  EXPECT_TRUE(jobs[0].style.gras);
  EXPECT_EQ(s.texts.pending.size(), 1u);
  // Once back and held, no job either.
  s.answer("texte:aa", picture(4, 2));
  // Without a callback the finished pictures are still taken and their keys leave pending.
  s.texts.take_finished(nullptr);
  EXPECT_TRUE(s.texts.pending.empty());
  s.texts.request(0, "texte:aa", "A", bold, true);
  EXPECT_TRUE(s.renders().empty());
}

TEST(TextsRequest, ASupersededKeyLeavesPendingAndIsAskedAgain) {
  Scripted s;
  s.texts.request(0, "texte:a", "A", kStyle, false);
  s.texts.request(0, "texte:b", "B", kStyle, false);
  EXPECT_EQ(s.renders().size(), 2u);
  // An answer without a picture frees the key but sets no ratio and calls nothing back. Were the
  // key left in pending, the later request for A would never send a job.
  s.answer("texte:a", std::nullopt);
  int handed = 0;
  s.texts.take_finished([&](const std::string&, texte::TextImage&&) { ++handed; });
  EXPECT_EQ(handed, 0);
  EXPECT_EQ(s.texts.pending.count("texte:a"), 0u);
  EXPECT_EQ(s.texts.pending.count("texte:b"), 1u);
  EXPECT_FALSE(s.texts.ratios.count("texte:a"));
  // A layer still showing A asks again.
  s.texts.request(0, "texte:a", "A", kStyle, false);
  EXPECT_EQ(s.renders().size(), 1u);
}

// Moving the receiver into an inner scope destroys it there, before the flag is set, so every
// request below meets a closed channel. The key stays pending with no answer to come, which keeps
// later frames from trying to send it again.
TEST(TextsRequest, AGoneWorkerDropsJobsAndKeysStayPending) {
  auto gone = std::make_shared<std::atomic<bool>>(false);
  texte::Texts texts([gone](core::Receiver<texte::TextJob> jobs, std::shared_ptr<texte::Shared> shared) {
    { auto drop = std::move(jobs); }
    shared.reset();
    gone->store(true);
  });
  ASSERT_TRUE(testing_support::eventually([&] { return gone->load(); }));
  texts.request(0, "texte:a", "A", kStyle, false);
  texts.request(0, "texte:a", "A", kStyle, false);
  texts.add_font("/f.ttf");
  EXPECT_EQ(texts.pending.size(), 1u);
  texts.take_finished(nullptr);
  EXPECT_EQ(texts.pending.size(), 1u);
}

TEST(TextsFinished, PicturesSetRatiosAndGoToTheSlotsInOrder) {
  Scripted s;
  s.texts.request(0, "texte:a", "A", kStyle, false);
  s.texts.request(1, "texte:b", "B", kStyle, false);
  s.answer("texte:b", picture(30, 10));
  // The ratio is width over height, so 30 by 10 gives 3 and 7 by 0 is taken as 7 over 1, avoiding
  // a division by zero.
  s.answer("texte:a", picture(7, 0));  // a height of 0 counts as 1
  std::vector<std::string> handed;
  s.texts.take_finished([&](const std::string& k, texte::TextImage&& p) {
    handed.push_back(k);
    EXPECT_EQ(p.pixels.size(), std::size_t(p.width) * p.height * 4);
  });
  // Pictures are handed over in the order they were finished, not in slot order.
  EXPECT_EQ(handed, (std::vector<std::string>{"texte:b", "texte:a"}));
  EXPECT_EQ(s.texts.ratio(1), 3.0f);
  EXPECT_EQ(s.texts.ratio(0), 7.0f);
  EXPECT_TRUE(s.texts.pending.empty());
  {
    std::lock_guard l(s.cap->shared->done_lock);
    EXPECT_TRUE(s.cap->shared->done.empty());
  }
}

TEST(TextsRatio, OnlyForTheKeyTheSlotLastAskedForOnceTaken) {
  Scripted s;
  EXPECT_FALSE(s.texts.ratio(0));
  s.texts.request(0, "texte:a", "A", kStyle, false);
  EXPECT_FALSE(s.texts.ratio(0));
  s.answer("texte:a", picture(20, 10));
  EXPECT_FALSE(s.texts.ratio(0));  // finished but not taken yet
  s.texts.take_finished(nullptr);
  EXPECT_EQ(s.texts.ratio(0), 2.0f);
  // The key changes: no answer until the new picture is taken, though the
  // old one is still held.
  s.texts.request(0, "texte:b", "B", kStyle, false);
  // The slot now names texte:b, which has no ratio yet. The 2.0 kept for texte:a must not be given
  // for it, or the new text would be shown with the old proportions.
  EXPECT_FALSE(s.texts.ratio(0));
  s.answer("texte:b", picture(10, 10));
  s.texts.take_finished(nullptr);
  EXPECT_EQ(s.texts.ratio(0), 1.0f);
  EXPECT_FALSE(s.texts.ratio(7));
}

// Paths are told apart by the same rules as keys: separators and their repeats do not count, case
// does. The first spelling is the one sent.
TEST(TextsFonts, EachPathIsSentOnceWhateverItsSeparators) {
  Scripted s;
  s.texts.add_font("C:/polices/A.ttf");
  s.texts.add_font("C:\\polices\\A.ttf");
  s.texts.add_font("C://polices/A.ttf");
  s.texts.add_font("c:/polices/a.ttf");  // case counts
  std::vector<std::string> paths;
  for (auto& j : s.sent())
    if (auto* f = std::get_if<texte::FontJob>(&j)) paths.push_back(f->path);
  EXPECT_EQ(paths, (std::vector<std::string>{"C:/polices/A.ttf", "c:/polices/a.ttf"}));
}

TEST(TextsFonts, FamilyQuestions) {
  Scripted s;
  // Before the lists are published every family is usable.
  EXPECT_TRUE(s.texts.has_font(""));
  EXPECT_TRUE(s.texts.has_font("Nulle part"));
  s.publish({{"Lato"}, {"DejaVu Sans", "Lato"}});
  struct Case {
    const char* family;
    bool want;
  } cases[] = {{"", true}, {"Lato", true}, {"DejaVu Sans", true}, {"lato", false}, {"Nulle part", false}, {"Ajoutée", false}};
  for (const Case& c : cases) EXPECT_EQ(s.texts.has_font(c.family), c.want) << c.family;
  // The name is in neither published list, so has_font must also read the added families.
  s.add_family("Ajoutée");
  EXPECT_TRUE(s.texts.has_font("Ajoutée"));
}

// The question asked for many families at once answers as it does for each
// alone, at every step of the lists' life.
TEST(TextsFonts, ManyFamiliesAtOnceAnswerAsEachAlone) {
  Scripted s;
  const std::vector<std::string_view> families = {"", "Lato", "DejaVu Sans", "lato", "Nulle part", "Ajoutée",
                                                  "Lato", "Fournie"};
  const auto check = [&](const char* step) {
    // Filled with 2, which is neither answer: an entry left unwritten reads as usable and
    // disagrees wherever has_font says no. The caller sizes the output, one entry per family, and
    // the repeated Lato needs its own answer.
    std::vector<char> usable(families.size(), 2);
    s.texts.has_fonts(families, usable);
    for (std::size_t i = 0; i < families.size(); ++i)
      EXPECT_EQ(usable[i] != 0, s.texts.has_font(families[i])) << step << ": " << families[i];
  };
  check("not listed");
  s.publish({{"Fournie"}, {"DejaVu Sans", "Lato"}});
  check("listed");
  s.add_family("Ajoutée");
  check("added");
  std::vector<char> none;
  s.texts.has_fonts({}, none);  // nothing asked, nothing answered
}

// The mark moves with every change of what has_font reads, and only then.
TEST(TextsFonts, TheMarkFollowsThePublishedListsAndTheAddedFamilies) {
  Scripted s;
  std::vector<texte::FontMark> marks = {s.texts.font_mark()};
  // Each mark is compared with the one before it, not with the first, so every step is judged on
  // its own change alone.
  const auto step = [&](bool moves, const char* what) {
    const texte::FontMark now = s.texts.font_mark();
    EXPECT_EQ(now != marks.back(), moves) << what;
    marks.push_back(now);
  };
  step(false, "nothing");
  s.publish({{"Lato"}, {"DejaVu Sans", "Lato"}});
  step(true, "lists published");
  s.add_family("Ajoutée");
  step(true, "a family added");
}

TEST(TextsRequest, ManyLayersAndKeysStayBounded) {
  Scripted s;
  // Key number k always lands in slot k % 8, so slot 0 swaps between texte:0 and texte:8 on each
  // turn. A superseded key stays pending until it is answered, so swapping back sends nothing: 16
  // jobs for 10000 requests.
  for (std::uint32_t i = 0; i < 10000; ++i) s.texts.request(i % 8, "texte:" + std::to_string(i % 16), "x", kStyle, false);
  EXPECT_EQ(s.renders().size(), 16u);
  EXPECT_EQ(s.texts.slots.size(), 8u);
}

}  // namespace
