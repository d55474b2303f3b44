/*
 * Copies a song entry while dropping references to scenes and styles the project lacks, then sorts
 * its changes by time; the entry passed in stays untouched.
 */
#include "wave/seam.h"

#include "wave/track.h"

#include <algorithm>
#include <cstring>

namespace wave {

Morceau prune_triggers(const Morceau& entry, const Project& project) {
  auto has = [](const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  Morceau out;
  out.nom = entry.nom;
  out.ajouts = entry.ajouts;
  out.retraits = entry.retraits;
  for (const Declencheur& d : entry.declencheurs) {
    Declencheur c = d;
    if (c.scene && !has(project.scene_ids, *c.scene)) c.scene.reset();
    // An empty style is kept without a look-up, so it alone can keep a change.
    if (c.style && !c.style->empty() && !has(project.style_ids, *c.style)) c.style.reset();
    if (c.scene || c.style) out.declencheurs.push_back(std::move(c));
  }
  std::stable_sort(out.declencheurs.begin(), out.declencheurs.end(),
                   [](const Declencheur& a, const Declencheur& b) {
                     // The key gives even a NaN time a fixed place.
                     return total_order_key(a.t) < total_order_key(b.t);
                   });
  return out;
}

}  // namespace wave
