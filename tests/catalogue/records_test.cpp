// The catalogue's records, folders, list merge, request query and queue, as
// tables; no network (the list and download results are handed to the
// resource the way its workers post them).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <tuple>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/contenu.h"
#include "catalogue/places.h"
#include "i18n/i18n.h"
#include "project/config.h"
#include "statistiques/statistiques.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using catalogue::Catalogue;
using catalogue::Contenu;
using catalogue::Echec;
using catalogue::ItemState;
using catalogue::QueueState;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Checks the rules of the catalogue on the test's own thread, from JSON text and hand-built
// values. Results that a worker would deliver are put into list_slot or download_results, and the
// next tick takes them in and updates items, queue, fingerprints and cache files. Tests that call
// tick go through Clocked, whose time moves only when the test moves it, so due times can be
// compared exactly. D1 and D2 are two well-formed but different digests, which is what tells a
// current file from an outdated one.
const std::string D1 = std::string(64, 'a');
const std::string D2 = std::string(64, 'b');

// extra is pasted right after the digest, so it must begin with a comma: `, "taille": 6` yields an
// object with taille twice. The id is not escaped either, so it must be valid inside a JSON
// string.
std::string item_json(const std::string& id, const std::string& extra = "") {
  return R"({"id": ")" + id + R"(", "famille": "video", "publie_le": "2026-01-02T03:04:05Z", "taille": 5, "sha256": ")" +
         D1 + "\"" + extra + "}";
}

// Carries the same date, size and default digest as item_json. The size of 5 is the length of
// "hello", which the queue tests write as the downloaded file.
Contenu item(const std::string& id, const std::string& famille = "video", const std::string& sha = D1) {
  Contenu c;
  c.id = id;
  c.famille = famille;
  c.publie_le = "2026-01-02T03:04:05Z";
  c.taille = 5;
  c.sha256 = sha;
  return c;
}

TEST(CatalogueRecords, ReadingAnItemTakesOrRefusesTheWholeItem) {
  struct Row {
    const char* what;
    std::string text;
    bool ok;
  };
  // The limits these rows fix: taille must be written as a non-negative integer, so 1.0 is refused
  // although its value is whole, while 0 passes. Unknown keys are skipped whatever they hold, but
  // a known key given twice is an error. A null optional counts as absent, whereas a wrong type
  // fails the item. An id may have a dash inside but not in front, and 128 characters is the
  // longest accepted.
  const std::vector<Row> rows = {
      {"every key", item_json("clip-01", R"(, "duree": 12.5, "vignette": "https://v", "nom": "Clip", "retire": true)"), true},
      {"keys in another order, unknown ones skipped",
       R"({"sha256": ")" + D1 + R"(", "x": [1], "taille": 0, "publie_le": "", "famille": "3d", "id": "A"})", true},
      {"a key given twice", item_json("a", R"(, "taille": 6)"), false},
      {"no taille", R"({"id": "a", "famille": "video", "publie_le": "", "sha256": ")" + D1 + "\"}", false},
      {"taille 1.0", R"({"id": "a", "famille": "video", "publie_le": "", "taille": 1.0, "sha256": ")" + D1 + "\"}", false},
      {"taille negative", R"({"id": "a", "famille": "video", "publie_le": "", "taille": -1, "sha256": ")" + D1 + "\"}", false},
      {"optionals null", item_json("a", R"(, "duree": null, "vignette": null, "vignette_petite": null, "apercu": null)"), true},
      {"duree as text", item_json("a", R"(, "duree": "12")"), false},
      {"id climbing out", item_json("../../x"), false},
      {"id empty", item_json(""), false},
      {"id starting with a dash", item_json("-a"), false},
      {"id with a space", item_json("a b"), false},
      {"id with a dot", item_json("a.b"), false},
      {"id not ASCII", item_json("\xc3\xa9t\xc3\xa9"), false},
      {"id of 128 characters", item_json(std::string(128, 'x')), true},
      {"id of 129 characters", item_json(std::string(129, 'x')), false},
      {"digest of 63 digits", R"({"id": "a", "famille": "", "publie_le": "", "taille": 1, "sha256": ")" + std::string(63, 'a') + "\"}", false},
      {"digest not hexadecimal", R"({"id": "a", "famille": "", "publie_le": "", "taille": 1, "sha256": ")" + std::string(64, 'g') + "\"}", false},
  };
  for (const Row& r : rows) {
    auto c = Contenu::from_json(r.text);
    EXPECT_EQ(c.ok(), r.ok) << r.what << (c.ok() ? "" : ": " + c.error());
  }
}

