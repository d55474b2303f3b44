#pragma once
// The update check and the installer download.
//
//   maj::Maj m = maj::Maj::of_run();   // at start-up (resource maj::Maj)
//   m.tick();                          // once a frame (the system maj::update):
//                                      // starts the one check of the run, takes
//                                      // its answer and the download's outcome
//   m.start_download();                // "Installer la mise à jour"
//
// Once per run the service is asked for the newest stable version for this
// platform; a newer one with an acceptable installer address becomes the
// manifest. The download is verified by size and SHA-256 before the file
// takes its name in the updates folder. Nothing downloaded is ever run
// here: on Linux the verified file is shown in its folder.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "maj/version.h"

namespace maj {

enum class FailureKind { Network = 0, Damaged = 1, NotLaunched = 2 };

struct DownloadState {
  enum Kind { Idle, Downloading, Ready, Failed } kind = Idle;
  float progress = 0.0f;                       // Downloading
  std::string path;                            // Ready: the verified installer
  FailureKind failure = FailureKind::Network;  // Failed
  bool operator==(const DownloadState&) const = default;
};

// Written once by the check: none found, or the manifest.
struct CheckSlot {
  std::mutex mutex;
  std::optional<std::optional<Version>> value;
};

struct DownloadFailed {
  bool damaged = false;
};
struct DownloadSlot {
  std::mutex mutex;
  std::optional<std::variant<DownloadFailed, std::string>> value;
};

// How the service is reached and where installers go.
struct Settings {
  std::string api;                     // ".../api/v1"
  std::optional<std::string> ca_file;  // a trust anchor besides the system's store
  std::filesystem::path folder;        // the updates folder
  std::chrono::milliseconds check_limit{20000};
  std::chrono::milliseconds connect_limit{15000};
  std::chrono::milliseconds head_limit{30000};
  std::chrono::milliseconds stall_limit{60000};
  // Bytes accepted when neither the manifest nor the answer gives a size.
  std::uint64_t size_cap = std::uint64_t{2} << 30;
  // Whether the check may start now: with data folders always; in the
  // development layout only when KELVARO_MAJ is set (any value).
  std::function<bool()> check_allowed;

  static Settings of_run();
};

inline constexpr std::uint64_t kManifestCap = 10u << 20;

// Whether the check may run: always with data folders; in the development
// layout only when KELVARO_MAJ is set (to any value, the empty text too).
bool may_check(bool data_folders, const std::optional<std::string>& maj_env);

struct Maj {
  std::optional<Version> manifest;
  DownloadState download;
  std::shared_ptr<CheckSlot> check_slot = std::make_shared<CheckSlot>();
  std::shared_ptr<std::atomic<std::uint64_t>> received = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<std::atomic<std::uint64_t>> total = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<DownloadSlot> download_slot = std::make_shared<DownloadSlot>();
  bool dismissed = false;
  bool started = false;
  bool check_done = false;  // the check's answer was taken

  Settings settings;

  static Maj of_run();

  // Once a frame: the check's start and answer, the download's outcome and progress.
  void tick();
  // Starts the installer download of the manifest (nothing without one, or
  // while one runs).
  void start_download();
  // The check has not answered yet, or the download runs (a capture waits).
  bool busy() const { return (started && !check_done) || download.kind == DownloadState::Downloading; }
};

// The URL of the check.
std::string check_url(const std::string& api, Platform p = kPlatform);
// The check's answer: the manifest when the service offers an installer for
// this platform, else none (any failure).
std::optional<Version> check_answer(const Settings& s);
// Thread body of the check.
void check(const Settings& s, std::shared_ptr<CheckSlot> slot);

// Thread body of the download: the verified installer's path or a failure
// into the slot, the byte counts into the counters.
struct DownloadJob {
  Version manifest;
  Settings settings;
  std::shared_ptr<std::atomic<std::uint64_t>> received, total;
  std::shared_ptr<DownloadSlot> slot;
};
void download_installer(const DownloadJob& job);
std::variant<DownloadFailed, std::string> installer_outcome(const DownloadJob& job);

}  // namespace maj
