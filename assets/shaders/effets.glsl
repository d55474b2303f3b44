// The effects pass: one chunk of a camera's effect chain over its picture.
// The vertex stage is plein_ecran.glsl; FX_HISTORY adds the second target,
// the chunk's history for the next frame.
//
// Contract every kind follows:
// - Orientation: `uv` and the picture are GL's way round, (0, 0) at the
//   bottom left of the picture and v = 1 at its top; a kind that names a
//   side ("En haut", "Vers le bas", left and right halves) means the side the
//   viewer sees. The image array is uploaded top row first: its layers are
//   read at (u, 1 - v).
// - Values: slot j holds (kind, p0, p1, p2), (p3, p4, p5, p6), (p7, phase 0,
//   phase 1, phase 2), the parameters in the effect table's order, choices
//   as indices and colours as 0xRRGGBB numbers; the phases are the running
//   integrals of p1, p2 and p3 over the scene clock, so a speed is read
//   through its phase and a reacting speed never makes the picture jump.
// - `fresh` is 0 on the frame where the chain's scene changes and on the two
//   after it: a kind that reads the history ignores it then (the history
//   holds another scene's picture).
// - `frame` is the output format's framing on the live view only, zero
//   elsewhere: dressing kinds lay themselves out inside it when it is set.
// - `delta` is the scene clock's advance since the last frame (0 while
//   paused): per-frame decays use it, so a paused picture stands still.
// - `date` is the computer's local time (seconds since midnight, day,
//   month, year).
// - The picture is linear (tone mapped), premultiplied by its alpha. The
//   frame reads it once, turns it into the display encoding (the colours as
//   a viewer sees them, 0..1) and hands that to the colour kinds in chain
//   order; it goes back to linear once, at the end. So a kind works on
//   `e` (encoded RGB) and alpha, never encodes or decodes itself, and a
//   history it reads is encoded with encoded() first. Kinds keep the alpha
//   unless they say otherwise.
// - Warps only move the point where the picture is read; they are applied
//   in chain order before the first colour is read, the colour kinds then
//   run in chain order on that colour. A warp that pulls colours apart adds
//   to `split`: red is read that far from the point, blue as far the other
//   way. Reads beyond the edge see the picture mirrored (mirror_uv).
// - Sampling and heavy kinds read the chunk's input around the warped point
//   with src(q) (encoded, filtered); a heavy kind reads a bounded number of
//   taps whatever its values, and every value that bounds a loop, sizes a
//   cell or picks from a list is held within its parameter's range in the
//   shader (choice(), count_in()), so no stored or reacting value can hang
//   the GPU or read out of bounds. Choices out of range read as the nearest.
// - A kind that works on light (exposure) may go through decoded() and back.
// - Beats: kinds that act "on the beat" follow the tempo grid (`beat`,
//   `prev_beat`: beat number + phase); those timed "between two hits" follow
//   the detected beats (`beats`, `prev_beats`).
// - Dressing kinds ("Habillage") draw inside `frame` when it is set, whose
//   (x, y, w, h) are fractions of the view from its top left; their text
//   comes from the small bitmap font of effets_commun.glsl (no glyph
//   texture is bound).
// - A temporal kind reads hist(q) (encoded) only while `fresh` is 1; by
//   default the chunk's output is kept as its history, a kind that needs
//   another memory (a still, a fading trail) writes it to `keep`.
// - The kind `image` changes nothing here: dressing pictures are layers.
// - Each kind lives in the file of its library category
//   (effets_espace.glsl, effets_couleur.glsl, effets_texture.glsl,
//   effets_glitch.glsl, effets_mouvement.glsl, effets_temps.glsl,
//   effets_habillage.glsl); this file only dispatches. A program is built
//   for the kinds of one chunk: FX_K<kind> is defined for each kind it
//   holds, FX_WARPS when one of them is a warp and FX_COLOURS when one is
//   not (a chunk of warps alone never encodes its colour), so a pixel runs
//   no other kind's code; FX_LAYERS when the chunk draws image layers (the
//   programs with no kind always have them).
// - What the chunk writes is made finite (finite_or_zero) unless
//   FX_NO_GUARD is defined (tests define it so that a kind making NaN is
//   caught, not hidden); with FX_HISTORY the same colour is kept as history.
// Every kind, as the program drawing a chunk while its own builds:
// variante : FX_WARPS FX_COLOURS FX_LAYERS FX_K1 FX_K2 FX_K3 FX_K4 FX_K5 FX_K6 FX_K7 FX_K10 FX_K11 FX_K12 FX_K13 FX_K14 FX_K15 FX_K16 FX_K17 FX_K18 FX_K19 FX_K20 FX_K21 FX_K30 FX_K31 FX_K32 FX_K33 FX_K34 FX_K35 FX_K36 FX_K37 FX_K39 FX_K40 FX_K41 FX_K42 FX_K43 FX_K44 FX_K45 FX_K46 FX_K47 FX_K48 FX_K49 FX_K50 FX_K51 FX_K52 FX_K53 FX_K54 FX_K55 FX_K56 FX_K57 FX_K60 FX_K62 FX_K63 FX_K64 FX_K65 FX_K66 FX_K67 FX_K68 FX_K69 FX_K70 FX_K71 FX_K72 FX_K73 FX_K74 FX_K75 FX_K76 FX_K77 FX_K78 FX_K79 FX_K80 FX_K81 FX_K82 FX_K83 FX_K84 FX_K85 FX_K86 FX_K87 FX_K88 FX_K89 FX_K90 FX_K91 FX_K92 FX_K93 FX_K94 FX_K95 FX_K96 FX_K97 FX_K98 FX_K100 FX_K101 FX_K102 FX_K103 FX_K104 FX_K105 FX_K106 FX_K107 FX_K108 FX_K110 FX_K111 FX_K112 FX_K113 FX_K114 FX_K116 FX_K118 FX_K119 FX_K120 FX_K121 FX_K122 FX_K123 FX_K124 FX_K125 FX_K126 FX_K128 FX_K129 FX_K130 FX_K131 FX_K132 FX_K133 FX_K134 FX_K135 FX_K136
// variante : FX_WARPS FX_COLOURS FX_HISTORY FX_LAYERS FX_K1 FX_K2 FX_K3 FX_K4 FX_K5 FX_K6 FX_K7 FX_K10 FX_K11 FX_K12 FX_K13 FX_K14 FX_K15 FX_K16 FX_K17 FX_K18 FX_K19 FX_K20 FX_K21 FX_K30 FX_K31 FX_K32 FX_K33 FX_K34 FX_K35 FX_K36 FX_K37 FX_K39 FX_K40 FX_K41 FX_K42 FX_K43 FX_K44 FX_K45 FX_K46 FX_K47 FX_K48 FX_K49 FX_K50 FX_K51 FX_K52 FX_K53 FX_K54 FX_K55 FX_K56 FX_K57 FX_K60 FX_K62 FX_K63 FX_K64 FX_K65 FX_K66 FX_K67 FX_K68 FX_K69 FX_K70 FX_K71 FX_K72 FX_K73 FX_K74 FX_K75 FX_K76 FX_K77 FX_K78 FX_K79 FX_K80 FX_K81 FX_K82 FX_K83 FX_K84 FX_K85 FX_K86 FX_K87 FX_K88 FX_K89 FX_K90 FX_K91 FX_K92 FX_K93 FX_K94 FX_K95 FX_K96 FX_K97 FX_K98 FX_K100 FX_K101 FX_K102 FX_K103 FX_K104 FX_K105 FX_K106 FX_K107 FX_K108 FX_K110 FX_K111 FX_K112 FX_K113 FX_K114 FX_K116 FX_K118 FX_K119 FX_K120 FX_K121 FX_K122 FX_K123 FX_K124 FX_K125 FX_K126 FX_K128 FX_K129 FX_K130 FX_K131 FX_K132 FX_K133 FX_K134 FX_K135 FX_K136
// variante : FX_WARPS FX_COLOURS FX_HISTORY FX_LAYERS FX_NO_GUARD FX_K1 FX_K2 FX_K3 FX_K4 FX_K5 FX_K6 FX_K7 FX_K10 FX_K11 FX_K12 FX_K13 FX_K14 FX_K15 FX_K16 FX_K17 FX_K18 FX_K19 FX_K20 FX_K21 FX_K30 FX_K31 FX_K32 FX_K33 FX_K34 FX_K35 FX_K36 FX_K37 FX_K39 FX_K40 FX_K41 FX_K42 FX_K43 FX_K44 FX_K45 FX_K46 FX_K47 FX_K48 FX_K49 FX_K50 FX_K51 FX_K52 FX_K53 FX_K54 FX_K55 FX_K56 FX_K57 FX_K60 FX_K62 FX_K63 FX_K64 FX_K65 FX_K66 FX_K67 FX_K68 FX_K69 FX_K70 FX_K71 FX_K72 FX_K73 FX_K74 FX_K75 FX_K76 FX_K77 FX_K78 FX_K79 FX_K80 FX_K81 FX_K82 FX_K83 FX_K84 FX_K85 FX_K86 FX_K87 FX_K88 FX_K89 FX_K90 FX_K91 FX_K92 FX_K93 FX_K94 FX_K95 FX_K96 FX_K97 FX_K98 FX_K100 FX_K101 FX_K102 FX_K103 FX_K104 FX_K105 FX_K106 FX_K107 FX_K108 FX_K110 FX_K111 FX_K112 FX_K113 FX_K114 FX_K116 FX_K118 FX_K119 FX_K120 FX_K121 FX_K122 FX_K123 FX_K124 FX_K125 FX_K126 FX_K128 FX_K129 FX_K130 FX_K131 FX_K132 FX_K133 FX_K134 FX_K135 FX_K136
#include "plein_ecran.glsl"
#include "couleur.glsl"

