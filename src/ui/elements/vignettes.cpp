/*
 * Turns an image path into a small texture without making the caller wait for decoding. The first
 * image_vignette call for a path stores a job in the widget memory and starts a detached thread,
 * which decodes, premultiplies and resizes the picture, then leaves it in a slot shared with the
 * job. A later call takes the picture out under the slot's lock, makes the texture, stores it and
 * drops the job. The worker touches only the slot and the thread count, while the memory and the
 * textures stay with the caller.
 */
#include "ui/elements/vignettes.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <spdlog/spdlog.h>

#include "core/utf8.h"
#include "journal/plantage.h"
#include "thumbs/cards.h"

namespace ui {

namespace {

// The job of a path: its slot, shared with the worker.
struct PreviewJob {
  // Shared ownership keeps the slot alive for a running worker even if the memory drops the job
  // first.
  std::shared_ptr<PreviewSlot> slot;
};

// The decoding threads running, all paths together.
std::atomic<int> decoding{0};

gui::Id texture_id(const std::string& path) { return gui::Id::of("vignette", path); }
// Another id for the job, mixed from the texture's.
gui::Id job_id(gui::Id texture) { return texture.with("travail"); }

// One axis of an area average: for each output sample the source pixels it
// covers and how much of each.
struct Span {
  std::uint32_t first = 0;
  std::vector<float> weights;  // summing to 1
};

// Cuts the source into target equal steps and weighs each pixel by overlap / step. From 3 to 2 the
// step is 1.5: sample 0 takes pixels 0 and 1 with weights 2/3 and 1/3, sample 1 takes pixels 1 and
// 2 with 1/3 and 2/3. From 1 to 2 both samples take pixel 0 whole. Neither size may be 0.
std::vector<Span> area_spans(std::uint32_t source, std::uint32_t target) {
  std::vector<Span> out(target);
  const double step = static_cast<double>(source) / static_cast<double>(target);
  for (std::uint32_t i = 0; i < target; ++i) {
    const double lo = static_cast<double>(i) * step;
    const double hi = std::min(static_cast<double>(source), static_cast<double>(i + 1) * step);
    auto first = static_cast<std::uint32_t>(std::floor(lo));
    first = std::min(first, source - 1);
    Span& s = out[i];
    s.first = first;
    for (std::uint32_t j = first; j < source && static_cast<double>(j) < hi; ++j) {
      const double cover = std::min(hi, static_cast<double>(j + 1)) - std::max(lo, static_cast<double>(j));
      if (cover > 0.0) s.weights.push_back(static_cast<float>(cover / step));
    }
    // Should rounding leave a sample with no cover, it takes its first pixel whole instead of
    // turning out black.
    if (s.weights.empty()) s.weights.push_back(1.0f);
  }
  return out;
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> preview_size(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return {1, 1};
  // The smaller ratio makes both sides fit: 1000 x 500 gives r = 0.256 and 256 x 128. A thin 2000
  // x 2 would round to a height of 0, hence the floor of 1.
  const double r = std::min(static_cast<double>(kPreviewSide) / width, static_cast<double>(kPreviewSide) / height);
  auto side = [r](std::uint32_t v) {
    return static_cast<std::uint32_t>(std::max(1.0, std::round(static_cast<double>(v) * r)));
  };
  return {side(width), side(height)};
}

gfx::Image area_resize(const gfx::Image& picture, std::uint32_t w, std::uint32_t h) {
  gfx::Image out(w, h);
  // Must come before area_spans, which divides by the target and subtracts 1 from the source.
  if (!picture.valid() || w == 0 || h == 0) return out;
  const std::vector<Span> across = area_spans(picture.width, w);
  const std::vector<Span> down = area_spans(picture.height, h);
  // The first pass resizes across only, into floats w wide and as tall as the source; the second
  // averages those rows down. Rounding happens once, at the final write.
  std::vector<float> rows(std::size_t{picture.height} * w * 4);
  for (std::uint32_t y = 0; y < picture.height; ++y)
    for (std::uint32_t i = 0; i < w; ++i) {
      const Span& s = across[i];
      float acc[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < s.weights.size(); ++k) {
        const std::uint8_t* p = picture.pixel(s.first + static_cast<std::uint32_t>(k), y);
        for (int c = 0; c < 4; ++c) acc[c] += s.weights[k] * static_cast<float>(p[c]);
      }
      std::copy_n(acc, 4, rows.data() + (std::size_t{y} * w + i) * 4);
    }
  for (std::uint32_t j = 0; j < h; ++j)
    for (std::uint32_t i = 0; i < w; ++i) {
      const Span& s = down[j];
      float acc[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < s.weights.size(); ++k) {
        const float* p = rows.data() + (std::size_t{s.first + static_cast<std::uint32_t>(k)} * w + i) * 4;
        for (int c = 0; c < 4; ++c) acc[c] += s.weights[k] * p[c];
      }
      std::uint8_t* o = out.pixel(i, j);
      // Float weights may sum to slightly more than 1, so the value is clamped before it is
      // narrowed to a byte.
      for (int c = 0; c < 4; ++c) o[c] = static_cast<std::uint8_t>(std::clamp(std::lround(acc[c]), 0l, 255l));
    }
  return out;
}

void vignette_worker(std::string path, std::shared_ptr<PreviewSlot> slot) {
  auto img = gfx::read_image(path);
  if (!img) {
    // The preview stays empty.
    spdlog::warn("aperçu impossible ({}) : {}", core::utf8::sanitize(path), img.error());
    std::lock_guard l(slot->lock);
    slot->unreadable = true;
    return;
  }
  // Colour is premultiplied before averaging, so transparent pixels lend
  // no colour to their neighbours.
  thumbs::premultiply(*img);
  const auto [w, h] = preview_size(img->width, img->height);
  gfx::Image small = area_resize(*img, w, h);
  // Locked only for the hand-over, so image_vignette never waits on the decoding or the resize.
  std::lock_guard l(slot->lock);
  slot->picture = std::move(small);
}

std::optional<gui::TextureRef> image_vignette(gui::Memory& memory, gui::Textures& textures, const std::string& path) {
  const gui::Id tid = texture_id(path);
  // Looked up before the job: the job is removed once the texture exists, so its absence alone
  // would start another decode.
  if (const gui::TextureRef* t = memory.get<gui::TextureRef>(tid)) return *t;
  const gui::Id jid = job_id(tid);
  PreviewJob* job = memory.get<PreviewJob>(jid);
  if (!job) {
    auto slot = std::make_shared<PreviewSlot>();
    memory.insert_temp(jid, PreviewJob{slot});
    // Counted before the thread starts, so a worker that ends at once cannot take the count below
    // zero. A failed start gives the count back below.
    decoding.fetch_add(1);
    const bool started = journal::spawn_detached("vignette", [path, slot] {
      // Ended however the worker ends.
      struct Done {
        ~Done() { decoding.fetch_sub(1); }
      } done;
      vignette_worker(path, slot);
    });
    if (!started) {
      decoding.fetch_sub(1);
      spdlog::warn("aperçu impossible : pas de fil pour {}", core::utf8::sanitize(path));
    }
    return std::nullopt;
  }
  std::optional<gfx::Image> picture;
  {
    std::lock_guard l(job->slot->lock);
    picture = std::move(job->slot->picture);
    // Moving from an optional leaves it engaged, so it is emptied by hand; otherwise a later look
    // would find a moved-from picture.
    job->slot->picture.reset();
  }
  if (!picture) return std::nullopt;
  const gui::TextureRef tex = textures.put("vignette " + core::utf8::sanitize(path), *picture);
  memory.insert_temp(tid, tex);
  memory.remove<PreviewJob>(jid);
  return tex;
}

int image_vignettes_on_their_way() { return decoding.load(); }

bool image_vignette_unreadable(const gui::Memory& memory, const std::string& path) {
  const PreviewJob* job = memory.get<PreviewJob>(job_id(texture_id(path)));
  if (!job) return false;
  std::lock_guard l(job->slot->lock);
  return job->slot->unreadable;
}

}  // namespace ui
