// File playback driven by a simulated device clock: the test calls the
// output callback buffer by buffer, and a small stand-in for the engine
// thread carries out seeks and loop continuations between buffers.
#include "audio/playback.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#include "media/ffmpeg_path.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A 45 s stereo chirp (no two instants alike), made once for the suite.
class Media {
public:
  // A function-local static: the files are made on first use, shared by the tests that follow and
  // removed when the process ends.
  static Media& get() {
    static Media m;
    return m;
  }
  fs::path chirp;
  fs::path short_wav;
  fs::path folder() const { return dir_.path(); }

private:
  Media() {
    chirp = dir_ / "chirp.wav";
    short_wav = dir_ / "court.wav";
    // The left phase (100+20t)t gives a frequency of 100+40t Hz, from 100 Hz up to 1900 Hz at 45
    // s. The right channel follows another curve, so swapped channels are noticed as well as a
    // wrong position.
    make(chirp, "aevalsrc=exprs='0.4*sin(2*PI*(100+20*t)*t)|0.3*sin(2*PI*(150+25*t)*t)':s=48000:d=45");
    make(short_wav, "aevalsrc=exprs='0.4*sin(2*PI*300*t)|0.4*sin(2*PI*500*t)':s=48000:d=1");
  }
  static void make(const fs::path& out, const std::string& graph) {
    // Float PCM stores the samples without rounding them to integers. The "file:" prefix keeps
    // ffmpeg from reading the path as a protocol.
    auto r = platform::run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", graph, "-c:a", "pcm_f32le",
                            "file:" + out.string()},
                           60s);
    // Does not stop the program: the tests that need the file then fail on their own comparisons.
    if (!r || r->exit_code != 0) ADD_FAILURE() << "fixture " << out << (r ? r->err : r.error());
  }
  testing_support::TempDir dir_;
};

// The reference decode: what ffmpeg gives from exactly `start` seconds.
std::vector<float> reference(const fs::path& file, double start, double seconds, std::uint32_t rate) {
  // Uses the same arguments as the player but collects the whole output in one go, without ring,
  // reader thread or callback. On failure the result is empty, which expect_same reports as too
  // short.
  auto r = platform::run(audio::decoder_args("ffmpeg", file, start, seconds, rate), 60s);
  std::vector<float> v;
  if (!r) return v;
  // Four bytes a sample; an incomplete sample at the end is dropped by the division.
  v.resize(r->out.size() / 4);
  std::memcpy(v.data(), r->out.data(), v.size() * 4);
  return v;
}

struct Device {
  std::shared_ptr<audio::Transport> tr = std::make_shared<audio::Transport>();
  std::shared_ptr<audio::Tap> tap = std::make_shared<audio::Tap>();
  std::shared_ptr<audio::Playback> pb = std::make_shared<audio::Playback>();
  std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>>(false);
  // Built from the four shared objects above, so the tests see at once what the callback changes
  // in them.
  audio::Output out;
  // Resetting it stops the reader thread's deliveries to the ring.
  std::optional<audio::Decoder> dec;
  fs::path file;
  std::uint32_t rate;
  // Interleaved left and right, so frame k begins at index 2k.
  std::vector<float> played;           // every stereo frame the device got
  std::vector<double> continued;       // loop continuation times the engine saw
  std::vector<double> seeks;           // seek requests the engine carried out

