#include "project/style.h"

namespace project {

KELVARO_JSON_CONVERSIONS_IMPL(FxReact)
KELVARO_JSON_CONVERSIONS_IMPL(EffectDef)
KELVARO_JSON_CONVERSIONS_IMPL(StyleDef)

}  // namespace project
