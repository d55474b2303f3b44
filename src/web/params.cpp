// Parameter lookup: joined per-kind lists built once per id behind one lock.
#include "web/params.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/num.h"
#include "web/catalogue.h"

namespace web {

namespace catalogue {

std::span<const KindParams> lists() {
  static const KindParams all[] = {
      {"relief", RELIEF, RELIEF_2},
      {"orbites", ORBITES, ORBITES_2},
      {"tunnel", TUNNEL, TUNNEL_2},
      {"constellation", CONSTELLATION, CONSTELLATION_2},
      {"eclats", ECLATS, ECLATS_2},
      {"mur", MUR, MUR_2},
      {"ocean", OCEAN, OCEAN_2},
      {"hyperespace", HYPERESPACE, HYPERESPACE_2},
      {"essaim", ESSAIM, ESSAIM_2},
      {"champ", CHAMP, CHAMP_2},
      {"geode", GEODE, GEODE_2},
      {"gyroide", GYROIDE, GYROIDE_2},
      {"trou-noir", TROU_NOIR, TROU_NOIR_2},
      {"averse", AVERSE, AVERSE_2},
      {"meduse", MEDUSE, MEDUSE_2},
      {"lanternes", LANTERNES, LANTERNES_2},
      {"prairie", PRAIRIE, PRAIRIE_2},
      {"asteroides", ASTEROIDES, ASTEROIDES_2},
      {"tambour", TAMBOUR, TAMBOUR_2},
      {"systeme", SYSTEME, SYSTEME_2},
      {"galaxie", GALAXIE, GALAXIE_2},
      {"cordes", CORDES, {}},
      {"lissajous", LISSAJOUS, {}},
      {"polyedres", POLYEDRES, {}},
      {"rubans", RUBANS, {}},
      {"aurore", AURORE, {}},
      {"fumee", FUMEE, {}},
      {"cristaux", CRISTAUX, {}},
      {"bulles", BULLES, {}},
      {"egaliseur", EGALISEUR, {}},
      {"lasers", LASERS, {}},
      {"strobo", STROBO, {}},
      {"turing", TURING, {}},
      {"mandala", MANDALA, {}},
      {"flux", FLUX, {}},
      {"retroaction", RETROACTION, {}},
      {"oscilloscope", OSCILLOSCOPE, {}},
      {"verre", VERRE, {}},
      {"kaleidoscope", KALEIDOSCOPE, {}},
      {"sphere-pulsante", SPHERE_PULSANTE, {}},
      {"nuage", NUAGE, {}},
      {"cretes", CRETES, {}},
      {"glitch-3d", GLITCH_3D, {}},
      {"typo", TYPO, {}},
      {"op-art", OP_ART, {}},
      {"rayons", RAYONS, {}},
      {"nebuleuse", NEBULEUSE, {}},
      {"meteores", METEORES, {}},
      {"vortex", VORTEX, {}},
      {"lucioles", LUCIOLES, {}},
      {"eclairs", ECLAIRS, {}},
      {"feu", FEU, {}},
      {"petales", PETALES, {}},
      {"couloir", COULOIR, {}},
      {"tesseract", TESSERACT, {}},
      {"fibonacci", FIBONACCI, {}},
      {"grille", GRILLE, {}},
      {"pendules", PENDULES, {}},
      {"cellules", CELLULES, {}},
      {"tentacules", TENTACULES, {}},
      {"lave", LAVE, {}},
      {"neurones", NEURONES, {}},
      {"boule", BOULE, {}},
      {"pluie-code", PLUIE_CODE, {}},
      {"pixels", PIXELS, {}},
      {"esp-spheres", ESP_SPHERES, {}},
      {"esp-treillis", ESP_TREILLIS, {}},
      {"esp-colonnes", ESP_COLONNES, {}},
      {"esp-fractale", ESP_FRACTALE, {}},
      {"esp-alveoles", ESP_ALVEOLES, {}},
      {"esp-ondes", ESP_ONDES, {}},
      {"esp-anneaux", ESP_ANNEAUX, {}},
      {"esp-nebuleuse", ESP_NEBULEUSE, {}},
      {"esp-kaleido", ESP_KALEIDO, {}},
      {"esp-rubans", ESP_RUBANS, {}},
  };
  return all;
}

}  // namespace catalogue

namespace {

// Ids and keys are a few bytes long: a plain loop beats a call to memcmp.
bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Kind id -> joined list, open addressing over a power-of-two table: ids are
// short, so one FNV-1a pass and a masked probe cost less than a general hash
// map's hash and division. Lists are never freed: callers keep spans into
// them for the whole run.
class ListTable {
public:
  const std::span<const ParamSpec>* find(std::string_view id) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash(id) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (same(s.id, id)) return &s.list;
    }
  }
  void insert(std::string_view id, std::span<const ParamSpec> list) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    place(Slot{std::string(id), list, true});
    ++count_;
  }

