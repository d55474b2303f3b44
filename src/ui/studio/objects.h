#pragma once
// The objects list of a 3D model in the studio's left panel: one row per
// node in the model's order, indented by depth, the kind after a middle
// dot, a badge with the node's reaction count (red when its reactions
// differ from the model's own), an eye that hides it in the scene.
//
//   std::set<std::string> hidden = scene.hidden;          // a copy to edit
//   ui::studio::ObjectsList list{edit.objects, edit.default_reactions, filter_lower,
//                                reactive_of, state.selected_object, state.picked, &hidden};
//   ui::studio::objects_list(ui, list);                    // inside a scroll area
//   if (hidden != scene.hidden) ...                        // the panel writes it back
//
// The list keeps nothing between frames.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ecs/entity.h"
#include "gui/ui.h"
#include "model/view.h"

namespace ui::studio {

// Lower case for filtering: ASCII directly, other texts by full Unicode rules.
std::string lower_case(std::string_view text);

// The reaction component of an entity, or null (despawned, or none).
using ReactiveLookup = std::function<const model::Reactive*(ecs::Entity)>;

struct ObjectsList {
  const std::vector<model::ObjectEntry>& objects;
  const std::map<std::string, std::string>& own_reactions;  // the model's texts by object name
  std::string_view filter;                                 // already in lower case
  ReactiveLookup reactive;
  std::optional<ecs::Entity>& selected;
  bool& picked;
  std::set<std::string>* hidden = nullptr;  // null: the scene is not in the project (no eyes)
};

// One row's reaction badge: shown, its count and whether it is red.
struct Badge {
  bool shown = false;
  std::size_t count = 0;
  bool retouched = false;
};
Badge reaction_badge(const model::Reactive* reactive, std::string_view own_text);

// The row's label: the name, or "name  · kind" with the kind translated.
std::string object_label(const model::ObjectEntry& o);

void objects_list(gui::Ui& ui, ObjectsList& list);

// Row geometry, for the list and its tests.
inline constexpr float kObjectRowHeight = 26.0f;
inline float object_label_x(std::uint32_t depth) { return 10.0f + 12.0f * static_cast<float>(depth); }

}  // namespace ui::studio
