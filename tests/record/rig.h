#pragma once
// A recorder with its neighbours (tap, live mode, stream picture) for tests
// that step record::update frame by frame.
#include <cmath>
#include <memory>

#include "audio/tap.h"
#include "live/live.h"
#include "project/config.h"
#include "project/project.h"
#include "record/encoder.h"
#include "record/record.h"
#include "record/update.h"
#include "support/temp_dir.h"

namespace rec_test {

inline const record::Encoder* mpeg4() {
  for (const auto& e : record::encoders())
    if (e.name == "mpeg4") return &e;
  return nullptr;
}

struct Rig {
  testing_support::TempDir dir;
  audio::Tap tap;
  live::Live live{project::Config{}};
  project::Project project;
  record::Recorder rec;
  record::FrameInput in;
  std::optional<core::Receiver<record::SampleBlock>> sound_rx;

  Rig() {
    rec.tools.recordings = dir.path();
    rec.tools.encoder = [] { return mpeg4(); };
    rec.tools.capture_grace = std::chrono::seconds(20);
    in.tap = &tap;
    in.width = 32;
    in.height = 16;
    in.project = &project;
    in.frame = picture(0x40);
  }
  record::Image picture(std::uint8_t v) const {
    return std::make_shared<const std::vector<std::uint8_t>>(std::size_t{in.width} * in.height * 4, v);
  }
  // A capture already running, without ffmpeg or writers: the sound goes to
  // sound_rx, the pictures stay in the queue.
  void capturing(std::uint32_t rate = 48000, std::uint32_t fps = 30) {
    rec.state = record::RecState::Capturing;
    rec.rate = rate;
    rec.fps = fps;
    rec.stem = dir / "s";
    auto [tx, rx] = core::make_channel<record::SampleBlock>();
    rec.sound_tx = std::move(tx);
    sound_rx = std::move(rx);
    std::lock_guard l(tap.mutex);
    tap.start_capture(30.0);
  }
  // Stereo frames into the tap's capture, as the device callbacks add them.
  void feed(const std::vector<float>& interleaved) {
    std::lock_guard l(tap.mutex);
    for (std::size_t i = 0; i + 1 < interleaved.size(); i += 2) tap.capture_frame(interleaved[i], interleaved[i + 1]);
  }
  void feed_silence_frames(std::size_t n) { feed(std::vector<float>(2 * n, 0.0f)); }
  void frame(float dt = 1.0f / 60.0f) {
    in.dt = dt;
    in.real_dt = dt;
    record::update(rec, live, in);
  }
  std::vector<float> received() {
    std::vector<float> all;
    if (!sound_rx) return all;
    for (auto& b : sound_rx->drain()) all.insert(all.end(), b.begin(), b.end());
    return all;
  }
};

}  // namespace rec_test
