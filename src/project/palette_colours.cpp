/*
 * Keeps one process-wide list of colour triples that is replaced whole and read as a copy, so no
 * reader holds a reference into it.
 */
#include "project/palette_colours.h"

#include <mutex>

#include "project/palettes_default.h"

namespace project {

void publish_palette_colours(const std::vector<PaletteDef>& palettes) {
  std::vector<ColourTriple> out;
  for (const PaletteDef& p : palettes)
    if (p.favori) out.push_back(p.couleurs);
  if (out.empty())
    for (const PaletteDef& p : palettes) out.push_back(p.couleurs);
  set_palette_colours(std::move(out));
}

void set_palette_colours(std::vector<ColourTriple> triples) {
  std::unique_lock lock(PALETTE_COLOURS.mutex);
  PALETTE_COLOURS.triples = std::move(triples);
}

std::vector<ColourTriple> palette_colours() {
  {
    std::shared_lock lock(PALETTE_COLOURS.mutex);
    // The copy is made while the shared lock is held; the fallback below runs after its release,
    // so building defaults never delays a publisher.
    if (!PALETTE_COLOURS.triples.empty()) return PALETTE_COLOURS.triples;
  }
  std::vector<ColourTriple> out;
  for (const PaletteDef& p : default_palettes()) out.push_back(p.couleurs);
  return out;
}

}  // namespace project
