/*
 * Keeps RGBA pictures as GL textures in two maps, one by name and one by asset id. Both fill their
 * slots through upload, which rewrites a texture of unchanged size in place, so a TextureRef held
 * by a caller stays usable until a resize, a removal or clear. Asset slots also remember the
 * revision they were filled from. The GL calls need a current context.
 */
#include "gui/textures.h"

#include <epoxy/gl.h>

namespace gui {

namespace {
// Generation 2 with index 5 gives 0x200000005, so a reused index gets a new key.
// drop_missing_assets splits the key the same way.
std::uint64_t key_of(gfx::AssetId id) { return (std::uint64_t{id.generation} << 32) | id.index; }
}  // namespace

void Textures::upload(Slot& s, std::uint32_t w, std::uint32_t h, const std::uint8_t* rgba, bool linear) {
  // Storage made by glTextureStorage2D cannot be resized, so a new size needs a new texture.
  if (!s.tex || s.ref.width != w || s.ref.height != h) {
    s.tex = gfx::gl::make_texture(GL_TEXTURE_2D);
    glTextureStorage2D(s.tex.id(), 1, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTextureParameteri(s.tex.id(), GL_TEXTURE_MIN_FILTER, filter);
    glTextureParameteri(s.tex.id(), GL_TEXTURE_MAG_FILTER, filter);
    glTextureParameteri(s.tex.id(), GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTextureParameteri(s.tex.id(), GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  // Unpack settings are context-wide; a row length left by other code would skew the rows.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTextureSubImage2D(s.tex.id(), 0, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA,
                      GL_UNSIGNED_BYTE, rgba);
  s.ref = TextureRef{s.tex.id(), w, h};
}

TextureRef Textures::put(const std::string& name, const gfx::Image& img) {
  if (!img.valid()) {
    remove(name);
    return {};
  }
  Slot& s = named_[name];
  upload(s, img.width, img.height, img.rgba.data(), true);
  return s.ref;
}

std::optional<TextureRef> Textures::get(const std::string& name) const {
  auto it = named_.find(name);
  if (it == named_.end()) return std::nullopt;
  return it->second.ref;
}

bool Textures::remove(const std::string& name) { return named_.erase(name) > 0; }

TextureRef Textures::asset(const gfx::Assets<gfx::Texture>& store, gfx::AssetId id) {
  const gfx::Texture* t = store.get(id);
  // Upload reads width * height * 4 bytes, 16 for a 2 by 2 picture, so any other length is refused
  // and an older upload dropped.
  if (!t || t->format == gfx::TextureFormat::Rgba16f || t->width == 0 || t->height == 0 ||
      t->pixels.size() != std::size_t{t->width} * t->height * 4) {
    assets_.erase(key_of(id));
    return {};
  }
  Slot& s = assets_[key_of(id)];
  const std::uint64_t rev = store.revision(id);
  // A new slot has revision 0, which could equal the asset's, so the missing texture is tested
  // too.
  if (!s.tex || s.revision != rev) {
    upload(s, t->width, t->height, t->pixels.data(), t->sampler.mag == gfx::Filter::Linear);
    s.revision = rev;
  }
  return s.ref;
}

void Textures::drop_missing_assets(const gfx::Assets<gfx::Texture>& store) {
  std::erase_if(assets_, [&](const auto& e) {
    const gfx::AssetId id{static_cast<std::uint32_t>(e.first & 0xFFFFFFFFu), static_cast<std::uint32_t>(e.first >> 32)};
    return !store.contains(id);
  });
}

void Textures::clear() {
  named_.clear();
  assets_.clear();
}

TextureRef camera_texture(gfx::Renderer& renderer, ecs::World& world, gfx::AssetId image) {
  const std::uint32_t gl = renderer.image_texture(world, image);
  if (!gl) return {};
  // Width and height stay 0 when the image's entry is not found in the store.
  TextureRef r{gl, 0, 0, true};
  if (auto* store = world.res<gfx::Assets<gfx::RenderImage>>()) {
    if (const gfx::RenderImage* ri = store->get(image)) {
      r.width = ri->size.width;
      r.height = ri->size.height;
    }
  }
  return r;
}

}  // namespace gui
