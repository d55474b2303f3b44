#pragma once
// The effect image array and the pictures that go into it.
//
// Every dressing picture and rendered text is drawn by the effects shader
// from one GPU texture: 8 square layers of 1024 x 1024 texels with their 11
// mip levels (sRGB RGBA8, premultiplied). The main world never keeps the
// texels: a picture is prepared off the frame loop (fitted, centred,
// premultiplied, every level made) and its bytes are queued for the effects
// pass, which writes them into a layer (fxpass::write_layers).
//
//   auto load = std::make_shared<effects::SlotLoad>();
//   journal::spawn_detached("image", [=] { effects::load_slot_file(path, load); });
//   ...  // later, on the frame loop
//   if (auto outcome = load->take()) ...  // a PreparedImage or an error text
//   effects::queue_upload(layer, std::move(prepared.bytes));
//
// FxImages (a resource made by effects::setup_images) tells the effects pass
// that the array is wanted; FxImageSlots (effects/slots.h) keeps track of
// which picture sits in which layer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gfx/image.h"

namespace ecs {
class SystemContext;
}

namespace effects {

inline constexpr std::uint32_t kImageSide = 1024;
inline constexpr std::uint32_t kImageLevels = 11;  // 1024 down to 1
inline constexpr std::uint32_t kImageLayers = 8;

// Byte offset of mip level `level` in a prepared picture (level 0 first,
// each level half the side of the one before, 4 bytes a texel, no padding);
// level_offset(kImageLevels) is the whole size, 5,592,404 bytes.
constexpr std::size_t level_offset(std::uint32_t level) {
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < level; ++i) {
    const std::size_t side = kImageSide >> i;
    at += side * side * 4;
  }
  return at;
}
inline constexpr std::size_t kPreparedBytes = level_offset(kImageLevels);
static_assert(kPreparedBytes == 5592404);

// A file's modification time, only ever compared for equality.
using Stamp = std::filesystem::file_time_type;
// The stamp of a file, none when its metadata cannot be read.
std::optional<Stamp> file_stamp(const std::filesystem::path& path);

// One picture ready for a layer.
struct PreparedImage {
  std::vector<std::uint8_t> bytes;  // premultiplied RGBA8, all 11 levels, rows top first
  float aspect = 1.0f;              // width / height of the source (height 0 taken as 1)
  std::optional<Stamp> stamp;       // of the source file; none for pictures made in memory
};

// Fits the picture in 1024 x 1024 (the longer side 1024, the other rounded,
// at least 1), centred on transparent black, premultiplied, with every mip
// level. Premultiplied before it is resized, so cut-out edges do not pick
// up the colour of transparent texels.
PreparedImage prepare_slot_image(const gfx::Image& picture, std::optional<Stamp> stamp);

// One load in progress, shared by its loader thread and the frame.
class SlotLoad {
public:
  using Outcome = std::variant<std::string, PreparedImage>;  // failed (message) or ready
  void finish(Outcome outcome);
  bool pending() const;
  // The outcome, once (none while pending or once taken).
  std::optional<Outcome> take();

private:
  mutable std::mutex lock_;
  std::optional<Outcome> outcome_;
  bool taken_ = false;
};

// Loader bodies: decode the file (its stamp read first; a missing stamp does
// not stop the load) or take a picture made in memory, prepare it and store
// the outcome. Anything thrown ends only this load, failed with its message.
void load_slot_file(const std::string& path, const std::shared_ptr<SlotLoad>& load);
void load_slot_image(gfx::Image picture, const std::shared_ptr<SlotLoad>& load);

// The uploads waiting for the effects pass: at most one per layer (queueing
// a layer drops what was queued for it). The lock is held only to append or
// to take the whole list; entries stay while the GPU array does not exist.
struct LayerUpload {
  std::uint32_t layer = 0;
  std::vector<std::uint8_t> bytes;  // a prepared picture's levels
};
struct LayerUploads {
  std::mutex lock;
  std::vector<LayerUpload> list;
};
inline LayerUploads LAYER_UPLOADS;

void queue_upload(std::uint32_t layer, std::vector<std::uint8_t> bytes);
std::vector<LayerUpload> take_uploads();

// The resource that asks the effects pass for the image array (its shape).
struct FxImages {
  std::uint32_t side = kImageSide;
  std::uint32_t layers = kImageLayers;
  std::uint32_t levels = kImageLevels;
};

inline constexpr const char* kSetupImagesName = "effects::setup_images";
// Startup system: inserts FxImages.
void setup_images(ecs::SystemContext& ctx);

}  // namespace effects
