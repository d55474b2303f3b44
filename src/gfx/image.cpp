#include "gfx/image.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <webp/decode.h>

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
// Sizes past our limits are read from the header and refused by check_size
// with a clear message; stb would only say "unknown image type".
#define STBI_MAX_DIMENSIONS (1 << 24)
#include <stb_image.h>

namespace gfx {

namespace {

std::string errno_text(int e) { return std::error_code(e, std::generic_category()).message(); }

void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// Every PNG row takes the Paeth filter instead of the writer trying all five
// on each row: a thumbnail's encoding (320 x 180, once per capture on the
// main thread) costs about a third less, for files of about the same size.
// Set before main, while no thread encodes.
[[maybe_unused]] const bool kPaethRows = (stbi_write_force_png_filter = 4, true);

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

core::Result<std::vector<std::uint8_t>> encode_png_rgb(const Image& image) {
  if (!image.valid()) return core::err("image vide ou incohérente");
  constexpr auto kMax = static_cast<std::uint32_t>(std::numeric_limits<int>::max() / 4);
  if (image.width > kMax || image.height > kMax) return core::err("image trop grande");
  std::vector<std::uint8_t> rgb(std::size_t{image.width} * image.height * 3);
  for (std::size_t i = 0, n = std::size_t{image.width} * image.height; i < n; ++i) {
    rgb[i * 3 + 0] = image.rgba[i * 4 + 0];
    rgb[i * 3 + 1] = image.rgba[i * 4 + 1];
    rgb[i * 3 + 2] = image.rgba[i * 4 + 2];
  }
  std::vector<std::uint8_t> out;
  const int ok = stbi_write_png_to_func(append_bytes, &out, static_cast<int>(image.width),
                                        static_cast<int>(image.height), 3, rgb.data(),
                                        static_cast<int>(image.width * 3));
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

namespace {

bool is_webp(std::span<const std::uint8_t> b) {
  return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WEBP", 4) == 0;
}

std::string size_text(std::uint64_t w, std::uint64_t h) { return std::to_string(w) + " × " + std::to_string(h); }

core::Status check_size(std::uint64_t w, std::uint64_t h) {
  if (w == 0 || h == 0) return core::err("image sans pixels (" + size_text(w, h) + ")");
  if (!within_limits({w, h}))
    return core::err("image trop grande (" + size_text(w, h) + " pixels ; au plus " + std::to_string(kMaxImageSide) +
                     " de côté et " + std::to_string(kMaxImagePixels / (1024 * 1024)) + " Mpx)");
  return {};
}

// A PNG's size from its IHDR chunk, which stb refuses to report past its own
// limits (it would only say "unknown image type").
bool png_size(std::span<const std::uint8_t> b, std::uint64_t& w, std::uint64_t& h) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() < 24 || std::memcmp(b.data(), kSignature, 8) != 0 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
    return false;
  auto be32 = [&](std::size_t at) {
    return (std::uint64_t{b[at]} << 24) | (std::uint64_t{b[at + 1]} << 16) | (std::uint64_t{b[at + 2]} << 8) | b[at + 3];
  };
  w = be32(16);
  h = be32(20);
  return true;
}

core::Result<Image> decode_webp(std::span<const std::uint8_t> bytes) {
  int w = 0, h = 0;
  if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h)) return core::err("WebP illisible (en-tête abîmé)");
  Image img(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), img.rgba.data(), img.rgba.size(), w * 4))
    return core::err("WebP illisible (données abîmées)");
  return img;
}

}  // namespace

bool within_limits(const ImageSize& size, std::uint64_t max_side, std::uint64_t max_pixels) {
  return size.width > 0 && size.height > 0 && size.width <= max_side && size.height <= max_side &&
         size.width * size.height <= max_pixels;  // both at most 2^32: no overflow
}

core::Result<ImageSize> image_size(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return core::err("fichier vide");
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return core::err("fichier trop grand");
  if (is_webp(bytes)) {
    int w = 0, h = 0;
    if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h)) return core::err("WebP illisible (en-tête abîmé)");
    return ImageSize{static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)};
  }
  // A PNG's size from its header: stb refuses to report one past its own
  // limits (it would only say "unknown image type").
  if (std::uint64_t pw = 0, ph = 0; png_size(bytes, pw, ph)) return ImageSize{pw, ph};
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels))
    return core::err(std::string("format inconnu ou fichier abîmé (") + stbi_failure_reason() + ")");
  return ImageSize{static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)};
}

core::Result<Image> decode_image(std::span<const std::uint8_t> bytes) {
  const core::Result<ImageSize> size = image_size(bytes);
  if (!size) return core::err(size.error());
  if (auto st = check_size(size->width, size->height); !st) return core::err(st.error());
  if (is_webp(bytes)) return decode_webp(bytes);
  const int n = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  stbi_uc* data = stbi_load_from_memory(bytes.data(), n, &w, &h, &channels, 4);
  if (!data) return core::err(std::string("décodage impossible (") + stbi_failure_reason() + ")");
  Image img(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  std::memcpy(img.rgba.data(), data, img.rgba.size());
  stbi_image_free(data);
  return img;
}

core::Result<Image> read_image(const std::filesystem::path& path) {
  // Opened without blocking and checked on the open descriptor, so a FIFO
  // put in the file's place between a check and the open cannot stall us.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return core::err(errno_text(errno));
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return core::err(errno_text(errno));
  if (S_ISDIR(st.st_mode)) return core::err("c'est un dossier, pas un fichier");
  if (!S_ISREG(st.st_mode)) return core::err("pas un fichier ordinaire");
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size == 0) return core::err("fichier vide");
  if (size > kMaxImageFileBytes)
    return core::err("fichier trop grand (" + std::to_string(size / (1024 * 1024)) + " Mo ; au plus " +
                     std::to_string(kMaxImageFileBytes / (1024 * 1024)) + " Mo)");
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return core::err("lecture impossible : " + errno_text(errno));
    }
    if (r == 0) break;  // the file shrank while read
    got += static_cast<std::size_t>(r);
  }
  bytes.resize(got);
  return decode_image(bytes);
}

}  // namespace gfx