  explicit Device(fs::path f, std::uint32_t r = 48000) : file(std::move(f)), rate(r) {
    out = {tr, tap, pb, live, 2};
    tr->rate = r;
    tap->rate = r;
  }
  // Starts afresh at s seconds: the last argument is true here and false for a loop continuation.
  // After a seek the position becomes s times the rate.
  void open(double s) {
    auto d = audio::spawn_decoder(file, s, rate, pb, true);
    // A failed ASSERT leaves this function but not the calling test; dec then keeps its former
    // value.
    ASSERT_TRUE(d) << d.error();
    dec = std::move(*d);
  }
  // Runs the pre-decode to completion on the test's thread, so the loop audio is ready, or known
  // to be absent, on return.
  void predecode(double start, double end) {
    std::uint64_t q;
    {
      std::lock_guard lock(pb->mutex);
      pb->loop_audio.reset();
      // A new request number, taken under the lock together with clearing the old audio, makes
      // results of earlier requests outdated.
      q = ++pb->loop_request;
    }
    tr->loop_start.store(start);
    tr->loop_end.store(end);
    // The loop end comes before the loop start in this call.
    audio::loop_predecode(file, pb, end, start, q, rate);
  }
  // Counts samples, two for each stereo frame.
  std::size_t ring_size() {
    std::lock_guard lock(pb->mutex);
    return pb->ring.size();
  }
  // A device that never underruns: wait until the decoder has delivered.
  void wait_ring(std::size_t n) {
    // The wait has a deadline so that a dead decoder is reported as a failure instead of blocking
    // the suite.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
      {
        std::lock_guard lock(pb->mutex);
        // Also returns once the decoder has finished: near the end of the file fewer than n
        // samples may remain, and no more will come.
        if (pb->ring.size() >= n || pb->finished) return;
      }
      // Sleeps outside the lock's scope, so the reader thread can get in and push.
      std::this_thread::sleep_for(1ms);
    }
    ADD_FAILURE() << "the decoder delivered nothing";
  }
  // What the engine thread does every turn for seeks and loop continuations.
  void engine() {
    // The exchange takes the request and clears it in one step, so a seek is carried out once.
    if (auto s = tr->seek.exchange(std::nullopt)) {
      seeks.push_back(*s);
      // The old decoder goes before the new one is opened, so two readers do not feed the ring
      // together.
      dec.reset();
      open(*s);
      tr->ended = false;
    }
    std::optional<double> c;
    {
      std::lock_guard lock(pb->mutex);
      // Taken and cleared under the lock, which is released before the new decoder is spawned.
      c = std::exchange(pb->continue_at, std::nullopt);
    }
    if (c) {
      continued.push_back(*c);
      dec.reset();
      // With false the audio already lined up stays and the new decoder's samples follow it; the
      // loop tests check that the join is seamless.
      auto d = audio::spawn_decoder(file, *c, rate, pb, false);
      ASSERT_TRUE(d);
      dec = std::move(*d);
    }
  }
  // One device buffer, 480 frames or 10 ms at 48 kHz by default, followed by one engine turn. Pass
  // wait = false where the ring is not expected to fill, as with a killed decoder.
  void tick(std::size_t frames = 480, bool wait = true) {
    if (wait && tr->playing) wait_ring(frames * 2);
    // Prefilled with a value far outside the audio range, so a sample the callback leaves
    // unwritten shows up in the comparisons.
    std::vector<float> buf(frames * 2, -7.0f);
    audio::output_callback_f32(out, buf.data(), buf.size());
    played.insert(played.end(), buf.begin(), buf.end());
    // Runs after the callback, so a seek or continuation requested in this buffer is served before
    // the next one.
    engine();
  }
};

// Both from and n count samples, not frames, which is why callers multiply frame counts by two.
void expect_same(const std::vector<float>& got, std::size_t from, const std::vector<float>& ref, std::size_t n,
                 const char* what) {
  // The size checks must end the function, because the loop below indexes both vectors without
  // further tests.
  ASSERT_GE(got.size(), from + n) << what;
  ASSERT_GE(ref.size(), n) << what;
  std::size_t bad = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // All differences beyond the tolerance are counted, but just the first five are printed.
    if (std::fabs(got[from + i] - ref[i]) > 1e-6f && bad++ < 5) {
      ADD_FAILURE() << what << ": sample " << i << " " << got[from + i] << " vs " << ref[i];
    }
  }
  EXPECT_EQ(bad, 0u) << what;
}

TEST(Playback, PlaysFromStartTimeAndPausesToSilence) {
  Device d(Media::get().chirp);
  d.open(5.0);
  d.tr->playing = true;
  // 50 buffers of 480 frames make 24000 frames, half a second.
  for (int i = 0; i < 50; ++i) d.tick();
  expect_same(d.played, 0, reference(d.file, 5.0, 0.5, 48000), 2 * 24000, "play");
  // The position is kept in frames at the device rate: 240000 + 24000 = 264000.
  EXPECT_EQ(d.tr->position.load(), 5.0 * 48000 + 24000);
  EXPECT_TRUE(d.live->load());
  // The tap advances by one for each frame played.
  EXPECT_EQ(d.tap->pushed, 24000u);

  d.tr->playing = false;
  const double at = d.tr->position.load();
  d.played.clear();
  // While paused the tap is still fed, with silence: 5 times 480 adds the 2400 frames counted
  // below.
  for (int i = 0; i < 5; ++i) d.tick(480, false);
  for (float v : d.played) ASSERT_EQ(v, 0.0f);
  float newest[480];
  d.tap->newest(480, newest);
  for (float v : newest) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(d.tr->position.load(), at);
  EXPECT_EQ(d.tap->pushed, 24000u + 2400u);
  ASSERT_TRUE(d.tap->last_feed.has_value());

  // A seek while paused moves the position all the same.
  d.tr->seek.store(20.0);
  // Called by hand so that the seek is served before the next buffer rather than after it.
  d.engine();
  d.tick(480, false);
  // The callback publishes the new position even though nothing plays.
  EXPECT_EQ(d.tr->position.load(), 20.0 * 48000);
  d.tr->playing = true;
  d.played.clear();
  for (int i = 0; i < 10; ++i) d.tick();
  expect_same(d.played, 0, reference(d.file, 20.0, 0.1, 48000), 2 * 4800, "after paused seek");
}

