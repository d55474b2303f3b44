// The PulseAudio back end against a daemon of the test's own.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "core/rng.h"
#include "platform/audio/pulse.h"
#include "platform_audio/pulse_daemon.h"
#include "support/eventually.h"

namespace pa = platform::audio;
using namespace std::chrono_literals;
using testing_support::PulseDaemon;

namespace {

using testing_support::eventually;

std::shared_ptr<pa::Backend> backend_for(const PulseDaemon& d) {
  pa::PulseOptions o;
  o.server = d.server();
  o.limit = 3000ms;
  return pa::make_pulse_backend(o);
}

// What an input stream received, as f32 (the test opens F32 streams).
struct Recorder {
  std::mutex m;
  std::vector<float> samples;
  std::atomic<int> errors{0};
  std::atomic<int> lost{0};
  pa::InputCallback data() {
    return [this](const void* d, std::size_t n) {
      std::lock_guard l(m);
      const float* f = static_cast<const float*>(d);
      samples.insert(samples.end(), f, f + n);
    };
  }
  pa::ErrorCallback error() {
    return [this](const pa::StreamError& e) {
      ++errors;
      if (e.kind == pa::ErrorKind::DeviceNotAvailable || e.kind == pa::ErrorKind::HostUnavailable) ++lost;
    };
  }
  std::size_t size() {
    std::lock_guard l(m);
    return samples.size();
  }
  std::vector<float> copy() {
    std::lock_guard l(m);
    return samples;
  }
};

// A fixed burst of noise with a short silence on each side.
std::vector<float> fixture(std::size_t n) {
  core::XorShift32 rng(12345);
  std::vector<float> v(n);
  for (auto& x : v) x = (static_cast<float>(rng.next() % 20001) / 10000.0f - 1.0f) * 0.5f;
  return v;
}

}  // namespace

TEST(Pulse, UnreachableServerIsAnErrorAndTheCallerRunsOn) {
  KELVARO_NEED_PULSEAUDIO();
  testing_support::TempDir dir;
  pa::PulseOptions o;
  o.server = "unix:" + (dir.path() / "absent").string();
  auto b = pa::make_pulse_backend(o);
  const auto t0 = std::chrono::steady_clock::now();
  auto out = b->default_output();
  ASSERT_FALSE(out.ok());
  EXPECT_NE(out.error().find("injoignable"), std::string::npos) << out.error();
  EXPECT_FALSE(b->inputs().ok());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
}

TEST(Pulse, DefaultOutputConfigurationsAndInputs) {
  KELVARO_NEED_PULSEAUDIO();
  struct Case {
    std::string sink_args;
    std::uint32_t rate;
    std::uint16_t channels;
    pa::SampleFormat format;
  };
  // Whatever the sink's own format, its configuration asks for F32 at the
  // sink's rate and channels: the server converts, so no device is refused.
  const Case cases[] = {
      {"", 44100, 2, pa::SampleFormat::F32},
      {"rate=8000 channels=1 format=float32le", 8000, 1, pa::SampleFormat::F32},
      {"rate=192000 channels=6 format=s32le", 192000, 6, pa::SampleFormat::F32},
      {"rate=48000 channels=2 format=s24le", 48000, 2, pa::SampleFormat::F32},
      {"rate=96000 channels=2 format=s24-32le", 96000, 2, pa::SampleFormat::F32},
      {"rate=22050 channels=1 format=u8", 22050, 1, pa::SampleFormat::F32},
  };
  for (const auto& c : cases) {
    PulseDaemon d(c.sink_args);
    ASSERT_TRUE(d.ok()) << d.log();
    auto b = backend_for(d);
    auto out = b->default_output();
    ASSERT_TRUE(out.ok()) << out.error();
    ASSERT_TRUE(out->has_value());
    EXPECT_EQ((*out)->name, "nul");
    EXPECT_TRUE((*out)->output);
    auto cfg = b->default_output_config(**out);
    ASSERT_TRUE(cfg.ok()) << cfg.error();
    EXPECT_EQ(cfg->rate, c.rate);
    EXPECT_EQ(cfg->channels, c.channels);
    EXPECT_EQ(cfg->format, c.format);
    // The monitor is a loopback, not a capture device.
    auto ins = b->inputs();
    ASSERT_TRUE(ins.ok());
    EXPECT_TRUE(ins->empty());

    // An output stream in that configuration gets buffers of whole frames.
    std::atomic<std::size_t> got{0};
    std::atomic<bool> partial{false};
    auto s = b->open_output(**out, *cfg,
                            [&](void* data, std::size_t n) {
                              std::memset(data, 0, n * pa::sample_bytes(cfg->format));
                              if (n % cfg->channels) partial = true;
                              got += n;
                            },
                            nullptr);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_TRUE(eventually([&] { return got.load() >= c.rate * c.channels / 50; }));
    EXPECT_FALSE(partial.load());
  }
}

