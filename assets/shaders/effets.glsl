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
//   programs with no kind always have them). With FX_SEQ the program is
//   the chunk's slots in order, FX_S<j> the kind of slot j, with no loop
//   and the values in flat inputs; without it, a loop over the slots
//   dispatches on each slot's kind.
// - Kinds read the block's single values through fx_time, fx_beat,
//   fx_aspect, fx_prev_beat, fx_fresh, fx_delta, fx_beats, fx_frame and
//   fx_bands (flat inputs), its arrays and the rest as fx.<name>.
// - encoded() and decoded() are the sRGB curves within 0.0001
//   (effets_srgb.glsl), so a colour that goes through both comes back
//   within 0.0002.
// - What the chunk writes is made finite (finite_or_zero) unless
//   FX_NO_GUARD is defined (tests define it so that a kind making NaN is
//   caught, not hidden); with FX_HISTORY the same colour is kept as history.
// Every kind in one program (the fallback loop over the slots), then a
// program for one sequence of kinds:
// variante : FX_WARPS FX_COLOURS FX_LAYERS FX_K1 FX_K2 FX_K3 FX_K4 FX_K5 FX_K6 FX_K7 FX_K10 FX_K11 FX_K12 FX_K13 FX_K14 FX_K15 FX_K16 FX_K17 FX_K18 FX_K19 FX_K20 FX_K21 FX_K30 FX_K31 FX_K32 FX_K33 FX_K34 FX_K35 FX_K36 FX_K37 FX_K39 FX_K40 FX_K41 FX_K42 FX_K43 FX_K44 FX_K45 FX_K46 FX_K47 FX_K48 FX_K49 FX_K50 FX_K51 FX_K52 FX_K53 FX_K54 FX_K55 FX_K56 FX_K57 FX_K60 FX_K62 FX_K63 FX_K64 FX_K65 FX_K66 FX_K67 FX_K68 FX_K69 FX_K70 FX_K71 FX_K72 FX_K73 FX_K74 FX_K75 FX_K76 FX_K77 FX_K78 FX_K79 FX_K80 FX_K81 FX_K82 FX_K83 FX_K84 FX_K85 FX_K86 FX_K87 FX_K88 FX_K89 FX_K90 FX_K91 FX_K92 FX_K93 FX_K94 FX_K95 FX_K96 FX_K97 FX_K98 FX_K100 FX_K101 FX_K102 FX_K103 FX_K104 FX_K105 FX_K106 FX_K107 FX_K108 FX_K110 FX_K111 FX_K112 FX_K113 FX_K114 FX_K116 FX_K118 FX_K119 FX_K120 FX_K121 FX_K122 FX_K123 FX_K124 FX_K125 FX_K126 FX_K128 FX_K129 FX_K130 FX_K131 FX_K132 FX_K133 FX_K134 FX_K135 FX_K136
// variante : FX_WARPS FX_COLOURS FX_HISTORY FX_LAYERS FX_K1 FX_K2 FX_K3 FX_K4 FX_K5 FX_K6 FX_K7 FX_K10 FX_K11 FX_K12 FX_K13 FX_K14 FX_K15 FX_K16 FX_K17 FX_K18 FX_K19 FX_K20 FX_K21 FX_K30 FX_K31 FX_K32 FX_K33 FX_K34 FX_K35 FX_K36 FX_K37 FX_K39 FX_K40 FX_K41 FX_K42 FX_K43 FX_K44 FX_K45 FX_K46 FX_K47 FX_K48 FX_K49 FX_K50 FX_K51 FX_K52 FX_K53 FX_K54 FX_K55 FX_K56 FX_K57 FX_K60 FX_K62 FX_K63 FX_K64 FX_K65 FX_K66 FX_K67 FX_K68 FX_K69 FX_K70 FX_K71 FX_K72 FX_K73 FX_K74 FX_K75 FX_K76 FX_K77 FX_K78 FX_K79 FX_K80 FX_K81 FX_K82 FX_K83 FX_K84 FX_K85 FX_K86 FX_K87 FX_K88 FX_K89 FX_K90 FX_K91 FX_K92 FX_K93 FX_K94 FX_K95 FX_K96 FX_K97 FX_K98 FX_K100 FX_K101 FX_K102 FX_K103 FX_K104 FX_K105 FX_K106 FX_K107 FX_K108 FX_K110 FX_K111 FX_K112 FX_K113 FX_K114 FX_K116 FX_K118 FX_K119 FX_K120 FX_K121 FX_K122 FX_K123 FX_K124 FX_K125 FX_K126 FX_K128 FX_K129 FX_K130 FX_K131 FX_K132 FX_K133 FX_K134 FX_K135 FX_K136
// variante : FX_WARPS FX_COLOURS FX_HISTORY FX_LAYERS FX_NO_GUARD FX_K1 FX_K2 FX_K3 FX_K4 FX_K5 FX_K6 FX_K7 FX_K10 FX_K11 FX_K12 FX_K13 FX_K14 FX_K15 FX_K16 FX_K17 FX_K18 FX_K19 FX_K20 FX_K21 FX_K30 FX_K31 FX_K32 FX_K33 FX_K34 FX_K35 FX_K36 FX_K37 FX_K39 FX_K40 FX_K41 FX_K42 FX_K43 FX_K44 FX_K45 FX_K46 FX_K47 FX_K48 FX_K49 FX_K50 FX_K51 FX_K52 FX_K53 FX_K54 FX_K55 FX_K56 FX_K57 FX_K60 FX_K62 FX_K63 FX_K64 FX_K65 FX_K66 FX_K67 FX_K68 FX_K69 FX_K70 FX_K71 FX_K72 FX_K73 FX_K74 FX_K75 FX_K76 FX_K77 FX_K78 FX_K79 FX_K80 FX_K81 FX_K82 FX_K83 FX_K84 FX_K85 FX_K86 FX_K87 FX_K88 FX_K89 FX_K90 FX_K91 FX_K92 FX_K93 FX_K94 FX_K95 FX_K96 FX_K97 FX_K98 FX_K100 FX_K101 FX_K102 FX_K103 FX_K104 FX_K105 FX_K106 FX_K107 FX_K108 FX_K110 FX_K111 FX_K112 FX_K113 FX_K114 FX_K116 FX_K118 FX_K119 FX_K120 FX_K121 FX_K122 FX_K123 FX_K124 FX_K125 FX_K126 FX_K128 FX_K129 FX_K130 FX_K131 FX_K132 FX_K133 FX_K134 FX_K135 FX_K136
// variante : FX_WARPS FX_COLOURS FX_HISTORY FX_LAYERS FX_K1 FX_K2 FX_K3 FX_K4 FX_K5 FX_K6 FX_K7 FX_K10 FX_K11 FX_K12 FX_K13 FX_K14 FX_K15 FX_K16 FX_K17 FX_K18 FX_K19 FX_K20 FX_K21 FX_K30 FX_K31 FX_K32 FX_K33 FX_K34 FX_K35 FX_K36 FX_K37 FX_K39 FX_K40 FX_K41 FX_K42 FX_K43 FX_K44 FX_K45 FX_K46 FX_K47 FX_K48 FX_K49 FX_K50 FX_K51 FX_K52 FX_K53 FX_K54 FX_K55 FX_K56 FX_K57 FX_K60 FX_K62 FX_K63 FX_K64 FX_K65 FX_K66 FX_K67 FX_K68 FX_K69 FX_K70 FX_K71 FX_K72 FX_K73 FX_K74 FX_K75 FX_K76 FX_K77 FX_K78 FX_K79 FX_K80 FX_K81 FX_K82 FX_K83 FX_K84 FX_K85 FX_K86 FX_K87 FX_K88 FX_K89 FX_K90 FX_K91 FX_K92 FX_K93 FX_K94 FX_K95 FX_K96 FX_K97 FX_K98 FX_K100 FX_K101 FX_K102 FX_K103 FX_K104 FX_K105 FX_K106 FX_K107 FX_K108 FX_K110 FX_K111 FX_K112 FX_K113 FX_K114 FX_K116 FX_K118 FX_K119 FX_K120 FX_K121 FX_K122 FX_K123 FX_K124 FX_K125 FX_K126 FX_K128 FX_K129 FX_K130 FX_K131 FX_K132 FX_K133 FX_K134 FX_K135 FX_K136 FX_SEQ FX_S0=1 FX_S1=11 FX_S2=60 FX_S3=3 FX_S4=37 FX_S5=132 FX_S6=96 FX_S8=30 FX_S9=125 FX_S10=88 FX_S11=12
#include "couleur.glsl"
#include "effets_bloc.glsl"

