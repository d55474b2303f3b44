#pragma once
// The text worker's font collection: the installed fonts as fontconfig lists
// them, plus font files registered from their bytes (kept in memory); each
// face opened once with FreeType for glyphs and HarfBuzz for shaping, and a
// cache of rendered glyphs at the one size texts are drawn at (128 px).
// Used by the worker thread only.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "project/text_style.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct hb_font_t hb_font_t;
typedef struct _FcConfig FcConfig;
typedef struct _FcFontSet FcFontSet;
typedef struct _FcCharSet FcCharSet;

namespace texte {

inline constexpr float kFontSize = 128.0f;
// Font files above this size are not read.
inline constexpr std::uintmax_t kMaxFontFileBytes = 64ull << 20;

// A glyph's coverage at 128 px: one byte a pixel, rows top to bottom,
// placed `left` right of the pen and `top` above the baseline.
struct GlyphMask {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> alpha;
};

struct Face {
  std::shared_ptr<const std::string> bytes;
  FT_Face ft = nullptr;
  hb_font_t* hb = nullptr;
  float ascent = 0.0f;   // px at 128, above the baseline
  float descent = 0.0f;  // px at 128, below it (positive)
  float bitmap_scale = 1.0f;  // bitmap-only faces: 128 / the strike's size
  std::unordered_map<std::uint32_t, GlyphMask> glyphs;
  ~Face();
  // Whether the face maps the code point to a glyph.
  bool has(char32_t c) const;
  const GlyphMask& glyph(std::uint32_t id);
};

class Fonts {
public:
  // The installed fonts of the system's configuration, or of the given
  // fontconfig file.
  explicit Fonts(const std::optional<std::filesystem::path>& fontconfig_file = std::nullopt);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // Reads a font file (nothing for a file that cannot be read or is over the
  // size bound) and registers its faces; returns the named families added.
  std::vector<std::string> add_file(const std::filesystem::path& path);
  // Registers every face of a font file's bytes that FreeType accepts.
  std::vector<std::string> add_bytes(std::string bytes);

  // Every family name known (installed and registered), sorted, no repeats.
  std::vector<std::string> families() const;

  // The face for a style: its family, then "sans-serif", with its weight and
  // slant. Nothing when no font at all is known.
  Face* primary(const project::Style& style);
  // A face that has the code point, for the style's family list, or nothing.
  Face* fallback(char32_t c, const project::Style& style);

private:
  struct Candidate {
    std::string file;
    int index = 0;
    FcCharSet* charset = nullptr;  // owned by the sorted set
  };
  struct Matched {
    Face* primary = nullptr;
    bool sorted = false;
    FcFontSet* sorted_set = nullptr;
    std::vector<Candidate> candidates;
    std::unordered_map<char32_t, Face*> by_char;
  };

  Matched& matched(const project::Style& style);
  Face* open(const std::string& file, int index);
  void* pattern_for(const project::Style& style) const;

  FT_Library ft_ = nullptr;
  FcConfig* config_ = nullptr;
  FcFontSet* own_ = nullptr;  // the registered faces' patterns
  int next_memory_ = 0;
  std::map<std::string, std::shared_ptr<const std::string>> memory_;  // "mem:N" -> bytes
  std::map<std::pair<std::string, int>, std::unique_ptr<Face>> faces_;
  std::map<std::string, Matched> matched_;  // by family, weight and slant
};

}  // namespace texte
