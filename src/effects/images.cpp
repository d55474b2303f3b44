/*
 * Turns pictures into premultiplied mip chains that fill one layer of the effects image array, and
 * passes them between threads. A loader body runs prepare_slot_image, which fits the picture into
 * level 0 and derives the smaller levels from it, then stores the result or an error text in a
 * SlotLoad. The frame takes that outcome once and can give its bytes to queue_upload, whose shared
 * list take_uploads empties. SlotLoad and LAYER_UPLOADS each have their own mutex.
 */
#include "effects/images.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <system_error>

#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

#include "ecs/system.h"

namespace effects {

std::optional<Stamp> file_stamp(const std::filesystem::path& path) {
  std::error_code ec;
  const Stamp t = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return t;
}

namespace {

// (c x a + 127) / 255 on every colour channel, in place.
void premultiply(std::uint8_t* p, std::size_t texels) {
  for (std::size_t i = 0; i < texels; ++i, p += 4) {
    const unsigned a = p[3];
    if (a == 255) continue;
    // Adding 127 rounds to nearest: colour 200 at alpha 128 gives 25727 / 255 = 100.
    p[0] = static_cast<std::uint8_t>((p[0] * a + 127) / 255);
    p[1] = static_cast<std::uint8_t>((p[1] * a + 127) / 255);
    p[2] = static_cast<std::uint8_t>((p[2] * a + 127) / 255);
  }
}

// A cubic filter may overshoot: keep every colour within its alpha, so the
// texels stay valid premultiplied colours.
void clamp_to_alpha(std::uint8_t* p, std::size_t texels) {
  for (std::size_t i = 0; i < texels; ++i, p += 4) {
    const std::uint8_t a = p[3];
    p[0] = std::min(p[0], a);
    p[1] = std::min(p[1], a);
    p[2] = std::min(p[2], a);
  }
}

bool resize(const std::uint8_t* in, int iw, int ih, std::uint8_t* out, int ow, int oh, int out_stride,
            stbir_filter filter) {
  // The input is already weighted by alpha, and the flag keeps the library from weighting it
  // again; the linear colour space filters the bytes as stored, with no sRGB conversion.
  return stbir_resize_uint8_generic(in, iw, ih, iw * 4, out, ow, oh, out_stride, 4, 3, STBIR_FLAG_ALPHA_PREMULTIPLIED,
                                    STBIR_EDGE_CLAMP, filter, STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

// The lower bound keeps a very thin picture from vanishing: 4000 x 1 gives 1024 / 4000 = 0.256,
// which rounds to 0 and is raised to 1.
int fitted(float v) {
  const long r = std::lround(v);
  return static_cast<int>(std::clamp<long>(r, 1, kImageSide));
}

}  // namespace

PreparedImage prepare_slot_image(const gfx::Image& picture, std::optional<Stamp> stamp) {
  PreparedImage out;
  out.stamp = stamp;
  out.aspect = static_cast<float>(picture.width) / static_cast<float>(std::max<std::uint32_t>(picture.height, 1));
  out.bytes.assign(kPreparedBytes, 0);
  if (!picture.valid()) return out;  // nothing to draw: a transparent layer

  // A 2000 x 1000 picture has aspect 2, so fw = 1024, fh = 512, x0 = 0 and y0 = 256; an odd
  // remainder leaves the extra texel on the right or bottom.
  const float a = out.aspect;
  const int fw = a >= 1.0f ? static_cast<int>(kImageSide) : fitted(static_cast<float>(kImageSide) * a);
  const int fh = a >= 1.0f ? fitted(static_cast<float>(kImageSide) / a) : static_cast<int>(kImageSide);
  const int x0 = (static_cast<int>(kImageSide) - fw) / 2;
  const int y0 = (static_cast<int>(kImageSide) - fh) / 2;

  // Premultiplied first: resizing straight alpha would drag the colour of
  // transparent texels into the edges of a cut-out.
  std::vector<std::uint8_t> source(picture.rgba);
  premultiply(source.data(), source.size() / 4);
  // The canvas is transparent black, so compositing the fitted picture over
  // it is writing it in place.
  std::uint8_t* level0 = out.bytes.data();
  const int stride = static_cast<int>(kImageSide) * 4;
  std::uint8_t* at = level0 + static_cast<std::size_t>(y0) * stride + static_cast<std::size_t>(x0) * 4;
  // A picture already at its fitted size is copied unfiltered, row by row because the canvas
  // stride can be wider than the picture's.
  if (static_cast<std::uint32_t>(fw) == picture.width && static_cast<std::uint32_t>(fh) == picture.height) {
    for (int y = 0; y < fh; ++y)
      std::memcpy(at + static_cast<std::size_t>(y) * stride, source.data() + static_cast<std::size_t>(y) * fw * 4,
                  static_cast<std::size_t>(fw) * 4);
  } else {
    resize(source.data(), static_cast<int>(picture.width), static_cast<int>(picture.height), at, fw, fh, stride,
           STBIR_FILTER_CATMULLROM);
    // Catmull-Rom has negative weights and can push a colour past its alpha; the triangle filter
    // below has none, so the mip levels need no clamp.
    for (int y = 0; y < fh; ++y) clamp_to_alpha(at + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(fw));
  }

  // The mip chain, each level half the one before with a triangle filter.
  for (std::uint32_t i = 1; i < kImageLevels; ++i) {
    // Each pass reads the level written just before, so the order must rise: i = 1 goes from 1024
    // to 512, i = 10 from 2 to 1.
    const int from = static_cast<int>(kImageSide >> (i - 1));
    const int to = static_cast<int>(kImageSide >> i);
    resize(out.bytes.data() + level_offset(i - 1), from, from, out.bytes.data() + level_offset(i), to, to, to * 4,
           STBIR_FILTER_TRIANGLE);
  }
  return out;
}

void SlotLoad::finish(Outcome outcome) {
  std::lock_guard<std::mutex> g(lock_);
  if (outcome_ || taken_) return;  // a load ends once
  outcome_ = std::move(outcome);
}

bool SlotLoad::pending() const {
  std::lock_guard<std::mutex> g(lock_);
  return !outcome_ && !taken_;
}

std::optional<SlotLoad::Outcome> SlotLoad::take() {
  std::lock_guard<std::mutex> g(lock_);
  if (!outcome_) return std::nullopt;
  // Marks the load as spent so that a late finish() cannot refill it; the exchange also empties
  // outcome_, which a plain move would leave engaged.
  taken_ = true;
  return std::exchange(outcome_, std::nullopt);
}

namespace {

std::string what_of(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "erreur inconnue";
  }
}

}  // namespace

void load_slot_file(const std::string& path, const std::shared_ptr<SlotLoad>& load) {
  try {
    // Read before the pixels: if the file is rewritten during the load, the kept stamp is the
    // older one and a later comparison still shows the change.
    const std::optional<Stamp> stamp = file_stamp(path);
    core::Result<gfx::Image> img = gfx::read_image(path);
    if (!img) {
      load->finish(img.error());
      return;
    }
    load->finish(prepare_slot_image(*img, stamp));
  } catch (...) {
    // Without an outcome here, pending() would stay true for this load.
    load->finish(what_of(std::current_exception()));
  }
}

void load_slot_image(gfx::Image picture, const std::shared_ptr<SlotLoad>& load) {
  try {
    load->finish(prepare_slot_image(picture, std::nullopt));
  } catch (...) {
    load->finish(what_of(std::current_exception()));
  }
}

void queue_upload(std::uint32_t layer, std::vector<std::uint8_t> bytes) {
  std::vector<LayerUpload> dropped;  // released after the lock
  {
    std::lock_guard<std::mutex> g(LAYER_UPLOADS.lock);
    auto& list = LAYER_UPLOADS.list;
    // Removing the older entry keeps an outdated picture from being written to the layer as well
    // as the new one.
    for (auto it = list.begin(); it != list.end();) {
      if (it->layer == layer) {
        dropped.push_back(std::move(*it));
        it = list.erase(it);
      } else {
        ++it;
      }
    }
    list.push_back(LayerUpload{layer, std::move(bytes)});
  }
}

std::vector<LayerUpload> take_uploads() {
  std::lock_guard<std::mutex> g(LAYER_UPLOADS.lock);
  return std::exchange(LAYER_UPLOADS.list, {});
}

void setup_images(ecs::SystemContext& ctx) { ctx.commands().insert_resource(FxImages{}); }

}  // namespace effects
