// The vertex stage of full-screen passes: three vertices, no vertex buffer,
// one triangle covering the target; `uv` runs 0..1 across it (0 at the
// bottom left). Include it from the pass's file, then write its fragment
// stage under KELVARO_FRAGMENT.
#ifdef KELVARO_VERTEX
layout(location = 0) out vec2 uv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef KELVARO_FRAGMENT
layout(location = 0) in vec2 uv;
#endif
