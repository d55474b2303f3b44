// What the effect kinds share: the slot's values, the picture and history
// reads, colour, noise, beat and lettering helpers. Included by effets.glsl
// after the block and the samplers.

const float TAU = 6.28318530718;
const float PI = 3.14159265359;

// One effect slot: its kind, its eight values in the table's order and its
// three phases (the running integrals of p1, p2 and p3).
struct Slot {
  int kind;
  float p0, p1, p2, p3, p4, p5, p6, p7;
  vec3 ph;
};

Slot slot_of(vec4 a, vec4 b, vec4 c) {
  return Slot(int(max(a.x + 0.5, 0.0)), a.y, a.z, a.w, b.x, b.y, b.z, b.w, c.x, c.yzw);
}
Slot slot(uint j) { return slot_of(fx.slots_a[j], fx.slots_b[j], fx.slots_c[j]); }

// A choice as an index within its n labels, whatever was stored.
int choice(float v, int n) {
  if (!(v == v)) return 0;
  return clamp(int(floor(clamp(v, -1.0, float(n)) + 0.5)), 0, n - 1);
}
// An "Actif" value: on from one half.
bool on(float v) { return v >= 0.5; }
// A count held within its parameter's range (so no value can make a loop long).
int count_in(float v, int lo, int hi) {
  if (!(v == v)) return lo;
  return clamp(int(floor(clamp(v, float(lo), float(hi)) + 0.5)), lo, hi);
}
float amount(float v) { return clamp(v, 0.0, 1.0); }

vec2 view_px() { return vec2(textureSize(picture, 0)); }
// Width / height of the view.
float asp() {
  vec2 s = view_px();
  return fx_aspect > 0.0 ? fx_aspect : s.x / max(s.y, 1.0);
}
// Centred coordinates with square units (height 1) and back.
vec2 to_c(vec2 p) { return (p - 0.5) * vec2(asp(), 1.0); }
vec2 from_c(vec2 q) { return q / vec2(asp(), 1.0) + 0.5; }
// sin and cos within 6e-7 (the float noise of the built-ins), from one
// polynomial over a turn after a two-part reduction: a software renderer
// spends several times their instructions on the built-ins.
float fx_sin(float x) {
  float k = floor(x * (1.0 / TAU) + 0.5);
  float r = (x - k * 6.28125) - k * 0.0019353071795864769;
  float s = r * r;
  return r * (0.9999995827674866 +
              s * (-0.16666553914546967 +
                   s * (0.008332408033311367 +
                        s * (-0.0001980873930733651 + s * (2.6998227440344635e-06 + s * -2.036622959167289e-08)))));
}
float fx_cos(float x) {
  float k = floor(x * (1.0 / TAU) + 0.5);
  float r = (x - k * 6.28125) - k * 0.0019353071795864769;
  float s = r * r;
  return 1.0 + s * (-0.49999988079071045 +
                    s * (0.04166648909449577 +
                         s * (-0.0013887807726860046 +
                              s * (2.4769966330495663e-05 + s * (-2.707977557747654e-07 + s * 1.724760334553821e-09)))));
}
// atan(y, x) within 4e-7, from one polynomial over the first eighth of a turn.
float fx_atan2(float y, float x) {
  vec2 a = abs(vec2(x, y));
  float t = min(a.x, a.y) / max(max(a.x, a.y), 1e-30);
  float s = t * t;
  float r = t * (0.9999961256980896 +
                 s * (-0.3331736922264099 +
                      s * (0.19807815551757812 +
                           s * (-0.1323333978652954 +
                                s * (0.07962362468242645 + s * (-0.033604178577661514 + s * 0.006811779458075762))))));
  r = a.y > a.x ? 0.5 * PI - r : r;
  r = x < 0.0 ? PI - r : r;
  return y < 0.0 ? -r : r;
}
// With the built-ins: kinds turn pixel coordinates with it, where the last
// digit of the angle moves a threshold.
vec2 rot(vec2 v, float turns) {
  float a = turns * TAU;
  float cs = cos(a), sn = sin(a);
  return vec2(cs * v.x - sn * v.y, sn * v.x + cs * v.y);
}
// Folds any coordinate back into the picture, mirrored (warps that read
// beyond the edge see the picture reflected, never a smeared edge).
vec2 mirror_uv(vec2 q) { return 1.0 - abs(1.0 - mod(q, 2.0)); }

// The chunk's input at q, display-encoded (filtered).
vec4 src(vec2 q) {
  vec4 c = texture(picture_smooth, mirror_uv(q));
  return vec4(encoded(c.rgb), c.a);
}
// The chunk's output last frame at q, display-encoded.
vec4 hist(vec2 q) {
  vec4 c = texture(history, clamp(q, 0.0, 1.0));
  return vec4(encoded(c.rgb), c.a);
}
// The same at the colour kinds' point p: in a chunk with no warp p is the
// pixel's own centre, read as one texel (a filtered read costs four).
vec4 hist_px(vec2 p) {
#ifdef FX_WARPS
  return hist(p);
#else
  vec4 c = texelFetch(history, ivec2(gl_FragCoord.xy), 0);
  return vec4(encoded(c.rgb), c.a);
#endif
}

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3 hue_rgb(float h) {
  h = fract(h);
  return clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
}
vec3 hsv_rgb(float h, float s, float v) { return v * mix(vec3(1.0), hue_rgb(h), clamp(s, 0.0, 1.0)); }
vec3 rgb_hsv(vec3 c) {
  vec4 k = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
  vec4 p = mix(vec4(c.bg, k.wz), vec4(c.gb, k.xy), step(c.b, c.g));
  vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
  float d = q.x - min(q.w, q.y);
  return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10)), d / (q.x + 1e-10), q.x);
}
// Rotates a colour's hue by `turns` (YIQ rotation, keeps luma).
vec3 hue_turn(vec3 c, float turns) {
  float a = turns * TAU;
  mat3 to_yiq = mat3(0.299, 0.596, 0.211, 0.587, -0.274, -0.523, 0.114, -0.322, 0.312);
  mat3 to_rgb = mat3(1.0, 1.0, 1.0, 0.956, -0.272, -1.106, 0.621, -0.647, 1.703);
  vec3 yiq = to_yiq * c;
  float cs = fx_cos(a), sn = fx_sin(a);
  yiq.yz = vec2(cs * yiq.y - sn * yiq.z, sn * yiq.y + cs * yiq.z);
  return to_rgb * yiq;
}
// A 0xRRGGBB value as a colour (display-encoded). In whole numbers: near
// 2^24 a float has no room for the half that rounds it.
vec3 hex_rgb(float v) {
  uint n = (v == v) ? min(uint(clamp(v, 0.0, 16777215.0) + 0.5), 16777215u) : 0u;
  return vec3(float((n >> 16) & 255u), float((n >> 8) & 255u), float(n & 255u)) / 255.0;
}
vec3 screen(vec3 a, vec3 b) { return 1.0 - (1.0 - a) * (1.0 - b); }

