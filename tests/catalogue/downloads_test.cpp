// Content downloads and list fetches against the loopback HTTPS service.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue/catalogue.h"
#include "catalogue/sha256.h"
#include "loopback.h"
#include "net/https.h"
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
using catalogue_testing::Loopback;
using testing_support::eventually;
using testing_support::read_file;
using testing_support::write_file;

// Runs real downloads, list fetches and plain HTTPS requests against a loopback service, then
// checks the files, the queue, the log and the requests the service recorded. In the fixture,
// serve() publishes bytes, offer() writes the answer to a download request, and run() queues an
// item and ticks until its download is over. Transfers happen on threads and their end reaches the
// catalogue through tick(), so a wait for an end has to keep ticking. The service is shared by the
// tests: API answers are kept apart by a prefix, but names under /fichiers/ are not, so a new test
// needs file names of its own.
const std::string BYTES = "0123456789abcdefghij";  // 20 bytes

class Downloads : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(net_.ok());
    // The test's own name becomes the first part of its API address and its answer folder, so
    // request counts taken under the prefix are not disturbed by other tests.
    prefix_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    catalogue::Service s;
    s.api = net_.api(prefix_);
    // The service's certificate is accepted only with this authority; without it requests fail
    // before they are sent, as the HttpsClient test shows.
    s.ca_file = net_.ca();
    c_ = Catalogue::load(catalogue::Places::below(dir_.path()), std::move(s), dir_.path() / "kelvaro.json");
    c_.next_list = c_.now() + std::chrono::hours(1);  // lists only where a test asks
    videos_ = c_.places.content / "Videos";
  }

  // Size and digest are computed from the given bytes, so the item passes verification when
  // exactly those bytes are served. A test of a failure changes the digest or serves something
  // else.
  Contenu item(const std::string& id, const std::string& bytes = BYTES) {
    Contenu c;
    c.id = id;
    c.famille = "video";
    c.publie_le = "2026-01-01T00:00:00Z";
    c.taille = bytes.size();
    c.sha256 = catalogue::sha256_hex(bytes);
    return c;
  }
  // The service's answer to the download request of an id.
  void offer(const std::string& id, const std::string& url, nlohmann::json extra = nlohmann::json::object()) {
    // Set after the caller's fields, so this address wins over a "url" in extra. The other fields
    // of extra, such as "taille" and "sha256", go into the answer as given.
    extra["url"] = url;
    write_file(net_.folder(prefix_) / ("telecharger-" + id + ".json"), extra.dump());
  }
  // Queues the item and runs frames until its download has ended.
  catalogue::ItemState run(const Contenu& it) {
    // An item whose id is already first is not inserted again, so the list keeps its earlier
    // fields. A test that reuses an id with another size or digest has to empty c_.items first.
    if (c_.items.empty() || c_.items[0].id != it.id) c_.items.insert(c_.items.begin(), it);
    c_.enqueue(it.id);
    // One tick must be enough to start the download. The check right after it matters: if nothing
    // had started, the wait below would end at once and look like a finished download.
    c_.tick();
    EXPECT_TRUE(c_.current.has_value());
    EXPECT_TRUE(eventually([&] {
      c_.tick();
      return !c_.current;
    }));
    // Read after the end: a success has left the queue, while a failure stays there with its
    // reason until it is queued again or cleared.
    return c_.item_state(it);
  }
  // Requests for the file itself, apart from the POST that asks for its address.
  std::vector<nlohmann::json> file_requests(const std::string& name) { return net_.requests("/fichiers/" + name); }

  Loopback& net_ = Loopback::get();
  testing_support::TempDir dir_;
  std::string prefix_;
  // Declared after dir_, so it is destroyed before the directory it works in.
  Catalogue c_;
  fs::path videos_;
};

