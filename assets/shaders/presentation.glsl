// Presentation: the camera's finished picture (linear, premultiplied
// alpha) into its target.
// `encode` 1: the target holds sRGB bytes written as they are (windows,
// plain 8-bit images), so the shader encodes; 0: the target converts or is
// linear. `flip_rows` 1: the picture upside down (a read-back's copy, so
// that its rows come top first).
#include "plein_ecran.glsl"
#include "couleur.glsl"

#ifdef KELVARO_FRAGMENT
layout(binding = 0) uniform sampler2D picture;
layout(location = 0) uniform int encode;
layout(location = 1) uniform int flip_rows;
layout(location = 0) out vec4 colour;

void main() {
  vec4 c = texture(picture, flip_rows != 0 ? vec2(uv.x, 1.0 - uv.y) : uv);
  // The picture's colour is premultiplied by its alpha: encoded, it stays
  // premultiplied (the sRGB of the colour itself, times alpha).
  float k = (c.a > 0.0 && c.a < 1.0) ? c.a : 1.0;
  colour = encode != 0 ? vec4(linear_to_srgb(c.rgb / k) * k, c.a) : c;
}
#endif
