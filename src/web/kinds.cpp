// The scene kinds of both sets, in their catalogue order.
#include "web/kinds.h"

namespace web {

namespace scenes {
// Holds two constant tables of scene kinds and finds a row by its id. kind_info walks this table
// first and the one in lot2 second, and hands out a pointer into the table itself, so the rows
// serve as the single shared copy and nothing is built at lookup time. The ids are distinct across
// both tables, which is what makes the result independent of the search order. The row order
// matters to code that goes through a table by position, so a new row in the middle shifts the
// ones after it.
const std::array<SceneKind, 20> KINDS{{
    {"relief", "Relief", {0.0f, 2.4f, 7.6f}, {0.0f, 0.4f, 0.0f}, 0},
    {"orbites", "Orbites", {0.0f, 0.0f, 7.5f}, {0.0f, 0.0f, 0.0f}, 1},
    {"tunnel", "Tunnel", {0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, -10.0f}, 2},
    {"constellation", "Constellation", {0.0f, 0.0f, 6.5f}, {0.0f, 0.0f, 0.0f}, 1},
    {"eclats", "Éclats", {0.0f, 0.0f, 9.0f}, {0.0f, 0.0f, 0.0f}, 1},
    {"mur", "Mur", {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"ocean", "Océan", {0.0f, 1.5f, 6.0f}, {0.0f, 1.15f, -10.0f}, 0},
    {"hyperespace", "Hyperespace", {0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, -10.0f}, 2},
    {"essaim", "Essaim", {0.0f, 0.0f, 8.5f}, {0.0f, 0.0f, 0.0f}, 1},
    {"champ", "Champ", {0.0f, 4.5f, 9.0f}, {0.0f, 0.0f, 0.0f}, 1},
    {"geode", "Géode", {0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 0.0f}, 1},
    {"gyroide", "Gyroïde", {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"trou-noir", "Trou noir", {0.0f, 1.2f, 8.5f}, {0.0f, 0.0f, 0.0f}, 0},
    {"averse", "Averse", {0.0f, 2.6f, 9.0f}, {0.0f, 1.4f, 0.0f}, 1},
    {"meduse", "Méduse", {0.0f, 0.0f, 8.0f}, {0.0f, -0.6f, 0.0f}, 1},
    {"lanternes", "Lanternes", {0.0f, 1.3f, 9.0f}, {0.0f, 2.6f, 0.0f}, 1},
    {"prairie", "Prairie", {0.0f, 1.6f, 7.5f}, {0.0f, 0.6f, 0.0f}, 1},
    {"asteroides", "Astéroïdes", {0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, -10.0f}, 2},
    {"tambour", "Tambour", {0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, -10.0f}, 2},
    {"systeme", "Système", {0.0f, 4.5f, 11.0f}, {0.0f, 0.0f, 0.0f}, 0},
}};
}  // namespace scenes

namespace lot2 {
// The size has to follow the number of rows: a 55th row does not compile until 54 is raised, while
// a size larger than the list leaves empty entries at the end that kind_info would still visit.
// The id and the label are separate: "meteores" is shown as Diagonales and "strobo" as
// Stroboscope, so a label can change without breaking a lookup by id. The ten "esp-" rows at the
// end share the same numbers.
const std::array<SceneKind, 54> KINDS{{
    {"cordes", "Cordes", {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"lissajous", "Lissajous", {0.0f, 0.0f, 7.0f}, {0.0f, 0.0f, 0.0f}, 1},
    {"polyedres", "Polyèdres", {0.0f, 0.0f, 7.0f}, {0.0f, 0.0f, 0.0f}, 1},
    {"rubans", "Rubans", {0.0f, 0.0f, 5.5f}, {0.0f, 0.0f, 0.0f}, 1},
    {"aurore", "Aurore", {0.0f, 0.5f, 8.0f}, {0.0f, 2.0f, 0.0f}, 0},
    {"fumee", "Fumée", {0.0f, 1.5f, 7.0f}, {0.0f, 1.5f, 0.0f}, 0},
    {"cristaux", "Cristaux", {0.0f, 1.8f, 5.0f}, {0.0f, 0.7f, 0.0f}, 1},
    {"bulles", "Bulles", {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"egaliseur", "Égaliseur 3D", {0.0f, 4.0f, 9.0f}, {0.0f, 0.0f, -2.0f}, 0},
    {"lasers", "Lasers", {0.0f, 0.0f, 8.0f}, {0.0f, 0.5f, 0.0f}, 0},
    {"strobo", "Stroboscope", {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, 2},
    {"turing", "Réaction-diffusion", {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"mandala", "Mandala", {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, 2},
    {"flux", "Flux", {0.0f, 0.0f, 4.8f}, {0.0f, 0.0f, 0.0f}, 1},
    {"retroaction", "Rétroaction", {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"oscilloscope", "Oscilloscope", {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"verre", "Verre", {0.0f, 1.0f, 8.0f}, {0.0f, 0.0f, 0.0f}, 1},
    {"kaleidoscope", "Kaléidoscope", {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"sphere-pulsante", "Sphère pulsante", {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, 1},
    {"nuage", "Nuage de points", {0.0f, 0.0f, 6.5f}, {0.0f, 0.0f, 0.0f}, 1},
    {"cretes", "Crêtes", {0.0f, 2.2f, 6.0f}, {0.0f, 0.0f, -1.0f}, 0},
    {"glitch-3d", "Glitch 3D", {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, 1},
    {"typo", "Typo", {0.0f, 0.0f, 7.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"op-art", "Op-art", {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"rayons", "Rayons", {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"nebuleuse", "Nébuleuse", {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"meteores", "Diagonales", {0.0f, 0.0f, 7.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"vortex", "Vortex", {0.0f, 3.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"lucioles", "Lucioles", {0.0f, 1.0f, 7.0f}, {0.0f, 1.0f, 0.0f}, 1},
    {"eclairs", "Éclairs", {0.0f, 0.0f, 7.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"feu", "Feu", {0.0f, 2.5f, 6.0f}, {0.0f, 2.5f, 0.0f}, 0},
    {"petales", "Pétales", {0.0f, 0.0f, 7.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"couloir", "Couloir", {0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, -10.0f}, 2},
    {"tesseract", "Tesseract", {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, 1},
    {"fibonacci", "Fibonacci", {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, 1},
    {"grille", "Grille", {0.0f, 2.5f, 7.0f}, {0.0f, 0.0f, -2.0f}, 1},
    {"pendules", "Pendules", {0.0f, 0.0f, 7.0f}, {0.0f, 0.5f, 0.0f}, 0},
    {"cellules", "Cellules", {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"tentacules", "Tentacules", {0.0f, 1.0f, 7.0f}, {0.0f, 1.5f, 0.0f}, 1},
    {"lave", "Lave", {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"neurones", "Neurones", {0.0f, 0.0f, 7.0f}, {0.0f, 0.0f, 0.0f}, 1},
    {"boule", "Boule à facettes", {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"pluie-code", "Pluie de code", {0.0f, 0.0f, 7.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"pixels", "Pixels", {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"esp-spheres", "Sphères infinies", {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"esp-treillis", "Treillis", {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"esp-colonnes", "Colonnes torsadées", {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"esp-fractale", "Cathédrale fractale", {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"esp-alveoles", "Alvéoles", {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"esp-ondes", "Entre deux ondes", {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"esp-anneaux", "Anneaux entrelacés", {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"esp-nebuleuse", "Traversée de nébuleuse", {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"esp-kaleido", "Kaléidoscope 3D", {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, 0},
    {"esp-rubans", "Tubes entrelacés", {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, 0},
}};
}  // namespace lot2

// Compares ids exactly, accents and case included: "nebuleuse" finds its own row and not
// "esp-nebuleuse", and a label such as "Tunnel" finds nothing. The search is linear, at most 20 +
// 54 = 74 comparisons. The returned pointer refers to a static array, so it stays valid while the
// program runs and must not be deleted.
const SceneKind* kind_info(std::string_view id) {
  // k has to be a reference: with a copy, &k would point to a loop variable that is gone after the
  // return.
  for (const SceneKind& k : scenes::KINDS)
    if (k.id == id) return &k;
  // Reached when the first table has no match; an id added to both tables would therefore resolve
  // to the row in scenes.
  for (const SceneKind& k : lot2::KINDS)
    if (k.id == id) return &k;
  // An unknown id is an ordinary result, so the caller has to test for null before reading a
  // field.
  return nullptr;
}

}  // namespace web
