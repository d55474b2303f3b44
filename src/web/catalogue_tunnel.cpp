// Parameters of the scene kind "tunnel".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines four rows here and three in TUNNEL_2, with distinct ids; "forme" chooses among these six
// labels by position.
constexpr std::string_view kTunnelForme[] = {"Triangle", "Carré", "Hexagone", "Rond", "Étoile", "Cœur"};
}  // namespace

// "forme" is preset to 2, which is Hexagone counted from 0, so a label inserted ahead of it would
// move the preset to another shape.
const ParamSpec TUNNEL[] = {
    {"forme", "Forme des anneaux", kTunnelForme, 0, 0.0f, 5.0f, 2.0f, 0, true},
    {"n", "Nombre d'anneaux", {}, 0, 10.0f, 90.0f, 44.0f, 0, true},
    {"epaisseur", "Épaisseur", {}, 3, 0.01f, 0.15f, 0.03f, 0, true},
    {"torsion", "Torsion", {}, 2, 0.0f, 0.6f, 0.13f, 0, false},
};
const ParamSpec TUNNEL_2[] = {
    {"virages", "Virages", {}, 2, 0.0f, 2.0f, 0.0f, 0, false},
    {"acceleration", "Accélération au beat", {}, 2, 0.0f, 3.0f, 0.0f, 0, false},
    {"diametre", "Diamètre", {}, 2, 0.5f, 2.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
