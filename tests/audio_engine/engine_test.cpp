// The audio engine thread over the fake back end and a stepped clock: status
// sequences, seeks, reconnections, default-output changes and bad inputs.
// Timers are checked on the engine's clock (see rig.h).
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "audio_engine/rig.h"
#include "media/ffmpeg_path.h"

using namespace rig;
using audio::Demo;
using audio::File;
using audio::Input;
using audio::PcSound;
using Strings = std::vector<std::string>;

TEST(Engine, DemoOpensNothingAndKeepsLiveLow) {
  Rig r;
  r.e().set_source(PcSound{});
  ASSERT_TRUE(r.watch->wait_for("En direct : son du PC (Sortie hp)"));
  ASSERT_TRUE(r.until([&] { return r.e().live->load(); }));
  r.e().set_source(Demo{});
  ASSERT_TRUE(r.watch->wait_for("Signal de démo"));
  EXPECT_EQ(r.fake->running_streams(), 0u);
  const auto before = r.pushed();
  ASSERT_TRUE(r.step(300ms));
  EXPECT_EQ(r.pushed(), before);  // no device, no silence fill
  EXPECT_FALSE(r.e().live->load());
  EXPECT_EQ(r.watch->seen(), (Strings{"Signal de démo", "En direct : son du PC (Sortie hp)", "Signal de démo"}));
}

TEST(Engine, FileOpensThenShowsItsName) {
  media::ffmpeg_path();  // located (and logged) once per process, before the capture
  LogCapture logs;
  Rig r;
  r.e().set_source(File{fixtures().tone});
  EXPECT_EQ(r.status(), "Ouverture de ton.wav…");
  ASSERT_TRUE(r.watch->wait_for("▶ ton.wav"));
  EXPECT_EQ(r.watch->seen(), (Strings{"Signal de démo", "Ouverture de ton.wav…", "▶ ton.wav"}));
  EXPECT_EQ(r.t().rate.load(), 48000u);
  EXPECT_NEAR(static_cast<double>(r.t().duration.load()), 3.0 * 48000, 48000 * 0.05);
  // A file chosen by the user starts paused: silence, position standing.
  EXPECT_FALSE(r.t().playing.load());
  ASSERT_TRUE(r.step(150ms));
  EXPECT_EQ(r.t().position.load(), 0.0);
  const auto paused = r.fake->take_output("hp");
  EXPECT_EQ(paused.size(), 2u * 48000 * 150 / 1000);
  EXPECT_EQ(peak(paused), 0.0f);
  r.t().playing = true;
  ASSERT_TRUE(r.until([&] { return r.seconds() > 0.3; }));
  EXPECT_GT(peak(r.fake->take_output("hp")), 0.05f);
  EXPECT_TRUE(r.e().live->load());
  // Opening and playing a file is not an event of the log.
  EXPECT_EQ(logs.lines(), Strings{});
}

TEST(Engine, TirluneSourceMakesFilesPlayAtOnce) {
  Rig r;
  ::setenv("TIRLUNE_SOURCE", fixtures().tone.c_str(), 1);
  r.e().set_source(File{fixtures().tone});
  ASSERT_TRUE(r.watch->wait_for("▶ ton.wav"));
  EXPECT_TRUE(r.t().playing.load());
  EXPECT_TRUE(r.until([&] { return r.seconds() > 0.2; }));
  ::setenv("TIRLUNE_SOURCE", "system", 1);
  r.e().set_source(File{fixtures().tone});
  ASSERT_TRUE(eventually([&] { return r.status() == "▶ ton.wav" && !r.t().playing.load(); }));
  ::unsetenv("TIRLUNE_SOURCE");
}