// Hashes and value noise (no texture).
float hash12(vec2 p) {
  vec3 p3 = fract(vec3(p.xyx) * 0.1031);
  p3 += dot(p3, p3.yzx + 33.33);
  return fract((p3.x + p3.y) * p3.z);
}
float hash11(float p) { return hash12(vec2(p, 17.17)); }
vec2 hash22(vec2 p) { return vec2(hash12(p), hash12(p + vec2(37.1, 11.7))); }
float vnoise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash12(i), hash12(i + vec2(1, 0)), u.x), mix(hash12(i + vec2(0, 1)), hash12(i + vec2(1, 1)), u.x), u.y);
}
float vnoise1(float x) { return vnoise(vec2(x, 0.5)); }

// Beats: the tempo grid's phase and whether a period of `per` beats began
// this frame; the same on the detected beats.
float beat_phase(float per) { return fract(fx_beat / per); }
bool beat_crossed(float per) { return floor(fx_beat / per) != floor(fx_prev_beat / per); }
float hit_phase() { return fract(fx_beats); }
// An envelope that jumps to 1 on the grid's beat and falls to 0 after
// `release` of the beat.
float beat_env(float release) {
  float f = beat_phase(1.0);
  float k = max(1.0 - f / clamp(release, 0.02, 1.0), 0.0);
  return k * k;
}

float spectrum_at(float x) {
  int i = clamp(int(x * 16.0), 0, 15);
  return clamp(fx.spectrum[i / 4][i % 4], 0.0, 1.0);
}
float wave_at(float x) {
  float f = clamp(x, 0.0, 1.0) * 31.0;
  int i = clamp(int(f), 0, 30);
  float a = fx.wave[i / 4][i % 4], b = fx.wave[(i + 1) / 4][(i + 1) % 4];
  return clamp(mix(a, b, f - float(i)), -1.0, 1.0);
}

// The dressing's frame: where a point sits inside the output format's framing
// (0..1, v up) when it is set, else in the view; and the framing's size in
// pixels. `frame` is (x, y, w, h) in fractions of the view from its top left.
vec2 in_frame(vec2 p) {
  if (fx_frame.z <= 0.0 || fx_frame.w <= 0.0) return p;
  vec2 lo = vec2(fx_frame.x, 1.0 - fx_frame.y - fx_frame.w);
  return (p - lo) / fx_frame.zw;
}
vec2 frame_px() {
  vec2 s = view_px();
  return (fx_frame.z > 0.0 && fx_frame.w > 0.0) ? s * fx_frame.zw : s;
}

// A small bitmap font, 5x5 pixels a glyph, rows top first, the left pixel in
// the high bit: 0-9, then " .:-=+*#%@", then R, E, C and "/".
const uint GLYPHS[24] = uint[24](15324974u, 4591758u, 31504927u, 31496254u, 19496002u, 33060926u, 15235630u,
                                 32575752u, 15252014u, 15252526u, 0u, 4u, 131200u, 14336u, 459200u, 145536u,
                                 22511061u, 11512810u, 27070835u, 15457806u, 32045649u, 33061407u, 16269839u,
                                 1118480u);
const int G_SPACE = 10, G_DOT = 11, G_COLON = 12, G_R = 20, G_E = 21, G_C = 22, G_SLASH = 23;
// Whether pixel `cell` (x from the left, y from the top, 0..4) of glyph g is lit.
bool glyph_bit(int g, ivec2 cell) {
  if (cell.x < 0 || cell.y < 0 || cell.x > 4 || cell.y > 4) return false;
  uint bits = GLYPHS[clamp(g, 0, 23)];
  return ((bits >> uint(24 - (cell.y * 5 + cell.x))) & 1u) == 1u;
}
// Glyph index of digit `place` (0 = units) of n.
int digit(float n, int place) { return int(mod(floor(max(n, 0.0) / pow(10.0, float(place))), 10.0)); }
// Which character of a line of text a pixel is in and whether it is lit: q
// in pixels from the text's top left (y down), `scale` pixels a font pixel,
// each character 6 font pixels wide. Returns the character index (-1 outside).
int text_cell(vec2 q, float scale, int length_, out ivec2 cell) {
  vec2 f = floor(q / scale);
  int i = int(floor(f.x / 6.0));
  cell = ivec2(int(f.x) - i * 6, int(f.y));
  if (q.x < 0.0 || q.y < 0.0 || i >= length_ || cell.y > 4) return -1;
  return i;
}
