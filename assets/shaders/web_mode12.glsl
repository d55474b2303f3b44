// Shading mode 12: the 2D patterns of the second set, painted on the quad
// that covers the view (web.glsl). scene_values[4].w picks the pattern (to
// the nearest whole value; out of range draws the first): 0 kaleidoscope,
// 1 op-art, 2 rays, 3 cells, 4 lava lamp. The picture is laid out in scene
// units, 2.6 from the centre to the top edge and as wide as the view's
// aspect makes it (4.6 at 16:9), the units the animators place their
// centres in. Every count read here is bounded (faces 3 to 16, branches 2
// to 32, bubbles 1 to 4, centres at most 64) and every divisor kept away
// from 0, so a stored value of any size draws in bounded time.
// assets/shaders/README.md lists the values each pattern reads.
#ifndef KELVARO_WEB_MODE12_GLSL
#define KELVARO_WEB_MODE12_GLSL
#include "web_commun.glsl"
#include "web_bruit.glsl"
// Fragment programs only (they take screen-space derivatives).
#ifdef KELVARO_FRAGMENT

const float WEB12_PI = 3.14159265;

vec2 web_mode12_place(vec2 at) {
  float px = vue.projection[0][0], py = vue.projection[1][1];
  float aspect = abs(px) > 1e-6 ? clamp(abs(py / px), 0.1, 10.0) : 1.0;
  return at * vec2(aspect, 1.0) * 2.6;
}

float web_mode12_centre_level(int i) { return web.slots_b[i >> 2][i & 3]; }
vec2 web_mode12_centre(int i) {
  vec4 pair = web.slots_a[i >> 1];
  return (i & 1) == 0 ? pair.xy : pair.zw;
}

// A line of width w (in pattern units) around v = 0, softened over a pixel.
float web_mode12_soft(float v, float w) {
  float px = max(fwidth(v), 1e-4);
  return 1.0 - smoothstep(w - px, w + px, abs(v));
}

// Kaleidoscope: the motif seen through `faces` mirrors, zooming with the
// bass, turning with the phase and a step on every beat.
vec3 web_mode12_kaleidoscope(vec2 p) {
  float faces = clamp(floor(web.scene_values[5].x + 0.5), 3.0, 16.0);
  float zoom = clamp(web.scene_values[5].y, 0.05, 20.0);
  float phase = mod(web.scene_values[5].z, 6283.1853);
  float turn = mod(web.scene_values[5].w, 6283.1853);
  float motif = floor(clamp(web.scene_values[4].x, 0.0, 2.0) + 0.5);
  float contrast = clamp(web.scene_values[4].y, 0.1, 8.0);
  float r = length(p);
  float a = atan(p.y, p.x) + 0.25 * phase + turn;
  float sector = 2.0 * WEB12_PI / faces;
  a = mod(a, sector);
  a = abs(a - 0.5 * sector);  // mirrored faces
  vec2 q = r * vec2(cos(a), sin(a)) * zoom;
  float v;
  if (motif < 0.5) {
    v = smoothstep(0.25, 0.75, web_fbm(q * 1.6 + vec2(phase, 0.4 * phase)));  // clouds
  } else if (motif < 1.5) {
    v = 0.5 + 0.5 * sin(q.x * 7.0 + 3.0 * phase + 2.0 * sin(q.y * 3.0 - phase));  // stripes
  } else {
    vec2 cell = fract(q * 2.2 + vec2(phase, 0.5 * phase)) - 0.5;  // dots
    float size = 0.22 + 0.1 * sin(phase * 2.0 + floor(q.x * 2.2) * 1.3);
    v = 1.0 - smoothstep(size - 0.05, size + 0.05, length(cell));
  }
  v = clamp((v - 0.5) * contrast + 0.5, 0.0, 1.0);
  vec3 c = mix(web.scene_values[0].rgb, web.scene_values[1].rgb, v) * (0.08 + 0.9 * v);
  float seam = web_mode12_soft(a, 0.015 * r);  // the mirrors' edges
  c += web.scene_values[1].rgb * seam * 0.25;
  c *= 1.0 + 0.5 * clamp(web_bass() * web_reactivity(), 0.0, 4.0) * (1.0 - smoothstep(0.0, 2.5, r));
  return mix(web.scene_values[2].rgb, c, smoothstep(0.0, 0.15, r + 0.15));
}

