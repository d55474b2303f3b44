// Song key, mono decoding, onset and candidate section breaks.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <random>

#include "support/temp_dir.h"
#include "wave/track.h"
#include "helpers.h"

namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;

// Compares the song key, the decoder's band frames and the section-break search with values worked
// out separately. Key tests rebuild the hashed bytes with key_bytes, digest them with sha256_key
// and expect song_key to agree. Decoding tests render a tone with make_audio and pass it to
// decode_mono; where the command line or a stall matters, a small shell script takes ffmpeg's
// place through Options. Candidate tests feed hand-made data into log_curves, section_contrast,
// smooth_contrast and find_candidates, in that order, and the last one runs the whole chain from a
// sound file. A working ffmpeg is needed on the path.
std::string sha256_key(const std::string& bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
  char hex[3];
  std::string out;
  // The key keeps the first 12 of the digest's 32 bytes, two hex digits apiece, which gives the 24
  // characters checked below.
  for (int i = 0; i < 12; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", md[i]);
    out += hex;
  }
  return out;
}

// The bytes the key is made of, built the plain way.
std::string key_bytes(const std::string& file) {
  const std::uint64_t s = file.size();
  std::string out;
  // The size goes in as eight bytes, lowest first, whatever the byte order of the machine.
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((s >> (8 * i)) & 0xff));
  std::size_t offs[3] = {0, 0, 0};
  // Below 65536 the subtractions would wrap around, so the three offsets stay 0. At 10,000,000
  // bytes they are 0, 4,967,232 and 9,934,464: start, middle and end.
  if (s >= 65536) {
    offs[1] = s / 2 - 32768;
    offs[2] = s - 65536;
  }
  // substr stops at the end of the file, so a short file is added whole three times. An empty file
  // adds nothing and leaves just the eight size bytes.
  for (std::size_t o : offs) out += file.substr(o, 65536);
  return out;
}

TEST(SongKey, EqualsDigestOfSizeAndThreeBlocks) {
  TempDir dir;
  std::mt19937 rng(7);
  // 65535 and 65536 lie on either side of the offset branch. At exactly 65536 the three offsets
  // still come out as 0, so both sizes hash the same whole-file pattern.
  for (std::size_t size : {std::size_t{0}, std::size_t{1000}, std::size_t{65535}, std::size_t{65536},
                           std::size_t{10'000'000}}) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    const fs::path p = dir / ("song" + std::to_string(size));
    testing_support::write_file(p, bytes);
    const std::string key = wave::song_key(p);
    EXPECT_EQ(key.size(), 24u) << size;
    EXPECT_EQ(key, sha256_key(key_bytes(bytes))) << size;
  }
  // 1000 bytes: the size, then the same bytes three times.
  std::string small(1000, 'x');
  testing_support::write_file(dir / "x", small);
  std::string manual(8, '\0');
  // 1000 is 0x3e8, so the first byte is 0xe8 and the second 0x03. Written by hand, this checks
  // song_key without relying on key_bytes.
  manual[0] = static_cast<char>(1000 & 0xff);
  manual[1] = static_cast<char>(1000 >> 8);
  EXPECT_EQ(wave::song_key(dir / "x"), sha256_key(manual + small + small + small));
}

TEST(SongKey, FollowsContentNotName) {
  TempDir dir;
  testing_support::write_file(dir / "a.mp3", std::string(70000, 'q'));
  testing_support::write_file(dir / "sub/b.mp3", std::string(70000, 'q'));
  EXPECT_EQ(wave::song_key(dir / "a.mp3"), wave::song_key(dir / "sub/b.mp3"));
}

TEST(SongKey, UnreadableGivesThePathText) {
  TempDir dir;
  const fs::path missing = dir / "absent.mp3";
  EXPECT_EQ(wave::song_key(missing), missing.string());
  // A folder opens but cannot be read as a song.
  EXPECT_EQ(wave::song_key(dir.path()), dir.path().string());
  // A named pipe is never waited on.
  const fs::path fifo = dir / "pipe";
  // Opening a pipe for reading normally blocks until a writer appears, and there is none here. A
  // song_key that simply opened the path would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(wave::song_key(fifo), fifo.string());
}

