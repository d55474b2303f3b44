// Whole-track analysis costs: decoding against ffmpeg alone, the break
// search over a long song, and the song key of a large file.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>

#include "platform/process.h"
#include "wave/track.h"

namespace {

namespace fs = std::filesystem;

// The lambda runs on the first call alone, so the directory is created once and later calls return
// the same path. The process id in the name keeps two runs at the same time apart.
const fs::path& work_dir() {
  static const fs::path d = [] {
    fs::path p = fs::temp_directory_path() / ("kelvaro-bench-analysis-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return d;
}

// CPU seconds used by finished children (ffmpeg) so far.
double children_cpu() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  // The kernel adds a child's time here once the child has been waited for, so a reading has to
  // come after the call that ran ffmpeg has returned. Seconds and microseconds are summed apart: 1
  // s and 500,000 us give 1.5.
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Five minutes of a stereo 44.1 kHz MP3, made once.
const std::string& five_minute_song() {
  static const std::string path = [] {
    const fs::path p = work_dir() / "five-minutes.mp3";
    // The bar in the expression separates the two channels: a 220 Hz tone plus one of moving pitch
    // on the left, a steady 330 Hz tone on the right.
    auto r = platform::run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                            "aevalsrc=0.3*sin(2*PI*220*t)+0.2*sin(2*PI*(800+400*sin(t))*t)|0.3*sin(2*PI*330*t)"
                            ":s=44100:d=300",
                            "-c:a", "libmp3lame", "-b:a", "192k", p.string()},
                           std::chrono::minutes(5));
    // A failure is kept as an empty string for the rest of the run, without another try. Callers
    // must test for it before they use the path.
    if (!r.ok() || r->exit_code != 0) return std::string();
    return p.string();
  }();
  return path;
}

void BM_DecodeMono_FiveMinutes(benchmark::State& state) {
  const std::string& song = five_minute_song();
  if (song.empty()) {
    state.SkipWithError("ffmpeg could not make the test song");
    return;
  }
  // Read after the song has been fetched, because the first fetch may run an encoder whose CPU
  // time would otherwise land in the counter.
  const double c0 = children_cpu();
  for (auto _ : state) {
    auto d = wave::decode_mono(song, 0.0f, std::nullopt, 0.02f);
    benchmark::DoNotOptimize(d);
    // 300 s in steps of 0.02 s make 15,000 frames, so the limit lets a decoding come out ten
    // frames short.
    if (!d || d->frames.size() < 14990) state.SkipWithError("decoding failed");
  }
  // The difference covers all the iterations of this run, so it is divided by their number and
  // turned from seconds into milliseconds.
  state.counters["ffmpeg_cpu_ms"] =
      benchmark::Counter((children_cpu() - c0) * 1e3 / static_cast<double>(state.iterations()));
}
// Much of the work happens in a child process, which this process's own CPU clock does not see,
// hence the wall time.
BENCHMARK(BM_DecodeMono_FiveMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The reference: the same ffmpeg decoding, its output thrown away by ffmpeg itself.
void BM_FfmpegAlone_FiveMinutes(benchmark::State& state) {
  const std::string& song = five_minute_song();
  if (song.empty()) {
    state.SkipWithError("ffmpeg could not make the test song");
    return;
  }
  const double c0 = children_cpu();
  for (auto _ : state) {
    // The "file:" prefix makes ffmpeg read the rest as a plain path, even if it holds a colon.
    auto r = platform::run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", "file:" + song,
                            "-vn", "-f", "f32le", "-ac", "1", "-ar", "32000", "/dev/null"},
                           std::chrono::minutes(2));
    if (!r.ok() || r->exit_code != 0) state.SkipWithError("ffmpeg failed");
  }
  state.counters["ffmpeg_cpu_ms"] =
      benchmark::Counter((children_cpu() - c0) * 1e3 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FfmpegAlone_FiveMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The measuring alone over five minutes of samples (9.6 million).
void BM_BandMeter_FiveMinutes(benchmark::State& state) {
  std::vector<float> samples(300 * 32000);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
  std::vector<wave::Frame> frames;
  frames.reserve(15000);
  for (auto _ : state) {
    frames.clear();
    // A new meter for each pass keeps state from one pass out of the next. 9,600,000 samples in
    // blocks of 640 give the 15,000 frames reserved above.
    wave::BandMeter m(640);
    for (std::size_t i = 0; i < samples.size(); i += 16384) {
      // The last block is shorter: 585 full blocks take 9,584,640 samples and leave 15,360, so the
      // length must be clamped to stay inside the vector.
      m.push(samples.data() + i, std::min<std::size_t>(16384, samples.size() - i), frames);
    }
    benchmark::DoNotOptimize(frames.data());
  }
}
BENCHMARK(BM_BandMeter_FiveMinutes)->Unit(benchmark::kMillisecond);

// An hour of frames (180,000) with sections every few minutes and noise.
std::vector<wave::Frame> hour_of_frames() {
  // The fixed seed gives the same frames on every run, so the timings stay comparable.
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> noise(0.8f, 1.2f);
  std::vector<wave::Frame> frames(180000);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // Integer division changes the level every 9,000 frames, three minutes at 20 ms a frame, and
    // the levels cycle through 0.1, 0.2 and 0.3. Frame 20,000 gives 20,000 / 9,000 = 2, so 0.3.
    const float section = static_cast<float>((i / 9000) % 3 + 1) * 0.1f;
    const float low = section * noise(rng), mid = 0.2f * noise(rng), high = 0.05f * section * noise(rng);
    frames[i] = {low + mid + high, low, mid, high};
  }
  return frames;
}

void BM_ContrastAndCandidates_OneHour(benchmark::State& state) {
  const auto frames = hour_of_frames();
  for (auto _ : state) {
    auto a = wave::analyse_frames("p", "k", frames, 1.0f);
    benchmark::DoNotOptimize(a.candidates.data());
  }
}
BENCHMARK(BM_ContrastAndCandidates_OneHour)->Unit(benchmark::kMillisecond);

void BM_Candidates_OneHour(benchmark::State& state) {
  const auto frames = hour_of_frames();
  // Prepared before the loop, so that the figure holds the candidate search alone.
  const auto s = wave::smooth_contrast(wave::section_contrast(wave::log_curves(frames)));
  for (auto _ : state) {
    auto c = wave::find_candidates(s);
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_Candidates_OneHour)->Unit(benchmark::kMillisecond);

// The key of sparse files of 1 MB and 1 GB: the time must not grow with the size.
void BM_SongKey(benchmark::State& state) {
  const auto size = static_cast<std::uintmax_t>(state.range(0));
  const fs::path p = work_dir() / ("sparse-" + std::to_string(size));
  // The library may call this function several times for one size, and the file from the first
  // call is used again. Setting a length with truncate writes no data, so even 1 GiB is made
  // quickly.
  if (!fs::exists(p)) {
    auto r = platform::run({"truncate", "-s", std::to_string(size), p.string()}, std::chrono::seconds(10));
    if (!r.ok() || r->exit_code != 0) {
      state.SkipWithError("truncate failed");
      return;
    }
  }
  for (auto _ : state) {
    auto k = wave::song_key(p);
    benchmark::DoNotOptimize(k.data());
  }
  state.SetLabel(std::to_string(size >> 20) + " MiB");
}
BENCHMARK(BM_SongKey)->Arg(1 << 20)->Arg(1 << 30)->Unit(benchmark::kMicrosecond);

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    fs::remove_all(work_dir(), ec);
  }
} cleanup;

}  // namespace

BENCHMARK_MAIN();
