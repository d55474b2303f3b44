#pragma once
// The ten built-in palettes every new project, and every project file
// without "palettes", receives.
#include <vector>

#include "project/palette.h"

namespace project {

// Ids "defaut-0" to "defaut-9", names translated at the time of the call
// (so a project made in another language stores the translated names),
// none a favourite.
std::vector<PaletteDef> default_palettes();

}  // namespace project
