// Kinds of the "Espace" category: warps (vec2 k(vec2 p, Slot s), the point
// the picture is read at) and sampling kinds (vec4 k(vec4 c, vec2 p, Slot s)).

// `kaleidoscope`: segments mirrored around the centre, turning.
vec2 k_kaleidoscope(vec2 p, Slot s) {
  float n = float(count_in(s.p1, 2, 16));
  vec2 q = to_c(p) / clamp(s.p3, 0.3, 3.0);
  float seg = TAU / n;
  float a = atan(q.y, q.x) + s.ph.y * TAU;
  a = mod(a, seg);
  a = abs(a - seg * 0.5);
  vec2 k = from_c(vec2(cos(a), sin(a)) * length(q));
  return mix(p, k, amount(s.p0));
}

// `miroir`: the left half over the right, the top over the bottom, or both.
vec2 k_miroir(vec2 p, Slot s) {
  if (!on(s.p0)) return p;
  int m = choice(s.p1, 3);
  if (m != 1 && p.x > 0.5) p.x = 1.0 - p.x;
  if (m != 0 && p.y < 0.5) p.y = 1.0 - p.y;
  return p;
}

// `retourner`: the whole picture flipped.
vec2 k_retourner(vec2 p, Slot s) {
  if (!on(s.p0)) return p;
  int m = choice(s.p1, 3);
  if (m != 1) p.x = 1.0 - p.x;
  if (m != 0) p.y = 1.0 - p.y;
  return p;
}

// `zoom`: 0 leaves the size, 1 doubles it, around a centre (cy up).
vec2 k_zoom(vec2 p, Slot s) {
  float scale = max(1.0 + clamp(s.p0, -0.95, 20.0), 0.05);
  vec2 centre = vec2(0.5 + clamp(s.p1, -0.5, 0.5), 0.5 + clamp(s.p2, -0.5, 0.5));
  return centre + (p - centre) / scale;
}

// `rotation`: an angle plus a turning speed.
vec2 k_rotation(vec2 p, Slot s) { return from_c(rot(to_c(p), -(s.p0 + s.ph.x))); }

// `pixels`: big square pixels, `taille` of them in the height.
vec2 k_pixels(vec2 p, Slot s) {
  float n = mix(view_px().y, clamp(s.p1, 8.0, 240.0), amount(s.p0));
  vec2 cells = vec2(n * asp(), n);
  return (floor(p * cells) + 0.5) / cells;
}

// `ondulation`: ripples as through water.
vec2 k_ondulation(vec2 p, Slot s) {
  float f = clamp(s.p1, 1.0, 40.0);
  float t = s.ph.y * TAU;
  vec2 q = to_c(p);
  vec2 d = vec2(sin(q.y * f + t), cos(q.x * f * 0.8 + t * 1.1));
  return p + d * clamp(s.p0, 0.0, 30.0) * 0.008;
}

// `fisheye`: the centre bulges (negative: pinched).
vec2 k_fisheye(vec2 p, Slot s) {
  vec2 q = to_c(p);
  float r = length(q) / (0.5 * length(vec2(asp(), 1.0)));
  float k = max(1.0 + clamp(s.p0, -0.8, 20.0) * (1.0 - min(r * r, 1.0)), 0.05);
  return from_c(q / k);
}

// `planete`: the picture rolled into a little planet, the ground at its centre.
vec2 k_planete(vec2 p, Slot s) {
  vec2 q = to_c(p) / clamp(s.p2, 0.3, 3.0);
  float a = atan(q.y, q.x);
  vec2 w = vec2(fract(a / TAU + 0.25 + s.ph.x), clamp(length(q) * 1.6, 0.0, 1.0));
  return mix(p, w, amount(s.p0));
}

// `abyme`: the picture inside itself, diving at its speed.
vec2 k_abyme(vec2 p, Slot s) {
  float t = clamp(s.p1, 0.2, 0.9);
  vec2 q = to_c(p);
  float m = max(max(abs(q.x) / asp(), abs(q.y)) * 2.0, 1e-6);
  float z = fract(s.ph.y);
  float f = floor(log(m) / log(t) + z);
  vec2 w = from_c(q * pow(t, z - f));
  return mix(p, w, amount(s.p0));
}

