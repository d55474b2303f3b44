// Interrupted recordings: the start-up search, the WAV repair, the levels
// recomputed from the sound, the recovery and the offer's three actions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "raw.h"
#include "live/live.h"
#include "project/config.h"
#include "record/leftovers.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

using rec_test::u32_at;

// Checks what becomes of a recording whose program died before finishing it, on files written in a
// temporary folder per test. The search gives stems, and the repair, the levels and the recovery
// work on the files named after them. The crashed helper builds such a set for the two tests that
// recover one, first by calling recover_thread directly, then through a Recorder that must be
// stepped with update until it is Idle. The last test stands apart and filters the pictures of the
// recordings list.
TEST(Leftovers, TheStartUpSearchFindsRawVideosWithoutTheirFinalFileOldestFirst) {
  TempDir dir;
  write_file(dir / "2025-03-05 12-03-07.video.mp4", "x");
  // The final file beside its raw video marks a finished recording, so this stem must not be
  // listed.
  write_file(dir / "2025-03-05 12-03-07.mp4", "x");
  write_file(dir / "2025-03-06 09-00-00.video.mp4", "x");
  write_file(dir / "2025-01-02 10-00-00.video.mp4", "x");
  write_file(dir / "ENREG.VIDEO.MP4", "x");
  write_file(dir / "notes.txt", "x");
  // These bytes are not valid UTF-8: such a name is left out and must not stop the search.
  write_file(dir / std::string("\xff\xfe.video.mp4"), "x");
  // The result holds stems, without .video.mp4. Names start with year, month and day, so order by
  // name is also order by age.
  EXPECT_EQ(record::find_leftovers(dir.path()),
            (std::vector<fs::path>{dir / "2025-01-02 10-00-00", dir / "2025-03-06 09-00-00"}));
  EXPECT_TRUE(record::find_leftovers(dir / "missing").empty());
}

TEST(Leftovers, TheSoundHeaderIsRepairedForTheFilesLength) {
  TempDir dir;
  const auto wav = dir / "a.wav";
  {
    const auto h = record::wav_header(44100, 0);
    std::string bytes(h.begin(), h.end());
    // 1000003 is not a multiple of 4, the size of a 16-bit stereo frame: the last 3 bytes make no
    // whole frame.
    bytes += std::string(1000003, '\1');
    write_file(wav, bytes);
  }
  record::repair_wav(wav);
  std::string got = read_file(wav);
  ASSERT_EQ(got.size(), 44u + 1000003u);
  // Whole frames are counted, so 1000003 becomes 1000000. The field at 4 adds the 36 header bytes
  // that follow it, 1000036. The 3 odd bytes stay in the file.
  EXPECT_EQ(u32_at(got, 40), 1000000u);
  EXPECT_EQ(u32_at(got, 4), 1000036u);
  EXPECT_EQ(u32_at(got, 24), 44100u);
  EXPECT_EQ(got[44], '\1');

  // Under 44 bytes: untouched.
  write_file(wav, "RIFF....");
  record::repair_wav(wav);
  EXPECT_EQ(read_file(wav), "RIFF....");

  // A header saying 0 Hz gets the recorder's rate.
  {
    const auto h = record::wav_header(0, 0);
    write_file(wav, std::string(h.begin(), h.end()) + std::string(8, '\0'));
  }
  record::repair_wav(wav);
  got = read_file(wav);
  EXPECT_EQ(u32_at(got, 24), 48000u);
  EXPECT_EQ(u32_at(got, 40), 8u);
}

TEST(Leftovers, ASparseSoundFilePast4GiBGetsTheLargestDataSize) {
  TempDir dir;
  const auto wav = dir / "big.wav";
  {
    const auto h = record::wav_header(48000, 0);
    write_file(wav, std::string(h.begin(), h.end()));
  }
  // Lengthening by truncate leaves a hole, so the 4 GiB take almost no disk space.
  if (::truncate(wav.c_str(), 44 + (std::int64_t{1} << 32) + 400) != 0) GTEST_SKIP() << "no sparse file here";
  record::repair_wav(wav);
  // Reads the header alone, as loading the whole file would take over 4 GiB of memory.
  std::ifstream in(wav, std::ios::binary);
  std::string head(44, '\0');
  in.read(head.data(), 44);
  // The data is 4294967696 bytes, too many for 32 bits, so the size stops at the last multiple of
  // 4 below 2^32. Adding 36 to it would wrap round to 32, hence the other field stops at
  // 0xFFFFFFFF.
  EXPECT_EQ(u32_at(head, 40), 4294967292u);
  EXPECT_EQ(u32_at(head, 4), 0xFFFFFFFFu);
}