TEST(CatalogueRecords, ValuesAsReadAndWrittenBack) {
  // Capital digits are the same digest: kept in lower case, so that it
  // compares byte for byte with the digests computed here.
  std::string upper(64, 'A');
  // A digit among the letters shows that lowering the case leaves digits alone: "0AA..." becomes
  // "0aa...", still 64 characters.
  upper[0] = '0';
  auto c = Contenu::from_json(R"({"id": "x", "famille": "video", "publie_le": "t", "taille": 3, "sha256": ")" + upper +
                              R"(", "duree": 12})");
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_EQ(c->sha256, "0" + std::string(63, 'a'));
  ASSERT_TRUE(c->duree.has_value());
  // duree accepts an integer in the JSON, unlike taille, which refuses a fraction; 12 is held as a
  // floating value and written back as 12.0.
  EXPECT_EQ(*c->duree, 12.0);
  EXPECT_EQ(c->nom, "");
  EXPECT_FALSE(c->retire);
  EXPECT_FALSE(c->vignette.has_value());

  std::string text;
  c->to_json(text);
  // Every key in its order, absent optionals as null, nom and retire always.
  const std::regex order(
      R"re(^\{\s*"id": "x",\s*"famille": "video",\s*"publie_le": "t",\s*"taille": 3,\s*"sha256": "0a+",\s*"duree": 12\.0,\s*"vignette": null,\s*"vignette_petite": null,\s*"apercu": null,\s*"nom": "",\s*"retire": false\s*\}$)re");
  // regex_match must cover the whole text, so an added, missing or moved key fails. The \s* parts
  // leave spacing and line breaks free.
  EXPECT_TRUE(std::regex_match(text, order)) << text;
  auto back = Contenu::from_json(text);
  ASSERT_TRUE(back.ok()) << back.error();
  // The round trip also proves that the nulls just written are read back as absent optionals.
  EXPECT_EQ(*back, *c);
}

TEST(CatalogueRecords, CacheFilesAreReadStrictly) {
  const std::string one = item_json("a");
  EXPECT_TRUE(catalogue::read_list_text("[" + one + "]").ok());
  // The cache holds an array; the service's object form is not a cache.
  EXPECT_FALSE(catalogue::read_list_text(R"({"contenus": [)" + one + "]}").ok());
  EXPECT_FALSE(catalogue::read_list_text("[" + one + ", " + item_json("../b") + "]").ok());
  // The answer reader is the counterpart of the cache reader: it wants the object form and skips
  // keys it does not know, but "contenus" itself must be there.
  EXPECT_TRUE(catalogue::read_answer_text(R"({"contenus": [)" + one + R"(], "autre": 1})").ok());
  EXPECT_FALSE(catalogue::read_answer_text(R"({"articles": []})").ok());

  // Fingerprints are an object keyed by file path. Each entry needs taille, modifie and a full
  // 64-digit digest; one bad entry is enough to refuse the text.
  EXPECT_TRUE(catalogue::read_fingerprints_text(R"({"/a": {"taille": 1, "modifie": 2, "sha256": ")" + D1 + "\"}}").ok());
  EXPECT_FALSE(catalogue::read_fingerprints_text(R"({"/a": {"taille": 1, "modifie": 2, "sha256": "abc"}})").ok());
  EXPECT_FALSE(catalogue::read_fingerprints_text(R"({"/a": {"taille": 1, "sha256": ")" + D1 + "\"}}").ok());
}

