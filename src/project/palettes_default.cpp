/*
 * Builds the default palettes afresh on each call from a constant table, translating the names as
 * it goes.
 */
#include "project/palettes_default.h"

#include <string>

#include "i18n/i18n.h"

namespace project {

namespace {

struct Builtin {
  const char* nom;
  const char* couleurs[3];
};

// A row's position makes its id: Glacier, at index 3, becomes "defaut-3", so reordering rows
// changes which palette an id means. The count 10 is repeated in the reserve and the loop below,
// and must change with the table.
constexpr Builtin kBuiltins[10] = {
    {"Braise", {"#0b0b0c", "#ff9a1f", "#ff3d2e"}},
    {"Néon", {"#07071a", "#00e5ff", "#ff2bd6"}},
    {"Ambre", {"#0d0a08", "#ff7a1a", "#ffe08a"}},
    {"Glacier", {"#05080f", "#7fb2ff", "#ffffff"}},
    {"Rubis", {"#140508", "#ff1f3d", "#ffb199"}},
    {"Papier", {"#efece4", "#141414", "#ff4d2e"}},
    {"Acide", {"#03120c", "#39ff8f", "#d4ff3a"}},
    {"Améthyste", {"#0a0618", "#9b5cff", "#ff7ad9"}},
    {"Lagon", {"#020b14", "#1fd1c1", "#ffd23f"}},
    {"Fournaise", {"#120a02", "#ffb000", "#ff5e00"}},
};

}  // namespace

std::vector<PaletteDef> default_palettes() {
  std::vector<PaletteDef> out;
  out.reserve(10);
  for (std::size_t i = 0; i < 10; ++i) {
    PaletteDef p;
    p.id = "defaut-" + std::to_string(i);
    p.nom = std::string(i18n::tr(kBuiltins[i].nom));
    for (std::size_t c = 0; c < 3; ++c) p.couleurs[c] = kBuiltins[i].couleurs[c];
    p.favori = false;
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace project
