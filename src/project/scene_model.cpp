/*
 * Supplies the conversion code that the SceneModel header declares by macro.
 */
#include "project/scene_model.h"

namespace project {

KELVARO_JSON_CONVERSIONS_IMPL(SceneModel)

}  // namespace project