TEST(Leftovers, LevelsMatchAnIndependentComputation) {
  TempDir dir;
  const auto stem = dir / "s";
  rec_test::make_wav(stem, 1.0, 0.7f);
  const auto wav = record::stem_file(stem, "wav");
  const auto levels = record::wav_levels(wav);
  ASSERT_EQ(levels.size(), 50u);
  // python3's wave and math, in double precision.
  const auto script = dir / "levels.py";
  // Two one-pole low-pass filters, at 150 and 2000 Hz, split the sound: lo is the low band, hi -
  // lo the middle, x - hi the rest. The filters keep their state across windows while the sums
  // restart, and the total is the root of the three band energies added up, not the level of x. A
  // change to wav_levels on these points needs the same change here.
  write_file(script, R"(import wave, math, struct, sys
w = wave.open(sys.argv[1], 'rb')
r = w.getframerate()
data = w.readframes(w.getnframes())
n = max(int(r * 0.02), 1)
a = 1 - math.exp(-2 * math.pi * 150 / r)
b = 1 - math.exp(-2 * math.pi * 2000 / r)
lo = hi = sb = sm = st = 0.0
c = 0
for i in range(0, len(data) // 4 * 4, 4):
    left, right = struct.unpack_from('<hh', data, i)
    x = (left / 32768 + right / 32768) / 2
    lo += (x - lo) * a
    hi += (x - hi) * b
    sb += lo * lo; sm += (hi - lo) ** 2; st += (x - hi) ** 2
    c += 1
    if c == n:
        print(math.sqrt((sb + sm + st) / n), math.sqrt(sb / n), math.sqrt(sm / n), math.sqrt(st / n))
        sb = sm = st = 0.0; c = 0
)");
  auto out = platform::run({"python3", script.string(), wav.string()}, std::chrono::seconds(120));
  ASSERT_TRUE(out.ok());
  std::istringstream lines(out->out);
  std::size_t i = 0;
  for (double t, l, m, h; lines >> t >> l >> m >> h; ++i) {
    ASSERT_LT(i, levels.size());
    EXPECT_NEAR(levels[i].total, t, 1e-6) << i;
    EXPECT_NEAR(levels[i].low, l, 1e-6) << i;
    EXPECT_NEAR(levels[i].mid, m, 1e-6) << i;
    EXPECT_NEAR(levels[i].high, h, 1e-6) << i;
  }
  // Without this check, a script printing too few lines, or none, would pass the loop.
  EXPECT_EQ(i, levels.size());
}

TEST(Leftovers, TwentyMillisecondWindowsDropTheLastPartialOne) {
  // 10.015 s is 500.75 windows of 960 frames; the last three quarters of a window are dropped.
  for (const double seconds : {10.0, 10.015}) {
    TempDir dir;
    rec_test::make_wav(dir / "s", seconds);
    EXPECT_EQ(record::wav_levels(dir / "s.wav").size(), 500u) << seconds;
  }
  TempDir dir;
  write_file(dir / "short.wav", "RIFF");
  EXPECT_TRUE(record::wav_levels(dir / "short.wav").empty());
  EXPECT_TRUE(record::wav_levels(dir / "none.wav").empty());
  // A header saying 0 Hz is read at 48000 Hz, not as one window per frame.
  const auto h = record::wav_header(0, 0);
  write_file(dir / "zero.wav", std::string(h.begin(), h.end()) + std::string(4 * 9600, '\0'));
  EXPECT_EQ(record::wav_levels(dir / "zero.wav").size(), 10u);
}

// A recording cut by a crash: the raw video as the killed capture left it,
// the sound with its placeholder header, a snapshot cut mid-value.
fs::path crashed(const TempDir& dir) {
  const fs::path stem = dir / "2025-03-05 12-03-07";
  EXPECT_TRUE(rec_test::make_raw_video(stem, 150, true));
  rec_test::make_wav(stem, 3.0);
  std::string wav = read_file(record::stem_file(stem, "wav"));
  const auto placeholder = record::wav_header(48000, 0);
  // Replaces the 44 header bytes by some that announce no sound; the 3 s of samples stay behind
  // them.
  std::copy(placeholder.begin(), placeholder.end(), wav.begin());
  write_file(record::stem_file(stem, "wav"), wav);
  write_file(record::stem_file(stem, "json.part"), R"({"debut":"05/03/2025 12:03","mesures":[{"t":0.1,"jau)");
  write_file(record::stem_file(stem, "ffmpeg.log"), "");
  return stem;
}

TEST(Leftovers, RecoveringACrashedRecordingGivesItsVideoWithSoundAndReport) {
  TempDir dir;
  const fs::path stem = crashed(dir);
  auto slot = std::make_shared<record::FinishSlot>();
  // Runs on the test's own thread, so the slot is filled before take. With true the outcome is the
  // .png, while recover_offered in the next test ends on the .mp4.
  record::recover_thread(stem, slot, true);
  auto f = slot->take();
  ASSERT_TRUE(f);
  ASSERT_EQ(f->outcome.kind, record::Outcome::Kind::File) << f->outcome.error;
  EXPECT_EQ(f->outcome.file, record::stem_file(stem, "png"));
  EXPECT_FALSE(f->warning);
  const std::string streams = rec_test::probe_streams(record::stem_file(stem, "mp4"));
  EXPECT_NE(streams.find("aac,audio,48000,2"), std::string::npos) << streams;
  auto report = record::read_journal(read_file(record::stem_file(stem, "json")));
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(report->debut, "2025-03-05 12-03-07");  // the snapshot did not parse
  EXPECT_TRUE(report->mesures.empty());
  for (const auto& p : record::raw_files(stem)) EXPECT_FALSE(fs::exists(p)) << p;
}

TEST(Leftovers, TheOffersThreeActions) {
  TempDir dir;
  const fs::path first = crashed(dir);
  const fs::path second = dir / "2025-03-06 09-00-00";
  write_file(record::stem_file(second, "video.mp4"), "x");
  write_file(record::stem_file(second, "wav"), "x");
  record::Recorder rec;
  rec.leftovers = record::find_leftovers(dir.path());
  ASSERT_EQ(rec.leftovers, (std::vector<fs::path>{first, second}));
  EXPECT_EQ(record::offered(rec), first);
  EXPECT_EQ(record::offered_date(first), "2025-03-05 12-03-07");

  // Later: nothing offered again, the files stay.
  {
    record::Recorder r = std::move(rec);
    record::later(r);
    EXPECT_FALSE(record::offered(r));
    EXPECT_TRUE(fs::exists(record::stem_file(first, "video.mp4")));
    rec = std::move(r);
  }
  // Delete: the second's files go and the first is offered next.
  rec.leftovers = {second, first};
  record::delete_offered(rec);
  EXPECT_FALSE(fs::exists(record::stem_file(second, "video.mp4")));
  EXPECT_FALSE(fs::exists(record::stem_file(second, "wav")));
  EXPECT_EQ(record::offered(rec), first);

  // Recover: Finishing, the result through the finish slot, then Idle.
  rec.outcome = record::Outcome::failed("old");
  rec.warning = "old";
  record::recover_offered(rec);
  EXPECT_EQ(rec.state, record::RecState::Finishing);
  EXPECT_TRUE(rec.leftovers.empty());
  EXPECT_TRUE(rec.outcome.is_none());
  EXPECT_FALSE(rec.warning);
  EXPECT_FALSE(record::offered(rec));  // nothing offered while finishing
  live::Live live{project::Config{}};
  // The result is collected by update, so the state stays Finishing until a call that comes after
  // the work is done.
  ASSERT_TRUE(testing_support::eventually([&] {
    record::update(rec, live, record::FrameInput{});
    return rec.state == record::RecState::Idle;
  }, std::chrono::seconds(120)));
  ASSERT_EQ(rec.outcome.kind, record::Outcome::Kind::File) << rec.outcome.error;
  EXPECT_EQ(rec.outcome.file, record::stem_file(first, "mp4"));
}

TEST(RecordingsList, OnlySummaryPicturesOfRecordingsAreListed) {
  TempDir dir;
  // ".png" is a name without extension to std::filesystem, and notes.PNG fails on its case. b.png
  // shows that a date is not required.
  for (const char* n : {"2025-03-05 12-03-07.png", "notes.PNG", "comparaison 1.png", ".png", "a.png.txt", "b.png"})
    write_file(dir / n, "x");
  fs::directory_iterator it(dir.path());
  std::vector<std::string> got;
  while (auto p = record::next_timeline_png(it)) got.push_back(p->filename().string());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"2025-03-05 12-03-07.png", "b.png"}));
}

}  // namespace
