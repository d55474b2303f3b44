// The audio engine on a real PulseAudio daemon of the test's own.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "audio/engine.h"
#include "platform/audio/pulse.h"
#include "platform_audio/pulse_daemon.h"
#include "support/eventually.h"

namespace pa = platform::audio;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::PulseDaemon;

namespace {

using testing_support::eventually;

// Ties one engine to one test daemon. The backend stays reachable so a test can open its own
// recording stream beside the engine's, and engine is an optional so the destructor can end it at
// a chosen moment. Declare it after the PulseDaemon: locals are destroyed in reverse order, so the
// server is still up while the engine shuts down.
struct PulseEngine {
  std::shared_ptr<pa::Backend> backend;
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
  std::optional<audio::AudioEngine> engine;
  explicit PulseEngine(const PulseDaemon& d) {
    ::unsetenv("TIRLUNE_SOURCE");
    pa::PulseOptions o;
    o.server = d.server();
    backend = pa::make_pulse_backend(o);
    audio::EngineConfig c;
    c.backend = backend;
    c.ended = ended;
    engine.emplace(audio::create_engine(c));
  }
  // Ends the engine first, then waits for the shared ended flag, so the test doesn't go on to stop
  // the daemon while the engine is still winding down. The flag is a shared_ptr because it has to
  // be readable after the engine object is gone.
  ~PulseEngine() {
    engine.reset();
    eventually([&] { return ended->load(); });
  }
  // These tests run on the real clock against a real server: limits only
  // end a test that would hang (timings are checked on the engine's own
  // clock by the fake back end's tests).
  bool status_is(const std::string& s, std::chrono::milliseconds limit = 30000ms) {
    return eventually([&] { return engine->status_text() == s; }, limit);
  }
  // Mean square of the newest n samples in the tap, read under its mutex because the engine fills
  // it meanwhile. The square root gives the level: the 0.002 used below is an RMS of about 0.045,
  // far above silence.
  double tap_energy(std::size_t n = 4096) {
    std::vector<float> v(n);
    std::lock_guard l(engine->tap->mutex);
    engine->tap->newest(n, v.data());
    double e = 0.0;
    for (float x : v) e += static_cast<double>(x) * x;
    return e / static_cast<double>(n);
  }
};

// Decodes a file with ffmpeg to interleaved stereo floats and keeps the left channel. If the
// program can't be run the result is empty, which callers catch by checking the length.
std::vector<float> decode_left(const fs::path& file, std::uint32_t rate) {
  auto r = platform::run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", "file:" + file.string(),
                          "-f", "f32le", "-ac", "2", "-ar", std::to_string(rate), "-"},
                         20s);
  std::vector<float> out;
  if (!r.ok()) return out;
  // Two 4-byte floats make a frame, so the left sample of frame i lies at byte i * 8; an
  // incomplete last frame is dropped.
  const std::size_t n = r->out.size() / 8;
  for (std::size_t i = 0; i < n; ++i) {
    float v;
    std::memcpy(&v, r->out.data() + i * 8, 4);
    out.push_back(v);
  }
  return out;
}

}  // namespace

TEST(EnginePulse, FilePlaysOnTheSinkAsDecoded) {
  KELVARO_NEED_PULSEAUDIO();
  // The sink runs at the file's own rate and in float, so neither resampling nor rounding to
  // integers is needed there to blur the comparison at the end.
  PulseDaemon d("format=float32le rate=44100 channels=2");
  ASSERT_TRUE(d.ok()) << d.log();
  const auto fixture = d.dir() / "bruit.wav";
  // A fixed seed gives the same noise each run, and noise, unlike a sine, doesn't repeat every few
  // samples, so a piece of it can be told from its neighbours.
  auto mk = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                           "anoisesrc=seed=7:d=3:c=pink:r=44100:a=0.4", "-ac", "2", "file:" + fixture.string()},
                          20s);
  ASSERT_TRUE(mk.ok() && mk->exit_code == 0);
  const auto ref = decode_left(fixture, 44100);
  ASSERT_GT(ref.size(), 44100u * 2);

  PulseEngine e(d);
  // Record the loopback from the side, as another program would.
  std::mutex m;
  // Filled by the stream's callback and read by the test, so each access takes the mutex. Both are
  // declared before the stream and so outlive it.
  std::vector<float> rec;
  auto sink = e.backend->default_output();
  ASSERT_TRUE(sink.ok() && sink->has_value());
  auto in = e.backend->open_input(**sink, {44100, 2, pa::SampleFormat::F32},
                                  [&](const void* p, std::size_t n) {
                                    std::lock_guard l(m);
                                    auto* f = static_cast<const float*>(p);
                                    // n counts floats over both channels; a step of two keeps the
                                    // left ones, to match decode_left.
                                    for (std::size_t i = 0; i + 1 < n; i += 2) rec.push_back(f[i]);
                                  },
                                  nullptr);
  ASSERT_TRUE(in.ok()) << in.error();
  e.engine->set_source(audio::File{fixture});
  ASSERT_TRUE(e.status_is("▶ bruit.wav")) << e.engine->status_text();
  e.engine->transport->playing = true;
  ASSERT_TRUE(eventually([&] { return e.engine->transport->ended.load(); }));
  std::vector<float> got;
  // The pieces sought below are recorded long before the end; the recorder
  // only needs to have caught up with them.
  ASSERT_TRUE(eventually([&] {
    std::lock_guard l(m);
    return rec.size() >= 3 * 44100;
  }));
  {
    std::lock_guard l(m);
    got = rec;
  }
  // Pieces from the middle of the file are found in the recording, intact
  // (see best_piece for why one of several).
  EXPECT_GT(testing_support::best_piece(got, ref, {22050, 44100, 66150}, 1024), 0.99);
  EXPECT_TRUE(e.engine->live->load());
  // position counts frames: more than 127890 of the file's 132300 must have gone by.
  EXPECT_GT(e.engine->transport->position.load(), 44100.0 * 2.9);
}

