/*
 * Keeps a second camera rendering a crop of the main view into its own target, and turns its
 * read-backs into pictures for the share and for `frame`. manage builds or removes the camera and
 * asks for read-backs at the chosen rate; the observer stores a finished one in the Pending slot;
 * deliver empties that slot, converts the pixels and publishes them. The slot's mutex covers the
 * hand-over between observer and systems, and its camera field decides whose read-backs count.
 * whole_frustum works apart from this path, on the cameras marked WholeView.
 */
#include "stream/stream.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "core/num.h"
#include "ecs/name.h"
#include "ecs/transform.h"
#include "effects/uniform.h"
#include "gfx/readback.h"
#include "gfx/render/readback.h"
#include "i18n/i18n.h"
#include "journal/cible/cible.h"
#include "platform/spout.h"
#include "project/config.h"
#include "record/record.h"

namespace stream {

// unique_ptr calls this for a non-null sender only.
void SenderDeleter::operator()(platform::SpoutSender* s) const { platform::spout_sender_destroy(s); }

namespace {

// v rounded half away from zero into u32 (saturating, NaN 0), and 1 for 0.
std::uint32_t n_of(float v) {
  const std::uint32_t r = core::sat_round<std::uint32_t>(v);
  return r == 0 ? 1 : r;
}

double real_now(const ecs::World& w) {
  // A Clock whose function is empty counts as no clock.
  if (const Clock* c = w.res<Clock>(); c && c->now) return c->now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Works in a virtual view 10000 units high. For a 16:9 view and the 1080x1920 row, fw is 0.5625 /
// 1.7778 = 0.316, so the crop is 5625 by 10000 out of 17778 by 10000, and crop_x 0.5 puts its left
// edge at 6076.
gfx::SubView sub_view(const Stream& s) {
  const float a = std::fmax(s.view_aspect, 0.01f);
  const Format& row = format_row(s.format);
  const float sa = static_cast<float>(row.width) / static_cast<float>(std::max<std::uint32_t>(row.height, 1));
  float fw = 1.0f, fh = 1.0f;
  // The format is narrower than the view: full height, part of the width. Otherwise the full width
  // is kept and the height is cut.
  if (sa < a)
    fw = sa / a;
  else
    fh = a / sa;
  const float z = core::clamp_f(s.crop_zoom, 0.15f, 1.0f);
  const float x = core::clamp_f(s.crop_x, 0.0f, 1.0f);
  const float y = core::clamp_f(s.crop_y, 0.0f, 1.0f);
  gfx::SubView v;
  v.full_size = glm::vec2(static_cast<float>(n_of(a * 10000.0f)), 10000.0f);
  v.size = glm::vec2(static_cast<float>(n_of(a * 10000.0f * fw * z)), static_cast<float>(n_of(fh * z * 10000.0f)));
  // The crop position is a share of the room left over, so 0 and 1 touch the two edges and the
  // crop stays inside the view at each zoom.
  v.offset = glm::vec2(x * (1.0f - fw * z) * a * 10000.0f, y * (1.0f - fh * z) * 10000.0f);
  return v;
}

std::string sender_name_for(const char* value) {
  return value && *value ? std::string(value) : std::string(kSenderName);
}

void apply_settings(Stream& s, const project::Config& c) {
  s.format = c.flux_format ? std::min<std::uint64_t>(*c.flux_format, 3) : 0;
  // Anything but 60 means 30.
  s.fps = c.flux_fps && *c.flux_fps == 60 ? 60 : 30;
  s.spout = c.spout;
  // Without a saved crop the current values stay. Saved ones are stored as read, since sub_view
  // clamps them at each use.
  if (c.flux_cadre) {
    s.crop_x = (*c.flux_cadre)[0];
    s.crop_y = (*c.flux_cadre)[1];
    s.crop_zoom = (*c.flux_cadre)[2];
  }
}

bool capture_due(double& next_capture, double now, std::uint32_t fps) {
  const double period = 1.0 / static_cast<double>(fps == 0 ? 1 : fps);
  // Written as a negation so that a NaN time is refused too.
  if (!(now >= next_capture)) return false;
  // At 30 per second, a call at 100.034 for a capture due at 100.033 sets the next to 100.067, on
  // the same grid. If the due time was still 0, more than a period behind, the next is 100 + 0.033
  // instead.
  next_capture = (now - next_capture > period ? now : next_capture) + period;
  return true;
}

std::vector<std::uint8_t> picture_of(const std::vector<std::uint8_t>& rgba, gfx::Size size, std::uint32_t width,
                                     std::uint32_t height) {
  std::vector<std::uint8_t> out;
  // Only a read-back of the current target: one of an earlier format would
  // be cut with the wrong row length.
  if (width == 0 || height == 0 || size.width != width + 1 || size.height != height) return out;
  const std::size_t in_row = (std::size_t{width} + 1) * 4, row = std::size_t{width} * 4;
  // A buffer shorter than its announced size would be read past its end.
  if (rgba.size() < in_row * height) return out;
  out.resize(row * height);
  // One pass: each pixel copied as a word with its alpha byte set.
  constexpr std::uint32_t opaque = std::endian::native == std::endian::little ? 0xFF000000u : 0x000000FFu;
  for (std::uint32_t r = 0; r < height; ++r) {
    // The 4 skips column 0. At width 1920 the source rows are 7684 bytes apart and the output rows
    // 7680.
    const std::uint8_t* src = rgba.data() + r * in_row + 4;
    std::uint8_t* dst = out.data() + r * row;
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint32_t px;
      std::memcpy(&px, src + std::size_t{x} * 4, 4);
      px |= opaque;
      std::memcpy(dst + std::size_t{x} * 4, &px, 4);
    }
  }
  return out;
}

// Reads s.width and s.height for the viewport, so manage sets both before calling it.
gfx::Camera stream_camera(const Stream& s, gfx::Handle<gfx::RenderImage> target) {
  gfx::Camera cam;
  cam.order = -3;
  cam.active = true;
  cam.hdr = true;
  cam.tonemapping = gfx::Tonemapping::Filmic;
  cam.bloom = gfx::Bloom{};
  cam.exposure_ev100 = 9.7f;
  cam.target = std::move(target);
  // Starts at x = 1, which leaves the target's column 0 undrawn; picture_of cuts that column off
  // again.
  cam.viewport = gfx::Viewport{1, 0, s.width, s.height};
  cam.sub_view = sub_view(s);
  return cam;
}

// The order of the steps matters: removal comes before building, so a format change replaces the
// camera within one call, and pacing comes after both so that it acts on the current camera.
void manage(ecs::SystemContext& ctx) {
  auto sm = ctx.res_mut<Stream>();
  if (!sm) return;
  Stream& s = *sm;
  ecs::Commands& commands = ctx.commands();
  // 1. The settings, once.
  if (!s.loaded) {
    apply_settings(s, project::Config::load());
    s.loaded = true;
  }
  // 2.
  const record::Recorder* rec = ctx.res<record::Recorder>();
  const record::RecState rs = rec ? rec->state : record::RecState::Idle;
  const bool needed = s.spout || record::wants_picture(rs);
  const Format& row = format_row(s.format);
  // 3. Gone, or of another size: camera and target go, with the last frame.
  if (s.camera && (!needed || row.width != s.width || row.height != s.height)) {
    // The exchange empties s.camera, which is what lets step 4 build a new one.
    commands.despawn(*std::exchange(s.camera, std::nullopt));
    s.target.reset();
    s.frame.reset();
    std::lock_guard<std::mutex> g(s.pending->lock);
    // With no camera in the slot, a read-back of the removed one that arrives late is refused by
    // the observer.
    s.pending->camera.reset();
    s.pending->rgba.reset();
  }
  // 4. Built for the current format.
  if (!s.camera && needed) {
    auto images = ctx.res_mut<gfx::Assets<gfx::RenderImage>>();
    // Without the image store nothing is built, and the next call tries again.
    if (images) {
      gfx::Handle<gfx::RenderImage> target =
          images->add(gfx::RenderImage{{row.width + 1, row.height}, gfx::TargetFormat::Srgb8Alpha8});
      s.width = row.width;
      s.height = row.height;
      const ecs::Entity e = commands.reserve();
      commands.insert(e, ecs::Name{"caméra du flux"}, stream_camera(s, target), ecs::Transform{},
                      ecs::GlobalTransform{}, effects::FxUniform{}, StreamCam{}, WholeView{});
      s.camera = e;
      s.target = std::move(target);
      // The new camera carries no Readback yet, whatever the previous one had.
      s.readback_on = false;
      std::lock_guard<std::mutex> g(s.pending->lock);
      s.pending->camera = e;
      s.pending->rgba.reset();
    }
  }
  // 5. Read-backs only on the frames a capture is due.
  if (s.target && s.camera) {
    const bool due = s.spout || rs == record::RecState::Capturing;
    // capture_due is asked only when pictures are wanted, as it moves next_capture on when it says
    // yes.
    if (due && capture_due(s.next_capture, real_now(ctx.world()), s.fps)) {
      commands.insert(*s.camera, gfx::Readback{1, 8});
      s.readback_on = true;
    } else if (s.readback_on) {
      // Taken off on the first frame without a due capture; the flag keeps the removal from being
      // repeated on the following frames.
      commands.remove<gfx::Readback>(*s.camera);
      s.readback_on = false;
    }
  }
  // 6. The crop, written only when it changed.
  const gfx::SubView view = sub_view(s);
  ctx.query<ecs::Mut<gfx::Camera>, ecs::With<StreamCam>>().each([&](ecs::Mut<gfx::Camera> cam) {
    // The comparison goes through read(); mutable access is taken only for a view that differs.
    if (!cam.read().sub_view || !(*cam.read().sub_view == view)) cam->sub_view = view;
  });
  // 7. The share.
  if (!s.spout) {
    s.sender.reset();
    // Clearing the error lets a failed share be tried again: switching it off and on makes step 7
    // create a sender once more.
    s.error.reset();
  } else if (!s.sender && !s.error) {
    std::string adapter = s.adapter_name ? s.adapter_name().value_or("") : "";
    // c_str() would end at an embedded zero byte and pass a cut name, so the name is given up
    // whole.
    if (adapter.find('\0') != std::string::npos) adapter.clear();
    platform::SpoutSender* sender = platform::spout_sender_create(s.sender_name.c_str(), adapter.c_str());
    if (!sender) {
      // The stored error also stops a new attempt on each frame.
      s.error = std::string(i18n::tr(kShareUnavailable));
    } else {
      char name[256] = {};
      if (platform::spout_sender_adapter_name(sender, name, sizeof name))
        journal::target("kelvaro::spout")->info("spout : émetteur « {} » sur la carte {}", s.sender_name, name);
      // From here the Stream owns the sender, and its deleter destroys it.
      s.sender.reset(sender);
    }
  }
}

// Runs through read() until there is a picture, so a frame without one takes no mutable access to
// the resource.
void deliver(ecs::SystemContext& ctx) {
  auto sm = ctx.res_mut<Stream>();
  if (!sm) return;
  std::shared_ptr<const std::vector<std::uint8_t>> rgba;
  gfx::Size size;
  {
    // Held only to take the pointer and size out; the conversion below runs unlocked and does not
    // delay the observer.
    std::lock_guard<std::mutex> g(sm.read().pending->lock);
    rgba = std::move(sm.read().pending->rgba);
    sm.read().pending->rgba.reset();
    size = sm.read().pending->size;
  }
  if (!rgba || sm.read().width == 0) return;
  std::vector<std::uint8_t> picture = picture_of(*rgba, size, sm.read().width, sm.read().height);
  rgba.reset();  // the renderer's buffer back to its pool
  if (picture.empty()) return;
  Stream& s = *sm;
  // Sent before the next line moves the pixels away.
  if (s.sender) platform::spout_sender_send_image(s.sender.get(), picture.data(), s.width, s.height, s.width * 4);
  // A new buffer for each picture: whoever still holds the previous frame keeps it intact.
  s.frame = std::make_shared<const std::vector<std::uint8_t>>(std::move(picture));
  ++s.sent;
}

void whole_frustum(ecs::SystemContext& ctx) {
  const Stream* s = ctx.res<Stream>();
  if (!s) return;
  const float aspect = std::fmax(s->view_aspect, 0.01f);
  ctx.query<ecs::Entity, const gfx::Camera, const ecs::GlobalTransform, ecs::With<WholeView>>().each(
      [&](ecs::Entity e, const gfx::Camera& cam, const ecs::GlobalTransform& gt) {
        const gfx::Perspective& p = cam.projection;
        // These limits keep the projection finite: near above 0, far beyond near, and the angle
        // below pi. Equal near and far would divide by zero.
        const float near = std::fmax(core::finite_or(p.near, 0.1f), 1e-4f);
        const float far = std::fmax(core::finite_or(p.far, 1000.0f), near * 1.001f);
        const float fov = core::clamp_f(core::finite_or(p.fov_y, 0.785f), 1e-3f, 3.1f);
        const glm::mat4 clip_from_world = glm::perspective(fov, aspect, near, far) * glm::inverse(gt.matrix);
        gfx::CullFrustum f{gfx::frustum_planes(clip_from_world)};
        const gfx::CullFrustum* had = ctx.get<gfx::CullFrustum>(e);
        // Inserted only when the planes moved, so a still camera causes no command.
        if (!had || !(had->planes == f.planes)) ctx.commands().insert(e, f);
      });
}

void add_readback_observer(ecs::App& app) {
  Stream* s = app.world().res_mut<Stream>() ? &app.world().res_mut<Stream>().bypass_change_detection() : nullptr;
  if (!s) return;
  // Only a second reference to the slot: the resource itself is never touched here.
  std::shared_ptr<Pending> pending = s->pending;
  app.add_observer<gfx::ReadbackComplete>([pending](ecs::World&, const gfx::ReadbackComplete& rc) {
    std::lock_guard<std::mutex> g(pending->lock);
    // Read-backs of other cameras, or of one already replaced, are ignored.
    if (!pending->camera || *pending->camera != rc.camera) return;
    pending->rgba = rc.rgba;  // an undelivered one is dropped
    pending->size = rc.size;
  });
}

}  // namespace stream
