// Kinds of the "Habillage" category: drawn over the picture, laid out inside
// the output format's framing when it is set (in_frame, frame_px), with the
// top of the framing at the top of the picture.

// Lays `col` over c with coverage a.
vec4 over(vec4 c, vec3 col, float a) { return vec4(mix(c.rgb, col, clamp(a, 0.0, 1.0)), c.a); }

// `egaliseur`: spectrum bars along a side, in the middle or in a circle.
vec4 k_egaliseur(vec4 c, vec2 p, Slot s) {
  vec2 f = in_frame(p);
  if (any(lessThan(f, vec2(0.0))) || any(greaterThan(f, vec2(1.0)))) return c;
  int pos = choice(s.p1, 6);
  float h = clamp(s.p2, 0.1, 1.0);
  float x, y;  // along the bars, and up each bar from its foot (0..1)
  if (pos == 5) {
    vec2 q = (f - 0.5) * vec2(frame_px().x / max(frame_px().y, 1.0), 1.0);
    x = fract(atan(q.x, q.y) / TAU);
    y = (length(q) - 0.15) / (0.35 * h);
  } else if (pos == 2 || pos == 3) {
    x = 1.0 - f.y;
    y = (pos == 2 ? f.x : 1.0 - f.x) / h;
  } else if (pos == 4) {
    x = f.x;
    y = abs(f.y - 0.5) * 2.0 / h;
  } else {
    x = f.x;
    y = (pos == 0 ? f.y : 1.0 - f.y) / h;
  }
  float bar = floor(x * 16.0);
  float inside = step(0.12, fract(x * 16.0)) * step(fract(x * 16.0), 0.88);
  float v = spectrum_at((bar + 0.5) / 16.0);
  float lit = inside * step(0.0, y) * step(y, v);
  vec3 col = choice(s.p3, 2) == 1 ? hue_rgb(bar / 16.0) : hex_rgb(s.p4);
  return over(c, col, lit * amount(s.p0));
}

// `oscilloscope`: the sound's wave traced across.
vec4 k_oscilloscope(vec4 c, vec2 p, Slot s) {
  vec2 f = in_frame(p);
  if (any(lessThan(f, vec2(0.0))) || any(greaterThan(f, vec2(1.0)))) return c;
  float amp = clamp(s.p2, 0.1, 1.5) * 0.4;
  float y = 0.5 + wave_at(f.x) * amp;
  float slope = (wave_at(f.x + 0.01) - wave_at(f.x - 0.01)) * amp / 0.02;
  float d = abs(f.y - y) * frame_px().y / sqrt(1.0 + slope * slope * pow(frame_px().y / max(frame_px().x, 1.0), 2.0));
  float lit = 1.0 - smoothstep(clamp(s.p1, 1.0, 8.0) * 0.5, clamp(s.p1, 1.0, 8.0) * 0.5 + 1.0, d);
  return over(c, hex_rgb(s.p3), lit * amount(s.p0));
}

// `anneau_audio`: a ring whose edge follows the spectrum.
vec4 k_anneau_audio(vec4 c, vec2 p, Slot s) {
  vec2 f = in_frame(p);
  vec2 q = (f - 0.5) * vec2(frame_px().x / max(frame_px().y, 1.0), 1.0);
  float a = fract(atan(q.x, q.y) / TAU);
  float mirrored = a < 0.5 ? a * 2.0 : (1.0 - a) * 2.0;  // both halves alike, no seam
  float r = clamp(s.p1, 0.05, 0.45) * (1.0 + clamp(s.p2, 0.0, 3.0) * 0.35 * spectrum_at(mirrored));
  float d = abs(length(q) - r) * frame_px().y;
  float lit = 1.0 - smoothstep(1.5, 3.0, d);
  float glow = exp(-d * 0.15) * 0.35;
  return over(c, hex_rgb(s.p3), (lit + glow) * amount(s.p0));
}

