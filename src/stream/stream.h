#pragma once
// The stream: the live picture rendered once more at a fixed size (a crop of
// the main view with the format's aspect ratio), read back 30 or 60 times a
// second and handed to other programs through the frame share
// (platform/spout.h). The same pictures feed the recorder.
//
//   stream::Stream& s = world.resource<stream::Stream>();
//   s.spout = true;                        // the live panel's switch
//   s.format = 1;                          // a row of stream::FORMATS
//   if (s.frame) record(*s.frame);         // width x height x 4, RGBA, alpha 255
//
// Systems: stream::manage (camera, target, read-back pacing, sender),
// stream::deliver (the newest read-back into `frame` and the share), both in
// the main update; stream::whole_frustum (PostUpdate, before the visibility
// check) makes the stream cameras cull against the whole main view. The
// read-back observer is added by stream::add_to_app.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ecs/app.h"
#include "ecs/entity.h"
#include "gfx/assets/assets.h"
#include "gfx/render/camera.h"

namespace platform {
struct SpoutSender;
}  // namespace platform
namespace project {
struct Config;
}  // namespace project

namespace stream {

struct Format {
  const char* name;  // French, through i18n::tr when shown
  std::uint32_t width;
  std::uint32_t height;
};
inline constexpr std::array<Format, 4> FORMATS = {{
    {"Paysage 1080p", 1920, 1080},
    {"Paysage 720p", 1280, 720},
    {"Portrait", 1080, 1920},
    {"Carré", 1080, 1080},
}};
// The row of a format index: above 3, the last.
inline const Format& format_row(std::uint64_t format) { return FORMATS[format > 3 ? 3 : format]; }

inline constexpr const char* kSenderName = "kelvaro";
// A test run names its own share here, so that runs side by side (tests of
// several trees on one machine) never meet on one segment.
inline constexpr const char* kSenderNameVariable = "KELVARO_TEST_FLUX";
// The share's name for the variable's value: the value when it is set and
// not empty, else "kelvaro" (a name the share refuses is refused there).
std::string sender_name_for(const char* variable_value);
// The failure text of the share (through i18n::tr).
inline constexpr const char* kShareUnavailable = "Mémoire partagée indisponible";

// The latest read-back not delivered yet, shared with the read-back observer.
struct Pending {
  std::mutex lock;
  std::optional<ecs::Entity> camera;  // the stream camera whose read-backs count
  std::shared_ptr<const std::vector<std::uint8_t>> rgba;
  gfx::Size size;
};

struct SenderDeleter {
  void operator()(platform::SpoutSender* s) const;
};

struct Stream {
  std::unique_ptr<platform::SpoutSender, SenderDeleter> sender;  // while the share is on and could be made
  std::optional<std::string> error;  // translated failure text of the share
  std::optional<gfx::Handle<gfx::RenderImage>> target;  // (width + 1) x height
  std::shared_ptr<Pending> pending = std::make_shared<Pending>();
  std::uint64_t format = 0;  // index into FORMATS; every use takes min(format, 3)
  std::optional<ecs::Entity> camera;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> frame;  // the last delivered picture
  std::uint64_t sent = 0;  // pictures delivered so far
  double next_capture = 0.0;  // seconds of the real-time clock
  std::uint32_t fps = 30;
  float crop_x = 0.5f;
  float crop_y = 0.5f;
  float crop_zoom = 1.0f;
  float view_aspect = 16.0f / 9.0f;
  bool spout = false;
  bool readback_on = false;
  bool loaded = false;
  std::string sender_name = kSenderName;  // the share's name (tests give their own)
  // The render adapter's name once it is known (the start-up sets it).
  std::function<std::optional<std::string>()> adapter_name;
};

// Marks the stream camera.
struct StreamCam {};
// Marks a camera that culls against the whole main view (the stream camera
// and the cross-fade's outgoing stream camera).
struct WholeView {};

// The real-time clock in seconds, injectable (tests). Without the resource:
// the monotonic clock.
struct Clock {
  std::function<double()> now;
};

// The crop of the main view for the current values.
gfx::SubView sub_view(const Stream& s);
// The first run's reading of the settings file.
void apply_settings(Stream& s, const project::Config& settings);
// The read-back pacing: whether a capture is due at `now`, moving
// `next_capture` on (a late clock starts a new grid instead of a burst).
bool capture_due(double& next_capture, double now, std::uint32_t fps);
// The picture of a read-back of the (width + 1) x height target: column 0
// left out, alpha 255. Empty when the read-back is not of that size.
std::vector<std::uint8_t> picture_of(const std::vector<std::uint8_t>& rgba, gfx::Size size, std::uint32_t width,
                                     std::uint32_t height);
// The stream camera as it is spawned (render order -3, HDR, filmic,
// default bloom, EV100 9.7) into `target`, with the sub-view.
gfx::Camera stream_camera(const Stream& s, gfx::Handle<gfx::RenderImage> target);

inline constexpr const char* kManage = "stream::manage";
inline constexpr const char* kDeliver = "stream::deliver";
inline constexpr const char* kWholeFrustum = "stream::whole_frustum";

void manage(ecs::SystemContext& ctx);
void deliver(ecs::SystemContext& ctx);
void whole_frustum(ecs::SystemContext& ctx);

// Adds the read-back observer for the resource held now (insert the
// resource first).
void add_readback_observer(ecs::App& app);

}  // namespace stream
