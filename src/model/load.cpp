// Load requests of both views and the spawning of a scene source.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <array>
#include <utility>

#include <spdlog/spdlog.h>

#include "core/colour.h"
#include "core/commun.h"
#include "core/json/record.h"
#include "core/json/text_in.h"
#include "ecs/name.h"
#include "gfx/gltf/gltf.h"
#include "gfx/render/camera.h"
#include "i18n/i18n.h"
#include "gfx/render/components.h"
#include "gfx/render/mesh.h"
#include "media/source_key.h"
#include "media/stream.h"
#include "model/model.h"
#include "model/reactions.h"
#include "model/save_edits.h"
#include "model/sources.h"
#include "project/sources.h"
#include "procedural/galaxy.h"
#include "project/project.h"


namespace model {

namespace {

constexpr std::string_view kProc = "proc:";
constexpr std::string_view kScenePrefix = "scene:";

// Holds for the bare prefix too: "proc:" alone counts as procedural with an empty kind, which
// spawn_source keeps away from the spawner.
bool is_proc(std::string_view key) { return key.size() >= kProc.size() && key.substr(0, kProc.size()) == kProc; }

// The look of a procedural source requested as a bare key.
project::Look default_look() {
  // The palette needs three entries, because spawn_source reads indexes 0 to 2; the first also
  // becomes the view's background.
  project::Look look;
  look.palette = {"#0b0b0c", "#ff9a1f", "#ff3d2e"};
  look.speed = 1.0f;
  look.intensity = 1.0f;
  look.rotation = 0.15f;
  look.pulse = 0.6f;
  look.wire = true;
  look.params.clear();
  look.texts.clear();
  return look;
}

// A palette text as a linear colour (black when it does not read).
glm::vec4 palette_colour(std::string_view text) {
  // Each 8-bit channel is scaled to 0..1 before the sRGB curve is undone, so "#ff9a1f" gives a red
  // of exactly 1.0 (255 / 255). Alpha is fixed at 1.
  const commun::Rgb8 c = commun::parse_hex_colour(text);
  return glm::vec4(core::srgb_to_linear(static_cast<float>(c.r) / 255.0f),
                   core::srgb_to_linear(static_cast<float>(c.g) / 255.0f),
                   core::srgb_to_linear(static_cast<float>(c.b) / 255.0f), 1.0f);
}

// What a view keeps across a reset: the procedural clock, the orbit target
// and the pause.
void reset_keeping_clock(ModelState& view) {
  // The kept values are copied out before the view is overwritten as a whole. Every other field,
  // root included, falls back to its default, so the old tree must have been despawned by then or
  // nothing would refer to it any more.
  const float anim_boost = view.anim_boost;
  const glm::vec3 target = view.target;
  const float time = view.time;
  const float elapsed = view.elapsed;
  const bool paused = view.paused;
  view = ModelState{};
  view.anim_boost = anim_boost;
  view.target = target;
  view.time = time;
  view.elapsed = elapsed;
  view.paused = paused;
}

// The media source's tree: the picture quad, the root with its stream, the
// camera. Nothing remains when the decoder does not start.
std::optional<ecs::Entity> spawn_media(ecs::SystemContext& ctx, const std::string& key,
                                       std::optional<std::string> scene_id) {
  auto textures = ctx.res_mut<gfx::Assets<gfx::Texture>>();
  auto meshes = ctx.res_mut<gfx::Assets<gfx::Mesh>>();
  // Both stores are checked before anything is added or spawned, so this early return leaves
  // nothing to undo.
  if (!textures || !meshes) return std::nullopt;
  ecs::Commands& commands = ctx.commands();
  gfx::Handle<gfx::Texture> image = textures.bypass_change_detection().add(media::dark_texture(16, 16));
  gfx::Mesh quad;
  quad.topology = gfx::Topology::Triangles;
  // A 2 by 2 square in the z = 0 plane, centred on the origin.
  quad.set(gfx::attr::kPosition, std::vector<glm::vec3>{{-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f},
                                                       {1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}});
  // Two triangles sharing the diagonal from corner 0 to corner 2, both counter-clockwise when seen
  // from +Z, the side the camera below stands on.
  quad.indices = std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
  gfx::Handle<gfx::Mesh> mesh = meshes.bypass_change_detection().add(std::move(quad));
  const ecs::Entity picture = commands.spawn(ecs::Name{"Image"}, ecs::Transform{}, ecs::GlobalTransform{},
                                             ecs::Visibility::Inherited, gfx::Mesh3d{mesh}, gfx::NoFrustumCulling{},
                                             ReactDefault{""});
  // The default-built starter serves when the app has registered no DecoderStarter resource; a
  // registered one takes precedence.
  const media::DecoderStarter fallback;
  const media::DecoderStarter* starter = ctx.res<media::DecoderStarter>();
  std::optional<media::Decoder> decoder = (starter ? *starter : fallback)(key, 0.0f, std::nullopt, false);
  if (!decoder) {
    // The picture was spawned before the decoder was tried, so its removal has to be asked for
    // here; the root and the camera do not exist yet.
    commands.despawn(picture);
    return std::nullopt;  // the placeholder picture goes with its last handle
  }
  media::MediaStream stream;
  stream.decoder = std::move(*decoder);
  stream.key = key;
  stream.scene_id = std::move(scene_id);
  stream.image = std::move(image);
  // The stream sits on the root while the quad is a separate child entity, so the stream records
  // which entity carries its picture.
  stream.target = picture;
  stream.fps = 30.0f;
  stream.is_file = key.starts_with("video:");
  const ecs::Entity root = commands.spawn(ecs::Name{"Source vidéo"}, ecs::Transform{}, ecs::GlobalTransform{},
                                          ecs::Visibility::Inherited, std::move(stream));
  gfx::Camera cam;
  cam.active = false;
  // 0.5235988 rad is 30 degrees. At a distance of 10 the visible height is 2 × 10 × tan(15°),
  // about 5.36, so the quad of height 2 fits with a margin.
  cam.projection.fov_y = 0.5235988f;
  cam.projection.near = 0.1f;
  cam.projection.far = 1000.0f;
  // At (0, 0, 10) looking down -Z (towards the origin) with +Y up: the
  // identity rotation.
  const ecs::Entity camera =
      commands.spawn(ecs::Name{"Camera"}, ecs::Transform::from_translation(glm::vec3(0.0f, 0.0f, 10.0f)),
                     ecs::GlobalTransform{}, std::move(cam));
  // The view keeps only the root, so the picture and the camera must hang below it to go away when
  // the root's tree is removed.
  commands.add_child(root, picture);
  commands.add_child(root, camera);
  return root;
}

}  // namespace

std::map<std::string, std::string> read_side_car(const std::filesystem::path& file) {
  std::map<std::string, std::string> out;
  // The error_code overloads report a missing or unreadable file through ec instead of throwing,
  // and both cases end in an empty map.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return out;
  const auto size = std::filesystem::file_size(file, ec);
  // Exactly 1 MiB (1048576 bytes) is still read; one byte more is refused before the file is
  // opened.
  if (ec || size > (std::uintmax_t{1} << 20)) return out;
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto value = core::json::parse(core::json::skip_byte_order_marks(text));
  if (!value) return out;
  const core::json::Object* members = value->if_object();
  if (!members) return out;
  // Members that are not texts are passed over without rejecting the rest. Should a key come
  // twice, emplace keeps the first text.
  for (const core::json::Member& m : *members)
    if (const std::string* t = m.value.if_string()) out.emplace(m.key, *t);
  return out;
}

// Leaves marking the project as changed to the callers, which hold the change-tracked resource;
// this function only sees a plain pointer. It does not clear view.edited either: both callers
// reset that flag afterwards.
void flush_edits(ModelState& view, std::optional<ReactionEntries> entries, project::Project* project) {
  if (!entries || !view.edited) return;
  if (!project) {
    spdlog::warn("enregistrement impossible : {}", "aucun projet ouvert");
    return;
  }
  auto saved = save_edits(view, std::move(*entries), *project);
  if (saved) spdlog::info("{} (automatique)", *saved);
  else spdlog::warn("enregistrement impossible : {}", saved.error());
}

void spawn_source(ecs::SystemContext& ctx, std::string_view text, ModelState& view,
                  std::optional<ReactionEntries> entries) {
  ecs::Commands& commands = ctx.commands();
  auto project = ctx.res_mut<project::Project>();
  // Reached around change detection, so that merely looking up a scene does not flag the project
  // as changed. The flag is raised by hand below, only when there were edits to save.
  project::Project* proj = project ? &project.bypass_change_detection() : nullptr;

  // 1-2. The outgoing scene: its edits saved, its tree removed.
  const bool saving = entries && view.edited;
  flush_edits(view, std::move(entries), proj);
  if (saving && project) project.mark_changed();
  if (view.root) {
    commands.despawn(*view.root);
    // Cleared together with the despawn, so the view never keeps an entity that is on its way out,
    // even when no new root is spawned below.
    view.root.reset();
  }

  // 3. A project scene, or the text as a key.
  std::optional<project::SceneDef> scene;
  std::string key;
  // substr clamps to the text's length, so a text shorter than the prefix simply compares unequal.
  if (text.substr(0, kScenePrefix.size()) == kScenePrefix) {
    const std::string_view id = text.substr(kScenePrefix.size());
    if (proj) {
      for (const project::SceneDef& s : proj->scenes) {
        if (s.id == id) {
          // A copy of the first scene with this id, so the rest of the load does not depend on a
          // reference into the project's list.
          scene = s;
          break;
        }
      }
    }
    // Also reached when no project is open, as the search above is then skipped.
    if (!scene) {
      spdlog::warn("scène {} introuvable dans le projet", id);
      // The view shows nothing rather than the previous scene's name and
      // state over an empty screen.
      reset_keeping_clock(view);
      // Ready and failed together mean that loading is over and did not succeed; with ready left
      // false the view would still count as loading.
      view.ready = true;
      view.failed = true;
      view.status = std::string(i18n::tr(kSceneMissing));
      return;
    }
    key = media::source_key(scene->source);
  } else {
    key = std::string(text);
  }

  // 4. Normalised key.
  std::replace(key.begin(), key.end(), '\\', '/');
  // Back to neutral values first, because only the procedural branch sets these three again; a
  // model or media source would otherwise inherit them from the previous scene.
  view.background.reset();
  view.speed = 1.0f;
  view.intensity = 1.0f;

  // 5. Dispatch.
  if (is_proc(key) && key.size() >= 5) {
    // 6. Procedural source.
    view.gltf = GltfHandle{};
    // A project scene brings its own look; a bare key takes the built-in one.
    const project::Look look = scene ? scene->look : default_look();
    const std::array<glm::vec4, 3> palette = {palette_colour(look.palette[0]), palette_colour(look.palette[1]),
                                              palette_colour(look.palette[2])};
    // What follows the prefix: "proc:abc" gives "abc". It is a view into key, which must stay
    // unchanged while kind is in use.
    const std::string_view kind = std::string_view(key).substr(kProc.size());
    std::optional<ecs::Entity> root;
    // Only a well-formed kind id reaches the spawner (it names files).
    if (!kind.empty() && valid_kind_id(kind)) {
      auto meshes = ctx.res_mut<gfx::Assets<gfx::Mesh>>();
      auto materials = ctx.res_mut<gfx::Assets<gfx::CustomMaterial>>();
      if (meshes && materials) {
        const std::optional<std::string> scene_id = scene ? std::optional<std::string>(scene->id) : std::nullopt;
        root = procedural::spawn_galaxy(kind, palette, look, scene_id, commands, *meshes, *materials);
      }
    }
    // Stays empty when the kind is refused or an asset store is absent; the view still goes
    // through the loading state set in step 9.
    view.root = root;
    view.background = palette[0];
    view.speed = look.speed;
    view.intensity = look.intensity;
    const std::optional<std::string_view> french = project::proc_name(key);
    // A kind without a registered name is shown by its id.
    view.name = i18n::tr_args("{nom} · procédurale", {{"nom", i18n::tr(french ? *french : kind)}});
  } else {
    const project::SceneSource parsed = media::parse_source_key(key);
    if (std::holds_alternative<project::repr::Blender>(parsed)) {
      // 7. Model file: path and label stay apart ("#" is part of a file name).
      auto server = ctx.res_mut<gfx::AssetServer>();
      gfx::Handle<gltf::Scene> scene_handle;
      if (server) {
        gfx::AssetServer& s = server.bypass_change_detection();
        // The same file is asked for twice: as a whole, for the handle the view keeps, and as its
        // scene 0 by label, for the entity to instantiate.
        view.gltf = s.load<gltf::Gltf>(gfx::AssetPath{key});
        scene_handle = s.load<gltf::Scene>(gfx::AssetPath{key, gltf::scene_label(0)});
      } else {
        view.gltf = GltfHandle{};
      }
      // Spawned even without an asset server; the scene handle is then the default one.
      view.root = commands.spawn(ecs::Name{"Modèle"}, ecs::Transform{}, ecs::GlobalTransform{},
                                 ecs::Visibility::Inherited, gltf::SceneRoot{scene_handle});
      // Without a project scene, the model's side-car file says what its
      // objects react to (a project scene has copied it already).
      if (!scene) {
        const std::optional<std::filesystem::path> side =
            server ? react_json_path(key, server.read().base()) : react_json_path(key);
        if (side) {
          SideCar car{read_side_car(*side)};
          // The component is attached only when the file gave at least one text, so a missing or
          // unreadable side-car leaves the root without it.
          if (!car.reactions.empty()) commands.insert(*view.root, std::move(car));
        }
      }
      view.name = std::string(last_segment(key));
    } else {
      // 8. Media source: a quad fed by a decoder, with a camera that frames it.
      view.gltf = GltfHandle{};
      // The root is empty when an asset store is absent or the decoder did not start.
      view.root = spawn_media(ctx, key, scene ? std::optional<std::string>(scene->id) : std::nullopt);
      view.name = project::source_label(key);
    }
  }

  // 9. The per-scene fields of a loading view.
  view.objects.clear();
  view.hidden_nodes.clear();
  view.file_camera.reset();
  view.camera_frames = 0;
  view.follow_file_camera = true;
  view.stored_camera = false;
  // The normalised key, with forward slashes, and not the request text: a "scene:" request is
  // stored as the key of its source.
  view.source = key;
  view.ready = false;
  view.failed = false;
  view.interrupted = false;
  view.edited = false;
  // Both instants belong to the previous scene; kept, they would make the new one's time limits
  // start too early.
  view.loaded_at.reset();
  view.waiting_since.reset();
  view.default_reactions.clear();
  view.scene_id = scene ? std::optional<std::string>(scene->id) : std::nullopt;
  // A procedural scene starts without reactions even if its definition lists some.
  view.reactions = scene && !is_proc(key) ? scene->reactions : std::map<std::string, std::string>{};
  // The project's name for the scene replaces the one derived from the key, and must do so before
  // the status text quotes it.
  if (scene) view.name = scene->name;
  view.status = i18n::tr_args("Chargement de {nom}…", {{"nom", view.name}});
}

namespace {

// Carries out the request just taken from a view (live or studio).
void carry_out(ecs::SystemContext& ctx, ModelState& view, std::optional<std::string> request, bool studio) {
  // An absent request means nothing to do, whereas an empty text asks for the view to be emptied.
  // The entries are collected first, while the world still holds the edited tree, and only when
  // there are edits to save.
  if (!request) return;
  std::optional<ReactionEntries> entries;
  if (view.edited) entries = reaction_entries(ctx.world(), studio);
  if (!request->empty()) {
    spawn_source(ctx, *request, view, std::move(entries));
    return;
  }
  auto project = ctx.res_mut<project::Project>();
  const bool saving = entries && view.edited;
  flush_edits(view, std::move(entries), project ? &project.bypass_change_detection() : nullptr);
  if (saving && project) project.mark_changed();
  if (view.root) {
    ctx.commands().despawn(*view.root);
    view.root.reset();
  }
  // A full reset: unlike the missing-scene case, the clock, the orbit target and the pause go back
  // to their defaults too.
  view = ModelState{};
}

}  // namespace

void load_model(ecs::SystemContext& ctx) {
  auto req = ctx.res_mut<LoadRequest>();
  // Looks through read() so that a frame without a request does not mark the resource as changed.
  if (!req || !req.read().request) return;
  std::optional<std::string> request = std::move(req->request);
  // A moved-from optional still holds a value, so without this reset the request would be taken
  // again on the next run.
  req->request.reset();
  auto view = ctx.res_mut<ModelState>();
  // The request has been consumed by now, so without a view it is dropped rather than kept for
  // later.
  if (!view) return;
  carry_out(ctx, *view, std::move(request), false);
}

void load_edit(ecs::SystemContext& ctx) {
  auto edit = ctx.res_mut<Edit>();
  if (!edit || !edit.read().request) return;
  std::optional<std::string> request = std::move(edit->request);
  edit->request.reset();
  Edit& e = *edit;
  carry_out(ctx, e.view(), std::move(request), true);
  // Runs after carry_out has queued the spawn, so the insert finds its entity when the commands
  // are applied. An emptied view or a source that gave no root has nothing to tag.
  if (e.root) {
    const gfx::RenderLayers layer = gfx::RenderLayers::layer(kStudioLayer);
    // Marker and layer go on the root itself, and again in their Propagate form for the tree below
    // it.
    ctx.commands().insert(*e.root, InEdit{}, layer, ecs::Propagate<InEdit>{InEdit{}},
                          ecs::Propagate<gfx::RenderLayers>{layer});
  }
}

}  // namespace model