TEST_F(Downloads, AVerifiedFileReplacesTheOlderCopyUnderAnotherExtension) {
  const std::string url = net_.serve("remplace.mp4", BYTES);
  // The query belongs to the address only: the stored name must still end in .mp4.
  offer("clip", url + "?sig=1");
  write_file(videos_ / "clip.mov", "older");
  testing_support::LogCapture log(spdlog::level::info);
  EXPECT_EQ(run(item("clip")), ItemState{ItemState::Current});
  EXPECT_EQ(read_file(videos_ / "clip.mp4"), BYTES);
  EXPECT_FALSE(fs::exists(videos_ / "clip.mov"));
  EXPECT_FALSE(fs::exists(videos_ / "clip.mp4.part"));
  EXPECT_TRUE(c_.queue.empty());
  EXPECT_EQ(log.count("catalogue : clip t\xc3\xa9l\xc3\xa9" "charg\xc3\xa9"), 1u);
  // Its fingerprint is known without hashing the file.
  const std::string key = c_.places.content_root_text() + "/Videos/clip.mp4";
  ASSERT_TRUE(c_.fingerprints.contains(key));
  EXPECT_EQ(c_.fingerprints[key].sha256, catalogue::sha256_hex(BYTES));
  EXPECT_EQ(c_.fingerprints[key].taille, BYTES.size());
  EXPECT_TRUE(c_.hashing.empty());

  // Exactly one request is expected under the prefix because SetUp put the list fetch an hour
  // away; a list request would be counted here too.
  const auto asked = net_.requests("/" + prefix_ + "/");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["method"], "POST");
  EXPECT_EQ(asked[0]["path"], "/" + prefix_ + "/api/v1/catalogue/clip/telecharger");
  EXPECT_EQ(asked[0]["headers"]["accept"], "application/json");
  EXPECT_EQ(asked[0]["headers"]["content-type"], "application/json; charset=utf-8");
  EXPECT_EQ(asked[0]["body"], "{}");
  const auto got = file_requests("remplace.mp4");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0]["headers"].contains("range"));
}

TEST_F(Downloads, APartialFileIsResumedWithExactlyTheMissingBytes) {
  const std::string url = net_.serve("reprise.mp4", BYTES);
  offer("clip", url);
  // Seven of the 20 bytes are already there, so the request has to start at offset 7 and bring the
  // other 13.
  write_file(videos_ / "clip.mp4.part", BYTES.substr(0, 7));
  EXPECT_EQ(run(item("clip")), ItemState{ItemState::Current});
  EXPECT_EQ(read_file(videos_ / "clip.mp4"), BYTES);
  const auto got = file_requests("reprise.mp4");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["headers"]["range"], "bytes=7-");

  // A partial as long as the file or longer starts again without "Range".
  fs::remove(videos_ / "clip.mp4");
  // 22 bytes for a 20-byte file leave no range to ask for, and appending could not give the right
  // digest.
  write_file(videos_ / "clip.mp4.part", BYTES + "xx");
  EXPECT_EQ(run(item("clip")), ItemState{ItemState::Current});
  const auto again = file_requests("reprise.mp4");
  // The service keeps its record for the whole test, so the second run is entry 1 and entry 0 is
  // still the resumed one.
  ASSERT_EQ(again.size(), 2u);
  EXPECT_FALSE(again[1]["headers"].contains("range"));
  EXPECT_EQ(read_file(videos_ / "clip.mp4"), BYTES);
}

TEST_F(Downloads, WholeAnswersToRangedRequestsAndRangedAnswersToWholeRequests) {
  // 200 to a ranged request: the file starts again from zero and succeeds.
  offer("a", net_.serve("entier.mp4", BYTES) + "?ignore_range=1");
  // Wrong bytes on purpose: if the whole answer were appended to them, or they were kept, the
  // content and the digest would not match.
  write_file(videos_ / "a.mp4.part", "XXXXX");
  EXPECT_EQ(run(item("a")), ItemState{ItemState::Current});
  EXPECT_EQ(read_file(videos_ / "a.mp4"), BYTES);
  EXPECT_EQ(file_requests("entier.mp4").at(0)["headers"]["range"], "bytes=5-");

  // 206 to a request without "Range" is not what was asked.
  testing_support::LogCapture log;
  offer("b", net_.serve("partiel.mp4", BYTES) + "?force206=1");
  EXPECT_EQ(run(item("b")), (ItemState{ItemState::Failed, 0.0f, Echec::Serveur}));
  EXPECT_FALSE(fs::exists(videos_ / "b.mp4"));
  EXPECT_EQ(log.count("catalogue : t\xc3\xa9l\xc3\xa9" "chargement de b rat\xc3\xa9 (Serveur)"), 1u);
}

