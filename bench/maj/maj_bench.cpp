// The installer download (written to its folder and hashed) against the same
// HTTPS client's plain transfer of the same bytes to nowhere, from the
// catalogue tests' loopback service (goal: at least 0.8 times its
// throughput), with the disk's own write speed of the same bytes beside
// them. KELVARO_BENCH_MAJ_MIB changes the size (default 256).
// Then the catalogue hover preview's work per drawn frame: taking the newest
// 320 x 180 frame from its slot and updating the "apercu_catalogue" texture
// with it (offscreen SDL, so llvmpipe on a machine without a GPU).
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue/sha256.h"
#include "gui/testing.h"
#include "maj/maj.h"
#include "net/https.h"
#include "platform/process.h"
#include "ui/catalogue/hover.h"

namespace {

namespace fs = std::filesystem;

struct Service {
  fs::path dir;
  std::unique_ptr<platform::Child> child;
  std::string origin, ca, url, digest;
  std::uint64_t bytes = 0;
  Service() {
    dir = fs::temp_directory_path() / ("kelvaro-bench-maj-" + std::to_string(::getpid()));
    fs::create_directories(dir / "fichiers");
    const char* mib = std::getenv("KELVARO_BENCH_MAJ_MIB");
    bytes = static_cast<std::uint64_t>(mib ? std::atoll(mib) : 256) << 20;
    {
      std::string piece(1 << 20, '\0');
      for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>(i * 31 + (i >> 11));
      catalogue::Sha256 sha;
      std::FILE* f = std::fopen((dir / "fichiers" / "bench.tar.gz").c_str(), "wb");
      for (std::uint64_t done = 0; f && done < bytes; done += piece.size()) {
        std::fwrite(piece.data(), 1, piece.size(), f);
        sha.update(piece);
      }
      if (f) std::fclose(f);
      digest = sha.hex();
    }
    ca = (dir / "cert.pem").string();
    const std::string key = (dir / "key.pem").string();
    (void)platform::run({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                         "-nodes", "-keyout", key, "-out", ca, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                         "subjectAltName=IP:127.0.0.1"},
                        std::chrono::seconds(60));
    platform::SpawnOptions o;
    o.argv = {KELVARO_PYTHON, KELVARO_CATALOGUE_SERVER, ca, key, dir.string()};
    o.pipe_stderr = false;
    auto c = platform::Child::spawn(o);
    if (!c.ok()) return;
    child = std::make_unique<platform::Child>(std::move(c.value()));
    std::string line;
    char ch;
    while (child->read_stdout(&ch, 1) == 1 && ch != '\n') line += ch;
    origin = "https://127.0.0.1:" + line;
    url = origin + "/fichiers/bench.tar.gz";
  }
  ~Service() {
    child.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Service& service() {
  static Service s;
  return s;
}

void BM_PlainTransfer(benchmark::State& state) {
  Service& s = service();
  net::Request r;
  r.url = s.url;
  r.ca_file = s.ca;
  net::Sink sink;
  std::uint64_t n = 0;
  sink.on_piece = [&](std::string_view b) {
    n += b.size();
    return true;
  };
  for (auto _ : state) {
    n = 0;
    const auto t = net::stream(r, sink);
    if (t.outcome != net::Outcome::Done || n != s.bytes) state.SkipWithError("transfer failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes));
}
BENCHMARK(BM_PlainTransfer)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The disk's share: the same bytes written to a file of the updates folder
// in pieces of the download's size, without network or digest. On a machine
// whose disk is slower than the loopback transfer this, not the transfer,
// bounds the download.
void BM_DiskWrite(benchmark::State& state) {
  Service& s = service();
  fs::create_directories(s.dir / "updates");
  const fs::path target = s.dir / "updates" / "disque.part";
  std::string piece(256 << 10, '\x5a');
  for (auto _ : state) {
    std::FILE* f = std::fopen(target.c_str(), "wb");
    if (!f) {
      state.SkipWithError("cannot write");
      return;
    }
    for (std::uint64_t done = 0; done < s.bytes; done += piece.size()) std::fwrite(piece.data(), 1, piece.size(), f);
    std::fclose(f);
    state.PauseTiming();
    std::error_code ec;
    fs::remove(target, ec);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes));
}
BENCHMARK(BM_DiskWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_InstallerDownload(benchmark::State& state) {
  Service& s = service();
  maj::DownloadJob job;
  job.manifest.version = "0.2.0";
  job.manifest.url = s.url;
  job.manifest.taille = s.bytes;
  job.manifest.sha256 = s.digest;
  job.settings.ca_file = s.ca;
  job.settings.folder = s.dir / "updates";
  job.received = std::make_shared<std::atomic<std::uint64_t>>(0);
  job.total = std::make_shared<std::atomic<std::uint64_t>>(s.bytes);
  job.slot = std::make_shared<maj::DownloadSlot>();
  for (auto _ : state) {
    const auto out = maj::installer_outcome(job);
    if (!std::holds_alternative<std::string>(out)) {
      state.SkipWithError("download failed");
      break;
    }
    // A new version's installer is a new file: renaming over the previous
    // run's one would add the file system's flush of a replaced file.
    state.PauseTiming();
    std::error_code ec;
    fs::remove(std::get<std::string>(out), ec);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes));
}
BENCHMARK(BM_InstallerDownload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_HoverFrameTakeAndUpload(benchmark::State& state) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  gui::testing::Harness h({320, 200});
  if (!h.ok()) {
    state.SkipWithError("no GL context");
    return;
  }
  h.set_read_back(false);
  ui::catalogue::HoverState hover;
  hover.catalogue_player.emplace();
  hover.catalogue_player->id = "clip";
  hover.catalogue_player->slot = std::make_shared<ui::catalogue::FrameSlot>();
  std::vector<std::uint8_t> frame(ui::catalogue::kPreviewFrameBytes);
  std::uint8_t shade = 0;
  for (auto _ : state) {
    // What the reader thread leaves: a new frame each time (not timed).
    std::fill(frame.begin(), frame.end(), ++shade);
    {
      std::lock_guard lock(hover.catalogue_player->slot->mutex);
      hover.catalogue_player->slot->frame = frame;
    }
    double seconds = 0.0;
    h.frame([&](gui::Ui& ui) {
      const auto t0 = std::chrono::steady_clock::now();
      auto tex = ui::catalogue::hover_frame("clip", hover, ui);
      // The upload is done when GL has it.
      glFinish();
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (!tex) state.SkipWithError("no texture");
    });
    state.SetIterationTime(seconds);
  }
  hover.catalogue_player.reset();
}
BENCHMARK(BM_HoverFrameTakeAndUpload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
