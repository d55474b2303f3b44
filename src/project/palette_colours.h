#pragma once
// The published palette colours: the colour triples that the controls and
// the random scene maker pick from without access to the project. The
// interface publishes the project's palettes; readers copy the list.
#include <array>
#include <shared_mutex>
#include <string>
#include <vector>

#include "project/palette.h"

namespace project {

using ColourTriple = std::array<std::string, 3>;

// Process-wide, empty at start; read under a shared lock, replaced under
// the exclusive one.
struct PaletteColours {
  mutable std::shared_mutex mutex;
  std::vector<ColourTriple> triples;
};
inline PaletteColours PALETTE_COLOURS;

// Publishes the triples of the favourite palettes, in list order; of every
// palette when none is a favourite (an empty list publishes nothing).
void publish_palette_colours(const std::vector<PaletteDef>& palettes);
// Replaces the published list.
void set_palette_colours(std::vector<ColourTriple> triples);
// A copy of the published list; the ten default palettes' triples, in
// order, while nothing is published.
std::vector<ColourTriple> palette_colours();

}  // namespace project