TEST(EnginePulse, PcSoundHearsAnotherProgramAndPipeInputsFeedTheTap) {
  KELVARO_NEED_PULSEAUDIO();
  testing_support::TempDir fifo_dir;
  // The pipe's path goes into the daemon's arguments, so its folder has to exist before the daemon
  // and can't be the daemon's own.
  const auto fifo = fifo_dir.path() / "tuyau";
  PulseDaemon d("", {"module-pipe-source source_name=tuyau file=" + fifo.string() + " format=s16le rate=16000 channels=1"});
  ASSERT_TRUE(d.ok()) << d.log();
  PulseEngine e(d);
  e.engine->set_source(audio::PcSound{});
  ASSERT_TRUE(e.status_is("En direct : son du PC (Null Output)")) << e.engine->status_text();
  const auto wav = d.dir() / "ton.wav";
  auto mk = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                           "sine=frequency=300:sample_rate=44100:duration=2", "-ac", "2", "file:" + wav.string()},
                          20s);
  ASSERT_TRUE(mk.ok() && mk->exit_code == 0);
  auto player = d.spawn_client({"paplay", "-d", "nul", wav.string()});
  ASSERT_TRUE(player.ok());
  EXPECT_TRUE(eventually([&] { return e.tap_energy() > 0.002; }));
  {
    std::lock_guard l(e.engine->tap->mutex);
    EXPECT_EQ(e.engine->tap->rate, 44100u);
  }

  e.engine->set_source(audio::Input{"tuyau"});
  ASSERT_TRUE(e.status_is("En direct : tuyau"));
  // With O_NONBLOCK, opening a fifo for writing fails when nobody has it open for reading, so this
  // also proves the daemon is listening.
  int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  // One second at 16000 Hz. 16384 of 32768 is 0.5 as a float, the value sought in the tap below.
  std::vector<std::int16_t> loud(16000, 16384);
  std::size_t off = 0;
  const auto end = std::chrono::steady_clock::now() + 3s;
  while (off < loud.size() * 2 && std::chrono::steady_clock::now() < end) {
    // off counts bytes. A write may take part of the data, or fail while the pipe is full, so the
    // loop goes on from off until all is sent or three seconds are over.
    auto w = ::write(fd, reinterpret_cast<const char*>(loud.data()) + off, loud.size() * 2 - off);
    if (w > 0) off += static_cast<std::size_t>(w);
    else std::this_thread::sleep_for(5ms);
  }
  ::close(fd);
  EXPECT_TRUE(eventually([&] {
    std::lock_guard l(e.engine->tap->mutex);
    // ring_pos is the next slot to be written, so the newest sample lies one before it; adding
    // kRing - 1 before the modulo keeps the index from going below zero when ring_pos is 0.
    const float newest = e.engine->tap->ring[(e.engine->tap->ring_pos + audio::Tap::kRing - 1) % audio::Tap::kRing];
    return e.engine->tap->rate == 16000u && std::fabs(newest - 0.5f) < 1e-4f;
  }));
}

