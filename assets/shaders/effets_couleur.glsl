// Kinds of the "Couleur" category: vec4 k(vec4 c, vec2 p, Slot s) on the
// display-encoded colour. Hues ("Couleur", "Teinte" from 0 to 1) go round
// the colour circle from red.

// `inversion`: the negative as seen, mixed by its intensity.
// (c + k (1 - 2c), the same mix in fewer steps per channel)
vec4 k_inversion(vec4 c, vec2 p, Slot s) {
  float k = amount(s.p0);
  return vec4(c.rgb * (1.0 - 2.0 * k) + k, c.a);
}

// `teinte_tournante`: the hues turn, an offset plus a speed.
vec4 k_teinte_tournante(vec4 c, vec2 p, Slot s) {
  return vec4(clamp(hue_turn(c.rgb, s.p0 + s.ph.x), 0.0, 1.0), c.a);
}

// `posterisation`: few levels, flat areas.
vec4 k_posterisation(vec4 c, vec2 p, Slot s) {
  float n = clamp(s.p1, 2.0, 16.0) - 1.0;
  return vec4(mix(c.rgb, floor(c.rgb * n + 0.5) / n, amount(s.p0)), c.a);
}

// `couleurs`: brightness, saturation and contrast (neutral at 0, 1, 1).
vec4 k_couleurs(vec4 c, vec2 p, Slot s) {
  vec3 r = c.rgb + clamp(s.p0, -1.0, 2.0) * 0.5;
  r = mix(vec3(luma(r)), r, clamp(s.p1, 0.0, 4.0));
  r = (r - 0.5) * clamp(s.p2, 0.0, 4.0) + 0.5;
  return vec4(clamp(r, 0.0, 1.0), c.a);
}

// `flash`: whitened (or coloured) picture, beyond 1 overexposed.
vec4 k_flash(vec4 c, vec2 p, Slot s) {
  float k = clamp(s.p0, 0.0, 2.0);
  vec3 fc = mix(vec3(1.0), hue_rgb(s.p1), clamp(s.p2, 0.0, 1.0));
  vec3 r = mix(c.rgb, fc, min(k, 1.0)) + fc * max(k - 1.0, 0.0) * 0.5;
  return vec4(clamp(r, 0.0, 1.0), c.a);
}

// `noir`: darkened down to black (neutral at 0).
vec4 k_noir(vec4 c, vec2 p, Slot s) { return vec4(c.rgb * (1.0 - amount(s.p0)), c.a); }

// `teinte`: one hue only, at the picture's brightness.
vec4 k_teinte(vec4 c, vec2 p, Slot s) {
  vec3 h = hue_rgb(s.p1);
  vec3 r = clamp(h * (luma(c.rgb) / max(luma(h), 0.05)), 0.0, 1.0);
  return vec4(mix(c.rgb, r, amount(s.p0)), c.a);
}

// `exposition`: stops of light (works on light, so through the linear values).
vec4 k_exposition(vec4 c, vec2 p, Slot s) {
  return vec4(encoded(decoded(c.rgb) * exp2(clamp(s.p0, -8.0, 8.0))), c.a);
}

// Hue colour with a little white, for glows.
vec3 glow_colour(float h) { return mix(hue_rgb(h), vec3(1.0), 0.15); }

// `neon`: glowing outlines (8 taps).
vec4 k_neon(vec4 c, vec2 p, Slot s) {
  float e = smoothstep(0.05, 0.5, edge(p, clamp(s.p1, 0.5, 4.0)));
  vec3 own = c.rgb / max(max(c.r, max(c.g, c.b)), 0.15);
  vec3 g = mix(glow_colour(s.p2), clamp(own, 0.0, 1.0), clamp(s.p3, 0.0, 1.0));
  vec3 r = c.rgb * clamp(s.p4, 0.0, 1.0) + g * e * 1.5;
  return vec4(mix(c.rgb, clamp(r, 0.0, 1.0), amount(s.p0)), c.a);
}

