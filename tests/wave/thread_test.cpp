// The analysis thread: cache use, superseded requests, the decode limit, and
// the debug lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "helpers.h"
#include "support/temp_dir.h"
#include "wave/cache.h"
#include "wave/track.h"

namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;

// Runs analysis_thread against a private slot, generation counter and cache folder, and looks at
// what ends up in the slot and on disk. A request first takes a number from raise(), then passes
// it on with the shared slot and counter; a result is published only while its number is still the
// newest. Most tests call the function directly, so the work is finished when it returns, and the
// overlapping cases use real threads that are joined before the slot is read. The last test does
// the same for timeline_wave_thread, with its own slot and busy flag.
struct Rig {
  TempDir dir;
  std::shared_ptr<wave::AnalysisSlot> slot = std::make_shared<wave::AnalysisSlot>();
  std::shared_ptr<std::atomic<std::uint64_t>> gen = std::make_shared<std::atomic<std::uint64_t>>(0);
  wave::Options options;
  Rig() { options.cache_dir = dir / "analyses"; }
  // fetch_add returns the old value, so adding 1 gives this request's own number, starting at 1.
  // Raising it makes the earlier requests outdated.
  std::uint64_t raise() { return gen->fetch_add(1) + 1; }
  // Copies the pointer under the slot's lock. The caller's copy keeps the analysis alive even if a
  // later request replaces it in the slot.
  std::shared_ptr<const wave::TrackAnalysis> held() {
    std::lock_guard l(slot->mutex);
    return slot->value;
  }
};

TEST(AnalysisThread, TwoSongsInARowPublishOnlyTheSecondAndCacheBoth) {
  Rig s;
  const fs::path a = s.dir / "a.wav", b = s.dir / "b.wav";
  ASSERT_TRUE(wave_test::make_audio(a, "0.4*sin(2*PI*100*t)", 12.0));
  ASSERT_TRUE(wave_test::make_audio(b, "0.4*sin(2*PI*3000*t)", 10.0));
  const std::uint64_t g1 = s.raise();
  std::thread t1(wave::analysis_thread, a.string(), s.slot, s.gen, g1, s.options);
  // Raised right after the first thread starts, so song a is outdated while it is still being
  // worked on. Two decodes may run together, so a is still finished and cached but not published.
  const std::uint64_t g2 = s.raise();
  std::thread t2(wave::analysis_thread, b.string(), s.slot, s.gen, g2, s.options);
  t1.join();
  t2.join();
  auto held = s.held();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->path, b.string());
  EXPECT_EQ(held->key, wave::song_key(b));
  // 10 s at 20 ms a frame is 500. Song a would have given 600.
  EXPECT_EQ(held->frames.size(), 500u);
  EXPECT_EQ(held->onset.size(), 500u);
  EXPECT_TRUE(fs::exists(wave::cache_path(wave::song_key(a), s.options.cache_dir)));
  EXPECT_TRUE(fs::exists(wave::cache_path(wave::song_key(b), s.options.cache_dir)));
  // The lookup compares paths: b returns the very object in the slot, and a finds nothing although
  // its cache file exists.
  EXPECT_EQ(wave::shared_analysis(*s.slot, b.string()), held);
  EXPECT_FALSE(wave::shared_analysis(*s.slot, a.string()));
}

TEST(AnalysisThread, CacheHitNeedsNoDecoderAndKeepsTheRequestsPath) {
  Rig s;
  const fs::path a = s.dir / "a.wav";
  ASSERT_TRUE(wave_test::make_audio(a, "0.4*sin(2*PI*100*t)", 2.0));
  wave::analysis_thread(a.string(), s.slot, s.gen, s.raise(), s.options);
  ASSERT_TRUE(s.held());
  const auto first = s.held();
  // The same bytes under another name, and no ffmpeg any more.
  fs::copy_file(a, s.dir / "renamed.wav");
  wave::Options no_ffmpeg = s.options;
  no_ffmpeg.ffmpeg = s.dir / "missing-ffmpeg";
  // The decoder cannot start here, so whatever is published must come from the cache. The key
  // depends on the bytes and not the name, which is why the renamed copy finds the entry.
  wave::analysis_thread((s.dir / "renamed.wav").string(), s.slot, s.gen, s.raise(), no_ffmpeg);
  auto again = s.held();
  ASSERT_TRUE(again);
  // A new object is published even though the content is the same. Its path comes from the
  // request, as the cache file holds none.
  EXPECT_NE(again, first);
  EXPECT_EQ(again->path, (s.dir / "renamed.wav").string());
  EXPECT_EQ(again->frames, first->frames);
  EXPECT_EQ(again->level, first->level);
}

