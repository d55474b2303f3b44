// Shading mode 0: lit surfaces. With the soft flag, or on a mesh without
// normals of its own (padded with (0, 1, 0)), the facet normal taken from the
// surface itself is lit, so such meshes shade as flat facets; otherwise the
// mesh's own normal, smooth across its triangles. Either is lit by the
// scene's ambient, key and fill lights (scene_values[6] to [10]) and its
// point light ([11] position and range, [12] colour); a scene that sets no
// light is drawn unlit.
#ifndef KELVARO_WEB_MODE0_GLSL
#define KELVARO_WEB_MODE0_GLSL
#include "web_commun.glsl"

vec3 web_light_from(vec3 n, vec3 world, vec3 position, vec3 colour) {
  vec3 d = position - world;
  float len = length(d);
  if (!(len > 1e-6)) return vec3(0.0);
  return colour * max(dot(n, d / len), 0.0);
}

WebSurface web_mode0(WebFragment f) {
  vec3 n = f.facet;
  vec3 padding = f.normal - vec3(0.0, 1.0, 0.0);
  if (!web_flag(WEB_SOFT) && dot(padding, padding) > 1e-8 && dot(f.normal, f.normal) > 1e-12) {
    n = normalize(f.normal);
    if (dot(n, f.facet) < 0.0) n = -n;  // the side that faces the camera
  }
  f.facet = n;
  vec3 base = f.colour.rgb * web.scene_values[3].rgb;
  vec3 ambient = web.scene_values[6].rgb;
  vec3 key = web.scene_values[8].rgb;
  vec3 fill = web.scene_values[10].rgb;
  vec3 point = web.scene_values[12].rgb;
  vec3 light = ambient + web_light_from(f.facet, f.world, web.scene_values[7].xyz, key) +
               web_light_from(f.facet, f.world, web.scene_values[9].xyz, fill);
  if (dot(point, point) > 0.0) {
    vec3 d = web.scene_values[11].xyz - f.world;
    float dist = length(d);
    float range = web.scene_values[11].w;
    float fall = range > 0.0 ? pow(clamp(1.0 - dist / range, 0.0, 1.0), 2.0) : 1.0 / (1.0 + dist * dist);
    light += web_light_from(f.facet, f.world, web.scene_values[11].xyz, point) * fall;
  }
  if (dot(ambient + key + fill + point, vec3(1.0)) <= 0.0) light = vec3(1.0);
  return WebSurface(base * light, 1.0);
}

#endif
