#pragma once
// The application's own systems: the start-up set-up (requests from the
// environment, the first sound source, the cameras), maximising the main
// window, publishing the graphics adapter's name, files dropped on a window,
// and the two run conditions.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "audio/source.h"
#include "ecs/app.h"
#include "gfx/display.h"
#include "gfx/render/camera.h"
#include "gfx/window_plugin.h"

namespace startup {

// The camera pose both 3D cameras start with.
inline constexpr float kCameraStart[3] = {0.0f, 3.0f, 10.0f};
inline constexpr float kCameraLookAt[3] = {0.0f, 1.0f, 0.0f};

// An environment variable that is set to valid UTF-8 (the empty text included).
std::optional<std::string> env_text(const char* name);

// The first sound source from TIRLUNE_SOURCE (`tirlune_source`) and, only
// when that is absent or empty, the settings key "audio" (read by calling
// `audio_setting`). None: the engine keeps the source it started with.
std::optional<audio::Source> first_source(const std::optional<std::string>& tirlune_source,
                                          const std::function<std::optional<std::string>()>& audio_setting,
                                          const std::filesystem::path& demo_track);

// The picture settings of both 3D cameras: HDR, the filmic curve, exposure
// EV100 9.7, bloom 0.25 (low-frequency boost 0.7, curvature 0.95, high pass
// 1, no threshold, energy-conserving, mips up to 512); they clear to the
// program's clear colour (none given: the renderer's default).
gfx::Camera picture_settings(const gfx::ClearColour* clear);

// The Startup system "setup": TIRLUNE_MODEL into model::LoadRequest,
// TIRLUNE_EDIT into model::Edit's request, the first sound source, and the
// live camera (order 0, model::MainCam) and the studio camera (order -2,
// inactive, layer 3 only, model::EditCam), both with the program's picture
// settings. The GUI draws itself over the main window after every camera.
void setup(ecs::SystemContext& ctx);

// The Startup system "maximize": the main window is maximised unless an
// automatic capture run is under way (TIRLUNE_CAPTURE present).
void maximize(ecs::SystemContext& ctx);

// The render adapter's name, set once by gpu_name; none before.
std::optional<std::string> ADAPTER_NAME();
// Stores the name if none is stored yet; true when this call stored it.
bool publish_adapter_name(std::string name);
// Run condition of gpu_name.
bool adapter_name_unset();
// The Update system "gpu_name": the renderer's adapter name into ADAPTER_NAME.
void gpu_name(ecs::SystemContext& ctx);

// Run condition that always holds (kept so that the systems it gates can
// be switched off together for a show-only build).
bool not_vitrine();

// What a dropped file does.
enum class DropAction { Ignore, RefuseModel, Play };
// By the file name's extension, compared in lower case: the eleven music
// extensions play, "glb" and "gltf" are refused, the rest (and names
// without an extension, ".wav" and "..") are ignored.
DropAction drop_action(const std::filesystem::path& path);
// The Update system "drop_files": a dropped music file becomes the sound
// source; a dropped model is refused with a log line.
void drop_files(ecs::SystemContext& ctx);

// The graphics adapters offered in the graphics card menu: the GL renderer,
// except a software renderer (none then). Set once.
std::vector<std::string> adapter_list(const gfx::GlInfo& info);
struct Adapters {
  std::vector<std::string> cartes;            // CARTES
  std::optional<std::string> carte_choisie;   // CARTE_CHOISIE: the setting carte_graphique
};
const Adapters& ADAPTERS();
void set_adapters(Adapters adapters);

}  // namespace startup
