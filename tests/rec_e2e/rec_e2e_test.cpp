// kelvaro started for real, headless, recording its own show to an MP4.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>

#include "gfx/image.h"
#include "gltf_writer.h"
#include "live/live.h"
#include "platform/process.h"
#include "platform_audio/pulse_daemon.h"
#include "project/config.h"
#include "record/finalise.h"
#include "record/leftovers.h"
#include "record/update.h"
#include "support/eventually.h"
#include "support/project_folder.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing_support::PulseDaemon;
using testing_support::TempDir;

// One bright cube before the file's own camera.
void write_model(const fs::path& file) {
  gltf_test::Writer w;
  const int mat = w.material({{"name", "Blanc"},
                              {"pbrMetallicRoughness", {{"baseColorFactor", {1.0, 1.0, 1.0, 1.0}}}},
                              {"emissiveFactor", {1.0, 0.6, 0.2}}});
  const int mesh = gltf_test::add_cube_mesh(w, "Boite", mat);
  const int cube = w.node({{"name", "Cube"}, {"mesh", mesh}, {"scale", {2.0, 2.0, 2.0}}});
  w.push("cameras", {{"type", "perspective"}, {"perspective", {{"yfov", 0.8}, {"znear", 0.1}, {"zfar", 100.0}}}});
  const int cam = w.node({{"name", "Camera"}, {"camera", 0}, {"translation", {0.0, 0.0, 8.0}}});
  w.scene({cube, cam});
  w.write_glb(file);
}

// Mono float samples of a file's sound at 48 kHz.
std::vector<float> decode_mono(const fs::path& file) {
  auto out = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", record::ffmpeg_file(file), "-ac", "1",
                            "-ar", "48000", "-f", "f32le", "-"},
                           120s);
  std::vector<float> s;
  if (!out || out->exit_code != 0) return s;
  s.resize(out->out.size() / 4);
  std::memcpy(s.data(), out->out.data(), s.size() * 4);
  return s;
}

void fft(std::vector<std::complex<double>>& a, bool inverse) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double ang = 2 * std::numbers::pi / static_cast<double>(len) * (inverse ? 1 : -1);
    const std::complex<double> wl(std::cos(ang), std::sin(ang));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (std::size_t k = 0; k < len / 2; ++k, w *= wl) {
        const auto u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// The best Pearson correlation of `part` against `whole` over every offset
// at which it fits (the offset found by FFT cross-correlation, then checked).
double best_correlation(const std::vector<float>& whole, std::vector<float> part) {
  if (part.empty() || whole.size() < part.size()) return 0.0;
  std::size_t n = 1;
  while (n < whole.size() + part.size()) n <<= 1;
  std::vector<std::complex<double>> a(n), b(n);
  for (std::size_t i = 0; i < whole.size(); ++i) a[i] = whole[i];
  for (std::size_t i = 0; i < part.size(); ++i) b[i] = part[i];
  fft(a, false);
  fft(b, false);
  for (std::size_t i = 0; i < n; ++i) a[i] *= std::conj(b[i]);
  fft(a, true);
  std::size_t best = 0;
  for (std::size_t k = 0; k + part.size() <= whole.size(); ++k)
    if (a[k].real() > a[best].real()) best = k;
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  const double m = static_cast<double>(part.size());
  for (std::size_t i = 0; i < part.size(); ++i) {
    const double x = whole[best + i], y = part[i];
    sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
  }
  const double cov = sxy - sx * sy / m;
  const double den = std::sqrt((sxx - sx * sx / m) * (syy - sy * sy / m));
  return den > 0 ? cov / den : 0.0;
}

std::string probe(const fs::path& file, const std::string& stream, const std::string& entries) {
  auto out = platform::run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", stream, "-show_entries",
                            "stream=" + entries, "-of", "csv=p=0", record::ffmpeg_file(file)},
                           120s);
  std::string s = out ? out->out : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// The complete fragments of a fragmented MP4 being written: the top-level