TEST(Playback, SeekEmptiesRingAndNewPositionArrives) {
  Device d(Media::get().chirp);
  d.open(5.0);
  d.tr->playing = true;
  for (int i = 0; i < 20; ++i) d.tick();
  // 100000 samples are 50000 frames, over a second of old audio that would be heard if the seek
  // left it in the ring.
  d.wait_ring(100000);  // plenty buffered ahead
  d.tr->seek.store(20.0);
  d.engine();
  {
    std::lock_guard lock(d.pb->mutex);
    // After the seek the position is only pending; the next callback is what makes it visible in
    // the transport.
    ASSERT_TRUE(d.pb->pending_position.has_value());
    EXPECT_EQ(*d.pb->pending_position, 20.0 * 48000);
  }
  d.played.clear();
  d.tick();
  // One buffer takes over the pending position and plays 480 frames on from it.
  EXPECT_EQ(d.tr->position.load(), 20.0 * 48000 + 480);
  for (int i = 0; i < 9; ++i) d.tick();
  expect_same(d.played, 0, reference(d.file, 20.0, 0.1, 48000), 2 * 4800, "after seek");
}

TEST(Playback, EndOfFileStopsAndEnds) {
  Device d(Media::get().chirp);
  d.open(44.5);
  d.tr->playing = true;
  // Half a second is left, 50 buffers; the ten spare ones leave room for the end to be noticed.
  for (int i = 0; i < 60 && d.tr->playing; ++i) d.tick();
  EXPECT_FALSE(d.tr->playing.load());
  EXPECT_TRUE(d.tr->ended.load());
  // Exactly the length of the file, 2160000 frames: silence after the last sample does not move
  // the position.
  EXPECT_EQ(d.tr->position.load(), 45.0 * 48000);
  expect_same(d.played, 0, reference(d.file, 44.5, 0.5, 48000), 2 * 24000, "tail");
}

TEST(Playback, SeamlessLoopContinuesAtLoopStart) {
  Device d(Media::get().chirp);
  d.open(38.0);
  d.predecode(30.0, 40.0);
  {
    std::lock_guard lock(d.pb->mutex);
    ASSERT_TRUE(d.pb->loop_audio.has_value());
    EXPECT_EQ(d.pb->loop_audio->size(), 2u * 96000u);  // two seconds from 30 s
    EXPECT_EQ(d.pb->loop_audio_start, 30.0 * 48000);
  }
  d.tr->playing = true;
  // Becomes the first frame of the buffer in which the position went backwards, that is, where the
  // loop jumped.
  std::size_t jump = 0;
  double last = d.tr->position.load();
  // Seven seconds: two up to the loop end at 40 s, then five from 30 s on.
  for (int i = 0; i < 700; ++i) {
    d.tick();
    const double p = d.tr->position.load();
    if (p < last && !jump) jump = d.played.size() / 2 - 480;
    last = p;
  }
  ASSERT_GT(jump, 0u);
  // The jump falls in the buffer that reaches the loop end: every frame
  // before 40 s plays, and the frame after the last one is 30 s.
  const std::size_t before = 2 * 48000;
  const std::vector<float> head = reference(d.file, 38.0, 2.0, 48000);
  expect_same(d.played, 0, head, 2 * before, "before the loop end");
  const std::vector<float> ref = reference(d.file, 30.0, 3.0, 48000);
  // Three seconds from 30 s run past the two pre-decoded ones, so the join with the resumed
  // decoder at 32 s is compared too.
  expect_same(d.played, 2 * before, ref, 2 * 144000, "after the jump");
  ASSERT_EQ(d.continued.size(), 1u);
  EXPECT_EQ(d.continued[0], 32.0);  // the decoder resumes right after the pre-decoded seconds
  // The loop was made by continuation alone, without falling back to a seek.
  EXPECT_TRUE(d.seeks.empty());
  EXPECT_FALSE(d.tr->ended.load());
}

