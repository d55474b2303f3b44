// Fingerprints of local files and preview files of the catalogue.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/sha256.h"
#include "catalogue/workers.h"
#include "loopback.h"
#include "platform/process.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using catalogue::Catalogue;
using catalogue_testing::Loopback;
using testing_support::eventually;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Drives the hashing of local files and the fetching of preview files frame by frame, on a
// catalogue kept in a temporary directory with its list fetch put an hour away. A call to
// fingerprint() or request_preview() returns at once, with the answer if it is known and otherwise
// with nothing while a thread works. Results come in through tick(), so settle() and wait_for()
// tick and ask again until there is an outcome. reload() plays the part of a new run: the
// catalogue is loaded again from what was stored on disk.
struct Files {
  TempDir dir;
  Catalogue c;
  explicit Files(catalogue::Service s = {}) {
    c = Catalogue::load(catalogue::Places::below(dir.path()), std::move(s), dir.path() / "kelvaro.json");
    c.next_list = c.now() + std::chrono::hours(1);
  }
  // Runs frames until the path's digest is known (or known to be unknowable).
  std::optional<std::string> settle(const std::string& path) {
    std::optional<std::string> d;
    EXPECT_TRUE(eventually([&] {
      c.tick();
      // Asked before looking at hashing: the first call is what puts the path there. Testing first
      // would find the path absent and end the wait before any hash had begun.
      d = c.fingerprint(path);
      return !c.hashing.contains(path);
    }));
    return c.fingerprint(path);
  }
  void reload() {
    // Copied out first, since the catalogue that holds it is replaced by the next statement.
    catalogue::Service s = c.service;
    c = Catalogue::load(c.places, std::move(s), dir.path() / "kelvaro.json");
    c.next_list = c.now() + std::chrono::hours(1);
  }
};

// A second opinion from the system's tool, so that an error in the catalogue's own SHA-256 cannot
// agree with itself. The digest is the first 64 characters of the output; a failed run gives an
// empty text, which matches no digest.
std::string sha256sum(const fs::path& p) {
  auto r = platform::run({"/usr/bin/sha256sum", p.string()}, std::chrono::seconds(60));
  EXPECT_TRUE(r.ok() && r->exit_code == 0);
  return r.ok() ? r->out.substr(0, 64) : "";
}

TEST(CatalogueFingerprints, HashedOnceStoredAndTrustedWhileTheFileIsUnchanged) {
  Files f;
  const fs::path p = f.dir.path() / "video.mp4";
  std::string bytes(3 << 20, '\0');
  // The i / 4096 term shifts the pattern from one 4 KiB block to the next, so a block skipped or
  // read twice would change the digest.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
  write_file(p, bytes);
  // Five hours back, so that the two hours added later still give a time in the past.
  fs::last_write_time(p, fs::last_write_time(p) - std::chrono::hours(5));

  // Two calls in one frame start one thread.
  EXPECT_FALSE(f.c.fingerprint(p.string()).has_value());
  EXPECT_FALSE(f.c.fingerprint(p.string()).has_value());
  EXPECT_EQ(f.c.hash_running, 1u);
  EXPECT_TRUE(f.c.hash_waiting.empty());
  const auto digest = f.settle(p.string());
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(*digest, sha256sum(p));
  // Nothing here asks for a save: the store is already written by the time the digest is known.
  ASSERT_TRUE(fs::exists(f.c.places.fingerprints_path()));
  const auto stored = catalogue::read_fingerprints_text(read_file(f.c.places.fingerprints_path()));
  ASSERT_TRUE(stored.ok());
  ASSERT_TRUE(stored->contains(p.string()));
  EXPECT_EQ(stored->at(p.string()).taille, bytes.size());
  const auto first_time = stored->at(p.string()).modifie;

  // The next run trusts the cache: no thread.
  f.reload();
  EXPECT_EQ(f.c.fingerprint(p.string()), digest);
  EXPECT_TRUE(f.c.hashing.empty());

  // A touched file is hashed again: same digest, the new time stored.
  fs::last_write_time(p, fs::last_write_time(p) + std::chrono::hours(2));
  f.reload();
  // Size and content are the same as before; the new time alone is enough for the stored digest
  // not to be returned.
  EXPECT_FALSE(f.c.fingerprint(p.string()).has_value());
  EXPECT_EQ(f.settle(p.string()), digest);
  const auto again = catalogue::read_fingerprints_text(read_file(f.c.places.fingerprints_path()));
  ASSERT_TRUE(again.ok());
  // Two hours are 7200, so the stored time counts in seconds.
  EXPECT_EQ(again->at(p.string()).modifie, first_time + 7200);

  // A file that cannot be read gets no fingerprint for the rest of the run.
  const std::string missing = (f.dir.path() / "absent.mp4").string();
  EXPECT_FALSE(f.settle(missing).has_value());
  EXPECT_FALSE(f.c.fingerprint(missing).has_value());
  // The call just above has not started another attempt for the unreadable file.
  EXPECT_TRUE(f.c.hashing.empty());
}