// "mdat" boxes (a fragment's pictures, after its "moof") that lie wholly
// inside the file.
int fragments(const fs::path& file) {
  std::error_code ec;
  const std::uint64_t end = fs::file_size(file, ec);
  if (ec) return 0;
  std::ifstream in(file, std::ios::binary);
  int n = 0;
  for (std::uint64_t at = 0; at + 8 <= end;) {
    unsigned char h[16];
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(h), 8)) break;
    std::uint64_t size = (std::uint64_t{h[0]} << 24) | (std::uint64_t{h[1]} << 16) | (std::uint64_t{h[2]} << 8) | h[3];
    if (size == 1) {
      if (!in.read(reinterpret_cast<char*>(h + 8), 8)) break;
      size = 0;
      for (int i = 8; i < 16; ++i) size = (size << 8) | h[i];
    }
    if (size < 8 || at + size > end) break;  // cut short: still being written
    if (std::memcmp(h + 4, "mdat", 4) == 0) ++n;
    at += size;
  }
  return n;
}

class RecordingEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testing_support::pulseaudio_present()) GTEST_SKIP() << "pulseaudio n'est pas installé";
    ASSERT_TRUE(pulse_.ok()) << pulse_.log();
    // A sequence of tones, a new pitch every quarter second, far longer than the run.
    song_ = dir_.path() / "tons.wav";
    auto made = platform::run(
        {"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
         "aevalsrc='0.6*sin(2*PI*t*(220+110*mod(floor(t*4)*7,11)))':s=48000:d=60", "-ac", "2", song_.string()},
        60s);
    ASSERT_TRUE(made && made->exit_code == 0);
    data_ = dir_.path() / "donnees";
    testing_support::prepared_data_folder(data_);
    fs::create_directories(data_ / "AppData" / "kelvaro");
    std::ofstream(data_ / "AppData" / "kelvaro" / "kelvaro.json") << R"({"flux_format": 1})";
    recordings_ = data_ / "Documents" / "kelvaro" / "Recordings";
  }
  platform::SpawnOptions program(const std::string& model, double capture_at) {
    platform::SpawnOptions app;
    app.argv = {KELVARO_EXE};
    app.env = pulse_.env();
    app.env.emplace_back("KELVARO_DONNEES", data_.string());
    app.env.emplace_back("TIRLUNE_CAPTURE", (dir_.path() / "shot.png").string());
    app.env.emplace_back("TIRLUNE_CAPTURE_AT", std::to_string(capture_at));
    app.env.emplace_back("TIRLUNE_TEST_REC", "1");
    app.env.emplace_back("TIRLUNE_MODEL", model);
    app.env.emplace_back("TIRLUNE_SOURCE", song_.string());
    app.env.emplace_back("SDL_VIDEODRIVER", "offscreen");
    app.env.emplace_back("TIRLUNE_TAILLE", "320x180");
    app.pipe_stdout = false;
    app.pipe_stderr = false;
    return app;
  }
  // The program's log files, for a failure's message.
  std::string logs() const {
    std::string all;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(data_, ec)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("journal-", 0) != 0) continue;
      std::ifstream in(e.path());
      all += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return all;
  }
  // The sound device at 48 kHz: the recording takes the device's rate.
  PulseDaemon pulse_{"rate=48000"};
  TempDir dir_;
  fs::path song_, data_, recordings_;
};