TEST(Playback, OneSecondLoopTurnsOnPreDecodedAudio) {
  Device d(Media::get().chirp);
  d.open(10.5);
  d.predecode(10.0, 11.0);
  d.tr->playing = true;
  // Half a second to the loop end at 11 s, then three turns of one second: 0.5 + 3 = 3.5 s.
  for (int i = 0; i < 350; ++i) d.tick();  // 3.5 s: three turns
  const std::vector<float> turn = reference(d.file, 10.0, 1.0, 48000);
  const std::size_t first = 24000;  // 10.5 s to the loop end
  const std::size_t len = 48000;    // a turn lasts exactly the loop, frame for frame
  for (std::size_t k = 0; k < 3; ++k) {
    // Turn k starts at frame 24000 + 48000k; one frame gained or lost in a turn would shift the
    // next and fail here.
    expect_same(d.played, 2 * (first + k * len), turn, 2 * len, "turn");
  }
  // A fourth jump may fall right at the end of the last buffer, so the count is a minimum.
  EXPECT_GE(d.continued.size(), 3u);
  // The pre-decoded second covers the whole loop, so the decoder would resume at 10 + 1 = 11 s,
  // the loop end itself.
  for (double c : d.continued) EXPECT_EQ(c, 11.0);
  EXPECT_TRUE(d.seeks.empty());
}

TEST(Playback, LoopPastEndOfFileJumpsInsteadOfEnding) {
  Device d(Media::get().chirp);
  d.open(44.5);
  // The loop end lies five seconds past the end of the 45 s file, so playback cannot reach it and
  // must turn at the last sample.
  d.predecode(44.0, 50.0);
  {
    std::lock_guard lock(d.pb->mutex);
    ASSERT_TRUE(d.pb->loop_audio.has_value());
    EXPECT_EQ(d.pb->loop_audio->size(), 2u * 48000u);  // only one second exists
  }
  d.tr->playing = true;
  for (int i = 0; i < 200; ++i) d.tick();
  EXPECT_TRUE(d.tr->playing.load());
  EXPECT_FALSE(d.tr->ended.load());
  const std::vector<float> ref = reference(d.file, 44.0, 1.0, 48000);
  // The jump comes after half a second, 24000 frames, when the file runs out.
  expect_same(d.played, 2 * 24000, ref, 2 * 48000, "after the end-of-file jump");
  EXPECT_FALSE(d.continued.empty());
}

TEST(Playback, LoopWithoutPreDecodeFallsBackToSeek) {
  Device d(Media::get().chirp);
  d.open(39.5);
  // Sets the loop bounds directly, without predecode(), so there is no loop audio to jump to.
  d.tr->loop_start.store(30.0);
  d.tr->loop_end.store(40.0);
  d.tr->playing = true;
  for (int i = 0; i < 120; ++i) d.tick();
  ASSERT_EQ(d.seeks.size(), 1u);
  EXPECT_EQ(d.seeks[0], 30.0);
  EXPECT_TRUE(d.continued.empty());
  // The rest of the jumping buffer is silent, then the seek target plays.
  const std::size_t before = 24000 - 1;
  // Steps over the frames that are zero on both channels, starting just before the loop end, to
  // find where the new audio begins.
  std::size_t first = before;
  while (first < d.played.size() / 2 && d.played[2 * first] == 0.0f && d.played[2 * first + 1] == 0.0f) ++first;
  // The gap may be no longer than one device buffer.
  EXPECT_LE(first - before, 480u);
  const std::vector<float> ref = reference(d.file, 30.0, 0.5, 48000);
  expect_same(d.played, 2 * first, ref, 2 * 24000, "after the fallback seek");
  EXPECT_GE(d.tr->position.load(), 30.0 * 48000);
}

TEST(Playback, PositionBeforeLoopPlaysIntoIt) {
  Device d(Media::get().chirp);
  d.open(29.5);
  d.predecode(30.0, 31.0);
  d.tr->playing = true;
  for (int i = 0; i < 200; ++i) d.tick();
  const std::vector<float> ref = reference(d.file, 29.5, 1.5, 48000);
  // 1.5 s from 29.5 s lead straight through the loop start to its end at 31 s: the prepared audio
  // must not be used on entering the loop.
  expect_same(d.played, 0, ref, 2 * 72000, "into the loop");
  EXPECT_FALSE(d.continued.empty());
}

