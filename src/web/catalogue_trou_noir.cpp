// Parameters of the scene kind "trou-noir".
#include "web/catalogue.h"

namespace web::catalogue {

// Defines four rows here and three in TROU_NOIR_2, with distinct ids. "n" is labelled in
// thousands, so its preset 45 reads as 45,000.
const ParamSpec TROU_NOIR[] = {
    {"n", "Particules (milliers)", {}, 0, 10.0f, 90.0f, 45.0f, 0, true},
    {"inclinaison", "Inclinaison du disque", {}, 2, 0.0f, 1.5f, 0.38f, 0, false},
    {"epaisseur", "Épaisseur du disque", {}, 2, 0.0f, 6.0f, 1.0f, 0, false},
    {"halo", "Halo de lumière", {}, 0, 0.0f, 1.0f, 1.0f, 0, false},
};
// The bounds of "horizon", 0.5 and 2, are half and double its preset of 1.
const ParamSpec TROU_NOIR_2[] = {
    {"horizon", "Taille de l'horizon", {}, 2, 0.5f, 2.0f, 1.0f, 0, false},
    {"jets", "Jets", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
    {"aspiration", "Vitesse d'aspiration", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
