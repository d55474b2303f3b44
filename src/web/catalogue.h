/*
 * Declares the parameter tables that the per-kind source files define and gives them one common
 * shape, so a reader can walk the result of lists() without naming any table. A kind's entries are
 * its own list followed by its second list, which may be empty. The tables are constant data seen
 * through views, so a row copies no entries. A new table needs a declaration here, a definition in
 * a source file that includes this header, and a row in lists() before a reader of lists() can
 * reach it.
 */
#pragma once
// The static parameter lists of the catalogue, one own list per kind and,
// for the kinds that have one, a second list joined behind it. Each kind's
// lists live in a file of their own (catalogue_<kind>.cpp, "-" written "_"); lists() names
// them all.
#include <span>
#include <string_view>

#include "web/params.h"

namespace web::catalogue {

// A row only views its name and its tables, so what it refers to must outlive it; the
// namespace-scope arrays below last for the whole program. Joined in order, the lists of
// asteroides give n, vitesse, taille, etoiles, then forme, rotation.
struct KindParams {
  std::string_view kind;
  std::span<const ParamSpec> own;
  std::span<const ParamSpec> second;  // empty for a kind without one
};

// The bound is part of the type: a span made from the bare name takes its length from it, and a
// definition with another number of entries does not compile. Adding a fourth entry to RELIEF
// therefore means changing 3 to 4 here too. The extern is needed because a const array at
// namespace scope is otherwise local to its source file, and other files could not link to it.
extern const ParamSpec RELIEF[3];
extern const ParamSpec RELIEF_2[3];
extern const ParamSpec ORBITES[4];
extern const ParamSpec ORBITES_2[2];
extern const ParamSpec TUNNEL[4];
extern const ParamSpec TUNNEL_2[3];
extern const ParamSpec CONSTELLATION[3];
extern const ParamSpec CONSTELLATION_2[3];
extern const ParamSpec ECLATS[4];
extern const ParamSpec ECLATS_2[2];
extern const ParamSpec MUR[4];
extern const ParamSpec MUR_2[2];
extern const ParamSpec OCEAN[3];
extern const ParamSpec OCEAN_2[3];
extern const ParamSpec HYPERESPACE[6];
extern const ParamSpec HYPERESPACE_2[2];
extern const ParamSpec ESSAIM[4];
extern const ParamSpec ESSAIM_2[3];
extern const ParamSpec CHAMP[3];
extern const ParamSpec CHAMP_2[2];
extern const ParamSpec GEODE[3];
extern const ParamSpec GEODE_2[3];
extern const ParamSpec GYROIDE[3];
extern const ParamSpec GYROIDE_2[3];
extern const ParamSpec TROU_NOIR[4];
extern const ParamSpec TROU_NOIR_2[3];
extern const ParamSpec AVERSE[3];
extern const ParamSpec AVERSE_2[1];
extern const ParamSpec MEDUSE[4];
extern const ParamSpec MEDUSE_2[4];
extern const ParamSpec LANTERNES[3];
extern const ParamSpec LANTERNES_2[3];
extern const ParamSpec PRAIRIE[6];
extern const ParamSpec PRAIRIE_2[3];
extern const ParamSpec ASTEROIDES[4];
extern const ParamSpec ASTEROIDES_2[2];
extern const ParamSpec TAMBOUR[3];
extern const ParamSpec TAMBOUR_2[3];
extern const ParamSpec SYSTEME[3];
extern const ParamSpec SYSTEME_2[3];
extern const ParamSpec GALAXIE[4];
extern const ParamSpec GALAXIE_2[3];
// From here on each kind has a single list, so there is nothing to join behind it.
extern const ParamSpec CORDES[5];
extern const ParamSpec LISSAJOUS[6];
extern const ParamSpec POLYEDRES[6];
extern const ParamSpec RUBANS[6];
extern const ParamSpec AURORE[6];
extern const ParamSpec FUMEE[6];
extern const ParamSpec CRISTAUX[5];
extern const ParamSpec BULLES[6];
extern const ParamSpec EGALISEUR[6];
extern const ParamSpec LASERS[6];
extern const ParamSpec STROBO[5];
extern const ParamSpec TURING[5];
extern const ParamSpec MANDALA[5];
extern const ParamSpec FLUX[6];
extern const ParamSpec RETROACTION[5];
extern const ParamSpec OSCILLOSCOPE[4];
extern const ParamSpec VERRE[5];
extern const ParamSpec KALEIDOSCOPE[6];
extern const ParamSpec SPHERE_PULSANTE[5];
extern const ParamSpec NUAGE[6];
extern const ParamSpec CRETES[6];
extern const ParamSpec GLITCH_3D[5];
extern const ParamSpec TYPO[5];
extern const ParamSpec OP_ART[5];
extern const ParamSpec RAYONS[6];
extern const ParamSpec NEBULEUSE[5];
extern const ParamSpec METEORES[7];
extern const ParamSpec VORTEX[6];
extern const ParamSpec LUCIOLES[4];
extern const ParamSpec ECLAIRS[5];
extern const ParamSpec FEU[5];
extern const ParamSpec PETALES[4];
extern const ParamSpec COULOIR[6];
extern const ParamSpec TESSERACT[6];
extern const ParamSpec FIBONACCI[6];
extern const ParamSpec GRILLE[5];
extern const ParamSpec PENDULES[6];
extern const ParamSpec CELLULES[5];
extern const ParamSpec TENTACULES[6];
extern const ParamSpec LAVE[5];
extern const ParamSpec NEURONES[5];
extern const ParamSpec BOULE[5];
extern const ParamSpec PLUIE_CODE[5];
extern const ParamSpec PIXELS[4];
extern const ParamSpec ESP_SPHERES[6];
extern const ParamSpec ESP_TREILLIS[6];
extern const ParamSpec ESP_COLONNES[6];
extern const ParamSpec ESP_FRACTALE[6];
extern const ParamSpec ESP_ALVEOLES[6];
extern const ParamSpec ESP_ONDES[6];
extern const ParamSpec ESP_ANNEAUX[6];
extern const ParamSpec ESP_NEBULEUSE[6];
extern const ParamSpec ESP_KALEIDO[6];
extern const ParamSpec ESP_RUBANS[6];

// Every kind that has parameters, each id once.
std::span<const KindParams> lists();

}  // namespace web::catalogue
