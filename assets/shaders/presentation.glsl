// Presentation: the camera's finished picture (linear) into its target.
// `encode` 1: the target holds sRGB bytes written as they are (windows,
// plain 8-bit images), so the shader encodes; 0: the target converts or is
// linear.
#include "plein_ecran.glsl"
#include "couleur.glsl"

#ifdef KELVARO_FRAGMENT
layout(binding = 0) uniform sampler2D picture;
layout(location = 0) uniform int encode;
layout(location = 0) out vec4 colour;

void main() {
  vec4 c = texture(picture, uv);
  colour = encode != 0 ? vec4(linear_to_srgb(c.rgb), c.a) : c;
}
#endif
