/*
 * Formats a time in the local zone with zero-padded fields, or gives an all-zero stamp when the
 * conversion fails.
 */
#include "core/time_stamp.h"

#include <cstdio>

namespace core {

std::string time_stamp(std::time_t t) {
  std::tm tm{};
  if (::localtime_r(&t, &tm) == nullptr) return "0000-00-00 00-00-00";
  char buf[80];
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string local_time_stamp() { return time_stamp(std::time(nullptr)); }

}  // namespace core
