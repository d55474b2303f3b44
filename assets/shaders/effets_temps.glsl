// Kinds of the "Temps" category. Those that read the history (everyone but
// `ame`) leave it alone while `fresh` is 0: it then holds another scene.
// A kind may keep something other than its output for the next frame by
// setting `keep` (display-encoded); by default the output is kept.

bool history_usable() { return fx_fresh >= 0.5; }

// `echo`: earlier frames fade out behind the picture, their colour turned
// and their size changed a little each frame.
vec4 k_echo(vec4 c, vec2 p, Slot s) {
  if (!history_usable()) return c;
  float persistence = clamp(s.p0, 0.0, 0.97);
  float zoom = clamp(s.p2, -0.05, 0.05);
  vec4 before = hist((p - 0.5) * (1.0 - zoom) + 0.5);
  before.rgb = clamp(hue_turn(before.rgb, s.p1), 0.0, 1.0);
  return max(c, before * persistence);
}

// `saccade`: the picture stops for part of the time after each detected beat.
vec4 k_saccade(vec4 c, vec2 p, Slot s) {
  if (!history_usable() || !on(s.p0)) return c;
  if (hit_phase() < clamp(s.p1, 0.05, 0.95) && fx_beats >= 1.0) return hist_px(p);
  return c;
}

// `ame`: a copy grows out of the picture and fades, once a beat.
vec4 k_ame(vec4 c, vec2 p, Slot s) {
  float f = beat_phase(1.0);
  float scale = 1.0 + clamp(s.p1, 0.05, 1.0) * f;
  vec3 copy = src(0.5 + (p - 0.5) / scale).rgb;
  float a = clamp(s.p0, 0.0, 1.0) * (1.0 - f);
  return vec4(mix(c.rgb, screen(c.rgb, copy), a), c.a);
}

// `retroaction`: last frame fed back, zoomed, turned and recoloured.
vec4 k_retroaction(vec4 c, vec2 p, Slot s) {
  if (!history_usable()) return c;
  vec2 q = to_c(p);
  q = rot(q, -clamp(s.p2, -0.02, 0.02)) * (1.0 - clamp(s.p1, -0.1, 0.1));
  vec3 prev = clamp(hue_turn(hist(from_c(q)).rgb, clamp(s.p3, 0.0, 0.1)), 0.0, 1.0);
  return vec4(screen(c.rgb, prev * clamp(s.p0, 0.0, 0.98)), c.a);
}

// `datamosh`: blocks keep last frame's pixels and drag them along instead
// of refreshing, moving areas most of all.
vec4 k_datamosh(vec4 c, vec2 p, Slot s) {
  if (!history_usable()) return c;
  float size = clamp(s.p1, 4.0, 64.0);
  vec2 block = floor(p * view_px() / size);
  float moment = floor(fx_time * 4.0);
  vec2 dir = (hash22(block + moment) - 0.5) * 2.0;
  vec2 drift = dir * clamp(s.p2, 0.0, 2.0) * 1.5 / view_px();
  vec4 before = hist(p - drift);
  float moving = step(0.1, length(c.rgb - hist_px(p).rgb));
  float share = clamp(s.p0, 0.0, 1.0) * mix(1.2, 4.0, moving);
  return hash12(block + moment * 7.1) < share ? before : c;
}

// `stop_motion`: the picture moves on only a few times a second (or on the beat).
vec4 k_stop_motion(vec4 c, vec2 p, Slot s) {
  if (!history_usable() || !on(s.p0)) return c;
  int r = choice(s.p2, 3);
  bool step_;
  if (r == 0) {
    float fps = clamp(s.p1, 1.0, 24.0);
    step_ = floor(s.ph.x) != floor(s.ph.x - fps * fx_delta) || fx_delta <= 0.0;
  } else {
    step_ = beat_crossed(r == 1 ? 1.0 : 0.5);
  }
  return step_ ? c : hist_px(p);
}

// `fantome_rvb`: green and blue follow late, coloured outlines on motion.
vec4 k_fantome_rvb(vec4 c, vec2 p, Slot s) {
  if (!history_usable()) return c;
  vec4 h = hist_px(p);
  vec3 r = vec3(c.r, mix(c.g, h.g, clamp(s.p1, 0.0, 0.97)), mix(c.b, h.b, clamp(s.p2, 0.0, 0.97)));
  return vec4(mix(c.rgb, r, amount(s.p0)), c.a);
}

// `remanence`: what goes dark leaves its negative for a while. The history
// keeps the fading light, not the output.
vec4 k_remanence(vec4 c, vec2 p, Slot s) {
  vec3 before = history_usable() ? hist_px(p).rgb : c.rgb;
  vec3 fading = max(c.rgb, before * clamp(s.p1, 0.0, 0.98));
  keep = vec4(fading, c.a);
  keep_set = true;
  vec3 gone = max(fading - c.rgb, 0.0);
  float a = max(gone.r, max(gone.g, gone.b));
  vec3 negative = vec3(1.0) - fading;
  return vec4(mix(c.rgb, clamp(c.rgb + negative * a, 0.0, 1.0), amount(s.p0)), c.a);
}

// `trainee`: what moves leaves a trail of one colour. The history keeps the
// picture (colour) and what is left of the trail as 1 - alpha (so a history
// that starts as the chunk's input holds no trail).
vec4 k_trainee(vec4 c, vec2 p, Slot s) {
  vec4 h = hist_px(p);
  bool usable = history_usable();
  float moved = usable ? step(clamp(s.p2, 0.0, 0.3) + 1e-3, length(c.rgb - h.rgb)) : 0.0;
  float trail = max(moved, usable ? clamp(1.0 - h.a, 0.0, 1.0) * clamp(s.p0, 0.0, 0.97) : 0.0);
  keep = vec4(c.rgb, 1.0 - trail);
  keep_set = true;
  return vec4(mix(c.rgb, hex_rgb(s.p1), trail * (1.0 - moved * 0.5)), c.a);
}

// `instantanes`: on each detected beat a still is taken and laid over the
// picture, fading over part of the time to the next. The history keeps it.
vec4 k_instantanes(vec4 c, vec2 p, Slot s) {
  bool take = !history_usable() || floor(fx_beats) != floor(fx.prev_beats);
  vec4 still = take ? c : hist_px(p);
  keep = still;
  keep_set = true;
  float f = hit_phase();
  float a = clamp(s.p0, 0.0, 1.0) * (1.0 - smoothstep(0.0, clamp(s.p1, 0.05, 1.0), f));
  return vec4(mix(c.rgb, still.rgb, take ? 0.0 : a), c.a);
}
