// Putting an import into the stores (main thread), and the loader itself.
#include <spdlog/spdlog.h>

#include "gfx/gltf/import_detail.h"
#include "gfx/gltf/plugin.h"

namespace gltf {

// Empties the import as it goes: the document, meshes and clips are moved out and the images
// cleared, so an import can be published once. The order follows the handles: textures first, then
// the materials that refer to them, then the primitives that refer to materials, and at the end
// the scenes and the file asset that share the finished document. A null import is an error and
// adds nothing.
core::Status publish(const std::shared_ptr<Imported>& imported, gfx::PublishContext& ctx) {
  if (!imported) return core::err("import vide");
  Imported& im = *imported;
  auto doc = std::make_shared<Document>(std::move(im.document));

  // Textures, once per way they are used (colour maps are sRGB).
  std::vector<std::array<gfx::Handle<gfx::Texture>, 2>> textures(im.textures.size());
  // Slot 0 holds the linear version and slot 1 the sRGB one. A texture used both ways becomes two
  // assets; an unused way, or a texture without a valid image, keeps a default handle.
  for (std::size_t i = 0; i < im.textures.size(); ++i) {
    const detail::ImportedTexture& t = im.textures[i];
    if (!t.image || *t.image >= im.images.size()) continue;
    detail::ImportedImage& image = im.images[*t.image];
    for (int srgb = 0; srgb < 2; ++srgb) {
      if (!t.used[std::size_t(srgb)]) continue;
      gfx::Texture tex;
      tex.width = image.width;
      tex.height = image.height;
      tex.format = srgb ? gfx::TextureFormat::Rgba8Srgb : gfx::TextureFormat::Rgba8;
      // Copied, not moved: several textures may name the same image, and one texture may need it
      // in both formats.
      tex.pixels = image.rgba;
      tex.sampler = t.sampler;
      textures[i][std::size_t(srgb)] = ctx.add_labelled(texture_label(i, srgb != 0), std::move(tex));
    }
  }
  // The last copy is made, so the decoded pixels can go before the rest is built.
  im.images.clear();
  // Turns a material's texture use into a handle: texture 2 used as sRGB gives textures[2][1]. No
  // use, or an index past the list, gives an empty reference, so the material simply has no such
  // map.
  auto ref = [&](const std::optional<detail::TextureUse>& use) {
    gfx::TextureRef r;
    if (!use || use->texture >= textures.size()) return r;
    r.texture = textures[use->texture][use->srgb ? 1 : 0];
    r.uv_set = use->uv_set;
    return r;
  };

  Gltf file;
  std::vector<gfx::Handle<gfx::StandardMaterial>> materials;
  for (std::size_t i = 0; i < im.materials.size(); ++i) {
    detail::ImportedMaterial& m = im.materials[i];
    gfx::StandardMaterial value = m.value;
    value.base_colour_texture = ref(m.base_colour);
    value.metallic_roughness_texture = ref(m.metallic_roughness);
    value.normal_texture = ref(m.normal);
    value.occlusion_texture = ref(m.occlusion);
    value.emissive_texture = ref(m.emissive);
    materials.push_back(ctx.add_labelled(material_label(i), std::move(value)));
    // The first of several materials with the same name keeps it; later ones, like unnamed ones,
    // are reached by index or label. Meshes, clips, nodes and scenes follow the same rule.
    if (!m.name.empty() && !file.named_materials.count(m.name)) file.named_materials[m.name] = materials.back();
  }
  // Primitives without a material get one of their own per file, so that
  // changing it never changes the store's placeholder.
  gfx::Handle<gfx::StandardMaterial> fallback;
  if (im.needs_default_material) fallback = ctx.add_labelled(std::string("DefaultMaterial"), gfx::StandardMaterial{});

  // mesh_values runs parallel to the document's meshes and their primitives; the double bounds
  // stop at the shorter of the two lists.
  for (std::size_t mi = 0; mi < doc->meshes.size() && mi < im.mesh_values.size(); ++mi) {
    MeshInfo& info = doc->meshes[mi];
    for (std::size_t k = 0; k < info.primitives.size() && k < im.mesh_values[mi].size(); ++k) {
      detail::ImportedPrimitive& p = im.mesh_values[mi][k];
      Primitive& prim = info.primitives[k];
      prim.mesh = ctx.add_labelled(mesh_label(mi, p.index), std::move(p.mesh));
      // A missing or out-of-range material index takes the fallback, which is a default handle
      // when the import did not ask for a default material.
      prim.material = prim.material_index && *prim.material_index < materials.size()
                          ? materials[*prim.material_index]
                          : fallback;
    }
    if (!info.name.empty() && !file.named_meshes.count(info.name)) file.named_meshes[info.name] = mi;
  }
  im.mesh_values.clear();

  for (std::size_t i = 0; i < im.clips.size(); ++i) {
    // The name is copied first because the clip is moved into the store on the next line.
    const std::string name = im.clips[i].name;
    doc->animations.push_back(ctx.add_labelled(animation_label(i), std::move(im.clips[i])));
    if (!name.empty() && !file.named_animations.count(name)) file.named_animations[name] = doc->animations.back();
  }
  im.clips.clear();

  for (std::size_t i = 0; i < doc->nodes.size(); ++i)
    if (!doc->nodes[i].name.empty() && !file.named_nodes.count(doc->nodes[i].name))
      file.named_nodes[doc->nodes[i].name] = i;

  // Every scene and the file asset share this one document, read-only from here on; its primitives
  // and animations already hold their handles.
  std::shared_ptr<const Document> shared = doc;
  for (std::size_t i = 0; i < doc->scenes.size(); ++i) {
    Scene scene;
    scene.document = shared;
    scene.index = i;
    scene.name = doc->scenes[i].name;
    file.scenes.push_back(ctx.add_labelled(scene_label(i), std::move(scene)));
    if (!doc->scenes[i].name.empty() && !file.named_scenes.count(doc->scenes[i].name))
      file.named_scenes[doc->scenes[i].name] = file.scenes.back();
  }
  // An index past the scenes leaves default_scene as it was, so the file still loads.
  if (im.default_scene && *im.default_scene < file.scenes.size()) file.default_scene = file.scenes[*im.default_scene];
  file.document = shared;
  file.materials = std::move(materials);
  file.animations = doc->animations;
  ctx.set_root(std::move(file));
  return {};
}

// Loading has two halves: the callback imports, and the closure it returns publishes later with
// the context it is given. The closure's shared pointer keeps the import alive in between, and the
// limits are captured by value so they outlive this call. An import error is passed on and no
// closure is made.
void register_loader(gfx::AssetServer& server, ImportLimits limits) {
  server.register_loader(gfx::make_loader<Gltf>(
      "gltf", {"gltf", "glb"}, [limits](gfx::LoadContext& ctx) -> core::Result<gfx::Publish> {
        auto imported = import(ctx, limits);
        if (!imported) return core::err(imported.error());
        std::shared_ptr<Imported> value = std::move(*imported);
        return gfx::Publish([value](gfx::PublishContext& pc) { return publish(value, pc); });
      }));
}

}  // namespace gltf