// `vu_metres`: two level meters in a corner or the middle.
vec4 k_vu_metres(vec4 c, vec2 p, Slot s) {
  vec2 f = in_frame(p);
  vec2 px = f * frame_px();
  float size = clamp(s.p3, 0.3, 2.0) * frame_px().y * 0.25;
  bool vertical = choice(s.p2, 2) == 0;
  vec2 box = vertical ? vec2(size * 0.35, size) : vec2(size, size * 0.35);
  int pos = choice(s.p1, 5);
  float m = frame_px().y * 0.04;
  vec2 lo = pos == 0 ? vec2(frame_px().x - m - box.x, m) : pos == 1 ? vec2(m) :
            pos == 2 ? frame_px() - m - box : pos == 3 ? vec2(m, frame_px().y - m - box.y) :
            (frame_px() - box) * 0.5;
  vec2 l = (px - lo) / box;
  if (any(lessThan(l, vec2(0.0))) || any(greaterThan(l, vec2(1.0)))) return c;
  float across = vertical ? l.x : 1.0 - l.y, along = vertical ? l.y : l.x;
  int meter = across < 0.5 ? 0 : 1;
  float level = clamp(meter == 0 ? max(fx_bands.x, fx_bands.w * 0.8) : max(fx_bands.y, fx_bands.z), 0.0, 1.0);
  float seg = floor(along * 12.0);
  float gap = step(0.15, fract(along * 12.0)) * step(0.1, fract(across * 2.0)) * step(fract(across * 2.0), 0.9);
  vec3 col = seg < 8.0 ? vec3(0.2, 1.0, 0.3) : seg < 10.0 ? vec3(1.0, 0.85, 0.1) : vec3(1.0, 0.15, 0.1);
  float lit = (seg + 0.5) / 12.0 <= level ? 1.0 : 0.18;
  return over(c, col * lit, gap * amount(s.p0) * 0.95);
}

// `cadre_pulse`: a border that swells with the bass, glowing inwards.
vec4 k_cadre_pulse(vec4 c, vec2 p, Slot s) {
  vec2 f = in_frame(p);
  if (any(lessThan(f, vec2(0.0))) || any(greaterThan(f, vec2(1.0)))) return c;
  float aspect = frame_px().x / max(frame_px().y, 1.0);
  float d = min(min(f.x, 1.0 - f.x) * aspect, min(f.y, 1.0 - f.y));
  float w = clamp(s.p1, 0.002, 0.08) * (1.0 + clamp(fx_bands.x, 0.0, 2.0) * 1.5);
  float band = 1.0 - smoothstep(w, w + 0.002, d);
  float glow = exp(-max(d - w, 0.0) * 40.0) * clamp(s.p3, 0.0, 2.0) * 0.4;
  return over(c, glow_colour(s.p2), (band + glow) * amount(s.p0));
}

// `bandes_cinema`: black bars to a cinema or an upright format.
vec4 k_bandes_cinema(vec4 c, vec2 p, Slot s) {
  vec2 f = in_frame(p);
  int m = choice(s.p1, 4);
  float want = m == 0 ? 2.39 : m == 1 ? 1.85 : m == 2 ? 4.0 / 3.0 : 9.0 / 16.0;
  float have = frame_px().x / max(frame_px().y, 1.0);
  float k = amount(s.p0);
  float bar;
  if (want > have) {
    float keep = have / want;
    bar = step(abs(f.y - 0.5), 0.5) * step(keep * 0.5 + (1.0 - keep) * 0.5 * (1.0 - k), abs(f.y - 0.5));
  } else {
    float keep = want / have;
    bar = step(abs(f.x - 0.5), 0.5) * step(keep * 0.5 + (1.0 - keep) * 0.5 * (1.0 - k), abs(f.x - 0.5));
  }
  return over(c, vec3(0.0), bar);
}

// `camescope`: a camcorder's viewfinder: corners, a blinking REC and a counter.
vec4 k_camescope(vec4 c, vec2 p, Slot s) {
  if (!on(s.p0)) return c;
  vec2 fp = frame_px();
  vec2 px = vec2(in_frame(p).x, 1.0 - in_frame(p).y) * fp;  // y down
  vec3 ink = hex_rgb(s.p1);
  float scale = clamp(floor(s.p2 + 0.5), 1.0, 6.0);
  float m = fp.y * 0.06;
  float lit = 0.0;
  // Corner brackets.
  vec2 e = min(px, fp - px);
  float arm = fp.y * 0.08, w = max(scale, 1.5);
  if (e.x >= m && e.y >= m && e.x < m + arm && e.y < m + arm && (e.x < m + w || e.y < m + w)) lit = 1.0;
  // "REC" and the red dot, top left.
  vec2 t = px - vec2(m + arm * 0.5 + 9.0 * scale, m + arm * 0.4);
  ivec2 cell;
  int i = text_cell(t, scale, 3, cell);
  if (i >= 0 && glyph_bit(i == 0 ? G_R : i == 1 ? G_E : G_C, cell)) lit = 1.0;
  vec2 dotc = vec2(m + arm * 0.5 + 4.0 * scale, m + arm * 0.4 + 2.5 * scale);
  bool blink = fract(fx_time) < 0.6;
  if (blink && length(px - dotc) < 2.5 * scale) return over(c, vec3(1.0, 0.1, 0.1), 1.0);
  // The counter h:mm:ss, bottom right.
  float secs = max(fx_time, 0.0);
  float hh = floor(secs / 3600.0), mm = floor(mod(secs, 3600.0) / 60.0), ss = floor(mod(secs, 60.0));
  vec2 b = px - vec2(fp.x - m - arm * 0.5 - 7.0 * 6.0 * scale, fp.y - m - arm * 0.4 - 5.0 * scale);
  int j = text_cell(b, scale, 7, cell);
  if (j >= 0) {
    int g = j == 0 ? digit(hh, 0) : j == 1 ? G_COLON : j == 2 ? digit(mm, 1) : j == 3 ? digit(mm, 0) :
            j == 4 ? G_COLON : j == 5 ? digit(ss, 1) : digit(ss, 0);
    if (glyph_bit(g, cell)) lit = 1.0;
  }
  return over(c, ink, lit);
}

