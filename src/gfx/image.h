#pragma once
// CPU-side pictures: 8-bit RGBA (what windows and PNG files hold) and
// 32-bit float RGBA (what float read-backs give, for tests that look for
// NaN or values above 1). Rows are stored top row first.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"

namespace gfx {

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

  Image() = default;
  Image(std::uint32_t w, std::uint32_t h) : width(w), height(h), rgba(std::size_t{w} * h * 4) {}

  bool valid() const { return width > 0 && height > 0 && rgba.size() == std::size_t{width} * height * 4; }
  std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) {
    return rgba.data() + (std::size_t{y} * width + x) * 4;
  }
  const std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) const {
    return rgba.data() + (std::size_t{y} * width + x) * 4;
  }
};

struct FloatImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<float> rgba;  // width * height * 4 values

  FloatImage() = default;
  FloatImage(std::uint32_t w, std::uint32_t h) : width(w), height(h), rgba(std::size_t{w} * h * 4) {}

  bool valid() const { return width > 0 && height > 0 && rgba.size() == std::size_t{width} * height * 4; }
  const float* pixel(std::uint32_t x, std::uint32_t y) const {
    return rgba.data() + (std::size_t{y} * width + x) * 4;
  }
  // True when any channel of any pixel is NaN.
  bool has_nan() const;
};

// Reverses the order of the rows in place (GL reads bottom row first).
void flip_rows(std::uint8_t* data, std::size_t row_bytes, std::uint32_t rows);

// The PNG file bytes of an image.
core::Result<std::vector<std::uint8_t>> encode_png(const Image& image);
// The same as 8-bit RGB, alpha dropped (pictures shown opaque: thumbnails).
core::Result<std::vector<std::uint8_t>> encode_png_rgb(const Image& image);
// Writes the image as a PNG file. The folder must exist; a file that cannot
// be written completely is removed.
core::Status write_png(const std::filesystem::path& path, const Image& image);

// Limits on pictures read from user files, checked on the header before
// anything is allocated for the pixels (and on the file's size before it is
// read): a bad or hostile file costs a message, never the memory.
inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxImagePixels = 64ull * 1024 * 1024;
inline constexpr std::uint64_t kMaxImageFileBytes = 256ull * 1024 * 1024;

// The size a picture's header declares (PNG's IHDR, WebP's, or what the
// JPEG and other decoders read), nothing decoded; an error for bytes that
// are no picture.
struct ImageSize {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};
core::Result<ImageSize> image_size(std::span<const std::uint8_t> bytes);
// Whether a declared size is a picture within the limits (no side 0, none
// above `max_side`, at most `max_pixels`): the one check of every reader
// of user pictures, models' textures included.
bool within_limits(const ImageSize& size, std::uint64_t max_side = kMaxImageSide,
                   std::uint64_t max_pixels = kMaxImagePixels);

// Decodes PNG, JPEG or WebP bytes into RGBA8 (straight alpha). The size the
// header declares is checked against the limits first.
core::Result<Image> decode_image(std::span<const std::uint8_t> bytes);
// Reads and decodes a picture file. Only regular files are read (a FIFO,
// device or folder fails at once instead of blocking), at most
// kMaxImageFileBytes of them.
core::Result<Image> read_image(const std::filesystem::path& path);

}  // namespace gfx
