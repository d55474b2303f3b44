// The renderer's blocks, shared by every material (layout in
// src/gfx/render/shader_interface.h).
#ifndef KELVARO_VUE_GLSL
#define KELVARO_VUE_GLSL

layout(std140, binding = 0) uniform View {
  mat4 view;
  mat4 projection;
  mat4 view_projection;
  mat4 inverse_view;
  vec4 camera_position;
  vec4 viewport;
  vec4 exposure;  // x scale, y EV100, z near, w far
  vec4 time;      // x elapsed, y delta, z frame
  vec4 ambient;   // rgb luminance
  uvec4 counts;   // x point and spot lights, y directional lights, z layers
} vue;

layout(std140, binding = 2) uniform Draw {
  mat4 model;
  mat4 normal_matrix;
  uvec4 flags;  // x skinned, y morph targets, z vertex count, w entity
} dessin;

#endif
