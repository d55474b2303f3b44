// Shading mode 13: the ten fly-through spaces, cast along a view ray per
// fragment of the quad that covers the view (web.glsl). scene_values[4].w
// picks the space (to the nearest whole value; out of range draws the
// first): 0 spheres, 1 lattice of bars, 2 twisted pillars, 3 fractal
// cathedral, 4 honeycomb, 5 between two waves, 6 interlaced rings, 7 nebula,
// 8 3D kaleidoscope, 9 interlaced tubes; scene_values[4].xyz are the
// space's own three parameters (README.md).
//
// The flight goes toward -z: scene_values[5].x is the distance flown (the
// animator's, decreasing without bound), folded here over a whole number of
// the space's own period so that it keeps its precision. The way bends with
// "virages" (scene_values[5].y): the traveller follows a winding path and
// the corridor spaces are laid along the same path, so it never meets a
// wall. "lumiere" (scene_values[5].z) is the headlight, the beat kick
// (scene_values[5].w) a flash and a swell, slots_a[0].x the smoothed bass,
// slots_a[0].y the slow drift that rolls the view.
//
// Raymarching takes a fixed number of steps and every count read here is
// bounded (pillars 3 to 12, levels 2 to 5, symmetries 2 to 8), so a stored
// value of any size draws in bounded time.
#ifndef KELVARO_WEB_MODE13_GLSL
#define KELVARO_WEB_MODE13_GLSL
#include "web_commun.glsl"
#include "web_bruit.glsl"
// Fragment programs only (they take screen-space derivatives).
#ifdef KELVARO_FRAGMENT

const float WEB13_PI = 3.14159265;
const float WEB13_FAR = 26.0;
// A whole number of turns over 240 scene units: the z frequencies of the
// spaces whose own period is WEB13_STEP are multiples of it, so folding
// the flight never shows a seam.
const float WEB13_Z = 0.02617994;
const float WEB13_STEP = 4.0;

// What a space needs while it is marched, read once per fragment.
struct Web13 {
  float space;  // 0 to 9
  vec3 own;     // the three own parameters, clamped to their ranges
  float bend;   // "virages"
  float kick;
  float level;
  float time;   // the scene clock, folded
  float fold;   // the path's period along z
};

// The three own parameters' ranges, by space.
const vec3 WEB13_LOW[10] = vec3[10](vec3(0.3, 1.5, 0.0), vec3(0.02, 1.0, 0.0), vec3(3.0, 0.0, 0.1), vec3(2.0, 0.5, 0.5),
                                    vec3(0.5, 0.1, 0.0), vec3(0.0, 0.6, 0.0), vec3(0.5, 0.03, 0.0), vec3(0.2, 0.5, 0.0),
                                    vec3(2.0, 0.5, 0.0), vec3(0.05, 0.5, 0.0));
const vec3 WEB13_HIGH[10] = vec3[10](vec3(1.5, 5.0, 1.0), vec3(0.3, 4.0, 2.0), vec3(12.0, 2.0, 0.8), vec3(5.0, 2.0, 1.5),
                                     vec3(2.0, 0.6, 2.0), vec3(2.0, 3.0, 1.0), vec3(1.0, 0.3, 2.0), vec3(2.0, 3.0, 2.0),
                                     vec3(8.0, 2.0, 2.0), vec3(0.4, 2.0, 2.0));

float web_mode13_box(vec3 p, vec3 b) {
  vec3 q = abs(p) - b;
  return length(max(q, 0.0)) + min(max(q.x, max(q.y, q.z)), 0.0);
}

mat2 web_mode13_rot(float a) {
  float c = cos(a), s = sin(a);
  return mat2(c, s, -s, c);
}

// The winding way: its offset from the z axis at depth z; whole turns over
// the fold, so folding the flight leaves it continuous.
vec2 web_mode13_path(float z, Web13 w) {
  float k = 2.0 * WEB13_PI / w.fold;
  return w.bend * vec2(1.3 * sin(k * 7.0 * z), 0.8 * sin(k * 5.0 * z + 1.3));
}