// `reveur`: soft glow, haze and warmth (12 taps on a disc).
vec4 k_reveur(vec4 c, vec2 p, Slot s) {
  float radius = clamp(s.p1, 0.002, 0.04);
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 12; ++i) {
    float a = float(i) * 2.39996;
    float r = sqrt((float(i) + 0.5) / 12.0) * radius;
    sum += src(p + vec2(cos(a), sin(a)) * r * vec2(1.0 / asp(), 1.0)).rgb;
  }
  vec3 blur = sum / 12.0;
  vec3 r = screen(c.rgb, blur * blur * 0.9);
  r = mix(r, vec3(0.85, 0.85, 0.9), clamp(s.p2, 0.0, 1.0) * 0.3);
  float w = clamp(s.p3, -1.0, 1.0) * 0.08;
  r += vec3(w, 0.0, -w);
  return vec4(mix(c.rgb, clamp(r, 0.0, 1.0), amount(s.p0)), c.a);
}

// `fuites_lumiere`: orange halos sweeping across.
vec4 k_fuites_lumiere(vec4 c, vec2 p, Slot s) {
  float size = clamp(s.p3, 0.1, 1.5);
  vec2 q = to_c(p);
  float t = s.ph.x;
  vec2 a = vec2(sin(t * 1.3) * asp() * 0.6, cos(t * 0.7) * 0.4);
  vec2 b = vec2(cos(t * 0.9 + 2.0) * asp() * 0.6, sin(t * 1.1 + 1.0) * 0.5);
  float l = exp(-dot(q - a, q - a) / (size * size * 0.3)) + 0.6 * exp(-dot(q - b, q - b) / (size * size * 0.15));
  vec3 col = mix(hue_rgb(s.p2), vec3(1.0, 0.9, 0.7), 0.3);
  vec3 r = screen(c.rgb, col * l * clamp(s.p0, 0.0, 1.5));
  return vec4(clamp(r, 0.0, 1.0), c.a);
}

// `bichromie`: one colour for the shadows, one for the lights.
vec4 k_bichromie(vec4 c, vec2 p, Slot s) {
  float l = clamp((luma(c.rgb) - 0.5) * clamp(s.p3, 0.5, 2.5) + 0.5, 0.0, 1.0);
  vec3 r = mix(hsv_rgb(s.p1, 0.8, 0.25), hsv_rgb(s.p2, 0.55, 1.0), l);
  return vec4(mix(c.rgb, r, amount(s.p0)), c.a);
}

// `thermique`: a thermal camera's palette.
vec4 k_thermique(vec4 c, vec2 p, Slot s) {
  float t = clamp((luma(c.rgb) - 0.5) * clamp(s.p1, 0.5, 3.0) + 0.5 + clamp(s.p2, -0.5, 0.5), 0.0, 1.0);
  // Stop after stop, each mix weighted within its own fifth: the same colour
  // as picking the two stops around t, without indexing a local array by a
  // per-pixel value (which software renderers do lane by lane).
  float f = t * 5.0;
  vec3 r = vec3(0.0, 0.0, 0.1);
  r = mix(r, vec3(0.1, 0.0, 0.6), clamp(f, 0.0, 1.0));
  r = mix(r, vec3(0.7, 0.0, 0.7), clamp(f - 1.0, 0.0, 1.0));
  r = mix(r, vec3(1.0, 0.2, 0.0), clamp(f - 2.0, 0.0, 1.0));
  r = mix(r, vec3(1.0, 0.9, 0.0), clamp(f - 3.0, 0.0, 1.0));
  r = mix(r, vec3(1.0), clamp(f - 4.0, 0.0, 1.0));
  return vec4(mix(c.rgb, r, amount(s.p0)), c.a);
}

// `vision_nocturne`: green, grain and a round vignette.
vec4 k_vision_nocturne(vec4 c, vec2 p, Slot s) {
  float l = luma(c.rgb) * (1.0 + clamp(s.p2, 0.0, 2.0));
  float g = (hash12(floor(p * view_px()) + floor(fx_time * 30.0)) - 0.5) * clamp(s.p1, 0.0, 1.0) * 0.4;
  vec3 r = vec3(0.15, 1.0, 0.25) * clamp(l + g, 0.0, 1.2);
  r *= 1.0 - smoothstep(0.35, 0.55, length(to_c(p)));
  return vec4(mix(c.rgb, clamp(r, 0.0, 1.0), amount(s.p0)), c.a);
}

