// kelvaro started for real, headless, against a PulseAudio daemon with a null
// sink: what it plays is recorded from the sink's monitor.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform_audio/pulse_daemon.h"
#include "support/eventually.h"
#include "support/project_folder.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testing_support::PulseDaemon;
using testing_support::TempDir;

// Peak level of each 100 ms of a mono 48 kHz s16 recording.
std::vector<double> peaks_per_tenth(const std::string& raw) {
  std::vector<double> out;
  const std::size_t n = raw.size() / 2, block = 4800;
  for (std::size_t b = 0; b + block <= n; b += block) {
    double peak = 0.0;
    for (std::size_t i = b; i < b + block; ++i) {
      int16_t v;
      std::memcpy(&v, raw.data() + 2 * i, 2);
      peak = std::fmax(peak, std::fabs(v / 32768.0));
    }
    out.push_back(peak);
  }
  return out;
}

struct Outcome {
  int exit_code = -1;
  std::vector<double> peaks;  // of the monitor, from just before the start
};

// Records the monitor while kelvaro runs for `seconds` then captures and exits.
Outcome run_kelvaro(const PulseDaemon& pulse, const TempDir& dir,
                std::vector<std::pair<std::string, std::string>> extra_env, int seconds) {
  Outcome r;
  platform::SpawnOptions rec;
  rec.argv = {"parec", "-d", "nul.monitor", "--format=s16le", "--rate=48000", "--channels=1", "--latency-msec=20"};
  rec.env = pulse.env();
  rec.pipe_stderr = false;
  auto recorder = platform::Child::spawn(rec);
  if (!recorder) return r;
  std::string raw;
  std::thread reader([&] {
    char buf[8192];
    for (;;) {
      auto got = recorder->read_stdout(buf, sizeof buf);
      if (got <= 0) break;
      raw.append(buf, static_cast<std::size_t>(got));
    }
  });
  auto env = pulse.env();
  // A project without scenes: the sound is what is tested, not the show.
  testing_support::prepared_data_folder(dir.path() / "donnees");
  env.emplace_back("KELVARO_DONNEES", (dir.path() / "donnees").string());
  env.emplace_back("TIRLUNE_CAPTURE", (dir.path() / "shot.png").string());
  env.emplace_back("TIRLUNE_CAPTURE_AT", std::to_string(seconds));
  env.emplace_back("SDL_VIDEODRIVER", "offscreen");
  for (auto& e : extra_env) env.push_back(e);
  platform::SpawnOptions app;
  app.argv = {KELVARO_EXE};
  app.env = env;
  app.pipe_stdout = false;
  app.pipe_stderr = false;
  auto out = platform::run(app, std::chrono::seconds(seconds + 60));
  std::this_thread::sleep_for(300ms);
  recorder->kill();
  reader.join();
  if (out) r.exit_code = out->exit_code;
  r.peaks = peaks_per_tenth(raw);
  return r;
}

class EndToEndSound : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testing_support::pulseaudio_present()) GTEST_SKIP() << "pulseaudio n'est pas installé";
    ASSERT_TRUE(pulse_.ok()) << pulse_.log();
  }
  PulseDaemon pulse_;
  TempDir dir_;
};

TEST_F(EndToEndSound, AFileGivenInTheEnvironmentPlaysAtOnce) {
  const auto song = dir_.path() / "la.wav";
  auto made = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                             "sine=frequency=440:duration=30", "-ar", "48000", song.string()},
                            30s);
  ASSERT_TRUE(made && made->exit_code == 0);
  const Outcome r = run_kelvaro(pulse_, dir_, {{"TIRLUNE_SOURCE", song.string()}}, 4);
  EXPECT_EQ(r.exit_code, 0);
  // Nobody presses play: the tone is heard all the same.
  double loudest = 0.0;
  for (double p : r.peaks) loudest = std::fmax(loudest, p);
  EXPECT_GT(loudest, 0.05) << "the file given in TIRLUNE_SOURCE was not heard";
}

TEST_F(EndToEndSound, WithoutASourceTheDemoTrackStarts) {
  const Outcome r = run_kelvaro(pulse_, dir_, {}, 4);
  EXPECT_EQ(r.exit_code, 0);
  double loudest = 0.0;
  for (double p : r.peaks) loudest = std::fmax(loudest, p);
  EXPECT_GT(loudest, 0.05) << "the demo track was not heard";
}

TEST(EndToEndNoServer, TheProgramRunsOnWithoutASoundServer) {
  TempDir dir;
  platform::SpawnOptions app;
  app.argv = {KELVARO_EXE};
  app.env = {{"PULSE_SERVER", "unix:" + (dir.path() / "nothing-here").string()},
             {"KELVARO_DONNEES", (dir.path() / "donnees").string()},
             {"TIRLUNE_CAPTURE", (dir.path() / "shot.png").string()},
             {"TIRLUNE_CAPTURE_AT", "1"},
             {"SDL_VIDEODRIVER", "offscreen"}};
  app.pipe_stdout = false;
  app.pipe_stderr = false;
  auto out = platform::run(app, 60s);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->exit_code, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "shot.png"));
}

// The processes whose parent is `pid` (by /proc, never by name).
std::vector<int> children_of(int pid) {
  std::vector<int> out;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::string stat;
    if (!in || !std::getline(in, stat)) continue;
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == pid) out.push_back(std::stoi(name));
  }
  return out;
}

TEST(EndToEndChildren, NoChildOutlivesTheProgram) {
  // A FIFO nobody writes to: the probe and the whole-track decode of the
  // source block on it for ever. Orphans of kelvaro are handed to this test
  // (a subreaper), so any child left behind shows up as ours.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  TempDir dir;
  const auto fifo = dir.path() / "tube.mp3";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  testing_support::prepared_data_folder(dir.path() / "donnees");
  platform::SpawnOptions app;
  app.argv = {KELVARO_EXE};
  app.env = {{"PULSE_SERVER", "unix:" + (dir.path() / "nothing-here").string()},
             {"KELVARO_DONNEES", (dir.path() / "donnees").string()},
             {"TIRLUNE_SOURCE", fifo.string()},
             {"TIRLUNE_CAPTURE", (dir.path() / "shot.png").string()},
             {"TIRLUNE_CAPTURE_AT", "0"},
             {"SDL_VIDEODRIVER", "offscreen"}};
  app.pipe_stdout = false;
  app.pipe_stderr = false;
  auto kelvaro = platform::Child::spawn(app);
  ASSERT_TRUE(kelvaro.ok()) << kelvaro.error();
  const int pid = kelvaro->pid();
  // Its children start (found by parent id while it runs) or it has already ended.
  std::vector<int> seen;
  testing_support::eventually([&] {
    for (int c : children_of(pid))
      if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    return !seen.empty() || !kelvaro->running();
  });
  auto code = kelvaro->wait_for(std::chrono::seconds(60));
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  // Whatever it started ends with it: nothing is left re-parented to us.
  const bool none_left = testing_support::eventually([&] {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    return children_of(::getpid()).empty();
  });
  const auto left = children_of(::getpid());
  for (int c : left) ::kill(c, SIGKILL);
  EXPECT_TRUE(none_left) << left.size() << " processus restants (vus pendant l'exécution : " << seen.size() << ")";
}

}  // namespace