TEST(Engine, AFileAfterOneThatEndedPlaysAtOnce) {
  // With TIRLUNE_SOURCE the next file plays from its first buffer on: what
  // the last decoder left (its end reached, its ring drained) must not end it.
  Rig r;
  ::setenv("TIRLUNE_SOURCE", fixtures().tone.c_str(), 1);
  r.e().set_source(File{fixtures().shortf});
  ASSERT_TRUE(r.watch->wait_for("▶ court.wav"));
  ASSERT_TRUE(r.until([&] { return r.t().ended.load(); }));
  r.fake->hold_opened(true);
  r.e().set_source(File{fixtures().tone});
  // The thread waits inside the open while the new stream already plays:
  // the devices deliver without engine time passing.
  ASSERT_TRUE(eventually([&] {
    r.fake->pump_for(10ms);
    return r.fake->open_waiting() && r.e().live->load();
  }, 30000ms));
  for (int i = 0; i < 3; ++i) r.fake->pump_for(10ms);  // a few buffers before the decoder starts
  r.fake->release_opens();
  ASSERT_TRUE(r.watch->wait_for("▶ ton.wav"));
  ASSERT_TRUE(r.step(100ms));
  EXPECT_TRUE(r.t().playing.load());
  EXPECT_FALSE(r.t().ended.load());
  EXPECT_TRUE(r.until([&] { return r.seconds() > 0.2; }));
  EXPECT_LT(r.seconds(), 0.3);
  ::unsetenv("TIRLUNE_SOURCE");
}

TEST(Engine, UnreadableFilesShowTheReason) {
  testing_support::TempDir dir;
  struct Case {
    fs::path path;
    std::string status;
  };
  const Case cases[] = {
      {fixtures().image, "Erreur : Fichier illisible : aucun son"},
      {fixtures().text, "Erreur : Fichier illisible : Invalid data found when processing input"},
      {dir / "absent.mp3", "Erreur : Fichier illisible : No such file or directory"},
  };
  Rig r;
  for (const auto& c : cases) {
    r.e().set_source(File{c.path});
    EXPECT_TRUE(r.watch->wait_for(c.status)) << c.path << " -> " << r.status();
    EXPECT_EQ(r.fake->running_streams(), 0u);
  }
  // No retry for a bad file: the status stays.
  const auto opens = r.fake->opens();
  ASSERT_TRUE(r.step(2500ms));
  EXPECT_EQ(r.status(), cases[2].status);
  EXPECT_EQ(r.fake->opens(), opens);
}

TEST(Engine, ProbeOfAFifoEndsAtItsTimeLimit) {
  // A FIFO nobody writes to would hold the probe, and so the thread, for ever.
  testing_support::TempDir dir;
  const auto fifo = dir / "tube.mp3";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Rig r({48000, 2, pa::SampleFormat::F32}, 800ms);
  r.e().set_source(File{fifo});
  EXPECT_TRUE(r.watch->wait_for("Erreur : Fichier illisible : délai dépassé")) << r.status();
  // The thread answers again.
  r.e().set_source(PcSound{});
  EXPECT_TRUE(r.watch->wait_for("En direct : son du PC (Sortie hp)"));
}

TEST(Engine, InputAbsentThenPresentWithinASecond) {
  Rig r;
  r.fake->set_input_signal([](std::uint64_t, unsigned c) { return c == 0 ? 0.5f : -0.25f; });
  r.e().set_source(Input{"micro"});
  ASSERT_TRUE(r.watch->wait_for("Entrée débranchée (micro) : en attente"));
  ASSERT_TRUE(r.step(100ms));
  r.fake->add_input("micro", {16000, 2, pa::SampleFormat::I16});
  // One retry a second: open within a second of engine time.
  ASSERT_TRUE(r.until([&] { return r.status() == "En direct : micro"; }, 1000ms)) << r.status();
  ASSERT_TRUE(r.until([&] { return r.e().live->load(); }));
  {
    std::lock_guard l(r.e().tap->mutex);
    EXPECT_EQ(r.e().tap->rate, 16000u);
    const float newest = r.e().tap->ring[(r.e().tap->ring_pos + audio::Tap::kRing - 1) % audio::Tap::kRing];
    EXPECT_NEAR(newest, 0.125f, 1e-4f);  // the mean of both channels
  }
  // A name that only differs in case is another device.
  r.e().set_source(Input{"MICRO"});
  EXPECT_TRUE(r.watch->wait_for("Entrée débranchée (MICRO) : en attente"));
}

