// The stream's cross-fade sprite: the outgoing scene's picture laid over the
// whole target at the fade's opacity. Block at binding 1: `tint`, white at
// the opacity, premultiplied (every component is the opacity); the overlay
// image at unit 0. Vertex inputs: the position at location 0 (the quad's
// corners at +-1, placed over the whole target whatever the camera), the
// first texture coordinate at location 1 (0, 0 at the top left).
#include "vue.glsl"

layout(std140, binding = 1) uniform Fondu {
  vec4 tint;
} fondu;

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
layout(binding = 0) uniform sampler2D overlay;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 colour;
void main() {
  // Render images hold their bottom row first.
  vec2 at = vec2(v_uv.x, 1.0 - v_uv.y);
  colour = texture(overlay, at) * clamp(fondu.tint, 0.0, 1.0);
}
#endif
