// Kinds of the "Texture" category. Sizes in pixels are the view's pixels;
// heavy kinds read at most a few dozen taps whatever their values.

// `aberration`: red and blue pushed towards the edges.
vec2 k_aberration(vec2 p, Slot s) {
  split += (p - 0.5) * clamp(s.p0, 0.0, 5.0) * 0.02;
  return p;
}

// `vignette`: darker edges.
vec4 k_vignette(vec4 c, vec2 p, Slot s) {
  float r = length(to_c(p)) / (0.5 * length(vec2(asp(), 1.0)));
  float start = clamp(s.p1, 0.0, 1.0);
  float d = smoothstep(start, start + clamp(s.p2, 0.05, 1.5), r);
  return vec4(c.rgb * (1.0 - clamp(clamp(s.p0, 0.0, 2.0) * d, 0.0, 1.0)), c.a);
}

// `lignes`: scan lines of an old screen, scrolling.
vec4 k_lignes(vec4 c, vec2 p, Slot s) {
  float n = clamp(s.p1, 50.0, 800.0);
  float l = 0.5 + 0.5 * sin((p.y * n + s.ph.y) * TAU);
  return vec4(c.rgb * (1.0 - amount(s.p0) * 0.8 * l), c.a);
}

// `grain`: film grain, new every frame of 1/24 s.
vec4 k_grain(vec4 c, vec2 p, Slot s) {
  vec2 cell = floor(p * view_px() / clamp(s.p1, 1.0, 4.0));
  float seed = floor(fx_time * 24.0);
  float g = hash12(cell + seed * 1.37) - 0.5;
  vec3 col = vec3(hash12(cell + seed + 11.0), hash12(cell + seed + 23.0), hash12(cell + seed + 37.0)) - 0.5;
  vec3 n = mix(vec3(g), col, clamp(s.p2, 0.0, 1.0));
  return vec4(clamp(c.rgb + n * clamp(s.p0, 0.0, 2.0) * 0.3, 0.0, 1.0), c.a);
}

// `crt`: a curved old screen with its pixel mask and glow.
vec4 k_crt(vec4 c, vec2 p, Slot s) {
  vec2 q = p - 0.5;
  q *= 1.0 + clamp(s.p1, 0.0, 1.0) * 0.35 * dot(q, q) * 2.0;
  vec2 w = q + 0.5;
  vec3 r = src(w).rgb;
  if (any(lessThan(w, vec2(0.0))) || any(greaterThan(w, vec2(1.0)))) r = vec3(0.0);
  float col = mod(floor(p.x * view_px().x), 3.0);
  vec3 mask = col < 1.0 ? vec3(1.0, 0.6, 0.6) : col < 2.0 ? vec3(0.6, 1.0, 0.6) : vec3(0.6, 0.6, 1.0);
  r *= mix(vec3(1.0), mask, clamp(s.p2, 0.0, 1.0));
  r *= 0.85 + 0.15 * sin(p.y * view_px().y * PI);
  r += clamp(s.p3, 0.0, 1.0) * 0.35 * r * r;
  return vec4(mix(c.rgb, clamp(r, 0.0, 1.0), amount(s.p0)), c.a);
}

// The view's pixel grid cut into cells of `size` pixels: the cell's centre in
// uv and the position inside it (0..1, v up).
vec2 cell_centre(vec2 p, float size, out vec2 inside) {
  vec2 px = p * view_px() / size;
  inside = fract(px);
  return (floor(px) + 0.5) * size / view_px();
}

// `ascii`: the picture drawn in characters, darker ones as lighter glyphs.
vec4 k_ascii(vec4 c, vec2 p, Slot s) {
  vec2 inside;
  vec2 centre = cell_centre(p, clamp(s.p1, 4.0, 32.0), inside);
  vec3 cell = src(centre).rgb;
  int level = clamp(int(luma(cell) * 10.0), 0, 9);
  ivec2 bit = ivec2(floor(inside.x * 6.0), 5 - int(floor(inside.y * 6.0)));
  bool lit = glyph_bit(G_SPACE + level, bit - ivec2(0, 1));
  int m = choice(s.p2, 3);
  vec3 ink = m == 0 ? cell / max(max(cell.r, max(cell.g, cell.b)), 0.2) : m == 1 ? vec3(0.2, 1.0, 0.3) : vec3(1.0);
  vec3 r = lit ? clamp(ink, 0.0, 1.0) : vec3(0.0);
  return vec4(mix(c.rgb, r, amount(s.p0)), c.a);
}