TEST_F(RecordingEndToEnd, TheShowIsRecordedToAnMp4WithItsSoundInStep) {
  write_model(dir_.path() / "cube.glb");
  auto out = platform::run(program((dir_.path() / "cube.glb").string(), 8.0), 600s);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->exit_code, 0) << logs();
  // Only the final video is left.
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(recordings_)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  const fs::path mp4 = files[0];
  EXPECT_EQ(mp4.extension(), ".mp4");
  EXPECT_EQ(mp4.stem().string().size(), std::string("2025-03-05 12-03-07").size()) << mp4;

  EXPECT_EQ(probe(mp4, "v:0", "width,height,r_frame_rate"), "1280,720,30/1");
  EXPECT_EQ(probe(mp4, "a:0", "codec_name,sample_rate,channels"), "aac,48000,2");
  const long frames = std::stol(probe(mp4, "v:0", "nb_read_frames"));
  const std::vector<float> sound = decode_mono(mp4);
  const double seconds = static_cast<double>(sound.size()) / 48000.0;
  EXPECT_GT(seconds, 3.0);
  EXPECT_NEAR(static_cast<double>(frames), seconds * 30.0, 1.5) << seconds;
  // The recorded sound is the source's, at some offset.
  const std::vector<float> source = decode_mono(song_);
  // The tones repeat every 5.5 s (eleven quarter seconds, and their phases
  // after two turns): every second of the recording lies somewhere in the
  // source's first 6.5 s. Judged second by second from the first quarter
  // on, most seconds matching: a glitch of an overloaded machine's playback
  // (which the recording keeps, as it is what was played) spoils one second.
  const auto turn_end = std::min<std::ptrdiff_t>(6 * 48000 + 24000, static_cast<std::ptrdiff_t>(source.size()));
  const std::vector<float> turn(source.begin(), source.begin() + turn_end);
  int seconds_in_step = 0, seconds_judged = 0;
  for (std::size_t at = sound.size() / 4; at + 48000 <= sound.size(); at += 48000, ++seconds_judged) {
    const std::vector<float> one(sound.begin() + static_cast<std::ptrdiff_t>(at),
                                 sound.begin() + static_cast<std::ptrdiff_t>(at + 48000));
    if (best_correlation(turn, one) > 0.9) ++seconds_in_step;
  }
  // The show's length is the program's, so a slow start on a loaded machine
  // leaves a recording just over 3 s: two whole seconds past its first quarter.
  EXPECT_GE(seconds_judged, 2);
  EXPECT_GT(seconds_in_step * 2, seconds_judged) << seconds_in_step << " of " << seconds_judged;
  // A middle frame shows the cube: bright warm pixels in the centre.
  const fs::path frame = dir_.path() / "middle.png";
  auto grab = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-ss", std::to_string(seconds / 2), "-i",
                             record::ffmpeg_file(mp4), "-frames:v", "1", record::ffmpeg_file(frame)},
                            60s);
  ASSERT_TRUE(grab && grab->exit_code == 0);
  auto img = gfx::read_image(frame);
  ASSERT_TRUE(img);
  std::size_t bright = 0, total = 0;
  for (std::uint32_t y = img->height / 3; y < 2 * img->height / 3; ++y)
    for (std::uint32_t x = img->width / 3; x < 2 * img->width / 3; ++x, ++total)
      bright += img->pixel(x, y)[0] > 120 ? 1 : 0;
  EXPECT_GT(static_cast<double>(bright) / static_cast<double>(total), 0.05);
}

TEST_F(RecordingEndToEnd, ARecordingKilledPartWayIsFoundAndRecovered) {
  auto kelvaro = platform::Child::spawn(program("proc:galaxie", 60.0));
  ASSERT_TRUE(kelvaro.ok()) << kelvaro.error();
  // About six seconds of sound written and at least two of the raw video's
  // fragments (each closed by the next keyframe, every 2 s): on a loaded
  // machine the encoder lags the sound by seconds, and a raw video without a
  // fragment has nothing to recover.
  fs::path wav, video;
  ASSERT_TRUE(testing_support::eventually([&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(recordings_, ec)) {
      if (e.path().extension() != ".wav") continue;
      wav = e.path();
      video = wav;
      video.replace_extension(".video.mp4");
      return fs::file_size(wav, ec) > 44 + 6 * 192000 && !ec && fragments(video) >= 2;
    }
    return false;
  }, 180s));
  kelvaro->kill();
  std::error_code ec;
  const double recorded = static_cast<double>(fs::file_size(wav, ec) - 44) / 192000.0;
  // The next start lists it, and its recovery makes the MP4, the report and the picture.
  record::Recorder rec;
  rec.leftovers = record::find_leftovers(recordings_);
  ASSERT_EQ(rec.leftovers.size(), 1u);
  const fs::path stem = rec.leftovers[0];
  EXPECT_EQ(record::stem_file(stem, "wav"), wav);
  rec.keep_analysis = true;
  record::recover_offered(rec);
  live::Live live{project::Config{}};
  ASSERT_TRUE(testing_support::eventually([&] {
    record::update(rec, live, record::FrameInput{});
    return rec.state == record::RecState::Idle;
  }, 120s));
  ASSERT_EQ(rec.outcome.kind, record::Outcome::Kind::File) << rec.outcome.error;
  EXPECT_EQ(rec.outcome.file, record::stem_file(stem, "png"));
  const fs::path mp4 = record::stem_file(stem, "mp4");
  const auto length = record::media_duration(mp4);
  ASSERT_TRUE(length);
  EXPECT_GT(*length, 4.0);
  EXPECT_LT(*length, recorded + 0.5);
  EXPECT_EQ(probe(mp4, "a:0", "codec_name,sample_rate,channels"), "aac,48000,2");
  EXPECT_TRUE(fs::exists(record::stem_file(stem, "json")));
  for (const auto& p : record::raw_files(stem)) EXPECT_FALSE(fs::exists(p)) << p;
}

}  // namespace
