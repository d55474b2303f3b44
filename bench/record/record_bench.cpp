// The recorder's costs against what they are compared with:
// - the frame writer feeding ffmpeg 1920 x 1080 pictures against ffmpeg
//   alone encoding the same raw pictures from a file (same arguments);
// - one frame of record::update (a 44.1 -> 48 kHz block, a queued picture,
//   a measure) against the 16.7 ms frame budget;
// - the report's two encodings of a two-hour journal against
//   nlohmann::json's dump of the same document;
// - drawing the summary of a three-hour journal against writing the same
//   canvas as PNG with ffmpeg;
// - the recovery's level computation over a long 48 kHz WAV against a
//   sequential read of the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "gfx/image.h"
#include "live/live.h"
#include "media/ffmpeg_path.h"
#include "platform/process.h"
#include "project/config.h"
#include "record/encoder.h"
#include "record/finalise.h"
#include "record/leftovers.h"
#include "record/report.h"
#include "record/summary.h"
#include "record/update.h"
#include "record/writers.h"

namespace fs = std::filesystem;

namespace {

// Pairs the recorder's operations with a plainer way of doing similar work, on generated pictures,
// journals, levels and sound. Large inputs are prepared before the timed loops, and those that
// live on disk go into one per-process scratch folder, where later calls find and reuse them. That
// folder is shared by several benchmarks, so main removes it after the last one has run.
fs::path scratch() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("kelvaro-bench-record-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

constexpr std::uint32_t kW = 1920, kH = 1080;
// Both capture benchmarks encode this many pictures, 2 seconds at 30 fps, so their rates can be
// compared.
constexpr int kPictures = 60;

std::vector<std::uint8_t> picture(int f) {
  std::vector<std::uint8_t> p(std::size_t{kW} * kH * 4);
  for (std::size_t i = 0; i < p.size(); i += 4) {
    // i / 4 % kW is the column, shifted by 5 per picture so that the image moves. The cast wraps
    // at 256: column 300 of picture 0 gives 44, column 1 of picture 2 gives 11.
    p[i] = static_cast<std::uint8_t>(i / 4 % kW + static_cast<std::size_t>(f) * 5);
    p[i + 1] = static_cast<std::uint8_t>(i / 4 / kW);
    p[i + 2] = static_cast<std::uint8_t>(f * 3);
    p[i + 3] = 255;
  }
  return p;
}

// Probed on the first call and kept, so both capture benchmarks use the same encoder.
const record::Encoder& encoder() {
  static const record::Encoder* e = record::probe_encoder();
  return *e;
}

// ffmpeg reading the raw pictures from a file, same encoder and output options.
void BM_FfmpegAloneFromFile(benchmark::State& state) {
  const fs::path raw = scratch() / "pictures.rgba";
  // About 498 MB (60 pictures of 8,294,400 bytes), so it is written once and kept for later calls.
  // f % 8 gives the same picture order as the frame writer's benchmark.
  if (!fs::exists(raw)) {
    std::ofstream out(raw, std::ios::binary);
    for (int f = 0; f < kPictures; ++f) {
      const auto p = picture(f % 8);
      out.write(reinterpret_cast<const char*>(p.data()), static_cast<std::streamsize>(p.size()));
    }
  }
  for (auto _ : state) {
    std::vector<std::string> argv = {media::ffmpeg_path().string()};
    for (auto& a : record::capture_args(kW, kH, 30, encoder(), scratch() / "alone.video.mp4")) argv.push_back(a);
    // capture_args names standard input as "-"; swapping that one argument for the raw file leaves
    // the rest of the command identical.
    for (auto& a : argv)
      if (a == "-") a = record::ffmpeg_file(raw);
    auto out = platform::run(argv, std::chrono::minutes(10));
    if (!out || out->exit_code != 0) state.SkipWithError("ffmpeg failed");
  }
  // The flag multiplies the value by the iteration count and divides by the time: 2 iterations
  // count as 120 pictures.
  state.counters["pictures/s"] = benchmark::Counter(kPictures, benchmark::Counter::kIsIterationInvariantRate);
}

// The capture command fed by the frame writer from the queue.
void BM_FrameWriterIntoFfmpeg(benchmark::State& state) {
  // Made before the loop so that generating pixels is not timed; the 60 pushes reuse these eight.
  std::vector<record::Image> pics;
  for (int f = 0; f < 8; ++f) pics.push_back(std::make_shared<const std::vector<std::uint8_t>>(picture(f)));
  for (auto _ : state) {
    platform::SpawnOptions opt;
    opt.argv = {media::ffmpeg_path().string()};
    for (auto& a : record::capture_args(kW, kH, 30, encoder(), scratch() / "writer.video.mp4")) opt.argv.push_back(a);
    // The writer needs the child's input as a pipe. The outputs are not piped, as nothing here
    // would read them and a full pipe would block the child.
    opt.pipe_stdin = true;
    opt.pipe_stdout = opt.pipe_stderr = false;
    auto child = platform::Child::spawn(opt);
    if (!child) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
    auto q = std::make_shared<record::FrameQueue>();
    // The thread takes its own copy of the shared pointer, so the queue lives as long as either
    // side uses it, and it receives the writing end of the child's input.
    std::thread writer(record::frame_writer_thread, q, child->take_stdin());
    // f advances after a push, not on a wait, so a full queue delays a picture and never skips it.
    for (int f = 0; f < kPictures;) {
      // Pushed as the frame loop does: never more than 4 waiting.
      bool room;
      {
        // The lock covers the size check alone and is released before the sleep, so the writer can
        // empty the queue meanwhile.
        std::lock_guard l(q->mutex);
        room = q->entries.size() < 4;
      }
      if (!room) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        continue;
      }
      record::queue_frame(*q, pics[static_cast<std::size_t>(f % 8)], 1);
      ++f;
    }
    // The order matters: the writer is told to stop before join waits for it, and the child is
    // waited for last, so finishing the file is part of the time.
    record::stop_capture(*q);
    writer.join();
    child->wait_for(std::chrono::minutes(10));
  }
  state.counters["pictures/s"] = benchmark::Counter(kPictures, benchmark::Counter::kIsIterationInvariantRate);
}

// One frame of a running capture at 60 frames a second from a 44.1 kHz device.
void BM_RecordUpdateOneFrame(benchmark::State& state) {
  audio::Tap tap;
  tap.rate = 44100;
  live::Live live{project::Config{}};
  record::Recorder rec;
  rec.state = record::RecState::Capturing;
  rec.rate = 48000;
  rec.fps = 30;
  // rx stays in this function so that the blocks sent by update have a receiver, which is emptied
  // between frames.
  auto [tx, rx] = core::make_channel<record::SampleBlock>();
  rec.sound_tx = std::move(tx);
  {
    std::lock_guard l(tap.mutex);
    tap.start_capture(1.0);
  }
  record::FrameInput in;
  in.tap = &tap;
  in.live_sound = true;
  in.dt = 1.0f / 60.0f;
  in.real_dt = 1.0 / 60.0;
  in.frame = std::make_shared<const std::vector<std::uint8_t>>(std::size_t{kW} * kH * 4);
  // 44,100 / 60 = 735 stereo frames, the sound of one 60 fps frame, stored as 1,470 interleaved
  // floats.
  std::vector<float> block(2 * 735);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = std::sin(0.01f * static_cast<float>(i));
  for (auto _ : state) {
    state.PauseTiming();
    {
      // The tap's mutex is held while its capture is filled, as it was for start_capture, and
      // released before the timed update.
      std::lock_guard l(tap.mutex);
      for (std::size_t i = 0; i < block.size(); i += 2) tap.capture_frame(block[i], block[i + 1]);
    }
    rec.measure_clock = 0.1f;  // a measure every frame: the dearer case
    // Nothing else consumes the sound blocks or the queued pictures here. Both are emptied off the
    // clock so that each update starts with the same load.
    rx.drain();
    {
      std::lock_guard l(rec.frames->mutex);
      rec.frames->entries.clear();
    }
    // One measure per iteration would grow the journal without bound over a long run, so it is
    // dropped past 100,000.
    if (rec.journal.mesures.size() > 100000) rec.journal.mesures.clear();
    state.ResumeTiming();
    record::update(rec, live, in);
  }
}

record::Journal long_journal(double seconds) {
  record::Journal j;
  j.debut = "05/03/2025 12:03";
  j.source = "démo";
  j.duree = static_cast<float>(seconds);
  j.reglages = {{0.0f, "réactivité normale · durée auto · aléatoire · effets fixes"}};
  // Ten measures a second: two hours give 72,000, three hours 108,000.
  const auto n = static_cast<std::size_t>(seconds * 10.0);
  for (std::size_t i = 0; i < n; ++i) {
    const float t = 0.1f * static_cast<float>(i);
    // The fields vary at different periods: the moment changes every 300 measures (30 s) and
    // cycles through 0 to 3, the tempo is absent on every 13th measure, and it is reliable for 400
    // of every 500.
    j.mesures.push_back({t, 9.0f + 8.0f * std::sin(t * 0.3f), 6.0f + std::sin(t * 0.01f),
                         static_cast<std::uint8_t>(i / 300 % 4), i % 13 ? std::optional<float>(120.0f + std::sin(t)) : std::nullopt,
                         i % 500 < 400});
  }
  // One change per 250 measures, or 25 s: two hours give 288, the last at 7,175 s. The entries
  // below come every 40 s, 180 in all.
  for (std::size_t i = 0; i < n / 250; ++i) j.changements.push_back({25.0f * static_cast<float>(i), "drop", "Scène"});
  for (std::size_t i = 0; i < n / 400; ++i)
    j.non_suivies.push_back({40.0f * static_cast<float>(i), "break", "écart minimum"});
  return j;
}

// Uses ordered_json because it dumps keys in insertion order, whereas the default json type sorts
// them.
nlohmann::ordered_json as_nlohmann(const record::Journal& j) {
  nlohmann::ordered_json o;
  o["debut"] = j.debut;
  o["source"] = j.source;
  o["reglages"] = nlohmann::ordered_json::array();
  // A braced pair that starts with a number becomes a two-element array. The lists further down
  // hold pairs that start with a string, which become objects.
  for (const auto& [t, s] : j.reglages) o["reglages"].push_back({t, s});
  // ordered_json keeps an object's members in a vector, so adding a key to o can move the earlier
  // values. The references m, c and n are therefore used up before the next key is added.
  auto& m = o["mesures"] = nlohmann::ordered_json::array();
  for (const auto& f : j.mesures) {
    nlohmann::ordered_json e;
    e["t"] = f.t, e["jauge"] = f.jauge, e["repere"] = f.repere, e["moment"] = f.moment;
    // A missing tempo is written as null, so the key is present in each measure.
    e["bpm"] = f.bpm ? nlohmann::ordered_json(*f.bpm) : nlohmann::ordered_json(nullptr);
    e["tempo_fiable"] = f.tempo_fiable;
    m.push_back(std::move(e));
  }
  auto& c = o["changements"] = nlohmann::ordered_json::array();
  for (const auto& x : j.changements) c.push_back({{"t", x.t}, {"raison", x.raison}, {"scene", x.scene}});
  auto& n = o["non_suivies"] = nlohmann::ordered_json::array();
  for (const auto& x : j.non_suivies) n.push_back({{"t", x.t}, {"rupture", x.rupture}, {"raison", x.raison}});
  o["duree"] = j.duree, o["decalage_video"] = 0.0f, o["images_sautees"] = 0.0f;
  return o;
}

void BM_ReportCompactTwoHours(benchmark::State& state) {
  const auto j = long_journal(7200.0);
  for (auto _ : state) benchmark::DoNotOptimize(record::encode_compact(j));
}
void BM_ReportIndentedTwoHours(benchmark::State& state) {
  const auto j = long_journal(7200.0);
  for (auto _ : state) benchmark::DoNotOptimize(record::encode_indented(j));
}
void BM_NlohmannDumpTwoHours(benchmark::State& state) {
  // The document is built once, before the loop, so dump alone is timed and not the conversion
  // from the journal.
  const auto doc = as_nlohmann(long_journal(7200.0));
  for (auto _ : state) benchmark::DoNotOptimize(doc.dump());
}
void BM_NlohmannDumpIndentedTwoHours(benchmark::State& state) {
  const auto doc = as_nlohmann(long_journal(7200.0));
  for (auto _ : state) benchmark::DoNotOptimize(doc.dump(2));
}

std::vector<audio::LevelFrame> long_levels(double seconds) {
  // One level frame per 20 ms: three hours give 540,000.
  std::vector<audio::LevelFrame> l(static_cast<std::size_t>(seconds / 0.02));
  for (std::size_t i = 0; i < l.size(); ++i) {
    const float t = 0.02f * static_cast<float>(i);
    l[i] = {0.5f + 0.5f * std::sin(t), 0.3f, 0.2f + 0.1f * std::cos(t), 0.1f};
  }
  return l;
}

void BM_SummaryDrawThreeHours(benchmark::State& state) {
  const auto j = long_journal(10800.0);
  const auto l = long_levels(10800.0);
  for (auto _ : state) benchmark::DoNotOptimize(record::draw_summary(j, l));
}
void BM_FfmpegWritesTheCanvasAsPng(benchmark::State& state) {
  // An empty journal is enough here: the reference needs a canvas of the right size, not a
  // particular content.
  const auto pic = record::draw_summary(record::Journal{}, {});
  const fs::path raw = scratch() / "canvas.rgba";
  {
    // The inner block closes the stream, and so flushes the file, before ffmpeg opens it.
    std::ofstream out(raw, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pic.pixels.rgba.data()), static_cast<std::streamsize>(pic.pixels.rgba.size()));
  }
  for (auto _ : state) {
    // Raw pixels carry no header, so the format and size are spelled out; 2400x820 has to match
    // what draw_summary returns, 7,872,000 bytes at 4 per pixel.
    auto out = platform::run({media::ffmpeg_path().string(), "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                              "-f", "rawvideo", "-pix_fmt", "rgba", "-s", "2400x820", "-i", record::ffmpeg_file(raw),
                              "-frames:v", "1", record::ffmpeg_file(scratch() / "canvas.png")},
                             std::chrono::minutes(2));
    if (!out || out->exit_code != 0) state.SkipWithError("ffmpeg failed");
  }
}

