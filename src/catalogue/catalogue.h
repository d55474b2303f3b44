#pragma once
// The catalogue of ready-made content of the web service: the resource that
// holds the item list, the download queue, the fingerprints of local files
// and the preview files, with the threads that fill them.
//
//   catalogue::Catalogue c = catalogue::Catalogue::load();   // at start-up
//   c.tick();                       // once a frame (the system catalogue::update)
//   c.enqueue("clip-01");           // the browser's download button
//   c.item_state(item);             // what a card shows (may start a hash)
//   c.request_preview(url, "vignettes", id, "jpg");   // a path once on disk
//
// Nothing here blocks the frame: every network and hashing job runs on a
// detached worker that posts one result into a list shared under a mutex,
// and the tick takes the results on the main schedule. At most one list
// fetch and one download run at a time, at most two hashing threads (in the
// order asked) and four preview downloads.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "catalogue/contenu.h"
#include "catalogue/places.h"

namespace catalogue {

using Clock = std::chrono::steady_clock;

// How the web service is reached, and the limits of each kind of request.
struct Service {
  std::string api;                     // the base address, ending in "/api/v1"
  std::optional<std::string> ca_file;  // a trust anchor besides the system's store
  std::chrono::milliseconds list_limit{20000};     // list: the whole exchange
  std::chrono::milliseconds preview_limit{60000};  // a preview file: the whole exchange
  std::chrono::milliseconds connect_limit{15000};  // downloads: connecting
  std::chrono::milliseconds head_limit{30000};     // downloads: until the answer's head
  std::chrono::milliseconds stall_limit{60000};    // downloads: no byte for this long
  // Free bytes for the user on a folder's volume; none when unknown.
  std::function<std::optional<std::uint64_t>(const fs::path&)> free_space;

  // journal::service_api() and KELVARO_SERVICE_CA, the limits above.
  static Service of_run();
};

inline constexpr std::uint64_t kListCap = 10u << 20;      // list answer
inline constexpr std::uint64_t kPreviewCap = 64u << 20;   // one preview file
inline constexpr std::uint64_t kListCacheCap = 64u << 20;          // "catalogue.json"
inline constexpr std::uint64_t kFingerprintsCacheCap = 16u << 20;  // "empreintes.json"
inline constexpr std::size_t kHashThreads = 2;
inline constexpr std::size_t kPreviewThreads = 4;

struct QueueState {
  enum Kind { Waiting, Downloading, Failed } kind = Waiting;
  Echec echec = Echec::Serveur;  // of the last attempt, when Failed
  bool operator==(const QueueState&) const = default;
};

struct QueueEntry {
  std::string id;
  QueueState state;
  bool operator==(const QueueEntry&) const = default;
};

// Counters and the cancel flag of the running download, shared with its thread.
struct Progress {
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> total{0};
  std::atomic<bool> cancel_flag{false};
};

struct CurrentDownload {
  std::string id;
  std::shared_ptr<Progress> progress;
};

// What the interface shows for an item.
struct ItemState {
  enum Kind { Absent, Queued, Downloading, Failed, Current, Outdated } kind = Absent;
  float progress = 0.0f;         // Downloading: 0 to 1
  Echec echec = Echec::Serveur;  // Failed
  bool operator==(const ItemState&) const = default;
};

// A list shared between the resource and its workers.
template <class T>
struct Shared {
  std::mutex mutex;
  std::vector<T> entries;
  void push(T v) {
    std::lock_guard lock(mutex);
    entries.push_back(std::move(v));
  }
  std::vector<T> take() {
    std::lock_guard lock(mutex);
    return std::exchange(entries, {});
  }
};

// The list thread's answer: the items, or an error text.
using ListAnswer = std::variant<std::vector<Contenu>, std::string>;
struct ListSlot {
  std::mutex mutex;
  std::optional<ListAnswer> value;
};

using HashResult = std::pair<std::string, std::optional<Empreinte>>;
using DownloadOutcome = std::variant<Empreinte, Echec>;
using DownloadResult = std::pair<std::string, DownloadOutcome>;
using PreviewResult = std::pair<std::string, bool>;

struct Catalogue {
  std::vector<Contenu> items;
  std::vector<QueueEntry> queue;
  std::optional<CurrentDownload> current;
  std::optional<Clock::time_point> next_list;  // none: due now
  bool list_in_flight = false;
  bool list_unavailable = false;
  std::shared_ptr<ListSlot> list_slot = std::make_shared<ListSlot>();
  Fingerprints fingerprints;
  std::set<std::string> validated;
  std::set<std::string> hashing;        // asked for and not yet taken back (waiting or running)
  std::deque<std::string> hash_waiting;  // asked for, no thread yet, in request order
  std::size_t hash_running = 0;
  std::shared_ptr<Shared<HashResult>> hash_results = std::make_shared<Shared<HashResult>>();
  bool fingerprints_dirty = false;
  std::shared_ptr<Shared<DownloadResult>> download_results = std::make_shared<Shared<DownloadResult>>();
  std::set<std::string> preview_pending;                       // waiting or running
  std::deque<std::pair<std::string, std::string>> preview_waiting;  // (address, target)
  std::size_t preview_running = 0;
  std::set<std::string> preview_failed;
  std::shared_ptr<Shared<PreviewResult>> preview_results = std::make_shared<Shared<PreviewResult>>();