// `ecran_partage`: copies in a grid (2, 3, 4, 9, or changing on the beat).
vec4 k_ecran_partage(vec4 c, vec2 p, Slot s) {
  if (!on(s.p0)) return c;
  int g = choice(s.p1, 5);
  if (g == 4) g = int(mod(floor(fx_beat), 4.0));
  vec2 grid = g == 0 ? vec2(2, 1) : g == 1 ? vec2(3, 1) : g == 2 ? vec2(2, 2) : vec2(3, 3);
  float gap = clamp(s.p2, 0.0, 0.08);
  vec2 local = fract(p * grid);
  vec2 m = gap * grid * vec2(1.0 / asp(), 1.0);
  if (any(lessThan(local, m)) || any(greaterThan(local, 1.0 - m))) return vec4(0.0, 0.0, 0.0, c.a);
  return src((local - m) / max(1.0 - 2.0 * m, vec2(0.05)));
}

// `prisme`: shifted copies in a fan, each its own colour.
vec4 k_prisme(vec4 c, vec2 p, Slot s) {
  int n = count_in(s.p1, 2, 8);
  vec2 dir = rot(vec2(1.0, 0.0), s.p3) * clamp(s.p2, 0.0, 0.5) * vec2(1.0 / asp(), 1.0);
  vec3 sum = vec3(0.0), weight = vec3(0.0);
  for (int i = 0; i < 8; ++i) {
    if (i >= n) break;
    float t = float(i) / float(n - 1) - 0.5;
    vec3 tint = hue_rgb(float(i) / float(n)) + 0.15;
    sum += src(p + dir * t * 2.0).rgb * tint;
    weight += tint;
  }
  return vec4(mix(c.rgb, sum / weight, amount(s.p0)), c.a);
}

// Nearest cell point of a jittered grid: (point, distance to it, distance to
// the border with the next cell). The cells are ranked by squared
// distance, without branches; the two nearest are the only square roots.
vec4 voronoi(vec2 q) {
  vec2 i = floor(q), f = fract(q);
  float d1 = 64.0, d2 = 64.0;
  vec2 best = vec2(0.0);
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x) {
      vec2 o = vec2(x, y);
      vec2 pt = o + hash22(i + o) * 0.8 + 0.1;
      vec2 e = pt - f;
      float d = dot(e, e);
      bool nearer = d < d1;
      d2 = nearer ? d1 : min(d, d2);
      d1 = nearer ? d : d1;
      best = nearer ? i + pt : best;
    }
  d1 = sqrt(d1);
  return vec4(best, d1, (sqrt(d2) - d1) * 0.5);
}

// `verre_brise`: shards that each shift the picture, with bright cracks.
// A shard moves its piece of the picture as a whole: it is read at the
// nearest texel (a filtered read costs four and would only soften it).
vec4 k_verre_brise(vec4 c, vec2 p, Slot s) {
  float n = clamp(s.p1, 2.0, 20.0);
  vec2 q = to_c(p) * n;
  vec4 v = voronoi(q);
  vec2 off = (hash22(floor(v.xy * 7.0)) - 0.5) * clamp(s.p2, 0.0, 0.5);
  vec4 r = texture(picture, mirror_uv(p + off));
  r.rgb = encoded(r.rgb);
  float crack = 1.0 - smoothstep(0.0, 0.04, v.w);
  r.rgb = mix(r.rgb, vec3(1.0), crack * clamp(s.p3, 0.0, 1.0) * 0.8);
  r.rgb *= 0.9 + 0.2 * hash12(floor(v.xy * 7.0));
  return vec4(mix(c.rgb, r.rgb, amount(s.p0)), c.a);
}

// `verre_cannele`: seen through slats of glass.
vec4 k_verre_cannele(vec4 c, vec2 p, Slot s) {
  float n = clamp(s.p1, 4.0, 80.0);
  bool horizontal = choice(s.p3, 2) == 1;
  float x = horizontal ? p.y : p.x;
  float f = fract(x * n) - 0.5;
  vec2 off = (horizontal ? vec2(0.0, 1.0) : vec2(1.0, 0.0)) * f * clamp(s.p2, 0.0, 0.5);
  vec4 r = src(p + off);
  r.rgb *= 0.92 + 0.16 * (0.5 - abs(f));
  return vec4(mix(c.rgb, r.rgb, amount(s.p0)), c.a);
}

// Centre of the hexagon a point (square units) lies in, hexagons of height 1.
vec2 hex_centre(vec2 q) {
  const vec2 r = vec2(1.0, 1.7320508);
  vec2 a = (floor(q / r) + 0.5) * r;
  vec2 b = (floor((q - r * 0.5) / r) + 0.5) * r + r * 0.5;
  return dot(q - a, q - a) < dot(q - b, q - b) ? a : b;
}

