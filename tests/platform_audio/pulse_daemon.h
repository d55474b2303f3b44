#pragma once
// A PulseAudio daemon of the test's own, with a null sink "nul" (whose
// monitor "nul.monitor" is the loopback) and a socket in a temporary folder.
// It runs as a child of the test and is killed with it.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace testing_support {

inline bool pulseaudio_present() {
  for (const char* d : {"/usr/bin/pulseaudio", "/usr/local/bin/pulseaudio", "/bin/pulseaudio"})
    if (::access(d, X_OK) == 0) return true;
  return false;
}

class PulseDaemon {
public:
  // `modules`: the -L arguments after the null sink (the sink's own
  // arguments come in `sink_args`, e.g. "rate=8000 channels=1").
  explicit PulseDaemon(std::string sink_args = "", std::vector<std::string> modules = {})
      : sink_args_(std::move(sink_args)), modules_(std::move(modules)) {
    std::filesystem::create_directories(dir_.path() / "home");
    std::filesystem::create_directories(dir_.path() / "run");
    start();
  }
  ~PulseDaemon() { stop(); }
  PulseDaemon(const PulseDaemon&) = delete;
  PulseDaemon& operator=(const PulseDaemon&) = delete;

  bool ok() const { return ok_; }
  const std::string& log() const { return log_; }
  std::string server() const { return "unix:" + (dir_.path() / "native").string(); }
  std::filesystem::path dir() const { return dir_.path(); }

  void start() {
    platform::SpawnOptions o;
    o.argv = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
              "--disable-shm=yes", "-L", "module-null-sink sink_name=nul " + sink_args_, "-L",
              "module-native-protocol-unix socket=" + (dir_.path() / "native").string() + " auth-anonymous=1"};
    if (::geteuid() == 0) o.argv.insert(o.argv.begin() + 1, "--system=no");
    for (auto& m : modules_) {
      o.argv.push_back("-L");
      o.argv.push_back(m);
    }
    o.pipe_stdout = false;
    o.pipe_stderr = false;
    o.env = env();
    auto c = platform::Child::spawn(o);
    if (!c) {
      log_ = c.error();
      return;
    }
    child_ = std::make_unique<platform::Child>(std::move(*c));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      auto r = pactl({"info"});
      if (r && r->exit_code == 0) {
        ok_ = true;
        return;
      }
      if (!child_->running()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    log_ = "pulseaudio ne répond pas";
  }

  void stop() {
    if (child_) child_->kill();
    child_.reset();
    ok_ = false;
  }

  std::vector<std::pair<std::string, std::string>> env() const {
    return {{"HOME", (dir_.path() / "home").string()},
            {"XDG_RUNTIME_DIR", (dir_.path() / "run").string()},
            {"PULSE_SERVER", server()}};
  }

  core::Result<platform::RunOutput> pactl(std::vector<std::string> args,
                                          std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
    platform::SpawnOptions o;
    o.argv = {"pactl"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.env = env();
    return platform::run(o, limit);
  }

  // Starts a client program (pacat, paplay) talking to this daemon.
  core::Result<platform::Child> spawn_client(std::vector<std::string> argv) const {
    platform::SpawnOptions o;
    o.argv = std::move(argv);
    o.env = env();
    o.pipe_stdout = false;
    o.pipe_stderr = false;
    return platform::Child::spawn(o);
  }

private:
  TempDir dir_;
  std::string sink_args_;
  std::vector<std::string> modules_;
  std::unique_ptr<platform::Child> child_;
  bool ok_ = false;
  std::string log_;
};

// The lag (in samples of `got`) at which `ref` matches best, and the
// normalised correlation there (1 for a perfect copy).
struct Match {
  std::size_t lag = 0;
  double score = 0.0;
};
inline Match best_match(const std::vector<float>& got, const std::vector<float>& ref) {
  Match best;
  if (ref.empty() || got.size() < ref.size()) return best;
  double rr = 0.0;
  for (float r : ref) rr += static_cast<double>(r) * r;
  for (std::size_t lag = 0; lag + ref.size() <= got.size(); ++lag) {
    double gr = 0.0, gg = 0.0;
    for (std::size_t i = 0; i < ref.size(); ++i) {
      const double g = got[lag + i];
      gr += g * ref[i];
      gg += g * g;
    }
    if (gg <= 0.0 || rr <= 0.0) continue;
    const double s = gr / std::sqrt(gg * rr);
    if (s > best.score) best = Match{lag, s};
  }
  return best;
}

// The best score of several pieces of `ref` (each `length` samples from
// the given starts) in `got`. A server on a loaded machine may leave a gap
// in one piece (an underrun or an overrun, both outside our code); a path
// that changes the samples spoils every piece.
inline double best_piece(const std::vector<float>& got, const std::vector<float>& ref,
                         const std::vector<std::size_t>& starts, std::size_t length) {
  double best = 0.0;
  for (std::size_t s : starts) {
    if (s + length > ref.size()) continue;
    const std::vector<float> piece(ref.begin() + static_cast<std::ptrdiff_t>(s),
                                   ref.begin() + static_cast<std::ptrdiff_t>(s + length));
    best = std::fmax(best, best_match(got, piece).score);
  }
  return best;
}

}  // namespace testing_support

#define KELVARO_NEED_PULSEAUDIO()                                                 \
  do {                                                                           \
    if (!testing_support::pulseaudio_present()) GTEST_SKIP() << "pulseaudio absent"; \
  } while (0)