TEST(Engine, LostOutputReconnectsAfter300msThenEverySecondAtThePosition) {
  LogCapture logs;
  Rig r;
  r.e().set_source(File{fixtures().tone});
  ASSERT_TRUE(r.watch->wait_for("▶ ton.wav"));
  r.t().playing = true;
  ASSERT_TRUE(r.until([&] { return r.seconds() > 0.5; }));
  // The device reports its loss; the first reopen (300 ms later) fails.
  r.fake->fail_opens("périphérique occupé", 1);
  const auto t0 = r.now();
  r.fake->raise_error("hp", {pa::ErrorKind::DeviceNotAvailable, "débranché"});
  // Seen at the thread's next 20 ms wake.
  ASSERT_TRUE(r.until([&] { return r.status() == "Sortie audio perdue : reconnexion…"; }, 20ms)) << r.status();
  const double at_loss = r.seconds();
  ASSERT_TRUE(r.until([&] { return r.status() == "▶ ton.wav"; }, 2000ms)) << r.status();
  const auto took = r.now() - t0;
  EXPECT_GT(took, 1300ms);
  EXPECT_LE(took, 1320ms);
  // The opens after the loss: the first 300 ms after it is seen (it fails),
  // the next a second after that one.
  std::vector<std::chrono::steady_clock::time_point> after;
  for (auto at : r.fake->open_attempts())
    if (at > t0) after.push_back(at);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_GT(after[0] - t0, 300ms);
  EXPECT_LE(after[0] - t0, 320ms);
  EXPECT_EQ(after[1] - after[0], 1000ms);
  EXPECT_EQ(logs.count("audio : débranché"), 1u);
  EXPECT_EQ(logs.count("audio : flux perdu (hp), reconnexion"), 1u);
  EXPECT_EQ(logs.count("audio : reconnecté (hp)"), 1u);
  EXPECT_EQ(r.watch->seen(),
            (Strings{"Signal de démo", "Ouverture de ton.wav…", "▶ ton.wav", "Sortie audio perdue : reconnexion…",
                     "▶ ton.wav"}));
  // Playback resumes where it stood, still playing.
  EXPECT_LT(std::fabs(r.seconds() - at_loss), 0.021);
  ASSERT_TRUE(r.until([&] { return r.seconds() > at_loss + 0.1; }));
  EXPECT_LT(r.seconds(), at_loss + 0.12);
  EXPECT_TRUE(r.t().playing.load());

  // Errors that do not end a stream change nothing.
  const auto opens = r.fake->opens();
  r.fake->raise_error("hp", {pa::ErrorKind::Xrun, "vide"});
  r.fake->raise_error("hp", {pa::ErrorKind::DeviceBusy, "occupé"});
  ASSERT_TRUE(r.step(1500ms));
  EXPECT_EQ(r.fake->opens(), opens);
  EXPECT_EQ(r.status(), "▶ ton.wav");
}

TEST(Engine, DefaultOutputChangeMovesTheStreamKeepingThePosition) {
  LogCapture logs;
  Rig r;
  r.e().set_source(File{fixtures().tone});
  ASSERT_TRUE(r.watch->wait_for("▶ ton.wav"));
  r.t().playing = true;
  ASSERT_TRUE(r.until([&] { return r.seconds() > 0.5; }));
  r.fake->add_output("casque", {44100, 1, pa::SampleFormat::I16});
  r.fake->set_default_output("casque");
  const double before = r.seconds();
  // The default output is compared once a second, and the stream moves at once.
  ASSERT_TRUE(r.until([&] { return r.t().rate.load() == 44100u; }, 1000ms));
  EXPECT_EQ(logs.count("audio : sortie par défaut changée (hp → casque)"), 1u);
  EXPECT_EQ(logs.count("audio : reconnecté (casque)"), 1u);
  ASSERT_TRUE(r.until([&] { return peak(r.fake->take_output("casque")) > 0.05f; }));
  const double after = r.seconds();
  EXPECT_GT(after, before - 0.05);
  EXPECT_LT(after, before + 1.5);
  for (const auto& s : r.watch->seen()) EXPECT_EQ(s.find("reconnexion"), std::string::npos) << s;

  // The sound of the PC follows the default output too.
  r.e().set_source(PcSound{});
  ASSERT_TRUE(r.watch->wait_for("En direct : son du PC (Sortie casque)"));
  r.fake->set_default_output("hp");
  EXPECT_TRUE(r.until([&] { return r.status() == "En direct : son du PC (Sortie hp)"; }, 1000ms)) << r.status();
  EXPECT_EQ(r.fake->running_streams(), 1u);
}

