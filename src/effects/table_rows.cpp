// The effect table: every effect kind a style can hold, in table order.
// Generated once from the table of effect kinds; edit the rows here.
#include "effects/table.h"

namespace effects {

namespace {

// Each entry gives name, label, choices, decimals, min, max, default and colour flag. KINDS keeps
// only a span onto each array, so the arrays must stay at namespace scope to live as long as the
// table. Their order is the order of the shader's values: swapping two entries would hand the
// shader the wrong numbers. new_effect copies none of the defaults into the effect. Here the
// default speed of 0.03 turns per second makes one full turn in about 33 seconds.
constexpr ParamDef p_kaleidoscope[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"segments", "Segments", {}, 0, 2.0f, 16.0f, 6.0f, false},
    {"vitesse", "Rotation (tours/s)", {}, 2, -1.0f, 1.0f, 0.03f, false},
    {"zoom", "Zoom", {}, 2, 0.3f, 3.0f, 1.0f, false},
};
// A choice is stored as its index, so new labels belong at the end: one inserted before "Quatre"
// would give another meaning to a stored 2. The max of the parameter using the list must then grow
// to the new size minus one.
constexpr std::string_view k_miroir_mode[] = {"Gauche-droite", "Haut-bas", "Quatre"};
// With 0 decimals over 0 to 1, intensite is a switch, as its label says, and offers no half
// strength. The max of mode is 2, the last index of three labels.
constexpr ParamDef p_miroir[] = {
    {"intensite", "Actif", {}, 0, 0.0f, 1.0f, 1.0f, false},
    {"mode", "Mode", k_miroir_mode, 0, 0.0f, 2.0f, 0.0f, false},
};
// "Les deux" has index 2, which is the max given to sens below; the default 0 picks
// "Gauche-droite".
constexpr std::string_view k_retourner_sens[] = {"Gauche-droite", "Haut-bas", "Les deux"};
// The row of this kind stands third in KINDS but has shader kind 136. Lookups such as class_of go
// by that number, so the position in the table must not be used in its place.
constexpr ParamDef p_retourner[] = {
    {"intensite", "Actif", {}, 0, 0.0f, 1.0f, 1.0f, false},
    {"sens", "Sens", k_retourner_sens, 0, 0.0f, 2.0f, 0.0f, false},
};
// The row's reaction sends bass to zoom with amount 0.12 and names the parameter by a string.
// Nothing at compile time ties that string to this entry, so both must be edited together. The
// same holds for the other kinds with a default reaction.
constexpr ParamDef p_zoom[] = {
    {"zoom", "Zoom", {}, 2, -0.5f, 2.0f, 0.0f, false},
    {"cx", "Centre horizontal", {}, 2, -0.5f, 0.5f, 0.0f, false},
    {"cy", "Centre vertical", {}, 2, -0.5f, 0.5f, 0.0f, false},
};
// Both values count turns: angle covers -180 to 180 degrees, and the default speed of 0.02 turns
// per second needs 50 seconds for a full turn.
constexpr ParamDef p_rotation[] = {
    {"angle", "Angle (tours)", {}, 2, -0.5f, 0.5f, 0.0f, false},
    {"vitesse", "Vitesse (tours/s)", {}, 2, -1.0f, 1.0f, 0.02f, false},
};
// By its label, taille counts pixels over the picture's height, so a larger value means finer
// blocks: 60 over 1080 lines gives blocks 18 lines high.
constexpr ParamDef p_pixels[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"taille", "Pixels en hauteur", {}, 0, 8.0f, 240.0f, 60.0f, false},
};
// The default reaction sends mid to force with amount 1.0, a third of the 0 to 3 range. Editors
// show frequence as a whole number and vitesse with one decimal.
constexpr ParamDef p_ondulation[] = {
    {"force", "Force", {}, 2, 0.0f, 3.0f, 0.5f, false},
    {"frequence", "Fréquence", {}, 0, 1.0f, 40.0f, 12.0f, false},
    {"vitesse", "Vitesse", {}, 1, 0.0f, 10.0f, 2.0f, false},
};
// The range is not even around zero: its middle is 0.6, while the default is 0.5. A control that
// needs the zero point must work it out from min and max.
constexpr ParamDef p_fisheye[] = {
    {"force", "Force", {}, 2, -0.8f, 2.0f, 0.5f, false},
};
// The beat reaction on decalage has amount 1.5, half of the maximum and five times the default of
// 0.3.
constexpr ParamDef p_aberration[] = {
    {"decalage", "Décalage", {}, 2, 0.0f, 3.0f, 0.3f, false},
};
// One parameter is the smallest list the table allows. The row has no reaction, so new_effect
// returns this kind with nothing added to react.
constexpr ParamDef p_inversion[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
};
constexpr ParamDef p_teinte_tournante[] = {
    {"decalage", "Décalage (tours)", {}, 2, 0.0f, 1.0f, 0.0f, false},
    {"vitesse", "Vitesse (tours/s)", {}, 2, -1.0f, 1.0f, 0.05f, false},
};
// niveaux is a whole number that starts at 2, while intensite takes two decimals; the 0 in the
// decimals column is what tells editors so.
constexpr ParamDef p_posterisation[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"niveaux", "Niveaux", {}, 0, 2.0f, 16.0f, 5.0f, false},
};
// The defaults sit at different places: luminosite is signed and starts at 0, while saturation and
// contraste start at 1, the middle of 0 to 2. A reset must therefore use def and not zero or min.
constexpr ParamDef p_couleurs[] = {
    {"luminosite", "Luminosité", {}, 2, -1.0f, 2.0f, 0.0f, false},
    {"saturation", "Saturation", {}, 2, 0.0f, 2.0f, 1.0f, false},
    {"contraste", "Contraste", {}, 2, 0.0f, 2.0f, 1.0f, false},
};
// douceur stops at 0.05 here, whereas the douceur of p_couleur_isolee, p_silhouette and p_seuil
// goes down to 0. One name does not mean one range, so limits have to be read from the kind's own
// array.
constexpr ParamDef p_vignette[] = {
    {"force", "Force", {}, 2, 0.0f, 2.0f, 0.8f, false},
    {"taille", "Début (depuis le centre)", {}, 2, 0.0f, 1.0f, 0.3f, false},
    {"douceur", "Douceur", {}, 2, 0.05f, 1.5f, 0.8f, false},
};
// vitesse is symmetric, from -10 to 10, although its default is 3. densite goes up to 800 in whole
// numbers.
constexpr ParamDef p_lignes[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 0.5f, false},
    {"densite", "Densité", {}, 0, 50.0f, 800.0f, 300.0f, false},
    {"vitesse", "Défilement", {}, 1, -10.0f, 10.0f, 3.0f, false},
};
// The keys and labels cross over: teinte is shown as "Couleur", and couleur as "Blanc ↔ couleur".
// Go by the key when editing. intensite starts at 0, so a fresh flash depends on its default beat
// reaction, which has amount 0.6 on that parameter.
constexpr ParamDef p_flash[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 2.0f, 0.0f, false},
    {"teinte", "Couleur", {}, 2, 0.0f, 1.0f, 0.0f, false},
    {"couleur", "Blanc ↔ couleur", {}, 2, 0.0f, 1.0f, 0.0f, false},
};
// couleur has its colour flag off and runs from 0 to 1, so it must not be read as a 0xRRGGBB
// number. taille starts at 1 pixel, not at 0.
constexpr ParamDef p_grain[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 2.0f, 0.4f, false},
    {"taille", "Taille (px)", {}, 1, 1.0f, 4.0f, 1.0f, false},
    {"couleur", "Couleur", {}, 2, 0.0f, 1.0f, 0.0f, false},
};
// Starts at 0 like p_flash, but its row has no default reaction: a new effect of this kind stays
// at its minimum until a value is stored or a reaction is added.
constexpr ParamDef p_noir[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 0.0f, false},
};
// couleur is a position from 0 to 1. The parameters that hold a real RGB number are the ones with
// the last field true and a max of 16777215.
constexpr ParamDef p_teinte[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 0.6f, false},
    {"couleur", "Couleur", {}, 2, 0.0f, 1.0f, 0.6f, false},
};
// The unit is the photographic stop, where each step of 1 doubles or halves the light. The range
// of -4 to 4 thus spans factors from 1/16 to 16, with 0 for no change.
constexpr ParamDef p_exposition[] = {
    {"ev", "Exposition (diaphragmes)", {}, 2, -4.0f, 4.0f, 0.0f, false},
};
// frequence counts jolts per second, so 8 means one every 125 milliseconds. The default intensite
// of 0.3 and the bass amount of 0.7 together make 1, the maximum.
constexpr ParamDef p_glitch[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 0.3f, false},
    {"bandes", "Bandes", {}, 0, 4.0f, 60.0f, 18.0f, false},
    {"frequence", "À-coups par seconde", {}, 0, 1.0f, 20.0f, 8.0f, false},
    {"separation", "Séparation des couleurs", {}, 2, 0.0f, 2.0f, 0.6f, false},
};
// duree is in seconds: 0.12 gives about 8 states per second, and the minimum of 0.02 gives 50. As
// in p_glitch, the default intensite and the reaction's amount, 0.4 and 0.6, add up to 1.
constexpr ParamDef p_blocs[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 0.4f, false},
    {"blocs", "Blocs en hauteur", {}, 0, 2.0f, 40.0f, 12.0f, false},
    {"proportion", "Proportion touchée", {}, 2, 0.0f, 1.0f, 0.3f, false},
    {"duree", "Durée d'un état (s)", {}, 2, 0.02f, 1.0f, 0.12f, false},
};
constexpr ParamDef p_vhs[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 0.7f, false},
    {"ondulation", "Ondulation", {}, 2, 0.0f, 3.0f, 0.8f, false},
    {"bavure", "Bavure des couleurs", {}, 2, 0.0f, 3.0f, 0.8f, false},
    {"bruit", "Hauteur du bruit", {}, 2, 0.0f, 0.3f, 0.06f, false},
};
constexpr ParamDef p_signal_perdu[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 0.3f, false},
    {"frequence", "Décrochages par seconde", {}, 1, 0.2f, 10.0f, 3.0f, false},
    {"neige", "Neige", {}, 2, 0.0f, 1.0f, 0.5f, false},
    {"decrochage", "Décrochage vertical", {}, 2, 0.0f, 1.0f, 0.4f, false},
};
// Index 0 is "Vers le bas" here but "Vers la gauche" in k_glissement_direction and
// k_travelling_direction, so a direction value cannot be copied from one kind to another.
constexpr std::string_view k_tri_pixels_direction[] = {"Vers le bas", "Vers le haut", "Vers la gauche", "Vers la droite"};
// The row is Heavy, so this kind counts towards the limit of three per chain. The high reaction
// acts on longueur: the default 0.15 and the amount 0.2 make 0.35, still under the 0.5 maximum.
constexpr ParamDef p_tri_pixels[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"seuil", "Seuil de luminosité", {}, 2, 0.0f, 1.0f, 0.55f, false},
    {"longueur", "Longueur", {}, 2, 0.0f, 0.5f, 0.15f, false},
    {"direction", "Direction", k_tri_pixels_direction, 0, 0.0f, 3.0f, 0.0f, false},
};
// The default intensite of 0.2 and the bass amount of 0.8 add up to 1. Raising the default alone
// would take the sum past the maximum.
constexpr ParamDef p_secousse[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 0.2f, false},
    {"vitesse", "Vitesse", {}, 0, 1.0f, 30.0f, 12.0f, false},
    {"rotation", "Rotation", {}, 2, 0.0f, 1.0f, 0.3f, false},
};
// relachement is a share of the beat, not a time in seconds: at 120 beats per minute a beat lasts
// 0.5 seconds, so 0.25 means 0.125 seconds.
constexpr ParamDef p_zoom_pulse[] = {
    {"force", "Force", {}, 2, 0.0f, 1.0f, 0.12f, false},
    {"relachement", "Relâchement (part du temps)", {}, 2, 0.02f, 1.0f, 0.25f, false},
};
// cx and cy have the same keys, range and default as in p_zoom. Unlike zoom, this kind is Heavy,
// so is_heavy returns true for its id.
constexpr ParamDef p_flou_radial[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 0.6f, false},
    {"longueur", "Longueur", {}, 2, 0.0f, 0.5f, 0.15f, false},
    {"cx", "Centre horizontal", {}, 2, -0.5f, 0.5f, 0.0f, false},
    {"cy", "Centre vertical", {}, 2, -0.5f, 0.5f, 0.0f, false},
};
// The key vitesse is shown as "Portée". The label may be reworded, but the key is what styles and
// control paths use and has to stay.
constexpr ParamDef p_onde_choc[] = {
    {"force", "Force", {}, 2, 0.0f, 1.0f, 0.2f, false},
    {"epaisseur", "Épaisseur", {}, 2, 0.02f, 0.3f, 0.08f, false},
    {"vitesse", "Portée", {}, 2, 0.1f, 2.0f, 1.0f, false},
};
// zoom runs from 0.3 to 3 with default 1, while the zoom of p_zoom runs from -0.5 to 2 with
// default 0: the same key on two scales, so values do not carry over.
constexpr ParamDef p_planete[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"rotation", "Rotation (tours/s)", {}, 2, -1.0f, 1.0f, 0.05f, false},
    {"zoom", "Zoom", {}, 2, 0.3f, 3.0f, 1.0f, false},
};
// taille stays below 1, so the copy is smaller than the picture holding it: at 0.5, nested copies
// measure 1/2, 1/4, then 1/8. The bass amount of 0.2 added to the default gives 0.7, inside the
// 0.9 limit.
constexpr ParamDef p_abyme[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"taille", "Taille de la copie", {}, 2, 0.2f, 0.9f, 0.5f, false},
    {"vitesse", "Vitesse de plongée", {}, 2, -2.0f, 2.0f, 0.3f, false},
};
// These labels look like numbers, but the stored value is still the index: "2" is 0, "4" is 2, "9"
// is 3 and "Auto" is 4. Code that wants the number of panes has to translate the index.
constexpr std::string_view k_ecran_partage_grille[] = {"2", "3", "4", "9", "Auto"};
// The default grille of 2 therefore means the label "4", not two panes. espacement has three
// decimals because its whole range is only 0.08 wide.
constexpr ParamDef p_ecran_partage[] = {
    {"intensite", "Actif", {}, 0, 0.0f, 1.0f, 1.0f, false},
    {"grille", "Grille", k_ecran_partage_grille, 0, 0.0f, 4.0f, 2.0f, false},
    {"espacement", "Espacement", {}, 3, 0.0f, 0.08f, 0.0f, false},
};
// ecart moves in thousandths, up to 0.2. The high reaction adds its amount of 0.05 to the same
// scale, where the default is 0.03. The kind is Heavy.
constexpr ParamDef p_prisme[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"copies", "Copies", {}, 0, 2.0f, 8.0f, 3.0f, false},
    {"ecart", "Écart", {}, 3, 0.0f, 0.2f, 0.03f, false},
    {"angle", "Angle (tours)", {}, 2, 0.0f, 1.0f, 0.0f, false},
};
// The beat reaction targets decalage with amount 0.05, a third of its 0.15 maximum. An amount
// copied from a parameter with a 0 to 1 range would be far too large here.
constexpr ParamDef p_verre_brise[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"eclats", "Éclats", {}, 0, 2.0f, 20.0f, 7.0f, false},
    {"decalage", "Décalage", {}, 3, 0.0f, 0.15f, 0.03f, false},
    {"fissures", "Fissures", {}, 2, 0.0f, 1.0f, 0.6f, false},
};
// The key image is a number labelled "Couleur de l'image" and has no link with the kind whose id
// is "image". The default reaction goes from mid to intensite.
constexpr ParamDef p_neon[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"epaisseur", "Épaisseur (px)", {}, 1, 0.5f, 4.0f, 1.5f, false},
    {"teinte", "Couleur", {}, 2, 0.0f, 1.0f, 0.85f, false},
    {"image", "Couleur de l'image", {}, 2, 0.0f, 1.0f, 0.3f, false},
    {"fond", "Fond conservé", {}, 2, 0.0f, 1.0f, 0.1f, false},
};
// rayon needs its three decimals: with two, the minimum of 0.002 would show as 0.00 and the
// default of 0.012 as 0.01. chaleur is signed, with a default slightly above zero.
constexpr ParamDef p_reveur[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 0.6f, false},
    {"rayon", "Rayon de la lueur", {}, 3, 0.002f, 0.04f, 0.012f, false},
    {"brume", "Brume", {}, 2, 0.0f, 1.0f, 0.3f, false},
    {"chaleur", "Chaleur", {}, 2, -1.0f, 1.0f, 0.2f, false},
};
// intensite goes to 1.5 here, to 2 in p_flash, p_grain, p_rayons and p_reflets, and to 1
// elsewhere. An editor or a control path must not assume that 1 is full strength.
constexpr ParamDef p_fuites_lumiere[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.5f, 0.6f, false},
    {"vitesse", "Vitesse", {}, 2, 0.0f, 1.0f, 0.15f, false},
    {"teinte", "Couleur", {}, 2, 0.0f, 1.0f, 0.07f, false},
    {"taille", "Taille", {}, 2, 0.1f, 1.5f, 0.6f, false},
};
// ombres comes before lumieres, and both are positions from 0 to 1 rather than RGB numbers.
// contraste cannot go below 0.5.
constexpr ParamDef p_bichromie[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"ombres", "Couleur des ombres", {}, 2, 0.0f, 1.0f, 0.65f, false},
    {"lumieres", "Couleur des lumières", {}, 2, 0.0f, 1.0f, 0.1f, false},
    {"contraste", "Contraste", {}, 2, 0.5f, 2.5f, 1.2f, false},
};
// decalage is signed and its bass reaction has amount 0.25, half of the way from the default 0 to
// the maximum of 0.5.
constexpr ParamDef p_thermique[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"contraste", "Contraste", {}, 2, 0.5f, 3.0f, 1.2f, false},
    {"decalage", "Décalage de la palette", {}, 2, -0.5f, 0.5f, 0.0f, false},
};
// lueur goes to 2 here with default 1, but stops at 1 in p_crt and p_mur_led. The row has no
// default reaction.
constexpr ParamDef p_vision_nocturne[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"grain", "Grain", {}, 2, 0.0f, 1.0f, 0.4f, false},
    {"lueur", "Lueur", {}, 2, 0.0f, 2.0f, 1.0f, false},
};
// An angle of 0.125 turns is 45 degrees. melange follows the order of its label: 0 is the
// "Multiplier" end and 1 the "remplacer" end, so the default is pure multiplying.
constexpr ParamDef p_arc_en_ciel[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 0.4f, false},
    {"largeur", "Largeur des bandes", {}, 2, 0.1f, 3.0f, 0.6f, false},
    {"angle", "Angle (tours)", {}, 2, 0.0f, 1.0f, 0.125f, false},
    {"melange", "Multiplier ↔ remplacer", {}, 2, 0.0f, 1.0f, 0.0f, false},
};
// Ordered from fastest to slowest. At 120 beats per minute, or 2 beats per second, index 0 gives 8
// flashes per second, index 2 gives 2, and index 3 gives 1.
constexpr std::string_view k_stroboscope_rythme[] = {"4 par temps", "2 par temps", "1 par temps", "1 tous les 2 temps"};
// couleur is a choice in this kind, so its value is 0, 1 or 2. The couleur of p_oscilloscope and
// p_anneau_audio is an RGB number under the same key.
constexpr std::string_view k_stroboscope_couleur[] = {"Blanc", "Noir", "Inversion"};
// duree is a share of the flash period. With the default of one flash per beat at 120 beats per
// minute, the period is 0.5 seconds and a share of 0.2 lasts 0.1 seconds.
constexpr ParamDef p_stroboscope[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"rythme", "Rythme", k_stroboscope_rythme, 0, 0.0f, 3.0f, 2.0f, false},
    {"couleur", "Flash", k_stroboscope_couleur, 0, 0.0f, 2.0f, 0.0f, false},
    {"duree", "Durée (part du flash)", {}, 2, 0.05f, 0.9f, 0.2f, false},
};
// The four parameters are all strengths from 0 to 1. The row is Sampling, not Warp, so the effect
// does more than move the coordinates at which the picture is read.
constexpr ParamDef p_crt[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"courbure", "Courbure", {}, 2, 0.0f, 1.0f, 0.4f, false},
    {"masque", "Masque de pixels", {}, 2, 0.0f, 1.0f, 0.5f, false},
    {"lueur", "Lueur", {}, 2, 0.0f, 1.0f, 0.3f, false},
};
// "Image" is index 0 here and in k_courbes_niveau_couleur, but 1 is "Vert" here and "Blanc" there.
// The two lists cannot be merged without changing stored styles.
constexpr std::string_view k_ascii_couleur[] = {"Image", "Vert", "Blanc"};
// taille is in screen pixels, so a larger value is coarser. This is the reverse of taille in
// p_pixels, which counts blocks over the height.
constexpr ParamDef p_ascii[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"taille", "Taille des caractères (px)", {}, 0, 4.0f, 32.0f, 10.0f, false},
    {"couleur", "Couleur", k_ascii_couleur, 0, 0.0f, 2.0f, 0.0f, false},
};
// The palette is chosen by index, and the tones are not in this table: adding a label here also
// needs matching support in the shader.
constexpr std::string_view k_tramage_palette[] = {"Noir et blanc", "Vert rétro (4 tons)", "PC rétro (4 couleurs)"};
// The smallest point size is 1 pixel. palette starts at index 0, "Noir et blanc", and its max of 2
// matches the three labels above.
constexpr ParamDef p_tramage[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"taille", "Taille des points (px)", {}, 0, 1.0f, 8.0f, 2.0f, false},
    {"palette", "Palette", k_tramage_palette, 0, 0.0f, 2.0f, 0.0f, false},
};
// sepia, rayures and sautillement are separate strengths beside intensite, each from 0 to 1, so
// any of them can be set to 0 without switching the whole effect off.
constexpr ParamDef p_vieux_film[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"sepia", "Sépia", {}, 2, 0.0f, 1.0f, 0.8f, false},
    {"rayures", "Rayures et poussières", {}, 2, 0.0f, 1.0f, 0.5f, false},
    {"sautillement", "Sautillement", {}, 2, 0.0f, 1.0f, 0.4f, false},
};
// contours takes one decimal, so half-pixel outlines are possible, while trame and couleurs are
// whole. The row is Heavy and counts towards the limit of three.
constexpr ParamDef p_bande_dessinee[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"trame", "Taille de la trame (px)", {}, 0, 3.0f, 16.0f, 6.0f, false},
    {"contours", "Épaisseur des contours", {}, 1, 0.5f, 3.0f, 1.2f, false},
    {"couleurs", "Nombre de couleurs", {}, 0, 2.0f, 8.0f, 4.0f, false},
};
// Shader kind 60 is in kTemporalKinds, so the effect reads its pass's previous output. The default
// persistance of 0.8 and the bass amount of 0.15 make 0.95, just under the 0.97 ceiling.
constexpr ParamDef p_echo[] = {
    {"persistance", "Persistance", {}, 2, 0.0f, 0.97f, 0.8f, false},
    {"teinte", "Décalage de couleur des traînées", {}, 3, 0.0f, 0.2f, 0.0f, false},
    {"zoom", "Zoom des traînées", {}, 3, -0.05f, 0.05f, 0.0f, false},
};
// duree is a share of the gap between two hits: with hits 0.5 seconds apart, 0.4 holds the picture
// for 0.2 seconds. Kind 62 reads history, which supplies the picture to hold.
constexpr ParamDef p_saccade[] = {
    {"intensite", "Actif", {}, 0, 0.0f, 1.0f, 1.0f, false},
    {"duree", "Durée du figé (part du temps entre deux coups)", {}, 2, 0.05f, 0.95f, 0.4f, false},
};
// The row is in the category "Temps", yet kind 63 is missing from kTemporalKinds, so reads_history
// returns false for it. The category only sorts the library and says nothing about history.
constexpr ParamDef p_ame[] = {
    {"intensite", "Opacité", {}, 2, 0.0f, 1.0f, 0.6f, false},
    {"zoom", "Zoom de la copie", {}, 2, 0.05f, 1.0f, 0.35f, false},
};
// tolerance has a floor of 0.02, so the kept band of hues does not shrink to nothing, whereas
// douceur may be 0.
constexpr ParamDef p_couleur_isolee[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"teinte", "Teinte gardée", {}, 2, 0.0f, 1.0f, 0.0f, false},
    {"tolerance", "Tolérance", {}, 2, 0.02f, 0.5f, 0.1f, false},
    {"douceur", "Douceur", {}, 2, 0.0f, 0.3f, 0.06f, false},
};
// The mid reaction moves seuil and not intensite: the default of 0.5 and the amount of 0.3 make
// 0.8, within the 0 to 1 range.
constexpr ParamDef p_solarisation[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"seuil", "Seuil", {}, 2, 0.0f, 1.0f, 0.5f, false},
};
// The three colours run from dark to light: ombres, milieu, lumieres. Keep that order, since it is
// the order in which the shader gets them. p_bichromie has no middle colour, so its third value is
// another parameter.
constexpr ParamDef p_degrade[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"ombres", "Couleur des ombres", {}, 2, 0.0f, 1.0f, 0.7f, false},
    {"milieu", "Couleur des tons moyens", {}, 2, 0.0f, 1.0f, 0.92f, false},
    {"lumieres", "Couleur des lumières", {}, 2, 0.0f, 1.0f, 0.12f, false},
    {"decalage", "Décalage", {}, 2, -0.5f, 0.5f, 0.0f, false},
};
// The default intensite of 0.6 and the high amount of 0.4 add up to exactly 1. echelle starts at
// 1, so it cannot be 0.
constexpr ParamDef p_holographique[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 0.6f, false},
    {"echelle", "Échelle des reflets", {}, 1, 1.0f, 20.0f, 6.0f, false},
    {"vitesse", "Vitesse", {}, 2, 0.0f, 2.0f, 0.3f, false},
};
constexpr ParamDef p_infrarouge[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
};
// fond is a colour position here, but an amount kept in p_neon and an amount darkened in
// p_boule_cristal. Shared helpers must not treat the key as one quantity.
constexpr ParamDef p_silhouette[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"seuil", "Seuil", {}, 2, 0.0f, 1.0f, 0.35f, false},
    {"fond", "Couleur du fond", {}, 2, 0.0f, 1.0f, 0.08f, false},
    {"douceur", "Douceur", {}, 2, 0.0f, 0.3f, 0.05f, false},
};
// The description speaks of bass, mid and high, but the row has no default reaction: new_effect
// adds nothing to react, and the link with the sound has to come from elsewhere than that list.
constexpr ParamDef p_couleurs_son[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 0.7f, false},
    {"force", "Force des teintes", {}, 2, 0.0f, 2.0f, 1.0f, false},
};
// intensite goes to 2, so the default 0.8 with the bass amount of 0.8 makes 1.6 and still fits.
// Five parameters, and a Heavy row.
constexpr ParamDef p_rayons[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 2.0f, 0.8f, false},
    {"longueur", "Longueur", {}, 2, 0.0f, 1.0f, 0.5f, false},
    {"seuil", "Seuil", {}, 2, 0.0f, 1.0f, 0.55f, false},
    {"cx", "Centre horizontal", {}, 2, -0.5f, 0.5f, 0.0f, false},
    {"cy", "Centre vertical", {}, 2, -0.5f, 0.5f, 0.0f, false},
};
// x and y run from -0.5 to 0.5 with default -0.25, while p_image has the same keys from 0 to 1
// with default 0.5. The origin differs, so a position must be converted before it is moved between
// the two.
constexpr ParamDef p_reflets[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 2.0f, 0.6f, false},
    {"x", "Position de la source (horizontale)", {}, 2, -0.5f, 0.5f, -0.25f, false},
    {"y", "Position de la source (verticale)", {}, 2, -0.5f, 0.5f, -0.25f, false},
    {"taille", "Taille", {}, 2, 0.3f, 3.0f, 1.0f, false},
};
// "Vertical" comes first here, but second in k_etirement_sens: the value 0 means opposite
// directions in the two kinds, although both parameters are called sens.
constexpr std::string_view k_verre_cannele_sens[] = {"Vertical", "Horizontal"};
// refraction reaches only 0.15 and has three decimals; the refraction of p_boule_cristal goes to 3
// with two. lamelles is a whole number from 4 to 80.
constexpr ParamDef p_verre_cannele[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"lamelles", "Lamelles", {}, 0, 4.0f, 80.0f, 24.0f, false},
    {"refraction", "Réfraction", {}, 3, 0.0f, 0.15f, 0.04f, false},
    {"sens", "Sens", k_verre_cannele_sens, 0, 0.0f, 1.0f, 0.0f, false},
};
// The only kind whose default reaction has a negative amount: bass acts on taille with -6. As
// taille counts hexagons over the height, a lower number means larger cells: over 1080 lines, 40
// gives 27 lines each and 34 about 32.
constexpr ParamDef p_hexagones[] = {
    {"intensite", "Actif", {}, 0, 0.0f, 1.0f, 1.0f, false},
    {"taille", "Hexagones en hauteur", {}, 0, 2.0f, 60.0f, 40.0f, false},
};
// Built like p_hexagones, but its row is Warp where hexagones is Sampling. Two mosaics that look
// alike may share a pass differently, so a new kind's class cannot be copied from a similar
// effect.
constexpr ParamDef p_low_poly[] = {
    {"intensite", "Actif", {}, 0, 0.0f, 1.0f, 1.0f, false},
    {"taille", "Triangles en hauteur", {}, 0, 2.0f, 40.0f, 25.0f, false},
};
constexpr ParamDef p_gouttes[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"nombre", "Nombre", {}, 0, 1.0f, 8.0f, 4.0f, false},
    {"taille", "Taille des ondes", {}, 2, 0.05f, 0.8f, 0.35f, false},
    {"vitesse", "Vitesse", {}, 2, 0.1f, 3.0f, 0.8f, false},
};
// echelle is a whole number from 5 to 60, while in p_liquide it goes from 0.5 to 10 with one
// decimal. The default reaction comes from mid.
constexpr ParamDef p_mirage[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"echelle", "Échelle", {}, 0, 5.0f, 60.0f, 20.0f, false},
    {"vitesse", "Vitesse", {}, 1, 0.0f, 5.0f, 1.5f, false},
};
// "Horizontal" is index 0, the reverse of k_verre_cannele_sens and k_perspective_axe.
constexpr std::string_view k_etirement_sens[] = {"Horizontal", "Vertical"};
// largeur is what the high reaction widens: the default 0.1 and the amount 0.3 make 0.4 of the 0
// to 1 range. intensite is only an on/off switch.
constexpr ParamDef p_etirement[] = {
    {"intensite", "Actif", {}, 0, 0.0f, 1.0f, 1.0f, false},
    {"position", "Position", {}, 2, 0.0f, 1.0f, 0.5f, false},
    {"largeur", "Largeur de la bande", {}, 2, 0.0f, 1.0f, 0.1f, false},
    {"sens", "Sens", k_etirement_sens, 0, 0.0f, 1.0f, 0.0f, false},
};
constexpr std::string_view k_perspective_axe[] = {"Vertical", "Horizontal"};
// angle is labelled "Inclinaison" and runs from -1 to 1. It is not marked in turns as in
// p_rotation, so 0.25 must not be read as 90 degrees.
constexpr ParamDef p_perspective[] = {
    {"angle", "Inclinaison", {}, 2, -1.0f, 1.0f, 0.4f, false},
    {"axe", "Axe", k_perspective_axe, 0, 0.0f, 1.0f, 0.0f, false},
};
// hauteur has three decimals for a range of 0.3, and the bass amount of 0.3 is as large as that
// whole range.
constexpr ParamDef p_rebond[] = {
    {"hauteur", "Hauteur", {}, 3, 0.0f, 0.3f, 0.06f, false},
};
// Index n stands for 2 to the power n beats: 1, 2, then 4. k_puzzle_rythme has the same labels in
// the same order, so the two must stay alike if code treats them together.
constexpr std::string_view k_balancier_rythme[] = {"Chaque temps", "Tous les 2 temps", "Tous les 4 temps"};
// amplitude is in turns: 0.02 is 7.2 degrees and the maximum of 0.2 is 72 degrees. The default
// rythme, index 1, takes two beats for one swing.
constexpr ParamDef p_balancier[] = {
    {"amplitude", "Amplitude (tours)", {}, 3, 0.0f, 0.2f, 0.02f, false},
    {"rythme", "Un aller", k_balancier_rythme, 0, 0.0f, 2.0f, 1.0f, false},
};
// The first four labels match k_glissement_direction, and "En diagonale" is added after them, so 0
// to 3 mean the same in both lists.
constexpr std::string_view k_travelling_direction[] = {"Vers la gauche", "Vers la droite", "Vers le haut", "Vers le bas", "En diagonale"};
// Speed is in screens per second, so 0.08 needs 12.5 seconds to move by one whole screen. The bass
// amount of 0.03 is small because it is on that scale.
constexpr ParamDef p_travelling[] = {
    {"vitesse", "Vitesse (écrans/s)", {}, 2, -1.0f, 1.0f, 0.08f, false},
    {"direction", "Direction", k_travelling_direction, 0, 0.0f, 4.0f, 0.0f, false},
};
// angle is in turns: 0.25 is a quarter turn and 1 comes back to 0. The row is Heavy, although
// other kinds of its category, such as secousse and rebond, are Warp.
constexpr ParamDef p_coup_fouet[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"angle", "Direction (tours)", {}, 2, 0.0f, 1.0f, 0.0f, false},
    {"longueur", "Longueur", {}, 2, 0.0f, 0.5f, 0.2f, false},
};
// One cycle out and back lasts 5 seconds at the default of 0.2 per second, and half a second at
// the maximum of 2. The minimum is 0, so the speed cannot be negative.
constexpr ParamDef p_vertigo[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"vitesse", "Allers-retours par seconde", {}, 2, 0.0f, 2.0f, 0.2f, false},
};
constexpr std::string_view k_mur_led_forme[] = {"Rondes", "Carrées"};
// forme is a choice with two labels, so its max is 1. The kind is Heavy, as are briques, croquis,
// peinture and point_de_croix further down, and a chain draws three such effects at most.
constexpr ParamDef p_mur_led[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"taille", "Taille des LED (px)", {}, 0, 3.0f, 30.0f, 9.0f, false},
    {"lueur", "Lueur", {}, 2, 0.0f, 1.0f, 0.5f, false},
    {"forme", "Forme", k_mur_led_forme, 0, 0.0f, 1.0f, 0.0f, false},
};
constexpr ParamDef p_briques[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"taille", "Taille des briques (px)", {}, 0, 6.0f, 60.0f, 20.0f, false},
};
// couleur starts at 0, the low end of its range, and is a plain number rather than a choice or an
// RGB colour.
constexpr ParamDef p_croquis[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"contours", "Épaisseur des contours", {}, 1, 0.5f, 3.0f, 1.2f, false},
    {"hachures", "Hachures", {}, 2, 0.0f, 1.0f, 0.6f, false},
    {"couleur", "Couleur", {}, 2, 0.0f, 1.0f, 0.0f, false},
};
// rayon is shown as a brush size and takes one decimal, from 1 to 8 pixels.
constexpr ParamDef p_peinture[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"rayon", "Taille du pinceau (px)", {}, 1, 1.0f, 8.0f, 3.0f, false},
};
constexpr ParamDef p_point_de_croix[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"taille", "Taille des points (px)", {}, 0, 4.0f, 30.0f, 10.0f, false},
};
// The list has its own order for indexes 1 and 2, "Blanc" then "Lime"; see k_ascii_couleur before
// sharing anything between them.
constexpr std::string_view k_courbes_niveau_couleur[] = {"Image", "Blanc", "Lime"};
// The mid reaction acts on nombre with amount 6, because amounts are sized to the parameter they
// drive: 6 lines on a 4 to 40 range, against fractions of 1 for the intensities.
constexpr ParamDef p_courbes_niveau[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"nombre", "Nombre de lignes", {}, 0, 4.0f, 40.0f, 12.0f, false},
    {"epaisseur", "Épaisseur", {}, 2, 0.02f, 0.4f, 0.1f, false},
    {"couleur", "Couleur", k_courbes_niveau_couleur, 0, 0.0f, 2.0f, 0.0f, false},
};
// taille is in pixels, and its default of 12 fits 90 rows into 1080 lines. The row is Heavy.
constexpr ParamDef p_pluie_code[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"taille", "Taille des caractères (px)", {}, 0, 6.0f, 24.0f, 12.0f, false},
    {"vitesse", "Vitesse", {}, 2, 0.0f, 3.0f, 1.0f, false},
};
// rotation is per frame, not per second: 0.003 turns is 1.08 degrees, or a full turn in about 333
// frames. The visible speed therefore follows the frame rate. Kind 92 reads history, and force
// stays below 1.
constexpr ParamDef p_retroaction[] = {
    {"force", "Force", {}, 2, 0.0f, 0.98f, 0.85f, false},
    {"zoom", "Zoom", {}, 3, -0.1f, 0.1f, 0.02f, false},
    {"rotation", "Rotation (tours par image)", {}, 3, -0.02f, 0.02f, 0.003f, false},
    {"teinte", "Décalage de couleur", {}, 3, 0.0f, 0.1f, 0.01f, false},
};
// Kind 93 reads history. The default intensite is low, 0.15, and the bass amount of 0.5 brings it
// to 0.65.
constexpr ParamDef p_datamosh[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 0.15f, false},
    {"blocs", "Taille des blocs (px)", {}, 0, 4.0f, 64.0f, 16.0f, false},
    {"derive", "Dérive", {}, 2, 0.0f, 2.0f, 0.6f, false},
};
// Index 0 is the free rate; the other two follow the beat. Keep "Cadence libre" first, since the
// default value of rythme is 0.
constexpr std::string_view k_stop_motion_rythme[] = {"Cadence libre", "Chaque temps", "Chaque demi-temps"};
// At 8 pictures per second each one stays for 125 milliseconds. Kind 94 must remain in
// kTemporalKinds, because holding a picture means reading the previous output.
constexpr ParamDef p_stop_motion[] = {
    {"intensite", "Actif", {}, 0, 0.0f, 1.0f, 1.0f, false},
    {"cadence", "Images par seconde", {}, 0, 1.0f, 24.0f, 8.0f, false},
    {"rythme", "Rythme", k_stop_motion_rythme, 0, 0.0f, 2.0f, 0.0f, false},
};
// Only green and blue have a delay, and there is no parameter for red. Blue is set higher by
// default, 0.88 against 0.7, so the two colours separate.
constexpr ParamDef p_fantome_rvb[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"retard_vert", "Retard du vert", {}, 2, 0.0f, 0.97f, 0.7f, false},
    {"retard_bleu", "Retard du bleu", {}, 2, 0.0f, 0.97f, 0.88f, false},
};
// The ceiling of 0.98 for persistance is slightly higher than the 0.97 of p_echo and p_trainee.
// Kind 96 reads history like them.
constexpr ParamDef p_remanence[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"persistance", "Persistance", {}, 2, 0.0f, 0.98f, 0.9f, false},
};
// Six labels, so the max of position is 5. An index past that range would have no label to show.
constexpr std::string_view k_egaliseur_position[] = {"En bas", "En haut", "À gauche", "À droite", "Au centre", "En cercle"};
// By its label, index 0 uses the colour picked in teinte below, and index 1 a rainbow in its
// place.
constexpr std::string_view k_egaliseur_couleur[] = {"Couleur choisie", "Arc-en-ciel"};
// teinte is an RGB number: the default 13958970 is 0xD4FF3A. Storing it as a float is exact, since
// whole numbers up to 16777216 fit without rounding and the maximum is 16777215.
constexpr ParamDef p_egaliseur[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"position", "Position", k_egaliseur_position, 0, 0.0f, 5.0f, 0.0f, false},
    {"hauteur", "Hauteur", {}, 2, 0.1f, 1.0f, 0.35f, false},
    {"couleur", "Couleur", k_egaliseur_couleur, 0, 0.0f, 1.0f, 0.0f, false},
    {"teinte", "Couleur choisie", {}, 0, 0.0f, 16777215.0f, 13958970.0f, true},
};
// couleur has the same default, 0xD4FF3A, as teinte in p_egaliseur and couleur in p_anneau_audio.
// The number is repeated in each array, so changing the shared colour means editing all three.
constexpr ParamDef p_oscilloscope[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"epaisseur", "Épaisseur (px)", {}, 1, 1.0f, 8.0f, 2.0f, false},
    {"amplitude", "Amplitude", {}, 2, 0.1f, 1.5f, 0.6f, false},
    {"couleur", "Couleur", {}, 0, 0.0f, 16777215.0f, 13958970.0f, true},
};
// The last entry, index 5, changes over time on the beat, while the five before it are fixed
// swaps. A new fixed swap must still go after it, to keep stored indexes valid.
constexpr std::string_view k_echange_canaux_combinaison[] = {"Vert ↔ bleu", "Rouge ↔ bleu", "Rouge ↔ vert", "Rotation", "Rotation inverse", "Auto (sur le temps)"};
constexpr ParamDef p_echange_canaux[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"combinaison", "Combinaison", k_echange_canaux_combinaison, 0, 0.0f, 5.0f, 0.0f, false},
};
// The id of the kind and its second parameter are both "seuil"; the reaction's string refers to
// the parameter. douceur needs three decimals, as its range is only 0.2 wide.
constexpr ParamDef p_seuil[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"seuil", "Seuil", {}, 2, 0.0f, 1.0f, 0.4f, false},
    {"douceur", "Douceur", {}, 3, 0.0f, 0.2f, 0.02f, false},
};
constexpr ParamDef p_lumiere_noire[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"teinte", "Couleur de la lueur", {}, 2, 0.0f, 1.0f, 0.82f, false},
};
// force applies to teinte, as its label says, and not to the whole effect, which has intensite for
// that. noirs has three decimals for a maximum of 0.2.
constexpr ParamDef p_delave[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"noirs", "Noirs relevés", {}, 3, 0.0f, 0.2f, 0.03f, false},
    {"pastel", "Pastel", {}, 2, 0.0f, 1.0f, 0.4f, false},
    {"teinte", "Teinte", {}, 2, 0.0f, 1.0f, 0.08f, false},
    {"force", "Force de la teinte", {}, 2, 0.0f, 1.0f, 0.3f, false},
};
constexpr ParamDef p_cyanotype[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
};
// equilibre is symmetric around 0 and stops at 0.4 on either side. ombres and lumieres come in the
// same order as in p_bichromie.
constexpr ParamDef p_teinte_divisee[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"ombres", "Teinte des ombres", {}, 2, 0.0f, 1.0f, 0.55f, false},
    {"lumieres", "Teinte des lumières", {}, 2, 0.0f, 1.0f, 0.08f, false},
    {"equilibre", "Équilibre", {}, 2, -0.4f, 0.4f, 0.0f, false},
};
// Two labels make a named switch: 0 keeps the colours and 1 changes them on the beat. Unlike a
// plain 0 to 1 parameter, editors can show words for it.
constexpr std::string_view k_pop_art_permuter[] = {"Fixes", "Changent sur le temps"};
constexpr ParamDef p_pop_art[] = {
    {"intensite", "Actif", {}, 0, 0.0f, 1.0f, 1.0f, false},
    {"permuter", "Couleurs", k_pop_art_permuter, 0, 0.0f, 1.0f, 0.0f, false},
};
// vitesse is signed and its bass amount of 0.5 equals its default. The rotation of 0.05 turns per
// second goes round once in 20 seconds.
constexpr ParamDef p_tunnel[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"vitesse", "Vitesse", {}, 2, -2.0f, 2.0f, 0.5f, false},
    {"rotation", "Rotation (tours/s)", {}, 2, -1.0f, 1.0f, 0.05f, false},
};
// taille starts at 0.05, so the sphere cannot vanish, and the effect is turned off through
// intensite instead.
constexpr ParamDef p_boule_cristal[] = {
    {"intensite", "Actif", {}, 0, 0.0f, 1.0f, 1.0f, false},
    {"taille", "Taille", {}, 2, 0.05f, 0.6f, 0.35f, false},
    {"refraction", "Réfraction", {}, 2, 0.0f, 3.0f, 1.0f, false},
    {"fond", "Fond assombri", {}, 2, 0.0f, 1.0f, 0.6f, false},
};
constexpr std::string_view k_damier_sens[] = {"Horizontal", "Vertical", "Les deux"};
// The default of inverser is 1, "Sur le temps", so a new damier changes with the beat unless this
// is set to 0.
constexpr std::string_view k_damier_inverser[] = {"Non", "Sur le temps"};
// Two choice lists feed this array, so sens goes to 2 and inverser to 1. Each max has to follow
// its own list.
constexpr ParamDef p_damier[] = {
    {"intensite", "Actif", {}, 0, 0.0f, 1.0f, 1.0f, false},
    {"cases", "Cases en hauteur", {}, 0, 1.0f, 20.0f, 4.0f, false},
    {"sens", "Miroir", k_damier_sens, 0, 0.0f, 2.0f, 0.0f, false},
    {"inverser", "Inverser", k_damier_inverser, 0, 0.0f, 1.0f, 1.0f, false},
};
constexpr std::string_view k_puzzle_rythme[] = {"Chaque temps", "Tous les 2 temps", "Tous les 4 temps"};
// The default rythme is index 1, a new arrangement every two beats, or each second at 120 beats
// per minute. melange starts at its maximum.
constexpr ParamDef p_puzzle[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"carreaux", "Carreaux", {}, 0, 2.0f, 12.0f, 4.0f, false},
    {"melange", "Mélange", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"rythme", "Rythme", k_puzzle_rythme, 0, 0.0f, 2.0f, 1.0f, false},
};
// echelle stays below 1. If each copy is scaled from the one before, 0.75 gives 0.75, 0.56, then
// 0.42. decalage is the horizontal shift, and only the vertical one has a suffix, decalage_v.
constexpr ParamDef p_clones[] = {
    {"intensite", "Actif", {}, 0, 0.0f, 1.0f, 1.0f, false},
    {"nombre", "Nombre", {}, 0, 2.0f, 8.0f, 4.0f, false},
    {"echelle", "Échelle", {}, 2, 0.3f, 0.95f, 0.75f, false},
    {"decalage", "Décalage horizontal", {}, 2, -0.5f, 0.5f, 0.2f, false},
    {"decalage_v", "Décalage vertical", {}, 2, -0.5f, 0.5f, 0.0f, false},
};
// The key colonnes is shown as "Quantité": the label hides that the number counts columns. taille
// has three decimals, down to 0.01.
constexpr ParamDef p_gouttes_vitre[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"colonnes", "Quantité", {}, 0, 3.0f, 40.0f, 14.0f, false},
    {"taille", "Taille", {}, 3, 0.01f, 0.08f, 0.03f, false},
    {"vitesse", "Vitesse", {}, 2, 0.0f, 1.0f, 0.15f, false},
};
// The default intensite of 0.5 and the mid amount of 0.5 add up to 1, the maximum.
constexpr ParamDef p_liquide[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 0.5f, false},
    {"echelle", "Échelle", {}, 1, 0.5f, 10.0f, 3.0f, false},
    {"vitesse", "Vitesse", {}, 2, 0.0f, 2.0f, 0.4f, false},
};
// relachement is a share of the beat as in p_zoom_pulse, with a slightly longer default: 0.3 is
// 0.15 seconds at 120 beats per minute.
constexpr ParamDef p_recul[] = {
    {"force", "Force", {}, 2, 0.0f, 0.6f, 0.15f, false},
    {"relachement", "Relâchement (part du temps)", {}, 2, 0.02f, 1.0f, 0.3f, false},
};
constexpr std::string_view k_glissement_direction[] = {"Vers la gauche", "Vers la droite", "Vers le haut", "Vers le bas"};
// duree is a share of the gap between two hits, not of the beat as in p_recul. With hits one
// second apart, 0.3 lasts 0.3 seconds.
constexpr ParamDef p_glissement[] = {
    {"intensite", "Actif", {}, 0, 0.0f, 1.0f, 1.0f, false},
    {"direction", "Direction", k_glissement_direction, 0, 0.0f, 3.0f, 0.0f, false},
    {"duree", "Durée (part du temps entre deux coups)", {}, 2, 0.05f, 1.0f, 0.3f, false},
};
// plomb keeps a floor of 0.01, so the lead lines never reach zero width. cellules counts over the
// height, so more cells means smaller ones.
constexpr ParamDef p_vitrail[] = {
    {"intensite", "Actif", {}, 0, 0.0f, 1.0f, 1.0f, false},
    {"cellules", "Cellules en hauteur", {}, 0, 3.0f, 40.0f, 12.0f, false},
    {"plomb", "Épaisseur du plomb", {}, 2, 0.01f, 0.2f, 0.06f, false},
};
constexpr ParamDef p_pointillisme[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"taille", "Taille des points (px)", {}, 0, 3.0f, 20.0f, 7.0f, false},
};
// angle is in turns and 0.125 is 45 degrees. encre is a hue position from 0 to 1 here, but an RGB
// number in p_camescope.
constexpr ParamDef p_gravure[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"espacement", "Espacement (px)", {}, 0, 2.0f, 14.0f, 5.0f, false},
    {"angle", "Angle (tours)", {}, 2, 0.0f, 1.0f, 0.125f, false},
    {"encre", "Teinte de l'encre", {}, 2, 0.0f, 1.0f, 0.6f, false},
};
// The bavure here is a distance in pixels with a minimum of 1, while the bavure of p_vhs is a
// strength from 0 to 3.
constexpr ParamDef p_aquarelle[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"bavure", "Bavure (px)", {}, 1, 1.0f, 8.0f, 3.0f, false},
    {"papier", "Papier", {}, 2, 0.0f, 1.0f, 0.5f, false},
};
constexpr ParamDef p_tricot[] = {
    {"intensite", "Actif", {}, 0, 0.0f, 1.0f, 1.0f, false},
    {"taille", "Taille des mailles (px)", {}, 0, 6.0f, 40.0f, 14.0f, false},
};
// echelle carries the label "Plis" and is a whole number, although the same key takes one decimal
// in p_liquide and p_holographique.
constexpr ParamDef p_papier_froisse[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 0.5f, false},
    {"echelle", "Plis", {}, 0, 1.0f, 20.0f, 5.0f, false},
};
// teinte is an RGB number here, 13369599 or 0xCC00FF, while in p_echo the same key is a shift of
// at most 0.2. The default persistance of 0.85 and the bass amount of 0.1 make 0.95, under the
// ceiling.
constexpr ParamDef p_trainee[] = {
    {"persistance", "Persistance", {}, 2, 0.0f, 0.97f, 0.85f, false},
    {"teinte", "Couleur de la traînée", {}, 0, 0.0f, 16777215.0f, 13369599.0f, true},
    {"seuil", "Seuil", {}, 2, 0.0f, 0.3f, 0.03f, false},
};
// The strength is called opacite in this kind, and the bass reaction names it so. A helper that
// looks for intensite in each array would find nothing here.
constexpr ParamDef p_instantanes[] = {
    {"opacite", "Opacité", {}, 2, 0.0f, 1.0f, 0.5f, false},
    {"duree", "Durée de la surimpression (part du temps entre deux coups)", {}, 2, 0.05f, 1.0f, 0.6f, false},
};
// reaction is an ordinary shader value and not the DefaultReaction of the row, which is empty:
// new_effect adds nothing to react for this kind.
constexpr ParamDef p_anneau_audio[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"rayon", "Rayon", {}, 2, 0.05f, 0.45f, 0.2f, false},
    {"reaction", "Réaction", {}, 2, 0.0f, 3.0f, 1.2f, false},
    {"couleur", "Couleur", {}, 0, 0.0f, 16777215.0f, 13958970.0f, true},
};
// Right comes before left in this list, but after it in k_date_vhs_position, so a stored corner
// has to be matched by its label when it is carried over.
constexpr std::string_view k_vu_metres_position[] = {"En bas à droite", "En bas à gauche", "En haut à droite", "En haut à gauche", "Au centre"};
constexpr std::string_view k_vu_metres_orientation[] = {"Verticales", "Horizontales"};
// orientation and position are independent choices with maxima of 1 and 4. taille is a scale, from
// 0.3 to 2 around a default of 1.
constexpr ParamDef p_vu_metres[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"position", "Position", k_vu_metres_position, 0, 0.0f, 4.0f, 0.0f, false},
    {"orientation", "Orientation", k_vu_metres_orientation, 0, 0.0f, 1.0f, 0.0f, false},
    {"taille", "Taille", {}, 2, 0.3f, 2.0f, 1.0f, false},
};
// epaisseur needs three decimals, as its minimum is 0.002. No default reaction is set, although
// the description mentions the bass.
constexpr ParamDef p_cadre_pulse[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"epaisseur", "Épaisseur", {}, 3, 0.002f, 0.08f, 0.015f, false},
    {"teinte", "Couleur", {}, 2, 0.0f, 1.0f, 0.2f, false},
    {"lueur", "Lueur", {}, 2, 0.0f, 2.0f, 0.8f, false},
};
// The labels are text, and code has to map each index to its ratio. On a 1920 by 1080 picture,
// index 0 leaves about 803 lines, with bars of about 138 lines above and below; index 3 leaves
// 607.5 columns.
constexpr std::string_view k_bandes_cinema_format[] = {"2,39 (cinéma)", "1,85", "4:3", "9:16 (vertical)"};
constexpr ParamDef p_bandes_cinema[] = {
    {"intensite", "Intensité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"format", "Format", k_bandes_cinema_format, 0, 0.0f, 3.0f, 0.0f, false},
};
// encre is white, 0xFFFFFF, which is also the highest value allowed.
constexpr ParamDef p_camescope[] = {
    {"intensite", "Actif", {}, 0, 0.0f, 1.0f, 1.0f, false},
    {"encre", "Couleur", {}, 0, 0.0f, 16777215.0f, 16777215.0f, true},
    {"taille", "Taille du texte (px)", {}, 0, 1.0f, 6.0f, 3.0f, false},
};
constexpr std::string_view k_date_vhs_position[] = {"En bas à gauche", "En bas à droite"};
// The default position is 1, "En bas à droite", and not the first label. Reordering the list would
// therefore also mean changing this default.
constexpr ParamDef p_date_vhs[] = {
    {"intensite", "Actif", {}, 0, 0.0f, 1.0f, 1.0f, false},
    {"position", "Position", k_date_vhs_position, 0, 0.0f, 1.0f, 1.0f, false},
    {"taille", "Taille (px)", {}, 0, 1.0f, 8.0f, 4.0f, false},
};
constexpr std::string_view k_grille_type[] = {"Tiers", "Grille", "Croix centrale"};
// opacite is again the strength, in place of intensite. couleur defaults to 0xFFFFFF, and cases
// counts over the height.
constexpr ParamDef p_grille[] = {
    {"opacite", "Opacité", {}, 2, 0.0f, 1.0f, 0.5f, false},
    {"type", "Type", k_grille_type, 0, 0.0f, 2.0f, 0.0f, false},
    {"cases", "Cases en hauteur", {}, 0, 2.0f, 30.0f, 8.0f, false},
    {"epaisseur", "Épaisseur (px)", {}, 1, 0.5f, 4.0f, 1.0f, false},
    {"couleur", "Couleur", {}, 0, 0.0f, 16777215.0f, 16777215.0f, true},
};
// The order must match the indexes the shader knows: 0 "Normal" up to 4 "Inversion".
constexpr std::string_view k_image_fusion[] = {"Normal", "Lumière", "Écran", "Multiplier", "Inversion"};
constexpr std::string_view k_image_detourage[] = {"Aucun", "Fond noir", "Fond blanc"};
// Index 0, "Fixe", is the default, so a new image does not move by itself. The list has six
// entries, hence a max of 5 for animation.
constexpr std::string_view k_image_animation[] = {"Fixe", "Rotation", "Flottement", "Rebond", "Battement", "Glitch"};
// Eight parameters, which is kMaxParams: there is no room for a ninth without raising that limit.
// angle is in degrees, unlike the turns of p_rotation. x and y run from 0 to 1 with 0.5 in the
// middle. The bass reaction acts on taille with amount 0.15.
constexpr ParamDef p_image[] = {
    {"opacite", "Opacité", {}, 2, 0.0f, 1.0f, 1.0f, false},
    {"taille", "Taille", {}, 2, 0.05f, 1.0f, 0.25f, false},
    {"x", "Position X", {}, 2, 0.0f, 1.0f, 0.5f, false},
    {"y", "Position Y", {}, 2, 0.0f, 1.0f, 0.5f, false},
    {"angle", "Rotation (°)", {}, 0, -180.0f, 180.0f, 0.0f, false},
    {"fusion", "Fusion", k_image_fusion, 0, 0.0f, 4.0f, 0.0f, false},
    {"detourage", "Détourage", k_image_detourage, 0, 0.0f, 2.0f, 0.0f, false},
    {"animation", "Animation", k_image_animation, 0, 0.0f, 5.0f, 0.0f, false},
};

}  // namespace