// Each space's period along z, in scene units: the flight is folded over a
// whole number of it.
float web_mode13_period(Web13 w) {
  if (w.space == 0.0) return w.own.y;                 // the spheres' spacing
  if (w.space == 1.0) return w.own.y;                 // the lattice's mesh
  if (w.space == 3.0) return 2.0 * 1.5 * w.own.y;     // the cathedral's bays
  if (w.space == 4.0) return 1.7320508 * w.own.x;     // the honeycomb's rows
  if (w.space == 6.0) return 4.4 * w.own.x;           // a pair of rings
  return WEB13_STEP;
}

float web_mode13_hash3(vec3 p) {
  p = fract(p * 0.1031);
  p += dot(p, p.zyx + 31.32);
  return fract((p.x + p.y) * p.z);
}

// The space's distance at a point in path coordinates (the corridor's axis
// is z); id gets a value that tells parts apart (for their colours).
float web_mode13_sdf(vec3 q, Web13 w, out float id) {
  id = 0.0;
  float s = w.space;
  if (s == 1.0) {
    // A lattice of bars along the three axes, the traveller in a cell's middle.
    float c = w.own.y;
    vec3 r = mod(q + 0.5 * c, c) - 0.5 * c;
    r = r.yzx;
    float rad = w.own.x * (1.0 + 0.25 * w.kick);
    vec3 a = abs(r) - 0.5 * c;
    float bx = length(a.yz), by = length(a.xz), bz = length(a.xy);
    id = bx < by && bx < bz ? 0.0 : (by < bz ? 1.0 : 2.0);
    return min(bx, min(by, bz)) - rad;
  }
  if (s == 2.0) {
    // Twisted pillars in a ring about the way, each a braid of three strands.
    float n = clamp(floor(w.own.x + 0.5), 3.0, 12.0);
    float twist = w.own.y;
    float r = length(q.xy);
    float a = atan(q.y, q.x) + twist * q.z * 0.35;
    float sector = 2.0 * WEB13_PI / n;
    float k = floor(a / sector + 0.5);
    a -= k * sector;
    vec2 local = vec2(r * cos(a) - 2.3, r * sin(a));
    float th = w.own.z * 0.9 * (1.0 + 0.15 * w.kick);
    float strands = atan(local.y, local.x) * 3.0 + q.z * (1.5 + 2.0 * twist);
    id = fract(k * 0.37);
    return (length(local) - th * (0.8 + 0.2 * sin(strands))) * 0.7;
  }
  if (s == 3.0) {
    // A cathedral of crossing vaults carved 2 to 5 levels deep (the
    // traveller in the nave, an axis of the first level's holes).
    float scale = 1.5 * w.own.y;
    vec3 p = q / scale + vec3(1.0, 1.0, 0.0);
    float hollow = w.own.z / 3.0;  // half the width of a level's crossing holes
    int levels = int(clamp(floor(w.own.x + 0.5), 2.0, 5.0));
    float d = -1e9;
    float m = 1.0;
    for (int i = 0; i < 5; ++i) {
      if (i >= levels) break;
      vec3 a = abs(mod(p * m, 2.0) - 1.0);
      // Empty inside the three square holes that cross this level's cells.
      float c = (hollow - min(max(a.x, a.y), min(max(a.y, a.z), max(a.z, a.x)))) / m;
      m *= 3.0;
      if (c > d) {
        d = c;
        id = float(i);
      }
    }
    return d * scale;
  }
  if (s == 4.0) {
    // Honeycomb floor and ceiling: hexagonal cells whose walls rise and
    // fall in waves.
    float size = w.own.x;
    float y = q.y;
    vec2 h = vec2(q.x, q.z) / size;
    vec2 g = vec2(1.0, 1.7320508);
    vec2 a = mod(h, g) - 0.5 * g;
    vec2 b = mod(h - 0.5 * g, g) - 0.5 * g;
    vec2 cell = dot(a, a) < dot(b, b) ? a : b;
    vec2 ac = abs(cell);
    float hex = 0.5 - max(dot(ac, vec2(0.5, 0.8660254)), ac.x);  // to the cell's edge
    float wall = (hex - 0.5 * w.own.y * 0.5) * size;
    vec2 centre = h - cell;
    float wave = w.own.z * 0.6 * sin(centre.x * 0.9 + centre.y * 0.9068997 + w.time * 1.3);  // 4 rows a wave
    float height = 0.9 + 0.35 * wave + 0.3 * w.level;
    float plane = 1.9 - abs(y);
    id = fract(dot(centre, vec2(0.31, 0.17)));
    return min(max(wall, plane - height), plane) * 0.8;
  }
  if (s == 5.0) {
    // Between two waves: a floor and a ceiling, each a swell.
    float gap = w.own.y;
    float amp = w.own.x * (0.45 + 0.25 * w.level);
    float t = w.time;
    float lo = -gap - amp * (sin(q.x * 0.7 + q.z * WEB13_Z * 18.0 + t) * 0.6 +
                             sin(q.z * WEB13_Z * 34.0 - q.x * 0.35 - 0.7 * t) * 0.4);
    float hi = gap + amp * (sin(q.x * 0.55 - q.z * WEB13_Z * 20.0 + 0.8 * t) * 0.6 +
                            sin(q.z * WEB13_Z * 30.0 + q.x * 0.45 + t) * 0.4);
    id = q.y < 0.0 ? 0.0 : 1.0;
    return min(q.y - lo, hi - q.y) * 0.6;
  }
  if (s == 6.0) {
    // Interlaced rings: pairs of tilted rings linked along the way, turning.
    float big = 2.2 * w.own.x;
    float th = w.own.y * (1.0 + 0.3 * w.kick);
    float pitch = 2.2 * w.own.x;
    float cell = 2.0 * pitch;
    float k = floor(q.z / cell + 0.5);
    vec3 p = q;
    p.z -= k * cell;
    float spin = w.own.z * w.time * 0.6;
    p.xy = web_mode13_rot(spin) * p.xy;
    vec3 p1 = p;
    p1.yz = web_mode13_rot(0.5) * p1.yz;
    float r1 = length(vec2(length(p1.xy) - big, p1.z)) - th;
    vec3 p2 = p - vec3(0.0, 0.0, pitch);
    p2.xz = web_mode13_rot(0.5) * p2.xz;
    float r2 = length(vec2(length(p2.xy) - big, p2.z)) - th;
    vec3 p3 = p + vec3(0.0, 0.0, pitch);
    p3.xz = web_mode13_rot(0.5) * p3.xz;
    float r3 = length(vec2(length(p3.xy) - big, p3.z)) - th;
    float r23 = min(r2, r3);
    id = r1 < r23 ? 0.0 : 1.0;
    return min(r1, r23) * 0.8;
  }
  if (s == 8.0) {
    // A 3D kaleidoscope: the space mirrored 2 to 8 times about the way,
    // then folded into facets, an open core for the traveller.
    float n = clamp(floor(w.own.x + 0.5), 2.0, 8.0);
    float cx = w.own.y;
    float r = length(q.xy);
    float a = atan(q.y, q.x) + w.own.z * w.time * 0.4;
    float sector = WEB13_PI / n;
    a = mod(a, 2.0 * sector);
    a = abs(a - sector);
    vec3 p = vec3(r * cos(a), r * sin(a), mod(q.z, 4.0) - 2.0);
    p.x -= 2.4;
    float d = 1e9;
    float m = 1.0;
    for (int i = 0; i < 3; ++i) {
      p = abs(p) - vec3(0.55, 0.35, 0.6) * cx;
      p.xy = web_mode13_rot(0.6 + 0.25 * float(i)) * p.xy;
      p.yz = web_mode13_rot(0.4 * cx) * p.yz;
      d = min(d, web_mode13_box(p, vec3(0.22, 0.12, 0.3) * (1.0 + 0.2 * w.kick)) / m);
      p *= 1.3;
      m *= 1.3;
    }
    id = fract(r * 0.3);
    return max(d, 1.1 - r);
  }
  if (s == 9.0) {
    // Interlaced tubes: tubes braided about the way, more with density.
    int n = int(clamp(floor(1.5 + 2.5 * w.own.y), 2.0, 7.0));
    float th = w.own.x * (1.0 + 0.2 * w.kick);
    float best = 1e9;
    for (int i = 0; i < 7; ++i) {
      if (i >= n) break;
      float phase = 2.0 * WEB13_PI * float(i) / float(n);
      float turn = phase + q.z * WEB13_Z * 15.0;
      float rad = 1.7 + 0.55 * sin(q.z * WEB13_Z * 30.0 + 2.0 * phase);
      vec2 c = rad * vec2(cos(turn), sin(turn));
      float d = length(q.xy - c) - th;
      if (d < best) {
        best = d;
        id = float(i);
      }
    }
    return best * 0.7;
  }
  // 0 and any other: spheres on a lattice, the traveller between their rows.
  float c = w.own.y;
  vec3 cellp = floor(q / c);
  vec3 r = mod(q, c) - 0.5 * c;
  float rad = 0.25 * c * w.own.x / 1.5 * (1.0 + 0.15 * w.kick) + 0.1 * w.own.x;
  id = web_mode13_hash3(vec3(cellp.xy, mod(cellp.z, 4.0)));
  return length(r) - min(rad, 0.4 * c);
}

