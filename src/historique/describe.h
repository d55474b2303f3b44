#pragma once
// The short phrase a user reads after an undo or a redo ("ajout de la scène
// « Ville »"), translated when it is made. One change of the step is chosen
// (dressings first, then scenes, styles, palettes, playlists, their order,
// bindings, song markers) and named from its values.
//
//   std::optional<std::string> what = historique::describe(step);
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/value.h"
#include "historique/history.h"

namespace historique {

std::optional<std::string> describe(const Step& step);

// Which element of a list was added, removed or changed (elements matched by
// their "id"), as the phrase for it filled with the element's name; the new
// order phrase when only the order differs; none when the lists are equal.
// The phrases are French with a "{nom}" placeholder; `new_order` is already
// translated.
using ElementName = std::function<std::string(const core::json::Value&)>;
std::optional<std::string> describe_list(const core::json::Array& before, const core::json::Array& after,
                                         const ElementName& name, std::string_view added,
                                         std::string_view removed, std::string_view changed,
                                         std::string_view new_order);

// The translated kind label of the effect added, changed or removed between
// two effect lists; none when only their order (or nothing) changed.
std::optional<std::string> changed_effect_label(const core::json::Array& before, const core::json::Array& after);

}  // namespace historique
