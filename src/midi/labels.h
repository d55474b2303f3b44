#pragma once
// The French label of a control path for the learn window: pieces joined by
// " › ", fixed words translated when the label is built, the user's names of
// scenes, styles, playlists, dressings and layers as they are now
// ("Style › Nuit › Kaléidoscope › Segments").
//
//   std::optional<std::string> l = midi::label("son/sens", project);  // "Réaction au son › Sensibilité"
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "project/project.h"

namespace midi {

inline constexpr std::string_view kLabelSeparator = " › ";

// None when the path names an item that does not exist or has a shape no
// label covers (the caller then shows the path itself).
std::optional<std::string> label(std::string_view path, const project::ProjectRecord& p);

// "Kaléidoscope › Segments", "… › Actif", "… › Réaction au son 1 · Quantité"
// for the parts of a path after "fx".
std::optional<std::string> effect_param_label(const std::vector<project::EffectDef>& effects,
                                              std::span<const std::string_view> parts);

// "Quantité", "Lissage", else "Ignorer les sons faibles" (translated).
std::string react_label(std::string_view sub);

}  // namespace midi
