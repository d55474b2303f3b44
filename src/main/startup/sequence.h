#pragma once
// The first stretch of main, before the application object exists: the start
// instant, the data folders, the crash hook and the interface language.
// Nothing here stops the program: failures are logged and start-up goes on.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chemins/chemins.h"

namespace startup {

// The folders created at start, in order: settings, local, "catalogue" in the
// cache folder, "Content", "Projects", "Recordings", the template library,
// "thumbnails" in the cache folder, "Library" (empty in the development layout).
std::vector<std::filesystem::path> folders_to_create(const std::optional<chemins::Dossiers>& d,
                                                     const std::filesystem::path& library);
// Creates each with its parents; one warning per failure, then the next.
void create_data_folders();

// The language index (0 en, 1 fr, 2 de, 3 it, 4 es) from the first source
// that names one of the five codes exactly: TIRLUNE_LANG, the setting
// `langue`, then the system interface language (de, es, fr, it; English for
// every other language).
std::uint8_t choose_language(const std::optional<std::string>& env_lang,
                             const std::optional<std::string>& setting,
                             const std::string& system_language);

// Steps 1 to 5 of start-up, in order, and the log file: records core::PROGRAM_START,
// creates the data folders, installs the crash hook, opens the log file and
// stores the chosen language in i18n::LANGUE.
void run_sequence();

// The status of a start-up that failed: a worker thread that could not be
// created, or any other fatal error while the application was composed.
inline constexpr int kStartupFailed = 70;
// Runs the start-up steps; 0 when they finished. A failure writes a crash
// report (message, place, thread) and logs "démarrage : arrêt (...)"; the
// status is then kStartupFailed.
int guarded(const std::function<void()>& steps);

// Flushes every logger (the loggers stay: a detached worker may still log
// while the process ends).
void flush_logs();

}  // namespace startup