TEST(Decode, FrameLength) {
  // The hop is multiplied by 32000 samples a second and cut down to a whole number: 0.0013 s is
  // 41.6 samples and gives 41. Zero, negative and NaN hops give 1, so a frame has at least one
  // sample.
  EXPECT_EQ(wave::frame_samples(0.02f), 640u);
  EXPECT_EQ(wave::frame_samples(0.0013f), 41u);
  EXPECT_EQ(wave::frame_samples(0.0f), 1u);
  EXPECT_EQ(wave::frame_samples(-1.0f), 1u);
  EXPECT_EQ(wave::frame_samples(std::nanf("")), 1u);
}

// Gain of the one-pole low-pass y += a (x - y) at frequency f (32 kHz).
std::complex<double> one_pole(double a, double f) {
  // Phase advance of one sample, in radians. z1 below is the matching one-sample delay, and
  // solving y = a x + (1 - a) y z1 for y / x gives the returned gain.
  const double w = 2.0 * std::numbers::pi * f / 32000.0;
  const std::complex<double> z1 = std::polar(1.0, -w);
  return a / (1.0 - (1.0 - a) * z1);
}

TEST(Decode, SinesMatchAnalyticBandRms) {
  TempDir dir;
  // Coefficients of the two low-pass filters. The larger one follows the input faster and so lets
  // higher frequencies through.
  const double hi = 0.324768126, lo = 0.0290229321;
  for (double f : {50.0, 1000.0, 5000.0}) {
    const fs::path p = dir / ("sine" + std::to_string(int(f)) + ".wav");
    ASSERT_TRUE(wave_test::make_audio(p, "0.5*sin(2*PI*" + std::to_string(f) + "*t)", 2.0));
    auto d = wave::decode_mono(p.string(), 0.0f, std::nullopt, 0.02f);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->frames.size(), 100u);
    const std::complex<double> h_lo = one_pole(lo, f), h_hi = one_pole(hi, f);
    const double amp = 0.5 / std::sqrt(2.0);
    const double want_low = amp * std::abs(h_lo);
    // The bands are differences of filter outputs, so the complex gains are subtracted before
    // taking the size. Subtracting the sizes would ignore the phase shift between the filters and
    // give a wrong figure.
    const double want_mid = amp * std::abs(h_hi - h_lo);
    const double want_high = amp * std::abs(1.0 - h_hi);
    double sl = 0, sm = 0, sh = 0, st = 0;
    int n = 0;
    // The first 10 frames, 0.2 s, are left out because the filters are still settling from zero.
    // Squares are averaged over the other 90 equal-length frames, which gives the RMS of the whole
    // stretch.
    for (std::size_t i = 10; i < d->frames.size(); ++i, ++n) {
      sl += d->frames[i].low * d->frames[i].low;
      sm += d->frames[i].mid * d->frames[i].mid;
      sh += d->frames[i].high * d->frames[i].high;
      st += d->frames[i].total * d->frames[i].total;
    }
    EXPECT_NEAR(std::sqrt(sl / n), want_low, 0.01 * amp) << f;
    EXPECT_NEAR(std::sqrt(sm / n), want_mid, 0.01 * amp) << f;
    EXPECT_NEAR(std::sqrt(sh / n), want_high, 0.01 * amp) << f;
    // The total is the root of the summed band squares. It is not the RMS of the input, since the
    // bands overlap and their cross terms are not counted.
    EXPECT_NEAR(std::sqrt(st / n), std::sqrt(want_low * want_low + want_mid * want_mid + want_high * want_high),
                0.01 * amp)
        << f;
    float level = 0;
    for (auto& fr : d->frames) level = std::fmax(level, fr.total);
    // The level is the largest frame total and is compared exactly, because it must be one of
    // those very values.
    EXPECT_EQ(d->level, level);
  }
}