TEST(CatalogueRecords, LoadIgnoresBadCachesAndKeepsGoodOnes) {
  TempDir dir;
  const auto places = catalogue::Places::below(dir.path());
  const std::string prints = R"({"/f": {"taille": 1, "modifie": 2, "sha256": ")" + D1 + "\"}}";
  struct Row {
    const char* what;
    std::string list;
    std::size_t items;
  };
  const std::vector<Row> rows = {
      {"an array", "[" + item_json("a") + ", " + item_json("b") + "]", 2},
      {"an object", R"({"contenus": [)" + item_json("a") + "]}", 0},
      {"one item without taille", "[" + item_json("a") + R"(, {"id": "b", "famille": "", "publie_le": "", "sha256": ")" + D1 + "\"}]", 0},
      {"one bad id", "[" + item_json("a") + ", " + item_json("../../x") + "]", 0},
      {"not JSON", "[{", 0},
  };
  for (const Row& r : rows) {
    write_file(places.list_path(), r.list);
    // A good fingerprints file lies beside every list, good or bad: the two caches are read
    // independently, so a refused list must not cost the known digests, which would otherwise have
    // to be computed again.
    write_file(places.fingerprints_path(), prints);
    const Catalogue c = Catalogue::load(places, {}, dir.path() / "kelvaro.json");
    EXPECT_EQ(c.items.size(), r.items) << r.what;
    EXPECT_EQ(c.fingerprints.size(), 1u) << r.what;
    EXPECT_TRUE(c.queue.empty() && !c.current && !c.next_list && !c.list_in_flight);
  }
  // A cache larger than its cap is not read at all.
  write_file(places.fingerprints_path(), prints + std::string(catalogue::kFingerprintsCacheCap, ' '));
  // Trailing spaces are valid JSON, so the size alone explains the empty result. The same
  // fingerprints without the padding were loaded in each row above.
  EXPECT_TRUE(Catalogue::load(places, {}, dir.path() / "kelvaro.json").fingerprints.empty());
}

TEST(CatalogueFolders, TheDownloadedFileOfAnItem) {
  TempDir dir;
  const auto places = catalogue::Places::below(dir.path());
  const fs::path videos = places.content / "Videos", models = places.content / "3D";
  fs::create_directories(videos);
  fs::create_directories(models);
  const std::string root = places.content_root_text();
  // The root has no trailing slash, so root + "/Videos/v.mp4" is the one spelling of a file's
  // path. The same text serves as the key in fingerprints and validated, where another spelling
  // would miss the entry.
  EXPECT_TRUE(root.front() == '/' && root.back() != '/') << root;

  EXPECT_FALSE(catalogue::local_file(places, item("v")).has_value());
  write_file(videos / "v.mov", "m");
  EXPECT_EQ(catalogue::local_file(places, item("v")), root + "/Videos/v.mov");
  write_file(videos / "v.mp4", "m");
  EXPECT_EQ(catalogue::local_file(places, item("v")), root + "/Videos/v.mp4") << "mp4 comes before mov";
  fs::remove(videos / "v.mp4");
  // A folder now holds the preferred name while v.mov is still there, so the search has to move on
  // to the next extension instead of giving up at the first name that exists.
  fs::create_directory(videos / "v.mp4");
  EXPECT_EQ(catalogue::local_file(places, item("v")), root + "/Videos/v.mov") << "a folder is skipped";
  fs::remove(videos / "v.mov");
  // A link may be made before its target. The target is written next, so at the check the link
  // leads to a regular file and is refused for being a link, not for dangling.
  fs::create_symlink(dir.path() / "elsewhere.webm", videos / "v.webm");
  write_file(dir.path() / "elsewhere.webm", "w");
  EXPECT_FALSE(catalogue::local_file(places, item("v")).has_value()) << "a link is not a downloaded file";

  // Only "video" exactly is a video: "Video" is a 3D scene.
  write_file(videos / "m.mp4", "m");
  EXPECT_FALSE(catalogue::local_file(places, item("m", "Video")).has_value());
  write_file(models / "m.gltf", "g");
  EXPECT_EQ(catalogue::local_file(places, item("m", "Video")), root + "/3D/m.gltf");
  write_file(models / "m.glb", "g");
  // m.gltf is still on disk, so this also fixes the order: glb comes before gltf.
  EXPECT_EQ(catalogue::local_file(places, item("m", "modele")), root + "/3D/m.glb");
}