float bayer4(vec2 px) {
  ivec2 i = ivec2(mod(px, 4.0));
  const float m[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
  return (m[i.y * 4 + i.x] + 0.5) / 16.0;
}

// `tramage`: ordered dither in one bit or a retro palette.
vec4 k_tramage(vec4 c, vec2 p, Slot s) {
  float size = clamp(s.p1, 1.0, 8.0);
  vec2 inside;
  vec2 centre = cell_centre(p, size, inside);
  vec3 v = src(centre).rgb;
  float t = bayer4(floor(p * view_px() / size)) - 0.5;
  int pal = choice(s.p2, 3);
  vec3 r;
  if (pal == 0) {
    r = vec3(step(0.5, luma(v) + t * 0.9));
  } else if (pal == 1) {
    float l = clamp(luma(v) + t * 0.33, 0.0, 0.999);
    int i = int(l * 4.0);
    r = i == 0 ? vec3(0.06, 0.22, 0.06) : i == 1 ? vec3(0.19, 0.38, 0.19) : i == 2 ? vec3(0.55, 0.67, 0.06)
                                                                                   : vec3(0.61, 0.74, 0.06);
  } else {
    vec3 pals[4] = vec3[4](vec3(0.0), vec3(0.33, 1.0, 1.0), vec3(1.0, 0.33, 1.0), vec3(1.0));
    vec3 w = clamp(v + t * 0.5, 0.0, 1.0);
    float best = 9.0;
    r = pals[0];
    for (int i = 0; i < 4; ++i) {
      float d = distance(w, pals[i]);
      if (d < best) {
        best = d;
        r = pals[i];
      }
    }
  }
  return vec4(mix(c.rgb, r, amount(s.p0)), c.a);
}

// `vieux_film`: sepia, scratches, dust, flicker and a jumping frame.
vec4 k_vieux_film(vec4 c, vec2 p, Slot s) {
  float frame = floor(fx_time * 18.0);
  vec2 q = p;
  q.y += (hash11(frame) - 0.5) * 0.02 * clamp(s.p3, 0.0, 1.0);
  q.x += (hash11(frame + 5.0) - 0.5) * 0.005 * clamp(s.p3, 0.0, 1.0);
  vec3 r = src(q).rgb;
  float l = luma(r);
  r = mix(r, vec3(l) * vec3(1.07, 0.87, 0.64) + vec3(0.05, 0.03, 0.0), clamp(s.p1, 0.0, 1.0));
  float marks = clamp(s.p2, 0.0, 1.0);
  for (int i = 0; i < 3; ++i) {
    float x = hash11(frame * 3.0 + float(i));
    if (hash11(frame + float(i) * 9.0) < marks && abs(p.x - x) < 0.0015) r *= 0.55;
  }
  vec2 dust = floor(p * vec2(asp(), 1.0) * 60.0);
  if (hash12(dust + frame) > 1.0 - marks * 0.01) r = mix(r, vec3(0.05), 0.8);
  r *= 0.92 + 0.08 * hash11(frame + 1.0);
  r *= 1.0 - 0.35 * smoothstep(0.4, 0.8, length(p - 0.5));
  return vec4(mix(c.rgb, clamp(r, 0.0, 1.0), amount(s.p0)), c.a);
}

// Edge strength at p, taps `d` pixels apart (8 taps, Sobel).
float edge(vec2 p, float d) {
  vec2 o = d / view_px();
  float tl = luma(src(p + vec2(-o.x, o.y)).rgb), t = luma(src(p + vec2(0.0, o.y)).rgb);
  float tr = luma(src(p + o).rgb), l = luma(src(p - vec2(o.x, 0.0)).rgb);
  float r = luma(src(p + vec2(o.x, 0.0)).rgb), bl = luma(src(p - o).rgb);
  float b = luma(src(p - vec2(0.0, o.y)).rgb), br = luma(src(p + vec2(o.x, -o.y)).rgb);
  float gx = (tr + 2.0 * r + br) - (tl + 2.0 * l + bl);
  float gy = (tl + 2.0 * t + tr) - (bl + 2.0 * b + br);
  return length(vec2(gx, gy));
}

// `bande_dessinee`: a halftone screen, flat colours and black outlines.
vec4 k_bande_dessinee(vec4 c, vec2 p, Slot s) {
  float n = float(count_in(s.p3, 2, 8));
  vec3 flat_ = floor(c.rgb * (n - 1.0) + 0.5) / (n - 1.0);
  float size = clamp(s.p1, 3.0, 16.0);
  vec2 g = rot(p * view_px(), 0.125) / size;
  float dot_ = length(fract(g) - 0.5);
  float dark = 1.0 - luma(c.rgb);
  float ink = step(dot_, sqrt(dark) * 0.6);
  vec3 r = flat_ * (1.0 - ink * 0.45);
  float e = edge(p, clamp(s.p2, 0.5, 3.0));
  r *= 1.0 - smoothstep(0.25, 0.5, e);
  return vec4(mix(c.rgb, r, amount(s.p0)), c.a);
}

// `mur_led`: glowing round or square LEDs.
vec4 k_mur_led(vec4 c, vec2 p, Slot s) {
  vec2 inside;
  vec2 centre = cell_centre(p, clamp(s.p1, 3.0, 30.0), inside);
  vec3 led = src(centre).rgb;
  vec2 d = inside - 0.5;
  float dist = choice(s.p3, 2) == 0 ? length(d) : max(abs(d.x), abs(d.y));
  float body = 1.0 - smoothstep(0.32, 0.4, dist);
  float glow = exp(-dist * 6.0) * clamp(s.p2, 0.0, 1.0);
  vec3 r = led * clamp(body + glow, 0.0, 1.2);
  return vec4(mix(c.rgb, clamp(r, 0.0, 1.0), amount(s.p0)), c.a);
}

// `briques`: the picture built from toy bricks with their studs.
vec4 k_briques(vec4 c, vec2 p, Slot s) {
  float size = clamp(s.p1, 6.0, 60.0);
  vec2 inside;
  vec2 centre = cell_centre(p, size, inside);
  vec2 o = 0.25 * size / view_px();
  vec3 col = (src(centre + o).rgb + src(centre - o).rgb + src(centre + vec2(o.x, -o.y)).rgb +
              src(centre + vec2(-o.x, o.y)).rgb) * 0.25;
  vec2 d = inside - 0.5;
  // The stud: lit on its upper left rim, shaded on the lower right.
  float r = length(d);
  float shade = 1.0 + dot(d / max(r, 1e-4), vec2(-0.7, 0.7)) * 0.25 * smoothstep(0.2, 0.3, r) * step(r, 0.3);
  float border = max(abs(d.x), abs(d.y));
  shade *= 1.0 - 0.3 * smoothstep(0.44, 0.5, border);
  shade *= 1.0 + 0.12 * (d.y - d.x);
  return vec4(mix(c.rgb, clamp(col * shade, 0.0, 1.0), amount(s.p0)), c.a);
}

// `croquis`: pencil outlines and hatching on white paper.
vec4 k_croquis(vec4 c, vec2 p, Slot s) {
  float e = edge(p, clamp(s.p1, 0.5, 3.0));
  float l = luma(c.rgb);
  vec2 px = p * view_px();
  float h1 = step(fract((px.x + px.y) / 6.0), 0.25) * step(l, 0.6);
  float h2 = step(fract((px.x - px.y) / 6.0), 0.25) * step(l, 0.3);
  float ink = clamp(smoothstep(0.15, 0.45, e) + (h1 + h2) * clamp(s.p2, 0.0, 1.0) * 0.6, 0.0, 1.0);
  vec3 graphite = mix(vec3(0.2), c.rgb * 0.6, clamp(s.p3, 0.0, 1.0));
  vec3 paper = mix(vec3(0.97, 0.96, 0.92), mix(vec3(0.97), c.rgb, 0.3), clamp(s.p3, 0.0, 1.0));
  vec3 r = mix(paper, graphite, ink);
  return vec4(mix(c.rgb, r, amount(s.p0)), c.a);
}

// `peinture`: oil paint, the flattest of four quadrants (16 taps).
vec4 k_peinture(vec4 c, vec2 p, Slot s) {
  vec2 o = clamp(s.p1, 1.0, 8.0) / view_px();
  vec3 best = c.rgb;
  float best_v = 1e9;
  for (int q = 0; q < 4; ++q) {
    vec2 sg = vec2(q % 2 == 0 ? -1.0 : 1.0, q < 2 ? -1.0 : 1.0);
    vec3 m = vec3(0.0), m2 = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
      vec2 t = vec2(float(i % 2) + 0.5, float(i / 2) + 0.5) * 0.5 * sg;
      vec3 v = src(p + t * o * 2.0).rgb;
      m += v;
      m2 += v * v;
    }
    m *= 0.25;
    vec3 var = m2 * 0.25 - m * m;
    float vs = var.r + var.g + var.b;
    if (vs < best_v) {
      best_v = vs;
      best = m;
    }
  }
  return vec4(mix(c.rgb, best, amount(s.p0)), c.a);
}

