// The text worker: which files are fonts, one job kept per slot, fonts
// registered before the round's pictures, the family lists it publishes,
// and bad fonts and jobs that leave it serving.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <set>

#include "support/eventually.h"
#include "support/temp_dir.h"
#include "test_font.h"
#include "texte/worker.h"

namespace {

namespace fs = std::filesystem;
using testing_support::eventually;
using testing_support::TempDir;
using testing_support::write_file;

// Drives the text worker from outside: a test sends picture requests and font files through Texts,
// then reads the results from the state it shares with the worker, each part under its own lock.
// Gated holds the real worker back until open(), so whatever was sent before is taken together.
// scan_fonts and keep_one_per_slot are also tested alone, with no worker running. Where the test
// font draws, the picture's width in pixels tells which font was used.
TEST(ScanFonts, FontFilesByTheirExtensionInAnyCase) {
  TempDir dir;
  // Every file holds just "x", so a name is accepted on its ending alone. std::filesystem gives
  // ".ttf" no extension, since the leading dot belongs to the name, and "e.ttf.bak" has ".bak";
  // both are left out.
  for (const char* f : {"Title.TTF", "b.Otf", "c.ttc", "d.woff", ".ttf", "e.ttf.bak", "f.otf", "sans"})
    write_file(dir / f, "x");
  // A folder with a font's name is returned too, so whoever uses the path must cope with one that
  // is no readable file.
  fs::create_directory(dir / "x.ttf");
  std::set<std::string> found;
  // scan_fonts moves this iterator forward and returns one match per call. Directory order is
  // unspecified, hence the set.
  fs::directory_iterator listing(dir.path());
  while (auto p = texte::scan_fonts(listing)) found.insert(p->filename().string());
  EXPECT_EQ(found, (std::set<std::string>{"Title.TTF", "b.Otf", "f.otf", "x.ttf"}));
  EXPECT_FALSE(texte::scan_fonts(listing));  // exhausted
}

texte::RenderJob job(std::string key, std::uint32_t slot) {
  texte::RenderJob j;
  j.key = std::move(key);
  j.slot = slot;
  j.text = "A";
  return j;
}

std::vector<std::string> keys(const std::vector<texte::RenderJob>& jobs) {
  std::vector<std::string> out;
  for (const auto& j : jobs) out.push_back(j.key);
  return out;
}

// A later job takes the place of the earlier one in its slot instead of going to the end: A(0),
// B(1), C(0) keeps C, B and reports A. The replaced keys are returned because their requests still
// get an answer, as the next test shows.
TEST(Rounds, OneJobKeptPerSlotAtItsFirstPlace) {
  struct Case {
    std::vector<std::pair<const char*, std::uint32_t>> batch;
    std::vector<std::string> kept, superseded;
  } cases[] = {
      {{{"A", 0}, {"B", 0}, {"C", 0}}, {"C"}, {"A", "B"}},
      {{{"A", 0}, {"B", 1}, {"C", 0}}, {"C", "B"}, {"A"}},
      {{{"A", 0}, {"B", 1}, {"C", 2}}, {"A", "B", "C"}, {}},
      {{}, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<texte::RenderJob> batch;
    for (auto [k, slot] : c.batch) batch.push_back(job(k, slot));
    const texte::Round r = texte::keep_one_per_slot(std::move(batch));
    EXPECT_EQ(keys(r.kept), c.kept);
    EXPECT_EQ(r.superseded, c.superseded);
  }
}

// A text service whose real worker starts serving only once the test opens
// the gate, so that the jobs sent before wait together as one round.
struct Gated {
  std::shared_ptr<std::promise<void>> gate = std::make_shared<std::promise<void>>();
  std::unique_ptr<texte::Texts> texts;
  explicit Gated(texte::WorkerOptions options) {
    std::shared_future<void> open = gate->get_future().share();
    texts = std::make_unique<texte::Texts>(
        [open, options](core::Receiver<texte::TextJob> jobs, std::shared_ptr<texte::Shared> shared) {
          open.wait();
          texte::worker(std::move(jobs), std::move(shared), options);
        });
  }
  // May be called once only: a second set_value throws std::future_error.
  void open() { gate->set_value(); }
  std::vector<texte::TextResult> wait_done(std::size_t n) {
    std::vector<texte::TextResult> all;
    eventually(
        [&] {
          std::lock_guard l(texts->shared()->done_lock);
          // Answers can arrive over several polls, so each poll moves what is there into `all` and
          // empties the shared list under the same lock. A later wait_done therefore sees only new
          // answers.
          for (auto& r : texts->shared()->done) all.push_back(std::move(r));
          texts->shared()->done.clear();
          return all.size() >= n;
        },
        std::chrono::seconds(60));
    // Can hold more than n answers, or fewer if the wait ran out, so callers check the size before
    // indexing.
    return all;
  }
  texte::FontLists lists() {
    eventually(
        [&] {
          std::lock_guard l(texts->shared()->families_lock);
          return !texts->shared()->families.all.empty();
        },
        std::chrono::seconds(60));
    std::lock_guard l(texts->shared()->families_lock);
    return texts->shared()->families;
  }
};

TEST(Worker, ThreeJobsOfOneSlotInOneRoundDrawTheLast) {
  TempDir fonts;
  Gated g({fonts.path(), std::nullopt});
  const project::Style style;
  g.texts->request(0, "texte:a", "A", style, false);
  g.texts->request(0, "texte:b", "B", style, false);
  g.texts->request(0, "texte:c", "C", style, false);
  g.texts->request(1, "texte:d", "D", style, false);
  g.open();
  auto done = g.wait_done(4);
  ASSERT_EQ(done.size(), 4u);
  EXPECT_EQ(done[0].key, "texte:a");
  EXPECT_FALSE(done[0].image);
  EXPECT_EQ(done[1].key, "texte:b");
  EXPECT_FALSE(done[1].image);
  EXPECT_EQ(done[2].key, "texte:c");
  ASSERT_TRUE(done[2].image);
  // An empty text comes out 9 px wide in the last test, so a wider picture shows that a letter was
  // drawn.
  EXPECT_GT(done[2].image->width, 9u);
  EXPECT_EQ(done[3].key, "texte:d");
  EXPECT_TRUE(done[3].image);
}

TEST(Worker, AFontJobIsRegisteredBeforeTheRoundsPictures) {
  TempDir fonts;
  Gated g({fonts.path(), std::nullopt});
  project::Style style;
  style.police = texte_testing::kOtherSquares;
  // The picture is asked for before its font on purpose: it can have the width of the squares only
  // if the round's font jobs are handled first.
  g.texts->request(0, "texte:a", "A", style, false);
  g.texts->add_font(texte_testing::square_font(texte_testing::kOtherSquares).string());
  g.open();
  auto done = g.wait_done(1);
  ASSERT_EQ(done.size(), 1u);
  ASSERT_TRUE(done[0].image);
  // Drawn with the squares: exactly one 80 px advance and the margins.
  EXPECT_EQ(done[0].image->width, 88u);
  EXPECT_EQ(done[0].image->height, 162u);
  EXPECT_TRUE(g.texts->has_font(texte_testing::kOtherSquares));
  {
    std::lock_guard l(g.texts->shared()->added_lock);
    EXPECT_EQ(g.texts->shared()->added, std::vector<std::string>{texte_testing::kOtherSquares});
  }
  // A second file of the same family adds nothing more; bad files add nothing.
  TempDir more;
  fs::copy_file(texte_testing::square_font(texte_testing::kOtherSquares), more / "copie.ttf");
  write_file(more / "hasard.ttf", std::string(5000, '\x5a'));
  write_file(more / "vide.ttf", "");
  fs::create_directory(more / "dossier.ttf");
  for (const char* f : {"copie.ttf", "hasard.ttf", "vide.ttf", "dossier.ttf", "absent.ttf"})
    g.texts->add_font((more / f).string());
  // Sent after the five font jobs, so its answer shows that the worker has got past them and the
  // list can be compared.
  g.texts->request(0, "texte:b", "A", style, false);
  ASSERT_EQ(g.wait_done(1).size(), 1u);  // still serving
  std::lock_guard l(g.texts->shared()->added_lock);
  EXPECT_EQ(g.texts->shared()->added, std::vector<std::string>{texte_testing::kOtherSquares});
}

TEST(Worker, ProvidedFamiliesAndAllFamilies) {
  TempDir fonts;
  fs::copy_file(texte_testing::square_font(), fonts / "Carre.TTF");
  write_file(fonts / "hasard.ttf", std::string(3000, '\x13'));
  write_file(fonts / "vide.otf", "");
  fs::create_directory(fonts / "x.ttf");
  write_file(fonts / "lisez-moi.txt", "licence");
  Gated g({fonts.path(), std::nullopt});
  g.open();
  const texte::FontLists lists = g.lists();
  EXPECT_EQ(lists.provided, std::vector<std::string>{texte_testing::kSquares});
  EXPECT_TRUE(std::is_sorted(lists.all.begin(), lists.all.end()));
  EXPECT_TRUE(std::binary_search(lists.all.begin(), lists.all.end(), std::string(texte_testing::kSquares)));
  EXPECT_GT(lists.all.size(), 1u);  // the installed families too
  EXPECT_TRUE(g.texts->has_font(texte_testing::kSquares));
  EXPECT_FALSE(g.texts->has_font("Famille inconnue"));
}

TEST(Worker, AMissingFolderProvidesNothing) {
  TempDir base;
  for (const fs::path& dir : {base / "absent", base.path()}) {
    Gated g({dir, std::nullopt});
    g.open();
    const texte::FontLists lists = g.lists();
    EXPECT_TRUE(lists.provided.empty());
    EXPECT_FALSE(lists.all.empty());
  }
}

TEST(Worker, AFontSetupWithoutTheSansSerifAliasStillDraws) {
  TempDir dir;
  fs::copy_file(texte_testing::square_font(), dir / "carre.ttf");
  // This configuration names one folder and no aliases, so fontconfig knows a single font and has
  // no rule for generic family names.
  write_file(dir / "fonts.conf", "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><dir>" +
                                     dir.path().string() + "</dir><cachedir>" + (dir / "cache").string() +
                                     "</cachedir></fontconfig>\n");
  // The worker's own font folder is absent, so the squares can come only through the
  // configuration.
  Gated g({dir / "absent", dir / "fonts.conf"});
  const project::Style style;
  project::Style unknown;
  unknown.police = "Famille inconnue";
  g.texts->request(0, "texte:a", "A", style, false);
  g.texts->request(1, "texte:b", "AB", unknown, false);
  g.texts->request(2, "texte:c", "", style, false);
  g.open();
  auto done = g.wait_done(3);
  ASSERT_EQ(done.size(), 3u);
  // The only font there is serves every family.
  EXPECT_EQ(done[0].image->width, 88u);
  // Two letters give 2 x 80 + 8 = 168, against 80 + 8 = 88 for one. An empty text still gets a
  // picture.
  EXPECT_EQ(done[1].image->width, 168u);
  EXPECT_EQ(done[2].image->width, 9u);
  EXPECT_EQ(g.lists().all, std::vector<std::string>{texte_testing::kSquares});
}

}  // namespace
