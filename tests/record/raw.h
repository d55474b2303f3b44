#pragma once
// Raw files of a recording made at test time the way the recorder makes
// them: the capture command fed with moving pictures (optionally killed
// part-way, as a crash leaves it) and the WAV writer fed with a tone.
#include <signal.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <thread>

#include "media/ffmpeg_path.h"
#include "platform/process.h"
#include "record/encoder.h"
#include "record/finalise.h"
#include "record/update.h"
#include "record/writers.h"
#include "support/eventually.h"

namespace rec_test {

// The little-endian 32-bit word at `at` of a file's bytes.
inline std::uint32_t u32_at(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

inline const record::Encoder* fast_encoder() {
  for (const auto& e : record::encoders())
    if (e.name == "mpeg4") return &e;
  return nullptr;
}

// `frames` pictures of w x h at 30 a second into <stem>.video.mp4. With
// `kill_after`, the capture is killed with SIGKILL once the file holds
// its first fragments, the pictures after that never sent.
inline bool make_raw_video(const std::filesystem::path& stem, int frames, bool kill_after = false,
                           std::uint32_t w = 64, std::uint32_t h = 48) {
  platform::SpawnOptions opt;
  opt.argv = {media::ffmpeg_path().string()};
  for (auto& a : record::capture_args(w, h, 30, *fast_encoder(), record::stem_file(stem, "video.mp4")))
    opt.argv.push_back(a);
  opt.pipe_stdin = true;
  opt.pipe_stdout = false;
  opt.pipe_stderr = false;
  auto child = platform::Child::spawn(opt);
  if (!child) return false;
  std::vector<std::uint8_t> pic(std::size_t{w} * h * 4);
  for (int f = 0; f < frames; ++f) {
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        std::uint8_t* p = pic.data() + (std::size_t{y} * w + x) * 4;
        p[0] = static_cast<std::uint8_t>(x * 4 + static_cast<std::uint32_t>(f) * 3);
        p[1] = static_cast<std::uint8_t>(y * 5);
        p[2] = static_cast<std::uint8_t>(f * 7);
        p[3] = 255;
      }
    if (!child->write_stdin(pic.data(), pic.size())) return false;
  }
  if (kill_after) {
    const auto raw = record::stem_file(stem, "video.mp4");
    // A fragment is written at each keyframe (every 60 pictures).
    const bool some = testing_support::eventually([&] {
      std::error_code ec;
      return std::filesystem::file_size(raw, ec) > 2000 && !ec;
    });
    child->kill();
    return some;
  }
  child->close_stdin();
  return child->wait_for(std::chrono::seconds(60)) == std::optional<int>(0);
}

// A tone of `seconds` at 48 kHz through the WAV writer.
inline void make_wav(const std::filesystem::path& stem, double seconds, float amplitude = 0.5f) {
  auto [tx, rx] = core::make_channel<record::SampleBlock>();
  std::thread writer(record::wav_writer_thread, std::move(rx), record::stem_file(stem, "wav"), 48000u);
  const auto n = static_cast<std::size_t>(seconds * 48000.0);
  record::SampleBlock block(2 * n);
  for (std::size_t i = 0; i < n; ++i)
    block[2 * i] = block[2 * i + 1] =
        amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / 48000.0));
  tx.send(std::move(block));
  { auto gone = std::move(tx); }
  writer.join();
}

// The streams of a file as ffprobe lists them: "codec_type,codec_name" lines.
inline std::string probe_streams(const std::filesystem::path& file) {
  auto out = platform::run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type,codec_name,sample_rate,channels",
                            "-of", "csv=p=0", record::ffmpeg_file(file)},
                           std::chrono::seconds(60));
  return out ? out->out : std::string();
}

}  // namespace rec_test