// `arc_en_ciel`: colour bands that move with the music.
vec4 k_arc_en_ciel(vec4 c, vec2 p, Slot s) {
  float x = dot(to_c(p), rot(vec2(1.0, 0.0), s.p2));
  float h = x / clamp(s.p1, 0.1, 3.0) - fx_beat * 0.125;
  vec3 rb = hue_rgb(h);
  vec3 r = mix(c.rgb * rb * 1.5, rb * max(luma(c.rgb), 0.2), clamp(s.p3, 0.0, 1.0));
  return vec4(mix(c.rgb, clamp(r, 0.0, 1.0), amount(s.p0)), c.a);
}

// `stroboscope`: flashes on the tempo.
vec4 k_stroboscope(vec4 c, vec2 p, Slot s) {
  int r = choice(s.p1, 4);
  float rate = r == 0 ? 4.0 : r == 1 ? 2.0 : r == 2 ? 1.0 : 0.5;
  if (fract(fx_beat * rate) >= clamp(s.p3, 0.05, 0.9)) return c;
  int m = choice(s.p2, 3);
  vec3 f = m == 0 ? vec3(1.0) : m == 1 ? vec3(0.0) : vec3(1.0) - c.rgb;
  return vec4(mix(c.rgb, f, amount(s.p0)), c.a);
}

// `couleur_isolee`: one hue kept, the rest in grey.
vec4 k_couleur_isolee(vec4 c, vec2 p, Slot s) {
  vec3 hsv = rgb_hsv(c.rgb);
  float d = abs(fract(hsv.x - s.p1 + 0.5) - 0.5);
  float tol = clamp(s.p2, 0.02, 0.5);
  float keep = (1.0 - smoothstep(tol, tol + clamp(s.p3, 0.0, 0.3) + 1e-3, d)) * smoothstep(0.1, 0.25, hsv.y);
  vec3 r = mix(vec3(luma(c.rgb)), c.rgb, keep);
  return vec4(mix(c.rgb, r, amount(s.p0)), c.a);
}

// `solarisation`: the highlights turned over.
vec4 k_solarisation(vec4 c, vec2 p, Slot s) {
  float t = clamp(s.p1, 0.0, 1.0);
  vec3 r = mix(c.rgb, vec3(1.0) - c.rgb, smoothstep(t - 0.02, t + 0.02, c.rgb));
  return vec4(mix(c.rgb, r, amount(s.p0)), c.a);
}

// `degrade`: recoloured along a gradient of three hues.
vec4 k_degrade(vec4 c, vec2 p, Slot s) {
  float l = clamp(luma(c.rgb) + clamp(s.p4, -0.5, 0.5), 0.0, 1.0);
  vec3 lo = hsv_rgb(s.p1, 0.8, 0.2), mid = hsv_rgb(s.p2, 0.75, 0.65), hi = hsv_rgb(s.p3, 0.45, 1.0);
  vec3 r = l < 0.5 ? mix(lo, mid, l * 2.0) : mix(mid, hi, l * 2.0 - 1.0);
  return vec4(mix(c.rgb, r, amount(s.p0)), c.a);
}

// `holographique`: iridescent sheen as on a hologram card.
vec4 k_holographique(vec4 c, vec2 p, Slot s) {
  vec2 q = to_c(p);
  float e = clamp(s.p1, 1.0, 20.0);
  float h = dot(q, vec2(1.0, 0.7)) * e * 0.2 + luma(c.rgb) * 1.5 + s.ph.y;
  float band = 0.5 + 0.5 * sin((q.x - q.y) * e + s.ph.y * TAU);
  vec3 sheen = hue_rgb(h) * band;
  vec3 r = screen(c.rgb, sheen * 0.7);
  return vec4(mix(c.rgb, r, amount(s.p0)), c.a);
}

