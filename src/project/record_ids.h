#pragma once
// The id grammar of records read from files: a kind prefix followed by a
// lower-case base-36 number ("s1z", "st4", "stm10", "h2", "p0", "c3", "e7").
// Ids that take part in a path (template files, thumbnails) are checked
// with it first, so that no outside text can name a file elsewhere.
#include <string_view>

namespace project {

// True when `id` is exactly `prefix` followed by at least one character of
// 0-9 and a-z (and no more than 13, the length of a 64-bit base-36 number).
bool id_matches(std::string_view id, std::string_view prefix);

}  // namespace project