TEST(CatalogueFolders, ExtensionOfADownloadFromItsAddress) {
  struct Row {
    const char* famille;
    const char* url;
    const char* ext;
  };
  // The extension is read from the last path segment without its query, in lower case, and kept
  // only if the famille knows it; otherwise it is mp4 for a video and glb for the rest.
  // "clip.MOV?sig=1" gives mov. "clip?name=a.mov" has no extension once the query is cut, and in
  // "x.avi/clip" the dot belongs to a folder, so both give mp4. "scene.mp4" gives glb for a 3D
  // item.
  const std::vector<Row> rows = {
      {"video", "https://cdn/x/clip.MOV?sig=1", "mov"},
      {"video", "https://cdn/x/clip.mkv1", "mp4"},
      {"video", "https://cdn/x/clip.webm", "webm"},
      {"video", "https://cdn/x/clip?name=a.mov", "mp4"},
      {"video", "https://cdn/x.avi/clip", "mp4"},
      {"video", "", "mp4"},
      {"3d", "https://cdn/scene.fbx", "glb"},
      {"3d", "https://cdn/scene.GLTF", "gltf"},
      {"3d", "https://cdn/scene.mp4", "glb"},
  };
  for (const Row& r : rows) EXPECT_EQ(catalogue::extension_for(item("a", r.famille), r.url), r.ext) << r.url;
}

TEST(CatalogueList, MergeKeepsWithdrawnItemsLast) {
  auto a = item("a"), b = item("b"), c = item("c"), d = item("d");
  auto b2 = b;
  b2.nom = "nouveau nom";
  // The first list is the service's, the second the stored one. The result is c, b2 in the
  // service's order, followed by a and d, which only the stored list has, in their stored order
  // and marked retire.
  const auto merged = catalogue::merge({c, b2}, {a, b, d});
  ASSERT_EQ(merged.size(), 4u);
  EXPECT_EQ(merged[0], c);
  EXPECT_EQ(merged[1], b2) << "the service's values replace the stored ones";
  EXPECT_EQ(merged[2].id, "a");
  EXPECT_TRUE(merged[2].retire);
  EXPECT_EQ(merged[3].id, "d");
  EXPECT_TRUE(merged[3].retire);

  const auto none = catalogue::merge({}, {a, b});
  ASSERT_EQ(none.size(), 2u);
  EXPECT_TRUE(none[0].retire && none[1].retire);
  // A withdrawn item the service offers again comes back with its own flag.
  const auto back = catalogue::merge({a}, none);
  EXPECT_FALSE(back[0].retire);
}

// A list answer handed to the resource as the list thread posts it.
void answer(Catalogue& c, catalogue::ListAnswer a) {
  // The two fields are set as they stand while a request is under way. With next_list an hour
  // ahead, the coming tick takes this answer in and does not find another fetch due.
  c.list_in_flight = true;
  c.next_list = c.now() + std::chrono::hours(1);
  // The slot is shared with the list thread, so it is filled under its mutex. The lock ends with
  // this function, before the test calls tick.
  std::lock_guard lock(c.list_slot->mutex);
  c.list_slot->value = std::move(a);
}

// A Catalogue on a folder of its own, with a clock set by hand. now captures this, so a copied or
// moved Clocked would go on reading the time of the first one; keep it as a plain local. dir is
// declared before c, so the folder is removed only after the catalogue is destroyed.
struct Clocked {
  TempDir dir;
  Catalogue c;
  catalogue::Clock::time_point t{std::chrono::hours(100)};
  Clocked() {
    c = Catalogue::load(catalogue::Places::below(dir.path()), {}, dir.path() / "kelvaro.json");
    c.now = [this] { return t; };
  }
  // A hashing thread a test started ends before the test does (the
  // program's exit must not meet it).
  ~Clocked() {
    // Pushed far ahead so that the ticks below, needed to bring hash_running down to 0, do not
    // start a list request. This runs in the destructor body, while dir and c still exist.
    c.next_list = t + std::chrono::hours(1000);
    EXPECT_TRUE(testing_support::eventually([&] {
      c.tick();
      return c.hash_running == 0;
    }));
  }
};

