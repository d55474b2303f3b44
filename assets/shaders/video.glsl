// A video, camera, screen or window picture laid over the whole view and
// framed like the studio frames it. Block at binding 1 (64 bytes, mirrored
// by media::VideoMat): picture (x: width / height of the picture), framing
// (x, y: centre of the kept part, z: zoom, w: 1 to show the whole picture),
// crop (left, top, width, height of the streamed part of the view, in
// fractions; zero: the whole view), view (x: width / height of the view;
// zero: the viewport's). The picture is texture unit 0 (top row at v = 0).
// Vertex input: the position at location 0, the quad's corners at +-1.
#include "vue.glsl"

layout(std140, binding = 1) uniform Video {
  vec4 picture;
  vec4 framing;
  vec4 crop;
  vec4 view_shape;
} video;

#ifdef KELVARO_VERTEX
layout(location = 0) in vec3 a_position;
layout(location = 0) out vec2 v_at;  // position in the view, 0,0 at the top left
void main() {
  v_at = vec2(a_position.x * 0.5 + 0.5, 0.5 - a_position.y * 0.5);
  gl_Position = vec4(a_position.xy, 0.0, 1.0);
}
#endif

#ifdef KELVARO_FRAGMENT
layout(binding = 0) uniform sampler2D picture;
layout(location = 0) in vec2 v_at;
layout(location = 0) out vec4 colour;
void main() {
  vec4 rect = video.crop;
  if (rect.z <= 0.0 || rect.w <= 0.0) rect = vec4(0.0, 0.0, 1.0, 1.0);
  float view_aspect = video.view_shape.x;
  if (!(view_aspect > 0.0)) view_aspect = vue.viewport.z / max(vue.viewport.w, 1.0);
  // Aspects of the picture (a) and of the framed rectangle in pixels (f).
  float a = max(video.picture.x, 0.01);
  float f = max(rect.z * view_aspect / rect.w, 0.01);
  float zoom = clamp(video.framing.z, 1.0, 4.0);
  bool whole = video.framing.w > 0.5;
  // The visible fractions of the picture: it covers the rectangle, cropped
  // along its longer side, or fits whole in it with one axis showing more.
  vec2 v = ((a > f) != whole) ? vec2((f / a) / zoom, 1.0 / zoom) : vec2(1.0 / zoom, (a / f) / zoom);
  vec2 travel = 1.0 - v;
  vec2 centre = 0.5 + (clamp(video.framing.xy, 0.0, 1.0) - 0.5) * travel;
  vec2 p = (v_at - rect.xy) / rect.zw;
  vec2 at = centre + (p - 0.5) * v;
  if (any(lessThan(at, vec2(0.0))) || any(greaterThan(at, vec2(1.0)))) {
    colour = vec4(0.0, 0.0, 0.0, 1.0);
    return;
  }
  colour = vec4(texture(picture, at).rgb, 1.0);
}
#endif