// Op-art: black and white checks, stripes or circles bulged by the bubbles.
vec3 web_mode12_op_art(vec2 p) {
  float scale = clamp(web.scene_values[5].x, 0.05, 20.0);
  float bulge = clamp(web.scene_values[5].y, -8.0, 8.0);
  int bubbles = int(clamp(floor(web.scene_values[5].z + 0.5), 1.0, 4.0));
  float motif = floor(clamp(web.scene_values[5].w, 0.0, 2.0) + 0.5);
  vec2 q = p;
  for (int k = 0; k < 4; ++k) {
    if (k >= bubbles) break;
    vec2 d = p - web_mode12_centre(k);
    float lens = exp(-dot(d, d) / 1.1);
    q -= d * lens * 0.45 * bulge / (1.0 + 0.25 * abs(bulge));  // magnified inside, pinched at the rim
  }
  q *= scale;
  float v;
  if (motif < 0.5) {
    float s = sin(q.x * WEB12_PI) * sin(q.y * WEB12_PI);
    v = smoothstep(-fwidth(s), fwidth(s), s);
  } else if (motif < 1.5) {
    float s = sin(q.x * 2.0 * WEB12_PI);
    v = smoothstep(-fwidth(s), fwidth(s), s);
  } else {
    float s = sin(length(q) * 2.0 * WEB12_PI);
    v = smoothstep(-fwidth(s), fwidth(s), s);
  }
  if (web.scene_values[4].x >= 0.5) v = 1.0 - v;
  return vec3(mix(0.02, 0.95, v));
}

// Rays turning about one of nine centres, brighter with the mids, shading
// from colour 1 to colour 2 away from the centre.
vec3 web_mode12_rays(vec2 p) {
  vec2 half_size = web_mode12_place(vec2(1.0));
  vec2 centre = clamp(web.scene_values[4].xy, -1.0, 1.0) * half_size;
  float branches = clamp(floor(web.scene_values[5].x + 0.5), 2.0, 32.0);
  float angle = mod(web.scene_values[5].y, 2.0 * WEB12_PI);
  float bright = clamp(web.scene_values[5].z, 0.0, 6.0);
  float gradient = clamp(web.scene_values[5].w, 0.0, 2.0);
  vec2 d = p - centre;
  float r = length(d);
  float a = atan(d.y, d.x) - angle;
  float ray = 0.5 + 0.5 * cos(a * branches);
  float px = max(fwidth(ray), 1e-3);
  ray = smoothstep(0.45 - px, 0.55 + px, ray);
  vec3 tint = mix(web.scene_values[0].rgb, web.scene_values[1].rgb, clamp(r * gradient * 1.6, 0.0, 1.0));
  float fall = 1.0 / (1.0 + r * gradient * 1.5);
  vec3 c = web.scene_values[2].rgb + tint * ray * bright * fall;
  c += web.scene_values[0].rgb * 0.6 * exp(-r * r * 4.0) * bright;  // the hub
  return c;
}