// `infrarouge`: greens turn red and pink.
vec4 k_infrarouge(vec4 c, vec2 p, Slot s) {
  vec3 r = vec3(c.g * 0.9 + c.r * 0.3, c.r * 0.55 + c.b * 0.1, c.b * 0.7 + c.g * 0.35);
  return vec4(mix(c.rgb, clamp(r, 0.0, 1.0), amount(s.p0)), c.a);
}

// `silhouette`: dark shapes against a glowing background.
vec4 k_silhouette(vec4 c, vec2 p, Slot s) {
  float t = clamp(s.p1, 0.0, 1.0), d = clamp(s.p3, 0.0, 0.3) + 1e-3;
  float bright = smoothstep(t - d, t + d, luma(c.rgb));
  vec3 bg = mix(hsv_rgb(s.p2, 0.85, 0.7), hsv_rgb(s.p2 + 0.05, 0.5, 1.0), p.y);
  return vec4(mix(c.rgb, bg * bright, amount(s.p0)), c.a);
}

// `couleurs_son`: bass reddens, mids green, highs blue (neutral in silence).
vec4 k_couleurs_son(vec4 c, vec2 p, Slot s) {
  vec3 b = clamp(fx_bands.xyz, 0.0, 2.0);
  vec3 tint = vec3(1.0) + clamp(s.p1, 0.0, 2.0) * (b - (b.x + b.y + b.z) / 3.0) * 2.0;
  return vec4(mix(c.rgb, clamp(c.rgb * tint, 0.0, 1.0), amount(s.p0)), c.a);
}

// `rayons`: rays from the bright areas, marched towards a centre (12 taps).
vec4 k_rayons(vec4 c, vec2 p, Slot s) {
  vec2 centre = vec2(0.5 + clamp(s.p3, -0.5, 0.5), 0.5 + clamp(s.p4, -0.5, 0.5));
  float len = clamp(s.p1, 0.0, 1.0);
  float t = clamp(s.p2, 0.0, 1.0);
  vec3 sum = vec3(0.0);
  float w = 1.0;
  for (int i = 0; i < 12; ++i) {
    vec3 v = src(mix(p, centre, len * float(i) / 12.0)).rgb;
    sum += max(v - t, 0.0) / max(1.0 - t, 0.05) * w;
    w *= 0.9;
  }
  return vec4(clamp(c.rgb + sum / 6.0 * clamp(s.p0, 0.0, 2.0), 0.0, 1.0), c.a);
}

// `reflets`: a lens's flare from a light source, its ghosts across the centre.
vec4 k_reflets(vec4 c, vec2 p, Slot s) {
  vec2 q = to_c(p);
  vec2 l = vec2(clamp(s.p1, -0.5, 0.5) * asp(), clamp(s.p2, -0.5, 0.5));
  float size = clamp(s.p3, 0.3, 3.0);
  vec3 f = vec3(1.0, 0.9, 0.75) * exp(-length(q - l) * 14.0 / size) * 1.5;
  float ks[4] = float[4](-0.4, -0.9, 0.35, -1.5);
  for (int i = 0; i < 4; ++i) {
    vec2 g = l * ks[i];
    float r = (0.03 + 0.02 * float(i)) * size;
    float d = length(q - g);
    f += hue_rgb(float(i) * 0.27 + 0.1) * 0.25 * smoothstep(r, r * 0.7, d);
  }
  float ring = exp(-abs(length(q - l) - 0.25 * size) * 60.0) * 0.15;
  f += vec3(0.6, 0.8, 1.0) * ring;
  return vec4(clamp(screen(c.rgb, f * clamp(s.p0, 0.0, 2.0)), 0.0, 1.0), c.a);
}

// `echange_canaux`: red, green and blue swapped.
vec4 k_echange_canaux(vec4 c, vec2 p, Slot s) {
  int m = choice(s.p1, 6);
  if (m == 5) m = int(mod(floor(fx_beat), 5.0));
  vec3 r = m == 0 ? c.rbg : m == 1 ? c.bgr : m == 2 ? c.grb : m == 3 ? c.gbr : c.brg;
  return vec4(mix(c.rgb, r, amount(s.p0)), c.a);
}

