// The uniform block of the effects pass: one chunk of a camera's effect
// chain, 1280 bytes (src/effects/uniform.h mirrors it byte for byte; a GL
// test compares every member's offset). Binding 1, like a material block.
//
// Effect slot j < count: slots_a[j] = (shader kind, p0, p1, p2),
// slots_b[j] = (p3, p4, p5, p6), slots_c[j] = (p7, phase 0, phase 1, phase 2).
// Image layer i < layer_count, bottom first: layers_a[i] = (0, opacity, size,
// x), layers_b[i] = (y, angle, blend, cut-out), layers_c[i] = (animation,
// index in the image array, image aspect, 0).
layout(std140, binding = 1) uniform Effets {
  uint count;
  float time;
  float aspect;
  float beat;
  vec4 view;
  vec4 slots_a[12];
  vec4 slots_b[12];
  vec4 slots_c[12];
  float fresh;
  float delta;
  float prev_beat;
  float reserved;
  float black;
  float beats;
  float prev_beats;
  float pad0;
  vec4 bands;
  vec4 spectrum[4];
  vec4 wave[8];
  vec4 date;
  uint layer_count;
  uint pad1_0;
  uint pad1_1;
  uint pad1_2;
  vec4 layers_a[8];
  vec4 layers_b[8];
  vec4 layers_c[8];
  vec4 frame;
} fx;
