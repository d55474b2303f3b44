#pragma once
// The model views at work: load requests carried out, scene sources
// spawned, readiness decided, ready scenes prepared, and the per-frame
// reaction, light, visibility and animation systems.
//
//   model::add_to_app(app);   // after gltf::add_to_app (the reactions run
//                             // after its animation step)
//
// Registered names (Update main chain, in this order, with other owners'
// steps between them): "model::load_model", "model::load_edit",
// "model::proc_ready" and "model::check_load", "model::start_animations",
// "model::animation_speed", "model::reset_reactive". PostUpdate: the chain
// "model::apply_reactions", "model::apply_hidden", "model::update_lights"
// (after the animation step, before the transform propagation),
// "model::refresh_morph_meshes" (after the transform propagation),
// "model::align_mesh_indices" (after the mesh events). The observer
// model::on_ready prepares glTF scenes as their instance is reported.
#include <chrono>
#include <filesystem>
#include <map>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ecs/app.h"
#include "gfx/assets/asset_server.h"
#include "model/view.h"

namespace project {
struct Project;
}  // namespace project

namespace model {

// The clock the readiness limits are read on (a resource; tests replace it).
struct LoadClock {
  std::function<Instant()> now = [] { return std::chrono::steady_clock::now(); };
};

inline constexpr const char* kLoadModel = "model::load_model";
inline constexpr const char* kLoadEdit = "model::load_edit";
inline constexpr const char* kProcReady = "model::proc_ready";
inline constexpr const char* kCheckLoad = "model::check_load";
inline constexpr const char* kStartAnimations = "model::start_animations";
inline constexpr const char* kAnimationSpeed = "model::animation_speed";
inline constexpr const char* kResetReactive = "model::reset_reactive";
inline constexpr const char* kApplyReactions = "model::apply_reactions";
inline constexpr const char* kApplyHidden = "model::apply_hidden";
inline constexpr const char* kUpdateLights = "model::update_lights";
inline constexpr const char* kRefreshMorphMeshes = "model::refresh_morph_meshes";
inline constexpr const char* kAlignMeshIndices = "model::align_mesh_indices";

// Texts of the views (French source texts, shown through i18n).
inline constexpr const char* kUnavailable = "Source indisponible (ffmpeg introuvable ou source inconnue)";
inline constexpr const char* kSceneMissing = "scène introuvable dans le projet";

// --- Loading -----------------------------------------------------------------

// Saves the view's pending edits (when entries are given and the view is
// edited) into its project scene; a failure is only logged.
void flush_edits(ModelState& view, std::optional<ReactionEntries> entries, project::Project* project);

// Turns a non-empty request text into the view's scene: saves the edits,
// queues the removal of the old tree, resolves "scene:" ids, spawns the
// source and resets the view to loading ("Chargement de {nom}…").
void spawn_source(ecs::SystemContext& ctx, std::string_view text, ModelState& view,
                  std::optional<ReactionEntries> entries);

void load_model(ecs::SystemContext& ctx);
void load_edit(ecs::SystemContext& ctx);

// --- Readiness ---------------------------------------------------------------

// What check_load concludes for a glTF view this frame.
struct GltfVerdict {
  bool give_up = false;
  std::string detail;  // for the log when giving up
};
// The decision on the load states of a view's glTF file (none: the server
// does not track it), whether its asset holds a scene (none: asset not
// found), at instant now. Sets loaded_at the first time the file is seen
// loaded with its dependencies settled.
GltfVerdict judge_gltf(ModelState& view, const std::optional<gfx::LoadStates>& states,
                       std::optional<bool> has_scene, Instant now);

// Whether a live view waiting for the first picture of its media source
// waits on (true) this frame: 3 s from the first check.
bool wait_for_picture(ModelState& view, Instant now);

void check_load(ecs::SystemContext& ctx);
void proc_ready(ecs::SystemContext& ctx);
// Observer of ecs::SceneInstanceReady.
void on_ready(ecs::World& world, const ecs::SceneInstanceReady& event);

// Walks a ready scene under root and makes it playable in the live view
// (studio false) or the studio (true): Reactive, MatBase, LightBase and
// LightBoost, the animation graph, the file camera, the objects list, the
// default reactions and the status text; sets ready.
void prepare_scene(ecs::World& world, ecs::Entity root, bool studio);

// Default reaction text of a node from its glTF extras JSON: the string
// under "react" of an object; none for anything else (read without
// exceptions, with depth and size limits).
std::optional<std::string> extras_reaction(std::string_view json);

// The texts of a side-car reactions file: a JSON object of texts (other
// members are skipped). Empty when the file is missing, too large (over
// 1 MiB) or not such an object.
std::map<std::string, std::string> read_side_car(const std::filesystem::path& file);

// --- Per frame ---------------------------------------------------------------

void start_animations(ecs::SystemContext& ctx);
void animation_speed(ecs::World& world);
void reset_reactive(ecs::World& world);
void apply_reactions(ecs::SystemContext& ctx);
void apply_hidden(ecs::World& world);
void update_lights(ecs::World& world);
void refresh_morph_meshes(ecs::World& world);
void align_mesh_indices(ecs::SystemContext& ctx);

// Everything below, in this order: the resources (views, request, clock,
// animation graphs; each only when not there yet), the observer, the Update
// chain (load_model, load_edit, proc_ready with check_load,
// start_animations, sync_camera, animation_speed, reset_reactive), the
// PostUpdate reaction chain, the morph refresh and the index alignment.
// Call it after gltf::add_to_app. model::save_camera (after orbit) and
// model::save_on_exit (Last) are left to the caller.
void add_to_app(ecs::App& app);
// The same in pieces, for a caller that places each one itself.
void add_resources(ecs::App& app);
void add_ready_observer(ecs::App& app);
void add_update_systems(ecs::App& app);
void add_reaction_chain(ecs::App& app);
void add_morph_refresh(ecs::App& app);
void add_index_alignment(ecs::App& app);

}  // namespace model
