/*
 * Draws layer revisions from one atomic count, starting at 1, and expands two JSON conversion
 * macros.
 */
#include "project/habillage.h"

namespace project {

std::uint64_t LayerList::next_revision() {
  static std::atomic<std::uint64_t> count{0};
  return count.fetch_add(1, std::memory_order_relaxed) + 1;
}

KELVARO_JSON_CONVERSIONS_IMPL(Calque)
KELVARO_JSON_CONVERSIONS_IMPL(Habillage)

}  // namespace project