TEST(Playback, StaleReadersAndPreDecodesAreIgnored) {
  Device d(Media::get().chirp);
  d.open(1.0);
  // 4 times 48000 samples are two seconds of audio, so the reader is well under way.
  d.wait_ring(4 * 48000);
  {
    std::lock_guard lock(d.pb->mutex);
    // The reader belongs to the former generation from here on, and clearing the ring makes any
    // late push visible.
    ++d.pb->generation;  // as a loop jump or another decoder would
    d.pb->ring.clear();
  }
  // Gives the outdated reader time to push or to report an end; neither may happen.
  std::this_thread::sleep_for(200ms);
  {
    std::lock_guard lock(d.pb->mutex);
    EXPECT_EQ(d.pb->ring.size(), 0u);
    EXPECT_FALSE(d.pb->finished);
  }
  // A pre-decode for an outdated loop request delivers nothing.
  {
    std::lock_guard lock(d.pb->mutex);
    d.pb->loop_request = 7;
  }
  // Request 6 against the current 7. The call is made outside the lock, and its result is
  // inspected under it.
  audio::loop_predecode(d.file, d.pb, 12.0, 10.0, 6, 48000);
  std::lock_guard lock(d.pb->mutex);
  EXPECT_FALSE(d.pb->loop_audio.has_value());
}

TEST(Playback, DroppingTheDecoderStopsItsReader) {
  Device d(Media::get().chirp);
  d.open(1.0);
  d.wait_ring(1000);
  d.dec.reset();
  const std::size_t n = d.ring_size();
  std::this_thread::sleep_for(100ms);
  // An unchanged count after 100 ms shows that no sample arrived once the decoder was gone.
  EXPECT_EQ(d.ring_size(), n);
  std::lock_guard lock(d.pb->mutex);
  // Stopping a decoder must not look like the end of the file, which would end the track.
  EXPECT_FALSE(d.pb->finished);
}

// ------------------------------------------------------------ device formats

std::shared_ptr<audio::Playback> ring_of(std::vector<float> s) {
  // Fills a ring directly with interleaved stereo samples, without a decoder. The spare room keeps
  // the push from being cut off.
  auto pb = std::make_shared<audio::Playback>();
  pb->ring.reserve(s.size() + 16);
  pb->ring.push(s.data(), s.size());
  return pb;
}

TEST(Output, ChannelLayouts) {
  auto tr = std::make_shared<audio::Transport>();
  tr->playing = true;
  auto tap = std::make_shared<audio::Tap>();
  {
    // One channel gets the mean of left and right: (0.2 + 0.6) / 2 = 0.4, then (-0.4 + 0) / 2 =
    // -0.2. The live flag may be null.
    audio::Output o{tr, tap, ring_of({0.2f, 0.6f, -0.4f, 0.0f}), nullptr, 1};
    float buf[2];
    audio::output_callback_f32(o, buf, 2);
    EXPECT_FLOAT_EQ(buf[0], 0.4f);
    EXPECT_FLOAT_EQ(buf[1], -0.2f);
    EXPECT_FLOAT_EQ(tap->ring[0], 0.4f);
  }
  {
    // With six channels the first two carry the stereo pair and the other four are silent.
    audio::Output o{tr, tap, ring_of({0.2f, 0.6f, -0.4f, 0.1f}), nullptr, 6};
    float buf[8];
    // Prefilled so that the zeros expected below must have been written by the callback.
    std::fill(std::begin(buf), std::end(buf), 9.0f);
    audio::output_callback_f32(o, buf, 8);  // the second frame is cut short
    EXPECT_EQ(std::vector<float>(buf, buf + 8), (std::vector<float>{0.2f, 0.6f, 0, 0, 0, 0, -0.4f, 0.1f}));
    std::uint16_t u[6];
    // In unsigned 16-bit samples silence is the middle value 32768, not zero, and this applies to
    // the unused channels too.
    o.playback = ring_of({1.0f, -1.0f});
    audio::output_callback_u16(o, u, 6);
    EXPECT_EQ(std::vector<std::uint16_t>(u, u + 6),
              (std::vector<std::uint16_t>{65535, 0, 32768, 32768, 32768, 32768}));
  }
  tap->start_capture();
  audio::Output o{tr, tap, ring_of({0.5f, -0.5f}), nullptr, 2};
  float buf[2];
  audio::output_callback_f32(o, buf, 2);
  // The capture keeps stereo samples as they were played.
  EXPECT_EQ(tap->take_capture(), (std::vector<float>{0.5f, -0.5f}));
}

