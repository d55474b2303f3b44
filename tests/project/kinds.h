#pragma once
// The scene library's kinds handed to the project, as the start-up does.
#include "project/sources.h"
#include "web/kinds.h"

namespace ptest {

inline void register_library_kinds() {
  std::vector<project::KindName> rows;
  for (const web::SceneKind& k : web::scenes::KINDS) rows.push_back({k.id, k.label});
  for (const web::SceneKind& k : web::lot2::KINDS) rows.push_back({k.id, k.label});
  project::set_library_kinds(std::move(rows));
}

}  // namespace ptest
