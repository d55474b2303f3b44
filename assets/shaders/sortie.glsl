// The output window's material: the live picture with the cross-fade's
// overlay laid over it. Block at binding 1: `mix` (16 bytes, the overlay's
// weight in every component); render images at units 0 (picture) and 1
// (overlay). Vertex inputs: the position at location 0 (the quad's corners
// at +-1, placed over the whole target whatever the camera), the first
// texture coordinate at location 1 (0, 0 at the top left).
#include "vue.glsl"

layout(std140, binding = 1) uniform Sortie {
  vec4 mix_weight;
} sortie;

#ifdef KELVARO_VERTEX
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 0) out vec2 v_uv;
void main() {
  v_uv = a_uv;
  gl_Position = vec4(a_position.xy, 0.0, 1.0);
}
#endif

#ifdef KELVARO_FRAGMENT
layout(binding = 0) uniform sampler2D picture;
layout(binding = 1) uniform sampler2D overlay;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 colour;
void main() {
  // Render images hold their bottom row first.
  vec2 at = vec2(v_uv.x, 1.0 - v_uv.y);
  float w = clamp(sortie.mix_weight.x, 0.0, 1.0);
  colour = mix(texture(picture, at), texture(overlay, at), w);
}
#endif
