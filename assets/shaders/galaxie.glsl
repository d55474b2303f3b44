// The procedural galaxy: every star is a quad of four vertices that share
// the star's offset from its arm (Position), its radius and arm angle (Uv_1);
// the corner comes from Uv, whose x carries 2 more for the second copy of
// the star set (the companion galaxy). All motion happens here: the mesh
// never changes after it is built.
#include "vue.glsl"

// The material's block (432 bytes, std140; mirrored by procedural::GalaxyMat).
layout(std140, binding = 1) uniform Galaxie {
  vec4 motion;     // x own time, y intensity x amp, z bass, w beat
  vec4 shape;      // x pulse x beat / 0.6, y star size, z bulge, w dust
  vec4 options;    // x arms, y second galaxy shown, z additive, w unused
  vec4 cam_right;  // camera right, in the galaxy's frame
  vec4 cam_up;     // camera up, in the galaxy's frame
  vec4 colour_a;   // second palette colour
  vec4 colour_b;   // third palette colour
  mat4 companion;  // placement of the second galaxy
  vec4 spectrum[16];
} galaxie;

const float kMaxRadius = 5.08;

float band(int i) {
  i = clamp(i, 0, 63);
  return galaxie.spectrum[i >> 2][i & 3];
}

// Stable per-star noise from its attributes.
float hash(vec2 p) {
  return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

#ifdef KELVARO_VERTEX
layout(location = 0) in vec3 a_offset;
layout(location = 1) in vec2 a_corner;
layout(location = 2) in vec2 a_radius_angle;

layout(location = 0) out vec2 v_corner;
layout(location = 1) out vec4 v_colour;

void main() {
  bool second = a_corner.x >= 1.5;
  if (second && galaxie.options.y < 0.5) {
    // The companion is not shown: a point outside the clip volume.
    gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
    v_corner = vec2(0.0);
    v_colour = vec4(0.0);
    return;
  }
  vec2 corner = vec2(a_corner.x - (second ? 2.0 : 0.0), a_corner.y) * 2.0 - 1.0;

  float t = galaxie.motion.x;
  float strength = galaxie.motion.y;
  float bass = galaxie.motion.z;
  float r = a_radius_angle.x;
  float rn = clamp(r / kMaxRadius, 0.0, 1.0);
  float noise = hash(a_radius_angle + a_offset.xz);

  // Inner stars turn faster than outer ones, gently enough that the arms
  // keep their shape for minutes; the bass breathes the disc.
  float angle = a_radius_angle.y + t * 0.05 * (1.0 + 1.5 / (1.0 + r));
  float radius = r * (1.0 + 0.05 * bass * strength);
  vec3 centre = vec3(cos(angle) * radius, 0.0, sin(angle) * radius) + a_offset;

  // The bulge: stars near the core rise out of the disc.
  float core = exp(-r * 1.4);
  centre.y += a_offset.y * galaxie.shape.z * core * 6.0;
  centre += vec3(a_offset.x, 0.0, a_offset.z) * galaxie.shape.z * core * 2.0;

  float level = band(int(rn * 63.0));
  float size = 0.03 * galaxie.shape.y * (0.6 + 0.8 * noise) * (1.0 + 0.9 * level * strength)
             * (1.0 + 0.35 * galaxie.shape.x) * (1.0 + core * 1.5);

  vec3 quad = (galaxie.cam_right.xyz * corner.x + galaxie.cam_up.xyz * corner.y) * size;
  vec3 local;
  if (second) {
    vec4 placed = galaxie.companion * vec4(centre, 1.0);
    local = placed.xyz + quad * 0.55;
  } else {
    local = centre + quad;
  }
  gl_Position = vue.view_projection * dessin.model * vec4(local, 1.0);
  v_corner = corner;

  // Colour: the second palette colour in, the third out, a white-hot core.
  vec3 colour = mix(galaxie.colour_a.rgb, galaxie.colour_b.rgb, smoothstep(0.05, 0.75, rn));
  colour = mix(colour, vec3(1.0, 0.95, 0.85), clamp(core * galaxie.shape.z * 0.8, 0.0, 1.0));
  // Dust lanes: the stars nearest the middle of their arm are dimmed.
  float lane = 1.0 - exp(-abs(a_offset.x + a_offset.z) * 18.0);
  float dust = 1.0 - galaxie.shape.w * 0.4 * (1.0 - lane) * (1.0 - core);
  float bright = (0.55 + 0.45 * noise) * dust
               * (1.0 + strength * (0.9 * level + 0.3 * bass) + 0.5 * galaxie.shape.x);
  if (second) bright *= 0.8;
  v_colour = vec4(colour * bright, clamp(0.35 + 0.65 * noise, 0.0, 1.0));
}
#endif

#ifdef KELVARO_FRAGMENT
layout(location = 0) in vec2 v_corner;
layout(location = 1) in vec4 v_colour;

layout(location = 0) out vec4 out_colour;

void main() {
  float d2 = dot(v_corner, v_corner);
  if (d2 > 1.0) discard;
  float glow = exp(-d2 * 4.0) * (1.0 - d2);
  if (glow < 0.004) discard;
  float alpha = v_colour.a * glow;
  if (galaxie.options.z > 0.5) {
    // Added as light (the renderer adds rgb x alpha): thousands of stars
    // overlap in the core, so each one adds little.
    out_colour = vec4(v_colour.rgb, alpha * 0.55);
  } else {
    out_colour = vec4(v_colour.rgb, alpha);
  }
}
#endif