// `point_de_croix`: little stitched crosses on cloth.
vec4 k_point_de_croix(vec4 c, vec2 p, Slot s) {
  vec2 inside;
  vec2 centre = cell_centre(p, clamp(s.p1, 4.0, 30.0), inside);
  vec3 thread = src(centre).rgb;
  vec2 d = inside - 0.5;
  float a = abs(abs(d.x) - abs(d.y));
  float stitch = (1.0 - smoothstep(0.08, 0.14, a)) * step(max(abs(d.x), abs(d.y)), 0.42);
  vec3 cloth = vec3(0.93, 0.9, 0.82) * (0.95 + 0.05 * step(0.5, fract((inside.x + inside.y) * 2.0)));
  vec3 r = mix(cloth, thread * (0.85 + 0.3 * (0.5 - abs(d.x + d.y))), stitch);
  return vec4(mix(c.rgb, clamp(r, 0.0, 1.0), amount(s.p0)), c.a);
}

// `courbes_niveau`: contour lines of the brightness.
vec4 k_courbes_niveau(vec4 c, vec2 p, Slot s) {
  float n = clamp(s.p1, 4.0, 40.0);
  float v = luma(c.rgb) * n;
  float w = clamp(s.p2, 0.02, 0.4);
  float d = abs(fract(v) - 0.5) * 2.0;
  float line = smoothstep(1.0 - w - fwidth(v), 1.0 - w, d);
  int m = choice(s.p3, 3);
  vec3 ink = m == 0 ? clamp(c.rgb * 1.4, 0.0, 1.0) : m == 1 ? vec3(1.0) : vec3(0.83, 1.0, 0.23);
  vec3 r = mix(c.rgb * 0.2, ink, line);
  return vec4(mix(c.rgb, r, amount(s.p0)), c.a);
}