// What every pixel of the pass reads of the block comes through flat
// inputs the vertex stage fills from it: software renderers read a uniform
// block lane by lane in a fragment stage, a flat input once per block of
// pixels. The slots' values ride along in a program built for the kinds of
// a chunk in their order (FX_SEQ, FX_S<j> the kind of slot j): the first
// FX_NA first vectors, FX_NB second ones and FX_NC third ones, as many as
// the driver's inputs hold beside the five vectors of `uv` and `fx_g` (the
// pass defines them from its limits, fxpass::flat_slots; 12, 8 and 7 fill
// 32 vectors); the rest, and the arrays, are read from the block.
#ifndef FX_NA
#define FX_NA 12
#endif
#ifndef FX_NB
#define FX_NB 8
#endif
#ifndef FX_NC
#define FX_NC 7
#endif
#ifdef KELVARO_VERTEX
layout(location = 0) out vec2 uv;
layout(location = 1) flat out vec4 fx_g[4];
#ifdef FX_SEQ
#if FX_NA > 0
flat out vec4 fx_sa[FX_NA];
#endif
#if FX_NB > 0
flat out vec4 fx_sb[FX_NB];
#endif
#if FX_NC > 0
flat out vec4 fx_sc[FX_NC];
#endif
#endif
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
  fx_g[0] = vec4(fx.time, fx.beat, fx.aspect, fx.prev_beat);
  fx_g[1] = vec4(fx.fresh, fx.delta, fx.beats, 1.0 - clamp(fx.black, 0.0, 1.0));
  fx_g[2] = fx.frame;
  fx_g[3] = fx.bands;
