// Reading a .gltf/.glb file: our own checks of the container, the JSON text
// and every reference before tinygltf sees the file, tinygltf's parse with
// our file-system and image callbacks, then the conversion of everything
// we use into asset values, with every accessor and index checked.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>
#include <tiny_gltf.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb_image.h>

#include "gfx/gltf/animation.h"
#include "gfx/gltf/import_detail.h"
#include "gfx/gltf/plugin.h"
#include "gfx/image.h"

namespace gltf {

namespace tg = tinygltf;
namespace fs = std::filesystem;
using detail::ImportedMaterial;
using detail::TextureUse;

// Decodes in one pass and never rereads its own output, so an escape that yields a percent sign is
// not decoded a second time: %2541 becomes %41. Malformed escapes fall through to the plain copy
// at the end of the loop.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int a = hex(s[i + 1]), b = hex(s[i + 2]);
      if (a >= 0 && b >= 0) {
        out.push_back(static_cast<char>(a * 16 + b));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// rfind limited to position 0 can match only at the start, so a long URI is not searched through.
// The comparison is case-sensitive.
bool is_data_uri(std::string_view uri) { return uri.rfind("data:", 0) == 0; }

namespace {

constexpr float kPi = 3.14159265358979323846f;

// --- the container and the JSON text -------------------------------------------

std::uint32_t le32(const std::uint8_t* p) {
  // Assembled byte by byte, which works at any alignment and on any host byte order. Each byte is
  // widened to unsigned 32 bits before its shift, so a high top byte does not reach a sign bit: FF
  // 00 00 80 gives 0x800000FF.
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

// Both parts point into the file's bytes and own nothing, so they are valid only while that vector
// is alive and unchanged.
struct GlbParts {
  std::string_view json;
  const std::uint8_t* bin = nullptr;
  std::size_t bin_size = 0;
};

// Checks the header, then the JSON chunk, then looks for an optional binary chunk. Sizes are held
// in 64 bits, so a sum such as 20 + json_len cannot wrap before it is compared. The declared
// length is the bound for the chunks, and bytes after it are ignored.
core::Result<GlbParts> split_glb(const std::vector<std::uint8_t>& b) {
  if (b.size() < 12) return core::err("fichier .glb tronqué (en-tête incomplet)");
  if (std::memcmp(b.data(), "glTF", 4) != 0) return core::err("fichier .glb invalide (signature)");
  if (le32(b.data() + 4) != 2) return core::err("version de .glb non prise en charge");
  const std::uint64_t length = le32(b.data() + 8);
  if (length > b.size()) return core::err("fichier .glb tronqué");
  // 20 is the 12-byte header plus the 8-byte header of the first chunk; the reads at offsets 12
  // and 16 rely on it.
  if (length < 20) return core::err("fichier .glb tronqué (pas de bloc JSON)");
  const std::uint64_t json_len = le32(b.data() + 12);
  if (le32(b.data() + 16) != 0x4E4F534Au) return core::err("fichier .glb invalide (premier bloc)");
  if (20 + json_len > length) return core::err("fichier .glb tronqué (bloc JSON)");
  GlbParts out;
  out.json = std::string_view(reinterpret_cast<const char*>(b.data() + 20), json_len);
  std::uint64_t at = 20 + json_len;
  // Chunks start on multiples of 4, so the position is rounded up: a 5-byte JSON chunk ends at 25
  // and the next chunk is looked for at 28.
  at = (at + 3) & ~std::uint64_t{3};
  // No room for another chunk, or a chunk with a different tag, is not an error here: bin_size
  // stays 0, and precheck refuses a first buffer that counted on those bytes.
  if (at + 8 <= length) {
    const std::uint64_t bin_len = le32(b.data() + at);
    if (le32(b.data() + at + 4) == 0x004E4942u) {
      if (at + 8 + bin_len > length) return core::err("fichier .glb tronqué (bloc binaire)");
      out.bin = b.data() + at + 8;
      out.bin_size = bin_len;
    }
  }
  return out;
}

// Nesting of arrays and objects, outside strings.
core::Status check_depth(std::string_view text, std::size_t max_depth) {
  // Counts brackets without building anything, so excessive nesting is refused before json::parse
  // or tinygltf sees the text. It does not verify that brackets match: a stray closer at depth 0
  // is ignored and left for the parser to reject.
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Skips the character after a backslash. An escaped quote therefore does not end the string,
      // and the second of two backslashes does not escape the quote that follows.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (++depth > max_depth)
        return core::err("JSON trop imbriqué (plus de " + std::to_string(max_depth) + " niveaux)");
    } else if (c == '}' || c == ']') {
      if (depth > 0) --depth;
    }
  }
  return {};
}


bool is_draco(std::string_view e) { return e == "KHR_draco_mesh_compression"; }
bool is_meshopt(std::string_view e) {
  return e == "EXT_meshopt_compression" || e == "KHR_meshopt_compression";
}

const std::set<std::string>& supported_required() {
  // A name belongs here only if the conversion handles it: lights() and nodes() read the lights,
  // materials() reads the emissive strength and unlit flags, and component_float converts
  // quantised integers. Extensions that a file merely uses without requiring them are not checked
  // against this list.
  static const std::set<std::string> s{"KHR_lights_punctual", "KHR_materials_emissive_strength",
                                       "KHR_mesh_quantization", "KHR_materials_unlit"};
  return s;
}

using json = nlohmann::json;

// Reads a non-negative whole number however the JSON spells it: 12 and 12.0 are accepted, while
// -1, 12.5 and the string "12" give nullopt.
std::optional<std::uint64_t> as_count(const json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    const auto i = v.get<std::int64_t>();
    if (i >= 0) return static_cast<std::uint64_t>(i);
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // The upper bound lies just under 2^64 (about 1.845e19), so the conversion to an unsigned
    // 64-bit integer stays in range.
    if (std::isfinite(d) && d >= 0 && d < 1.8e19 && d == std::floor(d)) return static_cast<std::uint64_t>(d);
  }
  return std::nullopt;
}

// What must hold before tinygltf reads anything further: extensions,
// buffer sizes, buffer view ranges, and every URI.
core::Status precheck(const json& doc, const gfx::LoadContext& ctx, const ImportLimits& limits,
                      bool glb, std::size_t bin_size) {
  if (!doc.is_object()) return core::err("le JSON n'est pas un objet");
  // A missing key, a value that is not an array and entries that are not strings are passed over,
  // so the result may be empty but never an error.
  auto names = [&](const char* key) {
    std::vector<std::string> out;
    auto it = doc.find(key);
    if (it != doc.end() && it->is_array())
      for (const json& e : *it)
        if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
  };
  for (const std::string& e : names("extensionsRequired")) {
    if (is_draco(e)) return core::err("compression Draco (" + e + ") non prise en charge");
    if (is_meshopt(e)) return core::err("compression meshopt (" + e + ") non prise en charge");
    if (!supported_required().count(e)) return core::err("extension requise non prise en charge : " + e);
  }
  // Draco data on a primitive without its extension being required still
  // leaves the attributes without data.
  if (auto meshes = doc.find("meshes"); meshes != doc.end() && meshes->is_array())
    for (const json& m : *meshes) {
      auto prims = m.find("primitives");
      if (!m.is_object() || prims == m.end() || !prims->is_array()) continue;
      for (const json& p : *prims) {
        auto ext = p.is_object() ? p.find("extensions") : p.end();
        if (p.is_object() && ext != p.end() && ext->is_object() &&
            ext->contains("KHR_draco_mesh_compression"))
          return core::err("compression Draco (KHR_draco_mesh_compression) non prise en charge");
      }
    }
  // A meshopt extension on a view is refused even when the file does not list it as required.
  if (auto bvs = doc.find("bufferViews"); bvs != doc.end() && bvs->is_array())
    for (const json& v : *bvs) {
      auto ext = v.is_object() ? v.find("extensions") : v.end();
      if (v.is_object() && ext != v.end() && ext->is_object())
        for (auto it = ext->begin(); it != ext->end(); ++it)
          if (is_meshopt(it.key()))
            return core::err("compression meshopt (" + it.key() + ") non prise en charge");
    }

  // Filled in the order of the file's buffers, because the buffer view checks further down index
  // it with the view's buffer number.
  std::vector<std::uint64_t> buffer_sizes;
  std::uint64_t total = 0;
  if (auto buffers = doc.find("buffers"); buffers != doc.end()) {
    if (!buffers->is_array()) return core::err("« buffers » n'est pas une liste");
    std::size_t i = 0;
    for (const json& b : *buffers) {
      if (!b.is_object()) return core::err("tampon " + std::to_string(i) + " invalide");
      auto len = b.find("byteLength");
      std::optional<std::uint64_t> n = len == b.end() ? std::nullopt : as_count(*len);
      if (!n) return core::err("tampon " + std::to_string(i) + " sans taille valide");
      // The first test rejects a single oversized buffer, the second the sum. With a limit of 100,
      // buffers of 60 and 50 fail at the second one although each would fit alone.
      if (*n > limits.max_buffer_bytes || total + *n > limits.max_buffer_bytes)
        return core::err("tampon trop grand (" + std::to_string(*n) + " octets déclarés, au plus " +
                         std::to_string(limits.max_buffer_bytes) + " en tout)");
      total += *n;
      auto uri = b.find("uri");
      if (uri != b.end()) {
        if (!uri->is_string()) return core::err("adresse de tampon invalide");
        const std::string u = uri->get<std::string>();
        if (!is_data_uri(u)) {
          // Decoded before it is resolved, so that the check applies to the path that will be read
          // and not to its escaped spelling.
          const std::string ref = percent_decode(u);
          auto p = ctx.resolve_beside(ref);
          if (!p) return core::err(p.error());
          std::error_code ec;
          // The error_code overload reports a file-system failure as false instead of throwing.
          if (!fs::is_regular_file(*p, ec)) return core::err("fichier introuvable : " + ref.substr(0, 200));
        }
      } else if (!(glb && i == 0)) {
        return core::err("tampon " + std::to_string(i) + " sans données");
      } else if (*n > bin_size) {
        return core::err("tampon binaire plus court que déclaré");
      }
      buffer_sizes.push_back(*n);
      ++i;
    }
  }
  if (auto bvs = doc.find("bufferViews"); bvs != doc.end()) {
    if (!bvs->is_array()) return core::err("« bufferViews » n'est pas une liste");
    std::size_t i = 0;
    for (const json& v : *bvs) {
      const std::string which = "vue de tampon " + std::to_string(i++);
      if (!v.is_object()) return core::err(which + " invalide");
      auto b = v.find("buffer");
      auto bi = b == v.end() ? std::nullopt : as_count(*b);
      if (!bi || *bi >= buffer_sizes.size()) return core::err(which + " : tampon inexistant");
      // An absent offset means 0, whereas an absent length leaves len empty and is refused below.
      // An offset that is present but invalid also comes out empty.
      auto off = v.contains("byteOffset") ? as_count(v["byteOffset"]) : std::optional<std::uint64_t>(0);
      auto len = v.contains("byteLength") ? as_count(v["byteLength"]) : std::nullopt;
      if (!off || !len || *len == 0) return core::err(which + " : position ou taille invalide");
      // Written as a subtraction so that no sum can overflow; the first test guarantees that it
      // does not go below zero. In a buffer of 100 bytes, offset 90 with length 20 fails because
      // only 10 bytes remain.
      if (*off > buffer_sizes[*bi] || *len > buffer_sizes[*bi] - *off)
        return core::err(which + " au-delà de son tampon");
    }
  }
  if (auto images = doc.find("images"); images != doc.end() && images->is_array())
    for (const json& im : *images) {
      if (!im.is_object()) continue;
      auto uri = im.find("uri");
      if (uri == im.end() || !uri->is_string()) continue;
      const std::string u = uri->get<std::string>();
      if (is_data_uri(u)) continue;
      // Only the resolution of the path is checked; whether the picture exists is not tested here,
      // unlike for buffers.
      auto p = ctx.resolve_beside(percent_decode(u));
      if (!p) return core::err(p.error());
    }
  // nodes() applies the same limit again; testing it here stops the load before tinygltf builds
  // its node list.
  if (auto nodes = doc.find("nodes"); nodes != doc.end() && nodes->is_array() &&
                                      nodes->size() > limits.max_nodes)
    return core::err("trop de nœuds (" + std::to_string(nodes->size()) + ")");
  return {};
}

// --- the decoded-data budget ----------------------------------------------------

// One budget for everything a file decodes to (vertex attributes as
// copied, indices after strips and fans are expanded, morph targets,
// decoded images, animation samples): each allocation is counted before
// it is made, so a file that shares one huge accessor between many
// primitives fails before it fills the memory. It is also where a load
// learns that it was cancelled.
class Budget {
public:
  Budget(std::size_t limit, const gfx::LoadContext* ctx) : limit_(limit), ctx_(ctx) {}

