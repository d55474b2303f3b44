#include "maj/maj.h"

#include <algorithm>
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

// Writes and hashes the body on two threads of their own, so that the network
// is read while the disk and the digest work side by side: done one after
// the other on one thread they came to less than two thirds of the plain
// transfer's speed. The pieces the network hands over (a few KiB each) are
// gathered into blocks, so that the threads wake once a block, not once a
// piece; a block is given back for reuse once both have passed it. At most
// kWaiting blocks wait.
class Spool {
public:
  explicit Spool(std::FILE* f)
      : file_(f), writer_([this] { run(Writer); }), hasher_([this] { run(Hasher); }) {}
  ~Spool() { finish(); }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // False once a write has failed.
  bool push(std::string_view bytes) {
    while (!bytes.empty()) {
      if (filling_.capacity() < kBlock) filling_.reserve(kBlock);
      const std::size_t take = std::min(bytes.size(), kBlock - filling_.size());
      filling_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      if (filling_.size() == kBlock && !hand_over()) return false;
    }
    return !failed();
  }
  // Waits until every byte is written and hashed; true when all writes worked.
  bool finish() {
    if (!finished_) {
      finished_ = true;
      if (!filling_.empty()) hand_over();
      {
        std::lock_guard lock(mutex_);
        done_ = true;
      }
      ready_.notify_all();
      if (writer_.joinable()) writer_.join();
      if (hasher_.joinable()) hasher_.join();
    }
    return !failed();
  }
  // The digest of what was written (after finish).
  std::string hex() { return sha_.hex(); }

private:
  static constexpr std::size_t kBlock = 1 << 20;
  static constexpr std::size_t kWaiting = 8;
  enum Role { Writer = 0, Hasher = 1 };

  bool failed() {
    std::lock_guard lock(mutex_);
    return failed_;
  }

  bool hand_over() {
    std::string next;
    {
      std::unique_lock lock(mutex_);
      room_.wait(lock, [&] { return blocks_.size() < kWaiting || failed_; });
      if (failed_) return false;
      blocks_.push_back(std::move(filling_));
      if (!spare_.empty()) {
        next = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    ready_.notify_all();
    // A given-back block keeps its capacity: a fresh 1 MiB string each time
    // would be mapped and faulted in page by page.
    filling_ = std::move(next);
    filling_.clear();
    return true;
  }

  void run(Role role) {
    for (;;) {
      const std::string* block = nullptr;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return failed_ || next_[role] < first_ + blocks_.size() || done_; });
        if (failed_ || next_[role] == first_ + blocks_.size()) return;
        // A deque keeps its elements in place while others are added at its
        // end; this one leaves the front only once both threads passed it.
        block = &blocks_[next_[role] - first_];
      }
      bool ok = true;
      if (role == Writer)
        ok = std::fwrite(block->data(), 1, block->size(), file_) == block->size();
      else
        sha_.update(*block);
      {
        std::lock_guard lock(mutex_);
        if (!ok) {
          failed_ = true;
        } else {
          ++next_[role];
          while (!blocks_.empty() && first_ < std::min(next_[Writer], next_[Hasher])) {
            spare_.push_back(std::move(blocks_.front()));
            blocks_.pop_front();
            ++first_;
          }
        }
      }
      room_.notify_all();
      if (!ok) {
        ready_.notify_all();
        return;
      }
    }
  }

  std::FILE* file_;
  catalogue::Sha256 sha_;
  std::string filling_;  // the block being gathered (network thread only)
  bool finished_ = false;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<std::string> blocks_;  // handed over, not yet passed by both threads
  std::size_t first_ = 0;           // number of the block at blocks_.front()
  std::size_t next_[2] = {0, 0};    // next block each thread takes
  std::vector<std::string> spare_;  // passed blocks' buffers, for the next ones
  bool done_ = false;
  bool failed_ = false;
  std::thread writer_, hasher_;  // last: they start once everything above exists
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
