#pragma once
// The tone-mapping curves on the CPU: the twins of assets/shaders/tonemap.glsl
// (kept in step; the table test checks both), and the exposure of EV100.
#include <cstdint>

namespace gfx {

// Exposure scale of a camera: 1 / (1.2 x 2^EV100). The brightest luminance
// a camera records without clipping is 1.2 x 2^EV100 cd/m² (the saturation
// model, ISO 100); light is multiplied by this scale so that luminance
// reaches 1.0 there.
float exposure_scale(float ev100);

// The filmic curve: a scene-linear value to its display value (sRGB
// encoded, 0..1). Log-encoded: the value is taken in stops around middle
// grey 0.18, clamped to -10..+6.5 stops, then a medium-contrast logistic
// look (slope 0.626 per stop, pivot 0.256 stops) rescaled to reach 0 and 1
// at the range's ends. Middle grey shows as about 0.47, 1.0 as about 0.80.
// NaN and values <= 0 give 0.
float filmic(float x);

// The display byte presentation writes for a scene-linear value, through
// the filmic curve or (filmic false) the clamp, as the GPU path computes
// it (display value through sRGB decode and encode, then rounded).
std::uint8_t tonemapped_byte(float x, bool filmic);

float srgb_encode(float linear);
float srgb_decode(float encoded);

}  // namespace gfx