#ifdef FX_SEQ
#if FX_NA > 0
  for (int j = 0; j < FX_NA; ++j) fx_sa[j] = fx.slots_a[j];
#endif
#if FX_NB > 0
  for (int j = 0; j < FX_NB; ++j) fx_sb[j] = fx.slots_b[j];
#endif
#if FX_NC > 0
  for (int j = 0; j < FX_NC; ++j) fx_sc[j] = fx.slots_c[j];
#endif
#endif
}
#endif

#ifdef KELVARO_FRAGMENT
layout(location = 0) in vec2 uv;
layout(location = 1) flat in vec4 fx_g[4];
#ifdef FX_SEQ
#if FX_NA > 0
flat in vec4 fx_sa[FX_NA];
#endif
#if FX_NB > 0
flat in vec4 fx_sb[FX_NB];
#endif
#if FX_NC > 0
flat in vec4 fx_sc[FX_NC];
#endif
#endif
// The block's values as the kinds read them.
#define fx_time fx_g[0].x
#define fx_beat fx_g[0].y
#define fx_aspect fx_g[0].z
#define fx_prev_beat fx_g[0].w
#define fx_fresh fx_g[1].x
#define fx_delta fx_g[1].y
#define fx_beats fx_g[1].z
#define fx_lit fx_g[1].w
#define fx_frame fx_g[2]
#define fx_bands fx_g[3]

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

#include "effets_srgb.glsl"
#include "effets_commun.glsl"
#include "effets_espace.glsl"
#include "effets_mouvement.glsl"
#include "effets_glitch.glsl"
#include "effets_texture.glsl"
#include "effets_couleur.glsl"
#include "effets_temps.glsl"
#include "effets_habillage.glsl"
#include "effets_calques.glsl"

