// Kinds of the "Glitch" category. Warps that separate colours add to
// `split`, the offset of red (and the opposite one of blue) from green.

// `glitch`: bands shifted by jolts, their colours pulled apart.
vec2 k_glitch(vec2 p, Slot s) {
  float k = amount(s.p0);
  float bands = clamp(s.p1, 4.0, 60.0);
  float jolt = floor(s.ph.y);  // the jolts count through the phase of their rate
  float band = floor(p.y * bands);
  float h = hash12(vec2(band, jolt));
  if (h < k * 0.7) {
    p.x += (hash12(vec2(band + 7.0, jolt)) - 0.5) * 0.25 * k;
    split.x += clamp(s.p3, 0.0, 2.0) * 0.012 * (0.5 + k);
  }
  return p;
}

// `blocs`: squares of the picture taken from elsewhere, a state at a time.
vec2 k_blocs(vec2 p, Slot s) {
  float n = clamp(s.p1, 2.0, 40.0);
  float state = floor(fx_time / clamp(s.p3, 0.02, 1.0));
  vec2 cells = vec2(floor(n * asp() + 0.5), n);
  vec2 i = floor(p * cells), f = fract(p * cells);
  if (hash12(i + state * 3.7) >= clamp(s.p2, 0.0, 1.0) * amount(s.p0) * 1.5) return p;
  vec2 other = floor(hash22(i + state) * cells);
  return (other + f) / cells;
}

// `vhs`: waving picture, bleeding colours and a band of tape noise.
// Three reads of the picture: red from the right, green at the point, blue
// from the left, and the chroma blurred sideways from the two side reads.
// Only the point's read is filtered (the luma that waves smoothly); the
// side reads carry the smeared chroma and take the nearest texel (a
// filtered read costs four). The colours are mixed linear and encoded
// once.
vec4 k_vhs(vec4 c, vec2 p, Slot s) {
  float k = amount(s.p0);
  float t = fx_time;
  vec2 q = p;
  q.x += (fx_sin(q.y * 25.0 + t * 3.0) * 0.002 + (vnoise(vec2(q.y * 80.0, t * 8.0)) - 0.5) * 0.003) *
         clamp(s.p1, 0.0, 5.0);
  vec2 bleed = vec2(clamp(s.p2, 0.0, 5.0) * 0.004, 0.0);
  vec3 right = texture(picture, mirror_uv(q + bleed)).rgb;
  vec3 mid = texture(picture_smooth, mirror_uv(q)).rgb;
  vec3 left = texture(picture, mirror_uv(q - bleed)).rgb;
  vec3 r = vec3(right.r, mid.g, left.b);
  // Chroma blurred sideways, luma kept.
  vec3 side = (right + left) * 0.5;
  r = encoded(r + (side - vec3(luma(side))) * 0.5 - (r - vec3(luma(r))) * 0.3);
  float band = clamp(s.p3, 0.0, 0.5);
  float y = fract(p.y - t * 0.05);
  if (p.y < band || y < band * 0.3) {
    float nz = hash12(floor(vec2(p.x * 300.0, p.y * view_px().y)) + floor(t * 30.0));
    r = mix(r, vec3(nz), 0.6);
  }
  r = mix(r, r * vec3(1.0, 0.95, 1.05), 0.5);
  return vec4(mix(c.rgb, clamp(r, 0.0, 1.0), k), c.a);
}

// `signal_perdu`: tears, snow and a picture that rolls, in bursts.
vec4 k_signal_perdu(vec4 c, vec2 p, Slot s) {
  float k = amount(s.p0);
  float ev = floor(s.ph.x);
  float within = fract(s.ph.x);
  bool burst = hash11(ev) < 0.35 + k * 0.65 && within < 0.2 + 0.6 * k;
  float strength = burst ? k : k * 0.3;  // a little snow and tearing between the bursts
  vec2 q = p;
  q.y += burst ? clamp(s.p3, 0.0, 1.0) * hash11(ev + 3.0) * 0.5 : 0.0;
  float line = floor(p.y * view_px().y / 2.0);
  q.x += (hash12(vec2(line, floor(fx_time * 20.0))) - 0.5) * 0.08 * strength * step(0.8, hash11(line + ev));
  vec3 r = src(q).rgb;
  float snow = hash12(floor(p * view_px()) + fract(fx_time * 7.0) * 97.0);
  r = mix(r, vec3(snow), clamp(s.p2, 0.0, 1.0) * strength);
  return vec4(mix(c.rgb, r, k), c.a);
}

// `tri_pixels`: bright areas run in streaks (12 taps upstream).
vec4 k_tri_pixels(vec4 c, vec2 p, Slot s) {
  float thr = clamp(s.p1, 0.0, 1.0);
  float len = clamp(s.p2, 0.0, 1.0);
  int d = choice(s.p3, 4);
  // Where a streak comes from: above for "down", below for "up"...
  vec2 from = d == 0 ? vec2(0.0, 1.0) : d == 1 ? vec2(0.0, -1.0) : d == 2 ? vec2(1.0, 0.0) : vec2(-1.0, 0.0);
  vec3 best = c.rgb;
  float best_l = luma(c.rgb);
  for (int i = 1; i <= 12; ++i) {
    float t = float(i) / 12.0;
    vec3 v = src(p + from * len * t).rgb;
    float l = luma(v) * (1.0 - t * 0.5);
    if (luma(v) > thr && l > best_l) {
      best = v;
      best_l = l;
    }
  }
  return vec4(mix(c.rgb, best, amount(s.p0)), c.a);
}