TEST(Pulse, OutputStreamIsHeardOnTheMonitor) {
  KELVARO_NEED_PULSEAUDIO();
  PulseDaemon d("format=float32le rate=48000 channels=2");
  ASSERT_TRUE(d.ok()) << d.log();
  auto b = backend_for(d);
  auto out = b->default_output();
  ASSERT_TRUE(out.ok() && out->has_value());
  const pa::Device sink = **out;
  const pa::StreamConfig cfg{48000, 2, pa::SampleFormat::F32};

  Recorder rec;
  auto in = b->open_input(sink, cfg, rec.data(), rec.error());
  ASSERT_TRUE(in.ok()) << in.error();

  // 0.25 s of silence, then the fixture on the left channel (inverted on
  // the right) three times, 0.25 s apart: a server on a loaded machine may
  // leave a gap in one of them (an underrun, outside our code); a stream
  // that changes the samples spoils all three.
  const auto ref = fixture(1024);
  std::mutex m;
  std::size_t at = 0;
  const std::size_t lead = 12000;
  auto s = b->open_output(sink, cfg,
                          [&](void* data, std::size_t n) {
                            std::lock_guard l(m);
                            float* f = static_cast<float*>(data);
                            for (std::size_t i = 0; i + 1 < n; i += 2, ++at) {
                              float v = 0.0f;
                              if (at >= lead && at < lead + 3 * 12000 && (at - lead) % 12000 < ref.size())
                                v = ref[(at - lead) % 12000];
                              f[i] = v;
                              f[i + 1] = -v;
                            }
                          },
                          nullptr);
  ASSERT_TRUE(s.ok()) << s.error();
  ASSERT_TRUE(eventually([&] { return rec.size() >= 2 * 48000; }));
  auto got = rec.copy();
  std::vector<float> left, right;
  for (std::size_t i = 0; i + 1 < got.size(); i += 2) {
    left.push_back(got[i]);
    right.push_back(-got[i + 1]);
  }
  const auto ml = testing_support::best_match(left, ref);
  const auto mr = testing_support::best_match(right, ref);
  EXPECT_GT(ml.score, 0.99);
  EXPECT_GT(mr.score, 0.99);
  EXPECT_EQ(ml.lag, mr.lag);
  EXPECT_EQ(rec.lost.load(), 0);
}

TEST(Pulse, LoopbackCapturesAnotherProgram) {
  KELVARO_NEED_PULSEAUDIO();
  PulseDaemon d;
  ASSERT_TRUE(d.ok()) << d.log();
  auto b = backend_for(d);
  auto out = b->default_output();
  ASSERT_TRUE(out.ok() && out->has_value());
  auto cfg = b->default_output_config(**out);
  ASSERT_TRUE(cfg.ok());
  Recorder rec;
  // Ask for F32: the server converts from the sink's own format.
  pa::StreamConfig f32{cfg->rate, cfg->channels, pa::SampleFormat::F32};
  auto in = b->open_input(**out, f32, rec.data(), rec.error());
  ASSERT_TRUE(in.ok()) << in.error();

  // A 1 kHz tone from ffmpeg, played by paplay into the sink.
  const auto wav = d.dir() / "ton.wav";
  auto mk = platform::run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                           "sine=frequency=1000:sample_rate=44100:duration=1.5", "-ac", "2", "file:" + wav.string()},
                          10s);
  ASSERT_TRUE(mk.ok() && mk->exit_code == 0);
  auto player = d.spawn_client({"paplay", "-d", "nul", wav.string()});
  ASSERT_TRUE(player.ok()) << player.error();
  ASSERT_TRUE(eventually(
      [&] {
        auto g = rec.copy();
        if (g.size() < 44100) return false;
        // Loud enough somewhere in the last half second.
        double e = 0.0;
        for (std::size_t i = g.size() - 44100; i < g.size(); ++i) e += static_cast<double>(g[i]) * g[i];
        return e / 44100.0 > 0.002;
      },
      5000ms));
  (void)player->wait_for(5s);
  // Count zero crossings of the loudest second: about 2000 for 1 kHz.
  auto g = rec.copy();
  std::vector<float> mono;
  for (std::size_t i = 0; i + 1 < g.size(); i += 2) mono.push_back(g[i]);
  std::size_t best = 0;
  double best_e = 0.0;
  for (std::size_t s = 0; s + 44100 <= mono.size(); s += 4410) {
    double e = 0.0;
    for (std::size_t i = s; i < s + 44100; ++i) e += static_cast<double>(mono[i]) * mono[i];
    if (e > best_e) best_e = e, best = s;
  }
  int crossings = 0;
  for (std::size_t i = best + 1; i < best + 44100 && i < mono.size(); ++i)
    if ((mono[i - 1] < 0.0f) != (mono[i] < 0.0f)) ++crossings;
  EXPECT_NEAR(crossings, 2000, 60);
}

