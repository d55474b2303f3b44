/*
 * Turns the recording settings into a fresh, idle recorder, and starts worker threads whose end
 * can be polled through a shared flag instead of a blocking join.
 */
#include "record/record.h"

#include <spdlog/spdlog.h>

#include "journal/plantage.h"
#include "project/config.h"

namespace record {

namespace fs = std::filesystem;

Recorder Recorder::from_settings(const project::Config& config, std::vector<fs::path> leftovers) {
  Recorder r;
  r.on_first_sound = config.rec_at_sound();
  r.stop_on_silence = config.rec_stop_on_silence();
  r.keep_analysis = config.rec_analysis();
  r.record_mode = config.enr_mode;
  r.leftovers = std::move(leftovers);
  return r;
}

std::optional<Worker> start_worker(std::string name, std::function<void()> body) {
  Worker w;
  // The body holds its own reference to the flag, so it can still raise it after the Worker was
  // dropped and its thread detached.
  auto done = w.done;
  auto t = journal::spawn_worker(std::move(name), [body = std::move(body), done] {
    // Raised however the body ends (spawn_worker catches what it throws).
    struct Raise {
      std::shared_ptr<std::atomic<bool>> d;
      ~Raise() { d->store(true); }
    } raise{done};
    body();
  });
  if (!t) {
    spdlog::warn("enregistrement : fil impossible ({})", t.error());
    return std::nullopt;
  }
  w.thread = std::move(*t);
  return w;
}

}  // namespace record
