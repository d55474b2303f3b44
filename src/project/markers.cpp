/*
 * Defines the JSON conversions declared for the two song marker records.
 */
#include "project/markers.h"

namespace project {

KELVARO_JSON_CONVERSIONS_IMPL(Declencheur)
KELVARO_JSON_CONVERSIONS_IMPL(Morceau)

}  // namespace project
