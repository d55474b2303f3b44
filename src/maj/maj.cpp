#include "maj/maj.h"

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <thread>
#include <vector>
#include <system_error>

#include <spdlog/spdlog.h>

#include "catalogue/sha256.h"
#include "chemins/chemins.h"
#include "journal/plantage.h"
#include "journal/rapports.h"
#include "net/https.h"

namespace maj {

namespace fs = std::filesystem;

Settings Settings::of_run() {
  Settings s;
  s.api = journal::service_api();
  s.ca_file = journal::service_ca_file();
  s.folder = chemins::updates_dir();
  s.check_allowed = [] { return may_check(chemins::DONNEES().has_value(), chemins::env_text("KELVARO_MAJ")); };
  return s;
}

Maj Maj::of_run() {
  Maj m;
  m.settings = Settings::of_run();
  return m;
}

bool may_check(bool data_folders, const std::optional<std::string>& maj_env) {
  return data_folders || maj_env.has_value();
}

std::string check_url(const std::string& api, Platform p) {
  return api + "/versions?canal=stable&plateforme=" + platform_name(p);
}

std::optional<Version> check_answer(const Settings& s) {
  net::Request r;
  r.url = check_url(s.api);
  r.headers = {"Accept: application/json"};
  r.ca_file = s.ca_file;
  r.limits.whole = s.check_limit;
  r.body_cap = kManifestCap;
  r.cancelled = [] { return journal::exiting(); };
  auto answer = net::fetch(r);
  if (!answer || answer->status != 200) return std::nullopt;
  auto v = Version::from_json(answer->body);
  if (!v || !installer_url_ok(v->url)) return std::nullopt;
  return std::move(v.value());
}

void check(const Settings& s, std::shared_ptr<CheckSlot> slot) {
  auto v = check_answer(s);
  std::lock_guard lock(slot->mutex);
  slot->value = std::move(v);
}

void Maj::tick() {
  if (!started && settings.check_allowed && settings.check_allowed()) {
    started = true;
    auto slot = check_slot;
    Settings s = settings;
    if (!journal::spawn_detached("mise \xc3\xa0 jour", [s, slot] { check(s, slot); })) {
      std::lock_guard lock(slot->mutex);
      slot->value = std::optional<Version>();
    }
  }
  std::optional<std::optional<Version>> found;
  {
    std::lock_guard lock(check_slot->mutex);
    found = std::exchange(check_slot->value, std::nullopt);
  }
  if (found) {
    check_done = true;
    if (*found && !version_le((*found)->version, kRunning)) {
      manifest = std::move(**found);
      spdlog::info("mise \xc3\xa0 jour : {} disponible", manifest->version);
    } else {
      manifest.reset();
    }
  }
  std::optional<std::variant<DownloadFailed, std::string>> outcome;
  {
    std::lock_guard lock(download_slot->mutex);
    outcome = std::exchange(download_slot->value, std::nullopt);
  }
  if (outcome) {
    if (const auto* path = std::get_if<std::string>(&*outcome)) {
      download = DownloadState{DownloadState::Ready, 1.0f, *path};
    } else {
      download = DownloadState{DownloadState::Failed, 0.0f, {},
                               std::get<DownloadFailed>(*outcome).damaged ? FailureKind::Damaged : FailureKind::Network};
    }
  }
  if (download.kind == DownloadState::Downloading) {
    const std::uint64_t t = total->load();
    const float p = t == 0 ? 0.0f : static_cast<float>(received->load()) / static_cast<float>(t);
    download.progress = std::fmin(p, 1.0f);
  }
}

void Maj::start_download() {
  if (!manifest || download.kind == DownloadState::Downloading) return;
  download = DownloadState{DownloadState::Downloading, 0.0f};
  received->store(0);
  total->store(manifest->taille.value_or(0));
  DownloadJob job{*manifest, settings, received, total, download_slot};
  if (!journal::spawn_detached("installateur", [job] { download_installer(job); })) {
    std::lock_guard lock(download_slot->mutex);
    download_slot->value = DownloadFailed{false};
  }
}

namespace {

// Writes and hashes the body's pieces on a thread of its own, so that the
// network is read while the disk and the digest work (hashing is the
// slowest of the three on small machines). At most kWaiting pieces wait.
class Spool {
public:
  explicit Spool(std::FILE* f) : file_(f), worker_([this] { run(); }) {}
  ~Spool() { finish(); }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // False once a write has failed.
  bool push(std::string_view bytes) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return waiting_.size() < kWaiting || failed_; });
    if (failed_) return false;
    // Pieces are copied into buffers the writer gave back: a fresh 256 KiB
    // string each time would be mapped and faulted in page by page.
    std::string piece;
    if (!spare_.empty()) {
      piece = std::move(spare_.back());
      spare_.pop_back();
    }
    piece.assign(bytes);
    waiting_.push_back(std::move(piece));
    ready_.notify_one();
    return true;
  }
  // Waits until every piece is written; true when all writes worked.
  bool finish() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ready_.notify_one();
    if (worker_.joinable()) worker_.join();
    return !failed_;
  }
  // The digest of what was written (after finish).
  std::string hex() { return sha_.hex(); }

