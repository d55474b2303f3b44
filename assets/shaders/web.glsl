// The scene library's material (web::WebMat): every mesh of every library
// scene is drawn here. The mode (web.mode) picks the shading program, each
// in a file of its own (web_mode<N>.glsl); an unknown mode draws as mode 1.
// Every mesh carries position, normal, uv, uv_1 and colour. Points (mode 2)
// come as four vertices at the point's position, told apart by their uv,
// and are spread here into a quad facing the camera, like the point fields
// of modes 6 and 9, which first move each point (mode 6 lifts it into a
// wave, mode 9 places it from the seed its vertex colour carries); thick
// lines (mode 11) come as four vertices per segment, spread into a band
// across the screen. Mode 4 moves the water's vertices into waves and mode
// 10 pulses the jellyfish dome, both before the model transform.
//
// Modes 7 (backdrop), 8 (periodic surfaces), 12 (the second set's 2D
// patterns) and 13 (its fly-through spaces) draw a 2 x 2 quad (corners
// at x, y = -1 and 1) over the whole view: its corners are taken as the
// view's corners in clip space, whatever the model transform and the
// camera, at depth 0.99999 of clip w, just in front of the far end, so
// that with the renderer's "less" depth test every other mesh of the scene
// draws in front of it (the quad writes that depth, it never hides
// anything). The fragment gets its place in the view as v_uv (-1 to 1) and
// casts a view ray through it.
//
// Builder flags (web_commun.glsl has the whole list): 1 round soft points
// (hard discs without it), 2 glow (brighter with the bass and the beat, lit
// edges), 16 the second set's soft particles (a gaussian dot). `pair`
// (scene_values[4].xy) is each material's own pair of numbers: x a strength,
// y a second factor of the kind's choosing (z, w free for the animators).
// Fog (4) fades toward the background colour (scene_values[2]) between
// beat.z and beat.w, or to nothing when adding light; additive (8) and
// alpha (32) outputs carry alpha x opacity; opaque output cuts out what a
// dot leaves uncovered.
#include "vue.glsl"
#include "web_commun.glsl"
#include "web_mode0.glsl"
#include "web_mode1.glsl"
#include "web_mode2.glsl"
#include "web_mode3.glsl"
#include "web_mode4.glsl"
#include "web_mode5.glsl"
#include "web_mode6.glsl"
#include "web_mode7.glsl"
#include "web_mode8.glsl"
#include "web_mode9.glsl"
#include "web_mode10.glsl"
#include "web_mode11.glsl"
#include "web_mode12.glsl"
#include "web_mode13.glsl"

bool web_point_mode(uint mode) { return mode == 2u || mode == 6u || mode == 9u; }
bool web_view_mode(uint mode) { return mode == 7u || mode == 8u || mode == 12u || mode == 13u; }

bool web_finite(vec3 v) { return !any(isnan(v)) && !any(isinf(v)); }

#ifdef KELVARO_VERTEX
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec2 a_uv_1;
layout(location = 4) in vec4 a_colour;

layout(location = 0) out vec3 v_world;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec2 v_uv;
layout(location = 3) out vec2 v_uv_1;
layout(location = 4) out vec4 v_colour;