TEST(CatalogueList, AnswersAreMergedWrittenAndTimed) {
  Clocked k;
  Catalogue& c = k.c;
  testing_support::LogCapture log(spdlog::level::info);
  answer(c, std::vector<Contenu>{item("a"), item("b")});
  EXPECT_TRUE(c.tick());
  EXPECT_FALSE(c.list_in_flight);
  // A day after the time of the tick, replacing the hour that answer had put there: the clock
  // stands at 100 h, so 101 h becomes 124 h.
  EXPECT_EQ(c.next_list, k.t + std::chrono::seconds(86400));
  ASSERT_EQ(c.items.size(), 2u);
  const fs::path file = c.places.list_path();
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(catalogue::read_list_text(read_file(file)).value(), c.items);
  EXPECT_EQ(log.count("catalogue : 2 contenus"), 1u);

  // The same answer again: nothing is written.
  const auto written = fs::last_write_time(file);
  // The file is dated two hours back so that a rewrite shows even where file times are coarse. The
  // time is then read again, because the file system may have rounded it.
  fs::last_write_time(file, written - std::chrono::hours(2));
  const auto older = fs::last_write_time(file);
  answer(c, std::vector<Contenu>{item("a"), item("b")});
  c.tick();
  EXPECT_EQ(fs::last_write_time(file), older);

  // An empty answer withdraws everything, which is written.
  answer(c, std::vector<Contenu>{});
  c.tick();
  // The logged number is the length of the service's answer, 0, not that of the merged list, which
  // still holds both items as withdrawn.
  EXPECT_EQ(log.count("catalogue : 0 contenus"), 1u);
  ASSERT_EQ(c.items.size(), 2u);
  EXPECT_TRUE(c.items[0].retire && c.items[1].retire);
  EXPECT_NE(fs::last_write_time(file), older);

  // A failure keeps the items and tries again an hour later.
  k.t += std::chrono::hours(30);
  // A ListAnswer carries either the items or an error text. Only a list, even an empty one, is
  // merged; an error leaves the items as they are.
  answer(c, std::string("HTTP 503"));
  c.tick();
  EXPECT_TRUE(c.list_unavailable);
  EXPECT_EQ(c.next_list, k.t + std::chrono::seconds(3600));
  EXPECT_EQ(c.items.size(), 2u);
  EXPECT_EQ(log.count("catalogue : liste indisponible (HTTP 503)"), 1u);
}

TEST(CatalogueList, QueryFollowsTheStatisticsSetting) {
  TempDir dir;
  const fs::path settings = dir.path() / "kelvaro.json";
  Catalogue c = Catalogue::load(catalogue::Places::below(dir.path()), {}, settings);

  project::Config off;
  off.statistiques = false;
  project::Config::save(off, settings);
  EXPECT_EQ(c.list_query(), "");
  EXPECT_FALSE(project::Config::load(settings).installation.has_value()) << "no id made when refused";

  project::Config::save(project::Config{}, settings);
  // LANGUE is shared by the whole program: 2 gives "de" and 1 gives "fr". It is set to 1 straight
  // after the query, and the last query of this test counts on that.
  i18n::LANGUE.store(2);
  const std::string q = c.list_query();
  i18n::LANGUE.store(1);
  // Read back from the file, because list_query must have saved the id it made; an id kept in
  // memory only would change at the next start.
  const auto stored = project::Config::load(settings).installation;
  ASSERT_TRUE(stored.has_value());
  // The fixed 4 is the version digit of a random UUID, and [89ab] is its variant digit.
  const std::regex uuid4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  EXPECT_TRUE(std::regex_match(*stored, uuid4)) << *stored;
  EXPECT_EQ(q, "?installation=" + *stored + "&version=0.1.1&systeme=" + statistiques::windows_build() + "&langue=de");
  // The id is made once.
  EXPECT_EQ(c.list_query(), "?installation=" + *stored + "&version=0.1.1&systeme=" + statistiques::windows_build() + "&langue=fr");
  EXPECT_NE(catalogue::make_installation_id(), catalogue::make_installation_id());
}