TEST(Output, ConversionsSaturate) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x;
    std::int32_t i32;
    std::int16_t i16;
    std::uint16_t u16;
  };
  // Full scale for 16 bits is 32768: 0.5 gives 16384, and 1.0 would give 32768 and is held at
  // 32767. -0.99999 gives -32767.67, cut toward zero to -32767, and the unsigned result is that
  // plus 32768, so 1. NaN becomes silence, while infinities go to the limits.
  for (Case c : {Case{0.0f, 0, 0, 32768}, Case{1.0f, 2147483647, 32767, 65535},
                 Case{-1.0f, -2147483647 - 1, -32768, 0}, Case{0.5f, 1073741824, 16384, 49152},
                 Case{-0.5f, -1073741824, -16384, 16384}, Case{3.0f, 2147483647, 32767, 65535},
                 Case{-3.0f, -2147483647 - 1, -32768, 0}, Case{1e-9f, 2, 0, 32768},
                 Case{-0.99999f, -2147462144, -32767, 1}, Case{nan, 0, 0, 32768},
                 Case{inf, 2147483647, 32767, 65535}, Case{-inf, -2147483647 - 1, -32768, 0}}) {
    EXPECT_EQ(audio::to_i32(c.x), c.i32) << c.x;
    EXPECT_EQ(audio::to_i16(c.x), c.i16) << c.x;
    EXPECT_EQ(audio::to_u16(c.x), c.u16) << c.x;
  }
}

TEST(Output, FormatsThroughTheCallback) {
  auto tr = std::make_shared<audio::Transport>();
  tr->playing = true;
  auto tap = std::make_shared<audio::Tap>();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Three stereo frames: (1, -1), (2, NaN) and (infinity, -0.25), played on three channels, the
  // third of which stays silent.
  const std::vector<float> src{1.0f, -1.0f, 2.0f, nan, inf, -0.25f};
  audio::Output o{tr, tap, ring_of(src), nullptr, 3};
  std::int32_t i32[9];
  audio::output_callback_i32(o, i32, 9);
  // On this path infinity comes out as 0, unlike in the direct conversion above, while the finite
  // 2.0 is held at the maximum.
  EXPECT_EQ(std::vector<std::int32_t>(i32, i32 + 9),
            (std::vector<std::int32_t>{2147483647, -2147483647 - 1, 0, 2147483647, 0, 0, 0, -536870912, 0}));
  o.playback = ring_of(src);
  std::int16_t i16[9];
  audio::output_callback_i16(o, i16, 9);
  EXPECT_EQ(std::vector<std::int16_t>(i16, i16 + 9), (std::vector<std::int16_t>{32767, -32768, 0, 32767, 0, 0, 0, -8192, 0}));
  o.playback = ring_of(src);
  float f32[9];
  audio::output_callback_f32(o, f32, 9);
  // Float output does not limit the finite 2.0; only the non-finite samples are replaced.
  EXPECT_EQ(std::vector<float>(f32, f32 + 9), (std::vector<float>{1, -1, 0, 2, 0, 0, 0, -0.25f, 0}));
  // What the tap receives must be finite as well.
  for (float v : tap->ring) ASSERT_TRUE(std::isfinite(v));
}

TEST(Output, EmptyBufferStillFeedsAndPublishes) {
  auto tr = std::make_shared<audio::Transport>();
  auto tap = std::make_shared<audio::Tap>();
  auto live = std::make_shared<std::atomic<bool>>(false);
  auto pb = std::make_shared<audio::Playback>();
  // A position waiting to be published must go out even when the device asks for no frames.
  pb->pending_position = 1234.0;
  audio::Output o{tr, tap, pb, live, 2};
  // A null buffer is acceptable together with a length of zero.
  audio::output_callback_f32(o, nullptr, 0);
  EXPECT_TRUE(live->load());
  EXPECT_TRUE(tap->last_feed.has_value());
  EXPECT_EQ(tr->position.load(), 1234.0);
  EXPECT_FALSE(pb->pending_position.has_value());
}

TEST(Output, PushPcmKeepsWholeSamplesAndDropsNonFinite) {
  audio::SampleRing ring;
  ring.reserve(8);
  const float v[4] = {0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -0.5f};
  // 18 bytes hold four whole samples and two stray bytes, which must not become a fifth sample.
  unsigned char bytes[18];
  std::memcpy(bytes, v, 16);
  bytes[16] = bytes[17] = 0x7f;
  audio::push_pcm(ring, bytes, 18);
  ASSERT_EQ(ring.size(), 4u);
  EXPECT_EQ(ring[0], 0.5f);
  // A non-finite sample is replaced by zero rather than left out, so left and right do not change
  // places.
  EXPECT_EQ(ring[1], 0.0f);
  EXPECT_EQ(ring[2], 0.0f);
  EXPECT_EQ(ring[3], -0.5f);
  // A full ring takes no more.
  audio::push_pcm(ring, bytes, 16);
  // The second push brings the ring to the 8 samples reserved; the third must then leave the size
  // unchanged.
  EXPECT_EQ(ring.size(), 8u);
  audio::push_pcm(ring, bytes, 16);
  EXPECT_EQ(ring.size(), 8u);
}