TEST_F(Downloads, DamagedFilesNeverReplaceTheGoodOne) {
  // A wrong digest: the partial goes, the file already there stays.
  offer("clip", net_.serve("abime.mp4", BYTES));
  // The good copy has the very name the download would take, so replacing it before the digest
  // check would show.
  write_file(videos_ / "clip.mp4", "the old good file");
  Contenu wrong = item("clip");
  // The size still agrees with the 20 bytes served, which leaves the digest as the only reason to
  // fail.
  wrong.sha256 = std::string(64, '0');
  EXPECT_EQ(run(wrong).kind, ItemState::Failed);
  EXPECT_EQ(c_.queue.at(0).state, (QueueState{QueueState::Failed, Echec::Abime}));
  EXPECT_FALSE(fs::exists(videos_ / "clip.mp4.part"));
  EXPECT_EQ(read_file(videos_ / "clip.mp4"), "the old good file");

  // More bytes than announced: writing stops at once, the partial goes.
  c_.queue.clear();
  c_.items.clear();
  const std::string big(3 << 20, 'z');
  // 3 MiB are served where 10 bytes are announced, and the digest is that of the first ten.
  // Cutting the body at ten bytes would therefore pass the digest check; the failure has to come
  // from the excess itself.
  offer("gros", net_.serve("gros.mp4", big), {{"taille", 10}, {"sha256", catalogue::sha256_hex(big.substr(0, 10))}});
  EXPECT_EQ(run(item("gros", big.substr(0, 10))).kind, ItemState::Failed);
  EXPECT_EQ(c_.queue.at(0).state.echec, Echec::Abime);
  EXPECT_FALSE(fs::exists(videos_ / "gros.mp4.part"));
  EXPECT_FALSE(fs::exists(videos_ / "gros.mp4"));
}

TEST_F(Downloads, AStalledTransferIsANetworkFailureAndResumesLater) {
  // Shortened so that the test does not sit through the default limit of 60 seconds.
  c_.service.stall_limit = std::chrono::milliseconds(500);
  const std::string url = net_.serve("lent.mp4", BYTES);
  // The service sends six bytes and then goes silent with the connection open.
  offer("clip", url + "?stall=6");
  EXPECT_EQ(run(item("clip")), (ItemState{ItemState::Failed, 0.0f, Echec::Reseau}));
  EXPECT_EQ(read_file(videos_ / "clip.mp4.part"), BYTES.substr(0, 6)) << "kept for the next attempt";

  // Put back from a fresh Service, so the second attempt runs under the default and the next line
  // pins its value.
  c_.service.stall_limit = catalogue::Service{}.stall_limit;
  EXPECT_EQ(c_.service.stall_limit, std::chrono::seconds(60));
  offer("clip", url);
  EXPECT_EQ(run(item("clip")), ItemState{ItemState::Current});
  EXPECT_EQ(read_file(videos_ / "clip.mp4"), BYTES);
  const auto got = file_requests("lent.mp4");
  ASSERT_EQ(got.size(), 2u);
  // The six bytes kept from the stalled attempt are not asked for again.
  EXPECT_EQ(got[1]["headers"]["range"], "bytes=6-");
}

