// Kinds of the "Mouvement" category. Those on "le temps" follow the tempo
// grid (`beat`); `glissement` follows the detected beats (`beats`).

// `secousse`: the camera shakes.
vec2 k_secousse(vec2 p, Slot s) {
  float k = clamp(s.p0, 0.0, 3.0);
  float t = s.ph.x;
  vec2 off = vec2(vnoise1(t) - 0.5, vnoise1(t + 17.3) - 0.5) * 0.08 * k;
  float turn = (vnoise1(t * 0.7 + 41.0) - 0.5) * 0.03 * clamp(s.p2, 0.0, 1.0) * k;
  return from_c(rot(to_c(p), turn)) + off;
}

// `zoom_pulse`: a sudden move in on the beat, released over part of it.
vec2 k_zoom_pulse(vec2 p, Slot s) {
  float scale = 1.0 + clamp(s.p0, 0.0, 3.0) * beat_env(s.p1);
  return 0.5 + (p - 0.5) / scale;
}

// `onde_choc`: a ring that pushes the picture out from the centre on each beat.
vec2 k_onde_choc(vec2 p, Slot s) {
  float age = beat_phase(1.0);
  float reach = clamp(s.p2, 0.1, 2.0);
  float thick = clamp(s.p1, 0.02, 0.3);
  vec2 q = to_c(p);
  float d = length(q);
  float w = (d - age * reach) / thick;
  float push = abs(w) < 1.0 ? sin(w * PI) * (1.0 - age) : 0.0;
  return from_c(q - q / max(d, 1e-4) * push * clamp(s.p0, 0.0, 3.0) * 0.06);
}

// `rebond`: the picture jumps on the beat and bounces back down.
vec2 k_rebond(vec2 p, Slot s) {
  float f = beat_phase(1.0);
  float h = clamp(s.p0, 0.0, 1.0) * abs(sin(f * PI * 2.0)) * (1.0 - f);
  return vec2(p.x, p.y - h);
}

// `balancier`: the picture swings from a point above it, one way a period.
vec2 k_balancier(vec2 p, Slot s) {
  int r = choice(s.p1, 3);
  float per = r == 0 ? 1.0 : r == 1 ? 2.0 : 4.0;
  float a = clamp(s.p0, 0.0, 0.5) * sin(fx_beat / per * PI);
  vec2 pivot = vec2(0.0, 1.2);
  vec2 q = to_c(p) - pivot;
  return from_c(rot(q, -a) + pivot);
}

// `travelling`: the picture scrolls round (its speed is its first value,
// which has no phase: a speed that reacts moves the picture by steps).
vec2 k_travelling(vec2 p, Slot s) {
  float v = clamp(s.p0, -1.0, 1.0);
  float o = fract(fx_time * v);
  int d = choice(s.p1, 5);
  vec2 dir = d == 0 ? vec2(1.0, 0.0) : d == 1 ? vec2(-1.0, 0.0) : d == 2 ? vec2(0.0, -1.0) : d == 3 ? vec2(0.0, 1.0)
                                                                                            : vec2(0.7071, 0.7071);
  return fract(p + dir * o);
}

// `vertigo`: moving in while the frame stretches the other way.
vec2 k_vertigo(vec2 p, Slot s) {
  float z = 0.5 - 0.5 * cos(s.ph.x * TAU);
  vec2 q = to_c(p);
  float r2 = dot(q, q);
  float k = clamp(s.p0, 0.0, 3.0) * z;
  return from_c(q * (1.0 - 0.35 * k) * (1.0 + 0.6 * k * r2));
}

// `recul`: the picture moves away on the beat and comes back.
vec2 k_recul(vec2 p, Slot s) {
  float scale = max(1.0 - clamp(s.p0, 0.0, 0.9) * beat_env(s.p1), 0.1);
  return 0.5 + (p - 0.5) / scale;
}

// `glissement`: on each detected beat the picture slides round once, over
// `duree` of the time to the next.
vec2 k_glissement(vec2 p, Slot s) {
  float k = clamp(s.p0, 0.0, 1.0);
  if (k <= 0.0) return p;
  float f = hit_phase();
  float o = smoothstep(0.0, clamp(s.p2, 0.05, 1.0), f);
  int d = choice(s.p1, 4);
  vec2 dir = d == 0 ? vec2(1.0, 0.0) : d == 1 ? vec2(-1.0, 0.0) : d == 2 ? vec2(0.0, -1.0) : vec2(0.0, 1.0);
  return fract(p + dir * o * k);
}

// `flou_radial`: speed lines towards a centre (12 taps).
vec4 k_flou_radial(vec4 c, vec2 p, Slot s) {
  vec2 centre = vec2(0.5 + clamp(s.p2, -0.5, 0.5), 0.5 + clamp(s.p3, -0.5, 0.5));
  float len = clamp(s.p1, 0.0, 1.0);
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 12; ++i) sum += src(mix(p, centre, len * float(i) / 12.0)).rgb;
  return vec4(mix(c.rgb, sum / 12.0, amount(s.p0)), c.a);
}

// `coup_fouet`: a short motion blur on the beat (12 taps).
vec4 k_coup_fouet(vec4 c, vec2 p, Slot s) {
  float len = clamp(s.p2, 0.0, 1.0) * beat_env(0.5) * clamp(s.p0, 0.0, 3.0);
  vec2 dir = rot(vec2(1.0, 0.0), s.p1) * vec2(1.0 / asp(), 1.0) * len;
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 12; ++i) sum += src(p + dir * (float(i) / 11.0 - 0.5)).rgb;
  return vec4(sum / 12.0, c.a);
}