TEST(Decode, StartDurationAndHop) {
  TempDir dir;
  const fs::path p = dir / "s.wav";
  ASSERT_TRUE(wave_test::make_audio(p, "0.3*sin(2*PI*440*t)", 3.0));
  auto d = wave::decode_mono(p.string(), 1.0f, 1.0f, 0.01f);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->frames.size(), 100u);
  auto fine = wave::decode_mono(p.string(), 0.0f, 0.5f, 0.0013f);
  ASSERT_TRUE(fine);
  // Half a second is 16000 samples. Frames of 41 fit 390 times, and the last 10 samples are
  // dropped.
  EXPECT_EQ(fine->frames.size(), 16000u / 41u);
}

TEST(Decode, CommandLine) {
  TempDir dir;
  const fs::path p = dir / "s.wav";
  ASSERT_TRUE(wave_test::make_audio(p, "0.3*sin(2*PI*440*t)", 1.0));
  // A stand-in that writes its arguments, one a line, then decodes for real.
  const fs::path args = dir / "args";
  const fs::path fake = dir / "ffmpeg-args";
  // The > empties the file on each start, so a read after a decode shows the arguments of that run
  // alone. The exec then hands the same arguments to the real ffmpeg, so decode_mono still
  // receives samples.
  testing_support::write_file(fake, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args.string() +
                                        "'\nexec ffmpeg \"$@\"\n");
  fs::permissions(fake, fs::perms::owner_all);
  wave::Options o;
  o.ffmpeg = fake;
  // The file: prefix makes ffmpeg take the text as a plain file name, even if it starts with a
  // dash or contains a colon.
  const std::string tail = "-i\nfile:" + p.string() + "\n-vn\n-f\nf32le\n-ac\n1\n-ar\n32000\n-\n";
  const std::string head = "-hide_banner\n-loglevel\nerror\n-nostdin\n";
  // A stretch from 0: no "-ss", the duration always, with three decimals.
  ASSERT_TRUE(wave::decode_mono(p.string(), 0.0f, 0.5f, 0.001f, o));
  EXPECT_EQ(testing_support::read_file(args), head + "-t\n0.500\n" + tail);
  ASSERT_TRUE(wave::decode_mono(p.string(), 0.25f, 0.5f, 0.02f, o));
  EXPECT_EQ(testing_support::read_file(args), head + "-ss\n0.250\n-t\n0.500\n" + tail);
  ASSERT_TRUE(wave::decode_mono(p.string(), 0.0f, std::nullopt, 0.02f, o));
  EXPECT_EQ(testing_support::read_file(args), head + tail);
}

TEST(Decode, NamesThatLookLikeOptionsOrProtocolsAreFiles) {
  TempDir dir;
  ASSERT_TRUE(wave_test::make_audio(dir / "-i.wav", "0.3*sin(2*PI*440*t)", 0.5));
  ASSERT_TRUE(fs::exists(dir / "-i.wav"));
  const fs::path cwd = fs::current_path();
  // The name must reach decode_mono bare, without a folder in front, so the test moves into the
  // folder.
  fs::current_path(dir.path());
  auto d = wave::decode_mono("-i.wav", 0.0f, std::nullopt, 0.02f);
  // The working folder belongs to the whole process. It is restored before the assertion, because
  // a failed ASSERT returns at once and would leave later tests in a deleted folder.
  fs::current_path(cwd);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->frames.size(), 25u);
}

TEST(Decode, NothingWithoutFfmpegOrFrames) {
  TempDir dir;
  const fs::path p = dir / "s.wav";
  ASSERT_TRUE(wave_test::make_audio(p, "0.3*sin(2*PI*440*t)", 0.5));
  wave::Options no_ffmpeg;
  no_ffmpeg.ffmpeg = dir / "no-such-ffmpeg";
  EXPECT_FALSE(wave::decode_mono(p.string(), 0.0f, std::nullopt, 0.02f, no_ffmpeg));
  EXPECT_FALSE(wave::decode_mono((dir / "missing.mp3").string(), 0.0f, std::nullopt, 0.02f));
  testing_support::write_file(dir / "junk.mp3", "not a song at all");
  EXPECT_FALSE(wave::decode_mono((dir / "junk.mp3").string(), 0.0f, std::nullopt, 0.02f));
  // 10 ms of sound holds no complete 20 ms frame.
  ASSERT_TRUE(wave_test::make_audio(dir / "short.wav", "0.3*sin(2*PI*440*t)", 0.01));
  EXPECT_FALSE(wave::decode_mono((dir / "short.wav").string(), 0.0f, std::nullopt, 0.02f));
}

