/*
 * Passes the platform layer's system label on unchanged.
 */
#include "statistiques/statistiques.h"

#include "platform/system.h"

namespace statistiques {

std::string windows_build() { return platform::os_label(); }

}  // namespace statistiques