  // Room for `count` elements of `size` bytes (overflow-safe).
  core::Status take(std::uint64_t count, std::uint64_t size) {
    // Cancellation is tested first, so each charge to the budget is also a point where a load can
    // stop.
    if (auto st = check(); !st) return st;
    // Cannot go below zero, since used_ grows only by amounts that were found to fit.
    const std::uint64_t room = limit_ - used_;
    // Dividing avoids a product that could overflow. With a limit of 100 and 40 used, 16-byte
    // elements have room for 60 / 16 = 3; a fourth would need 64 bytes. A size of 0 costs nothing
    // and skips the division.
    if (size != 0 && count > room / size) {
      // Computed in double because the exact product may not fit in 64 bits; it serves only for
      // the message.
      const double need = static_cast<double>(used_) + static_cast<double>(count) * static_cast<double>(size);
      return core::err("modèle trop lourd : au moins " + megabytes(need) + " Mo de données décodées, au plus " +
                       megabytes(static_cast<double>(limit_)) + " Mo");
    }
    used_ += count * size;
    return {};
  }
  // Cancellation only (between meshes, inside long copies).
  core::Status check() const {
    // Without a context the budget still counts but can never be cancelled.
    if (ctx_ && ctx_->cancelled()) return core::err(kCancelledText);
    return {};
  }
  std::uint64_t used() const { return used_; }

  static constexpr const char* kCancelledText = "chargement annulé";

private:
  static std::string megabytes(double bytes) {
    // Rounded up, so even a few bytes are reported as 1.
    const double mb = bytes / (1024.0 * 1024.0);
    return std::to_string(static_cast<unsigned long long>(std::ceil(mb)));
  }
  std::uint64_t limit_;
  // Never goes down: the budget counts what has been decoded in total, temporary copies included,
  // not what is held at one moment.
  std::uint64_t used_ = 0;
  const gfx::LoadContext* ctx_;
};

// Elements between two cancellation checks in long element-wise copies.
constexpr std::size_t kCheckEvery = std::size_t{1} << 20;

// --- tinygltf callbacks ----------------------------------------------------------

struct Callbacks {
  // The pointers are borrowed. The single instance created in import() must outlive the tinygltf
  // calls that receive its address as user data.
  const gfx::LoadContext* ctx;
  const ImportLimits* limits;
  std::string base;  // the folder as given to tinygltf
  std::uint64_t pixels = 0;  // decoded so far
  Budget* budget = nullptr;
};

// tinygltf joins the folder and the (decoded) URI: take the URI back out
// and read it through the confined reader.
std::optional<std::string> reference_of(const std::string& path, const Callbacks& cb) {
  // With base "models" the path "models/a.bin" gives "a.bin". The slash is tested separately so
  // that a sibling such as "models2/a.bin" does not pass for something inside the folder.
  if (path.size() > cb.base.size() + 1 && path.compare(0, cb.base.size(), cb.base) == 0 &&
      path[cb.base.size()] == '/')
    return path.substr(cb.base.size() + 1);
  return std::nullopt;
}

bool fs_exists(const std::string& path, void* user) {
  const auto& cb = *static_cast<Callbacks*>(user);
  auto ref = reference_of(path, cb);
  // A path that is not under the base folder is reported as absent, without touching the disk.
  if (!ref) return false;
  auto p = cb.ctx->resolve_beside(*ref);
  std::error_code ec;
  return p && fs::is_regular_file(*p, ec);
}

// Returned unchanged, so nothing in a path, such as a variable or a home directory sign, is
// expanded.
std::string fs_expand(const std::string& path, void*) { return path; }

bool fs_read(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  const auto& cb = *static_cast<Callbacks*>(user);
  auto ref = reference_of(path, cb);
  if (!ref) {
    if (err) *err += "fichier hors du dossier du modèle\n";
    return false;
  }
  // The limit for buffers applies to whatever is read through this callback, including image
  // files; load_image then applies the smaller checks of its own.
  auto bytes = cb.ctx->read_beside(*ref, cb.limits->max_buffer_bytes);
  if (!bytes) {
    if (err) *err += bytes.error() + "\n";
    return false;
  }
  *out = std::move(*bytes);
  return true;
}

// Loading has no use for writing, so each request is refused and nothing reaches the disk.
bool fs_write(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "écriture refusée\n";
  return false;
}

// The checks go from cheap to costly: byte size, declared dimensions, total pixels, budget, and
// only then the decoding. Each failure adds its message to err and returns false before any pixel
// memory is allocated.
bool load_image(tg::Image* image, const int index, std::string* err, std::string*, int, int,
                const unsigned char* bytes, int size, void* user) {
  auto& cb = *static_cast<Callbacks*>(user);
  const std::string which = "image " + std::to_string(index);
  if (size <= 0 || bytes == nullptr) {
    if (err) *err += which + " vide\n";
    return false;
  }
  if (static_cast<std::size_t>(size) > cb.limits->max_image_bytes) {
    if (err) *err += which + " trop lourde\n";
    return false;
  }
  // The declared size before anything is decoded, checked as every user
  // picture is (the decoder refuses very large pictures without saying how
  // large).
  const auto declared = gfx::image_size(std::span(bytes, static_cast<std::size_t>(size)));
  if (!declared) {
    if (err) *err += which + " illisible (PNG ou JPEG attendu)\n";
    return false;
  }
  if (!gfx::within_limits(*declared, cb.limits->max_image_side, cb.limits->max_image_pixels)) {
    if (err)
      *err += which + " trop grande (" + std::to_string(declared->width) + " × " + std::to_string(declared->height) +
              ")\n";
    return false;
  }
  int w = 0, h = 0, comp = 0;
  // stb_image reads the header on its own and must find the same dimensions. The limits above were
  // applied to the first reading, so a disagreement would let a picture of another size be
  // decoded.
  if (!stbi_info_from_memory(bytes, size, &w, &h, &comp) || w <= 0 || h <= 0 ||
      std::uint64_t(w) != declared->width || std::uint64_t(h) != declared->height) {
    if (err) *err += which + " illisible (PNG ou JPEG attendu)\n";
    return false;
  }
  // Counted over the images of the file, so many pictures that each respect their own limit still
  // cannot exceed the total.
  if (cb.pixels + std::uint64_t(w) * std::uint64_t(h) > cb.limits->max_total_image_pixels) {
    if (err) *err += "images trop nombreuses ou trop grandes pour un seul fichier\n";
    return false;
  }
  cb.pixels += std::uint64_t(w) * std::uint64_t(h);
  // Charged at 4 bytes per pixel whatever the file holds, because decoding is forced to RGBA: a
  // 1024 × 1024 picture costs 4 MiB.
  if (auto st = cb.budget->take(std::uint64_t(w) * std::uint64_t(h), 4); !st) {
    if (err) *err += st.error() + "\n";
    return false;
  }
  // The last argument asks for four channels, so the block is w × h × 4 bytes even when comp
  // reports one or three channels in the file.
  stbi_uc* data = stbi_load_from_memory(bytes, size, &w, &h, &comp, 4);
  if (!data) {
    if (err) *err += which + " illisible (" + stbi_failure_reason() + ")\n";
    return false;
  }
  image->width = w;
  image->height = h;
  image->component = 4;
  image->bits = 8;
  image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
  image->image.assign(data, data + std::size_t(w) * std::size_t(h) * 4);
  // The pixels were copied into image just above; stb_image's own block has to be released by the
  // caller.
  stbi_image_free(data);
  return true;
}

std::string trim_error(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  // tinygltf and the callbacks separate messages with newlines; they are joined into one line and
  // then cut to 400 bytes, so that a long report stays readable.
  std::replace(s.begin(), s.end(), '\n', ' ');
  if (s.size() > 400) s.resize(400);
  return s;
}

// --- accessors -------------------------------------------------------------------

std::size_t component_size(int type) {
  // A size of 0 marks an unsupported type. Reader::accessor rejects it, so the code after that
  // check can multiply and divide by sizes that are not zero.
  switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
  }
}

