/*
 * Turns a song's analysis into a small binary file and back. Writing encodes the whole analysis
 * into one string, then sends it to a path derived from the key. Reading loads that same path into
 * memory and walks it with a cursor, field by field in the order encode_cache wrote them, so the
 * two sides must change together, along with CACHE_VERSION. A version, count or value that does
 * not hold up ends the reading with an empty result, as does a file that cannot be opened.
 */
#include "wave/cache.h"

#include <openssl/evp.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include <spdlog/spdlog.h>

#include "chemins/chemins.h"

namespace wave {

namespace fs = std::filesystem;

namespace {

bool is_song_key(const std::string& key) {
  if (key.size() != 24) return false;
  for (char c : key) {
    // Upper-case digits fail here, as hash_file writes only lower-case ones.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string sha256_hex(std::string_view text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr) != 1) len = 0;
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    // High half first: byte 0xa7 gives "a7".
    out.push_back(hex[md[i] >> 4]);
    out.push_back(hex[md[i] & 15]);
  }
  return out;
}

void put_u32(std::string& out, std::uint32_t v) {
  // Lowest byte first whatever the host's own order: 2 becomes 02 00 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void put_f32(std::string& out, float f) {
  std::uint32_t v;
  // Copies the bit pattern, so that CacheReader::f32 gives back exactly the same value.
  std::memcpy(&v, &f, 4);
  put_u32(out, v);
}

bool finite(float v) { return std::isfinite(v); }

}  // namespace

std::string cache_file_name(const std::string& key) {
  if (is_song_key(key)) return key + ".bin";
  // The path text of a song that could not be hashed: its own hash names the
  // file (64 digits, so it never meets a real 24-digit key).
  return sha256_hex(key) + ".bin";
}

// Both write_cache and read_cache go through here, so a key leads them to the same file.
fs::path cache_path(const std::string& key, const fs::path& dir) {
  const fs::path folder = dir.empty() ? chemins::analyses_dir() : dir;
  return folder / cache_file_name(key);
}

std::string encode_cache(const TrackAnalysis& a) {
  const auto n = static_cast<std::uint32_t>(a.frames.size());
  const auto m = static_cast<std::uint32_t>(a.candidates.size());
  std::string out;
  // Version, level, n and m take 16 bytes, a frame with its onset value 20, a candidate 8: two
  // frames and one candidate make 64.
  out.reserve(16 + 20 * static_cast<std::size_t>(n) + 8 * static_cast<std::size_t>(m));
  put_u32(out, CACHE_VERSION);
  put_f32(out, a.level);
  put_u32(out, n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const Frame& f = a.frames[i];
    put_f32(out, f.total);
    put_f32(out, f.low);
    put_f32(out, f.mid);
    put_f32(out, f.high);
  }
  // The onset count is not stored: it is n (a missing value is written as 0).
  for (std::uint32_t i = 0; i < n; ++i) put_f32(out, i < a.onset.size() ? a.onset[i] : 0.0f);
  put_u32(out, m);
  for (std::uint32_t i = 0; i < m; ++i) {
    put_u32(out, static_cast<std::uint32_t>(a.candidates[i].frame));
    put_f32(out, a.candidates[i].strength);
  }
  return out;
}

bool write_cache(const TrackAnalysis& a, const fs::path& dir) {
  const fs::path file = cache_path(a.key, dir);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);  // a failure shows in the write below
  const std::string bytes = encode_cache(a);
  std::string error;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = std::strerror(errno);
    } else {
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      // Closing flushes the stream's buffer, so a full disk may show only here; the state is
      // tested after it.
      out.close();
      if (!out) error = std::strerror(errno);
    }
  }
  if (!error.empty()) {
    spdlog::warn("analyse du morceau non gardée en cache ({}) : {}", file.string(), error);
    return false;
  }
  return true;
}

std::optional<std::uint32_t> CacheReader::u32() {
  // A failed read leaves the cursor where it was.
  if (left() < 4) return std::nullopt;
  std::uint32_t v = 0;
  // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and set all
  // the higher bits.
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[pos + i])) << (8 * i);
  pos += 4;
  return v;
}

std::optional<float> CacheReader::f32() {
  auto v = u32();
  if (!v) return std::nullopt;
  float f;
  std::memcpy(&f, &*v, 4);
  return f;
}

std::optional<std::vector<float>> read_cache_values(CacheReader& in, std::uint32_t n) {
  // Check the count against what is left before allocating anything.
  if (in.left() / 4 < n) return std::nullopt;
  std::vector<float> out(n);
  // The test above guarantees four bytes for each value, so f32 cannot come back empty.
  for (std::uint32_t i = 0; i < n; ++i) out[i] = *in.f32();
  return out;
}

std::optional<std::vector<Candidate>> read_cache_pairs(CacheReader& in, std::uint32_t m) {
  if (in.left() / 8 < m) return std::nullopt;
  std::vector<Candidate> out(m);
  for (std::uint32_t i = 0; i < m; ++i) {
    out[i].frame = *in.u32();
    out[i].strength = *in.f32();
  }
  return out;
}

std::optional<CacheData> decode_cache(std::string_view bytes) {
  CacheReader in{bytes};
  const auto version = in.u32();
  if (!version || *version != CACHE_VERSION) return std::nullopt;
  const auto level = in.f32();
  if (!level) return std::nullopt;
  const auto n = in.u32();
  if (!n) return std::nullopt;
  // The smallest file that holds n frames, their onset values and a count.
  if (*n == 0 || in.left() / 20 < *n || in.left() - 20 * static_cast<std::size_t>(*n) < 4) return std::nullopt;
  // A fresh analysis never has a level below 1e-6; readers divide by it.
  if (!finite(*level) || *level < 1e-6f) return std::nullopt;
  CacheData d;
  d.level = *level;
  // With n = 2, this takes 8 reals, the onset curve 2 more, and the last 4 of the 44 bytes
  // required above hold m.
  auto raw = read_cache_values(in, *n * 4);
  if (!raw) return std::nullopt;
  d.frames.resize(*n);
  for (std::uint32_t i = 0; i < *n; ++i) {
    d.frames[i] = {(*raw)[4 * i], (*raw)[4 * i + 1], (*raw)[4 * i + 2], (*raw)[4 * i + 3]};
  }
  auto onset = read_cache_values(in, *n);
  if (!onset) return std::nullopt;
  d.onset = std::move(*onset);
  const auto m = in.u32();
  if (!m) return std::nullopt;
  auto pairs = read_cache_pairs(in, *m);
  if (!pairs) return std::nullopt;
  d.candidates = std::move(*pairs);
  for (float v : *raw) {
    if (!finite(v)) return std::nullopt;
  }
  for (float v : d.onset) {
    if (!finite(v)) return std::nullopt;
  }
  for (const Candidate& c : d.candidates) {
    // A candidate's frame is an index into the frames, so n itself is already out of range.
    if (c.frame >= *n || !finite(c.strength)) return std::nullopt;
  }
  return d;
}

std::optional<CacheData> read_cache(const std::string& key, const fs::path& dir) {
  const fs::path file = cache_path(key, dir);
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  // A real cache file is at most a few tens of megabytes (an hour is 3.6 MB);
  // anything far larger is not one of ours.
  if (ec || size > (std::uintmax_t{1} << 32)) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  // Fewer bytes may come than the size announced; the unread zeros must not reach the decoder.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return decode_cache(bytes);
}

}  // namespace wave