// A long WAV (BENCH_WAV_MINUTES, default 60) made once.
fs::path long_wav() {
  const fs::path wav = scratch() / "long.wav";
  // Google Benchmark may call a benchmark function more than once and two of them read this file,
  // so an existing one is reused.
  if (fs::exists(wav)) return wav;
  const char* m = std::getenv("BENCH_WAV_MINUTES");
  const double minutes = m ? std::atof(m) : 60.0;
  const auto frames = static_cast<std::uint64_t>(minutes * 60.0 * 48000.0);
  std::ofstream out(wav, std::ios::binary);
  // The header goes first and needs the final data size, hence the frame count is fixed
  // beforehand. A frame takes 4 bytes, two 16-bit channels: 60 minutes give 172,800,000 frames and
  // 691,200,000 bytes.
  const auto h = record::wav_header(48000, frames * 4);
  out.write(reinterpret_cast<const char*>(h.data()), h.size());
  // One second of sound, written over and over, so memory stays small whatever the length. i / 2
  // gives both channels the same value.
  std::vector<std::int16_t> chunk(2 * 48000);
  for (std::size_t i = 0; i < chunk.size(); ++i)
    chunk[i] = static_cast<std::int16_t>(12000.0 * std::sin(0.0576 * static_cast<double>(i / 2)));
  // Advances by one second and shortens the last write: 72,000 frames are written as 48,000, then
  // 24,000.
  for (std::uint64_t done = 0; done < frames; done += 48000)
    out.write(reinterpret_cast<const char*>(chunk.data()),
              static_cast<std::streamsize>(std::min<std::uint64_t>(48000, frames - done) * 4));
  return wav;
}

