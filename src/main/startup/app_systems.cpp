/*
 * Builds the application's starting state from the environment and the settings file, then reacts
 * to files dropped on a window and records which graphics adapter is in use. The set-up step turns
 * environment text into pending requests on resources, picks the first sound source and queues two
 * cameras with the same picture settings and pose. The systems treat a missing resource or a
 * closed display as nothing to do. The adapter name and the adapter list live outside the world,
 * as process-wide values written once and then kept.
 */
#include "main/startup/app_systems.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include <spdlog/spdlog.h>

#include "effects/uniform.h"
#include "audio/engine.h"
#include "core/utf8.h"
#include "gfx/events.h"
#include "gfx/render/camera.h"
#include "gfx/window_plugin.h"
#include "main/startup/orbit.h"
#include "model/view.h"
#include "project/config.h"
#include "ui/state/ui_state.h"

namespace startup {

namespace fs = std::filesystem;

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !core::utf8::is_valid(v)) return std::nullopt;
  // Copied, because a later change to the environment may invalidate the pointer getenv returned.
  return std::string(v);
}

std::optional<audio::Source> first_source(const std::optional<std::string>& tirlune_source,
                                          const std::function<std::optional<std::string>()>& audio_setting,
                                          const fs::path& demo_track) {
  // Only an empty or absent TIRLUNE_SOURCE lets the settings file be read.
  if (tirlune_source && !tirlune_source->empty()) return audio::startup_source(*tirlune_source, std::nullopt, demo_track);
  // Calling an empty std::function would throw, so an unset one counts as no setting.
  const std::optional<std::string> setting = audio_setting ? audio_setting() : std::nullopt;
  return audio::startup_source(std::nullopt, setting, demo_track);
}

gfx::Camera picture_settings(const gfx::ClearColour* cc) {
  gfx::Camera c;
  c.hdr = true;
  c.tonemapping = gfx::Tonemapping::Filmic;
  c.exposure_ev100 = 9.7f;
  gfx::Bloom b;
  b.intensity = 0.25f;
  b.low_frequency_boost = 0.7f;
  b.low_frequency_boost_curvature = 0.95f;
  b.high_pass_frequency = 1.0f;
  b.threshold = 0.0f;
  b.threshold_softness = 0.0f;
  b.composite = gfx::BloomComposite::EnergyConserving;
  b.max_mip_dimension = 512;
  b.scale = glm::vec2(1.0f, 1.0f);
  c.bloom = b;
  // Behind the scene: the program's clear colour.
  if (cc) {
    const auto l = cc->linear();
    c.clear_colour = glm::vec4(l[0], l[1], l[2], l[3]);
  }
  return c;
}

namespace {

ecs::Transform start_pose() {
  const glm::vec3 from(kCameraStart[0], kCameraStart[1], kCameraStart[2]);
  const glm::vec3 to(kCameraLookAt[0], kCameraLookAt[1], kCameraLookAt[2]);
  ecs::Transform t = ecs::Transform::from_translation(from);
  // From (0, 3, 10) to (0, 1, 0) the view drops 2 over 10, about 11 degrees downwards. Without a
  // rotation from look_at, the pose keeps its position alone.
  if (auto q = look_at(from, to)) t.rotation = *q;
  return t;
}

}  // namespace

void setup(ecs::SystemContext& ctx) {
  // A variable set to the empty text still writes a request here, whereas first_source treats an
  // empty TIRLUNE_SOURCE as absent.
  if (auto model = env_text("TIRLUNE_MODEL"))
    if (auto r = ctx.res_mut<model::LoadRequest>()) r->request = *model;
  if (auto edit = env_text("TIRLUNE_EDIT"))
    if (auto e = ctx.res_mut<model::Edit>()) e->request = *edit;

  if (auto engine = ctx.res_mut<audio::AudioEngine>()) {
    auto first = first_source(env_text("TIRLUNE_SOURCE"), [] { return project::Config::load().audio; },
                              audio::demo_track_path());
    if (first) engine->set_source(std::move(*first));
  }

  // The GUI integration draws its own context over the main window after
  // every camera: it needs no camera entity of its own.
  gfx::Camera live = picture_settings(ctx.res<gfx::ClearColour>());
  live.order = 0;
  live.active = true;
  gfx::Camera studio = picture_settings(ctx.res<gfx::ClearColour>());
  studio.order = -2;
  studio.active = false;
  // Both carry an empty chunk of effects: effects::update gives them their chains.
  ctx.commands().spawn(ecs::Name{"caméra live"}, live, start_pose(), ecs::GlobalTransform{}, model::MainCam{},
                       effects::FxUniform{});
  ctx.commands().spawn(ecs::Name{"caméra studio"}, studio, start_pose(), ecs::GlobalTransform{},
                       gfx::RenderLayers::layer(model::kStudioLayer), model::EditCam{}, effects::FxUniform{});
}