TEST(CatalogueFingerprints, DeletedFilesArePrunedAtTheNextWrite) {
  Files f;
  const fs::path a = f.dir.path() / "a.mp4", b = f.dir.path() / "b.mp4";
  write_file(a, "aaa");
  write_file(b, "bbb");
  f.c.fingerprint(a.string());
  f.c.fingerprint(b.string());
  f.settle(a.string());
  f.settle(b.string());
  // Removing the file does not touch the store; its entry stays there until another digest makes
  // the catalogue write.
  fs::remove(a);
  const fs::path c = f.dir.path() / "c.mp4";
  write_file(c, "ccc");
  f.settle(c.string());  // a change: the file is written again, without the deleted one
  const auto stored = catalogue::read_fingerprints_text(read_file(f.c.places.fingerprints_path()));
  ASSERT_TRUE(stored.ok());
  EXPECT_FALSE(stored->contains(a.string()));
  EXPECT_TRUE(stored->contains(b.string()));
  EXPECT_TRUE(stored->contains(c.string()));
}

TEST(CatalogueFingerprints, AtMostTwoHashesAtOnceInTheOrderAsked) {
  Files f;
  std::vector<std::string> paths;
  for (int i = 0; i < 5; ++i) {
    paths.push_back((f.dir.path() / ("f" + std::to_string(i))).string());
    // Lengths from 1000 to 1004 give five different digests, so a result filed under the wrong
    // path would show at the end.
    write_file(paths.back(), std::string(1000 + i, 'x'));
    f.c.fingerprint(paths.back());
  }
  // No tick has run yet, so the numbers are exact: paths 0 and 1 are being hashed and 2 to 4 wait
  // in that order.
  EXPECT_EQ(f.c.hash_running, 2u);
  ASSERT_EQ(f.c.hash_waiting.size(), 3u);
  EXPECT_EQ(f.c.hash_waiting.front(), paths[2]);
  EXPECT_TRUE(eventually([&] {
    f.c.tick();
    EXPECT_LE(f.c.hash_running, 2u);
    return f.c.hashing.empty();
  }));
  for (const std::string& p : paths) EXPECT_EQ(f.c.fingerprint(p), sha256sum(p));
}

TEST(CatalogueFingerprints, ItemForFile) {
  Files f;
  const fs::path p = f.dir.path() / "x.glb";
  write_file(p, "glb bytes");
  catalogue::Contenu a, b;
  a.id = "a";
  a.sha256 = std::string(64, '0');
  b.id = "b";
  b.sha256 = catalogue::sha256_hex("glb bytes");
  f.c.items = {a, b};
  // Null also means that the digest is not known yet, not just that no item has this file; the
  // same question succeeds once settle() is done.
  EXPECT_EQ(f.c.item_for_file(p.string()), nullptr);
  f.settle(p.string());
  const catalogue::Contenu* found = f.c.item_for_file(p.string());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->id, "b");
}