TEST(AnalysisThread, DamagedCacheIsReplaced) {
  Rig s;
  const fs::path a = s.dir / "a.wav";
  ASSERT_TRUE(wave_test::make_audio(a, "0.4*sin(2*PI*100*t)", 1.0));
  const fs::path file = wave::cache_path(wave::song_key(a), s.options.cache_dir);
  // The length is given because the text contains zero bytes and would otherwise end after the
  // first character. The leading 1 is a version the reader rejects.
  testing_support::write_file(file, std::string("\x01\0\0\0garbage", 11));
  wave::analysis_thread(a.string(), s.slot, s.gen, s.raise(), s.options);
  ASSERT_TRUE(s.held());
  auto back = wave::read_cache(wave::song_key(a), s.options.cache_dir);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->frames, s.held()->frames);
}

TEST(AnalysisThread, NothingPublishedWithoutFfmpegOrReadableSong) {
  Rig s;
  const fs::path a = s.dir / "a.wav";
  ASSERT_TRUE(wave_test::make_audio(a, "0.4*sin(2*PI*100*t)", 1.0));
  wave::Options no_ffmpeg = s.options;
  no_ffmpeg.ffmpeg = s.dir / "missing-ffmpeg";
  wave::analysis_thread(a.string(), s.slot, s.gen, s.raise(), no_ffmpeg);
  EXPECT_FALSE(s.held());
  wave::analysis_thread((s.dir / "missing.mp3").string(), s.slot, s.gen, s.raise(), s.options);
  EXPECT_FALSE(s.held());
  // The cache folder is not even created, since nothing is written until a decode has succeeded.
  EXPECT_FALSE(fs::exists(s.options.cache_dir));
}

TEST(AnalysisThread, ReadOnlyCacheStillPublishes) {
  Rig s;
  const fs::path a = s.dir / "a.wav";
  ASSERT_TRUE(wave_test::make_audio(a, "0.4*sin(2*PI*100*t)", 1.0));
  testing_support::write_file(s.dir / "ro", "a file, not a folder");
  wave::Options ro = s.options;
  // The parent is a plain file, so creating the folder fails for root as well, which taking away
  // write permission would not ensure.
  ro.cache_dir = s.dir / "ro" / "analyses";
  // Must exist before the call, because it collects what is logged during its own lifetime.
  wave_test::Warnings warnings;
  wave::analysis_thread(a.string(), s.slot, s.gen, s.raise(), ro);
  auto held = s.held();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->frames.size(), 50u);
  // One warning names the file that could not be kept.
  const auto lines = warnings.lines();
  ASSERT_EQ(lines.size(), 1u);
  const std::string file = wave::cache_path(wave::song_key(a), ro.cache_dir).string();
  // rfind with position 0 tests for a prefix. The reason after the colon comes from the system and
  // is left unchecked.
  EXPECT_EQ(lines[0].rfind("analyse du morceau non gardée en cache (" + file + ") : ", 0), 0u) << lines[0];
}