void BM_RecoveryLevels(benchmark::State& state) {
  const fs::path wav = long_wav();
  for (auto _ : state) benchmark::DoNotOptimize(record::wav_levels(wav));
}
void BM_SequentialRead(benchmark::State& state) {
  const fs::path wav = long_wav();
  std::vector<char> buf(65536);
  for (auto _ : state) {
    std::ifstream in(wav, std::ios::binary);
    std::uint64_t sum = 0;
    // A short last block makes read fail although it delivered bytes; gcount() keeps that block in
    // the loop, and the eof test then ends it. If the size is a multiple of 65,536, the next read
    // yields 0 bytes and the loop stops there.
    while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
      // One byte per block is enough to make the sum depend on the data read.
      sum += static_cast<unsigned char>(buf[0]);
      if (in.eof()) break;
    }
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

// Wall-clock time, because the encoding runs in a child process whose work the benchmark thread's
// CPU time would not show.
BENCHMARK(BM_FfmpegAloneFromFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_FrameWriterIntoFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RecordUpdateOneFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReportCompactTwoHours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportIndentedTwoHours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDumpTwoHours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDumpIndentedTwoHours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryDrawThreeHours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegWritesTheCanvasAsPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecoveryLevels)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMillisecond)->Iterations(2);

// Replaces BENCHMARK_MAIN so that the scratch folder can be removed once the benchmarks have
// finished.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // With an error code, remove_all reports a failed removal there instead of throwing, and the
  // exit code stays 0.
  std::error_code ec;
  fs::remove_all(scratch(), ec);
  return 0;
}