TEST(Engine, SeekBeyondTheEndEndsAtOnceAndPlayRestarts) {
  Rig r;
  r.e().set_source(File{fixtures().tone});
  ASSERT_TRUE(r.watch->wait_for("▶ ton.wav"));
  r.t().playing = true;
  ASSERT_TRUE(r.until([&] { return r.seconds() > 0.1; }));
  r.t().seek.store(1000.0);
  ASSERT_TRUE(r.until([&] { return r.t().ended.load(); }));
  EXPECT_FALSE(r.t().playing.load());
  EXPECT_NEAR(r.seconds(), 3.0, 0.1);
  // Play after the end starts again at 0 (no loop set).
  r.t().playing = true;
  ASSERT_TRUE(r.until([&] { return !r.t().ended.load() && r.seconds() < 1.0; }));
  ASSERT_TRUE(r.until([&] { return r.seconds() > 0.2; }));
  EXPECT_TRUE(r.t().playing.load());
  // With a valid loop, play after the end starts at the loop start.
  r.t().loop_start.store(1.0);
  r.t().loop_end.store(2.0);
  r.t().seek.store(1000.0);
  ASSERT_TRUE(r.until([&] { return r.t().ended.load(); }));
  r.t().playing = true;
  ASSERT_TRUE(r.until([&] { return !r.t().ended.load() && r.seconds() < 2.5; }));
  ASSERT_TRUE(r.until([&] { return r.seconds() > 1.1; }));
  EXPECT_LT(r.seconds(), 2.05);
}

TEST(Engine, SeekIsDroppedWhenTheSourceIsNotAFile) {
  Rig r;
  r.e().set_source(PcSound{});
  ASSERT_TRUE(r.watch->wait_for("En direct : son du PC (Sortie hp)"));
  const auto opens = r.fake->opens();
  r.t().seek.store(5.0);
  ASSERT_TRUE(r.until([&] { return !r.t().seek.load().has_value(); }, 20ms));
  ASSERT_TRUE(r.step(100ms));
  EXPECT_EQ(r.fake->opens(), opens);
  EXPECT_EQ(r.t().position.load(), 0.0);
}

TEST(Engine, DeviceFormatsChannelsAndRates) {
  struct Case {
    pa::StreamConfig cfg;
    std::string status;
  };
  const Case cases[] = {
      {{8000, 1, pa::SampleFormat::I16}, "▶ ton.wav"},
      {{192000, 6, pa::SampleFormat::F32}, "▶ ton.wav"},
      {{48000, 2, pa::SampleFormat::I32}, "▶ ton.wav"},
      {{48000, 2, pa::SampleFormat::U16}, "▶ ton.wav"},
      {{96000, 2, pa::SampleFormat::F64}, "Erreur : sortie audio en F64 non prise en charge"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cfg.rate);
    Rig r(c.cfg);
    r.e().set_source(File{fixtures().tone});
    ASSERT_TRUE(r.watch->wait_for(c.status)) << r.status();
    {
      std::lock_guard l(r.e().tap->mutex);
      EXPECT_EQ(r.e().tap->rate, c.cfg.rate);  // set even when the format is refused
    }
    if (c.status != "▶ ton.wav") continue;
    EXPECT_EQ(r.t().rate.load(), c.cfg.rate);
    r.t().playing = true;
    ASSERT_TRUE(r.until([&] { return r.seconds() > 0.3; }));
    auto out = r.fake->take_output("hp");
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.size() % c.cfg.channels, 0u);
    EXPECT_GT(peak(out), 0.05f);
    // Channels past the second stay silent.
    for (std::size_t i = 2; i < out.size() && c.cfg.channels > 2; i += c.cfg.channels) ASSERT_EQ(out[i], 0.0f);
  }
  // A refused format is an error with its text, never a missing device:
  // capture devices refuse U16 (by its name), the sound of the PC an F64
  // output; nothing is retried.
  Rig r;
  r.fake->add_input("u16", {48000, 2, pa::SampleFormat::U16});
  r.e().set_source(Input{"u16"});
  EXPECT_TRUE(r.watch->wait_for("Erreur : format audio U16 non pris en charge")) << r.status();
  r.fake->add_output("f64", {48000, 2, pa::SampleFormat::F64});
  r.fake->set_default_output("f64");
  r.e().set_source(PcSound{});
  EXPECT_TRUE(r.watch->wait_for("Erreur : format audio F64 non pris en charge")) << r.status();
  const auto attempts = r.fake->open_attempts().size();
  ASSERT_TRUE(r.step(2500ms));
  EXPECT_EQ(r.fake->open_attempts().size(), attempts);
  // A file playing when the default output turns into one whose format is
  // refused says so too, instead of waiting for a device for ever.
  r.fake->set_default_output("hp");
  r.e().set_source(File{fixtures().tone});
  ASSERT_TRUE(r.watch->wait_for("▶ ton.wav"));
  r.fake->set_default_output("f64");
  EXPECT_TRUE(r.until([&] { return r.status() == "Erreur : sortie audio en F64 non prise en charge"; }, 1000ms))
      << r.status();
  const auto later = r.fake->open_attempts().size();
  ASSERT_TRUE(r.step(2500ms));
  EXPECT_EQ(r.fake->open_attempts().size(), later);
}

