// A plain-colour custom material: every fragment writes `colour` (linear,
// scene-referred; alpha for the blend modes). Vertex inputs: the position
// at location 0; with UNI_VERTEX_COLOUR also a colour at location 1 that
// multiplies it.
#include "vue.glsl"

layout(std140, binding = 1) uniform Uni {
  vec4 colour;
} uni;

#ifdef KELVARO_VERTEX
layout(location = 0) in vec3 a_position;
#ifdef UNI_VERTEX_COLOUR
layout(location = 1) in vec4 a_colour;
#endif
layout(location = 0) out vec4 v_colour;
void main() {
#ifdef UNI_VERTEX_COLOUR
  v_colour = uni.colour * a_colour;
#else
  v_colour = uni.colour;
#endif
  gl_Position = vue.view_projection * dessin.model * vec4(a_position, 1.0);
}
#endif

#ifdef KELVARO_FRAGMENT
layout(location = 0) in vec4 v_colour;
layout(location = 0) out vec4 colour;
void main() { colour = v_colour; }
#endif

// Variants the shader check also builds:
// variante : UNI_VERTEX_COLOUR