// ------------------------------------------------------------ bad inputs

TEST(PlaybackBad, PathsAreLocalFiles) {
  for (const char* p : {"http://x", "concat:a|b", "-x.mp3", "pipe:0"}) {
    const auto args = audio::decoder_args("ffmpeg", p, 1.25, std::nullopt, 48000);
    const auto i = std::find(args.begin(), args.end(), "-i");
    ASSERT_NE(i, args.end());
    const std::string& in = *(i + 1);
    // The slash after "file:" shows that a relative name was made absolute, so its first
    // characters can no longer act as an option or a protocol.
    EXPECT_EQ(in.rfind("file:/", 0), 0u) << in;
    EXPECT_NE(std::find(args.begin(), args.end(), "-nostdin"), args.end());
    EXPECT_EQ(*(std::find(args.begin(), args.end(), "-ss") + 1), "1.250");
  }
  {
    const auto b = audio::decoder_args("ffmpeg", "/m/x.wav", 12.5, 2.0, 44100);
    // Indices 6 and 8 are the values of -ss and -t; the complete list further down shows their
    // places.
    EXPECT_EQ(b[6], "12.500");
    EXPECT_EQ(b[8], "2.000");
    // A start that is not a number is treated as 0, as is the negative one below.
    const auto nan = audio::decoder_args("ffmpeg", "/m/x.wav", std::nan(""), std::nullopt, 44100);
    EXPECT_EQ(nan[6], "0.000");
  }
  const auto a = audio::decoder_args("ffmpeg", "/m/x.wav", -3.0, 1.0, 44100);
  // Options before -i apply to the input, so both the seek and the duration limit have to precede
  // it.
  EXPECT_EQ(a, (std::vector<std::string>{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-ss", "0.000",
                                         "-t", "1.000", "-i", "file:/m/x.wav", "-vn", "-f", "f32le", "-ac", "2",
                                         "-ar", "44100", "-"}));
  // Files whose names read like a protocol or an option play as files.
  testing_support::TempDir dir;
  const fs::path cwd = fs::current_path();
  // The names are relative, so they are tried from inside the folder. The working directory
  // belongs to the whole process and is put back after the loop.
  fs::current_path(dir.path());
  for (const char* name : {"concat:a|b", "-x.wav", "http:x"}) {
    fs::copy_file(Media::get().short_wav, dir / name);
    Device d(name);
    d.open(0.0);
    d.tr->playing = true;
    for (int i = 0; i < 10; ++i) d.tick();
    // A failed ASSERT in here returns from the helper alone, so the working directory is still
    // restored.
    expect_same(d.played, 0, reference(Media::get().short_wav, 0.0, 0.1, 48000), 2 * 4800, name);
  }
  fs::current_path(cwd);
}

TEST(PlaybackBad, FfmpegBesideTheProgramWins) {
  testing_support::TempDir dir;
  // Without a program folder the bare name is returned, which leaves the search to PATH.
  EXPECT_EQ(media::locate_ffmpeg(nullptr), fs::path("ffmpeg"));
  const fs::path folder = dir.path();
  EXPECT_EQ(media::locate_ffmpeg(&folder), fs::path("ffmpeg"));  // nothing there: PATH
  fs::create_directory(dir / "ffmpeg");
  EXPECT_EQ(media::locate_ffmpeg(&folder), fs::path("ffmpeg"));  // a folder is no program
  fs::remove(dir / "ffmpeg");
  testing_support::write_file(dir / "ffmpeg", "#!/bin/sh\n");
  EXPECT_EQ(media::locate_ffmpeg(&folder), folder / "ffmpeg");
}

TEST(PlaybackBad, NoFfmpeg) {
  // The test rests on ffmpeg being looked up through PATH; with a full path, changing PATH would
  // have no effect.
  ASSERT_EQ(media::ffmpeg_path(), fs::path("ffmpeg"));
  const fs::path wav = Media::get().short_wav;  // made while ffmpeg is still found
  // Copied to a string at once, since the pointer from getenv may not survive the setenv that
  // follows.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", "/nonexistent-kelvaro", 1);
  auto pb = std::make_shared<audio::Playback>();
  auto d = audio::spawn_decoder(wav, 0.0, 48000, pb, true);
  audio::loop_predecode(wav, pb, 1.0, 0.0, 0, 48000);
  ::setenv("PATH", path.c_str(), 1);
  // The checks wait until PATH is restored, because a failed ASSERT leaves the test and would
  // otherwise break the later ones.
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error(), "ffmpeg introuvable");
  // A decoder that could not start must leave the playback state untouched.
  EXPECT_EQ(pb->generation, 0u);
  EXPECT_FALSE(pb->loop_audio.has_value());
}

