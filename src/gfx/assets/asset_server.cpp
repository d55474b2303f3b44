/*
 * Turns a request for an asset into a background file read and, later, a value with a load state.
 * A request records an entry and queues one job per file; detached worker threads run the loader
 * and leave their results in a block shared under a mutex. Once a frame the main thread takes
 * those results, lets each put its values into the stores, then drops entries nobody holds,
 * cancels loads nobody waits for and sends the events of completed assets. The maps of entries and
 * files belong to the main thread; workers touch just the shared block and their own job.
 */
#include "gfx/assets/asset_server.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <fstream>
#include <set>
#include <system_error>

#include "journal/plantage.h"

namespace gfx {

namespace fs = std::filesystem;

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char may hold for bytes of accented names.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Absolute by the rules of any system we run on: "/x", "\\server\x", "D:\x", "D:/x".
bool looks_absolute(std::string_view p) {
  if (p.empty()) return false;
  if (p[0] == '/' || p[0] == '\\') return true;
  return p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

// Compares whole segments, so "a/../b" is caught at its second segment while "a..b" passes. The
// bound is <= because start may equal the size after a trailing separator, which gives one empty
// segment; one further and substr would throw.
bool has_parent_segment(std::string_view p) {
  std::size_t start = 0;
  while (start <= p.size()) {
    std::size_t end = p.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = p.size();
    if (p.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// "scheme:" at the start (a URL or a drive letter).
bool has_scheme(std::string_view p) {
  // A name counts as a scheme when letters, digits, '+', '-' or '.' run from a leading letter up
  // to a ':'. "http:x" and "C:x" match; "a/b:c" does not, as the '/' ends the scan first.
  if (p.empty() || !std::isalpha(static_cast<unsigned char>(p[0]))) return false;
  for (std::size_t i = 1; i < p.size(); ++i) {
    const char c = p[i];
    if (c == ':') return true;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

// Component-wise: inside is folder itself or below it.
bool is_within(const fs::path& inside, const fs::path& folder) {
  // Comparing components rather than text keeps "/m/ab" out of "/m/a": the third components, "ab"
  // and "a", differ, though one string starts with the other.
  auto a = inside.begin();
  for (auto b = folder.begin(); b != folder.end(); ++b, ++a) {
    if (b->empty() && std::next(b) == folder.end()) break;  // trailing separator
    if (a == inside.end() || *a != *b) return false;
  }
  return true;
}

// The size is checked before the buffer is allocated, so an oversized file costs no memory. Each
// failure gives a short text without the file name; callers add the name.
core::Result<std::vector<std::uint8_t>> read_capped(const fs::path& file, std::size_t max_bytes) {
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  if (ec || !fs::exists(st)) return core::err("fichier introuvable");
  if (!fs::is_regular_file(st)) return core::err("pas un fichier ordinaire");
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return core::err("taille illisible (" + ec.message() + ")");
  if (size > max_bytes)
    return core::err("fichier trop grand (" + std::to_string(size) + " octets, au plus " +
                     std::to_string(max_bytes) + ")");
  std::ifstream in(file, std::ios::binary);
  if (!in) return core::err("ouverture impossible");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (size > 0) in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  // Catches a file that shrank between the size query and the read. Bytes appended in that time
  // are left unread.
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return core::err("lecture incomplète");
  return bytes;
}

}  // namespace

// --- LoadContext ---------------------------------------------------------------

LoadContext::LoadContext(AssetPath path, fs::path file, AssetLimits limits,
                         std::shared_ptr<const std::atomic<bool>> cancel)
    : path_(std::move(path)), file_(std::move(file)), limits_(limits), cancel_(std::move(cancel)) {
  folder_ = file_.parent_path();
}

core::Result<std::vector<std::uint8_t>> LoadContext::read_own() const {
  return read_capped(file_, limits_.max_file_bytes);
}

// The textual checks come first and need no disk access. Backslashes are refused on every system,
// so that a reference means the same path wherever it is read. At most 200 bytes of the reference
// are quoted in the error texts.
core::Result<fs::path> LoadContext::resolve_beside(std::string_view ref) const {
  if (ref.empty()) return core::err("référence de fichier vide");
  if (ref.find('\0') != std::string_view::npos) return core::err("référence de fichier invalide");
  const std::string shown(ref.substr(0, 200));
  if (looks_absolute(ref)) return core::err("chemin absolu refusé : " + shown);
  if (has_scheme(ref)) return core::err("adresse refusée : " + shown);
  if (ref.find('\\') != std::string_view::npos)
    return core::err("chemin refusé (barre oblique inverse) : " + shown);
  if (has_parent_segment(ref)) return core::err("chemin refusé (..) : " + shown);
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(folder_, ec);
  if (ec) return core::err("dossier du modèle illisible");
  // weakly_canonical follows links in the part of the path that exists and accepts a missing tail,
  // so a missing file passes here and is reported when it is read.
  const fs::path target = fs::weakly_canonical(folder_ / fs::path(std::string(ref)), ec);
  if (ec) return core::err("chemin illisible : " + shown);
  // Links may still lead elsewhere: the resolved path must stay inside.
  if (!is_within(target, folder)) return core::err("fichier hors du dossier du modèle : " + shown);
  return target;
}

core::Result<std::vector<std::uint8_t>> LoadContext::read_beside(std::string_view ref,
                                                                 std::size_t max_bytes) const {
  auto p = resolve_beside(ref);
  if (!p) return core::err(p.error());
  // The caller's cap can lower the server's limit but not raise it.
  auto bytes = read_capped(*p, std::min(max_bytes, limits_.max_file_bytes));
  if (!bytes) return core::err(bytes.error() + " : " + std::string(ref.substr(0, 200)));
  return bytes;
}

// --- worker side -------------------------------------------------------------

struct AssetServer::Job {
  std::string file;
  AssetPath path;
  fs::path absolute;
  AssetLoader loader;
  AssetLimits limits;
  std::uint64_t load = 0;
  std::shared_ptr<std::atomic<bool>> cancel;
};

// State shared by the server and its workers, guarded by mutex. Each thread holds a shared_ptr to
// it, so it outlives the server if a load is still running.
struct AssetServer::Shared {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::deque<Job> queue;
  unsigned workers = 0;   // threads running
  // Raised when a job is queued and lowered once when it ends, is cancelled in the queue or is
  // dropped unrun; wait_idle depends on this balance.
  std::size_t busy = 0;   // jobs queued or running
  struct Done {
    std::string file;
    std::size_t root_type;
    std::uint64_t load;
    core::Result<Publish> result;
  };
  std::vector<Done> done;
  // Loads a worker runs now; the main thread stamps when it first sees one.
  struct Running {
    std::string file;
    std::uint64_t load = 0;
    bool stamped = false;
    bool said = false;
    std::chrono::steady_clock::time_point start;
  };
  std::vector<Running> running;
  unsigned max_workers = 2;
};

AssetServer::AssetServer(ecs::World& world, fs::path base, AssetServerSettings settings)
    : world_(&world), base_(std::move(base)), settings_(settings), shared_(std::make_shared<Shared>()) {
  // With a maximum of zero no thread would ever start and queued jobs would wait for ever, hence
  // at least one.
  shared_->max_workers = std::max(1u, settings_.workers);
}

AssetServer::~AssetServer() {
  // Queued loads are dropped; running ones finish into the shared state,
  // which lives as long as they do.
  std::lock_guard lock(shared_->mutex);
  // Just the queued jobs are subtracted; a running one lowers the count itself when it ends.
  shared_->busy -= shared_->queue.size();
  shared_->queue.clear();
}

void AssetServer::register_loader(AssetLoader loader) {
  // Keys are lowercased here and again at lookup, so "GLB" and "glb" find the same loader.
  for (const std::string& ext : loader.extensions) loaders_[lower(ext)] = loader;
}

std::size_t AssetServer::in_flight() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->busy;
}

bool AssetServer::wait_idle(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_for(lock, timeout, [&] { return shared_->busy == 0; });
}

// Keeps entries_ and its reverse index by_id_ in step: when the asset behind a key changes, the
// old id is removed before the new one is added. The entry holds a weak reference, so the server
// does not keep an asset alive.
void AssetServer::set_entry(const Key& k, AssetId id, std::shared_ptr<const detail::HandleCore> core,
                            LoadState state, Announce announce) {
  Entry& e = entries_[k];
  if (!(e.id == id) || e.weak.expired()) {
    by_id_.erase(IdKey{k.type, e.id});
    e.id = id;
  }
  e.weak = core;
  e.own = std::move(state);
  e.announce = announce;
  e.announced = false;  // a new value: announced again once complete
  by_id_[IdKey{k.type, id}] = k;
}

// Sends the event once per value, when the asset and its dependencies at every depth are loaded.
// An entry still waiting is tried again at the next publish.
void AssetServer::announce_loads() {
  for (auto& [k, e] : entries_) {
    if (e.announced || !e.announce || !e.own.is_loaded() || e.weak.expired()) continue;
    auto s = states_of(k.type, e.id);
    if (!s || !s->dependencies.is_loaded() || !s->recursive.is_loaded()) continue;
    e.announced = true;
    e.announce(*world_, e.id);
  }
}

void AssetServer::begin(const AssetPath& path, std::size_t type,
                        std::shared_ptr<const detail::HandleCore> core, Announce announce) {
  const Key key{path, type};
  const AssetId id = core->id;
  // The entry must exist before the file load starts: a refused path fails at once, and fail_file
  // marks just the entries it finds.
  set_entry(key, id, core, LoadState::loading(), announce);

  auto it = files_.find(path.path);
  if (it != files_.end()) {
    FileRecord& rec = it->second;
    if (rec.state.is_loading()) return;  // the publish will fill it in
    // A label the loaded file did not make fails without reading the file again. One it did make
    // but whose value has been freed falls through and loads the whole file anew, as does a file
    // that failed earlier.
    if (rec.state.is_loaded() && path.is_labelled()) {
      const bool made = std::find(rec.made.begin(), rec.made.end(), key) != rec.made.end();
      if (!made) {
        entries_[key].own = LoadState::failed("« " + path.label + " » absent de " + path.path);
        return;
      }
    }
  }
  start_file_load(path.path);
}

// Checks the path and finds the loader before queuing, so a bad path or unknown extension is
// already Failed when load() returns.
void AssetServer::start_file_load(const std::string& file) {
  FileRecord& rec = files_[file];
  rec.state = LoadState::loading();
  rec.made.clear();
  rec.dependencies.clear();

  // Where the file is.
  fs::path absolute;
  std::string refused;
  if (file.empty()) {
    refused = "chemin vide";
  } else if (file.find('\0') != std::string::npos) {
    refused = "chemin invalide";
  } else if (looks_absolute(file)) {
    absolute = fs::path(file).lexically_normal();
  } else if (has_parent_segment(file)) {
    refused = "chemin refusé (..)";
  } else {
    absolute = (base_ / fs::path(file)).lexically_normal();
  }
  if (!refused.empty()) return fail_file(file, refused);

  // For "robot.GLB", extension() gives ".GLB", the dot is removed and the lookup uses "glb".
  std::string ext = absolute.extension().string();
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  auto loader = loaders_.find(lower(ext));
  if (loader == loaders_.end())
    return fail_file(file, ext.empty() ? "fichier sans extension" : "aucun chargeur pour « ." + ext + " »");

  // Each load gets its own number. If load 4 is cancelled and the file asked for again as load 5,
  // a late result of 4 no longer matches the record and is ignored.
  rec.load = ++next_load_;
  rec.cancel = std::make_shared<std::atomic<bool>>(false);
  // The job carries copies of the path, loader and limits, so the worker has no need to read the
  // server's maps.
  Job job{file, AssetPath{file}, absolute, loader->second, settings_.limits, rec.load, rec.cancel};
  bool start_worker = false;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->queue.push_back(std::move(job));
    ++shared_->busy;
    // The thread is counted before it exists and under the same lock as the push, so the maximum
    // holds; the count is taken back if the thread cannot be started.
    if (shared_->workers < shared_->max_workers) {
      ++shared_->workers;
      start_worker = true;
    }
  }
  if (!start_worker) return;
  std::shared_ptr<Shared> shared = shared_;
  // The lambda captures the shared block and not the server, which may be destroyed while the
  // thread runs.
  const bool ok = journal::spawn_detached("chargement", [shared] {
    for (;;) {
      Job job;
      {
        std::lock_guard lock(shared->mutex);
        // Seeing the queue empty and leaving the worker count happen under one lock. A job pushed
        // later therefore finds either a worker that will look again or a free place to start one.
        if (shared->queue.empty()) {
          --shared->workers;
          shared->changed.notify_all();
          return;
        }
        job = std::move(shared->queue.front());
        shared->queue.pop_front();
        shared->running.push_back(Shared::Running{job.file, job.load});
      }
      core::Result<Publish> result = core::err("chargement interrompu");
      // An exception leaving the loop body would skip the lowering of busy below, and wait_idle
      // would then not see zero; it becomes a failed result instead.
      try {
        LoadContext ctx(job.path, job.absolute, job.limits, job.cancel);
        result = job.loader.load(ctx);
      } catch (const std::exception& e) {
        spdlog::error("assets : échec du chargeur {} ({})", job.loader.name, e.what());
        result = core::err(std::string("erreur interne du chargeur (") + e.what() + ")");
      } catch (...) {
        spdlog::error("assets : échec du chargeur {}", job.loader.name);
        result = core::err("erreur interne du chargeur");
      }
      // Storing the result and lowering busy share this lock, so whoever sees busy at zero also
      // finds the finished results in done.
      std::lock_guard lock(shared->mutex);
      std::erase_if(shared->running, [&](const Shared::Running& r) { return r.load == job.load; });
      // A cancelled load's result is dropped here: nobody will publish it.
      if (!job.cancel->load()) shared->done.push_back(Shared::Done{job.file, job.loader.root_type, job.load, std::move(result)});
      --shared->busy;
      shared->changed.notify_all();
    }
  });
  if (!ok) {
    std::lock_guard lock(shared_->mutex);
    // If other workers remain they will take the queued job, so nothing is failed. Otherwise the
    // failures go through done and reach the entries at the next publish.
    --shared_->workers;
    // Fail what nobody will run (this job and any queued behind it).
    if (shared_->workers == 0) {
      for (Job& j : shared_->queue)
        shared_->done.push_back(Shared::Done{j.file, j.loader.root_type, j.load,
                                             core::err("fil de chargement refusé par le système")});
      shared_->busy -= shared_->queue.size();
      shared_->queue.clear();
    }
  }
}

void AssetServer::fail_file(const std::string& file, const std::string& text) {
  FileRecord& rec = files_[file];
  rec.state = LoadState::failed(text);
  rec.made.clear();
  rec.dependencies.clear();
  // Entries already Loaded keep their state, so assets still held from an earlier load survive a
  // failed reload of their file.
  for (auto& [k, e] : entries_)
    if (k.path.path == file && !e.own.is_loaded()) e.own = LoadState::failed(text);
  spdlog::warn("assets : chargement impossible ({}) : {}", file, text);
}

void AssetServer::finish(const std::string& file, std::size_t root_type, std::uint64_t load,
                         core::Result<Publish> result) {
  // Only the file's current load counts (a cancelled one may still report).
  auto current = files_.find(file);
  if (current == files_.end() || current->second.load != load || !current->second.state.is_loading()) return;
  if (!result) return fail_file(file, result.error());
  PublishContext ctx(*this, *world_, AssetPath{file}, root_type);
  core::Status st = core::err("publication interrompue");
  try {
    st = (*result)(ctx);
  } catch (const std::exception& e) {
    st = core::err(std::string("erreur interne à la publication (") + e.what() + ")");
  }
  if (!st) return fail_file(file, st.error());
  FileRecord& rec = files_[file];
  rec.state = LoadState::loaded();
  rec.made = ctx.made();
  rec.dependencies = ctx.dependencies();
  // Whatever was asked of this file but not made by the publish would stay Loading for ever, so it
  // fails here: a label the file lacks, or a type it does not give.
  const std::set<Key> made(rec.made.begin(), rec.made.end());
  for (auto& [k, e] : entries_) {
    if (k.path.path != file || !e.own.is_loading() || made.count(k)) continue;
    if (k.path.is_labelled())
      e.own = LoadState::failed("« " + k.path.label + " » absent de " + file);
    else
      e.own = LoadState::failed("le fichier ne donne pas ce type d'asset");
  }
}

// The order matters: sweep removes expired entries, which cancel_unwanted then relies on to see
// that a file is unwanted, and the events come last so that they count everything finished this
// frame.
void AssetServer::publish() {
  std::vector<Shared::Done> done;
  {
    std::lock_guard lock(shared_->mutex);
    // The results are moved out so the lock is released before finish runs. A publish may ask for
    // a dependency, which locks the same mutex to queue its job and would deadlock.
    done.swap(shared_->done);
  }
  for (Shared::Done& d : done) finish(d.file, d.root_type, d.load, std::move(d.result));
  sweep();
  cancel_unwanted();
  note_slow_loads();
  announce_loads();
}

void AssetServer::cancel_unwanted() {
  for (auto it = files_.begin(); it != files_.end();) {
    FileRecord& rec = it->second;
    bool wanted = !rec.state.is_loading();
    // Keys sort by path, then label, then type, so an empty label with type 0 is the lower bound
    // of the file's entries, and one entry is enough to keep the load.
    for (auto e = entries_.lower_bound(Key{AssetPath{it->first}, 0});
         !wanted && e != entries_.end() && e->first.path.path == it->first; ++e)
      wanted = true;
    if (wanted) {
      ++it;
      continue;
    }
    // Nobody holds the file or any of its labels: its worker stops at the
    // loader's next check and is free for the next load.
    if (rec.cancel) rec.cancel->store(true);
    {
      std::lock_guard lock(shared_->mutex);
      // The count drops by one if the job was still queued and by none if a worker has it, since
      // that worker lowers busy itself.
      const std::size_t before = shared_->queue.size();
      std::erase_if(shared_->queue, [&](const Job& j) { return j.load == rec.load; });
      shared_->busy -= before - shared_->queue.size();
      if (before != shared_->queue.size()) shared_->changed.notify_all();
    }
    ++cancelled_;
    spdlog::info("assets : chargement annulé, plus demandé ({})", it->first);
    it = files_.erase(it);
  }
}

// Time runs from the first publish that sees the load running, so waiting in the queue does not
// count. With the default 5000 ms, a load stamped at 10 s is logged at the first publish from 15 s
// on.
void AssetServer::note_slow_loads() {
  const auto now = settings_.clock ? settings_.clock() : std::chrono::steady_clock::now();
  std::lock_guard lock(shared_->mutex);
  for (Shared::Running& r : shared_->running) {
    if (!r.stamped) {
      r.stamped = true;
      r.start = now;
    } else if (!r.said && now - r.start >= settings_.slow_load) {
      r.said = true;
      const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now - r.start).count();
      spdlog::info("assets : chargement de {} en cours depuis {} s", r.file, secs);
    }
  }
}

void AssetServer::sweep() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.weak.expired()) {
      auto id = by_id_.find(IdKey{it->first.type, it->second.id});
      // The index is erased just when it still points to this key, so another key's mapping is
      // left alone.
      if (id != by_id_.end() && id->second == it->first) by_id_.erase(id);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = files_.begin(); it != files_.end();) {
    // A loading file keeps its record even without entries; cancel_unwanted needs it to reach the
    // cancel flag.
    if (it->second.state.is_loading()) {
      ++it;
      continue;
    }
    bool any = false;
    for (auto e = entries_.lower_bound(Key{AssetPath{it->first}, 0});
         e != entries_.end() && e->first.path.path == it->first; ++e) {
      any = true;
      break;
    }
    it = any ? std::next(it) : files_.erase(it);
  }
}

LoadState AssetServer::own_state(const Key& k) const {
  auto it = entries_.find(k);
  // An expired entry counts as not loaded even before sweep has removed it.
  if (it == entries_.end() || it->second.weak.expired()) return LoadState::not_loaded();
  return it->second.own;
}

// Walks the dependency graph from the file with a stack. The first failure met is returned at once
// with its text; a dependency that is loading, or no longer tracked, makes the answer Loading. A
// file without dependencies gives Loaded.
LoadState AssetServer::dependencies_state(const std::string& file, bool recursive) const {
  std::vector<std::string> todo{file};
  std::set<std::string> seen{file};
  bool loading = false;
  while (!todo.empty()) {
    const std::string f = todo.back();
    todo.pop_back();
    auto rec = files_.find(f);
    if (rec == files_.end()) continue;
    for (const Key& dep : rec->second.dependencies) {
      const LoadState s = own_state(dep);
      if (s.is_failed()) return s;
      // Only files of loaded dependencies are followed, and seen admits each once, so a cycle such
      // as A to B to A ends.
      if (!s.is_loaded())
        loading = true;
      else if (recursive && seen.insert(dep.path.path).second)
        todo.push_back(dep.path.path);
    }
    if (!recursive) break;
  }
  return loading ? LoadState::loading() : LoadState::loaded();
}

std::optional<LoadStates> AssetServer::states_of(std::size_t type, AssetId id) const {
  auto k = by_id_.find(IdKey{type, id});
  if (k == by_id_.end()) return std::nullopt;
  auto e = entries_.find(k->second);
  if (e == entries_.end() || e->second.weak.expired()) return std::nullopt;
  LoadStates out;
  out.own = e->second.own;
  if (out.own.is_loaded()) {
    // Dependencies are recorded per file, so a label shares those of its whole file.
    out.dependencies = dependencies_state(k->second.path.path, false);
    out.recursive = dependencies_state(k->second.path.path, true);
  } else if (out.own.is_failed()) {
    out.dependencies = out.own;
    out.recursive = out.own;
  } else {
    out.dependencies = LoadState::loading();
    out.recursive = LoadState::loading();
  }
  return out;
}

}  // namespace gfx