std::size_t component_count(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4: return 4;
    // The same count as a VEC4; code that must tell them apart has to look at the type, as
    // floats() does for matrices.
    case TINYGLTF_TYPE_MAT2: return 4;
    case TINYGLTF_TYPE_MAT3: return 9;
    case TINYGLTF_TYPE_MAT4: return 16;
    default: return 0;
  }
}

// A checked range of bytes: `count` elements of `elem` bytes, `stride` apart.
struct Span {
  const std::uint8_t* data = nullptr;  // null: all zeros
  std::size_t stride = 0;
  std::size_t count = 0;
};

// The one place where a view is turned into a pointer. It checks the view, its buffer, the stride
// and the last element, so callers may read elem bytes at data + i × stride for each i below
// count.
core::Result<Span> view_span(const tg::Model& m, int view, std::size_t offset, std::size_t count,
                             std::size_t elem, std::size_t stride_override, const std::string& what) {
  if (view < 0 || static_cast<std::size_t>(view) >= m.bufferViews.size())
    return core::err(what + " : vue de tampon inexistante");
  const tg::BufferView& bv = m.bufferViews[static_cast<std::size_t>(view)];
  if (bv.buffer < 0 || static_cast<std::size_t>(bv.buffer) >= m.buffers.size())
    return core::err(what + " : tampon inexistant");
  const tg::Buffer& buf = m.buffers[static_cast<std::size_t>(bv.buffer)];
  if (bv.byteOffset > buf.data.size() || bv.byteLength > buf.data.size() - bv.byteOffset)
    return core::err(what + " : vue au-delà de son tampon");
  // An explicit stride wins, then the view's own, then tight packing. The sparse reader passes one
  // so that the view's stride has no say.
  const std::size_t stride = stride_override ? stride_override : (bv.byteStride ? bv.byteStride : elem);
  if (stride < elem) return core::err(what + " : pas d'éléments plus petit que l'élément");
  Span s;
  s.stride = stride;
  s.count = count;
  // With no element there is no last one to check, and count - 1 below would wrap around. The
  // pointer is not meant to be read.
  if (count == 0) {
    s.data = buf.data.data();
    return s;
  }
  // offset + stride × (count − 1) + elem ≤ byteLength, without overflow.
  if (offset > bv.byteLength || elem > bv.byteLength - offset)
    return core::err(what + " au-delà de sa vue de tampon");
  // Leaves out padding after the last element. For 12-byte elements, stride 16 and offset 0 in a
  // 44-byte view, room is 32 and 32 / 16 = 2, so three elements fit, the last ending exactly at
  // 44.
  const std::size_t room = bv.byteLength - offset - elem;
  if ((count - 1) > room / stride) return core::err(what + " au-delà de sa vue de tampon");
  s.data = buf.data.data() + bv.byteOffset + offset;
  return s;
}

// Values are copied with memcpy because their address may not be aligned for their type. Unknown
// types give 0, but Reader::accessor has already refused those.
float component_float(const std::uint8_t* p, int type, bool normalized) {
  switch (type) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? p[0] / 255.0f : float(p[0]);
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      const auto v = static_cast<std::int8_t>(p[0]);
      // Signed types have one more negative value than positive ones: -128 / 127 is about -1.008
      // and is raised to -1. The 16-bit case below does the same.
      return normalized ? std::fmax(v / 127.0f, -1.0f) : float(v);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? v / 65535.0f : float(v);
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      std::int16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? std::fmax(v / 32767.0f, -1.0f) : float(v);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      // The normalised flag has no effect on 32-bit integers.
      return float(v);
    }
    default: return 0.0f;
  }
}

// Signed and float types give 0 instead of an error, so callers check the type beforehand, as
// uints() and sparse() do.
std::uint32_t component_uint(const std::uint8_t* p, int type) {
  switch (type) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return p[0];
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    default: return 0;
  }
}

// Values of type V read from bytes of any alignment (memcpy per element).
template <typename V>
struct RawIter {
  using iterator_category = std::random_access_iterator_tag;
  using value_type = V;
  using difference_type = std::ptrdiff_t;
  using pointer = const V*;
  using reference = V;
  // Points at the current element's first byte. Each step moves it by sizeof(V), so the iterator
  // fits tightly packed data and nothing with a larger stride.
  const std::uint8_t* p = nullptr;
  V operator*() const {
    V v;
    // Copies raw bytes into V, which therefore has to be a plain value such as a glm vector or an
    // integer.
    std::memcpy(static_cast<void*>(&v), p, sizeof(V));
    return v;
  }
  V operator[](difference_type i) const { return *(*this + i); }
  RawIter& operator++() {
    p += sizeof(V);
    return *this;
  }
  RawIter operator++(int) {
    RawIter o = *this;
    p += sizeof(V);
    return o;
  }
  RawIter& operator--() {
    p -= sizeof(V);
    return *this;
  }
  RawIter& operator+=(difference_type d) {
    p += d * difference_type(sizeof(V));
    return *this;
  }
  friend RawIter operator+(RawIter a, difference_type d) { return a += d; }
  // Lets a vector built from two iterators know its length in advance and allocate once.
  friend difference_type operator-(RawIter a, RawIter b) { return (a.p - b.p) / difference_type(sizeof(V)); }
  friend bool operator==(RawIter a, RawIter b) { return a.p == b.p; }
  friend bool operator<(RawIter a, RawIter b) { return a.p < b.p; }
};

// Non-finite values become 0 (a branch-free scan first: they are rare).
void clear_non_finite(float* v, std::size_t n) {
  std::uint32_t any = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t bits;
    std::memcpy(&bits, v + i, 4);
    // A float is infinite or NaN exactly when its exponent bits are all ones. The results are
    // merged with OR and no early exit, so a clean array is passed over in one simple loop and the
    // second loop is skipped.
    any |= static_cast<std::uint32_t>((bits & 0x7f800000u) == 0x7f800000u);
  }
  if (any)
    for (std::size_t i = 0; i < n; ++i)
      if (!std::isfinite(v[i])) v[i] = 0.0f;
}

// About 268 million. With at most 16 components of 4 bytes, count × element size stays below 2^35,
// far from overflowing a 64-bit size.
constexpr std::size_t kMaxElements = std::size_t{1} << 28;
// Accessors without a buffer view are all zeros (plus sparse values).
constexpr std::size_t kMaxZeroElements = std::size_t{1} << 22;

// Reads accessors of one model. It holds references, so the model and the budget must outlive it.
// count() validates the range before anything is allocated, floats() and uints() do the
// conversion, and vec() combines validation, budget and reading.
struct Reader {
  const tg::Model& m;
  Budget& budget;