// The nebula: a glowing cloud marched through with stars behind it.
vec3 web_mode13_nebula(vec3 o, vec3 d, Web13 w, vec3 back) {
  float density = w.own.x, contrast = w.own.y, stars = w.own.z;
  vec3 acc = vec3(0.0);
  float trans = 1.0;
  float t = 0.2;
  for (int i = 0; i < 40; ++i) {
    vec3 p = o + d * t;
    vec3 q = p * 0.55;
    float g = sin(q.x * 1.3 + sin(p.z * WEB13_Z * 15.0 + w.time * 0.2)) * sin(q.y * 1.1 + sin(q.x * 0.9)) *
              sin(p.z * WEB13_Z * 17.0 + sin(q.y * 1.2 - w.time * 0.15));
    float g2 = sin(q.x * 2.9 - p.z * WEB13_Z * 36.0) * sin(q.y * 3.1 + p.z * WEB13_Z * 48.0) * 0.35;
    float raw = smoothstep(0.5, 1.0, 0.5 + 0.5 * (g + g2));
    float v = pow(raw, contrast) * density * 0.05;
    vec3 tint = mix(web.scene_values[1].rgb, web.scene_values[0].rgb, clamp(raw + 0.8 * g2, 0.0, 1.0));
    acc += trans * v * tint * (1.0 + 0.6 * w.level + 1.2 * w.kick);
    trans *= exp(-v * 1.5);
    t += 0.55;
  }
  // Stars far behind the cloud.
  vec3 cell = floor(d * 110.0);
  float star = step(0.993 - 0.003 * stars, web_mode13_hash3(cell));
  vec3 sky = back + vec3(star) * stars * 1.5;
  return sky * trans + acc;
}