// `hexagones`: a hexagon mosaic, `taille` of them in the height.
vec4 k_hexagones(vec4 c, vec2 p, Slot s) {
  if (!on(s.p0)) return c;
  float n = clamp(s.p1, 2.0, 60.0) * 1.7320508;
  vec2 h = hex_centre(to_c(p) * n);
  return src(from_c(h / n));
}

// `low_poly`: flat triangles, `taille` of them in the height.
vec2 k_low_poly(vec2 p, Slot s) {
  if (!on(s.p0)) return p;
  float n = clamp(s.p1, 2.0, 40.0);
  vec2 q = to_c(p) * n;
  vec2 i = floor(q), f = fract(q);
  vec2 corner = f.x > f.y ? vec2(2.0, 1.0) / 3.0 : vec2(1.0, 2.0) / 3.0;
  return from_c((i + corner) / n);
}

// `gouttes`: rings of drops falling on water.
vec2 k_gouttes(vec2 p, Slot s) {
  int n = count_in(s.p1, 1, 8);
  float size = clamp(s.p2, 0.05, 0.8);
  vec2 q = to_c(p);
  vec2 off = vec2(0.0);
  for (int i = 0; i < 8; ++i) {
    if (i >= n) break;
    float t = s.ph.z + float(i) / float(n);
    float cycle = floor(t), age = fract(t);
    vec2 centre = (hash22(vec2(cycle, float(i))) - 0.5) * vec2(asp(), 1.0) * 0.9;
    vec2 d = q - centre;
    float dist = length(d);
    float w = (dist - age * size) * 40.0;
    off += d * (fx_sin(w) / max(dist, 1e-4)) * exp(-w * w * 0.05) * (1.0 - age) * 0.015;
  }
  return from_c(q + off * amount(s.p0));
}

// `mirage`: trembling as in the heat, stronger low in the picture.
vec2 k_mirage(vec2 p, Slot s) {
  float e = clamp(s.p1, 5.0, 60.0);
  float t = s.ph.y * TAU;
  float k = amount(s.p0) * (1.2 - p.y);
  p.x += sin(p.y * e + t) * 0.004 * k + (vnoise(vec2(p.y * e, s.ph.y * 3.0)) - 0.5) * 0.006 * k;
  p.y += sin(p.x * e * 0.5 + t * 0.7) * 0.002 * k;
  return p;
}

// `etirement`: one band of the picture stretched over all of it.
vec2 k_etirement(vec2 p, Slot s) {
  if (!on(s.p0)) return p;
  float pos = clamp(s.p1, 0.0, 1.0), w = clamp(s.p2, 0.0, 1.0);
  if (choice(s.p3, 2) == 0) p.x = pos + (p.x - 0.5) * w;
  else p.y = pos + (p.y - 0.5) * w;
  return p;
}

// `perspective`: the picture tilted in depth around a vertical or
// horizontal axis.
vec2 k_perspective(vec2 p, Slot s) {
  float a = clamp(s.p0, -1.0, 1.0) * 0.7;
  vec2 q = p - 0.5;
  bool horizontal = choice(s.p1, 2) == 1;
  float w = 1.0 - (horizontal ? q.y : q.x) * a;
  return q / max(w, 0.1) * (1.0 + abs(a) * 0.25) + 0.5;
}

// `tunnel`: the picture on the walls of a tunnel one moves through.
vec4 k_tunnel(vec4 c, vec2 p, Slot s) {
  vec2 q = to_c(p);
  float r = max(length(q), 1e-3);
  vec2 w = vec2(fx_atan2(q.y, q.x) / TAU + s.ph.y, 0.25 / r + s.ph.x);
  vec4 t = src(w * vec2(2.0, 1.0));  // src folds the walls back into the picture
  t.rgb *= min(r * 3.0, 1.0);
  return vec4(mix(c.rgb, t.rgb, amount(s.p0)), c.a);
}

// `boule_cristal`: the picture reflected upside down in a sphere.
vec4 k_boule_cristal(vec4 c, vec2 p, Slot s) {
  if (!on(s.p0)) return c;
  float radius = clamp(s.p1, 0.05, 0.6);
  vec2 q = to_c(p) / radius;
  float r = length(q);
  if (r >= 1.0) return vec4(c.rgb * (1.0 - clamp(s.p3, 0.0, 1.0) * 0.8), c.a);
  float z = sqrt(1.0 - r * r);
  vec2 w = from_c(-q * radius * (1.0 + clamp(s.p2, 0.0, 3.0) * (1.0 - z)));
  vec3 b = src(w).rgb;
  b += pow(max(dot(normalize(vec3(q, z)), normalize(vec3(-0.4, 0.5, 0.8))), 0.0), 24.0) * 0.6;
  b *= 0.75 + 0.25 * z;
  return vec4(clamp(b, 0.0, 1.0), c.a);
}