  // Returns a pointer into the model, not a copy. Past this point the component size and count are
  // both non-zero and the element count is bounded; the position of the data is not checked yet.
  core::Result<const tg::Accessor*> accessor(int index, const std::string& what) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m.accessors.size())
      return core::err(what + " : accesseur inexistant");
    const tg::Accessor& a = m.accessors[static_cast<std::size_t>(index)];
    if (a.count > kMaxElements) return core::err(what + " : trop d'éléments");
    if (!component_size(a.componentType)) return core::err(what + " : type de composante non pris en charge");
    if (!component_count(a.type)) return core::err(what + " : type d'accesseur non pris en charge");
    return &a;
  }

  // Floats (normalised integers converted), `width` per element; the
  // accessor must have exactly that many components. Non-finite values
  // become 0.
  core::Status floats(int index, std::size_t width, float* out, std::size_t count,
                      const std::string& what) const {
    auto acc = accessor(index, what);
    if (!acc) return core::err(acc.error());
    const tg::Accessor& a = **acc;
    const std::size_t nc = component_count(a.type);
    const std::size_t cs = component_size(a.componentType);
    if (nc != width) return core::err(what + " : nombre de composantes inattendu");
    // The caller has sized out for count elements, so any other number would leave a gap or write
    // past its end.
    if (a.count != count) return core::err(what + " : nombre d'éléments inattendu");
    // glTF pads the columns of these matrices to 4 bytes when components are smaller, and this
    // reader assumes components follow each other without gaps.
    if ((a.type == TINYGLTF_TYPE_MAT2 || a.type == TINYGLTF_TYPE_MAT3) && cs < 4)
      return core::err(what + " : matrice de petits entiers non prise en charge");
    const std::size_t elem = nc * cs;
    if (a.bufferView >= 0) {
      auto span = view_span(m, a.bufferView, a.byteOffset, a.count, elem, 0, what);
      if (!span) return core::err(span.error());
      const Span& s = *span;
      // Floats without gaps can be copied as one block; other types and strides are converted
      // element by element.
      if (a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT && s.stride == elem) {
        if (count) std::memcpy(out, s.data, count * elem);
      } else {
        for (std::size_t i = 0; i < count; ++i) {
          // Tests for cancellation about once per million elements, which keeps the cost of the
          // check out of the loop.
          if (i % kCheckEvery == kCheckEvery - 1)
            if (auto st = budget.check(); !st) return st;
          const std::uint8_t* p = s.data + i * s.stride;
          for (std::size_t c = 0; c < nc; ++c)
            out[i * width + c] = component_float(p + c * cs, a.componentType, a.normalized);
        }
      }
    } else {
      std::fill(out, out + count * width, 0.0f);
    }
    // Sparse values replace some of the elements, so they are applied after the base values or
    // zeros have been written.
    if (a.sparse.isSparse) {
      auto st = sparse(a, width, cs, out, what);
      if (!st) return st;
    }
    // Placed last so that it also covers the sparse values.
    clear_non_finite(out, count * width);
    return {};
  }

  // Overwrites single elements of out, which must already hold a.count elements. Indices and
  // values are two parallel arrays, and if an index occurs twice the later value stays.
  core::Status sparse(const tg::Accessor& a, std::size_t width, std::size_t cs, float* out,
                      const std::string& what) const {
    if (a.sparse.count < 0 || static_cast<std::size_t>(a.sparse.count) > a.count)
      return core::err(what + " : accesseur clairsemé invalide");
    const std::size_t n = static_cast<std::size_t>(a.sparse.count);
    const int it = a.sparse.indices.componentType;
    const std::size_t is = component_size(it);
    // Indices must be an unsigned integer type. The offsets are signed in tinygltf, so negative
    // ones are refused before they are converted to an unsigned size.
    if (is == 0 || it == TINYGLTF_COMPONENT_TYPE_FLOAT || it == TINYGLTF_COMPONENT_TYPE_BYTE ||
        it == TINYGLTF_COMPONENT_TYPE_SHORT || a.sparse.indices.byteOffset < 0 || a.sparse.values.byteOffset < 0)
      return core::err(what + " : indices clairsemés invalides");
    auto idx = view_span(m, a.sparse.indices.bufferView, std::size_t(a.sparse.indices.byteOffset), n, is, is,
                         what + " (indices clairsemés)");
    if (!idx) return core::err(idx.error());
    // Values have the accessor's own component type and are read as tightly packed, hence the same
    // number as element size and stride.
    auto val = view_span(m, a.sparse.values.bufferView, std::size_t(a.sparse.values.byteOffset), n, width * cs,
                         width * cs, what + " (valeurs clairsemées)");
    if (!val) return core::err(val.error());
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t target = component_uint(idx->data + i * is, it);
      // Guards the write below: an index equal to the count would already land past the end of
      // out.
      if (target >= a.count) return core::err(what + " : indice clairsemé hors limites");
      for (std::size_t c = 0; c < width; ++c)
        out[std::size_t(target) * width + c] =
            component_float(val->data + i * width * cs + c * cs, a.componentType, a.normalized);
    }
    return {};
  }

  // The element count, once the accessor's bytes are known to be inside
  // its buffer (so nothing is allocated for data that is not there).
  core::Result<std::size_t> count(int index, const std::string& what) const {
    auto acc = accessor(index, what);
    if (!acc) return core::err(acc.error());
    const tg::Accessor& a = **acc;
    if (a.bufferView >= 0) {
      const std::size_t elem = component_count(a.type) * component_size(a.componentType);
      auto span = view_span(m, a.bufferView, a.byteOffset, a.count, elem, 0, what);
      if (!span) return core::err(span.error());
    } else if (a.count > kMaxZeroElements) {
      return core::err(what + " : accesseur sans données trop grand");
    }
    return a.count;
  }
  // Gives the component count of the type without looking at the data; COLOR_0 uses it to choose
  // between RGB and RGBA.
  core::Result<std::size_t> width(int index, const std::string& what) const {
    auto acc = accessor(index, what);
    if (!acc) return core::err(acc.error());
    return component_count((*acc)->type);
  }

  template <typename V>
  core::Result<std::vector<V>> vec(int index, std::size_t width, const std::string& what) const {
    // The result is filled through a float pointer, so V has to consist of whole floats.
    static_assert(sizeof(V) % sizeof(float) == 0);
    auto n = count(index, what);
    if (!n) return core::err(n.error());
    // Taken after count() has confirmed the range and before the vector is allocated. The size of
    // V is charged even when the file holds smaller integers.
    if (auto st = budget.take(*n, sizeof(V)); !st) return core::err(st.error());
    const tg::Accessor& a = m.accessors[static_cast<std::size_t>(index)];
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT && !a.sparse.isSparse && a.bufferView >= 0 &&
        sizeof(V) == width * 4 && component_count(a.type) == width) {
      // Tightly packed floats: one copy, no zeroing first.
      auto span = view_span(m, a.bufferView, a.byteOffset, a.count, sizeof(V), 0, what);
      if (!span) return core::err(span.error());
      // A view with gaps between elements cannot use the iterator, which steps by sizeof(V); it
      // goes on to the general path below.
      if (span->stride == sizeof(V)) {
        std::vector<V> out(RawIter<V>{span->data}, RawIter<V>{span->data + *n * sizeof(V)});
        clear_non_finite(reinterpret_cast<float*>(out.data()), out.size() * width);
        return out;
      }
    }
    // General path for integers, strides, sparse data and accessors without a view. The zero fill
    // happens first and floats() then overwrites it.
    std::vector<V> out(*n);
    auto st = floats(index, width, reinterpret_cast<float*>(out.data()), *n, what);
    if (!st) return core::err(st.error());
    return out;
  }

  // Unsigned integers (indices, joints), `width` per element.
  core::Result<std::vector<std::uint32_t>> uints(int index, std::size_t width, const std::string& what,
                                                 int* component_type = nullptr) const {
    auto acc = accessor(index, what);
    if (!acc) return core::err(acc.error());
    const tg::Accessor& a = **acc;
    if (component_count(a.type) != width) return core::err(what + " : nombre de composantes inattendu");
    const int ct = a.componentType;
    if (ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
      return core::err(what + " : entiers non signés attendus");
    if (component_type) *component_type = ct;
    const std::size_t cs = component_size(ct);
    // Used for its range check only; the number itself is read from the accessor. It has to come
    // before the allocation.
    if (auto n = count(index, what); !n) return core::err(n.error());
    if (auto st = budget.take(a.count, width * 4); !st) return core::err(st.error());
    // Starts at zero, which is already the right content for an accessor without a view.
    std::vector<std::uint32_t> out(a.count * width, 0);
    if (a.bufferView >= 0) {
      auto span = view_span(m, a.bufferView, a.byteOffset, a.count, cs * width, 0, what);
      if (!span) return core::err(span.error());
      const Span& s = *span;
      if (ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT && s.stride == cs * width) {
        if (a.count) std::memcpy(out.data(), s.data, a.count * cs * width);
      } else if (ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT && s.stride == cs * width) {
        const std::uint8_t* p = s.data;
        for (std::size_t i = 0; i < out.size(); ++i, p += 2) {
          std::uint16_t v;
          std::memcpy(&v, p, 2);
          out[i] = v;
        }
      } else {
        for (std::size_t i = 0; i < a.count; ++i)
          for (std::size_t c = 0; c < width; ++c)
            out[i * width + c] = component_uint(s.data + i * s.stride + c * cs, ct);
      }
    }
    if (a.sparse.isSparse) {
      // The temporary float copy is as large as the result, so it is charged as well.
      if (auto st = budget.take(out.size(), 4); !st) return core::err(st.error());
      std::vector<float> tmp;  // sparse integer data is rare: go through floats
      tmp.resize(out.size());
      for (std::size_t i = 0; i < out.size(); ++i) tmp[i] = float(out[i]);
      auto st = sparse(a, width, cs, tmp.data(), what);
      if (!st) return core::err(st.error());
      for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint32_t>(tmp[i]);
    }
    return out;
  }
};

// --- conversion ------------------------------------------------------------------

glm::vec3 vec3_or(const std::vector<double>& v, glm::vec3 d) {
  // All or nothing: a short list or a single non-finite component returns the whole default, so
  // (1, NaN, 3) does not become a mix of file and default values. Components after the third are
  // ignored.
  if (v.size() < 3) return d;
  glm::vec3 out{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(out[i])) return d;
  return out;
}

float finite_or(double v, float d) {
  // Tested after narrowing, because a finite double may lie beyond the range of a float.
  const float f = static_cast<float>(v);
  return std::isfinite(f) ? f : d;
}

ecs::Transform node_transform(const tg::Node& n) {
  ecs::Transform t;
  // A matrix takes precedence over separate translation, rotation and scale, which are then not
  // read. A list of any other length counts as no matrix.
  if (n.matrix.size() == 16) {
    glm::mat4 m(1.0f);
    // glTF and glm both store matrices by columns, so the 16 numbers are copied in order without
    // transposing.
    for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(n.matrix[std::size_t(i)]);
    for (int i = 0; i < 16; ++i)
      if (!std::isfinite(glm::value_ptr(m)[i])) return t;
    t.translation = glm::vec3(m[3]);
    // The length of each column is the scale along that axis. Lengths are positive, so a mirror
    // has to be recovered from the determinant.
    glm::vec3 s(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2])));
    // A negative determinant means the matrix mirrors. The sign is put on x, so a mirrored scale
    // of 2, 3, 4 becomes -2, 3, 4, and dividing by it leaves a proper rotation for quat_cast.
    if (glm::determinant(glm::mat3(m)) < 0.0f) s.x = -s.x;
    // A flattened axis has no direction to recover and would divide by zero below, so the scale
    // and translation are kept with the default rotation.
    if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f) {
      t.scale = s;
      return t;
    }
    const glm::mat3 r{glm::vec3{m[0]} / s.x, glm::vec3{m[1]} / s.y, glm::vec3{m[2]} / s.z};
    t.rotation = glm::normalize(glm::quat_cast(r));
    t.scale = s;
    return t;
  }
  t.translation = vec3_or(n.translation, glm::vec3(0.0f));
  t.scale = vec3_or(n.scale, glm::vec3(1.0f));
  if (n.rotation.size() == 4) {
    // The file stores x y z w and the constructor takes w first.
    glm::quat q{static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])};
    const float len = glm::length(q);
    // A quaternion too short to normalise, or with a non-finite length, leaves the default
    // rotation in place.
    if (std::isfinite(len) && len > 1e-6f) t.rotation = q / len;
  }
  return t;
}

gfx::Wrap wrap_of(int w) {
  switch (w) {
    case TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE: return gfx::Wrap::ClampToEdge;
    case TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT: return gfx::Wrap::MirroredRepeat;
    // An unset or unknown mode repeats, which is also the default in glTF.
    default: return gfx::Wrap::Repeat;
  }
}