void main() {
  vec3 local = a_position;
  vec3 normal = a_normal;
  vec4 colour = a_colour;
  float point_scale = 1.0;
  if (web.mode == 4u) {
    local = web_mode4_wave(a_position, normal);
  } else if (web.mode == 6u) {
    local = web_mode6_lift(a_position, colour, point_scale);
  } else if (web.mode == 9u) {
    local = web_mode9_place(a_colour, colour, point_scale);
  } else if (web.mode == 10u) {
    local = web_mode10_pulse(a_position);
  }
  vec4 world = dessin.model * vec4(local, 1.0);
  if (web_point_mode(web.mode)) {
    vec2 corner = a_uv * 2.0 - 1.0;
    float half_size = web.size * a_uv_1.x * point_scale;
    vec3 right = vue.inverse_view[0].xyz;
    vec3 up = vue.inverse_view[1].xyz;
    world.xyz += (right * corner.x + up * corner.y) * half_size;
  }
  v_world = world.xyz;
  v_normal = mat3(dessin.normal_matrix) * normal;
  v_uv = a_uv;
  v_uv_1 = a_uv_1;
  v_colour = colour;
  gl_Position = vue.view_projection * world;
  if (web_view_mode(web.mode)) {
    vec2 corner = clamp(a_position.xy, -1.0, 1.0);
    gl_Position = vec4(corner, 0.99999, 1.0);
    v_uv = corner;
    v_world = vue.camera_position.xyz;
    world = vec4(v_world, 1.0);
  }
  if (web.mode == 11u) {
    // Thick lines: the normal holds the segment's other end.
    vec3 on_segment;
    gl_Position = web_mode11_position(a_position, a_normal, a_uv, a_uv_1.x, on_segment);
    v_world = on_segment;
    v_normal = vec3(0.0, 0.0, 1.0);
    world = vec4(on_segment, 1.0);
  }
  // A vertex that is not a number is put outside the view rather than drawn.
  if (!web_finite(world.xyz) || any(isnan(gl_Position)) || any(isinf(gl_Position)))
    gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
}
#endif

#ifdef KELVARO_FRAGMENT
layout(location = 0) in vec3 v_world;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec2 v_uv;
layout(location = 3) in vec2 v_uv_1;
layout(location = 4) in vec4 v_colour;

layout(location = 0) out vec4 out_colour;

void main() {
  WebFragment f;
  f.world = v_world;
  f.normal = v_normal;
  vec3 to_camera = vue.camera_position.xyz - v_world;
  f.to_camera = dot(to_camera, to_camera) > 0.0 ? normalize(to_camera) : vec3(0.0, 0.0, 1.0);
  vec3 facet = cross(dFdx(v_world), dFdy(v_world));
  facet = dot(facet, facet) > 1e-30 ? normalize(facet) : f.to_camera;
  f.facet = dot(facet, f.to_camera) < 0.0 ? -facet : facet;
  f.uv = v_uv;
  f.uv_1 = v_uv_1;
  f.colour = v_colour;

  WebSurface s;
  if (web.mode == 0u)
    s = web_mode0(f);
  else if (web.mode == 2u)
    s = web_mode2(f);
  else if (web.mode == 3u)
    s = web_mode3(f);
  else if (web.mode == 4u)
    s = web_mode4(f);
  else if (web.mode == 5u)
    s = web_mode5(f);
  else if (web.mode == 6u)
    s = web_mode6(f);
  else if (web.mode == 7u)
    s = web_mode7(f);
  else if (web.mode == 8u)
    s = web_mode8(f);
  else if (web.mode == 9u)
    s = web_mode9(f);
  else if (web.mode == 10u)
    s = web_mode10(f);
  else if (web.mode == 11u)
    s = web_mode11(f);
  else if (web.mode == 12u)
    s = web_mode12(f);
  else if (web.mode == 13u)
    s = web_mode13(f);
  else
    s = web_mode1(f);

  float alpha = s.alpha * v_colour.a * web.opacity;
  vec3 colour = s.colour;
  if (web_flag(WEB_FOG) && web.beat.w > web.beat.z) {
    float d = length(vue.camera_position.xyz - v_world);
    float fog = clamp((d - web.beat.z) / (web.beat.w - web.beat.z), 0.0, 1.0);
    if (web_flag(WEB_ADDITIVE))
      colour *= 1.0 - fog;
    else
      colour = mix(colour, web.scene_values[2].rgb, fog);
  }
  vec4 result;
  if (web_flag(WEB_ADDITIVE) || web_flag(WEB_ALPHA)) {
    if (alpha <= 0.002) discard;
    result = vec4(colour, clamp(alpha, 0.0, 1.0));
  } else {
    // Opaque: what a dot leaves uncovered is cut out.
    if (alpha < 0.5) discard;
    result = vec4(colour, 1.0);
  }
  // Nothing that is not a number leaves the material.
  if (any(isnan(result)) || any(isinf(result))) result = vec4(0.0, 0.0, 0.0, 1.0);
  out_colour = result;
}
#endif