TEST(Engine, NoSoundServer) {
  Rig r;
  r.fake->set_unreachable(true);
  r.e().set_source(PcSound{});
  ASSERT_TRUE(r.watch->wait_for("Son du PC : reconnexion…"));
  r.e().set_source(File{fixtures().tone});
  ASSERT_TRUE(r.watch->wait_for("Erreur : serveur de son injoignable"));
  r.e().set_source(Demo{});
  ASSERT_TRUE(r.watch->wait_for("Signal de démo"));
  // The server comes back: the sound of the PC finds it within a second.
  r.e().set_source(PcSound{});
  ASSERT_TRUE(r.watch->wait_for("Son du PC : reconnexion…"));
  r.fake->set_unreachable(false);
  EXPECT_TRUE(r.until([&] { return r.status() == "En direct : son du PC (Sortie hp)"; }, 1000ms)) << r.status();
}

TEST(Engine, ServerDiesMidStream) {
  Rig r;
  r.e().set_source(File{fixtures().tone});
  ASSERT_TRUE(r.watch->wait_for("▶ ton.wav"));
  r.t().playing = true;
  ASSERT_TRUE(r.until([&] { return r.seconds() > 0.3; }));
  r.fake->set_unreachable(true);
  ASSERT_TRUE(r.until([&] { return r.status() == "Sortie audio perdue : reconnexion…"; }, 20ms));
  ASSERT_TRUE(r.step(3000ms));
  EXPECT_EQ(r.status(), "Sortie audio perdue : reconnexion…");
  r.fake->set_unreachable(false);
  EXPECT_TRUE(r.until([&] { return r.status() == "▶ ton.wav"; }, 1000ms)) << r.status();
}

TEST(Engine, ThousandRapidSourceChanges) {
  Rig r;
  r.fake->add_input("micro", {48000, 1, pa::SampleFormat::F32});
  // Paced so that the thread opens and closes a good part of them (files
  // with their ffmpeg decoders among them), not just the newest of a burst.
  for (int i = 0; i < 1000; ++i) {
    if (i % 8 == 0) std::this_thread::sleep_for(1ms);
    switch (i % 4) {
      case 0: r.e().set_source(PcSound{}); break;
      case 1: r.e().set_source(Input{"micro"}); break;
      case 2: r.e().set_source(File{fixtures().tone}); break;
      default: r.e().set_source(Demo{}); break;
    }
  }
  r.e().set_source(Input{"micro"});
  ASSERT_TRUE(r.watch->wait_for("En direct : micro"));
  // That status may be an earlier change's, the last one still on its way:
  // the one stream left is waited for.
  EXPECT_TRUE(eventually([&] { return r.fake->running_streams() == 1u && r.status() == "En direct : micro"; }, 20000ms))
      << r.fake->running_streams() << " " << r.status();
  EXPECT_TRUE(std::holds_alternative<Input>(r.e().source));
  // Every decoder the changes started is gone, reaped.
  EXPECT_TRUE(eventually([] { return ffmpeg_children() == 0; }, 20000ms)) << ffmpeg_children();
  // And the thread still answers, without engine time passing.
  r.e().set_source(PcSound{});
  EXPECT_TRUE(r.watch->wait_for("En direct : son du PC (Sortie hp)"));
}