TEST(CatalogueQueue, EnqueueCancelAndItemState) {
  Clocked k;
  Catalogue& c = k.c;
  c.items = {item("a"), item("b"), item("c")};
  c.enqueue("a");
  c.enqueue("b");
  c.enqueue("a");
  // The third enqueue names an id already waiting and adds nothing, so a and b make two entries.
  ASSERT_EQ(c.queue.size(), 2u);
  EXPECT_EQ(c.item_state(c.items[0]), ItemState{ItemState::Queued});

  c.queue[0].state = QueueState{QueueState::Failed, Echec::Reseau};
  EXPECT_EQ(c.item_state(c.items[0]), (ItemState{ItemState::Failed, 0.0f, Echec::Reseau}));
  c.enqueue("a");
  EXPECT_EQ(c.queue[0], (catalogue::QueueEntry{"a", QueueState{}})) << "a failed entry waits again in its place";

  // The running download: progress from its counters, capped at 1.
  c.queue[0].state = QueueState{QueueState::Downloading};
  auto progress = std::make_shared<catalogue::Progress>();
  // The catalogue and the test hold the same Progress, so the counters changed below are seen by
  // item_state at once. No download thread runs here.
  c.current = catalogue::CurrentDownload{"a", progress};
  // Progress is done over total: 1 of 4 gives 0.25, 9 of 4 would give 2.25 and is held at 1, and a
  // total of 0 gives 0 instead of a division by zero.
  progress->total = 4;
  progress->done = 1;
  EXPECT_EQ(c.item_state(c.items[0]), (ItemState{ItemState::Downloading, 0.25f}));
  progress->done = 9;
  EXPECT_FLOAT_EQ(c.item_state(c.items[0]).progress, 1.0f);
  progress->total = 0;
  progress->done = 0;
  EXPECT_FLOAT_EQ(c.item_state(c.items[0]).progress, 0.0f);
  c.enqueue("a");
  EXPECT_EQ(c.queue[0].state.kind, QueueState::Downloading) << "enqueue leaves a running one alone";

  // Cancelling: a waiting entry goes at once, the running one is asked to stop.
  c.cancel("b");
  EXPECT_EQ(c.queue.size(), 1u);
  c.cancel("a");
  // Cancelling the running download only raises the flag. Its entry stays in the queue until the
  // outcome comes back through download_results, where Echec::Annule removes it.
  EXPECT_TRUE(progress->cancel_flag.load());
  EXPECT_EQ(c.queue.size(), 1u);

  // Outside the queue: the file and its fingerprint decide.
  EXPECT_EQ(c.item_state(c.items[2]), ItemState{ItemState::Absent});
  const fs::path file = c.places.content / "Videos" / "c.mp4";
  write_file(file, "hello");
  EXPECT_EQ(c.item_state(c.items[2]), ItemState{ItemState::Current}) << "not hashed yet counts as current";
  // The entry is made up: D2 is not the digest of "hello". Clearing hashing and adding the key to
  // validated by hand lets item_state go by this entry instead of hashing the file.
  c.fingerprints[c.places.content_root_text() + "/Videos/c.mp4"] = {5, 0, D2};
  c.items[2].sha256 = D2;
  c.hashing.clear();
  c.validated.insert(c.places.content_root_text() + "/Videos/c.mp4");
  EXPECT_EQ(c.item_state(c.items[2]), ItemState{ItemState::Current});
  // Only the digest in the list changes; the file and its fingerprint stay as they were. D2 on
  // disk against D1 in the list is what makes the item outdated.
  c.items[2].sha256 = D1;
  EXPECT_EQ(c.item_state(c.items[2]), ItemState{ItemState::Outdated});
}

