#pragma once
// Where a style of the project is used, said in a few words for the
// question before its removal:
//
//   if (auto uses = ui::elements::style_usages(project, "st2")) ask(*uses);  // "2 scènes, le live"
//   else remove_at_once();
#include <optional>
#include <string>
#include <string_view>

#include "project/project.h"

namespace ui::elements {

// "1 scène" / "{n} scènes" (the scenes whose style it is), "le live" (a
// playlist offers it), joined by ", "; none when it is used nowhere.
std::optional<std::string> style_usages(const project::ProjectRecord& project, std::string_view style_id);

}  // namespace ui::elements