gfx::Sampler sampler_of(const tg::Model& m, int index) {
  gfx::Sampler s;
  // A texture without a sampler, or with an index out of range, gets the default sampler rather
  // than an error.
  if (index < 0 || static_cast<std::size_t>(index) >= m.samplers.size()) return s;
  const tg::Sampler& g = m.samplers[static_cast<std::size_t>(index)];
  s.wrap_u = wrap_of(g.wrapS);
  s.wrap_v = wrap_of(g.wrapT);
  s.mag = g.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST ? gfx::Filter::Nearest : gfx::Filter::Linear;
  // The min filter carries two settings at once, the filter itself and whether mipmaps are used.
  // The two nearest variants with mipmaps give the same result here, and unlisted values keep the
  // sampler's defaults.
  switch (g.minFilter) {
    case TINYGLTF_TEXTURE_FILTER_NEAREST:
      s.min = gfx::Filter::Nearest;
      s.mipmaps = false;
      break;
    case TINYGLTF_TEXTURE_FILTER_LINEAR: s.mipmaps = false; break;
    case TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST:
    case TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_LINEAR: s.min = gfx::Filter::Nearest; break;
    default: break;
  }
  return s;
}

std::optional<std::string> extras_of(const std::string& text) {
  // tinygltf leaves the text empty when there are no extras, so empty means absent.
  if (text.empty()) return std::nullopt;
  return text;
}

// Turns one parsed model into an Imported value. It borrows the model, limits and budget, and
// takes the decoded pixels out of the model, so run() is meant to be called once.
class Converter {
public:
  Converter(tg::Model& m, const ImportLimits& limits, std::string path, Budget& budget)
      : m_(m), r_{m, budget}, limits_(limits), budget_(budget) {
    out_ = std::make_shared<Imported>();
    out_->document.path = std::move(path);
  }