TEST(EnginePulse, LostSinkAndDeadServerReconnect) {
  KELVARO_NEED_PULSEAUDIO();
  PulseDaemon d;
  ASSERT_TRUE(d.ok()) << d.log();
  const auto fixture = d.dir() / "long.wav";
  // Twenty seconds, so the file doesn't run out while the sink is lost and found again.
  auto mk = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                           "sine=frequency=200:sample_rate=44100:duration=20", "-ac", "2", "file:" + fixture.string()},
                          20s);
  ASSERT_TRUE(mk.ok() && mk->exit_code == 0);
  PulseEngine e(d);
  e.engine->set_source(audio::File{fixture});
  ASSERT_TRUE(e.status_is("▶ long.wav"));
  e.engine->transport->playing = true;
  ASSERT_TRUE(eventually([&] { return e.engine->transport->position.load() > 44100.0 * 0.5; }));

  auto r = d.pactl({"unload-module", "module-null-sink"});
  ASSERT_TRUE(r.ok() && r->exit_code == 0);
  ASSERT_TRUE(e.status_is("Sortie audio perdue : reconnexion…"));
  // Positions are frames at the sink's rate, so they're turned into seconds before being compared
  // across a change of rate: 0.6 s is 26460 frames at 44100 Hz and 28800 at 48000.
  const double at_loss = e.engine->transport->position.load() / 44100.0;
  // The sink comes back under its old name at another rate, so the check on transport->rate shows
  // that the engine took up the new sink's settings.
  r = d.pactl({"load-module", "module-null-sink", "sink_name=nul", "rate=48000"});
  ASSERT_TRUE(r.ok() && r->exit_code == 0);
  ASSERT_TRUE(e.status_is("▶ long.wav"));
  EXPECT_EQ(e.engine->transport->rate.load(), 48000u);
  ASSERT_TRUE(eventually([&] { return e.engine->transport->position.load() / 48000.0 > at_loss + 0.2; }));
  // Together with the wait above, this puts playback shortly after where it stopped: neither back
  // at the start nor far ahead.
  EXPECT_LT(e.engine->transport->position.load() / 48000.0, at_loss + 2.5);

  // Now the whole server goes, not just a sink; the engine has to get a new connection by itself
  // once it's back.
  d.stop();
  ASSERT_TRUE(e.status_is("Sortie audio perdue : reconnexion…"));
  d.start();
  ASSERT_TRUE(d.ok());
  EXPECT_TRUE(e.status_is("▶ long.wav"));
}

TEST(EnginePulse, DefaultSinkChangeMovesPlayback) {
  KELVARO_NEED_PULSEAUDIO();
  PulseDaemon d("", {"module-null-sink sink_name=autre rate=48000"});
  ASSERT_TRUE(d.ok()) << d.log();
  auto r = d.pactl({"set-default-sink", "nul"});
  ASSERT_TRUE(r.ok() && r->exit_code == 0);
  const auto fixture = d.dir() / "long.wav";
  auto mk = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                           "sine=frequency=200:sample_rate=44100:duration=20", "-ac", "2", "file:" + fixture.string()},
                          20s);
  ASSERT_TRUE(mk.ok() && mk->exit_code == 0);
  PulseEngine e(d);
  e.engine->set_source(audio::File{fixture});
  ASSERT_TRUE(e.status_is("▶ long.wav"));
  EXPECT_EQ(e.engine->transport->rate.load(), 44100u);
  e.engine->transport->playing = true;
  ASSERT_TRUE(eventually([&] { return e.engine->transport->position.load() > 44100.0 * 0.3; }));
  r = d.pactl({"set-default-sink", "autre"});
  ASSERT_TRUE(r.ok() && r->exit_code == 0);
  const double before = e.engine->transport->position.load() / 44100.0;
  // The two sinks differ in rate, which makes the change from 44100 to 48000 the sign that
  // playback moved.
  ASSERT_TRUE(eventually([&] { return e.engine->transport->rate.load() == 48000u; }));
  ASSERT_TRUE(eventually([&] { return e.engine->transport->position.load() / 48000.0 > before; }));
  EXPECT_LT(e.engine->transport->position.load() / 48000.0, before + 2.0);
  EXPECT_EQ(e.engine->status_text(), "▶ long.wav");
}

TEST(EnginePulse, OddSinksPlayAtTheirOwnRate) {
  KELVARO_NEED_PULSEAUDIO();
  struct Case {
    std::string args;
    std::uint32_t rate;
  };
  const Case cases[] = {{"rate=8000 channels=1", 8000}, {"rate=192000 channels=6 format=float32le", 192000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    PulseDaemon d(c.args);
    ASSERT_TRUE(d.ok()) << d.log();
    const auto fixture = d.dir() / "ton.wav";
    auto mk = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                             "sine=frequency=300:sample_rate=44100:duration=4", "-ac", "2", "file:" + fixture.string()},
                            20s);
    ASSERT_TRUE(mk.ok() && mk->exit_code == 0);
    PulseEngine e(d);
    e.engine->set_source(audio::File{fixture});
    ASSERT_TRUE(e.status_is("▶ ton.wav"));
    EXPECT_EQ(e.engine->transport->rate.load(), c.rate);
    // duration is in frames at the sink's rate: 4 s make 32000 at 8000 Hz, give or take 400, and
    // 768000 at 192000 Hz, give or take 9600.
    EXPECT_NEAR(static_cast<double>(e.engine->transport->duration.load()), 4.0 * c.rate, 0.05 * c.rate);
    e.engine->transport->playing = true;
    ASSERT_TRUE(eventually([&] { return e.engine->transport->position.load() > 0.3 * c.rate; }));
    EXPECT_TRUE(eventually([&] { return e.tap_energy() > 0.002; }));
    // Declared last, so the mutex is released before the engine is torn down at the end of the
    // round.
    std::lock_guard l(e.engine->tap->mutex);
    EXPECT_EQ(e.engine->tap->rate, c.rate);
  }
}

