#pragma once
// The recorder stores its outcome and warning texts translated, as strings.
#include <string>
#include <string_view>

#include "i18n/i18n.h"

namespace record {
inline std::string tr_text(std::string_view french) { return std::string(i18n::tr(french)); }
}  // namespace record
