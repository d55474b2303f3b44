/*
 * Keeps the effect images in one GL array texture and copies queued uploads into its layers.
 * write_layers makes the texture once the FxImages shape exists, then empties the queue;
 * image_array gives the texture's name to the effects pass. While there is no shape it returns
 * before taking the queue, which is how early uploads are kept.
 */
#include "fxpass/layers.h"

#include <epoxy/gl.h>

#include <spdlog/spdlog.h>

#include "effects/images.h"

namespace fxpass {

namespace {

gfx::gl::Object make_array(const effects::FxImages& shape) {
  gfx::gl::Object t = gfx::gl::make_texture(GL_TEXTURE_2D_ARRAY);
  glTextureStorage3D(t.id(), static_cast<GLsizei>(shape.levels), GL_SRGB8_ALPHA8, static_cast<GLsizei>(shape.side),
                     static_cast<GLsizei>(shape.side), static_cast<GLsizei>(shape.layers));
  for (std::uint32_t level = 0; level < shape.levels; ++level)
    glClearTexImage(t.id(), static_cast<GLint>(level), GL_RGBA, GL_UNSIGNED_BYTE, nullptr);  // zeros
  glTextureParameteri(t.id(), GL_TEXTURE_BASE_LEVEL, 0);
  glTextureParameteri(t.id(), GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(shape.levels) - 1);
  return t;
}

}  // namespace

void write_layers(ecs::World& world) {
  const effects::FxImages* shape = world.res<effects::FxImages>();
  if (!shape) return;  // nothing asked for the array: uploads wait
  if (!world.res<ImageArray>()) world.insert_resource(ImageArray{});
  ImageArray& arr = world.res_mut<ImageArray>().bypass_change_detection();
  if (!arr.texture) arr.texture = make_array(*shape);

  std::vector<effects::LayerUpload> uploads = effects::take_uploads();
  if (uploads.empty()) return;
  // With an unpack buffer bound, GL would read the data pointer as an offset into it. The unpack
  // settings are context-wide, so values left by other code would skew the rows.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SKIP_IMAGES, 0);
  for (effects::LayerUpload& u : uploads) {
    if (u.layer >= shape->layers) {
      if (!arr.warned_layer) spdlog::warn("image pour la couche {} ignorée : le tableau d'images n'a que {} couches", u.layer, shape->layers);
      arr.warned_layer = true;
      continue;
    }
    std::size_t at = 0;
    for (std::uint32_t level = 0; level < shape->levels; ++level) {
      // Levels lie end to end, each with half the side of the last: for a side of 1024, level 0
      // takes 4194304 bytes and level 1 starts there.
      const std::size_t side = shape->side >> level;
      const std::size_t n = side * side * 4;
      // at grows only after this test has passed, so it never exceeds the size and the unsigned
      // difference cannot wrap.
      if (u.bytes.size() - at < n) break;  // the levels that are whole only
      glTextureSubImage3D(arr.texture.id(), static_cast<GLint>(level), 0, 0, static_cast<GLint>(u.layer),
                          static_cast<GLsizei>(side), static_cast<GLsizei>(side), 1, GL_RGBA, GL_UNSIGNED_BYTE,
                          u.bytes.data() + at);
      at += n;
      ++arr.levels_written;
    }
    std::vector<std::uint8_t>().swap(u.bytes);  // released at once
  }
}

std::uint32_t image_array(const ecs::World& world) {
  const ImageArray* arr = world.res<ImageArray>();
  return arr ? arr->texture.id() : 0;
}

}  // namespace fxpass