class Previews : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(net_.ok());
    catalogue::Service s;
    s.ca_file = net_.ca();
    // Built here and not as a plain member, because the service must already carry the certificate
    // authority when the catalogue is loaded.
    f_ = std::make_unique<Files>(std::move(s));
  }
  std::optional<std::string> wait_for(const std::string& url, const std::string& stem) {
    std::optional<std::string> got;
    EXPECT_TRUE(eventually([&] {
      f_->c.tick();
      got = f_->c.request_preview(url, "vignettes", stem, "jpg");
      // Stops on a path or on one more failure than failed_before_. Without the second condition,
      // an address that fails would keep the wait going until it gave up.
      return got || f_->c.preview_failed.size() > failed_before_;
    }));
    return got;
  }
  Loopback& net_ = Loopback::get();
  std::unique_ptr<Files> f_;
  // Failures already known when a wait begins. After a first failure a test must bring it up to
  // date, or the next wait_for() ends on its first frame, whatever its own download does.
  std::size_t failed_before_ = 0;
};

TEST_F(Previews, FetchedOnceFailuresNotRetriedDeletedOnesFetchedAgain) {
  Catalogue& c = f_->c;
  const std::string url = net_.serve("vignette-a.jpg", "JPEG bytes");
  const auto path = wait_for(url, "a");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, c.places.catalogue.string() + "/vignettes/a.jpg");
  EXPECT_EQ(read_file(*path), "JPEG bytes");
  EXPECT_FALSE(fs::exists(*path + ".part"));
  // With the file in place the path comes back at once, and the count below stays at one request.
  EXPECT_EQ(c.request_preview(url, "vignettes", "a", "jpg"), path);
  EXPECT_EQ(net_.requests("/fichiers/vignette-a.jpg").size(), 1u);

  // Two stems of one item are two files.
  const auto small = wait_for(net_.serve("vignette-a-petite.jpg", "small"), "a-petite");
  ASSERT_TRUE(small.has_value());
  EXPECT_NE(*small, *path);

  // Deleted while running: fetched again at the next request.
  fs::remove(*path);
  EXPECT_EQ(wait_for(url, "a"), path);
  EXPECT_EQ(net_.requests("/fichiers/vignette-a.jpg").size(), 2u);

  // A failure (404) is not tried again during the run.
  const std::string missing = net_.origin() + "/fichiers/vignette-absente.jpg";
  EXPECT_FALSE(wait_for(missing, "b").has_value());
  EXPECT_TRUE(c.preview_failed.contains(c.places.catalogue.string() + "/vignettes/b.jpg"));
  // One more frame, then the same question: neither may put the failed preview back among the
  // pending ones or reach the service.
  c.tick();
  EXPECT_FALSE(c.request_preview(missing, "vignettes", "b", "jpg").has_value());
  EXPECT_TRUE(c.preview_pending.empty());
  EXPECT_EQ(net_.requests("/fichiers/vignette-absente.jpg").size(), 1u);

  // A redirect to a file address is never followed.
  failed_before_ = c.preview_failed.size();
  EXPECT_FALSE(wait_for(net_.origin() + "/vers-file", "c").has_value());
  EXPECT_FALSE(fs::exists(c.places.catalogue / "vignettes" / "c.jpg"));
}

TEST_F(Previews, AtMostFourDownloadsAtOnce) {
  Catalogue& c = f_->c;
  std::vector<std::string> urls;
  for (int i = 0; i < 6; ++i) {
    urls.push_back(net_.serve("multi-" + std::to_string(i) + ".jpg", "p" + std::to_string(i)));
    EXPECT_FALSE(c.request_preview(urls.back(), "apercus", "m" + std::to_string(i), "mp4").has_value());
  }
  // Six are asked for before any tick: four run, two wait, and pending counts both kinds until
  // they end.
  EXPECT_EQ(c.preview_running, 4u);
  EXPECT_EQ(c.preview_waiting.size(), 2u);
  EXPECT_EQ(c.preview_pending.size(), 6u);
  EXPECT_TRUE(eventually([&] {
    c.tick();
    EXPECT_LE(c.preview_running, 4u);
    return c.preview_pending.empty();
  }));
  // Each file holds its own number, so bytes written under another download's name would be
  // noticed.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(read_file(c.places.catalogue / "apercus" / ("m" + std::to_string(i) + ".mp4")), "p" + std::to_string(i));
}

}  // namespace
