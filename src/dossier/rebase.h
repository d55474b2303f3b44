#pragma once
// Moving the stored paths of a JSON value from one folder to another (after
// a project folder was renamed).
#include <string_view>

#include "core/json/value.h"
#include "dossier/chemin.h"

namespace dossier {

// Walks arrays and object values (never keys): every string below the old
// folder is replaced by the same place below the new one; everything else is
// left as it is.
void rebase_paths(core::json::Value& value, std::string_view old_folder, std::string_view new_folder,
                  Case rule = kNativeCase);

}  // namespace dossier
