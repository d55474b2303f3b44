/*
 * Recurses through a JSON value and edits it in place: strings go through rebase_path, and an
 * empty result from it leaves the string untouched.
 */
#include "dossier/rebase.h"

namespace dossier {

void rebase_paths(core::json::Value& value, std::string_view old_folder, std::string_view new_folder, Case rule) {
  if (auto* s = value.if_string()) {
    if (auto moved = rebase_path(*s, old_folder, new_folder, rule)) *s = std::move(*moved);
  } else if (auto* a = value.if_array()) {
    for (auto& v : *a) rebase_paths(v, old_folder, new_folder, rule);
  } else if (auto* o = value.if_object()) {
    for (auto& m : *o) rebase_paths(m.value, old_folder, new_folder, rule);
  }
}

}  // namespace dossier
