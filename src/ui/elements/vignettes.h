#pragma once
// Small previews of image files the user chose (image layers, dressing
// cards, image parameters), keyed by the file path itself. Each path is
// decoded once on a short thread of its own; the interface never waits.
//
//   if (auto tex = ui::image_vignette(gui.memory(), gui.textures(), path)) ui.image(*tex, size);
//
// The preview fits inside 256 x 256 keeping its aspect ratio (small
// pictures are enlarged), averaged over the area each pixel covers, and
// premultiplied. A file that cannot be read leaves its preview empty for
// as long as the widget memory keeps its job (no second thread), and says
// so through image_vignette_unreadable.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "gfx/image.h"
#include "gui/memory.h"
#include "gui/textures.h"

namespace ui {

inline constexpr std::uint32_t kPreviewSide = 256;

// Where a preview's worker leaves its picture.
struct PreviewSlot {
  std::mutex lock;
  std::optional<gfx::Image> picture;
  bool unreadable = false;  // the worker ended without a picture
};

// The preview's size: r = min(256 / w, 256 / h), each side round(side * r),
// at least 1.
std::pair<std::uint32_t, std::uint32_t> preview_size(std::uint32_t width, std::uint32_t height);

// The picture scaled to w x h, each output pixel the mean of the source
// area it covers (weighted by the part of each source pixel inside it).
gfx::Image area_resize(const gfx::Image& picture, std::uint32_t w, std::uint32_t h);

// The preview texture of a path: stored, or made from a finished job, or
// none while the job runs (its thread started on the first call).
std::optional<gui::TextureRef> image_vignette(gui::Memory& memory, gui::Textures& textures, const std::string& path);

// Whether the path's job ended without a picture (a file the decoder
// refused: not a picture, damaged, or larger than the pictures' limits).
// False while it runs, once its texture is made, and for a path never asked.
bool image_vignette_unreadable(const gui::Memory& memory, const std::string& path);

// How many previews are being decoded now (threads started and not ended),
// for a capture that waits for the pictures on their way.
int image_vignettes_on_their_way();

// The thread body: decode, premultiply, fit, leave the picture in the slot
// (or mark it unreadable, the reason logged).
void vignette_worker(std::string path, std::shared_ptr<PreviewSlot> slot);

}  // namespace ui