#ifdef KELVARO_FRAGMENT
#include "effets_bloc.glsl"

layout(binding = 0) uniform sampler2D picture;         // nearest
layout(binding = 3) uniform sampler2D history;         // the chunk's output last frame
layout(binding = 4) uniform sampler2DArray images;     // the effect image array
layout(binding = 6) uniform sampler2D picture_smooth;  // the picture, filtered
layout(location = 0) out vec4 colour;
#ifdef FX_HISTORY
layout(location = 1) out vec4 kept;
#endif

// Set by the warps: how far red is read from the point (blue the other way).
vec2 split = vec2(0.0);
// Set by a temporal kind that keeps something else than its output.
vec4 keep = vec4(0.0);
bool keep_set = false;

#include "effets_commun.glsl"
#include "effets_espace.glsl"
#include "effets_mouvement.glsl"
#include "effets_glitch.glsl"
#include "effets_texture.glsl"
#include "effets_couleur.glsl"
#include "effets_temps.glsl"
#include "effets_habillage.glsl"
#include "effets_calques.glsl"

void main() {
  uint n = min(fx.count, 12u);
  vec2 p = uv;
  bool touched = false;
#ifdef FX_WARPS
  for (uint j = 0u; j < n; ++j) {
    Slot s = slot(j);
    switch (s.kind) {
#ifdef FX_K1
      case 1: p = k_kaleidoscope(p, s); break;
#endif
#ifdef FX_K2
      case 2: p = k_miroir(p, s); break;
#endif
#ifdef FX_K136
      case 136: p = k_retourner(p, s); break;
#endif
#ifdef FX_K3
      case 3: p = k_zoom(p, s); break;
#endif
#ifdef FX_K4
      case 4: p = k_rotation(p, s); break;
#endif
#ifdef FX_K5
      case 5: p = k_pixels(p, s); break;
#endif
#ifdef FX_K6
      case 6: p = k_ondulation(p, s); break;
#endif
#ifdef FX_K7
      case 7: p = k_fisheye(p, s); break;
#endif
#ifdef FX_K10
      case 10: p = k_aberration(p, s); break;
#endif
#ifdef FX_K30
      case 30: p = k_glitch(p, s); break;
#endif
#ifdef FX_K31
      case 31: p = k_blocs(p, s); break;
#endif
#ifdef FX_K35
      case 35: p = k_secousse(p, s); break;
#endif
#ifdef FX_K36
      case 36: p = k_zoom_pulse(p, s); break;
#endif
#ifdef FX_K39
      case 39: p = k_onde_choc(p, s); break;
#endif
#ifdef FX_K40
      case 40: p = k_planete(p, s); break;
#endif
#ifdef FX_K41
      case 41: p = k_abyme(p, s); break;
#endif
#ifdef FX_K75
      case 75: p = k_low_poly(p, s); break;
#endif
#ifdef FX_K76
      case 76: p = k_gouttes(p, s); break;
#endif
#ifdef FX_K77
      case 77: p = k_mirage(p, s); break;
#endif
#ifdef FX_K78
      case 78: p = k_etirement(p, s); break;
#endif
#ifdef FX_K79
      case 79: p = k_perspective(p, s); break;
#endif
#ifdef FX_K80
      case 80: p = k_rebond(p, s); break;
#endif
#ifdef FX_K81
      case 81: p = k_balancier(p, s); break;
#endif
#ifdef FX_K82
      case 82: p = k_travelling(p, s); break;
#endif
#ifdef FX_K84
      case 84: p = k_vertigo(p, s); break;
#endif
#ifdef FX_K110
      case 110: p = k_damier(p, s); break;
#endif
#ifdef FX_K111
      case 111: p = k_puzzle(p, s); break;
#endif
#ifdef FX_K112
      case 112: p = k_clones(p, s); break;
#endif
#ifdef FX_K113
      case 113: p = k_gouttes_vitre(p, s); break;
#endif
#ifdef FX_K114
      case 114: p = k_liquide(p, s); break;
#endif
#ifdef FX_K116
      case 116: p = k_recul(p, s); break;
#endif
#ifdef FX_K118
      case 118: p = k_glissement(p, s); break;
#endif
      default: break;
    }
  }
  touched = p != uv || split != vec2(0.0);
#endif
  vec4 c;
  if (touched) {
    c = texture(picture_smooth, mirror_uv(p));
    if (split != vec2(0.0)) {
      c.r = texture(picture_smooth, mirror_uv(p + split)).r;
      c.b = texture(picture_smooth, mirror_uv(p - split)).b;
    }
  } else {
    c = texelFetch(picture, ivec2(gl_FragCoord.xy), 0);  // the view has the target's size
  }
#ifdef FX_COLOURS
  vec3 a_linear = c.rgb;
  c.rgb = encoded(c.rgb);
  for (uint j = 0u; j < n; ++j) {
    Slot s = slot(j);
    bool known = true;
    switch (s.kind) {
#ifdef FX_K11
      case 11: c = k_inversion(c, p, s); break;
#endif
#ifdef FX_K12
      case 12: c = k_teinte_tournante(c, p, s); break;
#endif
#ifdef FX_K13
      case 13: c = k_posterisation(c, p, s); break;
#endif
#ifdef FX_K14
      case 14: c = k_couleurs(c, p, s); break;
#endif
#ifdef FX_K15
      case 15: c = k_vignette(c, p, s); break;
#endif
#ifdef FX_K16
      case 16: c = k_lignes(c, p, s); break;
#endif
#ifdef FX_K17
      case 17: c = k_flash(c, p, s); break;
#endif
#ifdef FX_K18
      case 18: c = k_grain(c, p, s); break;
#endif
#ifdef FX_K19
      case 19: c = k_noir(c, p, s); break;
#endif
#ifdef FX_K20
      case 20: c = k_teinte(c, p, s); break;
#endif
#ifdef FX_K21
      case 21: c = k_exposition(c, p, s); break;
#endif
#ifdef FX_K32
      case 32: c = k_vhs(c, p, s); break;
#endif
#ifdef FX_K33
      case 33: c = k_signal_perdu(c, p, s); break;
#endif
#ifdef FX_K34
      case 34: c = k_tri_pixels(c, p, s); break;
#endif
#ifdef FX_K37
      case 37: c = k_flou_radial(c, p, s); break;
#endif
#ifdef FX_K42
      case 42: c = k_ecran_partage(c, p, s); break;
#endif
#ifdef FX_K43
      case 43: c = k_prisme(c, p, s); break;
#endif
#ifdef FX_K44
      case 44: c = k_verre_brise(c, p, s); break;
#endif
#ifdef FX_K45
      case 45: c = k_neon(c, p, s); break;
#endif
#ifdef FX_K46
      case 46: c = k_reveur(c, p, s); break;
#endif
#ifdef FX_K47
      case 47: c = k_fuites_lumiere(c, p, s); break;
#endif
#ifdef FX_K48
      case 48: c = k_bichromie(c, p, s); break;
#endif
#ifdef FX_K49
      case 49: c = k_thermique(c, p, s); break;
#endif
#ifdef FX_K50
      case 50: c = k_vision_nocturne(c, p, s); break;
#endif
#ifdef FX_K51
      case 51: c = k_arc_en_ciel(c, p, s); break;
#endif
#ifdef FX_K52
      case 52: c = k_stroboscope(c, p, s); break;
#endif
#ifdef FX_K53
      case 53: c = k_crt(c, p, s); break;
#endif
#ifdef FX_K54
      case 54: c = k_ascii(c, p, s); break;
#endif
#ifdef FX_K55
      case 55: c = k_tramage(c, p, s); break;
#endif
#ifdef FX_K56
      case 56: c = k_vieux_film(c, p, s); break;
#endif
#ifdef FX_K57
      case 57: c = k_bande_dessinee(c, p, s); break;
#endif
#ifdef FX_K60
      case 60: c = k_echo(c, p, s); break;
#endif
#ifdef FX_K62
      case 62: c = k_saccade(c, p, s); break;
#endif
#ifdef FX_K63
      case 63: c = k_ame(c, p, s); break;
#endif
#ifdef FX_K64
      case 64: c = k_couleur_isolee(c, p, s); break;
#endif
#ifdef FX_K65
      case 65: c = k_solarisation(c, p, s); break;
#endif
#ifdef FX_K66
      case 66: c = k_degrade(c, p, s); break;
#endif
#ifdef FX_K67
      case 67: c = k_holographique(c, p, s); break;
#endif
#ifdef FX_K68
      case 68: c = k_infrarouge(c, p, s); break;
#endif
#ifdef FX_K69
      case 69: c = k_silhouette(c, p, s); break;
#endif
#ifdef FX_K70
      case 70: c = k_couleurs_son(c, p, s); break;
#endif
#ifdef FX_K71
      case 71: c = k_rayons(c, p, s); break;
#endif
#ifdef FX_K72
      case 72: c = k_reflets(c, p, s); break;
#endif
#ifdef FX_K73
      case 73: c = k_verre_cannele(c, p, s); break;
#endif
#ifdef FX_K74
      case 74: c = k_hexagones(c, p, s); break;
#endif
#ifdef FX_K83
      case 83: c = k_coup_fouet(c, p, s); break;
#endif
#ifdef FX_K85
      case 85: c = k_mur_led(c, p, s); break;
#endif
#ifdef FX_K86
      case 86: c = k_briques(c, p, s); break;
#endif
#ifdef FX_K87
      case 87: c = k_croquis(c, p, s); break;
#endif
#ifdef FX_K88
      case 88: c = k_peinture(c, p, s); break;
#endif
#ifdef FX_K89
      case 89: c = k_point_de_croix(c, p, s); break;
#endif
#ifdef FX_K90
      case 90: c = k_courbes_niveau(c, p, s); break;
#endif
#ifdef FX_K91
      case 91: c = k_pluie_code(c, p, s); break;
#endif
#ifdef FX_K92
      case 92: c = k_retroaction(c, p, s); break;
#endif
#ifdef FX_K93
      case 93: c = k_datamosh(c, p, s); break;
#endif
#ifdef FX_K94
      case 94: c = k_stop_motion(c, p, s); break;
#endif
#ifdef FX_K95
      case 95: c = k_fantome_rvb(c, p, s); break;
#endif
#ifdef FX_K96
      case 96: c = k_remanence(c, p, s); break;
#endif
#ifdef FX_K97
      case 97: c = k_egaliseur(c, p, s); break;
#endif
#ifdef FX_K98
      case 98: c = k_oscilloscope(c, p, s); break;
#endif
#ifdef FX_K100
      case 100: c = k_echange_canaux(c, p, s); break;
#endif
#ifdef FX_K101
      case 101: c = k_seuil(c, p, s); break;
#endif
#ifdef FX_K102
      case 102: c = k_lumiere_noire(c, p, s); break;
#endif
#ifdef FX_K103
      case 103: c = k_delave(c, p, s); break;
#endif
#ifdef FX_K104
      case 104: c = k_cyanotype(c, p, s); break;
#endif
#ifdef FX_K105
      case 105: c = k_teinte_divisee(c, p, s); break;
#endif
#ifdef FX_K106
      case 106: c = k_pop_art(c, p, s); break;
#endif
#ifdef FX_K107
      case 107: c = k_tunnel(c, p, s); break;
#endif
#ifdef FX_K108
      case 108: c = k_boule_cristal(c, p, s); break;
#endif
#ifdef FX_K119
      case 119: c = k_vitrail(c, p, s); break;
#endif
#ifdef FX_K120
      case 120: c = k_pointillisme(c, p, s); break;
#endif
#ifdef FX_K121
      case 121: c = k_gravure(c, p, s); break;
#endif
#ifdef FX_K122
      case 122: c = k_aquarelle(c, p, s); break;
#endif
#ifdef FX_K123
      case 123: c = k_tricot(c, p, s); break;
#endif
#ifdef FX_K124
      case 124: c = k_papier_froisse(c, p, s); break;
#endif
#ifdef FX_K125
      case 125: c = k_trainee(c, p, s); break;
#endif
#ifdef FX_K126
      case 126: c = k_instantanes(c, p, s); break;
#endif
#ifdef FX_K128
      case 128: c = k_anneau_audio(c, p, s); break;
#endif
#ifdef FX_K129
      case 129: c = k_vu_metres(c, p, s); break;
#endif
#ifdef FX_K130
      case 130: c = k_cadre_pulse(c, p, s); break;
#endif
#ifdef FX_K131
      case 131: c = k_bandes_cinema(c, p, s); break;
#endif
#ifdef FX_K132
      case 132: c = k_camescope(c, p, s); break;
#endif
#ifdef FX_K133
      case 133: c = k_date_vhs(c, p, s); break;
#endif
#ifdef FX_K134
      case 134: c = k_grille(c, p, s); break;
#endif
      default: known = false; break;
    }
    touched = touched || known;
  }
  // The dressing's pictures and texts over the chain's colour.
#ifdef FX_LAYERS
  if (fx.layer_count > 0u) {
    c = image_layers(c);
    touched = true;
  }
#endif
  // Back to linear; a chunk whose kinds changed nothing keeps its exact values.
  vec4 out_ = vec4(touched ? decoded(c.rgb) : a_linear, c.a);
#else
  // Warps only: the colour is read where they say and never encoded, but for
  // the dressing's pictures and texts.
  vec4 out_ = c;
#ifdef FX_LAYERS
  if (fx.layer_count > 0u) {
    vec4 e = image_layers(vec4(encoded(c.rgb), c.a));
    out_ = vec4(decoded(e.rgb), e.a);
  }
#endif
#endif
  // The live mode's fades.
  out_.rgb *= 1.0 - clamp(fx.black, 0.0, 1.0);
#ifndef FX_NO_GUARD
  out_ = finite_or_zero(out_);
#endif
  colour = out_;
#ifdef FX_HISTORY
  vec4 k = keep_set ? vec4(decoded(keep.rgb), keep.a) : out_;
#ifndef FX_NO_GUARD
  k = finite_or_zero(k);
#endif
  kept = k;
#endif
}
#endif