TEST(Decode, StallingDecoderIsStopped) {
  TempDir dir;
  // A stand-in "ffmpeg" that never writes anything.
  const fs::path fake = dir / "ffmpeg";
  // With exec the sleep replaces the shell, so the process that gets started is the silent one
  // itself and no child is left behind when it is stopped.
  testing_support::write_file(fake, "#!/bin/sh\nexec sleep 30\n");
  fs::permissions(fake, fs::perms::owner_all);
  wave::Options o;
  o.ffmpeg = fake;
  o.stall_limit_ms = 200;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(wave::decode_mono("x.mp3", 0.0f, std::nullopt, 0.02f, o));
  // Ten seconds lies well above the 200 ms stall limit and well below the 30 s sleep, so a slow
  // machine passes but waiting for the script to end does not.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
}

TEST(BandMeter, CarriesFiltersAcrossFramesAndDropsTheTail) {
  wave::BandMeter m(4);
  std::vector<wave::Frame> out;
  const float ones[6] = {1, 1, 1, 1, 1, 1};
  // Three samples do not fill a frame of four. They must be kept in the meter, along with the
  // filter state, until the next push.
  m.push(ones, 3, out);
  EXPECT_TRUE(out.empty());
  m.push(ones + 3, 3, out);  // 6 samples: one frame, two left over
  ASSERT_EQ(out.size(), 1u);
  // Same result as one push of four.
  wave::BandMeter m2(4);
  std::vector<wave::Frame> out2;
  m2.push(ones, 4, out2);
  EXPECT_EQ(out, out2);
}

// --- candidates

TEST(Candidates, FourHundredFramesGetNone) {
  std::vector<wave::Frame> frames(400);
  // The jump at frame 200 is large, so an empty result comes from the length alone: a break needs
  // 200 frames on both sides, which takes 401.
  for (std::size_t i = 0; i < 400; ++i) frames[i] = {i < 200 ? 0.1f : 0.9f, i < 200 ? 0.1f : 0.9f, 0.2f, 0.3f};
  auto a = wave::analyse_frames("p", "k", frames, 0.9f);
  EXPECT_TRUE(a.candidates.empty());
  EXPECT_EQ(a.onset.size(), 400u);
}

TEST(Candidates, FourHundredAndOneFramesGetOneAtThePlateauStart) {
  std::vector<wave::Frame> frames(401);
  for (std::size_t i = 0; i < 401; ++i) {
    const float v = i < 200 ? 0.1f : 0.8f;
    frames[i] = {v, v, v, v};
  }
  const auto curves = wave::log_curves(frames);
  const auto c = wave::section_contrast(curves);
  // Of 401 frames just number 200 has 200 neighbours on both sides, so the contrast is zero
  // elsewhere.
  for (std::size_t i = 0; i < 401; ++i) {
    if (i != 200) {
      EXPECT_EQ(c[i], 0.0f) << i;
    }
  }
  ASSERT_GT(c[200], 0.0f);
  const auto s = wave::smooth_contrast(c);
  // Smoothing is a mean over 25 frames, 12 on either side. The single peak therefore spreads into
  // a flat stretch from 188 to 212 at 1/25 of its height, and the candidate is the first frame of
  // it.
  for (std::size_t i = 188; i <= 212; ++i) EXPECT_EQ(s[i], c[200] / 25.0f) << i;
  EXPECT_EQ(s[187], 0.0f);
  EXPECT_EQ(s[213], 0.0f);
  const auto cand = wave::find_candidates(s);
  ASSERT_EQ(cand.size(), 1u);
  EXPECT_EQ(cand[0].frame, 188u);
  EXPECT_EQ(cand[0].strength, c[200] / 25.0f);
}

