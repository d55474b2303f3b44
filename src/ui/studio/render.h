#pragma once
// The render section of a scene: "Rendu" (glow, and the lamps of a model
// file) and, but for procedural scenes, "Couleur d'accent" (the colour the
// objects' "color" reactions take, with the ten palettes' swatches). It
// writes the scene in the project and sets the project's modified flag.
//
//   ui::studio::render_section(ui, project, scene_id);
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gui/ui.h"
#include "project/project.h"

namespace ui::studio {

inline constexpr std::string_view kDefaultAccent = "#ff4d2e";

void render_section(gui::Ui& ui, project::Project& project, const std::string& scene_id);

// Row one of the accent section: colour button, text, "Par défaut".
void accent_target(gui::Ui& ui, std::array<std::uint8_t, 3> colour, std::optional<std::string>& accent,
                   std::string_view text, bool& changed);
// Row two: the ten swatches, the one equal to the text (ASCII case aside) ringed.
void accent_swatches(gui::Ui& ui, std::string_view text, std::optional<std::string>& accent, bool& changed);

// The swatch colours: colour B of each built-in palette, in their order.
const std::array<std::string, 10>& accent_swatch_colours();
// A colour text as bytes: (255, 0, 0) when it does not read.
std::array<std::uint8_t, 3> accent_bytes(std::string_view text);
// "#" and two lowercase hexadecimal digits per channel.
std::string hex_text(const std::array<std::uint8_t, 3>& rgb);
// ASCII letters compared without regard to case.
bool same_colour_text(std::string_view a, std::string_view b);

}  // namespace ui::studio
