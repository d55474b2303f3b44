#pragma once
// The request slots of the styles workshop's list: the list fills them
// while it is drawn, the left panel carries them out after drawing, in the
// order of the fields (a request that creates a style also selects it).
// Each slot holds at most one value a frame; a later click replaces it.
#include <optional>
#include <string>
#include <utility>

#include "project/style.h"

namespace ui::styles {

struct StyleListRequests {
  bool create = false;                                        // "Nouveau style"
  std::optional<project::StyleDef> copy_template;             // a template: id, name and effects
  std::optional<std::string> duplicate;                       // a project style's id
  std::optional<std::string> select;
  std::optional<std::string> rename;
  std::optional<std::string> store_template;                  // "Enregistrer comme modèle…"
  std::optional<std::string> remove;                          // "Supprimer du projet…"
  std::optional<std::pair<std::string, std::string>> delete_template;  // template id and name
  std::optional<std::string> favourite;                       // the row's favourite key
};

}  // namespace ui::styles
