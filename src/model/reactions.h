#pragma once
// Reaction texts: one piece per reaction ("bass scale 2 0.5 0.1 #f80"),
// pieces joined by ";". parse_reactions reads what it can (rejected pieces
// are logged and skipped), reactions_text writes the canonical form, which
// reads back to the same list.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "model/view.h"

namespace project {
struct Project;
}  // namespace project

namespace model {

// One piece; none when it is rejected (fewer than two plain words, silently;
// an unknown source or target word, with the warning
// "réaction ignorée : « piece »").
std::optional<Reaction> parse_reaction(std::string_view piece);
// Every accepted piece of the text, in order. Never fails.
std::vector<Reaction> parse_reactions(std::string_view text);
// The canonical text; "" for an empty list.
std::string reactions_text(const std::vector<Reaction>& reactions);

// A number as the reaction texts write it: the shortest decimal that reads
// back as the same f32, plain notation, no trailing ".0" ("1", "0.5",
// "0.0000001", "-0", "NaN", "inf", "-inf").
std::string number_text(float value);
// A number word: the decimal float syntax, whole, with "inf", "infinity"
// and "nan" in any case, optionally signed. None for anything else.
std::optional<float> parse_number(std::string_view word);

// "#" optional, then 3, 4, 6 or 8 hex digits (short forms repeat each
// digit): sRGB RGBA in 0..1. None for anything else.
std::optional<glm::vec4> parse_hex_rgba(std::string_view text);
// The linear form of an sRGB colour text, divided by its largest channel
// (at least 0.0001), alpha 1; "#ff4d2e" when the text does not read.
glm::vec4 normalised_colour(std::string_view text);

inline constexpr std::string_view kDefaultAccent = "#ff4d2e";

// Accent colour of the scene a view shows (its "accent", else the default),
// linear, normalised to its largest channel, alpha 1.
glm::vec4 default_accent(const project::Project& project, const ModelState& view);

// Whether a word is a known source / target word of the reaction texts.
bool valid_source(std::string_view word);
bool valid_target(std::string_view word);

}  // namespace model