// `pluie_code`: green characters falling where the picture is bright.
vec4 k_pluie_code(vec4 c, vec2 p, Slot s) {
  float size = clamp(s.p1, 6.0, 24.0);
  vec2 px = vec2(p.x, 1.0 - p.y) * view_px() / size;  // y down: characters fall
  vec2 cell = floor(px), inside = fract(px);
  float speed = 0.5 + hash11(cell.x) * 1.5;
  float head = fract(hash11(cell.x + 7.0) + s.ph.y * speed * 0.3);
  float rows = view_px().y / size;
  float y = cell.y / max(rows, 1.0);
  float trail = fract(head - y);
  float fade = pow(1.0 - trail, 3.0);
  vec3 under = src(vec2((cell.x + 0.5) * size / view_px().x, p.y)).rgb;
  int g = int(hash12(cell + floor(fx_time * 6.0 + hash11(cell.y) * 3.0)) * 10.0);
  ivec2 bit = ivec2(floor(inside.x * 6.0), int(floor(inside.y * 6.0)) - 1);
  float lit = glyph_bit(g, bit) ? 1.0 : 0.0;
  float bright = smoothstep(0.2, 0.7, luma(under));
  vec3 green = mix(vec3(0.1, 0.9, 0.3), vec3(0.8, 1.0, 0.85), step(trail, 0.02));
  vec3 r = c.rgb * 0.25 + green * lit * fade * (0.25 + bright);
  return vec4(mix(c.rgb, clamp(r, 0.0, 1.0), amount(s.p0)), c.a);
}

// `vitrail`: coloured cells inside lead.
vec4 k_vitrail(vec4 c, vec2 p, Slot s) {
  if (!on(s.p0)) return c;
  float n = clamp(s.p1, 3.0, 40.0);
  vec4 v = voronoi(to_c(p) * n);
  vec3 glass = src(from_c(v.xy / n)).rgb;
  glass = clamp(mix(vec3(luma(glass)), glass, 1.5) * 1.1, 0.0, 1.0);
  float lead = 1.0 - smoothstep(clamp(s.p2, 0.01, 0.2) * 0.5, clamp(s.p2, 0.01, 0.2) * 0.5 + 0.02, v.w);
  return vec4(mix(glass, vec3(0.05), lead), c.a);
}

// `pointillisme`: dots of colour on paper (9 taps, one a neighbouring dot).
vec4 k_pointillisme(vec4 c, vec2 p, Slot s) {
  float size = clamp(s.p1, 3.0, 20.0);
  vec2 px = p * view_px() / size;
  vec2 i = floor(px);
  vec3 r = vec3(0.96, 0.94, 0.88);
  float best = 9.0;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x) {
      vec2 cell = i + vec2(x, y);
      vec2 centre = cell + 0.2 + hash22(cell) * 0.6;
      float d = length(px - centre) / (0.55 + 0.25 * hash12(cell + 3.0));
      if (d < 1.0 && d < best) {
        best = d;
        r = src(centre * size / view_px()).rgb * 1.1;
      }
    }
  return vec4(mix(c.rgb, clamp(r, 0.0, 1.0), amount(s.p0)), c.a);
}