#ifdef FX_SEQ
// Slot j's values (j a constant: the choice and the index fold away).
vec4 seq_a(int j) {
#if FX_NA > 0
  if (j < FX_NA) return fx_sa[min(j, FX_NA - 1)];
#endif
  return fx.slots_a[j];
}
vec4 seq_b(int j) {
#if FX_NB > 0
  if (j < FX_NB) return fx_sb[min(j, FX_NB - 1)];
#endif
  return fx.slots_b[j];
}
vec4 seq_c(int j) {
#if FX_NC > 0
  if (j < FX_NC) return fx_sc[min(j, FX_NC - 1)];
#endif
  return fx.slots_c[j];
}
#define FX_SLOT(j) slot_of(seq_a(j), seq_b(j), seq_c(j))
#endif

// The warp of a kind (the point unchanged for any other kind).
vec2 warp_kind(int kind, vec2 p, Slot s) {
  switch (kind) {
#ifdef FX_K1
    case 1: return k_kaleidoscope(p, s);
#endif
#ifdef FX_K2
    case 2: return k_miroir(p, s);
#endif
#ifdef FX_K136
    case 136: return k_retourner(p, s);
#endif
#ifdef FX_K3
    case 3: return k_zoom(p, s);
#endif
#ifdef FX_K4
    case 4: return k_rotation(p, s);
#endif
#ifdef FX_K5
    case 5: return k_pixels(p, s);
#endif
#ifdef FX_K6
    case 6: return k_ondulation(p, s);
#endif
#ifdef FX_K7
    case 7: return k_fisheye(p, s);
#endif
#ifdef FX_K10
    case 10: return k_aberration(p, s);
#endif
#ifdef FX_K30
    case 30: return k_glitch(p, s);
#endif
#ifdef FX_K31
    case 31: return k_blocs(p, s);
#endif
#ifdef FX_K35
    case 35: return k_secousse(p, s);
#endif
#ifdef FX_K36
    case 36: return k_zoom_pulse(p, s);
#endif
#ifdef FX_K39
    case 39: return k_onde_choc(p, s);
#endif
#ifdef FX_K40
    case 40: return k_planete(p, s);
#endif
#ifdef FX_K41
    case 41: return k_abyme(p, s);
#endif
#ifdef FX_K75
    case 75: return k_low_poly(p, s);
#endif
#ifdef FX_K76
    case 76: return k_gouttes(p, s);
#endif
#ifdef FX_K77
    case 77: return k_mirage(p, s);
#endif
#ifdef FX_K78
    case 78: return k_etirement(p, s);
#endif
#ifdef FX_K79
    case 79: return k_perspective(p, s);
#endif
#ifdef FX_K80
    case 80: return k_rebond(p, s);
#endif
#ifdef FX_K81
    case 81: return k_balancier(p, s);
#endif
#ifdef FX_K82
    case 82: return k_travelling(p, s);
#endif
#ifdef FX_K84
    case 84: return k_vertigo(p, s);
#endif
#ifdef FX_K110
    case 110: return k_damier(p, s);
#endif
#ifdef FX_K111
    case 111: return k_puzzle(p, s);
#endif
#ifdef FX_K112
    case 112: return k_clones(p, s);
#endif
#ifdef FX_K113
    case 113: return k_gouttes_vitre(p, s);
#endif
#ifdef FX_K114
    case 114: return k_liquide(p, s);
#endif
#ifdef FX_K116
    case 116: return k_recul(p, s);
#endif
#ifdef FX_K118
    case 118: return k_glissement(p, s);
#endif
    default: return p;
  }
  return p;
}

