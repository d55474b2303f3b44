#pragma once
// The two model views (live and studio), their load requests, the markers of
// their cameras and entities, and the records that a prepared scene carries.
//
// The live view is the resource ModelState, the studio view the resource
// Edit (the same fields plus its request and two render values). A view
// changes its source only through a request: LoadRequest for the live view,
// Edit::request for the studio; the load systems carry them out once a frame.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "ecs/entity.h"
#include "ecs/transform.h"
#include "gfx/assets/assets.h"

namespace ecs {
class World;
}  // namespace ecs

namespace gltf {
struct Gltf;  // a loaded glTF file (the glTF module's asset)
}  // namespace gltf

namespace model {

// Readings of the monotonic clock that the readiness limits are measured on.
using Instant = std::chrono::steady_clock::time_point;
using GltfHandle = gfx::Handle<gltf::Gltf>;

// One reaction: a sound value bound to one property of a node. The text form
// ("bass scale 2 0.5 0.1 #f80") never carries state and angle.
struct Reaction {
  std::string source;                 // "bass", "mid", "high", "beat", "level", "spec:N"
  std::string target;                 // "scale", "posz", "color", "morph:Name", ...
  std::optional<std::string> colour;  // "#" and 3, 4, 6 or 8 hex digits, as written
  float amount = 1.0f;
  float smooth = 0.5f;
  float threshold = 0.0f;
  float state = 0.0f;  // smoothed source value, carried from frame to frame
  float angle = 0.0f;  // accumulated angle of a spin target, radians
  friend bool operator==(const Reaction&, const Reaction&) = default;
};

// (object name, reaction text) of each reactive node of a view, collected
// for saving its edits.
using ReactionEntries = std::vector<std::pair<std::string, std::string>>;

// One object of a ready scene, as listed for the studio.
struct ObjectEntry {
  ecs::Transform base;          // transform when the scene was prepared
  std::string kind;             // "caméra", "lampe" or ""
  std::uint32_t depth = 0;      // 0 for the root's children
  ecs::Entity entity;
  std::string name;
  std::vector<std::string> shape_keys;  // morph target names of its first mesh
  friend bool operator==(const ObjectEntry&, const ObjectEntry&) = default;
};

// The live view. Edit (the studio) starts with the same fields.
struct ModelState {
  std::string source;  // normalised source key ("/" only); "" when nothing loaded
  std::string name;    // display name
  std::vector<ObjectEntry> objects;
  std::string status;  // one-line status shown by the interface
  std::optional<std::string> scene_id;
  std::optional<Instant> loaded_at;      // glTF and all dependencies first seen loaded
  std::optional<Instant> waiting_since;  // live media source first seen without picture
  GltfHandle gltf;                       // placeholder unless the source is a glTF file
  std::map<std::string, std::string> default_reactions;  // canonical texts the objects came with
  std::map<std::string, std::string> reactions;          // the project scene's own texts
  std::set<ecs::Entity> hidden_nodes;                    // hidden by apply_hidden last frame
  std::optional<ecs::Entity> root;
  std::optional<ecs::Entity> file_camera;
  std::optional<glm::vec4> background;  // linear RGBA clear colour; none: camera default
  float anim_boost = 0.0f;
  float speed = 0.0f;      // every spawn sets it
  float intensity = 0.0f;  // every spawn sets it
  glm::vec3 target{0.0f, 1.0f, 0.0f};
  float time = 0.0f;
  float elapsed = 0.0f;
  bool ready = false;
  bool failed = false;
  bool interrupted = false;
  bool follow_file_camera = false;
  bool stored_camera = false;
  bool paused = false;
  bool edited = false;
  std::uint8_t camera_frames = 0;
};

// The studio view: the view fields, then its request and render values.
// Assigning ModelState{} to the ModelState part resets the view and keeps
// request, halo and lamps.
struct Edit : ModelState {
  std::optional<std::string> request;
  float halo = 0.25f;
  float lamps = 1.0f;

  ModelState& view() { return *this; }
  const ModelState& view() const { return *this; }
};

// The live view (studio false) or the studio's view, without marking the
// resource changed (for systems that only change it now and then and mark
// it themselves when they do). Null when the resource is missing.
ModelState* view_unmarked(ecs::World& world, bool studio);

// The live view's pending request: "scene:" + id, a source key, or "" to
// clear. The last write of a frame wins.
struct LoadRequest {
  std::optional<std::string> request;
};

// Markers.
struct MainCam {};  // the live view's camera
struct EditCam {};  // the studio camera
struct InEdit {};   // every entity of the studio view (propagated from its root)

// Render layer of the studio's entities and camera.
inline constexpr unsigned kStudioLayer = 3;

// A node with at least one reaction.
struct Reactive {
  ecs::Transform base;  // restored every frame before the reactions apply
  std::map<std::string, std::size_t> morph_index;  // shape-key name -> morph target index
  std::optional<std::vector<float>> base_weights;  // saved on the first reset
  std::vector<Reaction> reactions;
  bool fresh = true;  // first frame after creation or a change of reactions
  friend bool operator==(const Reactive&, const Reactive&) = default;
};

// Material values at preparation (linear RGBA).
struct MatBase {
  glm::vec4 emissive{0.0f};
  glm::vec4 glow{1.0f};
  glm::vec4 base_colour{1.0f};
  bool dark = true;
  friend bool operator==(const MatBase&, const MatBase&) = default;
};

struct LightBase {
  float intensity = 0.0f;
  friend bool operator==(const LightBase&, const LightBase&) = default;
};
struct LightBoost {
  float boost = 0.0f;
  friend bool operator==(const LightBoost&, const LightBoost&) = default;
};

// On an animation player: the graph nodes of every clip of the file.
struct PlayAll {
  std::vector<std::uint32_t> nodes;
  friend bool operator==(const PlayAll&, const PlayAll&) = default;
};

// The node has its own copy of its material (made by the reactions).
struct OwnMaterial {};

// On the root of a model file shown without a project scene: the texts of
// the model's side-car reactions file, by object name. They stand for the
// texts the objects come with, before their glTF extras.
struct SideCar {
  std::map<std::string, std::string> reactions;
  friend bool operator==(const SideCar&, const SideCar&) = default;
};

// A reaction text a spawned node brings when it has no glTF extras one.
struct ReactDefault {
  std::string text;
  friend bool operator==(const ReactDefault&, const ReactDefault&) = default;
};

}  // namespace model