  // The order matters: scenes, skins and animations check their indices against the converted
  // nodes, materials mark the textures they use, and animations need the morph target counts found
  // by meshes(). The first error abandons the whole file.
  core::Result<std::shared_ptr<Imported>> run() {
    if (auto st = nodes(); !st) return core::err(st.error());
    if (auto st = scenes(); !st) return core::err(st.error());
    if (auto st = textures(); !st) return core::err(st.error());
    if (auto st = materials(); !st) return core::err(st.error());
    if (auto st = meshes(); !st) return core::err(st.error());
    if (auto st = skins(); !st) return core::err(st.error());
    cameras();
    lights();
    if (auto st = animations(); !st) return core::err(st.error());
    return out_;
  }

private:
  core::Status nodes() {
    Document& d = out_->document;
    const std::size_t n = m_.nodes.size();
    if (n > limits_.max_nodes) return core::err("trop de nœuds");
    // Created in full before the loop, because a child may have a higher index than its parent and
    // its parent field is set through that index.
    d.nodes.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const tg::Node& g = m_.nodes[i];
      Node& node = d.nodes[i];
      node.name = g.name;
      node.transform = node_transform(g);
      if (g.mesh >= 0) {
        if (std::size_t(g.mesh) >= m_.meshes.size()) return core::err("nœud " + std::to_string(i) + " : maillage inexistant");
        node.mesh = std::size_t(g.mesh);
      }
      if (g.skin >= 0) {
        if (std::size_t(g.skin) >= m_.skins.size()) return core::err("nœud " + std::to_string(i) + " : peau inexistante");
        node.skin = std::size_t(g.skin);
      }
      if (g.camera >= 0) {
        if (std::size_t(g.camera) >= m_.cameras.size()) return core::err("nœud " + std::to_string(i) + " : caméra inexistante");
        node.camera = std::size_t(g.camera);
      }
      auto ext = g.extensions.find("KHR_lights_punctual");
      if (ext != g.extensions.end() && ext->second.IsObject() && ext->second.Has("light")) {
        const tg::Value& l = ext->second.Get("light");
        if (!l.IsNumber() || l.GetNumberAsInt() < 0 || std::size_t(l.GetNumberAsInt()) >= m_.lights.size())
          return core::err("nœud " + std::to_string(i) + " : lampe inexistante");
        node.light = std::size_t(l.GetNumberAsInt());
      }
      for (double w : g.weights) node.weights.push_back(finite_or(w, 0.0f));
      node.extras = extras_of(g.extras_json_string);
      for (int c : g.children) {
        // Refuses indices outside the list and a node that is its own child; longer loops are
        // found by the depth check below.
        if (c < 0 || std::size_t(c) >= n || std::size_t(c) == i)
          return core::err("nœud " + std::to_string(i) + " : enfant invalide");
        Node& child = d.nodes[std::size_t(c)];
        // Also triggers when a node lists the same child twice, since the first mention has
        // already set the parent.
        if (child.parent) return core::err("nœud " + std::to_string(c) + " a deux parents");
        child.parent = i;
        node.children.push_back(std::size_t(c));
      }
    }
    // Depth (and cycles: a loop never reaches a node without parent). Each
    // node's depth is worked out once.
    constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> depth(n, kUnknown);
    std::vector<std::size_t> path;
    for (std::size_t i = 0; i < n; ++i) {
      path.clear();
      std::size_t at = i;
      while (depth[at] == kUnknown) {
        path.push_back(at);
        // The path has one node more than its depth, hence the + 1. In a loop the walk never meets
        // a known depth or a top node, so this test is what ends it.
        if (path.size() > limits_.max_hierarchy_depth + 1)
          return core::err("hiérarchie de nœuds trop profonde ou circulaire");
        if (!d.nodes[at].parent) break;
        at = *d.nodes[at].parent;
      }
      // Still unknown means the walk stopped at a node without parent; otherwise it stopped at a
      // node whose depth an earlier walk had found.
      if (depth[at] == kUnknown) {  // a top node, last on the path
        path.pop_back();
        depth[at] = 0;
      }
      std::size_t known = depth[at] + 1;
      // Goes back down from the known node. For a chain 0, 1, 2 started at 2, the path is 2, 1, 0;
      // node 0 gets depth 0, then 1 and 2 get depths 1 and 2, and known ends at 3.
      for (auto it = path.rbegin(); it != path.rend(); ++it) depth[*it] = known++;
      // known is one past the deepest depth just assigned. This catches a short path attached
      // below a node that was already deep, which the test inside the walk cannot see.
      if (known > limits_.max_hierarchy_depth + 1) return core::err("hiérarchie de nœuds trop profonde ou circulaire");
    }
    return {};
  }

  core::Status scenes() {
    Document& d = out_->document;
    if (m_.scenes.empty()) return core::err("aucune scène dans le fichier");
    for (std::size_t s = 0; s < m_.scenes.size(); ++s) {
      SceneInfo info;
      info.name = m_.scenes[s].name;
      std::set<std::size_t> seen;
      for (int r : m_.scenes[s].nodes) {
        if (r < 0 || std::size_t(r) >= d.nodes.size())
          return core::err("scène " + std::to_string(s) + " : nœud inexistant");
        // A node with a parent would be instanced twice, once as a root and once below its parent.
        if (d.nodes[std::size_t(r)].parent)
          return core::err("scène " + std::to_string(s) + " : nœud racine qui a un parent");
        if (!seen.insert(std::size_t(r)).second)
          return core::err("scène " + std::to_string(s) + " : nœud racine en double");
        info.roots.push_back(std::size_t(r));
      }
      d.scenes.push_back(std::move(info));
    }
    // An invalid default scene is dropped without an error, leaving default_scene empty.
    if (m_.defaultScene >= 0 && std::size_t(m_.defaultScene) < d.scenes.size())
      out_->default_scene = std::size_t(m_.defaultScene);
    return {};
  }

  core::Status textures() {
    out_->textures.resize(m_.textures.size());
    for (std::size_t i = 0; i < m_.textures.size(); ++i) {
      const tg::Texture& t = m_.textures[i];
      detail::ImportedTexture& out = out_->textures[i];
      out.sampler = sampler_of(m_, t.sampler);
      if (t.source < 0 || std::size_t(t.source) >= m_.images.size()) continue;  // no picture: unused
      const tg::Image& im = m_.images[std::size_t(t.source)];
      // A picture that was not decoded to exactly 4 bytes per pixel leaves the texture without an
      // image. The file still loads, and texture_use drops references to that texture.
      if (im.image.empty() || im.width <= 0 || im.height <= 0 ||
          im.image.size() != std::size_t(im.width) * std::size_t(im.height) * 4)
        continue;
      out.image = std::size_t(t.source);
    }
    // Runs after the loop over the textures, which tests the pixel sizes: moving the pixels out
    // first would make each picture look empty. Several textures can share one image by index.
    out_->images.resize(m_.images.size());
    for (std::size_t i = 0; i < m_.images.size(); ++i) {
      tg::Image& im = m_.images[i];
      if (im.image.size() != std::size_t(std::max(im.width, 0)) * std::size_t(std::max(im.height, 0)) * 4) continue;
      out_->images[i].width = std::uint32_t(im.width);
      out_->images[i].height = std::uint32_t(im.height);
      out_->images[i].rgba = std::move(im.image);
    }
    return {};
  }

  // Resolves a material's reference to a texture and records how it is used. No reference and an
  // unusable texture both give nullopt, the second with a warning, so the material falls back to
  // its factors.
  std::optional<TextureUse> texture_use(int index, int uv, bool srgb) {
    if (index < 0) return std::nullopt;
    if (std::size_t(index) >= out_->textures.size() || !out_->textures[std::size_t(index)].image) {
      spdlog::warn("gltf : texture {} absente ou illisible, ignorée ({})", index, out_->document.path);
      return std::nullopt;
    }
    // Slot 0 is for linear use and slot 1 for sRGB. A texture used both ways sets both, which
    // matches the two labels a texture can have.
    out_->textures[std::size_t(index)].used[srgb ? 1 : 0] = true;
    // Two UV sets are supported; a texCoord other than 1 reads the first one.
    return TextureUse{std::size_t(index), srgb, static_cast<std::uint8_t>(uv == 1 ? 1 : 0)};
  }

  core::Status materials() {
    // Each material of the file produces one entry and none is skipped, so a primitive's
    // material_index is also an index into this list.
    for (const tg::Material& g : m_.materials) {
      ImportedMaterial mat;
      mat.name = g.name;
      gfx::StandardMaterial& s = mat.value;
      const auto& pbr = g.pbrMetallicRoughness;
      if (pbr.baseColorFactor.size() == 4)
        s.base_colour = glm::vec4(finite_or(pbr.baseColorFactor[0], 1), finite_or(pbr.baseColorFactor[1], 1),
                                  finite_or(pbr.baseColorFactor[2], 1), finite_or(pbr.baseColorFactor[3], 1));
      s.metallic = std::clamp(finite_or(pbr.metallicFactor, 1.0f), 0.0f, 1.0f);
      s.roughness = std::clamp(finite_or(pbr.roughnessFactor, 1.0f), 0.0f, 1.0f);
      s.emissive = vec3_or(g.emissiveFactor, glm::vec3(0.0f));
      auto es = g.extensions.find("KHR_materials_emissive_strength");
      // The strength is read only if the extension holds a number; otherwise the material's
      // default stays. Negative values are raised to 0.
      if (es != g.extensions.end() && es->second.IsObject() && es->second.Has("emissiveStrength") &&
          es->second.Get("emissiveStrength").IsNumber())
        s.emissive_strength = std::fmax(finite_or(es->second.Get("emissiveStrength").GetNumberAsDouble(), 1.0f), 0.0f);
      s.unlit = g.extensions.count("KHR_materials_unlit") != 0;
      if (g.alphaMode == "MASK")
        s.alpha_mode = gfx::AlphaMode::Mask;
      else if (g.alphaMode == "BLEND")
        s.alpha_mode = gfx::AlphaMode::Blend;
      s.alpha_cutoff = finite_or(g.alphaCutoff, 0.5f);
      s.double_sided = g.doubleSided;
      s.normal_scale = finite_or(g.normalTexture.scale, 1.0f);
      s.occlusion_strength = finite_or(g.occlusionTexture.strength, 1.0f);
      // Base colour and emissive pictures hold colours and are read as sRGB; metallic-roughness,
      // normal and occlusion hold data and are read as linear.
      mat.base_colour = texture_use(pbr.baseColorTexture.index, pbr.baseColorTexture.texCoord, true);
      mat.metallic_roughness =
          texture_use(pbr.metallicRoughnessTexture.index, pbr.metallicRoughnessTexture.texCoord, false);
      mat.normal = texture_use(g.normalTexture.index, g.normalTexture.texCoord, false);
      mat.occlusion = texture_use(g.occlusionTexture.index, g.occlusionTexture.texCoord, false);
      mat.emissive = texture_use(g.emissiveTexture.index, g.emissiveTexture.texCoord, true);
      out_->materials.push_back(std::move(mat));
    }
    return {};
  }

  // The number of indices a list made from `n` indices of that mode has.
  static std::uint64_t list_size(int mode, std::uint64_t n) {
    // Has to agree with what to_list produces, since it sets both the charge and the reservation.
    // Five strip indices give 3 triangles, so 9 indices; four loop indices give 4 segments, so 8.
    // Inputs too short for one shape give 0.
    switch (mode) {
      case TINYGLTF_MODE_TRIANGLE_STRIP:
      case TINYGLTF_MODE_TRIANGLE_FAN: return n > 2 ? 3 * (n - 2) : 0;
      case TINYGLTF_MODE_LINE_STRIP: return n > 1 ? 2 * (n - 1) : 0;
      case TINYGLTF_MODE_LINE_LOOP: return n > 1 ? 2 * n : 0;
      default: return n;
    }
  }

  // Triangle and line lists from the other modes (the budget taken first).
  core::Result<std::vector<std::uint32_t>> to_list(int mode, const std::vector<std::uint32_t>& in) {
    if (auto st = budget_.take(list_size(mode, in.size()), 4); !st) return core::err(st.error());
    std::vector<std::uint32_t> out;
    out.reserve(static_cast<std::size_t>(list_size(mode, in.size())));
    const std::size_t n = in.size();
    switch (mode) {
      case TINYGLTF_MODE_TRIANGLE_STRIP:
        for (std::size_t i = 2; i < n; ++i) {
          // Neighbouring triangles of a strip wind in opposite directions, so each odd one swaps
          // its first two indices. Strip 0, 1, 2, 3 becomes (0, 1, 2) and (2, 1, 3), both facing
          // the same way.
          if (i % 2 == 0)
            out.insert(out.end(), {in[i - 2], in[i - 1], in[i]});
          else
            out.insert(out.end(), {in[i - 1], in[i - 2], in[i]});
        }
        break;
      case TINYGLTF_MODE_TRIANGLE_FAN:
        for (std::size_t i = 2; i < n; ++i) out.insert(out.end(), {in[0], in[i - 1], in[i]});
        break;
      case TINYGLTF_MODE_LINE_STRIP:
        for (std::size_t i = 1; i < n; ++i) out.insert(out.end(), {in[i - 1], in[i]});
        break;
      case TINYGLTF_MODE_LINE_LOOP:
        for (std::size_t i = 1; i < n; ++i) out.insert(out.end(), {in[i - 1], in[i]});
        // Closes the loop from the last point back to the first.
        if (n > 1) out.insert(out.end(), {in[n - 1], in[0]});
        break;
      default: out = in;
    }
    return out;
  }

  // The index list of a primitive (other modes become lists), every index
  // checked against the vertex count.
  core::Status indices(const tg::Primitive& p, std::size_t vertices, gfx::Mesh& mesh, const std::string& what) {
    // There are three ways through: 16-bit lists are copied directly, other indexed primitives go
    // through uints() and to_list(), and strips, fans and loops without indices get a generated
    // sequence. A plain list without indices leaves mesh.indices untouched.
    if (p.indices >= 0 && (p.mode == TINYGLTF_MODE_TRIANGLES || p.mode == TINYGLTF_MODE_LINE)) {
      // Lists: read straight into the mesh's own index type.
      auto acc = r_.accessor(p.indices, what + ", indices");
      if (!acc) return core::err(acc.error());
      const tg::Accessor& a = **acc;
      if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT && a.type == TINYGLTF_TYPE_SCALAR &&
          !a.sparse.isSparse && a.bufferView >= 0) {
        auto span = view_span(m_, a.bufferView, a.byteOffset, a.count, 2, 0, what + ", indices");
        if (!span) return core::err(span.error());
        if (auto st = budget_.take(a.count, 2); !st) return core::err(st.error());
        std::vector<std::uint16_t> list;
        if (span->stride == 2) {
          list.assign(RawIter<std::uint16_t>{span->data}, RawIter<std::uint16_t>{span->data + a.count * 2});
        } else {
          list.resize(a.count);
          for (std::size_t i = 0; i < a.count; ++i) std::memcpy(&list[i], span->data + i * span->stride, 2);
        }
        std::uint16_t top = 0;
        // The largest index is found in one pass and compared once, which covers the whole list.
        for (std::uint16_t i : list) top = std::max(top, i);
        if (!list.empty() && top >= vertices)
          return core::err(what + " : indice hors limites (" + std::to_string(top) + ")");
        mesh.indices = std::move(list);
        return {};
      }
    }
    if (p.indices >= 0) {
      int ct = 0;
      auto idx = r_.uints(p.indices, 1, what + ", indices", &ct);
      if (!idx) return core::err(idx.error());
      // Checked before the expansion, which only repeats existing indices and so cannot introduce
      // an invalid one.
      for (std::uint32_t i : *idx)
        if (i >= vertices) return core::err(what + " : indice hors limites (" + std::to_string(i) + ")");
      auto listed = to_list(p.mode, *idx);
      if (!listed) return core::err(listed.error());
      std::vector<std::uint32_t> list = std::move(*listed);
      // Indices that were 8 or 16 bits wide in the file fit in 16 bits after the expansion too, so
      // the narrowing loses nothing. The second list is charged separately.
      if (ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
        if (auto st = budget_.take(list.size(), 2); !st) return core::err(st.error());
        std::vector<std::uint16_t> small(list.begin(), list.end());
        mesh.indices = std::move(small);
      } else {
        mesh.indices = std::move(list);
      }
    } else if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != TINYGLTF_MODE_LINE) {
      // Numbers the vertices 0, 1, 2 and so on, as if the file had listed them, so that to_list
      // can treat both cases alike.
      if (auto st = budget_.take(vertices, 4); !st) return core::err(st.error());
      std::vector<std::uint32_t> seq(vertices);
      for (std::size_t i = 0; i < vertices; ++i) seq[i] = std::uint32_t(i);
      auto listed = to_list(p.mode, seq);
      if (!listed) return core::err(listed.error());
      mesh.indices = std::move(*listed);
    }

    return {};
  }

  core::Result<std::optional<gfx::Mesh>> primitive(std::size_t mi, std::size_t pi, const tg::Primitive& p,
                                                   std::size_t* morph_count, std::uint32_t* max_joint) {
    // An error fails the whole file, while an empty optional means the primitive is skipped with a
    // warning. morph_count and max_joint are results for the caller, and morph_count is written
    // only on success.
    const std::string what = "maillage " + std::to_string(mi) + ", primitive " + std::to_string(pi);
    gfx::Mesh mesh;
    switch (p.mode) {
      case TINYGLTF_MODE_TRIANGLES:
      case TINYGLTF_MODE_TRIANGLE_STRIP:
      case TINYGLTF_MODE_TRIANGLE_FAN: mesh.topology = gfx::Topology::Triangles; break;
      case TINYGLTF_MODE_LINE:
      case TINYGLTF_MODE_LINE_STRIP:
      case TINYGLTF_MODE_LINE_LOOP: mesh.topology = gfx::Topology::Lines; break;
      default:
        spdlog::warn("gltf : {} : primitive de points ignorée ({})", what, out_->document.path);
        return std::optional<gfx::Mesh>{};
    }
    auto pos = p.attributes.find("POSITION");
    if (pos == p.attributes.end()) {
      spdlog::warn("gltf : {} sans positions, ignorée ({})", what, out_->document.path);
      return std::optional<gfx::Mesh>{};
    }
    // Positions are read first because their number is the vertex count that the other attributes,
    // the indices and the morph targets are checked against.
    auto positions = r_.vec<glm::vec3>(pos->second, 3, what + ", POSITION");
    if (!positions) return core::err(positions.error());
    const std::size_t vertices = positions->size();
    mesh.set(gfx::attr::kPosition, std::move(*positions));

    auto same_count = [&](std::size_t n, const std::string& name) -> core::Status {
      if (n != vertices) return core::err(what + ", " + name + " : nombre d'éléments différent des positions");
      return {};
    };
    // Attributes not named below, such as further UV or joint sets, are ignored without an error.
    for (const auto& [name, index] : p.attributes) {
      const std::string w = what + ", " + name;
      if (name == "NORMAL") {
        auto v = r_.vec<glm::vec3>(index, 3, w);
        if (!v) return core::err(v.error());
        if (auto st = same_count(v->size(), name); !st) return core::err(st.error());
        mesh.set(gfx::attr::kNormal, std::move(*v));
      } else if (name == "TANGENT") {
        auto v = r_.vec<glm::vec4>(index, 4, w);
        if (!v) return core::err(v.error());
        if (auto st = same_count(v->size(), name); !st) return core::err(st.error());
        mesh.set(gfx::attr::kTangent, std::move(*v));
      } else if (name == "TEXCOORD_0" || name == "TEXCOORD_1") {
        auto v = r_.vec<glm::vec2>(index, 2, w);
        if (!v) return core::err(v.error());
        if (auto st = same_count(v->size(), name); !st) return core::err(st.error());
        mesh.set(name == "TEXCOORD_0" ? gfx::attr::kUv0 : gfx::attr::kUv1, std::move(*v));
      } else if (name == "COLOR_0") {
        auto width = r_.width(index, w);
        if (!width) return core::err(width.error());
        std::vector<glm::vec4> colours;
        // RGB colours are given an alpha of 1. Anything other than three components is read as
        // RGBA, and vec() refuses it if it does not have four.
        if (*width == 3) {
          auto v = r_.vec<glm::vec3>(index, 3, w);
          if (!v) return core::err(v.error());
          if (auto st = budget_.take(v->size(), sizeof(glm::vec4)); !st) return core::err(st.error());
          colours.reserve(v->size());
          for (const glm::vec3& c : *v) colours.emplace_back(c, 1.0f);
        } else {
          auto v = r_.vec<glm::vec4>(index, 4, w);
          if (!v) return core::err(v.error());
          colours = std::move(*v);
        }
        if (auto st = same_count(colours.size(), name); !st) return core::err(st.error());
        mesh.set(gfx::attr::kColour, std::move(colours));
      } else if (name == "JOINTS_0") {
        auto v = r_.uints(index, 4, w);
        if (!v) return core::err(v.error());
        // uints() returns a flat list with four numbers per vertex, hence the division.
        if (auto st = same_count(v->size() / 4, name); !st) return core::err(st.error());
        if (auto st = budget_.take(vertices, sizeof(glm::u16vec4)); !st) return core::err(st.error());
        std::vector<glm::u16vec4> joints(vertices);
        for (std::size_t i = 0; i < vertices; ++i)
          for (int c = 0; c < 4; ++c) {
            const std::uint32_t j = (*v)[i * 4 + std::size_t(c)];
            // Joints are stored in 16 bits, so a larger number from a 32-bit accessor is refused
            // instead of being cut off.
            if (j > 0xffffu) return core::err(w + " : articulation hors limites");
            joints[i][c] = static_cast<std::uint16_t>(j);
            *max_joint = std::max(*max_joint, j);
          }
        mesh.set(gfx::attr::kJoints, std::move(joints));
      } else if (name == "WEIGHTS_0") {
        auto v = r_.vec<glm::vec4>(index, 4, w);
        if (!v) return core::err(v.error());
        if (auto st = same_count(v->size(), name); !st) return core::err(st.error());
        mesh.set(gfx::attr::kWeights, std::move(*v));
      }
    }

    if (auto st = indices(p, vertices, mesh, what); !st) return core::err(st.error());

    for (std::size_t t = 0; t < p.targets.size(); ++t) {
      gfx::MorphTarget target;
      for (const auto& [name, index] : p.targets[t]) {
        const std::string w = what + ", cible " + std::to_string(t) + " " + name;
        // Morph tangents are three-component offsets, unlike the four components of the TANGENT
        // attribute, so the three kinds share one reading path.
        std::vector<glm::vec3>* into = name == "POSITION" ? &target.positions
                                       : name == "NORMAL" ? &target.normals
                                       : name == "TANGENT" ? &target.tangents
                                                           : nullptr;
        if (!into) continue;
        auto v = r_.vec<glm::vec3>(index, 3, w);
        if (!v) return core::err(v.error());
        if (auto st = same_count(v->size(), name); !st) return core::err(st.error());
        *into = std::move(*v);
      }
      // Added even if no known attribute was found, so that a target's position in the list still
      // matches its weight.
      mesh.morph_targets.push_back(std::move(target));
    }
    *morph_count = p.targets.size();
    return std::optional<gfx::Mesh>(std::move(mesh));
  }

  core::Status meshes() {
    Document& d = out_->document;
    d.meshes.resize(m_.meshes.size());
    out_->mesh_values.resize(m_.meshes.size());
    for (std::size_t mi = 0; mi < m_.meshes.size(); ++mi) {
      const tg::Mesh& g = m_.meshes[mi];
      MeshInfo& info = d.meshes[mi];
      info.name = g.name;
      info.extras = extras_of(g.extras_json_string);
      for (double w : g.weights) info.weights.push_back(finite_or(w, 0.0f));
      std::size_t targets = 0;
      bool first = true;
      for (std::size_t pi = 0; pi < g.primitives.size(); ++pi) {
        // Lets a cancelled load stop between primitives, including those that charge nothing to
        // the budget.
        if (auto st = budget_.check(); !st) return st;
        const tg::Primitive& p = g.primitives[pi];
        std::size_t count = 0;
        std::uint32_t max_joint = 0;
        auto mesh = primitive(mi, pi, p, &count, &max_joint);
        if (!mesh) return core::err(mesh.error());
        if (!*mesh) continue;
        // The first primitive kept sets the target count and the later ones must match it, because
        // one list of weights drives the whole mesh. Skipped primitives do not take part.
        if (first) targets = count;
        else if (count != targets)
          return core::err("maillage " + std::to_string(mi) + " : primitives aux cibles de morphose différentes");
        first = false;
        Primitive prim;
        prim.max_joint = max_joint;
        if (p.material >= 0) {
          if (std::size_t(p.material) >= m_.materials.size())
            return core::err("maillage " + std::to_string(mi) + " : matériau inexistant");
          prim.material_index = std::size_t(p.material);
        } else {
          out_->needs_default_material = true;
        }
        info.primitives.push_back(std::move(prim));
        // Stores the primitive's index in the file, which differs from its position in the list
        // once an earlier one has been skipped. This list and info.primitives are filled together
        // and stay parallel.
        out_->mesh_values[mi].push_back(detail::ImportedPrimitive{pi, std::move(**mesh)});
      }
      // Target names: the mesh extras "targetNames", one per target.
      if (g.extras.IsObject() && g.extras.Has("targetNames")) {
        const tg::Value& names = g.extras.Get("targetNames");
        if (names.IsArray())
          for (std::size_t i = 0; i < names.ArrayLen() && i < targets; ++i) {
            const tg::Value& nm = names.Get(int(i));
            info.target_names.push_back(nm.IsString() ? nm.Get<std::string>() : std::string{});
          }
      }
      // Either no names at all or exactly one per target: two names for three targets leave the
      // third one empty. Names beyond the number of targets were not read.
      if (!info.target_names.empty()) info.target_names.resize(targets);
      info.target_count = targets;
      for (auto& prim : out_->mesh_values[mi]) prim.mesh.target_names = info.target_names;
      // One entry per mesh, in order, so that animations() can look it up by mesh index.
      out_->morph_counts.push_back(targets);
    }
    return {};
  }

  core::Status skins() {
    Document& d = out_->document;
    for (std::size_t si = 0; si < m_.skins.size(); ++si) {
      const tg::Skin& g = m_.skins[si];
      Skin skin;
      skin.name = g.name;
      for (int j : g.joints) {
        if (j < 0 || std::size_t(j) >= d.nodes.size())
          return core::err("peau " + std::to_string(si) + " : articulation inexistante");
        skin.joints.push_back(std::size_t(j));
      }
      if (g.inverseBindMatrices >= 0) {
        auto mats = r_.vec<glm::mat4>(g.inverseBindMatrices, 16, "peau " + std::to_string(si));
        if (!mats) return core::err(mats.error());
        // Extra matrices are dropped by the resize below, but each joint needs one of its own.
        if (mats->size() < skin.joints.size())
          return core::err("peau " + std::to_string(si) + " : matrices inverses manquantes");
        mats->resize(skin.joints.size());
        skin.inverse_bind = std::move(*mats);
      } else {
        // Without an accessor, glTF takes each inverse bind matrix to be the identity.
        if (auto st = budget_.take(skin.joints.size(), sizeof(glm::mat4)); !st) return st;
        skin.inverse_bind.assign(skin.joints.size(), glm::mat4(1.0f));
      }
      d.skins.push_back(std::move(skin));
    }
    return {};
  }

  void cameras() {
    for (const tg::Camera& g : m_.cameras) {
      gfx::Camera cam;
      // Set for each camera, so that adding a model to a world does not switch the view to one of
      // the model's cameras.
      cam.active = false;
      if (g.type == "perspective") {
        const float fov = finite_or(g.perspective.yfov, 0.0f);
        // A field of view outside the open range from 0 to pi keeps the default projection's
        // value, and so does a near distance that is not positive.
        if (fov > 0.0f && fov < kPi) cam.projection.fov_y = fov;
        const float zn = finite_or(g.perspective.znear, 0.0f);
        if (zn > 0.0f) cam.projection.near = zn;
        const float zf = finite_or(g.perspective.zfar, 0.0f);
        // A far distance that is missing or not beyond the near one is replaced: near 0.1 gives
        // 1000, near 200 gives 2000.
        if (zf > cam.projection.near) cam.projection.far = zf;
        else cam.projection.far = std::fmax(1000.0f, cam.projection.near * 10.0f);
      } else {
        spdlog::warn("gltf : caméra orthographique vue en perspective ({})", out_->document.path);
      }
      // Orthographic cameras are added as well, with the default projection, so that the camera
      // indices held by the nodes stay right.
      out_->document.cameras.push_back(cam);
    }
  }

  void lights() {
    for (const tg::Light& g : m_.lights) {
      const glm::vec3 colour = vec3_or(g.color, glm::vec3(1.0f));
      const float intensity = std::fmax(finite_or(g.intensity, 1.0f), 0.0f);
      // glTF treats a missing range as unlimited; 0 stands for that here and leaves the light's
      // default range in place.
      const float range = finite_or(g.range, 0.0f);
      if (g.type == "directional") {
        gfx::DirectionalLight l;
        l.colour = colour;
        l.illuminance = intensity;  // lux
        out_->document.lights.emplace_back(l);
      } else if (g.type == "spot") {
        gfx::SpotLight l;
        l.colour = colour;
        // A source of 1 candela in all directions emits 4 pi, about 12.57 lumens. The cone angle
        // does not enter the factor, so a spot and a point light of equal intensity are equally
        // bright along the axis.
        l.intensity = intensity * 4.0f * kPi;  // candela to lumens
        if (range > 0.0f) l.range = range;
        l.inner_angle = std::clamp(finite_or(g.spot.innerConeAngle, 0.0f), 0.0f, kPi / 2);
        // inner_angle is limited to pi/2 just above, so the lower bound never exceeds the upper
        // one, as std::clamp requires. The outer cone is never narrower than the inner one.
        l.outer_angle = std::clamp(finite_or(g.spot.outerConeAngle, kPi / 4), l.inner_angle, kPi / 2);
        out_->document.lights.emplace_back(l);
      } else {
        gfx::PointLight l;
        l.colour = colour;
        l.intensity = intensity * 4.0f * kPi;
        if (range > 0.0f) l.range = range;
        out_->document.lights.emplace_back(l);
      }
    }
  }

  core::Status animations() {
    Document& d = out_->document;
    d.animated.assign(d.nodes.size(), false);
    for (std::size_t ai = 0; ai < m_.animations.size(); ++ai) {
      const tg::Animation& g = m_.animations[ai];
      AnimationClip clip;
      clip.name = g.name;
      for (std::size_t ci = 0; ci < g.channels.size(); ++ci) {
        const tg::AnimationChannel& ch = g.channels[ci];
        const std::string what = "animation " + std::to_string(ai) + ", canal " + std::to_string(ci);
        // A channel without a target node is skipped, and so is one with an unknown path further
        // down; neither marks a node as animated.
        if (ch.target_node < 0) continue;  // targets other than nodes are not played
        if (std::size_t(ch.target_node) >= d.nodes.size()) return core::err(what + " : nœud inexistant");
        if (ch.sampler < 0 || std::size_t(ch.sampler) >= g.samplers.size())
          return core::err(what + " : échantillonneur inexistant");
        const tg::AnimationSampler& s = g.samplers[std::size_t(ch.sampler)];
        const std::size_t node = std::size_t(ch.target_node);
        Curve c;
        if (ch.target_path == "translation") {
          c.property = Property::Translation;
          c.width = 3;
        } else if (ch.target_path == "rotation") {
          c.property = Property::Rotation;
          c.width = 4;
        } else if (ch.target_path == "scale") {
          c.property = Property::Scale;
          c.width = 3;
        } else if (ch.target_path == "weights") {
          c.property = Property::MorphWeights;
          const auto& mesh = d.nodes[node].mesh;
          // The number of floats per key is the mesh's morph target count. It is 0 when the node
          // has no mesh or the mesh has no targets, and the channel is then dropped.
          c.width = mesh && *mesh < out_->morph_counts.size() ? out_->morph_counts[*mesh] : 0;
          if (c.width == 0) continue;  // nothing to move
        } else {
          continue;
        }
        if (s.interpolation == "STEP")
          c.interpolation = Interpolation::Step;
        else if (s.interpolation == "CUBICSPLINE")
          c.interpolation = Interpolation::CubicSpline;
        else
          c.interpolation = Interpolation::Linear;
        if (auto st = budget_.check(); !st) return st;
        auto keys = r_.count(s.input, what + ", temps");
        if (!keys) return core::err(keys.error());
        if (auto st = budget_.take(*keys, sizeof(float)); !st) return st;
        c.times.resize(*keys);
        if (auto st = r_.floats(s.input, 1, c.times.data(), *keys, what + ", temps"); !st)
          return core::err(st.error());
        // Equal neighbouring times are allowed, and Curve::sample handles them. The search in that
        // method needs the order tested here.
        for (std::size_t k = 1; k < c.times.size(); ++k)
          if (c.times[k] < c.times[k - 1]) return core::err(what + " : temps non croissants");
        if (c.times.empty()) continue;
        const std::size_t per_key = c.interpolation == Interpolation::CubicSpline ? 3 : 1;
        auto n = r_.count(s.output, what + ", valeurs");
        if (!n) return core::err(n.error());
        auto wid = r_.width(s.output, what + ", valeurs");
        if (!wid) return core::err(wid.error());
        // Morph weights are stored as single numbers, one accessor element per target, while the
        // other properties use one vector per key.
        const std::size_t acc_width = c.property == Property::MorphWeights ? 1 : c.width;
        if (*wid != acc_width) return core::err(what + " : valeurs de forme inattendue");
        // Ten cubic keys for 4 morph targets need 10 × 3 × 4 = 120 elements; ten linear rotation
        // keys need 10 four-component elements.
        const std::size_t expected = c.times.size() * per_key * (c.property == Property::MorphWeights ? c.width : 1);
        if (*n != expected) return core::err(what + " : nombre de valeurs inattendu");
        if (auto st = budget_.take(*n, acc_width * sizeof(float)); !st) return st;
        c.values.resize(*n * acc_width);
        if (auto st = r_.floats(s.output, acc_width, c.values.data(), *n, what + ", valeurs"); !st)
          return core::err(st.error());
        // Reached only by channels that produced a curve, so a node whose channels were all
        // skipped does not call for a player.
        d.animated[node] = true;
        clip.add_curve(AnimationTargetId::from_node(node), std::move(c));
      }
      // Clips without any curve are kept too, so that a clip's position equals the animation's
      // index in the file.
      out_->clips.push_back(std::move(clip));
    }
    // The player of an animated node sits on the top node of its hierarchy.
    for (std::size_t i = 0; i < d.nodes.size(); ++i) {
      if (!d.animated[i]) continue;
      // The climb ends because nodes() has already refused hierarchies with loops.
      std::size_t top = i;
      while (d.nodes[top].parent) top = *d.nodes[top].parent;
      d.nodes[i].animation_root = top;
    }
    return {};
  }

  tg::Model& m_;
  Reader r_;
  const ImportLimits& limits_;
  Budget& budget_;
  std::shared_ptr<Imported> out_;
};

}  // namespace