TEST(Pulse, InputFromAPipeSource) {
  KELVARO_NEED_PULSEAUDIO();
  testing_support::TempDir fifo_dir;
  const auto fifo = fifo_dir.path() / "tuyau";
  PulseDaemon d("", {"module-pipe-source source_name=tuyau file=" + fifo.string() + " format=s16le rate=16000 channels=1"});
  ASSERT_TRUE(d.ok()) << d.log();
  auto b = backend_for(d);
  auto ins = b->inputs();
  ASSERT_TRUE(ins.ok()) << ins.error();
  ASSERT_EQ(ins->size(), 1u);
  const pa::Device dev = ins->front();
  EXPECT_EQ(dev.name, "tuyau");
  EXPECT_FALSE(dev.output);
  auto cfg = b->default_input_config(dev);
  ASSERT_TRUE(cfg.ok()) << cfg.error();
  EXPECT_EQ(cfg->rate, 16000u);
  EXPECT_EQ(cfg->channels, 1);
  EXPECT_EQ(cfg->format, pa::SampleFormat::F32);

  // Asked for in the source's own format, the samples come through untouched.
  std::mutex m;
  std::vector<std::int16_t> got;
  auto s = b->open_input(dev, {16000, 1, pa::SampleFormat::I16},
                         [&](const void* data, std::size_t n) {
                           std::lock_guard l(m);
                           auto* p = static_cast<const std::int16_t*>(data);
                           got.insert(got.end(), p, p + n);
                         },
                         nullptr);
  ASSERT_TRUE(s.ok()) << s.error();
  // A ramp written into the FIFO comes out of the stream unchanged.
  int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  std::vector<std::int16_t> ramp(16000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>((i * 7) % 20000 + 1);
  std::size_t off = 0;
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (off < ramp.size() * 2 && std::chrono::steady_clock::now() < end) {
    auto w = ::write(fd, reinterpret_cast<const char*>(ramp.data()) + off, ramp.size() * 2 - off);
    if (w > 0) off += static_cast<std::size_t>(w);
    else std::this_thread::sleep_for(5ms);
  }
  ::close(fd);
  ASSERT_TRUE(eventually([&] {
    std::lock_guard l(m);
    for (std::size_t i = 0; i + ramp.size() <= got.size(); ++i)
      if (got[i] == ramp[0] && std::equal(ramp.begin(), ramp.end(), got.begin() + static_cast<std::ptrdiff_t>(i)))
        return true;
    return false;
  }, 5000ms));
}

TEST(Pulse, UnloadedSinkRaisesDeviceLostAndServerDeathToo) {
  KELVARO_NEED_PULSEAUDIO();
  PulseDaemon d;
  ASSERT_TRUE(d.ok()) << d.log();
  auto b = backend_for(d);
  auto out = b->default_output();
  ASSERT_TRUE(out.ok() && out->has_value());
  auto cfg = b->default_output_config(**out);
  ASSERT_TRUE(cfg.ok());

  Recorder play;
  auto s = b->open_output(**out, *cfg, [&](void* p, std::size_t n) { std::memset(p, 0, n * pa::sample_bytes(cfg->format)); },
                          play.error());
  ASSERT_TRUE(s.ok()) << s.error();
  auto r = d.pactl({"unload-module", "module-null-sink"});
  ASSERT_TRUE(r.ok() && r->exit_code == 0);
  EXPECT_TRUE(eventually([&] { return play.lost.load() == 1; }));
  // No default output any more, and opening the vanished sink fails.
  EXPECT_TRUE(eventually([&] {
    auto o = b->default_output();
    return o.ok() && !o->has_value();
  }));
  EXPECT_FALSE(b->open_output(**out, *cfg, [](void*, std::size_t) {}, nullptr).ok());
  s->reset();

  // A new sink becomes the default: the subscription brings it.
  r = d.pactl({"load-module", "module-null-sink", "sink_name=autre"});
  ASSERT_TRUE(r.ok() && r->exit_code == 0);
  ASSERT_TRUE(eventually([&] {
    auto o = b->default_output();
    return o.ok() && o->has_value() && (*o)->name == "autre";
  }));
  auto o2 = b->default_output();
  Recorder play2;
  auto s2 = b->open_output(**o2, *cfg, [&](void* p, std::size_t n) { std::memset(p, 0, n * pa::sample_bytes(cfg->format)); },
                           play2.error());
  ASSERT_TRUE(s2.ok());

  // The server dies mid-stream: the stream reports it, later calls fail
  // cleanly, and a new server is found again.
  d.stop();
  EXPECT_TRUE(eventually([&] { return play2.lost.load() == 1; }));
  EXPECT_FALSE(b->default_output().ok());
  s2->reset();
  d.start();
  ASSERT_TRUE(d.ok());
  EXPECT_TRUE(eventually([&] {
    auto o = b->default_output();
    return o.ok() && o->has_value() && (*o)->name == "nul";
  }));
}