// `seuil`: hard black and white.
vec4 k_seuil(vec4 c, vec2 p, Slot s) {
  float t = clamp(s.p1, 0.0, 1.0), d = clamp(s.p2, 0.0, 0.2) + 1e-4;
  vec3 r = vec3(smoothstep(t - d, t + d, luma(c.rgb)));
  return vec4(mix(c.rgb, r, amount(s.p0)), c.a);
}

// `lumiere_noire`: a violet room where the light colours glow.
vec4 k_lumiere_noire(vec4 c, vec2 p, Slot s) {
  float l = luma(c.rgb);
  vec3 hsv = rgb_hsv(c.rgb);
  vec3 fluo = mix(hsv_rgb(hsv.x, 1.0, 1.0), glow_colour(s.p1), 0.5);
  vec3 r = mix(vec3(0.07, 0.0, 0.16) + c.rgb * vec3(0.2, 0.05, 0.35), fluo, smoothstep(0.35, 0.85, l));
  return vec4(mix(c.rgb, clamp(r, 0.0, 1.0), amount(s.p0)), c.a);
}

// `delave`: lifted blacks, pastel colours, a light tint.
vec4 k_delave(vec4 c, vec2 p, Slot s) {
  float lift = clamp(s.p1, 0.0, 0.2);
  vec3 r = lift + c.rgb * (1.0 - lift);
  r = mix(r, mix(vec3(luma(r)), r, 0.6) * 0.85 + 0.15, clamp(s.p2, 0.0, 1.0));
  r = mix(r, r * (0.6 + 0.6 * hue_rgb(s.p3)), clamp(s.p4, 0.0, 1.0) * 0.5);
  return vec4(mix(c.rgb, clamp(r, 0.0, 1.0), amount(s.p0)), c.a);
}

// `cyanotype`: Prussian blue, like an old print.
vec4 k_cyanotype(vec4 c, vec2 p, Slot s) {
  vec3 r = mix(vec3(0.0, 0.12, 0.32), vec3(0.86, 0.93, 1.0), smoothstep(0.0, 1.0, luma(c.rgb)));
  return vec4(mix(c.rgb, r, amount(s.p0)), c.a);
}

// `teinte_divisee`: one hue in the shadows, another in the lights.
vec4 k_teinte_divisee(vec4 c, vec2 p, Slot s) {
  float w = smoothstep(0.0, 1.0, luma(c.rgb) + clamp(s.p3, -0.4, 0.4));
  vec3 tint = mix(hue_rgb(s.p1), hue_rgb(s.p2), w);
  vec3 r = c.rgb + (tint - vec3(luma(tint))) * 0.35;
  return vec4(mix(c.rgb, clamp(r, 0.0, 1.0), amount(s.p0)), c.a);
}

// `pop_art`: four squares of the picture in bold flat colours.
vec4 k_pop_art(vec4 c, vec2 p, Slot s) {
  if (!on(s.p0)) return c;
  vec2 cell = floor(p * 2.0);
  vec3 v = src(fract(p * 2.0)).rgb;
  float i = cell.x + (1.0 - cell.y) * 2.0;
  if (choice(s.p1, 2) == 1) i = mod(i + floor(fx_beat), 4.0);
  // Picked by selects, not by indexing a local array per pixel (software
  // renderers do that lane by lane).
  int k = clamp(int(i), 0, 3);
  vec3 ink = k == 0 ? vec3(1.0, 0.1, 0.5) : k == 1 ? vec3(0.1, 0.3, 1.0) : k == 2 ? vec3(1.0, 0.85, 0.0)
                                                                                 : vec3(0.0, 0.8, 0.4);
  vec3 paper = k == 0 ? vec3(1.0, 0.9, 0.0) : k == 1 ? vec3(1.0, 0.5, 0.0) : k == 2 ? vec3(0.2, 0.9, 1.0)
                                                                                   : vec3(1.0, 0.3, 0.7);
  float l = luma(v);
  vec3 r = l < 0.33 ? vec3(0.05) : l < 0.6 ? ink : paper;
  return vec4(r, c.a);
}
