#pragma once
// Pictures the GUI shows, as GL textures.
//
//   gui::Textures& tex = gui.textures();
//   gui::TextureRef t = tex.put("vignette:scn:12", premultiplied_image);  // register or update
//   tex.get("vignette:scn:12");        // none when not registered
//   tex.remove("vignette:scn:12");     // twice is harmless
//   tex.asset(store, handle.id());     // a gfx::Texture, uploaded per revision
//   gui::camera_texture(renderer, world, image_handle.id());
//
// Every picture must hold premultiplied colour (the GUI pass blends so);
// bytes are shown as they are (sRGB bytes, never decoded again). A picture
// updated with the same size is rewritten in place (same texture name).
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "ecs/world.h"
#include "gfx/assets/assets.h"
#include "gfx/image.h"
#include "gfx/render/gl.h"
#include "gfx/render/renderer.h"
#include "gfx/render/texture.h"

namespace gui {

struct TextureRef {
  std::uint32_t gl = 0;  // GL texture name; 0: nothing to show
  std::uint32_t width = 0, height = 0;
  bool bottom_up = false;  // rows stored bottom first (camera pictures): shown flipped
  explicit operator bool() const { return gl != 0; }
  bool operator==(const TextureRef&) const = default;
  // The GUI's texture id for this picture.
  void* id() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(gl)); }
};

class Textures {
public:
  // Registers the picture under the name, or updates it (in place when the
  // size is unchanged). An invalid image registers nothing and removes an
  // older picture of that name.
  TextureRef put(const std::string& name, const gfx::Image& premultiplied);
  std::optional<TextureRef> get(const std::string& name) const;
  bool remove(const std::string& name);
  std::size_t size() const { return named_.size(); }

  // A texture of the asset store (uploaded again when its revision changes;
  // none for a missing value or a 16-bit float texture).
  TextureRef asset(const gfx::Assets<gfx::Texture>& store, gfx::AssetId id);
  // Frees uploads of assets that left their store.
  void drop_missing_assets(const gfx::Assets<gfx::Texture>& store);

  void clear();

private:
  struct Slot {
    gfx::gl::Object tex;
    TextureRef ref;
    std::uint64_t revision = 0;
  };
  static void upload(Slot& s, std::uint32_t w, std::uint32_t h, const std::uint8_t* rgba, bool linear_filter);
  std::unordered_map<std::string, Slot> named_;
  std::unordered_map<std::uint64_t, Slot> assets_;
};

// The GL texture of a camera's picture (Renderer::image_texture).
TextureRef camera_texture(gfx::Renderer& renderer, ecs::World& world, gfx::AssetId image);

}  // namespace gui