WebSurface web_mode13(WebFragment f) {
  Web13 w;
  w.space = floor(web.scene_values[4].w + 0.5);
  if (!(w.space >= 0.0 && w.space <= 9.0)) w.space = 0.0;
  // Each space's ranges (its catalogue's): what is read here stays in them.
  int at = int(w.space);
  w.own = clamp(web.scene_values[4].xyz, WEB13_LOW[at], WEB13_HIGH[at]);
  w.bend = clamp(web.scene_values[5].y, 0.0, 2.0);
  float light = clamp(web.scene_values[5].z, 0.3, 2.0);
  w.kick = clamp(web.scene_values[5].w, 0.0, 1.0);
  w.level = clamp(web.slots_a[0].x, 0.0, 4.0);
  float drift = mod(web.slots_a[0].y, 6283.1853);
  w.time = mod(web.frame.x, 6283.1853);
  float period = max(web_mode13_period(w), 0.5);
  w.fold = period * 4.0 * max(1.0, floor(60.0 / period));

  // The traveller on the way, looking along it.
  float z0 = mod(web.scene_values[5].x, w.fold);
  vec3 o = vec3(web_mode13_path(z0, w), z0);
  vec3 ahead = vec3(web_mode13_path(z0 - 1.5, w), z0 - 1.5) - o;
  vec3 fwd = normalize(ahead);
  vec3 right = normalize(cross(fwd, vec3(0.0, 1.0, 0.0)));
  vec3 up = cross(right, fwd);
  vec3 v = web_view_ray(f.uv);
  v.xy = web_mode13_rot(0.35 * sin(drift * 3.0) + 0.15 * w.bend * (ahead.x / 1.5)) * v.xy;
  vec3 d = normalize(right * v.x + up * v.y - fwd * v.z);
  vec3 back = web.scene_values[2].rgb;

  if (w.space == 7.0) {
    vec3 c = web_mode13_nebula(o, d, w, back) * light;
    return WebSurface(max(c, vec3(0.0)), 1.0);
  }

  bool wire = w.space == 5.0 && w.own.z >= 0.5;
  float t = 0.05, id = 0.0, glow = 0.0;
  bool hit = false;
  vec3 p = o;
  float dist = 1e9;
  for (int i = 0; i < 72; ++i) {
    p = o + d * t;
    vec3 q = vec3(p.xy - web_mode13_path(p.z, w), p.z);
    dist = web_mode13_sdf(q, w, id);
    glow += exp(-abs(dist) * 10.0) * 0.02;
    if (dist < 0.002 * t) {
      hit = true;
      break;
    }
    t += max(dist, 0.01);
    if (t > WEB13_FAR) break;
  }
  // A ray that grazed a surface until its steps ran out is taken as
  // touching it, rather than showing a seam of background.
  if (!hit && t <= WEB13_FAR && dist < 0.03 * t) hit = true;
  vec3 c = back;
  float fogged = smoothstep(0.3 * WEB13_FAR, WEB13_FAR, t);
  if (hit) {
    vec3 q = vec3(p.xy - web_mode13_path(p.z, w), p.z);
    // The normal from four taps of one loop (one copy of the space).
    vec3 n = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
      vec3 e = 0.5773 * (2.0 * vec3(float(((i + 3) >> 1) & 1), float((i >> 1) & 1), float(i & 1)) - 1.0);
      float unused;
      n += e * web_mode13_sdf(q + e * 0.003 * max(t, 1.0), w, unused);
    }
    n = dot(n, n) > 1e-20 ? normalize(n) : -d;
    float diffuse = max(dot(n, -d), 0.0);
    float rim = pow(1.0 - diffuse, 3.0);
    float fall = 1.0 / (1.0 + 0.025 * t * t);
    float bands = 0.5 + 0.5 * sin(p.z * 1.3 + id * 6.2831);
    vec3 base = mix(web.scene_values[0].rgb, web.scene_values[1].rgb, clamp(0.25 * bands + 0.75 * fract(id), 0.0, 1.0));
    float sound = clamp(web_band(int(clamp(t * 2.4, 0.0, 63.0))) * web_reactivity(), 0.0, 4.0);
    c = base * light * (0.1 + 1.2 * diffuse * fall);
    c += web.scene_values[1].rgb * rim * fall * (0.2 + 0.8 * sound);
    if (w.space == 0.0) {
      // Reflections: the ray bounced off the sphere picks up the sky's bands.
      vec3 r = reflect(d, n);
      float sky = 0.5 + 0.5 * sin(r.y * 6.0 + r.x * 3.0 + w.time);
      c += w.own.z * (0.25 + 0.75 * rim) * mix(web.scene_values[0].rgb, vec3(1.0), sky) * 0.8 * light;
    } else if (w.space == 1.0) {
      c += web.scene_values[1].rgb * glow * w.own.z * 2.0;
    } else if (w.space == 5.0 && wire) {
      vec2 grid = abs(fract(q.xz * 1.5) - 0.5);
      float line = 1.0 - smoothstep(0.0, 0.06 + 0.01 * t, min(grid.x, grid.y));
      c = mix(back, web.scene_values[0].rgb * light * 1.6 * fall + web.scene_values[1].rgb * sound * 0.5, line);
    } else if (w.space == 9.0) {
      float spark = pow(0.5 + 0.5 * sin(q.z * WEB13_Z * 120.0 - w.time * 6.0 + id * 2.1), 24.0);
      c += vec3(1.0) * spark * w.own.z * 1.5 * fall;
    } else if (w.space == 3.0) {
      c *= 0.6 + 0.25 * float(id + 1.0);
    }
    c = mix(c, back, fogged);
  }
  if (w.space != 5.0 || !wire) c += web.scene_values[1].rgb * glow * 0.25 * w.level;
  c *= 1.0 + 0.6 * w.kick + 0.3 * clamp(web_pulse(), 0.0, 3.0);
  return WebSurface(max(c, vec3(0.0)), 1.0);
}

#endif  // KELVARO_FRAGMENT

#endif
