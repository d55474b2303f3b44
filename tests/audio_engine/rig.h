#pragma once
// An audio engine over the fake back end and a clock the test steps, with a
// watcher that records every status text the engine shows, and fixtures made
// by ffmpeg at test time.
//
// Engine time passes only in step() and until(): each step moves the clock
// to the thread's next deadline, the fake devices deliver that much audio,
// and the thread finishes what is due before the next step. Timers are so
// checked on the engine's own clock; what ffmpeg does (probes, decoding)
// still takes real time, and conditions that wait for it have wide limits.
#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine.h"
#include "audio_engine/stepped_clock.h"
#include "platform/audio/fake.h"
#include "platform/process.h"
#include "support/log_capture.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace rig {

namespace fs = std::filesystem;
namespace pa = platform::audio;
using namespace std::chrono_literals;

using testing_support::eventually;

// Makes an audio file with ffmpeg's lavfi sources.
inline fs::path make_audio(const fs::path& out, const std::string& lavfi, std::vector<std::string> extra = {}) {
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
                                   "-i", lavfi};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back("file:" + out.string());
  auto r = platform::run(argv, 20s);
  EXPECT_TRUE(r.ok() && r->exit_code == 0) << (r.ok() ? r->err : r.error());
  return out;
}

// Fixtures shared by the tests of one executable (made once).
struct Fixtures {
  testing_support::TempDir dir;
  fs::path tone;   // 3 s, 440 Hz left / 660 Hz right, 44.1 kHz
  fs::path shortf; // 0.5 s
  fs::path image;  // a picture: readable, no sound
  fs::path text;   // not a media file
  Fixtures() {
    tone = make_audio(dir / "ton.wav", "sine=frequency=440:sample_rate=44100:duration=3", {"-ac", "2"});
    shortf = make_audio(dir / "court.wav", "sine=frequency=880:sample_rate=44100:duration=0.5", {"-ac", "2"});
    image = make_audio(dir / "image.png", "color=c=red:s=16x16:d=1", {"-frames:v", "1"});
    text = dir / "texte.txt";
    testing_support::write_file(text, "bonjour\n");
  }
};
inline Fixtures& fixtures() {
  static Fixtures f;
  return f;
}

// Records each distinct status text in order. A text the test waited for is
// always recorded, even when a loaded machine kept the polling thread from
// seeing it before the next change: both read the status under one lock, so
// the order stays the order of the reads.
class StatusWatch {
public:
  explicit StatusWatch(std::shared_ptr<audio::StatusText> s) : s_(std::move(s)) {
    seen_.push_back(s_->get());
    t_ = std::thread([this] {
      while (run_) {
        sample();
        std::this_thread::sleep_for(500us);
      }
    });
  }
  ~StatusWatch() {
    run_ = false;
    t_.join();
  }
  std::vector<std::string> seen() {
    sample();
    std::lock_guard l(m_);
    return seen_;
  }
  // For a status the thread reaches without engine time passing (a source
  // it opens); the limit only ends a test that would otherwise hang.
  bool wait_for(const std::string& text, std::chrono::milliseconds limit = 30000ms) {
    return eventually([&] { return sample() == text; }, limit);
  }
  std::string sample() {
    std::lock_guard l(m_);
    auto now = s_->get();
    if (seen_.back() != now) seen_.push_back(now);
    return now;
  }

private:
  std::shared_ptr<audio::StatusText> s_;
  std::mutex m_;
  std::vector<std::string> seen_;
  std::atomic<bool> run_{true};
  std::thread t_;
};

struct Rig {
  using Instant = audio::EngineClock::Instant;
  std::shared_ptr<pa::FakeBackend> fake = std::make_shared<pa::FakeBackend>();
  std::shared_ptr<SteppedClock> clock = std::make_shared<SteppedClock>();
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
  std::optional<audio::AudioEngine> engine;
  std::unique_ptr<StatusWatch> watch;

  explicit Rig(pa::StreamConfig out = {48000, 2, pa::SampleFormat::F32},
               std::chrono::milliseconds probe_limit = 10000ms) {
    ::unsetenv("TIRLUNE_SOURCE");
    fake->add_output("hp", out);
    fake->set_default_output("hp");
    fake->set_clock([c = clock] { return c->now(); });
    audio::EngineConfig c;
    c.backend = fake;
    c.probe_limit = probe_limit;
    c.ended = ended;
    c.clock = clock;
    engine.emplace(audio::create_engine(c));
    watch = std::make_unique<StatusWatch>(engine->status);
  }
  ~Rig() {
    watch.reset();
    engine.reset();
    eventually([&] { return ended->load(); }, 30000ms);
    fake->stop_clock();
  }
  // Engine time passes: the devices deliver d of audio and the thread runs
  // its timers. False when the thread did not come back to its wait.
  bool step(std::chrono::nanoseconds d = 10ms) {
    return clock->advance(d, [this](std::chrono::nanoseconds s) { fake->pump_for(s); });
  }
  // Steps engine time 10 ms at a time until f() holds, for at most
  // `engine_limit` of engine time (the bound a test checks) and a minute of
  // real time (for conditions that wait on ffmpeg).
  template <typename F>
  bool until(F f, std::chrono::milliseconds engine_limit = 600s) {
    const Instant start = clock->now();
    const auto real_end = std::chrono::steady_clock::now() + 60s;
    for (;;) {
      watch->sample();
      if (f()) return true;
      if (clock->now() - start >= engine_limit || std::chrono::steady_clock::now() >= real_end) return false;
      if (!step()) return f();
      // ffmpeg's reader fills the ring in real time: let it run.
      std::this_thread::sleep_for(100us);
    }
  }
  Instant now() const { return clock->now(); }
  audio::AudioEngine& e() { return *engine; }
  audio::Transport& t() { return *engine->transport; }
  std::string status() { return engine->status_text(); }
  std::uint64_t pushed() {
    std::lock_guard l(engine->tap->mutex);
    return engine->tap->pushed;
  }
  double seconds() {
    const double r = static_cast<double>(t().rate.load());
    return t().position.load() / (r == 0.0 ? 1.0 : r);
  }
};

// The information and warning lines logged while it lives.
class LogCapture : public testing_support::LogCapture {
public:
  LogCapture() : testing_support::LogCapture(spdlog::level::info) {}
};

// ffmpeg processes whose parent is this test, zombies included (or only the
// ones still running).
inline int ffmpeg_children(bool running_only = false) {
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream in(e.path() / "stat");
    std::string stat;
    if (!in || !std::getline(in, stat)) continue;
    const auto close = stat.rfind(')');
    if (close == std::string::npos || stat.find("(ffmpeg)") == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == ::getpid() && !(running_only && (state == 'Z' || state == 'X'))) ++n;
  }
  return n;
}

inline float peak(const std::vector<float>& v) {
  float p = 0.0f;
  for (float x : v) p = std::fmax(p, std::fabs(x));
  return p;
}

}  // namespace rig
