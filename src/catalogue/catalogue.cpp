/*
 * Runs the catalogue as a state machine driven by one tick per frame. Requests made between ticks
 * fill the queues, detached workers do the network and hashing work, and their results come back
 * through mutex-guarded lists that the tick empties. The maps, sets and counters of the resource
 * are touched by its own methods, not by the workers, so they need no lock. Each started job must
 * post exactly one result, even when its thread cannot be created, because taking that result is
 * what frees its slot. Digests of local files are kept across runs and trusted while size and
 * modification time match.
 */
#include "catalogue/catalogue.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unordered_set>

#include <spdlog/spdlog.h>

#include "catalogue/workers.h"
#include "core/siphash.h"
#include "dossier/fichier.h"
#include "i18n/i18n.h"
#include "journal/plantage.h"
#include "journal/rapports.h"
#include "net/https.h"
#include "platform/system.h"
#include "project/config.h"
#include "statistiques/statistiques.h"

namespace catalogue {

namespace {

// Also set when a fetch starts, as a provisional date that the answer then replaces.
constexpr auto kListRetry = std::chrono::seconds(3600);
constexpr auto kListRefresh = std::chrono::seconds(86400);

// A cache file's text, when it is a regular file no larger than the cap.
std::optional<std::string> read_capped(const fs::path& p, std::uint64_t cap) {
  std::error_code ec;
  if (!regular_file(p)) return std::nullopt;
  // The size is checked before reading, so an oversized cache is never loaded into memory; the
  // error code form reports a failure without throwing.
  const auto size = fs::file_size(p, ec);
  if (ec || size > cap) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

void remove_entries(std::vector<QueueEntry>& queue, const std::string& id) {
  std::erase_if(queue, [&](const QueueEntry& e) { return e.id == id; });
}

// A plain folder or file name made of [A-Za-z0-9_-] (no separator, no dots).
bool plain_name(std::string_view s, std::size_t longest) {
  if (s.empty() || s.size() > longest) return false;
  // Explicit ASCII ranges, because the standard character tests depend on the locale and need care
  // with negative chars.
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

}  // namespace

Service Service::of_run() {
  Service s;
  s.api = journal::service_api();
  s.ca_file = journal::service_ca_file();
  s.free_space = [](const fs::path& p) { return platform::free_space(p); };
  return s;
}

Catalogue Catalogue::load() { return load(Places::of_run(), Service::of_run(), project::Config::path()); }

Catalogue Catalogue::load(Places places, Service service, std::filesystem::path settings_file) {
  Catalogue c;
  // Both caches are ours but lie on the user's disk: read strictly, and
  // start empty (the service and the files rebuild them) when anything is off.
  if (auto text = read_capped(places.list_path(), kListCacheCap))
    if (auto items = read_list_text(*text)) c.items = std::move(items.value());
  if (auto text = read_capped(places.fingerprints_path(), kFingerprintsCacheCap))
    if (auto prints = read_fingerprints_text(*text)) c.fingerprints = std::move(prints.value());
  // Moved only now: both cache paths above were built from it.
  c.places = std::move(places);
  c.service = std::move(service);
  c.settings_file = std::move(settings_file);
  return c;
}

bool Catalogue::tick() {
  // Results are taken before new work is started, so a slot freed in this frame is used in the
  // same frame. The compound assignments do not short-circuit: every step runs even when an
  // earlier one already reported a change.
  bool changed = take_previews();
  changed |= take_downloads();
  if (!current) changed |= start_download();
  changed |= take_fingerprints();
  start_hashes();
  start_previews();
  write_fingerprints();
  changed |= take_list();
  changed |= start_list();
  return changed;
}

// ---- the list ---------------------------------------------------------------

std::vector<Contenu> merge(std::vector<Contenu> answer, const std::vector<Contenu>& held) {
  // Room for every item first: the set holds views of the answer's ids.
  answer.reserve(answer.size() + held.size());
  std::unordered_set<std::string_view> ids;
  ids.reserve(answer.size() + held.size());
  for (const Contenu& c : answer) ids.insert(c.id);
  // With answer {a, b} and held {b, c} the result is a, b, c: b keeps the answer's version and
  // only c is marked as withdrawn. A repeated id among the held items is also added just once.
  for (const Contenu& c : held) {
    if (!ids.insert(c.id).second) continue;
    answer.push_back(c);
    answer.back().retire = true;
  }
  return answer;
}

bool Catalogue::take_list() {
  std::optional<ListAnswer> got;
  {
    // The lock covers only the exchange; merging and writing the file happen without it, so the
    // worker is not kept waiting.
    std::lock_guard lock(list_slot->mutex);
    got = std::exchange(list_slot->value, std::nullopt);
  }
  if (!got) return false;
  list_in_flight = false;
  if (auto* error = std::get_if<std::string>(&*got)) {
    spdlog::warn("catalogue : liste indisponible ({})", *error);
    // The held items stay in place, so a failed fetch leaves the last known list on show.
    list_unavailable = true;
    next_list = now() + kListRetry;
    return true;
  }
  auto& list = std::get<std::vector<Contenu>>(*got);
  spdlog::info("catalogue : {} contenus", list.size());
  list_unavailable = false;
  std::vector<Contenu> merged = merge(std::move(list), items);
  // The cache file is rewritten only when the merge changed something. A failed write is
  // tolerated, as the items in memory are already up to date.
  if (merged != items) {
    items = std::move(merged);
    (void)dossier::write_atomic(places.list_path(), list_text(items));
  }
  next_list = now() + kListRefresh;
  return true;
}

const char* language_code(std::uint8_t language) {
  static constexpr std::array<const char*, 5> codes = {"en", "fr", "de", "it", "es"};
  // An index past the table, such as 5, falls back to English instead of reading out of bounds.
  return language < codes.size() ? codes[language] : "en";
}

std::string query_text(const std::string& installation, std::uint8_t language) {
  return "?installation=" + installation + "&version=" + KELVARO_VERSION + "&systeme=" +
         statistiques::windows_build() + "&langue=" + language_code(language);
}

// Builds the 16 bytes from two 64-bit SipHash results, each with its own fresh keys and fed the
// counter and the time. The version and variant bits are then forced in and the bytes written as
// hexadecimal.
std::string make_installation_id() {
  std::array<unsigned char, 16> bytes{};
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  // The time as an unsigned 128-bit count: its high half is zero until 2262.
  const std::uint64_t time = nanos > 0 ? static_cast<std::uint64_t>(nanos) : 0;
  for (std::uint64_t counter = 0; counter < 2; ++counter) {
    std::array<std::uint64_t, 2> keys{};
    if (!platform::random_bytes(keys.data(), sizeof keys)) {
      // No random source: the clock and the address space still tell two
      // installations apart well enough for counting them.
      keys = {static_cast<std::uint64_t>(nanos), reinterpret_cast<std::uintptr_t>(&keys)};
    }
    core::SipHasher13 h(keys[0], keys[1]);
    unsigned char fed[24];
    // The 24 bytes fed are the counter, the low half of the time and a zero high half, each in
    // little-endian order whatever the machine.
    for (int i = 0; i < 8; ++i) fed[i] = static_cast<unsigned char>(counter >> (8 * i));
    for (int i = 0; i < 8; ++i) fed[8 + i] = static_cast<unsigned char>(time >> (8 * i));
    for (int i = 8; i < 16; ++i) fed[8 + i] = 0;
    h.write(fed, sizeof fed);
    const std::uint64_t v = h.finish();
    for (int i = 0; i < 8; ++i) bytes[8 * counter + i] = static_cast<unsigned char>(v >> (8 * i));
  }
  // The high half of this byte becomes 4, the UUID version: 0xa7 turns into 0x47.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  // The top two bits become 10, the UUID variant, so the digit is 8, 9, a or b: 0x15 turns into
  // 0x95.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36 characters in
    // all.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

std::string Catalogue::list_query() {
  project::Config config = project::Config::load(settings_file);
  // Refusal is tested first, so no id is made or stored for a user who declined.
  if (!config.statistics_allowed()) return {};
  std::string id = config.installation.value_or("");
  if (id.empty()) {
    id = make_installation_id();
    // Stored under the settings lock, so a concurrent change of another key
    // is not lost; a failed write only means a new id at the next fetch.
    project::Config::update(settings_file, [&](project::Config& c) {
      // An id already present in the settings wins over the new one, and is the one sent.
      if (c.installation && !c.installation->empty()) id = *c.installation;
      else c.installation = id;
    });
  }
  return query_text(id, i18n::LANGUE.load());
}

bool Catalogue::start_list() {
  if (list_in_flight) return false;
  if (next_list && now() < *next_list) return false;
  list_in_flight = true;
  // Moved on before the worker starts; take_list sets the final date when the answer comes.
  next_list = now() + kListRetry;
  std::string query = list_query();
  // The worker holds its own reference to the slot, so it can still post after the resource is
  // gone.
  auto slot = list_slot;
  Service s = service;
  if (!journal::spawn_detached("liste du catalogue", [query = std::move(query), s = std::move(s), slot] {
        fetch_list(query, s, slot);
      })) {
    // The error goes through the slot like any answer, so the next take_list clears the in-flight
    // flag and plans the retry.
    std::lock_guard lock(slot->mutex);
    slot->value = ListAnswer(std::string("fil de travail impossible"));
  }
  return true;
}

// ---- downloads --------------------------------------------------------------

void Catalogue::enqueue(const std::string& id) {
  // An id is held once. A waiting or running entry is left alone, while a failed one becomes
  // waiting again at its old place in the queue.
  for (QueueEntry& e : queue) {
    if (e.id != id) continue;
    if (e.state.kind == QueueState::Failed) e.state = QueueState{};
    return;
  }
  queue.push_back(QueueEntry{id, QueueState{}});
}

void Catalogue::cancel(const std::string& id) {
  // A running download is only asked to stop. Its entry stays in the queue until the worker's
  // outcome arrives in take_downloads.
  if (current && current->id == id) {
    current->progress->cancel_flag.store(true);
    return;
  }
  remove_entries(queue, id);
}

std::optional<ItemState> Catalogue::queued_state(const Contenu& item) const {
  for (const QueueEntry& e : queue) {
    if (e.id != item.id) continue;
    switch (e.state.kind) {
      case QueueState::Waiting: return ItemState{ItemState::Queued};
      case QueueState::Failed: return ItemState{ItemState::Failed, 0.0f, e.state.echec};
      case QueueState::Downloading: {
        ItemState s{ItemState::Downloading};
        if (current && current->id == item.id) {
          // A total of 0 is divided as 1, which avoids a division by zero. With a total of 200, 50
          // bytes done gives 0.25, and 250 would give 1.25, cut to 1.
          const std::uint64_t total = current->progress->total.load();
          const float f = static_cast<float>(current->progress->done.load()) / static_cast<float>(total == 0 ? 1 : total);
          s.progress = std::fmin(f, 1.0f);
        }
        return s;
      }
    }
  }
  return std::nullopt;
}

ItemState Catalogue::item_state(const Contenu& item) {
  // The queue is asked first, which spares the disk look-up for an item being fetched.
  if (auto queued = queued_state(item)) return *queued;
  return item_state(item, local_file(places, item));
}

ItemState Catalogue::item_state(const Contenu& item, const std::optional<std::string>& local) {
  if (auto queued = queued_state(item)) return *queued;
  if (!local) return ItemState{ItemState::Absent};
  const auto digest = fingerprint(*local);
  // A digest not known yet counts as current, so a card does not announce an update while the hash
  // runs. It turns to outdated once a different digest has been stored.
  if (!digest || *digest == item.sha256) return ItemState{ItemState::Current};
  return ItemState{ItemState::Outdated};
}

bool Catalogue::take_downloads() {
  auto taken = download_results->take();
  for (auto& [id, outcome] : taken) {
    // One download runs at a time, so any result belongs to the current one; clearing it lets the
    // tick start the next.
    current.reset();
    if (const auto* print = std::get_if<Empreinte>(&outcome)) {
      spdlog::info("catalogue : {} t\xc3\xa9l\xc3\xa9" "charg\xc3\xa9", id);
      remove_entries(queue, id);
      const auto item = std::find_if(items.begin(), items.end(), [&](const Contenu& c) { return c.id == id; });
      if (item != items.end())
        if (const auto file = local_file(places, *item)) {
          // The worker's digest is recorded and marked as validated, so the new file is not hashed
          // again and an older digest cannot make it look outdated.
          fingerprints[*file] = *print;
          validated.insert(*file);
          fingerprints_dirty = true;
        }
      continue;
    }
    const Echec kind = std::get<Echec>(outcome);
    // A cancelled item leaves the queue without a trace, whereas a failed one stays in it so that
    // the interface can show why.
    if (kind == Echec::Annule) {
      remove_entries(queue, id);
      continue;
    }
    spdlog::warn("catalogue : t\xc3\xa9l\xc3\xa9" "chargement de {} rat\xc3\xa9 ({})", id, echec_name(kind));
    for (QueueEntry& e : queue)
      if (e.id == id) {
        e.state = QueueState{QueueState::Failed, kind};
        break;
      }
  }
  return !taken.empty();
}

bool Catalogue::start_download() {
  const auto entry = std::find_if(queue.begin(), queue.end(),
                                  [](const QueueEntry& e) { return e.state.kind == QueueState::Waiting; });
  if (entry == queue.end()) return false;
  const auto item = std::find_if(items.begin(), items.end(), [&](const Contenu& c) { return c.id == entry->id; });
  // An id absent from the list has nothing to fetch and is marked as failed at once. Left waiting,
  // it would be picked again every tick and block those behind it.
  if (item == items.end()) {
    entry->state = QueueState{QueueState::Failed, Echec::Serveur};
    return true;
  }
  entry->state = QueueState{QueueState::Downloading};
  auto progress = std::make_shared<Progress>();
  // The listed size gives the progress a divisor from the first frame.
  progress->total.store(item->taille);
  current = CurrentDownload{item->id, progress};
  DownloadJob job{*item, service, places.content_root_text(), places.family_folder(*item), progress,
                  download_results};
  // When no thread starts, the failure is posted as a result, and the next take_downloads clears
  // the current download and marks the entry.
  if (!journal::spawn_detached("t\xc3\xa9l\xc3\xa9" "chargement du catalogue", [job] { download(job); }))
    download_results->push({item->id, Echec::Serveur});
  return true;
}

// ---- fingerprints -----------------------------------------------------------

std::optional<std::string> Catalogue::fingerprint(const std::string& path) {
  // Answers from memory when it can. The first request for a path compares size and modification
  // time with the stored print; a mismatch drops the print and queues a hash, and the caller gets
  // nothing until a later call.
  if (path.empty() || hashing.contains(path)) return std::nullopt;
  // A path is checked against the disk once per run; later calls only read the map.
  if (validated.contains(path)) {
    const auto e = fingerprints.find(path);
    if (e == fingerprints.end()) return std::nullopt;
    return e->second.sha256;
  }
  // Marked before the outcome is known, so a file that could not be hashed is not tried again at
  // each call.
  validated.insert(path);
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  const auto modified = modified_seconds(path);
  const auto e = fingerprints.find(path);
  if (!ec && modified && e != fingerprints.end() && e->second.taille == size && e->second.modifie == *modified)
    return e->second.sha256;
  if (e != fingerprints.end()) {
    fingerprints.erase(e);
    fingerprints_dirty = true;
  }
  hashing.insert(path);
  hash_waiting.push_back(path);
  start_hashes();
  return std::nullopt;
}

void Catalogue::start_hashes() {
  while (hash_running < kHashThreads && !hash_waiting.empty()) {
    std::string path = std::move(hash_waiting.front());
    hash_waiting.pop_front();
    // Counted before the launch, since a failed launch also posts a result and take_fingerprints
    // takes one off for each.
    ++hash_running;
    auto results = hash_results;
    if (!journal::spawn_detached("empreinte", [path, results] { hash_file(path, results); }))
      results->push({path, std::nullopt});
  }
}

bool Catalogue::take_fingerprints() {
  auto taken = hash_results->take();
  for (auto& [path, print] : taken) {
    if (hash_running > 0) --hash_running;
    // The path leaves the set on failure too; otherwise write_fingerprints would wait for it
    // forever.
    hashing.erase(path);
    if (print) {
      fingerprints[path] = std::move(*print);
      fingerprints_dirty = true;
    }
  }
  return !taken.empty();
}

void Catalogue::write_fingerprints() {
  // Waiting until no hash is pending turns a burst of new prints into a single write.
  if (!fingerprints_dirty || !hashing.empty()) return;
  fingerprints_dirty = false;
  // Prints of files that are gone, or whose status cannot be read, are dropped so the cache does
  // not grow without end.
  std::erase_if(fingerprints, [](const auto& entry) {
    std::error_code ec;
    const fs::file_status st = fs::status(entry.first, ec);
    return static_cast<bool>(ec) || !fs::exists(st);
  });
  (void)dossier::write_atomic(places.fingerprints_path(), fingerprints_text(fingerprints));
}

const Contenu* Catalogue::item_for_file(const std::string& path) {
  const auto digest = fingerprint(path);
  // Null means either that the digest is not known yet or that no item has it, so a caller may ask
  // again later. The pointer returned goes into items and does not survive a list change.
  if (!digest) return nullptr;
  const auto item = std::find_if(items.begin(), items.end(), [&](const Contenu& c) { return c.sha256 == *digest; });
  return item == items.end() ? nullptr : &*item;
}

// ---- previews ---------------------------------------------------------------

std::string Catalogue::preview_path(const std::string& subfolder, const std::string& stem,
                                    const std::string& extension) const {
  // Trailing slashes are trimmed, but a lone "/" is kept. "/data/cat/" with "vignettes", "a1" and
  // "jpg" gives "/data/cat/vignettes/a1.jpg".
  std::string folder = dossier::slashes(places.catalogue);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + "/" + subfolder + "/" + stem + "." + extension;
}

std::optional<std::string> Catalogue::request_preview(const std::string& address, const std::string& subfolder,
                                                      const std::string& stem, const std::string& extension) {
  // The names come from our callers, the stem from the list: each is a plain
  // name, so the target stays inside the catalogue folder.
  if (!plain_name(subfolder, 64) || !plain_name(stem, 200) || !plain_name(extension, 8)) return std::nullopt;
  std::string target = preview_path(subfolder, stem, extension);
  // The disk is asked before the sets, so a file already there is served whatever happened
  // earlier.
  if (regular_file(target)) return target;
  // A target that failed is not asked for again as long as this resource lives, which keeps a card
  // drawn every frame from repeating the request.
  if (preview_pending.contains(target) || preview_failed.contains(target)) return std::nullopt;
  if (!net::is_https(address)) {
    // Never fetched: only the service's HTTPS addresses are followed.
    preview_failed.insert(target);
    return std::nullopt;
  }
  // Registered as pending until take_previews removes it, so repeated calls for the same target
  // queue one download.
  preview_pending.insert(target);
  preview_waiting.emplace_back(address, target);
  start_previews();
  return std::nullopt;
}

void Catalogue::start_previews() {
  while (preview_running < kPreviewThreads && !preview_waiting.empty()) {
    auto [address, target] = std::move(preview_waiting.front());
    preview_waiting.pop_front();
    // Raised before the launch: a failed launch posts a result as well, and take_previews lowers
    // the count for each.
    ++preview_running;
    auto results = preview_results;
    Service s = service;
    if (!journal::spawn_detached("aper\xc3\xa7u du catalogue", [address, target, s, results] {
          fetch_preview(address, target, s, results);
        }))
      results->push({target, false});
  }
}

bool Catalogue::take_previews() {
  auto taken = preview_results->take();
  for (auto& [target, ok] : taken) {
    if (preview_running > 0) --preview_running;
    preview_pending.erase(target);
    // Only failures are remembered; after a success the next request finds the file on disk.
    if (!ok) preview_failed.insert(target);
  }
  return !taken.empty();
}

}  // namespace catalogue