TEST(PlaybackBad, CorruptFileEndsTheTrack) {
  testing_support::TempDir dir;
  std::string junk(4096, '\0');
  // Computed from the index, so the junk bytes are the same on each run.
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 2654435761u) >> 13);
  testing_support::write_file(dir / "x.mp3", junk);
  Device d(dir / "x.mp3");
  d.open(0.0);
  d.tr->playing = true;
  for (int i = 0; i < 5 && d.tr->playing; ++i) d.tick();
  // Nothing could be decoded, so the track ends by itself with the position still at 0.
  EXPECT_TRUE(d.tr->ended.load());
  EXPECT_FALSE(d.tr->playing.load());
  EXPECT_EQ(d.tr->position.load(), 0.0);
  for (float v : d.played) EXPECT_EQ(v, 0.0f);
}

TEST(PlaybackBad, FfmpegKilledMidStreamStalls) {
  Device d(Media::get().chirp);
  d.open(5.0);
  d.tr->playing = true;
  for (int i = 0; i < 10; ++i) d.tick();
  d.dec->child()->kill();
  std::this_thread::sleep_for(100ms);
  // Five seconds of buffers without waiting: the ring will not be refilled, so wait_ring would run
  // into its deadline.
  for (int i = 0; i < 500; ++i) d.tick(480, false);  // plays out what was buffered
  const double at = d.tr->position.load();
  d.played.clear();
  for (int i = 0; i < 20; ++i) d.tick(480, false);
  for (float v : d.played) ASSERT_EQ(v, 0.0f);
  // With the ring empty the position stands still, although the device goes on asking for audio.
  EXPECT_EQ(d.tr->position.load(), at);
  // A killed decoder is not an end of file: the transport stays in play and is not marked as
  // ended, unlike with the corrupt file.
  EXPECT_TRUE(d.tr->playing.load());
  EXPECT_FALSE(d.tr->ended.load());
  EXPECT_GT(at, 5.0 * 48000);
}

TEST(PlaybackBad, FifoIsNoHang) {
  testing_support::TempDir dir;
  const fs::path fifo = dir / "tube.mp3";
  // Opening a FIFO for reading blocks until a writer appears, and none does here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto t0 = std::chrono::steady_clock::now();
  Device d(fifo);
  d.open(0.0);
  d.tr->playing = true;
  // Without waiting, as nothing can arrive; the callback has to deliver silence at once.
  for (int i = 0; i < 10; ++i) d.tick(480, false);
  for (float v : d.played) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(d.tr->position.load(), 0.0);
  {
    std::uint64_t q;
    {
      std::lock_guard lock(d.pb->mutex);
      q = d.pb->loop_request;
    }
    // The last argument limits the pre-decode to 500 ms; without a limit the call would wait on
    // the FIFO.
    audio::loop_predecode(fifo, d.pb, 2.0, 0.0, q, 48000, 500ms);
    std::lock_guard lock(d.pb->mutex);
    EXPECT_FALSE(d.pb->loop_audio.has_value());
  }
  // Dropping the decoder has to end a child that is still blocked; the time check after it covers
  // this step too.
  d.dec.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
}

TEST(PlaybackBad, LowAndHighDeviceRates) {
  for (std::uint32_t rate : {8000u, 192000u}) {
    Device d(Media::get().chirp, rate);
    d.open(2.0);
    d.tr->playing = true;
    // 10 ms at either rate: 80 frames at 8000 Hz, 1920 at 192000 Hz.
    const std::size_t frames = rate / 100;
    for (int i = 0; i < 30; ++i) d.tick(frames);
    EXPECT_EQ(d.tr->position.load(), 2.0 * rate + 30.0 * frames) << rate;
    // A longer reference: the resampler of a cut decode differs in its last milliseconds.
    expect_same(d.played, 0, reference(d.file, 2.0, 1.0, rate), 2 * 30 * frames, "rate");
    // 30 buffers of 10 ms are 300 ms, which is 15 windows of 20 ms.
    EXPECT_EQ(d.tap->levels_count, 15u) << rate;  // 20 ms windows at the device rate
    EXPECT_GT(d.tap->levels.back().total, 0.05f) << rate;
  }
}

}  // namespace
