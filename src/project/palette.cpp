/*
 * Defines the JSON conversions declared for the palette record.
 */
#include "project/palette.h"

namespace project {

KELVARO_JSON_CONVERSIONS_IMPL(PaletteDef)

}  // namespace project
