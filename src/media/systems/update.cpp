// The media update: each stream's decoder failures, lost live sources, size,
// material and picture, once a frame.
#include <cmath>
#include <utility>

#include <spdlog/spdlog.h>

#include "ecs/query.h"
#include "gfx/render/components.h"
#include "i18n/i18n.h"
#include "media/systems/playback.h"
#include "media/video_mat.h"
#include "media/systems/systems.h"
#include "model/view.h"
#include "project/project.h"
#include "stream/stream.h"

namespace media {

namespace {

constexpr float kRetrySeconds = 2.0f;

// The part of the main view the stream output takes and the view's shape,
// as the stream holds them (its defaults without one).
void stream_crop(const stream::Stream* st, StreamFrame& base) {
  const stream::Stream defaults;
  const stream::Stream& s = st ? *st : defaults;
  const stream::Format& row = stream::format_row(s.format);
  const float view = std::fmax(s.view_aspect, 0.01f);
  base.crop = crop_rect(static_cast<float>(row.width), static_cast<float>(row.height), view, s.crop_x, s.crop_y,
                        s.crop_zoom);
  base.view_shape = glm::vec4(view, 0.0f, 0.0f, 0.0f);
}

void set_view_lost(StreamFrame& f, bool lost) {
  if (!f.view || f.view->interrupted == lost) return;
  f.view->interrupted = lost;
  if (f.view_changed) *f.view_changed = true;
}

}  // namespace

glm::vec4 framing_of(const project::Project* project, const std::optional<std::string>& scene_id) {
  const glm::vec4 none(0.5f, 0.5f, 1.0f, 0.0f);
  if (!project || !scene_id) return none;
  for (const project::SceneDef& s : project->scenes) {
    if (s.id != *scene_id) continue;
    if (!s.cadrage) return none;
    const project::Cadrage& c = *s.cadrage;
    return glm::vec4(c.x, c.y, std::fmin(std::fmax(c.zoom, 1.0f), 4.0f), c.entiere ? 1.0f : 0.0f);
  }
  return none;
}

void update_stream(MediaStream& s, StreamFrame& f) {
  // 1. A decoder failure, said once while the source is not being retried.
  if (std::optional<std::string> e = s.decoder.take_error(); e && !s.interrupted) {
    spdlog::warn("source vidéo : {}", *e);
    if (f.view) {
      f.view->status = i18n::tr_args("Lecture impossible : {e}", {{"e", *e}});
      if (f.view_changed) *f.view_changed = true;
    }
  }
  // 2. A live source that lost its picture: retried every 2 s of frame time.
  if (!s.is_file && s.decoder.ended()) {
    if (!s.interrupted) {
      spdlog::warn("source en direct interrompue : {}", s.key);
      s.interrupted = true;
      s.retry_timer = 0.0f;
      set_view_lost(f, true);
    } else {
      s.retry_timer += f.dt;
      set_view_lost(f, true);
      if (s.retry_timer >= kRetrySeconds) {
        s.retry_timer = 0.0f;
        if (f.starter)
          if (std::optional<Decoder> d = (*f.starter)(s.key, 0.0f, std::nullopt, false)) s.decoder = std::move(*d);
      }
    }
  }
  // 3, 4. Nothing more until the decoder knows its size.
  const std::optional<StreamInfo> info = s.decoder.info();
  if (!info) return;
  if (info->fps) s.fps = *info->fps;
  if (info->duration) s.duration = *info->duration;
  // 5. A new size: a new dark picture of that size.
  const float aspect = static_cast<float>(info->width) / static_cast<float>(std::max<std::uint32_t>(info->height, 1));
  if (info->width != s.width || info->height != s.height) {
    s.width = info->width;
    s.height = info->height;
    if (f.textures)
      if (gfx::Texture* t = f.textures->get_mut(s.image)) *t = dark_texture(s.width, s.height);
    if (s.material && f.materials)
      if (gfx::CustomMaterial* m = f.materials->get_mut(*s.material)) {
        VideoMat v = VideoMat::of(*m);
        v.picture = glm::vec4(aspect, 0.0f, 0.0f, 0.0f);
        v.write_block(*m);
      }
  }
  // 6. The material, made once.
  if (!s.material && f.materials) {
    VideoMat v;
    v.picture = glm::vec4(aspect, 0.0f, 0.0f, 0.0f);
    v.framing = glm::vec4(0.5f, 0.5f, 1.0f, 0.0f);
    v.image = s.image;
    s.material = f.materials->add(v.material());
    f.attach = *s.material;
  }
  // 7. Framing, crop and view, written only when one of them changed.
  if (s.material && f.materials)
    if (const gfx::CustomMaterial* held = f.materials->get(*s.material)) {
      VideoMat v = VideoMat::of(*held);
      const glm::vec4 framing = framing_of(f.project, s.scene_id);
      if (v.framing != framing || v.crop != f.crop || v.view != f.view_shape) {
        v.framing = framing;
        v.crop = f.crop;
        v.view = f.view_shape;
        if (gfx::CustomMaterial* m = f.materials->get_mut(*s.material)) v.write_block(*m);
      }
    }
  // 8.
  if (f.studio && f.ctl) f.ctl->aspect = aspect;
  // 9. The picture to show.
  std::optional<std::vector<std::uint8_t>> picture;
  if (!s.is_file) picture = s.decoder.take_newest();
  else picture = play_file(s, f);
  // 10. Into the texture, moved; a picture of another size is dropped.
  if (!picture || picture->size() != std::size_t{s.width} * s.height * 4 || !f.textures) return;
  gfx::Texture* t = f.textures->get_mut(s.image);
  if (!t) return;
  // The picture it replaces goes back to the decoder to be filled again
  // (freeing it here cost a loop's swap frame a millisecond or more).
  s.decoder.give_back(std::exchange(t->pixels, std::move(*picture)));
  s.pictured = true;
  if (s.interrupted) {
    s.interrupted = false;
    set_view_lost(f, false);
    spdlog::info("source en direct reprise : {}", s.key);
  }
}

void update(ecs::SystemContext& ctx) {
  auto textures = ctx.res_mut<gfx::Assets<gfx::Texture>>();
  auto materials = ctx.res_mut<gfx::Assets<gfx::CustomMaterial>>();
  auto live = ctx.res_mut<model::ModelState>();
  auto edit = ctx.res_mut<model::Edit>();
  auto ctl = ctx.res_mut<VideoCtl>();
  const project::Project* project = ctx.res<project::Project>();
  const DecoderStarter default_starter;
  const DecoderStarter* starter = ctx.res<DecoderStarter>();
  if (!starter) starter = &default_starter;
  if (ctl && ctl.read().has_video) ctl->has_video = false;

  StreamFrame base;
  base.textures = textures ? &textures.bypass_change_detection() : nullptr;
  base.materials = materials ? &materials.bypass_change_detection() : nullptr;
  base.project = project;
  base.starter = starter;
  const float delta = ctx.time().delta();
  base.dt = !(delta > 0.0f) ? 0.0f : std::fmin(delta, 0.1f);
  base.elapsed = ctx.time().elapsed_f64();
  stream_crop(ctx.res<stream::Stream>(), base);
  base.studio_paused = edit && edit.read().paused;

  bool live_changed = false, edit_changed = false;
  std::vector<std::pair<ecs::Entity, gfx::Handle<gfx::CustomMaterial>>> attach;
  for (auto [stream, in_edit] : ctx.query<ecs::Mut<MediaStream>, ecs::Opt<model::InEdit>>()) {
    StreamFrame f = base;
    f.studio = in_edit != nullptr;
    if (f.studio) {
      f.view = edit ? &edit.bypass_change_detection().view() : nullptr;
      f.view_changed = &edit_changed;
      f.ctl = ctl ? &ctl.bypass_change_detection() : nullptr;
    } else {
      f.view = live ? &live.bypass_change_detection() : nullptr;
      f.view_changed = &live_changed;
    }
    update_stream(stream.bypass_change_detection(), f);
    stream.mark_changed();
    if (f.attach) attach.emplace_back(stream.read().target, *f.attach);
  }
  if (live_changed) live.mark_changed();
  if (edit_changed) edit.mark_changed();
  if (ctl) ctl.mark_changed();
  for (auto& [target, handle] : attach) ctx.commands().insert(target, gfx::CustomMaterial3d{handle});
}

}  // namespace media
