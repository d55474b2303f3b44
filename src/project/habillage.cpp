#include "project/habillage.h"

namespace project {

KELVARO_JSON_CONVERSIONS_IMPL(Calque)
KELVARO_JSON_CONVERSIONS_IMPL(Habillage)

}  // namespace project