// Whether a kind is one of the colour kinds this program holds.
bool colour_known(int kind) {
  switch (kind) {
    default: return false;
#ifdef FX_K11
    case 11:
#endif
#ifdef FX_K12
    case 12:
#endif
#ifdef FX_K13
    case 13:
#endif
#ifdef FX_K14
    case 14:
#endif
#ifdef FX_K15
    case 15:
#endif
#ifdef FX_K16
    case 16:
#endif
#ifdef FX_K17
    case 17:
#endif
#ifdef FX_K18
    case 18:
#endif
#ifdef FX_K19
    case 19:
#endif
#ifdef FX_K20
    case 20:
#endif
#ifdef FX_K21
    case 21:
#endif
#ifdef FX_K32
    case 32:
#endif
#ifdef FX_K33
    case 33:
#endif
#ifdef FX_K34
    case 34:
#endif
#ifdef FX_K37
    case 37:
#endif
#ifdef FX_K42
    case 42:
#endif
#ifdef FX_K43
    case 43:
#endif
#ifdef FX_K44
    case 44:
#endif
#ifdef FX_K45
    case 45:
#endif
#ifdef FX_K46
    case 46:
#endif
#ifdef FX_K47
    case 47:
#endif
#ifdef FX_K48
    case 48:
#endif
#ifdef FX_K49
    case 49:
#endif
#ifdef FX_K50
    case 50:
#endif
#ifdef FX_K51
    case 51:
#endif
#ifdef FX_K52
    case 52:
#endif
#ifdef FX_K53
    case 53:
#endif
#ifdef FX_K54
    case 54:
#endif
#ifdef FX_K55
    case 55:
#endif
#ifdef FX_K56
    case 56:
#endif
#ifdef FX_K57
    case 57:
#endif
#ifdef FX_K60
    case 60:
#endif
#ifdef FX_K62
    case 62:
#endif
#ifdef FX_K63
    case 63:
#endif
#ifdef FX_K64
    case 64:
#endif
#ifdef FX_K65
    case 65:
#endif
#ifdef FX_K66
    case 66:
#endif
#ifdef FX_K67
    case 67:
#endif
#ifdef FX_K68
    case 68:
#endif
#ifdef FX_K69
    case 69:
#endif
#ifdef FX_K70
    case 70:
#endif
#ifdef FX_K71
    case 71:
#endif
#ifdef FX_K72
    case 72:
#endif
#ifdef FX_K73
    case 73:
#endif
#ifdef FX_K74
    case 74:
#endif
#ifdef FX_K83
    case 83:
#endif
#ifdef FX_K85
    case 85:
#endif
#ifdef FX_K86
    case 86:
#endif
#ifdef FX_K87
    case 87:
#endif
#ifdef FX_K88
    case 88:
#endif
#ifdef FX_K89
    case 89:
#endif
#ifdef FX_K90
    case 90:
#endif
#ifdef FX_K91
    case 91:
#endif
#ifdef FX_K92
    case 92:
#endif
#ifdef FX_K93
    case 93:
#endif
#ifdef FX_K94
    case 94:
#endif
#ifdef FX_K95
    case 95:
#endif
#ifdef FX_K96
    case 96:
#endif
#ifdef FX_K97
    case 97:
#endif
#ifdef FX_K98
    case 98:
#endif
#ifdef FX_K100
    case 100:
#endif
#ifdef FX_K101
    case 101:
#endif
#ifdef FX_K102
    case 102:
#endif
#ifdef FX_K103
    case 103:
#endif
#ifdef FX_K104
    case 104:
#endif
#ifdef FX_K105
    case 105:
#endif
#ifdef FX_K106
    case 106:
#endif
#ifdef FX_K107
    case 107:
#endif
#ifdef FX_K108
    case 108:
#endif
#ifdef FX_K119
    case 119:
#endif
#ifdef FX_K120
    case 120:
#endif
#ifdef FX_K121
    case 121:
#endif
#ifdef FX_K122
    case 122:
#endif
#ifdef FX_K123
    case 123:
#endif
#ifdef FX_K124
    case 124:
#endif
#ifdef FX_K125
    case 125:
#endif
#ifdef FX_K126
    case 126:
#endif
#ifdef FX_K128
    case 128:
#endif
#ifdef FX_K129
    case 129:
#endif
#ifdef FX_K130
    case 130:
#endif
#ifdef FX_K131
    case 131:
#endif
#ifdef FX_K132
    case 132:
#endif
#ifdef FX_K133
    case 133:
#endif
#ifdef FX_K134
    case 134:
#endif
      return true;
  }
}