TEST_F(Downloads, CancellingAWaitingOrARunningDownload) {
  c_.items = {item("a"), item("b")};
  // The stall keeps this download open after four bytes, so "b" is still waiting when it is
  // cancelled and "a" is still running when its turn comes.
  offer("a", net_.serve("annule.mp4", BYTES) + "?stall=4");
  c_.enqueue("a");
  c_.enqueue("b");
  c_.tick();
  ASSERT_TRUE(c_.current && c_.current->id == "a");
  c_.cancel("b");
  ASSERT_EQ(c_.queue.size(), 1u) << "a waiting entry goes at once";

  // The running one stalls after 4 bytes: cancelling still ends it.
  ASSERT_TRUE(eventually([&] { return c_.current->progress->done.load() == 4; }));
  // Captures from just before the cancel: unlike a failure, a download the user stops must log
  // nothing.
  testing_support::LogCapture log;
  c_.cancel("a");
  EXPECT_EQ(c_.item_state(c_.items[0]).kind, ItemState::Downloading) << "until the thread says so";
  ASSERT_TRUE(eventually([&] {
    c_.tick();
    return !c_.current;
  }));
  EXPECT_TRUE(c_.queue.empty());
  // A cancel drops the partial file, whereas a stalled transfer keeps it for resuming.
  EXPECT_FALSE(fs::exists(videos_ / "a.mp4.part"));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(c_.item_state(c_.items[0]), ItemState{ItemState::Absent});
}

TEST_F(Downloads, NotEnoughRoomFailsBeforeTheTransfer) {
  // 30 bytes free for a 20-byte file. The file alone would fit, but twice its size, 40 bytes, is
  // required.
  c_.service.free_space = [](const fs::path&) { return std::optional<std::uint64_t>(BYTES.size() * 3 / 2); };
  offer("clip", net_.serve("place.mp4", BYTES));
  EXPECT_EQ(run(item("clip")), (ItemState{ItemState::Failed, 0.0f, Echec::Espace}));
  // The address was offered, yet the file was not requested: the room is checked before the
  // transfer starts.
  EXPECT_TRUE(file_requests("place.mp4").empty());
  // Exactly 40 bytes are enough, so the limit itself is included.
  c_.service.free_space = [](const fs::path&) { return std::optional<std::uint64_t>(BYTES.size() * 2); };
  EXPECT_EQ(run(item("clip")), ItemState{ItemState::Current});
}

TEST_F(Downloads, AddressesThatAreNotHttpsAreRefused) {
  // By the service's answer, and by a redirect on the way.
  offer("a", "http://127.0.0.1:" + std::to_string(net_.port()) + "/fichiers/x.mp4");
  // An address that is not HTTPS in the answer counts as a service failure; below, the same thing
  // met through a redirect comes out of the transfer and counts as a network failure.
  EXPECT_EQ(run(item("a")), (ItemState{ItemState::Failed, 0.0f, Echec::Serveur}));
  // Really published, so the absence of requests for it shows that the redirect was not followed,
  // not that the file was missing.
  net_.serve("cible.mp4", BYTES);
  offer("b", net_.origin() + "/vers-http/fichiers/cible.mp4");
  EXPECT_EQ(run(item("b")), (ItemState{ItemState::Failed, 0.0f, Echec::Reseau}));
  EXPECT_TRUE(file_requests("cible.mp4").empty());
  // An unknown id is not a request path the service knows.
  EXPECT_EQ(run(item("inconnu")), (ItemState{ItemState::Failed, 0.0f, Echec::Serveur}));
}

