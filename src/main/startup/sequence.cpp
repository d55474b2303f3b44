/*
 * Runs the first start-up steps in a fixed order, and offers a guard that turns an escaping
 * exception into an exit status. The folders are created before the migrations and the log file
 * that come after them, and the configuration is read once the migrations have finished, so it
 * sees what they brought over. The language is settled last because it depends on that
 * configuration.
 */
#include "main/startup/sequence.h"
#include "main/startup/migrations.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <exception>
#include <string>
#include <system_error>

#include <spdlog/spdlog.h>

#include "chemins/chemins.h"
#include "core/program_start.h"
#include "core/utf8.h"
#include "i18n/i18n.h"
#include "journal/layer.h"
#include "journal/plantage.h"
#include "platform/system.h"
#include "project/config.h"

namespace startup {

namespace fs = std::filesystem;

namespace {
}  // namespace

std::vector<fs::path> folders_to_create(const std::optional<chemins::Dossiers>& d,
                                        const fs::path& library) {
  if (!d) return {};
  return {
      d->settings,
      d->local,
      d->cache / "catalogue",
      d->documents / "Content",
      d->documents / "Projects",
      d->documents / "Recordings",
      library,
      d->cache / "thumbnails",
      d->documents / "Library",
  };
}

void create_data_folders() {
  for (const fs::path& folder : folders_to_create(chemins::DONNEES(), chemins::library_dir())) {
    // The error_code form reports a failure without throwing, so one bad folder does not keep the
    // rest from being created. A folder that already exists is not an error.
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) spdlog::warn("dossier non créé ({}) : {}", folder.string(), ec.message());
  }
}

std::uint8_t choose_language(const std::optional<std::string>& env_lang,
                             const std::optional<std::string>& setting,
                             const std::string& system_language) {
  for (const auto* source : {&env_lang, &setting}) {
    if (*source) {
      // A source that is set but names no known code falls through to the next: "xx" in the
      // environment with "fr" in the setting gives 1.
      if (auto index = i18n::language_from_code(**source)) return *index;
    }
  }
  for (const char* code : {"de", "es", "fr", "it"}) {
    if (system_language == code) return *i18n::language_from_code(code);
  }
  return *i18n::language_from_code("en");
}

void run_sequence() {
  core::mark_program_start();
  create_data_folders();
  journal::install_panic_hook();
  // Data of earlier versions brought up to date (never stops the start).
  run_migrations();
  // The log file opens here, before anything else logs much.
  journal::install(journal::layer());
  const project::Config config = project::Config::load();
  i18n::LANGUE = choose_language(chemins::env_text("TIRLUNE_LANG"), config.langue, platform::interface_language());
}

int guarded(const std::function<void()>& steps) {
  // `where` is filled only for a Panic, which carries its source location; for other exceptions
  // the report gets an empty place.
  std::string message, where;
  try {
    steps();
    return 0;
  } catch (const journal::Panic& p) {
    message = p.what();
    where = std::string(p.where().file_name()) + ":" + std::to_string(p.where().line());
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "erreur inconnue";
  }
  spdlog::critical("démarrage : arrêt ({})", message);
  journal::write_report(message, where, journal::thread_name());
  // Flushed last, so that the critical line above is out of the loggers' buffers before the caller
  // acts on the status.
  flush_logs();
  return kStartupFailed;
}

void flush_logs() {
  spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& l) { l->flush(); });
  spdlog::default_logger()->flush();
}

}  // namespace startup