private:
  struct Slot {
    std::string id;
    std::span<const ParamSpec> list;
    bool used = false;
  };
  static std::size_t hash(std::string_view id) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : id) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
  void place(Slot s) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash(s.id) & mask;
    while (slots_[i].used) i = (i + 1) & mask;
    slots_[i] = std::move(s);
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 128 : 2 * old.size(), Slot{});
    for (Slot& s : old)
      if (s.used) place(std::move(s));
  }
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

struct Cache {
  std::mutex mutex;
  ListTable lists;
};

Cache& cache() {
  // Never destroyed: a span handed out stays valid until the process ends,
  // also while static destructors run.
  static Cache* c = new Cache;
  return *c;
}

std::span<const ParamSpec> join(std::string_view kind) {
  for (const catalogue::KindParams& k : catalogue::lists()) {
    if (k.kind != kind) continue;
    const std::size_t n = k.own.size() + k.second.size();
    if (n == 0) return {};
    ParamSpec* out = new ParamSpec[n];
    std::size_t i = 0;
    for (const ParamSpec& p : k.own) out[i++] = p;
    for (const ParamSpec& p : k.second) out[i++] = p;
    return {out, n};
  }
  return {};
}

}  // namespace

std::span<const ParamSpec> param_specs(std::string_view kind) {
  // Animators ask for several keys of one kind in a row: each thread keeps
  // the list it was last handed (lists never change and are never freed), so
  // only a change of kind goes through the shared table and its lock.
  thread_local std::string last_kind;
  thread_local std::span<const ParamSpec> last_list;
  thread_local bool has_last = false;
  if (has_last && same(last_kind, kind)) return last_list;

  std::span<const ParamSpec> list;
  {
    Cache& c = cache();
    // A std::mutex does not poison: a caller that threw while holding it left
    // the map as it was, and the next caller uses it as is.
    std::lock_guard<std::mutex> lock(c.mutex);
    if (const std::span<const ParamSpec>* found = c.lists.find(kind)) {
      list = *found;
    } else {
      list = join(kind);
      c.lists.insert(kind, list);
    }
  }
  last_kind.assign(kind);
  last_list = list;
  has_last = true;
  return list;
}

const ParamSpec* param_spec(std::string_view kind, std::string_view key) {
  for (const ParamSpec& p : param_specs(kind))
    if (same(p.key, key)) return &p;
  return nullptr;
}

float param(const std::map<std::string, float>& params, std::string_view kind, std::string_view key) {
  // A scene's map holds a handful of keys: a walk over them costs less than
  // making a string to search with.
  if (params.size() <= 16) {
    for (const auto& [k, v] : params)
      if (same(k, key)) return v;
  } else if (auto it = params.find(std::string(key)); it != params.end()) {
    return it->second;
  }
  if (const ParamSpec* p = param_spec(kind, key)) return p->default_value;
  return 0.0f;
}

std::int64_t param_count(float value, std::int64_t lo, std::int64_t hi) {
  const std::int64_t n = core::sat_round<std::int64_t>(value);  // NaN gives 0
  if (value != value || n < lo) return lo;
  return n > hi ? hi : n;
}

std::vector<std::string> path_params(std::string_view kind) {
  std::vector<std::string> keys;
  for (const ParamSpec& p : param_specs(kind))
    if (p.widget == kWidgetImage) keys.emplace_back(p.key);
  return keys;
}

}  // namespace web
