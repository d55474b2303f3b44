// The interface pass: the GUI's triangles over the main window.
// Vertex colours arrive as straight-alpha sRGB bytes and are premultiplied
// here, once; every texture the GUI samples (the font atlas, card pictures,
// camera pictures) holds premultiplied colour, and the pass blends
// (ONE, ONE_MINUS_SRC_ALPHA). Bytes are written as they are: the window
// holds sRGB bytes and nothing is decoded or encoded on the way.
#ifdef KELVARO_VERTEX
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 tex_uv;
layout(location = 2) in vec4 vertex_colour;
layout(location = 0) uniform vec2 scale;   // 2 / display size
layout(location = 1) uniform vec2 origin;  // display position
layout(location = 0) out vec2 uv;
layout(location = 1) out vec4 tint;
void main() {
  uv = tex_uv;
  tint = vec4(vertex_colour.rgb * vertex_colour.a, vertex_colour.a);
  vec2 p = (position - origin) * scale;
  gl_Position = vec4(p.x - 1.0, 1.0 - p.y, 0.0, 1.0);
}
#endif
#ifdef KELVARO_FRAGMENT
layout(binding = 0) uniform sampler2D picture;
layout(location = 0) in vec2 uv;
layout(location = 1) in vec4 tint;
layout(location = 0) out vec4 colour;
void main() {
  colour = tint * texture(picture, uv);
}
#endif
