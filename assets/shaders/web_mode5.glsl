// Shading mode 5: the sky dome of "ocean", and the sky the water reflects.
// The direction from the camera picks the colour: a gradient from the
// horizon to the zenith that moves with the hour (scene_values[5].z, 0
// sunset, 1 night, 2 day; in between the two nearest blend, so 1.4 is a
// night turning to day), a sun (a moon at night) low over the sea, and
// stars. scene_values[5].y ("soleil"): 0 a sun cut by horizontal stripes,
// 1 a whole one, 2 none; scene_values[4].z ("forme_soleil"): 0 round, 1 a
// dodecagon, 2 a heart; scene_values[5].w ("etoiles", 0 to 2): how many
// stars and how bright, brightest at night. Choices are read to the
// nearest whole value, limited to the table. The sun glows with the bass.
#ifndef KELVARO_WEB_MODE5_GLSL
#define KELVARO_WEB_MODE5_GLSL
#include "web_commun.glsl"
#include "web_bruit.glsl"

float web_hour(float h) { return clamp(h, 0.0, 2.0); }

// Blend of three values for sunset, night and day.
vec3 web_by_hour(float hour, vec3 sunset, vec3 night, vec3 day) {
  return hour < 1.0 ? mix(sunset, night, hour) : mix(night, day, hour - 1.0);
}
float web_by_hour(float hour, float sunset, float night, float day) {
  return hour < 1.0 ? mix(sunset, night, hour) : mix(night, day, hour - 1.0);
}

vec3 web_sun_direction(float hour) {
  float e = web_by_hour(hour, 0.1, 0.2, 0.3);
  return vec3(0.0, sin(e), -cos(e));
}
vec3 web_sun_colour(float hour) {
  return web_by_hour(hour, vec3(1.0, 0.5, 0.22) * 2.6, vec3(0.8, 0.85, 1.0) * 1.3, vec3(1.0, 0.95, 0.85) * 3.2);
}

// The sky's gradient (no sun, no stars) seen along the unit direction d.
vec3 web_sky_gradient(vec3 d, float hour) {
  vec3 zenith = web_by_hour(hour, vec3(0.12, 0.07, 0.28), vec3(0.006, 0.01, 0.035), vec3(0.12, 0.32, 0.8));
  vec3 horizon = web_by_hour(hour, vec3(1.0, 0.42, 0.18), vec3(0.03, 0.05, 0.1), vec3(0.62, 0.78, 0.95));
  horizon = mix(horizon, web.scene_values[0].rgb, 0.2);
  float up = clamp(d.y, -1.0, 1.0);
  vec3 c = mix(horizon, zenith, pow(clamp(up, 0.0, 1.0), 0.55));
  if (up < 0.0) c = horizon * (1.0 - 0.5 * clamp(-up * 4.0, 0.0, 1.0));
  return c;
}

// 1 inside the sun's outline at q (the sun's radius is 1), 0 outside.
float web_sun_shape(vec2 q, float shape) {
  float r = length(q);
  if (shape < 0.5) return r < 1.0 ? 1.0 : 0.0;
  if (shape < 1.5) {
    if (r < 0.9) return 1.0;
    const float sector = 6.2831853 / 12.0;
    float a = atan(q.y, q.x) + 6.2831853;
    float rim = cos(0.5 * sector) / cos(mod(a, sector) - 0.5 * sector);
    return r < rim ? 1.0 : 0.0;
  }
  vec2 p = q * 1.25 - vec2(0.0, 0.15);
  float x2 = p.x * p.x, y = p.y;
  float v = x2 + y * y - 1.0;
  return v * v * v - x2 * y * y * y < 0.0 ? 1.0 : 0.0;
}

WebSurface web_mode5(WebFragment f) {
  vec3 to = f.world - vue.camera_position.xyz;
  vec3 d = dot(to, to) > 1e-12 ? normalize(to) : vec3(0.0, 0.0, -1.0);
  float hour = web_hour(web.scene_values[5].z);
  vec3 c = web_sky_gradient(d, hour);

  // Stars, on a grid of the direction's longitude and height.
  float stars = clamp(web.scene_values[5].w, 0.0, 4.0);
  if (stars > 0.0 && d.y > 0.0) {
    float lon = abs(d.x) + abs(d.z) > 1e-6 ? atan(d.x, -d.z) : 0.0;
    vec2 st = vec2(lon * 40.0, d.y * 70.0);
    vec2 cell = floor(st);
    float h = web_hash(cell);
    float keep = 1.0 - 0.025 * stars;
    if (h > keep) {
      vec2 at = vec2(web_hash(cell + 7.1), web_hash(cell + 3.3)) * 0.6 + 0.2;
      float dot_ = 1.0 - smoothstep(0.05, 0.16, length(fract(st) - at));
      float twinkle = 0.7 + 0.3 * sin(web.frame.x * 3.0 + 40.0 * h);
      float seen = web_by_hour(hour, 0.45, 1.0, 0.12) * smoothstep(0.0, 0.12, d.y);
      c += vec3(1.0, 0.95, 0.9) * dot_ * twinkle * seen * (0.6 + 0.5 * stars);
    }
  }

  // The sun.
  float look = floor(clamp(web.scene_values[5].y, 0.0, 2.0) + 0.5);
  float shape = floor(clamp(web.scene_values[4].z, 0.0, 2.0) + 0.5);
  vec3 s = web_sun_direction(hour);
  vec3 sc = web_sun_colour(hour) * (1.0 + 0.5 * clamp(web_bass() * web_reactivity(), 0.0, 4.0));
  if (look < 1.5) {
    vec3 right = normalize(cross(s, vec3(0.0, 1.0, 0.0)));
    vec3 up = cross(right, s);
    float facing = dot(d, s);
    if (facing > 0.0) {
      const float radius = 0.085;
      vec2 q = vec2(dot(d, right), dot(d, up)) / radius;
      float inside = web_sun_shape(q, shape);
      // The striped sun loses bands of its lower half, thinner toward its top.
      if (look < 0.5 && q.y < 0.35) {
        float band = fract((q.y + 1.0) * 3.5);
        if (band < 0.6 * clamp(0.45 - q.y, 0.0, 1.0)) inside = 0.0;
      }
      float glow = exp(-clamp(length(q) - 1.0, 0.0, 60.0) * 1.4) * 0.35;
      c += sc * glow;
      c = mix(c, sc, inside);
    }
  }
  return WebSurface(c, 1.0);
}

#endif
