#include "gfx/image.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

// Our own private copies of the stb codecs: static functions, so they never
// clash with the shared stb library that other dependencies link.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#include <stb_image.h>

namespace gfx {

namespace {

std::string errno_text(int e) { return std::error_code(e, std::generic_category()).message(); }

void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool FloatImage::has_nan() const {
  for (float v : rgba)
    if (std::isnan(v)) return true;
  return false;
}

void flip_rows(std::uint8_t* data, std::size_t row_bytes, std::uint32_t rows) {
  if (rows < 2 || row_bytes == 0) return;
  std::vector<std::uint8_t> tmp(row_bytes);
  for (std::uint32_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
    std::uint8_t* a = data + std::size_t{top} * row_bytes;
    std::uint8_t* b = data + std::size_t{bottom} * row_bytes;
    std::memcpy(tmp.data(), a, row_bytes);
    std::memcpy(a, b, row_bytes);
    std::memcpy(b, tmp.data(), row_bytes);
  }
}

core::Result<std::vector<std::uint8_t>> encode_png(const Image& image) {
  if (!image.valid()) return core::err("image vide ou incohérente");
  constexpr auto kMax = static_cast<std::uint32_t>(std::numeric_limits<int>::max() / 4);
  if (image.width > kMax || image.height > kMax) return core::err("image trop grande");
  std::vector<std::uint8_t> out;
  const int ok = stbi_write_png_to_func(append_bytes, &out, static_cast<int>(image.width),
                                        static_cast<int>(image.height), 4, image.rgba.data(),
                                        static_cast<int>(image.width * 4));
  if (!ok || out.empty()) return core::err("encodage PNG impossible");
  return out;
}

core::Status write_png(const std::filesystem::path& path, const Image& image) {
  auto bytes = encode_png(image);
  if (!bytes) return core::err(bytes.error());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return core::err(errno_text(errno));
  const std::size_t written = std::fwrite(bytes->data(), 1, bytes->size(), f);
  int e = written == bytes->size() ? 0 : errno;
  if (std::fclose(f) != 0 && e == 0) e = errno;
  if (written != bytes->size() || e != 0) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return core::err(e != 0 ? errno_text(e) : std::string("écriture incomplète"));
  }
  return {};
}

core::Result<Image> decode_image(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return core::err("fichier vide");
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return core::err("fichier trop grand");
  int w = 0, h = 0, channels = 0;
  stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h,
                                        &channels, 4);
  if (!data) return core::err(std::string("image illisible (") + stbi_failure_reason() + ")");
  Image img(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  std::memcpy(img.rgba.data(), data, img.rgba.size());
  stbi_image_free(data);
  return img;
}

core::Result<Image> read_image(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return core::err(errno_text(errno));
  std::vector<std::uint8_t> bytes;
  std::uint8_t buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return core::err("lecture impossible");
  return decode_image(bytes);
}

}  // namespace gfx