TEST(Candidates, LocalMaximaStrongestFirstTiesInTimeOrder) {
  // Seven peaks go in and four come out. At 20 ms a frame one second is 50 frames, so 700 loses to
  // 740, 40 frames away, and 920 is rejected by the NaN 20 frames before it.
  std::vector<float> s(1000, 0.0f);
  s[100] = 2.0f;
  s[300] = 5.0f;
  s[500] = 2.0f;  // same strength as 100: stays after it
  s[700] = 3.0f;
  s[740] = 4.0f;  // within one second of 700: 700 is no candidate
  s[900] = std::nanf("");
  s[920] = 9.0f;  // a NaN within one second rejects it
  const auto c = wave::find_candidates(s);
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0], (wave::Candidate{300, 5.0f}));
  EXPECT_EQ(c[1], (wave::Candidate{740, 4.0f}));
  EXPECT_EQ(c[2], (wave::Candidate{100, 2.0f}));
  EXPECT_EQ(c[3], (wave::Candidate{500, 2.0f}));
}

TEST(Candidates, PlateauGivesItsFirstFrame) {
  std::vector<float> s(300, 0.0f);
  // Twenty equal frames must give one candidate. Accepting each frame that no neighbour exceeds
  // would give twenty, and demanding a strict peak would give none. The flat zeros around them
  // give none either.
  for (std::size_t i = 120; i < 140; ++i) s[i] = 1.5f;
  const auto c = wave::find_candidates(s);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].frame, 120u);
}

TEST(Candidates, TotalOrderKey) {
  // Listed in rising key order. A plain < would treat -0.0 and 0.0 as equal and answer false for
  // NaN, whereas the key puts -0.0 below 0.0 and NaN above infinity.
  const float vals[] = {-INFINITY, -2.0f, -0.0f, 0.0f, 1e-30f, 3.0f, INFINITY, std::nanf("")};
  for (std::size_t i = 0; i + 1 < std::size(vals); ++i) {
    EXPECT_LT(wave::total_order_key(vals[i]), wave::total_order_key(vals[i + 1])) << i;
  }
}

TEST(Candidates, OnsetCurve) {
  // One band rises at a time, so the weights can be read separately: low counts fully at frame 1,
  // mid by half at frame 2. Frame 0 has no predecessor and gets 0.
  std::vector<wave::Frame> frames = {{1, 0.1f, 0.1f, 0}, {1, 1.0f, 0.1f, 0}, {1, 1.0f, 1.0f, 0}, {1, 0.1f, 0.1f, 0}};
  const auto curves = wave::log_curves(frames);
  const auto o = wave::onset_curve(curves);
  ASSERT_EQ(o.size(), 4u);
  EXPECT_EQ(o[0], 0.0f);
  EXPECT_FLOAT_EQ(o[1], curves.low[1] - curves.low[0]);
  EXPECT_FLOAT_EQ(o[2], 0.5f * (curves.mid[2] - curves.mid[1]));
  EXPECT_EQ(o[3], 0.0f);  // falls count for nothing
}

TEST(Candidates, ThreeSectionSongBreaksAtTenAndTwenty) {
  TempDir dir;
  const fs::path p = dir / "three.wav";
  // The tones at 80, 1000 and 6000 Hz put the sound into a different band every ten seconds. The
  // commas are escaped because ffmpeg would otherwise read them as the end of the filter.
  ASSERT_TRUE(wave_test::make_audio(
      p, "if(lt(t\\,10)\\,0.5*sin(2*PI*80*t)\\,if(lt(t\\,20)\\,0.3*sin(2*PI*1000*t)\\,0.2*sin(2*PI*6000*t)))", 30.0));
  auto d = wave::decode_mono(p.string(), 0.0f, std::nullopt, 0.02f);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->frames.size(), 1500u);
  auto a = wave::analyse_frames(p.string(), "k", std::move(d->frames), d->level);
  ASSERT_GE(a.candidates.size(), 2u);
  float t0 = static_cast<float>(a.candidates[0].frame) * 0.02f;
  float t1 = static_cast<float>(a.candidates[1].frame) * 0.02f;
  // Candidates come strongest first, not in time order, so the two times are sorted before
  // comparing. The half second allowed is 25 frames, enough for the up to 12 frames by which
  // smoothing moves a break forward.
  if (t0 > t1) std::swap(t0, t1);
  EXPECT_NEAR(t0, 10.0f, 0.5f);
  EXPECT_NEAR(t1, 20.0f, 0.5f);
}

}  // namespace
