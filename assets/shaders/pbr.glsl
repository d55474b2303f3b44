// The standard metallic-roughness material: point, spot and directional
// lights and the ambient light, in the units of docs/architecture.md
// ("Light and exposure"); skinning and morph targets in the vertex stage.
#include "vue.glsl"

layout(std140, binding = 1) uniform Material {
  vec4 base_colour;
  vec4 emissive;   // rgb: emissive colour * strength
  vec4 params;     // x metallic, y roughness, z normal scale, w occlusion strength
  vec4 alpha;      // x cutoff, y mode (0 opaque, 1 mask, 2 blend, 3 additive), z unlit, w double-sided
  uvec4 maps;      // x bits: 1 base, 2 metallic-roughness, 4 normal, 8 occlusion, 16 emissive
  uvec4 uv_sets;   // uv set of base, metallic-roughness, normal, occlusion
  uvec4 uv_sets2;  // x: uv set of emissive
} mat;

const uint kSkinned = 1u;
const uint kTangents = 2u;

#ifdef KELVARO_VERTEX
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv0;
layout(location = 3) in vec2 a_uv1;
layout(location = 4) in vec4 a_tangent;
layout(location = 5) in vec4 a_colour;
layout(location = 6) in uvec4 a_joints;
layout(location = 7) in vec4 a_weights;

layout(std430, binding = 1) readonly buffer Joints { mat4 joints[]; };
layout(std430, binding = 2) readonly buffer MorphWeights { float morph_weights[]; };
layout(binding = 15) uniform samplerBuffer morphs;

layout(location = 0) out vec3 v_world;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec4 v_tangent;
layout(location = 3) out vec2 v_uv0;
layout(location = 4) out vec2 v_uv1;
layout(location = 5) out vec4 v_colour;

void main() {
  vec3 p = a_position;
  vec3 n = a_normal;
  vec3 t = a_tangent.xyz;
  uint targets = min(dessin.flags.y, uint(morph_weights.length()));
  if (targets > 0u) {
    int vc = int(dessin.flags.z);
    for (uint i = 0u; i < targets; ++i) {
      float w = morph_weights[i];
      if (w == 0.0) continue;
      int base = (int(i) * vc + gl_VertexID) * 3;
      p += w * texelFetch(morphs, base).xyz;
      n += w * texelFetch(morphs, base + 1).xyz;
      t += w * texelFetch(morphs, base + 2).xyz;
    }
  }
  mat4 model = dessin.model;
  mat3 normal_matrix = mat3(dessin.normal_matrix);
  if ((dessin.flags.x & kSkinned) != 0u) {
    // Joint numbers beyond the skin's joints read the last one, never past the block.
    uvec4 j = min(a_joints, uvec4(uint(max(joints.length() - 1, 0))));
    mat4 skin = a_weights.x * joints[j.x] + a_weights.y * joints[j.y] + a_weights.z * joints[j.z] +
                a_weights.w * joints[j.w];
    model = skin;
    normal_matrix = transpose(inverse(mat3(skin)));
  }
  vec4 world = model * vec4(p, 1.0);
  v_world = world.xyz;
  v_normal = normal_matrix * n;
  v_tangent = vec4(mat3(model) * t, a_tangent.w);
  v_uv0 = a_uv0;
  v_uv1 = a_uv1;
  v_colour = a_colour;
  gl_Position = vue.view_projection * world;
}
#endif

#ifdef KELVARO_FRAGMENT
struct Light {
  vec4 position_range;
  vec4 colour_intensity;
  vec4 direction_kind;
  vec4 spot;
};
layout(std430, binding = 0) readonly buffer Lights { Light lights[]; };

layout(binding = 0) uniform sampler2D base_map;
layout(binding = 1) uniform sampler2D metallic_roughness_map;
layout(binding = 2) uniform sampler2D normal_map;
layout(binding = 3) uniform sampler2D occlusion_map;
layout(binding = 4) uniform sampler2D emissive_map;

layout(location = 0) in vec3 v_world;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec4 v_tangent;
layout(location = 3) in vec2 v_uv0;
layout(location = 4) in vec2 v_uv1;
layout(location = 5) in vec4 v_colour;
layout(location = 0) out vec4 out_colour;

const float PI = 3.14159265358979;

vec2 uv_of(uint set) { return set == 1u ? v_uv1 : v_uv0; }

float d_ggx(float nh, float a) {
  float a2 = a * a;
  float f = nh * nh * (a2 - 1.0) + 1.0;
  return a2 / (PI * f * f);
}

float v_smith(float nv, float nl, float a) {
  float a2 = a * a;
  float gv = nl * sqrt(nv * nv * (1.0 - a2) + a2);
  float gl = nv * sqrt(nl * nl * (1.0 - a2) + a2);
  return 0.5 / max(gv + gl, 1e-5);
}

vec3 f_schlick(vec3 f0, float vh) { return f0 + (1.0 - f0) * pow(1.0 - vh, 5.0); }

// Smooth end of a light's reach at its range.
float range_window(float dist2, float range) {
  if (range <= 0.0) return 1.0;
  float r = dist2 / (range * range);
  float w = clamp(1.0 - r * r, 0.0, 1.0);
  return w * w;
}