  Places places;
  Service service;
  std::filesystem::path settings_file;  // where `statistiques` and `installation` live
  std::function<Clock::time_point()> now = [] { return Clock::now(); };

  // The resource of this run: the caches read from the run's catalogue
  // folder, the service of the environment, the run's settings file.
  static Catalogue load();
  // The same over explicit places, service and settings file.
  static Catalogue load(Places places, Service service, std::filesystem::path settings_file);

  // Once a frame: takes finished previews, downloads and fingerprints,
  // starts the next download and waiting hashes and previews, writes
  // "empreintes.json" when needed, takes the list answer and starts a list
  // fetch when one is due.
  // True when something a reader sees changed.
  bool tick();

  // Download queue (the browser's buttons, the project files tool).
  void enqueue(const std::string& id);
  void cancel(const std::string& id);
  ItemState item_state(const Contenu& item);
  // The same with the item's file already looked up (none: not on this
  // computer); no disk look-up but a first fingerprint.
  ItemState item_state(const Contenu& item, const std::optional<std::string>& local);
  // The state the download queue gives the item, when it holds it.
  std::optional<ItemState> queued_state(const Contenu& item) const;

  // The SHA-256 of a local file when known now; may start a hashing thread.
  std::optional<std::string> fingerprint(const std::string& path);
  // The item whose digest is that of the file, once known.
  const Contenu* item_for_file(const std::string& path);
  // The preview file on disk, once there; starts its download on first demand.
  std::optional<std::string> request_preview(const std::string& address, const std::string& subfolder,
                                             const std::string& stem, const std::string& extension);
  // Where that preview file goes: the catalogue folder with "/" separators,
  // the subfolder, the stem and the extension.
  std::string preview_path(const std::string& subfolder, const std::string& stem, const std::string& extension) const;

  // The query of the list request from the settings (may make and store an
  // installation id): empty when statistics are refused.
  std::string list_query();

private:
  bool take_previews();
  bool take_downloads();
  bool start_download();
  bool take_fingerprints();
  void write_fingerprints();
  bool take_list();
  bool start_list();
  void start_hashes();
  void start_previews();
};

// A new installation id: 16 random bytes as a version 4 UUID text
// ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", lower case).
std::string make_installation_id();
// The query text for an installation id: "?installation=…&version=…&systeme=…&langue=…".
std::string query_text(const std::string& installation, std::uint8_t language);
// The two-letter code of a language index (0 en, 1 fr, 2 de, 3 it, 4 es).
const char* language_code(std::uint8_t language);

// Merges a list answer into the held items: the answer's items in its
// order, then every held item whose id the answer lacks, withdrawn.
std::vector<Contenu> merge(std::vector<Contenu> answer, const std::vector<Contenu>& held);

}  // namespace catalogue
