/*
 * Finds or creates a named logger over the default logger's sinks; one mutex covers both lookup
 * and registration, because spdlog throws when a name is registered twice.
 */
#include "journal/cible/cible.h"

#include <mutex>
#include <string>

namespace journal {

std::shared_ptr<spdlog::logger> target(std::string_view name) {
  static std::mutex lock;
  const std::string key(name);
  std::lock_guard<std::mutex> guard(lock);
  if (auto existing = spdlog::get(key)) return existing;
  auto base = spdlog::default_logger();
  auto made = std::make_shared<spdlog::logger>(key, base->sinks().begin(), base->sinks().end());
  made->set_level(base->level());
  made->flush_on(base->flush_level());
  spdlog::register_logger(made);
  return made;
}

}  // namespace journal
