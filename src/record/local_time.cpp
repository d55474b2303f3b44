/*
 * Formats a broken-down local time as a pair of short texts, date and time, by the rules of a
 * locale. The locale is loaded as a separate object, so the process-wide one is neither needed nor
 * changed. Whenever a step fails, both texts come from the numeric form, so the two styles are
 * never mixed.
 */
#include "record/local_time.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <cstring>

namespace record {

// Months count from 0 and years from 1900 in std::tm: tm_mon 11 and tm_year 126 give "12" and
// "2026".
std::pair<std::string, std::string> numeric_date_time(const std::tm& t) {
  char date[32], time[16];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
  std::snprintf(time, sizeof time, "%02d:%02d", t.tm_hour, t.tm_min);
  return {date, time};
}

namespace {

// The locale's time format without its seconds: "%S" and the separator
// before it left out ("%H:%M:%S" -> "%H:%M"); "%T" and "%r" spelt out.
std::string without_seconds(std::string f) {
  // The shorthands are expanded first, as they hide the seconds from the search for "%S" below.
  for (auto [from, to] : {std::pair{"%T", "%H:%M:%S"}, std::pair{"%r", "%I:%M:%S %p"}, std::pair{"%X", "%H:%M:%S"}})
    for (std::size_t at; (at = f.find(from)) != std::string::npos;) f.replace(at, 2, to);
  for (std::size_t at; (at = f.find("%S")) != std::string::npos;) {
    std::size_t from = at;
    while (from > 0 && f[from - 1] != 'M' && f[from - 1] != ' ') --from;  // the separator before
    // In "%H:%M:%S" the seconds are at 6 and the walk back stops at 5, just after the M, so three
    // characters go and "%H:%M" is left.
    if (from > 0 && f[from - 1] == 'M') f.erase(from, at + 2 - from);
    else f.erase(at, 2);
  }
  return f;
}

}  // namespace

std::pair<std::string, std::string> local_date_time(const std::tm& local, const char* locale_name) {
  locale_t loc = ::newlocale(LC_TIME_MASK, locale_name, static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return numeric_date_time(local);
  // Frees the locale on every return path. The texts nl_langinfo_l gives belong to it and must not
  // be used afterwards.
  struct Free {
    locale_t l;
    ~Free() { ::freelocale(l); }
  } freer{loc};
  const char* name = ::nl_langinfo_l(_NL_LOCALE_NAME(LC_TIME), loc);
  if (!name || !*name || std::strcmp(name, "C") == 0 || std::strncmp(name, "C.", 2) == 0 ||
      std::strcmp(name, "POSIX") == 0)
    return numeric_date_time(local);
  char date[128], time[128];
  const char* tfmt = ::nl_langinfo_l(T_FMT, loc);
  const std::string t = without_seconds(tfmt ? tfmt : "");
  // strftime_l returns 0 when the text does not fit its buffer, which is then not to be read.
  if (::strftime_l(date, sizeof date, "%x", &local, loc) == 0 || t.empty() ||
      ::strftime_l(time, sizeof time, t.c_str(), &local, loc) == 0)
    return numeric_date_time(local);
  return {date, time};
}

std::pair<std::string, std::string> local_date_time(std::time_t when) {
  std::tm local{};
  // Fails when the year does not fit std::tm; both texts are then empty.
  if (!::localtime_r(&when, &local)) return {"", ""};
  return local_date_time(local, "");
}

}  // namespace record