TEST(HttpsClient, RedirectsCertificatesAndCaps) {
  Loopback& net = Loopback::get();
  ASSERT_TRUE(net.ok());
  net.serve("redir.bin", BYTES);
  // One request is reused and changed step by step: each check inherits the authority, the time
  // limit and the body cap left by those before it, so their order matters.
  net::Request r;
  r.ca_file = net.ca();
  r.limits.whole = std::chrono::seconds(60);
  struct Row {
    std::string path;
    bool ok;
  };
  // An address /redir/n leads through n + 1 redirects: 9 gives ten, which is still followed, and
  // 10 gives one too many.
  const std::vector<Row> rows = {
      {"/fichiers/redir.bin", true},
      {"/redir/9/fichiers/redir.bin", true},    // ten redirects
      {"/redir/10/fichiers/redir.bin", false},  // eleven
      {"/vers-http/fichiers/redir.bin", false},
      {"/vers-file", false},
      {"/fichiers/absent.bin", false},  // 404
  };
  for (const Row& row : rows) {
    r.url = net.origin() + row.path;
    auto a = net::fetch(r);
    EXPECT_EQ(a.ok(), row.ok) << row.path << (a.ok() ? "" : ": " + a.error());
    if (a.ok()) {
      EXPECT_EQ(a->body, BYTES);
    }
  }
  r.url = net.origin() + "/fichiers/absent.bin";
  EXPECT_EQ(net::fetch(r).error(), "HTTP 404");
  r.url = "http://127.0.0.1:" + std::to_string(net.port()) + "/fichiers/redir.bin";
  EXPECT_EQ(net::fetch(r).error(), "adresse non HTTPS : " + r.url);

  r.url = net.origin() + "/fichiers/redir.bin";
  // 19 bytes allowed for a body of 20 fails; a cap equal to the body's size, tried next, passes.
  r.body_cap = BYTES.size() - 1;
  EXPECT_FALSE(net::fetch(r).ok()) << "a body over its cap";
  r.body_cap = BYTES.size();
  EXPECT_TRUE(net::fetch(r).ok());

  // Without the test's trust anchor the certificate is refused before any request.
  const std::size_t before = net.requests("/fichiers/redir.bin").size();
  // The count taken just before is needed because the earlier checks already asked for this same
  // file.
  r.ca_file.reset();
  EXPECT_FALSE(net::fetch(r).ok());
  EXPECT_EQ(net.requests("/fichiers/redir.bin").size(), before);
}

TEST_F(Downloads, TheListRequestAndItsFailures) {
  const fs::path folder = net_.folder(prefix_);
  std::string one;
  item("un").to_json(one);
  write_file(folder / "liste.json", R"({"contenus": [)" + one + "]}");
  testing_support::LogCapture log(spdlog::level::info);
  // An unset time makes the list due at the next tick, undoing the hour set in SetUp.
  c_.next_list.reset();
  c_.tick();
  EXPECT_TRUE(c_.list_in_flight);
  ASSERT_TRUE(eventually([&] {
    c_.tick();
    return !c_.list_in_flight;
  }));
  EXPECT_EQ(log.count("catalogue : 1 contenus"), 1u);
  ASSERT_EQ(c_.items.size(), 1u);
  const auto asked = net_.requests("/" + prefix_ + "/api/v1/catalogue");
  ASSERT_EQ(asked.size(), 1u);
  // rfind with position 0 tests only the beginning, so the value of the installation parameter is
  // left unchecked.
  EXPECT_EQ(asked[0]["path"].get<std::string>().rfind("/" + prefix_ + "/api/v1/catalogue?installation=", 0), 0u);
  EXPECT_EQ(asked[0]["headers"]["accept"], "application/json");

  // 503: the client's description in the warning, the items kept.
  write_file(folder / "liste.status", "503");
  c_.next_list.reset();
  c_.tick();
  ASSERT_TRUE(eventually([&] {
    c_.tick();
    return !c_.list_in_flight;
  }));
  EXPECT_EQ(log.count("catalogue : liste indisponible (HTTP 503)"), 1u);
  EXPECT_TRUE(c_.list_unavailable);
  EXPECT_EQ(c_.items.size(), 1u);

  // A silent service: the list's time limit ends the request.
  EXPECT_EQ(catalogue::Service{}.list_limit, std::chrono::seconds(20));
  // The presence of this file, empty as it is, makes the service leave the request unanswered.
  write_file(folder / "muet", "");
  c_.service.list_limit = std::chrono::milliseconds(300);
  c_.next_list.reset();
  c_.tick();
  ASSERT_TRUE(eventually([&] {
    c_.tick();
    return !c_.list_in_flight;
  }));
  const auto lines = log.lines();
  // The message may go on after these words, so the last line is searched rather than compared
  // whole.
  EXPECT_NE(lines.back().find("catalogue : liste indisponible (Operation timed out"), std::string::npos) << lines.back();
}

}  // namespace
