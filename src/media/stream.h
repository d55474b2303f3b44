#pragma once
// What a shown video or live source carries (media::MediaStream, a
// component of the scene's "Source vidéo" root), the studio's video
// transport (media::VideoCtl), and how decoders are started
// (media::DecoderStarter: ffmpeg by default, a fake in tests).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "ecs/entity.h"
#include "gfx/assets/assets.h"
#include "gfx/render/material.h"
#include "gfx/render/texture.h"
#include "media/decoder.h"

namespace media {

// A start of the next stretch's decoder on a thread of its own: starting
// ffmpeg waits for its exec (milliseconds on a loaded machine), which is not
// for the frame loop. Dropping it lets go of what the thread brings.
struct PendingStart {
  std::mutex lock;
  bool done = false;
  std::optional<Decoder> decoder;
  std::string error;  // the failed start's reason
};

struct MediaStream {
  Decoder decoder;                  // the decoder whose pictures are shown
  std::optional<Decoder> next;      // started ahead of the end of the played part
  std::shared_ptr<PendingStart> next_start;  // `next` on its way (starts in the background)
  std::string key;                  // the scene source key
  std::optional<std::string> scene_id;  // the scene whose clip and framing apply
  std::optional<float> duration;    // the last duration a decoder reported
  bool interrupted = false;         // a live source lost its picture and is retried
  float retry_timer = 0.0f;
  gfx::Handle<gfx::Texture> image;  // receives the pictures
  std::optional<gfx::Handle<gfx::CustomMaterial>> material;
  ecs::Entity target;               // the quad that carries the material
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float clock = 0.0f;               // pacing of file pictures
  std::uint32_t shown = 0;          // pictures taken from `decoder` since it started
  bool pictured = false;            // a picture of the source reached `image` (never unset)
  float fps = 30.0f;
  bool is_file = false;
  bool clip_applied = false;
  std::uint8_t applied_mode = 0;
  bool next_failed_logged = false;  // "ffmpeg introuvable" said once until a start succeeds
};

// The studio's video transport. The interface sets `seek`; media::update
// writes the rest every frame.
struct VideoCtl {
  std::string path;                // the studio source's file (model and video keys)
  std::optional<float> seek;       // a media time to jump to
  float position = 0.0f;
  float duration = 0.0f;           // 0 when unknown
  float aspect = 0.0f;             // width / height of the studio's picture
  bool has_video = false;          // a video file is shown in the studio this frame
};

// Starts decoders for the loader and the media update (a resource; without
// one, ffmpeg through spawn_decoder).
struct DecoderStarter {
  // As spawn_decoder: a failed start is logged, or written to *start_error.
  std::function<std::optional<Decoder>(std::string_view key, float start, std::optional<float> length,
                                       bool backwards, std::string* start_error)>
      start;
  // Whether the next stretch's decoder starts on a thread of its own (tests
  // that step their fakes frame by frame turn it off).
  bool next_in_background = true;
  std::optional<Decoder> operator()(std::string_view key, float at, std::optional<float> length, bool backwards,
                                    std::string* start_error = nullptr) const {
    if (start) return start(key, at, length, backwards, start_error);
    return spawn_decoder(key, at, length, backwards, start_error);
  }
};

// The placeholder picture's colour and a texture of that size filled with it.
inline constexpr std::uint8_t kDark[4] = {8, 8, 10, 255};
gfx::Texture dark_texture(std::uint32_t width, std::uint32_t height);

// The streamed part of the main view, in fractions (left, top, width,
// height): the output format's aspect (format_w / format_h) inside a view of
// aspect view_aspect, scaled by zoom (0.15..1) and placed at (x, y) (0..1).
glm::vec4 crop_rect(float format_w, float format_h, float view_aspect, float x, float y, float zoom);

}  // namespace media