// Each row gives id, label, parameters, reaction, shader kind, class, category, icon and
// description. Ids and shader kinds must be unique: by_id would keep only the first of two equal
// ids. The class has to match class_of, which is_heavy relies on. A new row needs kKindCount
// raised: one row too many does not compile, while one too few leaves an empty row at the end.
// library_list skips the last row, "image", by its id. Row order decides ties between equal search
// keys.
const std::array<EffectKind, kKindCount> KINDS = {{
    {"kaleidoscope", "Kaléidoscope", p_kaleidoscope, std::nullopt, 1, KindClass::Warp,
     "Espace", "flower",
     "Reflète l'image en segments autour du centre."},
    {"miroir", "Miroir", p_miroir, std::nullopt, 2, KindClass::Warp,
     "Espace", "flip-horizontal-2",
     "Reflète une moitié de l'image sur l'autre."},
    {"retourner", "Retourner", p_retourner, std::nullopt, 136, KindClass::Warp,
     "Espace", "sparkles",
     "Retourne toute l'image : de gauche à droite, tête en bas, ou les deux."},
    {"zoom", "Zoom", p_zoom, DefaultReaction{"bass", "zoom", 0.12f}, 3, KindClass::Warp,
     "Espace", "zoom-in",
     "Agrandit ou réduit l'image depuis le centre."},
    {"rotation", "Rotation", p_rotation, std::nullopt, 4, KindClass::Warp,
     "Espace", "rotate-cw",
     "Fait tourner toute l'image."},
    {"pixels", "Pixels", p_pixels, std::nullopt, 5, KindClass::Warp,
     "Espace", "grid-3x3",
     "Grossit les pixels, effet rétro."},
    {"ondulation", "Ondulation", p_ondulation, DefaultReaction{"mid", "force", 1.0f}, 6, KindClass::Warp,
     "Espace", "waves",
     "Fait onduler l'image comme à travers l'eau."},
    {"fisheye", "Fisheye", p_fisheye, DefaultReaction{"bass", "force", 0.4f}, 7, KindClass::Warp,
     "Espace", "scan-eye",
     "Bombe l'image comme un objectif très large."},
    {"aberration", "Aberration chromatique", p_aberration, DefaultReaction{"beat", "decalage", 1.5f}, 10, KindClass::Warp,
     "Texture", "blend",
     "Décale le rouge et le bleu vers les bords."},
    {"inversion", "Inversion", p_inversion, std::nullopt, 11, KindClass::Plain,
     "Couleur", "contrast",
     "Inverse les couleurs, comme un négatif."},
    {"teinte_tournante", "Rotation de teinte", p_teinte_tournante, std::nullopt, 12, KindClass::Plain,
     "Couleur", "palette",
     "Fait tourner les couleurs sur le cercle chromatique."},
    {"posterisation", "Postérisation", p_posterisation, std::nullopt, 13, KindClass::Plain,
     "Couleur", "layers-2",
     "Réduit le nombre de couleurs, en aplats."},
    {"couleurs", "Couleurs", p_couleurs, std::nullopt, 14, KindClass::Plain,
     "Couleur", "palette",
     "Règle luminosité, saturation et contraste."},
    {"vignette", "Vignette", p_vignette, std::nullopt, 15, KindClass::Plain,
     "Texture", "focus",
     "Assombrit les bords de l'image."},
    {"lignes", "Lignes TV", p_lignes, std::nullopt, 16, KindClass::Plain,
     "Texture", "tv",
     "Lignes de balayage d'un vieil écran."},
    {"flash", "Flash", p_flash, DefaultReaction{"beat", "intensite", 0.6f}, 17, KindClass::Plain,
     "Couleur", "zap",
     "Blanchit l'image, à faire réagir aux beats."},
    {"grain", "Grain", p_grain, std::nullopt, 18, KindClass::Plain,
     "Texture", "sparkles",
     "Grain de pellicule."},
    {"noir", "Noir", p_noir, std::nullopt, 19, KindClass::Plain,
     "Couleur", "moon",
     "Assombrit l'image jusqu'au noir."},
    {"teinte", "Teinte unique", p_teinte, std::nullopt, 20, KindClass::Plain,
     "Couleur", "droplet",
     "Ramène l'image à une seule teinte."},
    {"exposition", "Exposition", p_exposition, std::nullopt, 21, KindClass::Plain,
     "Couleur", "sun",
     "Éclaircit ou assombrit toute l'image."},
    {"glitch", "Glitch", p_glitch, DefaultReaction{"bass", "intensite", 0.7f}, 30, KindClass::Warp,
     "Glitch", "zap",
     "Bandes décalées par à-coups, couleurs séparées."},
    {"blocs", "Blocs", p_blocs, DefaultReaction{"bass", "intensite", 0.6f}, 31, KindClass::Warp,
     "Glitch", "grid-2x2",
     "Carrés de l'image déplacés, comme une vidéo corrompue."},
    {"vhs", "VHS", p_vhs, DefaultReaction{"mid", "ondulation", 1.0f}, 32, KindClass::Sampling,
     "Glitch", "cassette-tape",
     "Image qui ondule, couleurs qui bavent, bruit de bande."},
    {"signal_perdu", "Signal perdu", p_signal_perdu, DefaultReaction{"bass", "intensite", 0.6f}, 33, KindClass::Sampling,
     "Glitch", "wifi-off",
     "Déchirures, neige, image qui décroche."},
    {"tri_pixels", "Tri de pixels", p_tri_pixels, DefaultReaction{"high", "longueur", 0.2f}, 34, KindClass::Heavy,
     "Glitch", "arrow-down-wide-narrow",
     "Les zones claires coulent en traînées."},
    {"secousse", "Secousse", p_secousse, DefaultReaction{"bass", "intensite", 0.8f}, 35, KindClass::Warp,
     "Mouvement", "vibrate",
     "La caméra tremble."},
    {"zoom_pulse", "Zoom pulsé", p_zoom_pulse, DefaultReaction{"bass", "force", 1.0f}, 36, KindClass::Warp,
     "Mouvement", "scan-search",
     "Rapprochement brusque sur le temps."},
    {"flou_radial", "Flou radial", p_flou_radial, DefaultReaction{"bass", "intensite", 0.6f}, 37, KindClass::Heavy,
     "Mouvement", "crosshair",
     "Effet de vitesse vers le centre."},
    {"onde_choc", "Onde de choc", p_onde_choc, DefaultReaction{"bass", "force", 0.6f}, 39, KindClass::Warp,
     "Mouvement", "radar",
     "Un anneau déforme l'image à chaque temps."},
    {"planete", "Petite planète", p_planete, std::nullopt, 40, KindClass::Warp,
     "Espace", "earth",
     "Image enroulée en petite planète."},
    {"abyme", "Mise en abyme", p_abyme, DefaultReaction{"bass", "taille", 0.2f}, 41, KindClass::Warp,
     "Espace", "picture-in-picture",
     "L'image répétée dans elle-même."},
    {"ecran_partage", "Écran partagé", p_ecran_partage, std::nullopt, 42, KindClass::Sampling,
     "Espace", "layout-grid",
     "Plusieurs copies de l'image en grille."},
    {"prisme", "Prisme", p_prisme, DefaultReaction{"high", "ecart", 0.05f}, 43, KindClass::Heavy,
     "Espace", "triangle",
     "Copies décalées et colorées, en éventail."},
    {"verre_brise", "Verre brisé", p_verre_brise, DefaultReaction{"beat", "decalage", 0.05f}, 44, KindClass::Sampling,
     "Espace", "gem",
     "Éclats de verre qui réfractent l'image."},
    {"neon", "Néon", p_neon, DefaultReaction{"mid", "intensite", 0.5f}, 45, KindClass::Heavy,
     "Couleur", "lightbulb",
     "Contours lumineux."},
    {"reveur", "Rêveur", p_reveur, std::nullopt, 46, KindClass::Heavy,
     "Couleur", "cloud",
     "Lueur douce et brume."},
    {"fuites_lumiere", "Fuites de lumière", p_fuites_lumiere, std::nullopt, 47, KindClass::Plain,
     "Couleur", "sunrise",
     "Halos orangés qui balaient l'image."},
    {"bichromie", "Bichromie", p_bichromie, std::nullopt, 48, KindClass::Plain,
     "Couleur", "swatch-book",
     "Deux couleurs : ombres et lumières."},
    {"thermique", "Thermique", p_thermique, DefaultReaction{"bass", "decalage", 0.25f}, 49, KindClass::Plain,
     "Couleur", "thermometer",
     "Palette de caméra thermique."},
    {"vision_nocturne", "Vision nocturne", p_vision_nocturne, std::nullopt, 50, KindClass::Plain,
     "Couleur", "moon-star",
     "Vert, grain et vignette."},
    {"arc_en_ciel", "Arc-en-ciel", p_arc_en_ciel, std::nullopt, 51, KindClass::Plain,
     "Couleur", "rainbow",
     "Bandes de couleurs qui défilent avec la musique."},
    {"stroboscope", "Stroboscope", p_stroboscope, std::nullopt, 52, KindClass::Plain,
     "Couleur", "siren",
     "Flashs réguliers calés sur le tempo."},
    {"crt", "Écran CRT", p_crt, std::nullopt, 53, KindClass::Sampling,
     "Texture", "tv",
     "Vieil écran bombé, masque de pixels."},
    {"ascii", "ASCII", p_ascii, std::nullopt, 54, KindClass::Heavy,
     "Texture", "type",
     "L'image dessinée en caractères."},
    {"tramage", "Tramage", p_tramage, std::nullopt, 55, KindClass::Heavy,
     "Texture", "grip",
     "Points en 1 bit ou palette rétro."},
    {"vieux_film", "Vieux film", p_vieux_film, std::nullopt, 56, KindClass::Sampling,
     "Texture", "film",
     "Sépia, rayures, poussières, image qui sautille."},
    {"bande_dessinee", "Bande dessinée", p_bande_dessinee, std::nullopt, 57, KindClass::Heavy,
     "Texture", "book-open-text",
     "Trame de points et contours noirs."},
    {"echo", "Écho", p_echo, DefaultReaction{"bass", "persistance", 0.15f}, 60, KindClass::Plain,
     "Temps", "history",
     "Traînées des images précédentes qui s'estompent."},
    {"saccade", "Saccade", p_saccade, DefaultReaction{"bass", "intensite", 1.0f}, 62, KindClass::Plain,
     "Temps", "pause",
     "L'image se fige un instant sur le temps."},
    {"ame", "Sortie de l'âme", p_ame, DefaultReaction{"bass", "intensite", 1.0f}, 63, KindClass::Plain,
     "Temps", "ghost",
     "Une copie de l'image grossit et s'efface sur le temps."},
    {"couleur_isolee", "Couleur isolée", p_couleur_isolee, std::nullopt, 64, KindClass::Plain,
     "Couleur", "pipette",
     "Garde une seule teinte, le reste en noir et blanc."},
    {"solarisation", "Solarisation", p_solarisation, DefaultReaction{"mid", "seuil", 0.3f}, 65, KindClass::Plain,
     "Couleur", "sun-snow",
     "Les hautes lumières s'inversent."},
    {"degrade", "Dégradé", p_degrade, DefaultReaction{"bass", "decalage", 0.08f}, 66, KindClass::Plain,
     "Couleur", "paint-bucket",
     "L'image recolorée sur un dégradé de trois couleurs."},
    {"holographique", "Holographique", p_holographique, DefaultReaction{"high", "intensite", 0.4f}, 67, KindClass::Plain,
     "Couleur", "sparkle",
     "Reflets irisés comme une carte hologramme."},
    {"infrarouge", "Infrarouge", p_infrarouge, std::nullopt, 68, KindClass::Plain,
     "Couleur", "flower-2",
     "Les verts deviennent rouges et roses."},
    {"silhouette", "Silhouette", p_silhouette, std::nullopt, 69, KindClass::Plain,
     "Couleur", "user-round",
     "Formes noires sur fond lumineux."},
    {"couleurs_son", "Couleurs du son", p_couleurs_son, std::nullopt, 70, KindClass::Plain,
     "Couleur", "music-2",
     "Teinte l'image avec les basses, médiums et aigus."},
    {"rayons", "Rayons de lumière", p_rayons, DefaultReaction{"bass", "intensite", 0.8f}, 71, KindClass::Heavy,
     "Couleur", "flashlight",
     "Rayons qui partent des zones claires."},
    {"reflets", "Reflets d'objectif", p_reflets, DefaultReaction{"beat", "intensite", 0.6f}, 72, KindClass::Plain,
     "Couleur", "aperture",
     "Reflets d'objectif depuis une source de lumière."},
    {"verre_cannele", "Verre cannelé", p_verre_cannele, std::nullopt, 73, KindClass::Sampling,
     "Espace", "columns-4",
     "L'image vue à travers des lamelles de verre."},
    {"hexagones", "Hexagones", p_hexagones, DefaultReaction{"bass", "taille", -6.0f}, 74, KindClass::Sampling,
     "Espace", "hexagon",
     "Mosaïque d'hexagones."},
    {"low_poly", "Low poly", p_low_poly, std::nullopt, 75, KindClass::Warp,
     "Espace", "triangle-right",
     "Mosaïque de triangles."},
    {"gouttes", "Gouttes", p_gouttes, DefaultReaction{"beat", "intensite", 0.5f}, 76, KindClass::Warp,
     "Espace", "droplets",
     "Ondes de gouttes de pluie sur l'eau."},
    {"mirage", "Mirage", p_mirage, DefaultReaction{"mid", "intensite", 0.5f}, 77, KindClass::Warp,
     "Espace", "flame",
     "L'image tremble comme dans la chaleur."},
    {"etirement", "Étirement", p_etirement, DefaultReaction{"high", "largeur", 0.3f}, 78, KindClass::Warp,
     "Espace", "move-horizontal",
     "Une bande de l'image étirée sur toute la largeur."},
    {"perspective", "Perspective", p_perspective, std::nullopt, 79, KindClass::Warp,
     "Espace", "rotate-3d",
     "L'image inclinée en 3D."},
    {"rebond", "Rebond", p_rebond, DefaultReaction{"bass", "hauteur", 0.3f}, 80, KindClass::Warp,
     "Mouvement", "move-vertical",
     "L'image saute sur le temps et rebondit."},
    {"balancier", "Balancier", p_balancier, std::nullopt, 81, KindClass::Warp,
     "Mouvement", "repeat",
     "L'image se balance sur le tempo."},
    {"travelling", "Travelling", p_travelling, DefaultReaction{"bass", "vitesse", 0.03f}, 82, KindClass::Warp,
     "Mouvement", "move-right",
     "L'image défile en boucle."},
    {"coup_fouet", "Coup de fouet", p_coup_fouet, DefaultReaction{"bass", "intensite", 1.0f}, 83, KindClass::Heavy,
     "Mouvement", "wind",
     "Flou de mouvement bref sur le temps."},
    {"vertigo", "Vertigo", p_vertigo, DefaultReaction{"bass", "intensite", 0.5f}, 84, KindClass::Warp,
     "Mouvement", "orbit",
     "Zoom avant avec déformation inverse."},
    {"mur_led", "Mur de LED", p_mur_led, std::nullopt, 85, KindClass::Heavy,
     "Texture", "dot",
     "L'image en points lumineux, comme un écran de LED."},
    {"briques", "Briques", p_briques, std::nullopt, 86, KindClass::Heavy,
     "Texture", "brick-wall",
     "L'image en briques de construction."},
    {"croquis", "Croquis", p_croquis, std::nullopt, 87, KindClass::Heavy,
     "Texture", "pencil",
     "Dessin au crayon : contours et hachures."},
    {"peinture", "Peinture à l'huile", p_peinture, std::nullopt, 88, KindClass::Heavy,
     "Texture", "paintbrush",
     "Aplats et coups de pinceau."},
    {"point_de_croix", "Point de croix", p_point_de_croix, std::nullopt, 89, KindClass::Heavy,
     "Texture", "x",
     "L'image brodée en petits X."},
    {"courbes_niveau", "Courbes de niveau", p_courbes_niveau, DefaultReaction{"mid", "nombre", 6.0f}, 90, KindClass::Plain,
     "Texture", "mountain",
     "Lignes topographiques suivant la luminosité."},
    {"pluie_code", "Pluie de code", p_pluie_code, std::nullopt, 91, KindClass::Heavy,
     "Texture", "binary",
     "Caractères verts qui tombent dans les zones claires."},
    {"retroaction", "Rétroaction", p_retroaction, DefaultReaction{"bass", "zoom", 0.03f}, 92, KindClass::Plain,
     "Temps", "infinity",
     "L'image précédente réinjectée, zoomée et tournée."},
    {"datamosh", "Datamosh", p_datamosh, DefaultReaction{"bass", "intensite", 0.5f}, 93, KindClass::Plain,
     "Temps", "waypoints",
     "Les pixels coulent au lieu de se rafraîchir."},
    {"stop_motion", "Stop-motion", p_stop_motion, std::nullopt, 94, KindClass::Plain,
     "Temps", "clapperboard",
     "L'image n'avance que quelques fois par seconde."},
    {"fantome_rvb", "Fantôme RVB", p_fantome_rvb, std::nullopt, 95, KindClass::Plain,
     "Temps", "copy",
     "Le vert et le bleu en retard : contours colorés."},
    {"remanence", "Image rémanente", p_remanence, std::nullopt, 96, KindClass::Plain,
     "Temps", "eye",
     "Le négatif de ce qui s'éteint s'attarde."},
    {"egaliseur", "Égaliseur", p_egaliseur, std::nullopt, 97, KindClass::Plain,
     "Habillage", "chart-column",
     "Barres du spectre du son en surimpression."},
    {"oscilloscope", "Oscilloscope", p_oscilloscope, std::nullopt, 98, KindClass::Plain,
     "Habillage", "activity",
     "La forme d'onde du son tracée sur l'image."},
    {"echange_canaux", "Échange de canaux", p_echange_canaux, std::nullopt, 100, KindClass::Plain,
     "Couleur", "arrow-left-right",
     "Rouge, vert et bleu permutés."},
    {"seuil", "Seuil", p_seuil, DefaultReaction{"bass", "seuil", 0.1f}, 101, KindClass::Plain,
     "Couleur", "contrast",
     "Noir et blanc dur, sans gris."},
    {"lumiere_noire", "Lumière noire", p_lumiere_noire, std::nullopt, 102, KindClass::Plain,
     "Couleur", "lamp",
     "Ambiance UV : fond violet, les clairs deviennent fluo."},
    {"delave", "Délavé", p_delave, std::nullopt, 103, KindClass::Plain,
     "Couleur", "droplet",
     "Noirs relevés, couleurs pastel."},
    {"cyanotype", "Cyanotype", p_cyanotype, std::nullopt, 104, KindClass::Plain,
     "Couleur", "image",
     "Bleu de Prusse, comme un tirage ancien."},
    {"teinte_divisee", "Teinte divisée", p_teinte_divisee, std::nullopt, 105, KindClass::Plain,
     "Couleur", "split",
     "Une couleur pour les ombres, une autre pour les lumières."},
    {"pop_art", "Pop art", p_pop_art, std::nullopt, 106, KindClass::Sampling,
     "Couleur", "layout-grid",
     "Quatre cases en aplats de couleurs vives."},
    {"tunnel", "Tunnel", p_tunnel, DefaultReaction{"bass", "vitesse", 0.5f}, 107, KindClass::Sampling,
     "Espace", "circle-dashed",
     "L'image sur les parois d'un tunnel où l'on avance."},
    {"boule_cristal", "Boule de cristal", p_boule_cristal, std::nullopt, 108, KindClass::Sampling,
     "Espace", "globe",
     "L'image reflétée dans une sphère."},
    {"damier", "Damier", p_damier, std::nullopt, 110, KindClass::Warp,
     "Espace", "grid-2x2",
     "Une case sur deux retournée en miroir."},
    {"puzzle", "Puzzle", p_puzzle, std::nullopt, 111, KindClass::Warp,
     "Espace", "puzzle",
     "Carreaux mélangés qui se remettent en place."},
    {"clones", "Clones", p_clones, std::nullopt, 112, KindClass::Warp,
     "Espace", "copy-plus",
     "Copies de l'image en cascade."},
    {"gouttes_vitre", "Gouttes sur la vitre", p_gouttes_vitre, std::nullopt, 113, KindClass::Warp,
     "Espace", "cloud-rain",
     "Gouttes de pluie qui coulent sur une vitre."},
    {"liquide", "Liquide", p_liquide, DefaultReaction{"mid", "intensite", 0.5f}, 114, KindClass::Warp,
     "Espace", "waves",
     "L'image se déforme comme un fluide."},
    {"recul", "Recul", p_recul, DefaultReaction{"bass", "force", 0.6f}, 116, KindClass::Warp,
     "Mouvement", "zoom-out",
     "L'image recule sur le temps puis revient."},
    {"glissement", "Glissement", p_glissement, DefaultReaction{"bass", "intensite", 1.0f}, 118, KindClass::Warp,
     "Mouvement", "arrow-left-right",
     "L'image glisse et revient de l'autre côté."},
    {"vitrail", "Vitrail", p_vitrail, std::nullopt, 119, KindClass::Sampling,
     "Texture", "church",
     "Cellules colorées cernées de plomb."},
    {"pointillisme", "Pointillisme", p_pointillisme, std::nullopt, 120, KindClass::Heavy,
     "Texture", "circle-dot",
     "L'image en points de couleur."},
    {"gravure", "Gravure", p_gravure, std::nullopt, 121, KindClass::Plain,
     "Texture", "pen-tool",
     "Lignes plus ou moins épaisses selon la lumière."},
    {"aquarelle", "Aquarelle", p_aquarelle, std::nullopt, 122, KindClass::Heavy,
     "Texture", "brush",
     "Couleurs qui bavent sur papier."},
    {"tricot", "Tricot", p_tricot, std::nullopt, 123, KindClass::Sampling,
     "Texture", "shirt",
     "L'image en mailles de laine."},
    {"papier_froisse", "Papier froissé", p_papier_froisse, std::nullopt, 124, KindClass::Plain,
     "Texture", "file",
     "Texture de papier plié."},
    {"trainee", "Traînée de mouvement", p_trainee, DefaultReaction{"bass", "persistance", 0.1f}, 125, KindClass::Plain,
     "Temps", "wind",
     "Ce qui bouge laisse une traînée colorée."},
    {"instantanes", "Instantanés", p_instantanes, DefaultReaction{"bass", "opacite", 1.0f}, 126, KindClass::Plain,
     "Temps", "camera",
     "Une image figée sur le temps, en surimpression."},
    {"anneau_audio", "Anneau audio", p_anneau_audio, std::nullopt, 128, KindClass::Plain,
     "Habillage", "circle",
     "Un cercle qui se déforme avec le son."},
    {"vu_metres", "VU-mètres", p_vu_metres, std::nullopt, 129, KindClass::Plain,
     "Habillage", "gauge",
     "Niveaux du son, comme une table de mixage."},
    {"cadre_pulse", "Cadre pulsé", p_cadre_pulse, std::nullopt, 130, KindClass::Plain,
     "Habillage", "square",
     "Une bordure qui pulse avec les basses."},
    {"bandes_cinema", "Bandes cinéma", p_bandes_cinema, std::nullopt, 131, KindClass::Plain,
     "Habillage", "rectangle-horizontal",
     "Bandes noires au format cinéma ou vertical."},
    {"camescope", "Caméscope", p_camescope, std::nullopt, 132, KindClass::Plain,
     "Habillage", "video",
     "Viseur de caméscope : coins, REC, compteur."},
    {"date_vhs", "Date VHS", p_date_vhs, std::nullopt, 133, KindClass::Plain,
     "Habillage", "calendar",
     "Date et heure façon cassette vidéo."},
    {"grille", "Grille", p_grille, std::nullopt, 134, KindClass::Plain,
     "Habillage", "grid-3x3",
     "Quadrillage fin en surimpression."},
    {"image", "Image", p_image, DefaultReaction{"bass", "taille", 0.15f}, 135, KindClass::Plain,
     "", "sparkles",
     ""},
}};

}  // namespace effects