TEST(AnalysisThread, SupersededRequestsQueueInsteadOfPilingUpDecoders) {
  Rig s;
  const fs::path a = s.dir / "a.wav";
  ASSERT_TRUE(wave_test::make_audio(a, "0.4*sin(2*PI*100*t)", 1.0));
  // A slow "ffmpeg" that counts its starts.
  const fs::path log = s.dir / "starts";
  const fs::path fake = s.dir / "slow-ffmpeg";
  // Each start appends one x, then holds its decoding place for a second before the real ffmpeg
  // takes over with the same arguments.
  testing_support::write_file(fake, "#!/bin/sh\necho x >> '" + log.string() + "'\nsleep 1\nexec ffmpeg \"$@\"\n");
  fs::permissions(fake, fs::perms::owner_all);
  wave::Options slow = s.options;
  slow.ffmpeg = fake;

  std::atomic<bool> watching{true};
  std::atomic<int> most{0};
  std::thread watch([&] {
    while (watching) {
      int now = wave::decodes_running();
      int m = most.load();
      // Raises the maximum without a lock. When the exchange fails it reloads m, so the loop ends
      // once the value is stored or a larger one is already there.
      while (now > m && !most.compare_exchange_weak(m, now)) {
      }
      // Sampling every 5 ms is enough, because each decode lasts at least a second.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::vector<std::thread> threads;
  std::vector<std::string> paths;
  for (int i = 0; i < 6; ++i) {
    paths.push_back((s.dir / ("song" + std::to_string(i) + ".wav")).string());
    fs::copy_file(a, paths.back());
    // raise() and the path are evaluated here, on the calling thread, so the numbers follow the
    // loop order. std::thread copies the string, so growing the vector later does no harm.
    threads.emplace_back(wave::analysis_thread, paths.back(), s.slot, s.gen, s.raise(), slow);
    // Six starts 80 ms apart take about half a second, less than the script's sleep. The first two
    // are thus still decoding when the last request arrives, and nothing is cached yet for these
    // identical copies.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
  }
  for (auto& t : threads) t.join();
  // Cleared after the workers are joined, so the watcher covers their whole run.
  watching = false;
  watch.join();
  EXPECT_LE(most.load(), 2);
  EXPECT_EQ(wave::decodes_running(), 0);
  // The first two started at once; the three superseded while waiting gave
  // up; the newest waited for a turn.
  const std::string starts = testing_support::read_file(log);
  // Two started at once plus the newest makes three. Without the limit there would be six.
  EXPECT_EQ(std::count(starts.begin(), starts.end(), 'x'), 3);
  auto held = s.held();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->path, paths.back());
}

TEST(AnalysisThread, DebugLinesForFreshAnalysesOnly) {
  Rig s;
  const fs::path p = s.dir / "three.wav";
  ASSERT_TRUE(wave_test::make_audio(
      p, "if(lt(t\\,10)\\,0.5*sin(2*PI*80*t)\\,if(lt(t\\,20)\\,0.3*sin(2*PI*1000*t)\\,0.2*sin(2*PI*6000*t)))", 30.0));
  ::setenv("TIRLUNE_DEBUG_RUPT", "", 1);
  testing::internal::CaptureStderr();
  wave::analysis_thread(p.string(), s.slot, s.gen, s.raise(), s.options);
  const std::string fresh = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  wave::analysis_thread(p.string(), s.slot, s.gen, s.raise(), s.options);
  const std::string cached = testing::internal::GetCapturedStderr();
  ::unsetenv("TIRLUNE_DEBUG_RUPT");
  // The assertions come after the variable has been removed; an early return before that would
  // leave it set for later tests.
  ASSERT_TRUE(s.held());
  // The pointer returned by held() is gone after this line. The reference stays valid because the
  // slot still owns the analysis and nothing publishes again.
  const auto& c = s.held()->candidates;
  ASSERT_FALSE(c.empty());
  const auto lines = static_cast<std::size_t>(std::count(fresh.begin(), fresh.end(), '\n'));
  // One line per candidate, 15 at most. The type is spelled out because 15 alone is an int and
  // std::min needs both arguments to match.
  EXPECT_EQ(lines, std::min<std::size_t>(15, c.size()));
  char first[64];
  // The strongest candidate is printed first, its frame turned into seconds at 20 ms a frame:
  // frame 500 would read 10.0s.
  std::snprintf(first, sizeof first, "rupture candidate %.1fs %.2f\n", c[0].frame * 0.02, double(c[0].strength));
  EXPECT_EQ(fresh.rfind(first, 0), 0u) << fresh;
  // The second run finds the song in the cache and prints nothing.
  EXPECT_EQ(cached, "");
}

TEST(DetailThread, DividesByTheSongLevelAndLowersBusy) {
  TempDir dir;
  const fs::path a = dir / "a.wav";
  ASSERT_TRUE(wave_test::make_audio(a, "0.4*sin(2*PI*1000*t)", 2.0));
  // The undivided reference. It uses the same start and hop as the call below, so frame 50 covers
  // the same samples in both.
  auto full = wave::decode_mono(a.string(), 0.0f, std::nullopt, 0.01f);
  ASSERT_TRUE(full);
  auto slot = std::make_shared<wave::DetailSlot>();
  auto busy = std::make_shared<std::atomic<bool>>(true);
  // Runs on this thread, so the slot can be read afterwards without its lock. The last argument is
  // the song level: dividing by 0.5 doubles the values.
  wave::timeline_wave_thread(a.string(), slot, busy, 0.0f, 1.0f, 0.01f, 0.5f);
  EXPECT_FALSE(busy->load());
  ASSERT_TRUE(slot->value);
  EXPECT_EQ(slot->value->frames.size(), 100u);
  EXPECT_FLOAT_EQ(slot->value->frames[50].total, full->frames[50].total / 0.5f);
  EXPECT_EQ(slot->value->hop, 0.01f);
  // A failed decoding keeps what the slot held and still lowers the flag.
  busy->store(true);
  const auto before = slot->value;
  wave::timeline_wave_thread((dir / "missing.mp3").string(), slot, busy, 0.0f, 1.0f, 0.01f, 0.0f);
  EXPECT_FALSE(busy->load());
  // Pointer equality shows that the earlier result itself was left in place, not replaced by an
  // equal copy.
  EXPECT_EQ(slot->value, before);
}

}  // namespace