TEST(EnginePulse, TwentyFourBitDevicesPlayAndListen) {
  // A 24-bit card: its native format is s24le, the engine's streams ask for
  // F32 and the server converts, as with a 16-bit one.
  KELVARO_NEED_PULSEAUDIO();
  // The 24-bit capture device: a source of its own (not a monitor) over a
  // second 24-bit sink, so what a player sends there is what it hears.
  PulseDaemon d("format=s24le rate=48000 channels=2",
                {"module-null-sink sink_name=s24in format=s24le rate=48000 channels=2",
                 "module-remap-source master=s24in.monitor source_name=micro24 format=s24le rate=48000 channels=2"});
  ASSERT_TRUE(d.ok()) << d.log();
  auto def = d.pactl({"set-default-sink", "nul"});
  ASSERT_TRUE(def.ok() && def->exit_code == 0);
  const auto fixture = d.dir() / "bruit.wav";
  auto mk = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                           "anoisesrc=seed=3:d=3:c=pink:r=48000:a=0.4", "-ac", "2", "file:" + fixture.string()},
                          20s);
  ASSERT_TRUE(mk.ok() && mk->exit_code == 0);
  const auto ref = decode_left(fixture, 48000);
  ASSERT_GT(ref.size(), 48000u * 2);

  PulseEngine e(d);
  std::mutex m;
  std::vector<float> rec;
  auto sink = e.backend->default_output();
  ASSERT_TRUE(sink.ok() && sink->has_value());
  auto in = e.backend->open_input(**sink, {48000, 2, pa::SampleFormat::F32},
                                  [&](const void* p, std::size_t n) {
                                    std::lock_guard l(m);
                                    auto* f = static_cast<const float*>(p);
                                    for (std::size_t i = 0; i + 1 < n; i += 2) rec.push_back(f[i]);
                                  },
                                  nullptr);
  ASSERT_TRUE(in.ok()) << in.error();
  // A music file plays, and what the monitor hears is the file.
  e.engine->set_source(audio::File{fixture});
  ASSERT_TRUE(e.status_is("▶ bruit.wav")) << e.engine->status_text();
  e.engine->transport->playing = true;
  ASSERT_TRUE(eventually([&] { return e.engine->transport->ended.load(); }));
  ASSERT_TRUE(eventually([&] {
    std::lock_guard l(m);
    return rec.size() >= 3 * 48000;
  }));
  std::vector<float> got;
  {
    std::lock_guard l(m);
    got = rec;
  }
  // The offsets are again 0.5, 1 and 1.5 s, now at 48000 Hz.
  EXPECT_GT(testing_support::best_piece(got, ref, {24000, 48000, 72000}, 1024), 0.99);

  // The sound of the PC: another program plays on the 24-bit sink, the tap hears it.
  e.engine->set_source(audio::PcSound{});
  ASSERT_TRUE(e.status_is("En direct : son du PC (Null Output)")) << e.engine->status_text();
  const auto wav = d.dir() / "ton.wav";
  mk = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                      "sine=frequency=300:sample_rate=48000:duration=2", "-ac", "2", "file:" + wav.string()},
                     20s);
  ASSERT_TRUE(mk.ok() && mk->exit_code == 0);
  auto player = d.spawn_client({"paplay", "-d", "nul", wav.string()});
  ASSERT_TRUE(player.ok());
  EXPECT_TRUE(eventually([&] { return e.tap_energy() > 0.002; }));

  // The 24-bit capture device hears a program that plays into it.
  e.engine->set_source(audio::Input{"micro24"});
  ASSERT_TRUE(e.status_is("En direct : micro24")) << e.engine->status_text();
  // Waits for silence first, so the energy seen next comes from the second player and not from
  // what the tap still held of the earlier tone. The first player goes to nul, which micro24
  // doesn't hear.
  ASSERT_TRUE(eventually([&] { return e.tap_energy() < 1e-6; }));
  auto into = d.spawn_client({"paplay", "-d", "s24in", wav.string()});
  ASSERT_TRUE(into.ok());
  EXPECT_TRUE(eventually([&] { return e.tap_energy() > 0.002; }));
}