// Cells: the nearest of the centres, borders where two are nearly as near,
// the fill lit by each cell's band.
vec3 web_mode12_cells(vec2 p) {
  int n = int(clamp(floor(web.scene_values[5].x + 0.5), 0.0, 64.0));
  float border = clamp(0.6 / max(web.scene_values[5].y, 0.05), 0.005, 3.0) * clamp(web.scene_values[5].z, 0.0, 5.0);
  bool fill = web.scene_values[5].w >= 0.5;
  float react = clamp(web.scene_values[4].x, 0.0, 8.0);
  float d1 = 1e9, d2 = 1e9;
  int nearest = 0;
  for (int i = 0; i < 64; ++i) {
    if (i >= n) break;
    vec2 d = p - web_mode12_centre(i);
    float l = dot(d, d);
    if (l < d1) {
      d2 = d1;
      d1 = l;
      nearest = i;
    } else if (l < d2) {
      d2 = l;
    }
  }
  vec3 back = web.scene_values[2].rgb;
  if (n == 0) return back;
  d1 = sqrt(d1);
  d2 = sqrt(min(d2, 1e8));
  float edge = d2 - d1;
  float level = clamp(web_mode12_centre_level(nearest) * react, 0.0, 4.0);
  float hue = fract(float(nearest) * 0.618034);
  vec3 tint = mix(web.scene_values[0].rgb, web.scene_values[1].rgb, hue);
  vec3 c = back;
  if (fill) c += tint * (0.25 + 0.9 * level) * (1.0 - smoothstep(0.0, 2.2, d1) * 0.7);
  float px = max(fwidth(edge), 1e-3);
  float line = 1.0 - smoothstep(border * 0.5 - px, border * 0.5 + px, edge);
  c = mix(c, web.scene_values[1].rgb * (0.8 + 0.6 * level), line);
  c += web.scene_values[0].rgb * 0.5 * exp(-d1 * d1 * 30.0);  // the nucleus
  return c;
}

// Lava lamp: blobs melting together (a wider melt with more viscosity),
// hot in colour 2 at their hearts, inside a lamp when asked.
vec3 web_mode12_lava(vec2 p) {
  int n = int(clamp(floor(web.scene_values[5].x + 0.5), 0.0, 64.0));
  float sharp = clamp(web.scene_values[5].y, 0.1, 30.0);
  bool lamp = web.scene_values[5].z >= 0.5;
  vec3 back = web.scene_values[2].rgb;
  vec2 q = p;
  float inside = 1.0, rim = 0.0;
  if (lamp) {
    // A glass that narrows to the top, its blobs squeezed into it.
    float width = 1.25 - 0.22 * p.y;
    float h = 2.45;
    float e = max(abs(p.x) - width, abs(p.y) - h);
    inside = 1.0 - smoothstep(-0.02, 0.02, e);
    rim = web_mode12_soft(e, 0.04);
    q.x *= 2.1 / width;
  }
  float field = 0.0;
  for (int i = 0; i < 64; ++i) {
    if (i >= n) break;
    vec2 d = q - web_mode12_centre(i);
    float r = clamp(web_mode12_centre_level(i), 0.05, 4.0);
    field += exp(-sharp * 0.5 * dot(d, d) / (r * r));
  }
  float warm = 0.5 + 0.5 * clamp(-p.y / 2.6, -1.0, 1.0);  // the heat below
  vec3 liquid = back + web.scene_values[0].rgb * 0.12 * warm;
  float blob = smoothstep(0.28, 0.34, field);
  vec3 wax = mix(web.scene_values[0].rgb, web.scene_values[1].rgb, clamp(field - 0.3, 0.0, 1.0));
  wax *= 0.7 + 0.5 * clamp(field, 0.0, 2.0) + 0.3 * clamp(web_bass() * web_reactivity(), 0.0, 3.0);
  vec3 c = mix(liquid, wax, blob);
  c = mix(back * 0.5, c, inside) + vec3(0.6) * rim;
  return c;
}

WebSurface web_mode12(WebFragment f) {
  vec2 p = web_mode12_place(f.uv);
  float pattern = floor(web.scene_values[4].w + 0.5);
  vec3 c;
  if (pattern == 1.0)
    c = web_mode12_op_art(p);
  else if (pattern == 2.0)
    c = web_mode12_rays(p);
  else if (pattern == 3.0)
    c = web_mode12_cells(p);
  else if (pattern == 4.0)
    c = web_mode12_lava(p);
  else
    c = web_mode12_kaleidoscope(p);
  c *= 1.0 + 0.35 * clamp(web_pulse(), 0.0, 3.0);
  return WebSurface(max(c, vec3(0.0)), 1.0);
}

#endif  // KELVARO_FRAGMENT

#endif
