/*
 * Checks an id by its text alone, without looking up a record or converting the digits to a
 * number.
 */
#include "project/record_ids.h"

namespace project {

bool id_matches(std::string_view id, std::string_view prefix) {
  if (id.size() <= prefix.size() || id.substr(0, prefix.size()) != prefix) return false;
  const std::string_view digits = id.substr(prefix.size());
  if (digits.size() > 13) return false;
  for (char c : digits)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

}  // namespace project
