#pragma once
// The local date and time as the user reads them:
//
//   auto [date, heure] = record::local_date_time(std::time(nullptr));  // "16/12/2026", "21:30"
//
// The date is the short date of the user's locale (LC_TIME, LC_ALL, LANG),
// the time the locale's time without seconds. When the locale cannot be
// had, or is the bare C/POSIX one (whose date is month first), both are
// numbers: "dd/mm/yyyy" and "hh:mm".
#include <ctime>
#include <string>
#include <utility>

namespace record {

// (date text, time text) of a moment, in local time.
std::pair<std::string, std::string> local_date_time(std::time_t when);
// The same of a broken-down local time, in the given locale name ("" the
// user's); for tests.
std::pair<std::string, std::string> local_date_time(const std::tm& local, const char* locale_name);
// The numeric fallback.
std::pair<std::string, std::string> numeric_date_time(const std::tm& local);

}  // namespace record