void maximize(ecs::SystemContext& ctx) {
  // Presence alone counts: unlike env_text, this test also accepts a value that is not valid
  // UTF-8.
  if (std::getenv("TIRLUNE_CAPTURE")) return;
  const gfx::Display* display = ctx.res<gfx::Display>();
  if (!display || !display->is_open()) return;
  if (SDL_Window* w = display->sdl_window(display->main_window())) SDL_MaximizeWindow(w);
}

namespace {
// Null until a name is published. The string it then points to is never changed or freed, so
// readers can use it without a lock.
std::atomic<const std::string*> adapter_name{nullptr};
// Taken by writers only; it makes the check and the store in publish_adapter_name one step.
std::mutex adapter_mutex;
}  // namespace

std::optional<std::string> ADAPTER_NAME() {
  // Acquire pairs with the release store in publish_adapter_name, so a reader that sees the
  // pointer also sees the finished string.
  const std::string* p = adapter_name.load(std::memory_order_acquire);
  if (!p) return std::nullopt;
  return *p;
}

bool publish_adapter_name(std::string name) {
  std::lock_guard lock(adapter_mutex);
  // Relaxed is enough, since the pointer is only stored under this mutex.
  if (adapter_name.load(std::memory_order_relaxed)) return false;
  // Set once for the life of the process, read from any thread.
  adapter_name.store(new std::string(std::move(name)), std::memory_order_release);
  return true;
}

bool adapter_name_unset() { return adapter_name.load(std::memory_order_acquire) == nullptr; }

void gpu_name(ecs::SystemContext& ctx) {
  const gfx::Display* display = ctx.res<gfx::Display>();
  // Nothing is published without an open display, so adapter_name_unset stays true and a later run
  // can try again.
  if (!display || !display->is_open()) return;
  publish_adapter_name(display->info().renderer);
  if (auto state = ctx.res_mut<ui::UiState>()) state->gpu_in_use = display->info().renderer;
}

bool not_vitrine() { return true; }

DropAction drop_action(const fs::path& path) {
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  // The last dot of ".." is at index 1, so the dot == 0 test that catches ".wav" would miss it.
  if (name == ".." || dot == std::string::npos || dot == 0) return DropAction::Ignore;
  // "Track.FLAC" gives "flac" once lowered, and "a.mp3.zip" gives "zip". A trailing dot gives an
  // empty extension, which matches nothing below.
  std::string ext = core::utf8::sanitize(name.substr(dot + 1));
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF, which bytes above 127 can be as plain char.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "glb" || ext == "gltf") return DropAction::RefuseModel;
  static constexpr const char* kMusic[] = {"mp3", "wav", "ogg", "oga", "m4a", "aac",
                                           "aif", "wma", "flac", "aiff", "opus"};
  for (const char* m : kMusic)
    if (ext == m) return DropAction::Play;
  return DropAction::Ignore;
}

void drop_files(ecs::SystemContext& ctx) {
  // Each music file calls set_source in the order read, so with several dropped together the last
  // one is asked for last.
  for (const gfx::FileDropped& d : ctx.read<gfx::FileDropped>()) {
    const fs::path path(d.path);
    switch (drop_action(path)) {
      case DropAction::RefuseModel:
        spdlog::info("dépôt refusé : {} (une scène s'ajoute par la bibliothèque)", d.path);
        break;
      case DropAction::Play:
        if (auto engine = ctx.res_mut<audio::AudioEngine>()) engine->set_source(audio::File{path});
        break;
      case DropAction::Ignore: break;
    }
  }
}

std::vector<std::string> adapter_list(const gfx::GlInfo& info) {
  // Only this copy is lowered for the search; the menu gets the renderer's own spelling. "Software
  // Rasterizer" matches "software" and gives an empty list.
  std::string lower = info.renderer;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* soft : {"llvmpipe", "softpipe", "software", "swiftshader", "swrast"})
    if (lower.find(soft) != std::string::npos) return {};
  // An empty name would otherwise become a blank menu entry.
  if (info.renderer.empty()) return {};
  return {info.renderer};
}

namespace {
std::once_flag adapters_once;
Adapters adapters_value;
}  // namespace

// Before set_adapters has run, this is an empty list with no chosen card.
const Adapters& ADAPTERS() { return adapters_value; }
void set_adapters(Adapters adapters) {
  // A second call is ignored, so the value behind references already handed out is not replaced.
  std::call_once(adapters_once, [&] { adapters_value = std::move(adapters); });
}

}  // namespace startup