// `date_vhs`: the date and time in a video cassette's style, from `date`.
vec4 k_date_vhs(vec4 c, vec2 p, Slot s) {
  if (!on(s.p0)) return c;
  vec2 fp = frame_px();
  vec2 px = vec2(in_frame(p).x, 1.0 - in_frame(p).y) * fp;
  float scale = clamp(floor(s.p2 + 0.5), 1.0, 8.0);
  float m = fp.y * 0.06;
  bool right = choice(s.p1, 2) == 1;
  float width = 10.0 * 6.0 * scale;
  vec2 origin = vec2(right ? fp.x - m - width : m, fp.y - m - 12.0 * scale);
  float secs = clamp(fx.date.x, 0.0, 86399.0);
  float hh = floor(secs / 3600.0), mm = floor(mod(secs, 3600.0) / 60.0), ss = floor(mod(secs, 60.0));
  float day = clamp(fx.date.y, 0.0, 99.0), month = clamp(fx.date.z, 0.0, 99.0), year = clamp(fx.date.w, 0.0, 9999.0);
  float lit = 0.0, shadow = 0.0;
  for (int k = 0; k < 2; ++k) {  // the text, then its shadow one font pixel lower right
    vec2 q = px - origin - float(k) * scale;
    ivec2 cell;
    bool hit = false;
    // Time "hh:mm:ss" on the first line, date "dd.mm.yyyy" on the second.
    int i = text_cell(q, scale, 8, cell);
    if (i >= 0) {
      int g = i == 0 ? digit(hh, 1) : i == 1 ? digit(hh, 0) : i == 2 ? G_COLON : i == 3 ? digit(mm, 1) :
              i == 4 ? digit(mm, 0) : i == 5 ? G_COLON : i == 6 ? digit(ss, 1) : digit(ss, 0);
      hit = glyph_bit(g, cell);
    }
    int j = text_cell(q - vec2(0.0, 7.0 * scale), scale, 10, cell);
    if (j >= 0) {
      int g = j == 0 ? digit(day, 1) : j == 1 ? digit(day, 0) : j == 2 ? G_DOT : j == 3 ? digit(month, 1) :
              j == 4 ? digit(month, 0) : j == 5 ? G_DOT : digit(year, 9 - j);
      hit = hit || glyph_bit(g, cell);
    }
    if (hit) {
      if (k == 0) lit = 1.0;
      else shadow = 1.0;
    }
  }
  vec4 r = over(c, vec3(0.0), shadow * 0.7);
  return over(r, vec3(1.0, 0.95, 0.6), lit);
}

// `grille`: a fine grid over the picture: thirds, squares or a centre cross.
vec4 k_grille(vec4 c, vec2 p, Slot s) {
  vec2 f = in_frame(p);
  if (any(lessThan(f, vec2(0.0))) || any(greaterThan(f, vec2(1.0)))) return c;
  vec2 fp = frame_px();
  float w = clamp(s.p3, 0.5, 4.0) * 0.5;
  int t = choice(s.p1, 3);
  vec2 d;
  if (t == 0) {
    d = abs(fract(f * 3.0 + 0.5) - 0.5) / 3.0 * fp;
  } else if (t == 1) {
    float n = clamp(floor(s.p2 + 0.5), 2.0, 30.0);
    vec2 cells = vec2(n * fp.x / max(fp.y, 1.0), n);
    d = abs(fract(f * cells + 0.5) - 0.5) / cells * fp;
  } else {
    d = abs(f - 0.5) * fp;
    if (d.x > fp.y * 0.05 && d.y > fp.y * 0.05) return c;
  }
  float line = 1.0 - smoothstep(w, w + 1.0, min(d.x, d.y));
  return over(c, hex_rgb(s.p4), line * clamp(s.p0, 0.0, 1.0));
}
