#pragma once
// What the effects runs' tests share.
#include <cstddef>
#include <string>

namespace testing_fxpass {

// How many times `what` appears in `text` (a log), overlaps counted.
inline std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace testing_fxpass