// Runs in stages: read the bytes, separate the container, check the JSON, let tinygltf parse with
// the callbacks above, then convert. The errors met on the way are returned as text, and the
// result owns its data, so nothing in it refers to the local model or budget.
core::Result<std::shared_ptr<Imported>> import(const gfx::LoadContext& ctx, const ImportLimits& limits) {
  auto bytes = ctx.read_own();
  if (!bytes) return core::err(bytes.error());
  if (bytes->size() > limits.max_file_bytes) return core::err("fichier trop grand");
  if (bytes->empty()) return core::err("fichier vide");
  // The content decides, not the extension: binary content under a .gltf name is still read as a
  // .glb.
  const bool glb = bytes->size() >= 4 && std::memcmp(bytes->data(), "glTF", 4) == 0;
  std::string_view text;
  std::size_t bin_size = 0;
  if (glb) {
    auto parts = split_glb(*bytes);
    if (!parts) return core::err(parts.error());
    text = parts->json;
    bin_size = parts->bin_size;
  } else {
    std::string ext = ctx.file().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A .glb without its signature gets a clear message here instead of failing later as
    // unreadable JSON. The extension was lowered first, so .GLB is treated the same.
    if (ext == ".glb") return core::err("fichier .glb invalide (signature)");
    text = std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  }
  if (auto st = check_depth(text, limits.max_json_depth); !st) return core::err(st.error());
  {
    // The last argument turns exceptions off, so a syntax error yields a discarded value. The
    // enclosing block frees this tree before tinygltf builds its own.
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) return core::err("JSON illisible");
    if (auto st = precheck(doc, ctx, limits, glb, bin_size); !st) return core::err(st.error());
  }

  Budget budget(limits.max_decoded_bytes, &ctx);
  if (auto st = budget.check(); !st) return core::err(st.error());
  tg::TinyGLTF loader;
  // The folder string is used twice, to build paths in tinygltf and to take them apart again in
  // reference_of. Trailing slashes are removed next, before its first use, so that the two agree
  // on where the reference begins.
  Callbacks cb{&ctx, &limits, ctx.folder().string(), 0, &budget};
  while (cb.base.size() > 1 && cb.base.back() == '/') cb.base.pop_back();
  loader.SetFsCallbacks(tg::FsCallbacks{&fs_exists, &fs_expand, &fs_read, &fs_write, &cb});
  loader.SetImageLoader(&load_image, &cb);
  // Without this, tinygltf leaves extras_json_string empty and the extras of nodes and meshes
  // would be lost.
  loader.SetStoreOriginalJSONForExtrasAndExtensions(true);
  tg::Model model;
  std::string err, warn;
  bool ok;
  if (glb)
    ok = loader.LoadBinaryFromMemory(&model, &err, &warn, bytes->data(), static_cast<unsigned int>(bytes->size()),
                                     cb.base);
  else
    ok = loader.LoadASCIIFromString(&model, &err, &warn, text.data(), static_cast<unsigned int>(text.size()),
                                    cb.base);
  // tinygltf has copied what it needs into the model, so the file's bytes are released before the
  // conversion allocates more. From here on text points to freed memory and must not be used.
  bytes->clear();
  bytes->shrink_to_fit();
  if (!ok) return core::err(trim_error(err.empty() ? "fichier illisible" : err));
  // Warnings do not stop the load; they are logged with the path of the model.
  if (!warn.empty()) spdlog::warn("gltf : {} ({})", trim_error(warn), ctx.path().path);

  // Parsing can take long, so cancellation is tested again before the conversion begins.
  if (auto st = budget.check(); !st) return core::err(st.error());
  Converter conv(model, limits, ctx.path().path, budget);
  return conv.run();
}

}  // namespace gltf