private:
  static constexpr std::size_t kWaiting = 16;

  void run() {
    for (;;) {
      std::string piece;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !waiting_.empty() || done_; });
        if (waiting_.empty()) return;
        piece = std::move(waiting_.front());
        waiting_.pop_front();
      }
      room_.notify_one();
      if (std::fwrite(piece.data(), 1, piece.size(), file_) != piece.size()) {
        std::lock_guard lock(mutex_);
        failed_ = true;
        waiting_.clear();
        room_.notify_all();
        return;
      }
      sha_.update(piece);
      std::lock_guard lock(mutex_);
      spare_.push_back(std::move(piece));
    }
  }

  std::FILE* file_;
  catalogue::Sha256 sha_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<std::string> waiting_;
  std::vector<std::string> spare_;  // written pieces' buffers, for the next ones
  bool done_ = false;
  bool failed_ = false;
  std::thread worker_;  // last: starts once everything above exists
};

}  // namespace

std::variant<DownloadFailed, std::string> installer_outcome(const DownloadJob& job) {
  const Version& m = job.manifest;
  const Settings& s = job.settings;
  std::error_code ec;
  fs::create_directories(s.folder, ec);
  if (ec) return DownloadFailed{false};
  const fs::path installer = s.folder / installer_name(m.url, m.version);
  const fs::path partial = fs::path(installer.string() + ".part");

  net::Request get;
  get.url = m.url;
  get.ca_file = s.ca_file;
  get.limits.connect = s.connect_limit;
  get.limits.head = s.head_limit;
  get.limits.stall = s.stall_limit;

  std::FILE* out = nullptr;
  std::optional<Spool> spool;
  std::uint64_t n = 0;
  std::uint64_t limit = s.size_cap;
  bool refused = false, too_many = false, write_failed = false;
  net::Sink sink;
  sink.on_head = [&](const net::Head& h) {
    if (h.status != 200) {
      refused = true;
      return false;
    }
    if (job.total->load() == 0 && h.length) job.total->store(*h.length);
    limit = m.taille ? *m.taille : h.length ? *h.length : s.size_cap;
    out = std::fopen(partial.c_str(), "wb");
    if (!out) {
      write_failed = true;
      return false;
    }
    spool.emplace(out);
    return true;
  };
  sink.on_piece = [&](std::string_view bytes) {
    if (bytes.size() > limit - n) {
      // More than announced: not the file the manifest describes.
      too_many = true;
      return false;
    }
    if (!spool->push(bytes)) {
      write_failed = true;
      return false;
    }
    n += bytes.size();
    job.received->store(n);
    return true;
  };
  sink.cancelled = [] { return journal::exiting(); };
  const net::Transfer t = net::stream(get, sink);
  if (spool && !spool->finish()) write_failed = true;
  const bool closed = out == nullptr || std::fclose(out) == 0;

  const auto damaged = [&](bool size_ok, bool digest_ok) {
    fs::remove(partial, ec);
    spdlog::warn("mise \xc3\xa0 jour : installateur ab\xc3\xaem\xc3\xa9 (taille {}, empreinte {})", size_ok, digest_ok);
    return DownloadFailed{true};
  };
  if (too_many) return damaged(false, false);
  if (refused || write_failed || !closed || t.outcome != net::Outcome::Done) return DownloadFailed{false};

  const bool size_ok = !m.taille || n == *m.taille;
  const bool digest_ok = m.sha256 && same_digest(spool->hex(), *m.sha256);
  if (!size_ok || !digest_ok) return damaged(size_ok, digest_ok);
  // The verified file replaces an older one in one step.
  fs::rename(partial, installer, ec);
  if (ec) return DownloadFailed{false};
  spdlog::info("mise \xc3\xa0 jour : {} t\xc3\xa9l\xc3\xa9" "charg\xc3\xa9" "e et v\xc3\xa9rifi\xc3\xa9" "e", m.version);
  return installer.string();
}

void download_installer(const DownloadJob& job) {
  auto outcome = installer_outcome(job);
  std::lock_guard lock(job.slot->mutex);
  job.slot->value = std::move(outcome);
}

}  // namespace maj