void main() {
  uint maps = mat.maps.x;
  vec4 base = mat.base_colour * v_colour;
  if ((maps & 1u) != 0u) base *= texture(base_map, uv_of(mat.uv_sets.x));
  int mode = int(mat.alpha.y + 0.5);
  if (mode == 1 && base.a < mat.alpha.x) discard;
  float alpha = (mode == 2 || mode == 3) ? base.a : 1.0;

  vec3 emissive = mat.emissive.rgb;
  if ((maps & 16u) != 0u) emissive *= texture(emissive_map, uv_of(mat.uv_sets2.x)).rgb;

  if (mat.alpha.z > 0.5) {  // unlit
    out_colour = vec4(base.rgb + emissive, alpha);
    return;
  }

  float metallic = mat.params.x;
  float roughness = mat.params.y;
  if ((maps & 2u) != 0u) {
    vec4 mr = texture(metallic_roughness_map, uv_of(mat.uv_sets.y));
    metallic *= mr.b;
    roughness *= mr.g;
  }
  metallic = clamp(metallic, 0.0, 1.0);
  roughness = clamp(roughness, 0.045, 1.0);
  float a = roughness * roughness;

  // A zero normal (a flattened mesh) faces the viewer rather than giving NaN.
  vec3 n = dot(v_normal, v_normal) > 1e-20 ? normalize(v_normal) : normalize(vue.camera_position.xyz - v_world);
  if (!gl_FrontFacing) n = -n;  // the back of a double-sided surface
  if ((maps & 4u) != 0u) {
    vec3 tn = texture(normal_map, uv_of(mat.uv_sets.z)).xyz * 2.0 - 1.0;
    tn.xy *= mat.params.z;
    vec3 t;
    vec3 b;
    if ((dessin.flags.x & kTangents) != 0u && dot(v_tangent.xyz, v_tangent.xyz) > 0.0) {
      t = normalize(v_tangent.xyz - n * dot(n, v_tangent.xyz));
      b = cross(n, t) * (v_tangent.w < 0.0 ? -1.0 : 1.0);
    } else {
      vec3 dp1 = dFdx(v_world);
      vec3 dp2 = dFdy(v_world);
      vec2 duv1 = dFdx(uv_of(mat.uv_sets.z));
      vec2 duv2 = dFdy(uv_of(mat.uv_sets.z));
      vec3 dp2perp = cross(dp2, n);
      vec3 dp1perp = cross(n, dp1);
      t = dp2perp * duv1.x + dp1perp * duv2.x;
      b = dp2perp * duv1.y + dp1perp * duv2.y;
      float inv = inversesqrt(max(max(dot(t, t), dot(b, b)), 1e-12));
      t *= inv;
      b *= inv;
    }
    n = normalize(mat3(t, b, n) * tn);
  }
  float occlusion = 1.0;
  if ((maps & 8u) != 0u)
    occlusion = 1.0 + mat.params.w * (texture(occlusion_map, uv_of(mat.uv_sets.w)).r - 1.0);

  vec3 v = normalize(vue.camera_position.xyz - v_world);
  float nv = max(dot(n, v), 1e-4);
  vec3 diffuse_colour = base.rgb * (1.0 - metallic);
  vec3 f0 = mix(vec3(0.04), base.rgb, metallic);

  vec3 light = vec3(0.0);
  uint count = vue.counts.x + vue.counts.y;
  for (uint i = 0u; i < count; ++i) {
    Light l = lights[i];
    int kind = int(l.direction_kind.w + 0.5);
    vec3 to_light;
    vec3 e = l.colour_intensity.rgb;  // illuminance (lux) before falloff
    if (kind == 2) {
      to_light = -normalize(l.direction_kind.xyz);
    } else {
      vec3 d = l.position_range.xyz - v_world;
      float dist2 = max(dot(d, d), 1e-4);
      to_light = d * inversesqrt(dist2);
      e *= range_window(dist2, l.position_range.w) / dist2;
      if (kind == 1) {
        float cd = dot(-to_light, normalize(l.direction_kind.xyz));
        float s = clamp((cd - l.spot.x) * l.spot.y, 0.0, 1.0);
        e *= s * s;
      }
    }
    float nl = dot(n, to_light);
    if (nl <= 0.0) continue;
    vec3 h = normalize(v + to_light);
    float nh = max(dot(n, h), 0.0);
    float vh = max(dot(v, h), 0.0);
    vec3 f = f_schlick(f0, vh);
    vec3 spec = d_ggx(nh, a) * v_smith(nv, nl, a) * f;
    vec3 diff = (1.0 - f) * diffuse_colour / PI;
    light += (diff + spec) * e * nl;
  }
  // Ambient: uniform luminance from every direction. Lambert reflects
  // albedo x luminance; the specular part uses an analytic fit of the
  // pre-integrated split sum.
  vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
  vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
  vec4 r = roughness * c0 + c1;
  float a004 = min(r.x * r.x, exp2(-9.28 * nv)) * r.x + r.y;
  vec2 ab = vec2(-1.04, 1.04) * a004 + r.zw;
  vec3 env_spec = f0 * ab.x + ab.y;
  light += (diffuse_colour + env_spec) * vue.ambient.rgb * occlusion;

  vec3 colour = light * vue.exposure.x + emissive;
  out_colour = vec4(colour, alpha);
}
#endif