// `gravure`: engraved lines, thicker where the picture is dark.
vec4 k_gravure(vec4 c, vec2 p, Slot s) {
  float gap = clamp(s.p1, 2.0, 14.0);
  vec2 px = rot(p * view_px(), s.p2);
  float d = abs(fract(px.y / gap) - 0.5) * 2.0;
  float dark = 1.0 - luma(c.rgb);
  float ink = 1.0 - smoothstep(dark - 0.1, dark + 0.1, d);
  vec3 inkc = hsv_rgb(clamp(s.p3, 0.0, 1.0), 0.6, 0.25);
  vec3 r = mix(vec3(0.96, 0.93, 0.85), inkc, ink);
  return vec4(mix(c.rgb, r, amount(s.p0)), c.a);
}

// `aquarelle`: colours that bleed on paper (9 taps, scattered).
vec4 k_aquarelle(vec4 c, vec2 p, Slot s) {
  vec2 o = clamp(s.p1, 1.0, 8.0) / view_px();
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 9; ++i) {
    vec2 d = vec2(float(i % 3) - 1.0, float(i / 3) - 1.0);
    d += (hash22(floor(p * view_px() / 4.0) + float(i)) - 0.5);
    sum += src(p + d * o * 1.5).rgb;
  }
  vec3 wash = sum / 9.0;
  float pool = clamp(length(wash - c.rgb) * 2.0, 0.0, 1.0);
  wash = mix(wash, wash * wash, pool * 0.5);
  float paper = vnoise(p * view_px() / 3.0) * 0.5 + vnoise(p * view_px() / 17.0) * 0.5;
  vec3 r = mix(wash, wash * (0.85 + 0.3 * paper) + 0.04, clamp(s.p2, 0.0, 1.0));
  return vec4(mix(c.rgb, clamp(r, 0.0, 1.0), amount(s.p0)), c.a);
}

// `tricot`: knitted stitches, two slanted loops a stitch.
vec4 k_tricot(vec4 c, vec2 p, Slot s) {
  if (!on(s.p0)) return c;
  float size = clamp(s.p1, 6.0, 40.0);
  vec2 px = p * view_px() / vec2(size, size * 0.75);
  vec2 cell = floor(px), f = fract(px);
  vec3 wool = src((cell + 0.5) * vec2(size, size * 0.75) / view_px()).rgb;
  float side = f.x < 0.5 ? -1.0 : 1.0;
  vec2 d = vec2((f.x - 0.5) * 2.0 - side * 0.5, f.y - 0.5 + side * (f.x - 0.5) * 0.8);
  float loop_ = 1.0 - smoothstep(0.25, 0.5, length(d * vec2(1.6, 1.0)));
  float fibre = 0.9 + 0.1 * sin((f.y + f.x * side) * 40.0);
  vec3 r = wool * (0.45 + 0.65 * loop_) * fibre;
  return vec4(clamp(r, 0.0, 1.0), c.a);
}

// `papier_froisse`: light on a creased sheet of paper.
vec4 k_papier_froisse(vec4 c, vec2 p, Slot s) {
  float n = clamp(s.p1, 1.0, 20.0);
  vec2 q = to_c(p) * n;
  float e = 0.01;
  float h = abs(vnoise(q) - 0.5) + abs(vnoise(q * 2.1 + 3.0) - 0.5) * 0.5;
  float hx = abs(vnoise(q + vec2(e, 0.0)) - 0.5) + abs(vnoise((q + vec2(e, 0.0)) * 2.1 + 3.0) - 0.5) * 0.5;
  float hy = abs(vnoise(q + vec2(0.0, e)) - 0.5) + abs(vnoise((q + vec2(0.0, e)) * 2.1 + 3.0) - 0.5) * 0.5;
  vec3 nrm = normalize(vec3((h - hx) / e, (h - hy) / e, 2.0));
  float light = clamp(dot(nrm, normalize(vec3(-0.5, 0.6, 0.7))) * 1.25, 0.0, 1.4);
  vec3 r = c.rgb * light;
  return vec4(mix(c.rgb, clamp(r, 0.0, 1.0), amount(s.p0)), c.a);
}