TEST(CatalogueQueue, FinishedDownloadsAreTakenBack) {
  Clocked k;
  Catalogue& c = k.c;
  c.next_list = k.t + std::chrono::hours(1);  // no list fetch in this test
  c.items = {item("a"), item("b"), item("c")};
  testing_support::LogCapture log(spdlog::level::info);

  // A queued id the list no longer has fails without a request.
  c.enqueue("gone");
  c.tick();
  EXPECT_EQ(c.queue[0].state, (QueueState{QueueState::Failed, Echec::Serveur}));
  EXPECT_FALSE(c.current.has_value());
  // A failed entry stays in the queue until it is enqueued again, cancelled or cleared, so it is
  // removed by hand here.
  c.queue.clear();

  // Puts one entry and current in the state of a running download, then posts its outcome and lets
  // tick take it in. The same id goes into all three places. An Empreinte as outcome means
  // success, an Echec a failure.
  const auto post = [&](const std::string& id, catalogue::DownloadOutcome o) {
    c.queue = {{id, QueueState{QueueState::Downloading}}};
    c.current = catalogue::CurrentDownload{id, std::make_shared<catalogue::Progress>()};
    c.download_results->push({id, std::move(o)});
    c.tick();
  };
  const fs::path file = c.places.content / "Videos" / "a.mp4";
  // The outcome carries only the fingerprint, so the file must already be in place for item_state
  // to find it.
  write_file(file, "hello");
  post("a", catalogue::Empreinte{5, 7, D1});
  EXPECT_TRUE(c.queue.empty());
  EXPECT_FALSE(c.current.has_value());
  const std::string key = c.places.content_root_text() + "/Videos/a.mp4";
  EXPECT_EQ(c.fingerprints[key], (catalogue::Empreinte{5, 7, D1}));
  // Neither D1 nor the time 7 belongs to the file just written, so getting D1 back shows that the
  // posted fingerprint is used as it stands.
  EXPECT_EQ(c.fingerprint(key), D1) << "trusted without hashing";
  EXPECT_EQ(c.item_state(c.items[0]), ItemState{ItemState::Current});
  // The literal is split after \xa9 because a hexadecimal escape takes every hex digit that
  // follows, and the c of "charg" is one.
  EXPECT_EQ(log.count("catalogue : a t\xc3\xa9l\xc3\xa9" "charg\xc3\xa9"), 1u);
  EXPECT_TRUE(fs::exists(c.places.fingerprints_path())) << "written once no hash runs";

  // A real failure keeps its entry with the cause, so that it can be shown and tried again;
  // success and cancelling both empty the queue.
  post("b", Echec::Abime);
  EXPECT_EQ(c.queue[0].state, (QueueState{QueueState::Failed, Echec::Abime}));
  EXPECT_EQ(log.count("catalogue : t\xc3\xa9l\xc3\xa9" "chargement de b rat\xc3\xa9 (Abime)"), 1u);

  const std::size_t lines = log.lines().size();
  post("c", Echec::Annule);
  EXPECT_TRUE(c.queue.empty());
  EXPECT_EQ(log.lines().size(), lines) << "a cancelled download says nothing";
}

TEST(CatalogueFingerprints, PreviewNamesStayInsideTheCatalogueFolder) {
  Clocked k;
  Catalogue& c = k.c;
  // Each row spoils one part: a sub, stem or ext with a slash, an empty sub, a dot in the stem. An
  // empty preview_pending shows that the name is refused before any request starts.
  for (const auto& [sub, stem, ext] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"../x", "a", "jpg"}, {"vignettes", "../a", "jpg"}, {"vignettes", "a", "j/g"}, {"", "a", "jpg"},
           {"vignettes", "a.b", "jpg"}}) {
    EXPECT_FALSE(c.request_preview("https://127.0.0.1:9/p", sub, stem, ext).has_value());
    EXPECT_TRUE(c.preview_pending.empty()) << sub << " " << stem << " " << ext;
  }
  // Only HTTPS addresses are ever fetched; another is a failure at once.
  EXPECT_FALSE(c.request_preview("file:///etc/hostname", "vignettes", "a", "jpg").has_value());
  EXPECT_TRUE(c.preview_pending.empty());
  // Exactly one: the refused names above left no failure behind, only the address that is not
  // HTTPS did.
  EXPECT_EQ(c.preview_failed.size(), 1u);
  // A preview already on disk is answered without anything started.
  const std::string on_disk = c.places.catalogue.string() + "/vignettes/b-petite.jpg";
  write_file(on_disk, "jpg");
  // The answer is the path built as folder/sub/stem.ext, and a dash in the stem is allowed.
  EXPECT_EQ(c.request_preview("https://127.0.0.1:9/p", "vignettes", "b-petite", "jpg"), on_disk);
  EXPECT_TRUE(c.preview_pending.empty());
}

}  // namespace
