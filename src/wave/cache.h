#pragma once
// The analysis cache: one small binary file per song, named after its key, in
// the "analyses" folder of the cache folder. Version 2, little-endian:
// version, level, n, n frames (total, low, mid, high), n onset values, m,
// m candidates (frame index, strength). Everything read from a file is
// checked before it is trusted; any doubt is a miss.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wave/track.h"

namespace wave {

inline constexpr std::uint32_t CACHE_VERSION = 2;

// The file name of a key: a real song key (24 lower-case hexadecimal digits)
// names its file directly; any other key (the path text of a song that could
// not be hashed) is hashed first, so the name never leaves the folder.
std::string cache_file_name(const std::string& key);
// The cache file of a key in `dir` (empty: the program's "analyses" folder).
std::filesystem::path cache_path(const std::string& key, const std::filesystem::path& dir = {});

struct CacheData {
  std::vector<Frame> frames;
  std::vector<float> onset;
  std::vector<Candidate> candidates;
  float level = 1e-6f;
};

std::string encode_cache(const TrackAnalysis& analysis);
// Writes the analysis' cache file; a failure is one warning in the log.
// Returns whether the file was written.
bool write_cache(const TrackAnalysis& analysis, const std::filesystem::path& dir = {});

// A cursor over the bytes of a cache file.
struct CacheReader {
  std::string_view bytes;
  std::size_t pos = 0;
  std::size_t left() const { return bytes.size() - pos; }
  std::optional<std::uint32_t> u32();
  std::optional<float> f32();
};
// n reals, or nothing when the data runs out.
std::optional<std::vector<float>> read_cache_values(CacheReader& in, std::uint32_t n);
// m (frame index, strength) pairs, or nothing when the data runs out.
std::optional<std::vector<Candidate>> read_cache_pairs(CacheReader& in, std::uint32_t m);

// The content of a cache file, or nothing for a miss.
std::optional<CacheData> decode_cache(std::string_view bytes);
std::optional<CacheData> read_cache(const std::string& key, const std::filesystem::path& dir = {});

}  // namespace wave