// The colour of a kind (unchanged for any other kind).
vec4 colour_kind(int kind, vec4 c, vec2 p, Slot s) {
  switch (kind) {
#ifdef FX_K11
    case 11: return k_inversion(c, p, s);
#endif
#ifdef FX_K12
    case 12: return k_teinte_tournante(c, p, s);
#endif
#ifdef FX_K13
    case 13: return k_posterisation(c, p, s);
#endif
#ifdef FX_K14
    case 14: return k_couleurs(c, p, s);
#endif
#ifdef FX_K15
    case 15: return k_vignette(c, p, s);
#endif
#ifdef FX_K16
    case 16: return k_lignes(c, p, s);
#endif
#ifdef FX_K17
    case 17: return k_flash(c, p, s);
#endif
#ifdef FX_K18
    case 18: return k_grain(c, p, s);
#endif
#ifdef FX_K19
    case 19: return k_noir(c, p, s);
#endif
#ifdef FX_K20
    case 20: return k_teinte(c, p, s);
#endif
#ifdef FX_K21
    case 21: return k_exposition(c, p, s);
#endif
#ifdef FX_K32
    case 32: return k_vhs(c, p, s);
#endif
#ifdef FX_K33
    case 33: return k_signal_perdu(c, p, s);
#endif
#ifdef FX_K34
    case 34: return k_tri_pixels(c, p, s);
#endif
#ifdef FX_K37
    case 37: return k_flou_radial(c, p, s);
#endif
#ifdef FX_K42
    case 42: return k_ecran_partage(c, p, s);
#endif
#ifdef FX_K43
    case 43: return k_prisme(c, p, s);
#endif
#ifdef FX_K44
    case 44: return k_verre_brise(c, p, s);
#endif
#ifdef FX_K45
    case 45: return k_neon(c, p, s);
#endif
#ifdef FX_K46
    case 46: return k_reveur(c, p, s);
#endif
#ifdef FX_K47
    case 47: return k_fuites_lumiere(c, p, s);
#endif
#ifdef FX_K48
    case 48: return k_bichromie(c, p, s);
#endif
#ifdef FX_K49
    case 49: return k_thermique(c, p, s);
#endif
#ifdef FX_K50
    case 50: return k_vision_nocturne(c, p, s);
#endif
#ifdef FX_K51
    case 51: return k_arc_en_ciel(c, p, s);
#endif
#ifdef FX_K52
    case 52: return k_stroboscope(c, p, s);
#endif
#ifdef FX_K53
    case 53: return k_crt(c, p, s);
#endif
#ifdef FX_K54
    case 54: return k_ascii(c, p, s);
#endif
#ifdef FX_K55
    case 55: return k_tramage(c, p, s);
#endif
#ifdef FX_K56
    case 56: return k_vieux_film(c, p, s);
#endif
#ifdef FX_K57
    case 57: return k_bande_dessinee(c, p, s);
#endif
#ifdef FX_K60
    case 60: return k_echo(c, p, s);
#endif
#ifdef FX_K62
    case 62: return k_saccade(c, p, s);
#endif
#ifdef FX_K63
    case 63: return k_ame(c, p, s);
#endif
#ifdef FX_K64
    case 64: return k_couleur_isolee(c, p, s);
#endif
#ifdef FX_K65
    case 65: return k_solarisation(c, p, s);
#endif
#ifdef FX_K66
    case 66: return k_degrade(c, p, s);
#endif
#ifdef FX_K67
    case 67: return k_holographique(c, p, s);
#endif
#ifdef FX_K68
    case 68: return k_infrarouge(c, p, s);
#endif
#ifdef FX_K69
    case 69: return k_silhouette(c, p, s);
#endif
#ifdef FX_K70
    case 70: return k_couleurs_son(c, p, s);
#endif
#ifdef FX_K71
    case 71: return k_rayons(c, p, s);
#endif
#ifdef FX_K72
    case 72: return k_reflets(c, p, s);
#endif
#ifdef FX_K73
    case 73: return k_verre_cannele(c, p, s);
#endif
#ifdef FX_K74
    case 74: return k_hexagones(c, p, s);
#endif
#ifdef FX_K83
    case 83: return k_coup_fouet(c, p, s);
#endif
#ifdef FX_K85
    case 85: return k_mur_led(c, p, s);
#endif
#ifdef FX_K86
    case 86: return k_briques(c, p, s);
#endif
#ifdef FX_K87
    case 87: return k_croquis(c, p, s);
#endif
#ifdef FX_K88
    case 88: return k_peinture(c, p, s);
#endif
#ifdef FX_K89
    case 89: return k_point_de_croix(c, p, s);
#endif
#ifdef FX_K90
    case 90: return k_courbes_niveau(c, p, s);
#endif
#ifdef FX_K91
    case 91: return k_pluie_code(c, p, s);
#endif
#ifdef FX_K92
    case 92: return k_retroaction(c, p, s);
#endif
#ifdef FX_K93
    case 93: return k_datamosh(c, p, s);
#endif
#ifdef FX_K94
    case 94: return k_stop_motion(c, p, s);
#endif
#ifdef FX_K95
    case 95: return k_fantome_rvb(c, p, s);
#endif
#ifdef FX_K96
    case 96: return k_remanence(c, p, s);
#endif
#ifdef FX_K97
    case 97: return k_egaliseur(c, p, s);
#endif
#ifdef FX_K98
    case 98: return k_oscilloscope(c, p, s);
#endif
#ifdef FX_K100
    case 100: return k_echange_canaux(c, p, s);
#endif
#ifdef FX_K101
    case 101: return k_seuil(c, p, s);
#endif
#ifdef FX_K102
    case 102: return k_lumiere_noire(c, p, s);
#endif
#ifdef FX_K103
    case 103: return k_delave(c, p, s);
#endif
#ifdef FX_K104
    case 104: return k_cyanotype(c, p, s);
#endif
#ifdef FX_K105
    case 105: return k_teinte_divisee(c, p, s);
#endif
#ifdef FX_K106
    case 106: return k_pop_art(c, p, s);
#endif
#ifdef FX_K107
    case 107: return k_tunnel(c, p, s);
#endif
#ifdef FX_K108
    case 108: return k_boule_cristal(c, p, s);
#endif
#ifdef FX_K119
    case 119: return k_vitrail(c, p, s);
#endif
#ifdef FX_K120
    case 120: return k_pointillisme(c, p, s);
#endif
#ifdef FX_K121
    case 121: return k_gravure(c, p, s);
#endif
#ifdef FX_K122
    case 122: return k_aquarelle(c, p, s);
#endif
#ifdef FX_K123
    case 123: return k_tricot(c, p, s);
#endif
#ifdef FX_K124
    case 124: return k_papier_froisse(c, p, s);
#endif
#ifdef FX_K125
    case 125: return k_trainee(c, p, s);
#endif
#ifdef FX_K126
    case 126: return k_instantanes(c, p, s);
#endif
#ifdef FX_K128
    case 128: return k_anneau_audio(c, p, s);
#endif
#ifdef FX_K129
    case 129: return k_vu_metres(c, p, s);
#endif
#ifdef FX_K130
    case 130: return k_cadre_pulse(c, p, s);
#endif
#ifdef FX_K131
    case 131: return k_bandes_cinema(c, p, s);
#endif
#ifdef FX_K132
    case 132: return k_camescope(c, p, s);
#endif
#ifdef FX_K133
    case 133: return k_date_vhs(c, p, s);
#endif
#ifdef FX_K134
    case 134: return k_grille(c, p, s);
#endif
    default: return c;
  }
  return c;
}

