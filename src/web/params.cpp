// Parameter lookup: joined per-kind lists built once per id behind one lock.
#include "web/params.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/num.h"
#include "web/catalogue.h"

namespace web {

namespace catalogue {

std::span<const KindParams> lists() {
  static const KindParams all[] = {
      {"galaxie", GALAXIE, GALAXIE_2},
  };
  return all;
}

}  // namespace catalogue

namespace {

struct Cache {
  std::mutex mutex;
  // Kind id -> joined list. Lists are never freed: callers keep spans into
  // them for the whole run.
  std::unordered_map<std::string, std::span<const ParamSpec>> lists;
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
  Cache& c = cache();
  // A std::mutex does not poison: a caller that threw while holding it left
  // the map as it was, and the next caller uses it as is.
  std::lock_guard<std::mutex> lock(c.mutex);
  std::string key(kind);
  if (auto it = c.lists.find(key); it != c.lists.end()) return it->second;
  std::span<const ParamSpec> list = join(kind);
  c.lists.emplace(std::move(key), list);
  return list;
}

const ParamSpec* param_spec(std::string_view kind, std::string_view key) {
  for (const ParamSpec& p : param_specs(kind))
    if (p.key == key) return &p;
  return nullptr;
}

float param(const std::map<std::string, float>& params, std::string_view kind, std::string_view key) {
  if (auto it = params.find(std::string(key)); it != params.end()) return it->second;
  if (const ParamSpec* p = param_spec(kind, key)) return p->default_value;
  return 0.0f;
}

std::int64_t param_count(float value, std::int64_t lo, std::int64_t hi) {
  const std::int64_t n = core::sat_round<std::int64_t>(value);  // NaN gives 0
  if (value != value || n < lo) return lo;
  return n > hi ? hi : n;
}

}  // namespace web
