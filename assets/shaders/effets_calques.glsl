// The image layers of a chunk (dressing pictures and texts), included by
// effets.glsl after its colour kinds; needs the block, `uv` and `images`.
//
// Layer i < layer_count, bottom first: layers_a = (0, opacity, size, x),
// layers_b = (y, angle, blend, cut-out), layers_c = (animation, layer of the
// image array, picture aspect, 0).
//
// Where a layer sits is the workshop's box, so its handles sit on what is
// drawn: the box's height is `size` of the smaller side of the frame (the
// output format's framing on the live view when set, else the whole
// picture), its width `aspect` times that, its centre at (x, 1 - y) of the
// frame from its top left, moved back inside the frame when it would leave
// it, turned `angle` degrees clockwise as seen. The picture fills the box
// and nothing outside the box is touched.
//
// The array holds premultiplied pictures in sRGB texels, letterboxed in
// their square and stored top row first. They are composited on the
// encoded, premultiplied colour the colour kinds work on.
//
// Blends: 0 normal (over), 1 light (added), 2 screen, 3 multiply,
// 4 inversion (the picture under the layer turned to its negative where the
// layer covers it). Cut-outs: 0 none, 1 black background and 2 white
// background keyed out. Animations: 0 still, 1 turning (an eighth of a turn
// a second), 2 floating, 3 bouncing on the beats, 4 beating (a pulse of the
// size on each beat), 5 glitch (rows torn sideways in bursts).

float layer_hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }

vec4 image_layers(vec4 c) {
  uint n = min(fx.layer_count, 8u);
  // The frame in picture units: height 1, width `aspect`, y up.
  float aspect = max(fx_aspect, 1e-4);
  bool framed = fx_frame.z > 0.0 && fx_frame.w > 0.0;
  vec4 fr = framed ? fx_frame : vec4(0.0, 0.0, 1.0, 1.0);  // x, y from the top, w, h
  float W = fr.z * aspect, H = fr.w;
  vec2 origin = vec2(fr.x * aspect, 1.0 - fr.y);  // the frame's top left
  vec2 q = vec2(uv.x * aspect, uv.y);
  float beat_f = fract(fx_beats);
  for (uint i = 0u; i < n; ++i) {
    vec4 la = fx.layers_a[i], lb = fx.layers_b[i], lc = fx.layers_c[i];
    float opacity = clamp(la.y, 0.0, 1.0);
    float size = max(la.z, 0.01);
    float X = la.w, Y = lb.x;
    float angle = radians(lb.y);
    int blend = int(lb.z + 0.5), cutout = int(lb.w + 0.5), anim = int(lc.x + 0.5);
    float A = max(lc.z, 0.01);
    float t = fx_time;
    if (anim == 1) angle += t * 0.785398163;
    if (anim == 2) { X += 0.01 * sin(t * 0.9); Y += 0.02 * sin(t * 1.5); }
    if (anim == 3) Y += 0.12 * size * 4.0 * beat_f * (1.0 - beat_f);
    if (anim == 4) size *= 1.0 + 0.12 * exp(-6.0 * beat_f);
    // The box.
    float r = W / max(H, 1e-4);
    float m = min(r, 1.0) * size;
    float hh = m * H * 0.5, hw = A * m * H * 0.5;
    float hwf = A * m / (2.0 * max(r, 1e-4)), hhf = m * 0.5;
    float fxc = hwf < 0.5 ? clamp(X, hwf, 1.0 - hwf) : 0.5;
    float fyc = hhf < 0.5 ? clamp(1.0 - Y, hhf, 1.0 - hhf) : 0.5;
    vec2 centre = origin + vec2(fxc * W, -fyc * H);
    // Into the box: turned back, then 0..1 across it (y up).
    vec2 d = q - centre;
    float cs = cos(angle), sn = sin(angle);
    vec2 local = vec2(d.x * cs - d.y * sn, d.x * sn + d.y * cs);
    vec2 s = local / vec2(max(hw, 1e-6), max(hh, 1e-6)) * 0.5 + 0.5;
    if (anim == 5) {
      float burst = floor(t * 12.0);
      if (layer_hash(vec2(burst, float(i))) > 0.6) {
        float band = floor(s.y * 14.0);
        s.x += (layer_hash(vec2(band, burst)) - 0.5) * 0.12 * step(0.55, layer_hash(vec2(burst, band + 7.0)));
      }
    }
    bool inside = all(greaterThanEqual(s, vec2(0.0))) && all(lessThanEqual(s, vec2(1.0)));
    // The picture's place in its square (letterboxed), read top row first.
    vec2 fit = A >= 1.0 ? vec2(1.0, 1.0 / A) : vec2(A, 1.0);
    vec2 tc = 0.5 + (s - 0.5) * fit;
    tc.y = 1.0 - tc.y;
    vec4 img = textureGrad(images, vec3(tc, lc.y), dFdx(tc), dFdy(tc));
    if (!inside) continue;
    // Back to the encoded premultiplied colour the kinds work on.
    img.rgb = encoded(img.rgb);
    if (cutout != 0) {
      vec3 straight = img.rgb / max(img.a, 1e-4);
      float v = cutout == 1 ? max(straight.r, max(straight.g, straight.b)) : 1.0 - min(straight.r, min(straight.g, straight.b));
      img *= smoothstep(0.04, 0.3, v);
    }
    img *= opacity;
    if (blend == 1) {
      c.rgb = c.rgb + img.rgb;
      c.a = c.a + img.a * (1.0 - c.a);
    } else if (blend == 2) {
      c.rgb = c.rgb + img.rgb - c.rgb * img.rgb;
      c.a = c.a + img.a * (1.0 - c.a);
    } else if (blend == 3) {
      vec3 straight = img.rgb / max(img.a, 1e-4);
      c.rgb = mix(c.rgb, c.rgb * straight, img.a);
    } else if (blend == 4) {
      c.rgb = mix(c.rgb, vec3(c.a) - c.rgb, img.a);
    } else {
      c.rgb = img.rgb + c.rgb * (1.0 - img.a);
      c.a = img.a + c.a * (1.0 - img.a);
    }
  }
  return c;
}