void main() {
  vec2 p = uv;
  bool touched = false;
#ifdef FX_WARPS
#ifdef FX_SEQ
#ifdef FX_S0
  p = warp_kind(FX_S0, p, FX_SLOT(0));
#endif
#ifdef FX_S1
  p = warp_kind(FX_S1, p, FX_SLOT(1));
#endif
#ifdef FX_S2
  p = warp_kind(FX_S2, p, FX_SLOT(2));
#endif
#ifdef FX_S3
  p = warp_kind(FX_S3, p, FX_SLOT(3));
#endif
#ifdef FX_S4
  p = warp_kind(FX_S4, p, FX_SLOT(4));
#endif
#ifdef FX_S5
  p = warp_kind(FX_S5, p, FX_SLOT(5));
#endif
#ifdef FX_S6
  p = warp_kind(FX_S6, p, FX_SLOT(6));
#endif
#ifdef FX_S7
  p = warp_kind(FX_S7, p, FX_SLOT(7));
#endif
#ifdef FX_S8
  p = warp_kind(FX_S8, p, FX_SLOT(8));
#endif
#ifdef FX_S9
  p = warp_kind(FX_S9, p, FX_SLOT(9));
#endif
#ifdef FX_S10
  p = warp_kind(FX_S10, p, FX_SLOT(10));
#endif
#ifdef FX_S11
  p = warp_kind(FX_S11, p, FX_SLOT(11));
#endif
#else
  for (uint j = 0u; j < min(fx.count, 12u); ++j) {
    Slot s = slot(j);
    p = warp_kind(s.kind, p, s);
  }
#endif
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
#ifdef FX_SEQ
#ifdef FX_S0
  c = colour_kind(FX_S0, c, p, FX_SLOT(0));
#endif
#ifdef FX_S1
  c = colour_kind(FX_S1, c, p, FX_SLOT(1));
#endif
#ifdef FX_S2
  c = colour_kind(FX_S2, c, p, FX_SLOT(2));
#endif
#ifdef FX_S3
  c = colour_kind(FX_S3, c, p, FX_SLOT(3));
#endif
#ifdef FX_S4
  c = colour_kind(FX_S4, c, p, FX_SLOT(4));
#endif
#ifdef FX_S5
  c = colour_kind(FX_S5, c, p, FX_SLOT(5));
#endif
#ifdef FX_S6
  c = colour_kind(FX_S6, c, p, FX_SLOT(6));
#endif
#ifdef FX_S7
  c = colour_kind(FX_S7, c, p, FX_SLOT(7));
#endif
#ifdef FX_S8
  c = colour_kind(FX_S8, c, p, FX_SLOT(8));
#endif
#ifdef FX_S9
  c = colour_kind(FX_S9, c, p, FX_SLOT(9));
#endif
#ifdef FX_S10
  c = colour_kind(FX_S10, c, p, FX_SLOT(10));
#endif
#ifdef FX_S11
  c = colour_kind(FX_S11, c, p, FX_SLOT(11));
#endif
  touched = true;  // the program holds a colour kind of the chunk
#else
  for (uint j = 0u; j < min(fx.count, 12u); ++j) {
    Slot s = slot(j);
    c = colour_kind(s.kind, c, p, s);
    touched = touched || colour_known(s.kind);
  }
#endif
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
  out_.rgb *= fx_lit;
#ifndef FX_NO_GUARD
  out_ = finite_or_zero(out_);
#endif
  colour = out_;
#ifdef FX_HISTORY
  // The output is made finite already; a kept memory of its own is made
  // finite here (in a program whose kinds never set one, the whole branch
  // is compiled away).
  vec4 k = out_;
  if (keep_set) {
    k = vec4(decoded(keep.rgb), keep.a);
#ifndef FX_NO_GUARD
    k = finite_or_zero(k);
#endif
  }
  kept = k;
#endif
}
#endif
