#pragma once
// The media layer's per-frame systems (they need the model views, so they
// sit above src/model while the decoders sit below it):
//   media::update       running decoders -> pictures on the streams' quads,
//                       lost live sources retried, video files played;
//   media::tonemapping  each 3D camera's curve from the scene it shows;
//   media::background   each 3D camera's clear colour from that scene.
// src/main/startup/compose.cpp registers them at their lines.
#include <optional>
#include <string_view>

#include <glm/glm.hpp>

#include "ecs/app.h"
#include "ecs/system.h"
#include "gfx/render/camera.h"
#include "media/stream.h"

namespace model {
struct ModelState;
}  // namespace model
namespace project {
struct Project;
}  // namespace project

namespace media {

inline constexpr const char* kUpdateName = "media::update";
inline constexpr const char* kTonemappingName = "media::tonemapping";
inline constexpr const char* kBackgroundName = "media::background";

void update(ecs::SystemContext& ctx);
void tonemapping(ecs::SystemContext& ctx);

// Marker: a camera that shows a finished picture (a 2D camera of an output
// or a compositing pass), left alone by tonemapping and background.
struct FlatCamera {};

// What background applied last: it writes the cameras only when a scene's
// background or the number of cameras changed.
struct BackgroundApplied {
  std::optional<glm::vec4> live;
  std::optional<glm::vec4> edit;
  std::size_t cameras = 0;
};
void background(ecs::SystemContext& ctx, std::optional<BackgroundApplied>& kept);

// The curve a scene of that source key gets: filmic for model and picture
// files (an empty key included), none for procedural and media sources.
gfx::Tonemapping tonemapping_for(std::string_view key);

// What the media update needs of the frame, for one stream.
struct StreamFrame {
  gfx::Assets<gfx::Texture>* textures = nullptr;
  gfx::Assets<gfx::CustomMaterial>* materials = nullptr;
  model::ModelState* view = nullptr;  // the stream's view (live or studio)
  bool* view_changed = nullptr;       // set when the view was written
  VideoCtl* ctl = nullptr;            // studio streams only
  const project::Project* project = nullptr;
  const DecoderStarter* starter = nullptr;
  float dt = 0.0f;        // the frame's step, at most 0.1 s
  double elapsed = 0.0;   // program time, s
  bool studio = false;
  bool studio_paused = false;
  glm::vec4 crop{0.0f};
  glm::vec4 view_shape{0.0f};
  // A new material to put on the stream's quad (the system's deferred command).
  std::optional<gfx::Handle<gfx::CustomMaterial>> attach;
};

// One stream's work of a frame (steps 1 to 10 of the media update).
void update_stream(MediaStream& stream, StreamFrame& frame);

// The framing vector of a stream's scene: (x, y, zoom in 1..4, whole as 1/0);
// (0.5, 0.5, 1, 0) without a scene or framing.
glm::vec4 framing_of(const project::Project* project, const std::optional<std::string>& scene_id);

// background with its kept state, as one system.
ecs::SystemFn background_system();

}  // namespace media