TEST(Engine, FileDeletedWhilePlaying) {
  testing_support::TempDir dir;
  const auto f = dir / "fragile.wav";
  fs::copy_file(fixtures().shortf, f);
  Rig r;
  r.e().set_source(File{f});
  ASSERT_TRUE(r.watch->wait_for("▶ fragile.wav"));
  r.t().playing = true;
  fs::remove(f);
  // The open file plays out to its end.
  ASSERT_TRUE(r.until([&] { return r.t().ended.load(); }));
  // Pressing play again: ffmpeg cannot open it any more; the track ends again, quietly.
  r.t().playing = true;
  ASSERT_TRUE(r.until([&] { return r.t().ended.load() && !r.t().playing.load(); }));
  // Losing the device now: the reopen 300 ms later finds no file and says
  // so, without retrying for ever.
  r.fake->raise_error("hp", {pa::ErrorKind::DeviceNotAvailable, "débranché"});
  EXPECT_TRUE(r.until([&] { return r.status() == "Erreur : Fichier illisible : No such file or directory"; }, 320ms))
      << r.status();
  const auto opens = r.fake->open_attempts().size();
  ASSERT_TRUE(r.step(2500ms));
  EXPECT_EQ(r.fake->open_attempts().size(), opens);
}

TEST(Engine, DeviceVanishesWhileItOpens) {
  Rig r;
  r.fake->hold_opens(true);
  r.e().set_source(PcSound{});
  ASSERT_TRUE(eventually([&] { return r.fake->open_waiting(); }, 30000ms));
  r.fake->remove("hp");
  r.fake->release_opens();
  ASSERT_TRUE(r.watch->wait_for("Son du PC : reconnexion…"));
  EXPECT_EQ(r.fake->running_streams(), 0u);
  r.fake->add_output("hp", {48000, 2, pa::SampleFormat::F32});
  r.fake->set_default_output("hp");
  EXPECT_TRUE(r.until([&] { return r.status() == "En direct : son du PC (Sortie hp)"; }, 1000ms)) << r.status();
}

TEST(Engine, SilenceFillKeepsTimeAndIsBounded) {
  Rig r;
  r.e().set_source(PcSound{});
  ASSERT_TRUE(r.watch->wait_for("En direct : son du PC (Sortie hp)"));
  ASSERT_TRUE(r.until([&] { return r.e().live->load(); }));
  const auto fed_at = [&] {
    std::lock_guard l(r.e().tap->mutex);
    return *r.e().tap->last_feed;
  };
  // A stalled device: the engine pushes zeros at the device rate, once the
  // last feed is 100 ms old, as much as the time since then holds.
  r.fake->set_stalled(true);
  const auto p0 = r.pushed();
  const auto f0 = fed_at();
  ASSERT_TRUE(r.step(90ms));
  EXPECT_EQ(r.pushed(), p0);
  ASSERT_TRUE(r.step(510ms));
  const auto f1 = fed_at();
  const double kept = std::chrono::duration<double>(f1 - f0).count();
  EXPECT_GE(kept, 0.5);
  EXPECT_LE(r.now() - f1, 100ms);
  EXPECT_NEAR(static_cast<double>(r.pushed() - p0), kept * 48000.0, 5.0);
  // After an hour without callbacks (a suspended machine), at most the cap
  // (4 s) is filled, and the thread answers at once.
  const auto p1 = r.pushed();
  {
    std::lock_guard l(r.e().tap->mutex);
    r.e().tap->last_feed = r.now() - std::chrono::hours(1);
  }
  ASSERT_TRUE(r.step(20ms));
  EXPECT_EQ(r.pushed() - p1, 48000u * 4);
  r.e().set_source(Demo{});
  EXPECT_TRUE(r.watch->wait_for("Signal de démo"));
}

TEST(Engine, ClosedChannelEndsTheThreadAndFfmpeg) {
  // Long enough that its paused decoder still runs, waiting for room.
  testing_support::TempDir dir;
  const auto song = make_audio(dir / "long.flac", "sine=frequency=220:sample_rate=44100:duration=120", {"-ac", "2"});
  auto r = std::make_unique<Rig>();
  r->e().set_source(File{song});
  ASSERT_TRUE(r->watch->wait_for("▶ long.flac"));
  EXPECT_EQ(ffmpeg_children(true), 1);
  auto ended = r->ended;
  r->watch.reset();
  r->engine.reset();  // the only sender goes
  ASSERT_TRUE(eventually([&] { return ended->load(); }, 30000ms));
  // Killed and reaped by the time the thread has ended: no zombie.
  EXPECT_EQ(ffmpeg_children(), 0);
  r.reset();
}