// `damier`: every other square mirrored, swapping on the beat if asked.
vec2 k_damier(vec2 p, Slot s) {
  if (!on(s.p0)) return p;
  float n = clamp(s.p1, 1.0, 20.0);
  vec2 cells = vec2(n * asp(), n);
  vec2 i = floor(p * cells), f = fract(p * cells);
  float odd = mod(i.x + i.y, 2.0);
  if (choice(s.p3, 2) == 1) odd = mod(odd + floor(fx_beat), 2.0);
  if (odd < 0.5) return p;
  int m = choice(s.p2, 3);
  if (m != 1) f.x = 1.0 - f.x;
  if (m != 0) f.y = 1.0 - f.y;
  return (i + f) / cells;
}

// `puzzle`: tiles shuffled on the beat that fall back into place.
vec2 k_puzzle(vec2 p, Slot s) {
  float n = clamp(s.p1, 2.0, 12.0);
  int r = choice(s.p3, 3);
  float per = r == 0 ? 1.0 : r == 1 ? 2.0 : 4.0;
  float period = floor(fx_beat / per), f = beat_phase(per);
  vec2 cells = vec2(floor(n * asp() + 0.5), floor(n));
  vec2 i = floor(p * cells), local = fract(p * cells);
  float left = clamp(s.p2, 0.0, 1.0) * (1.0 - smoothstep(0.0, 0.8, f)) * amount(s.p0);
  if (hash12(i + period * 13.0) >= left) return p;
  vec2 other = floor(hash22(i * 1.7 + period) * cells);
  return (other + local) / cells;
}

// `clones`: smaller copies in cascade, the last on top. Copy i (1 to
// n - 1) has the scale e^i; the last copy the point falls in wins. The
// loop runs up to the count and stops there (a software renderer runs a
// skipped iteration's work all the same).
vec2 k_clones(vec2 p, Slot s) {
  if (!on(s.p0)) return p;
  int n = count_in(s.p1, 2, 8);
  float e = clamp(s.p2, 0.3, 0.95);
  vec2 step_ = vec2(clamp(s.p3, -0.5, 0.5), clamp(s.p4, -0.5, 0.5));
  vec2 r = p;
  float scale = 1.0;
  for (int i = 1; i < 8; ++i) {
    if (i >= n) break;
    scale *= e;
    vec2 centre = 0.5 + step_ * float(i) / float(n - 1);
    vec2 local = (p - centre) / scale + 0.5;
    if (all(greaterThanEqual(local, vec2(0.0))) && all(lessThanEqual(local, vec2(1.0)))) r = local;
  }
  return r;
}

// `gouttes_vitre`: drops running down a window pane.
vec2 k_gouttes_vitre(vec2 p, Slot s) {
  float cols = clamp(s.p1, 3.0, 40.0);
  float size = clamp(s.p2, 0.01, 0.08);
  vec2 q = vec2(p.x * asp(), p.y);
  float w = asp() / cols;
  float col = floor(q.x / w);
  float x0 = (col + 0.5) * w;
  float speed = 0.4 + hash11(col) * 0.8;
  float y0 = 1.0 + size - fract(hash11(col + 3.1) + s.ph.z * speed) * (1.0 + 2.0 * size);
  vec2 d = vec2(q.x - x0, (q.y - y0) * 0.8);
  float r = length(d);
  // Small drops that stay, on a finer grid.
  vec2 g = q * cols * 1.5;
  vec2 gi = floor(g), gf = fract(g) - 0.5;
  vec2 still = vec2(0.0);
  if (hash12(gi) > 0.7 && length(gf) < 0.25) still = -gf * 0.02;
  vec2 off = r < size ? -d / size * size * 1.5 : still;
  return p + off / vec2(asp(), 1.0) * amount(s.p0);
}

// `liquide`: the picture flows like a fluid.
vec2 k_liquide(vec2 p, Slot s) {
  float e = clamp(s.p1, 0.5, 10.0);
  vec2 q = to_c(p) * e;
  float t = s.ph.y;
  vec2 d = vec2(vnoise(q + vec2(t, 0.0)), vnoise(q + vec2(5.2, 1.3 - t))) - 0.5;
  return p + d * 0.06 * clamp(s.p0, 0.0, 3.0);
}
