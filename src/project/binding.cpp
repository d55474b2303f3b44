#include "project/binding.h"

namespace project {

KELVARO_JSON_CONVERSIONS_IMPL(Assoc)

}  // namespace project