TEST(Engine, AutoplayDemoWaitsForTheEffectsPassAndLiveAudio) {
  testing_support::TempDir assets;
  fs::create_directories(assets / "assets" / "demarrage");
  fs::copy_file(fixtures().tone, assets / "assets" / "demarrage" / "brainwashing.mp3");
  ::setenv("KELVARO_ASSET_ROOT", assets.path().c_str(), 1);
  Rig r;
  auto first = audio::startup_source(std::nullopt);
  ASSERT_TRUE(first.has_value());
  r.e().set_source(*first);
  ASSERT_TRUE(r.watch->wait_for("▶ brainwashing.mp3"));
  audio::AutoplayDemo mark;
  audio::autoplay_demo(mark, r.e(), false);
  EXPECT_FALSE(mark.done);
  ASSERT_TRUE(r.step(50ms));
  EXPECT_FALSE(r.t().playing.load());
  ASSERT_TRUE(r.e().live->load());
  audio::autoplay_demo(mark, r.e(), true);
  EXPECT_TRUE(mark.done);
  EXPECT_TRUE(r.t().playing.load());
  EXPECT_TRUE(r.until([&] { return r.seconds() > 0.2; }));
  // Done once: pausing later is not undone.
  r.t().playing = false;
  audio::autoplay_demo(mark, r.e(), true);
  EXPECT_FALSE(r.t().playing.load());

  // A source the user chose before the first pass is left alone.
  audio::AutoplayDemo mark2;
  r.e().set_source(File{fixtures().tone});
  ASSERT_TRUE(r.watch->wait_for("▶ ton.wav"));
  ASSERT_TRUE(r.until([&] { return r.e().live->load(); }));
  audio::autoplay_demo(mark2, r.e(), true);
  EXPECT_TRUE(mark2.done);
  EXPECT_FALSE(r.t().playing.load());
  ::unsetenv("KELVARO_ASSET_ROOT");
}

TEST(Engine, DemoAutoplayWhileTheOutputStartsIsKept) {
  // The output stream's first buffers raise `live` before the open returns;
  // the frame loop's autoplay may start the demo track right then, and the
  // rest of the open must not pause it again.
  testing_support::TempDir assets;
  fs::create_directories(assets / "assets" / "demarrage");
  fs::copy_file(fixtures().tone, assets / "assets" / "demarrage" / "brainwashing.mp3");
  ::setenv("KELVARO_ASSET_ROOT", assets.path().c_str(), 1);
  Rig r;
  r.fake->hold_opened(true);
  r.e().set_source(File{audio::demo_track_path()});
  ASSERT_TRUE(eventually([&] {
    r.fake->pump_for(10ms);
    return r.fake->open_waiting() && r.e().live->load();
  }, 30000ms));
  audio::AutoplayDemo mark;
  audio::autoplay_demo(mark, r.e(), true);
  ASSERT_TRUE(r.t().playing.load());
  r.fake->release_opens();
  ASSERT_TRUE(r.watch->wait_for("▶ brainwashing.mp3"));
  EXPECT_TRUE(r.t().playing.load());
  EXPECT_TRUE(r.until([&] { return r.seconds() > 0.2; }));
  ::unsetenv("KELVARO_ASSET_ROOT");
}

TEST(Engine, LoopKeepsPlaybackBetweenItsBounds) {
  Rig r;
  r.e().set_source(File{fixtures().tone});
  ASSERT_TRUE(r.watch->wait_for("▶ ton.wav"));
  r.t().loop_start.store(0.5);
  r.t().loop_end.store(1.0);
  r.t().playing = true;
  // Several turns: the position never leaves the loop once inside it.
  ASSERT_TRUE(r.until([&] { return r.seconds() >= 0.5; }));
  double lo = 10.0, hi = 0.0, last = r.seconds();
  int turns = 0;
  ASSERT_TRUE(r.until([&] {
    const double s = r.seconds();
    lo = std::fmin(lo, s);
    hi = std::fmax(hi, s);
    if (s < last - 0.2) ++turns;
    last = s;
    return turns >= 3;
  }));
  EXPECT_GE(lo, 0.49);
  EXPECT_LE(hi, 1.01);
  EXPECT_GT(hi - lo, 0.3);
  EXPECT_TRUE(r.t().playing.load());
  EXPECT_FALSE(r.t().ended.load());
  // The loop removed: playback runs on to the end.
  r.t().loop_start.store(std::nullopt);
  r.t().loop_end.store(std::nullopt);
  EXPECT_TRUE(r.until([&] { return r.t().ended.load(); }));
}
