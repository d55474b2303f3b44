/*
 * Finds font faces for a style through fontconfig, opens them with FreeType and HarfBuzz, and
 * draws their glyphs as 8-bit masks. A style goes through matched, which caches a best face and a
 * sorted list of candidates; fallback walks that list for a character the caller lacks. Both get
 * their faces from open, which keeps one Face per file and index. Fonts added from memory are
 * listed under an invented file name, so they take the same path. The Fonts object owns the faces
 * it returns as plain pointers.
 */
#include "texte/fonts.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <fontconfig/fcfreetype.h>
#include <hb-ot.h>
#include <hb.h>

namespace texte {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMemoryPrefix = "mem:";
constexpr int kMaxFacesPerFile = 256;

// Gives nothing for a missing, empty or oversized file.
std::optional<std::string> read_font_file(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size == 0 || size > kMaxFontFileBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  // A file that shrank since its size was taken is refused rather than used with zeros at its end.
  if (in.gcount() != static_cast<std::streamsize>(size)) return std::nullopt;
  return bytes;
}

// An 8-bit mask resampled by `scale` (bitmap strikes drawn at 128 px),
// bilinear.
void scale_mask(GlyphMask& m, float scale) {
  if (m.width == 0 || m.height == 0 || scale == 1.0f) return;
  const int w = std::max(1, static_cast<int>(std::lround(m.width * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(m.height * scale)));
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h);
  auto at = [&](int x, int y) -> float {
    // Neighbours outside the mask repeat its edge pixel.
    x = std::clamp(x, 0, m.width - 1);
    y = std::clamp(y, 0, m.height - 1);
    return m.alpha[static_cast<std::size_t>(y) * m.width + x];
  };
  for (int y = 0; y < h; ++y) {
    // Maps pixel centres, not corners: at scale 0.5, row 0 gives sy = 0.5, the even mix of source
    // rows 0 and 1.
    const float sy = (y + 0.5f) / scale - 0.5f;
    const int y0 = static_cast<int>(std::floor(sy));
    const float fy = sy - y0;
    for (int x = 0; x < w; ++x) {
      const float sx = (x + 0.5f) / scale - 0.5f;
      const int x0 = static_cast<int>(std::floor(sx));
      const float fx = sx - x0;
      const float top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
      const float bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
      out[static_cast<std::size_t>(y) * w + x] =
          static_cast<std::uint8_t>(std::clamp(std::lround(top * (1 - fy) + bottom * fy), 0l, 255l));
    }
  }
  m.left = static_cast<int>(std::lround(m.left * scale));
  m.top = static_cast<int>(std::lround(m.top * scale));
  // Replaced only after the loops, because `at` reads the old width, height and pixels.
  m.width = w;
  m.height = h;
  m.alpha = std::move(out);
}

}  // namespace

// Both handles read the font data in `bytes`, a member and so freed only after this body has run.
Face::~Face() {
  if (hb) hb_font_destroy(hb);
  if (ft) FT_Done_Face(ft);
}

// Index 0 is the font's missing-glyph shape.
bool Face::has(char32_t c) const { return FT_Get_Char_Index(ft, c) != 0; }

// A glyph that cannot be loaded, or has no pixels such as a space, is cached as an empty mask and
// not tried again.
const GlyphMask& Face::glyph(std::uint32_t id) {
  if (auto it = glyphs.find(id); it != glyphs.end()) return it->second;
  GlyphMask m;
  if (FT_Load_Glyph(ft, id, FT_LOAD_NO_HINTING | FT_LOAD_COLOR) == 0) {
    FT_GlyphSlot g = ft->glyph;
    // A glyph from a bitmap strike is usable at once; an outline has to be rendered first.
    const bool ready = g->format == FT_GLYPH_FORMAT_BITMAP || FT_Render_Glyph(g, FT_RENDER_MODE_NORMAL) == 0;
    const FT_Bitmap& b = g->bitmap;
    if (ready && b.buffer && b.width > 0 && b.rows > 0) {
      m.left = g->bitmap_left;
      m.top = g->bitmap_top;
      m.width = static_cast<int>(b.width);
      m.height = static_cast<int>(b.rows);
      m.alpha.resize(static_cast<std::size_t>(m.width) * m.height);
      for (int y = 0; y < m.height; ++y) {
        // Source rows may be padded, so they are `pitch` bytes apart, while the mask's rows are
        // packed.
        const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
        std::uint8_t* out = m.alpha.data() + static_cast<std::size_t>(y) * m.width;
        for (int x = 0; x < m.width; ++x) {
          switch (b.pixel_mode) {
            case FT_PIXEL_MODE_GRAY:
              // Stretches fewer grey levels to 0..255: with 16 levels, 15 becomes 15 * 255 / 15 =
              // 255.
              out[x] = b.num_grays == 256 ? row[x]
                                          : static_cast<std::uint8_t>(row[x] * 255 / std::max(1, b.num_grays - 1));
              break;
            // Eight pixels to a byte, leftmost in the high bit: x = 10 reads byte 1 with mask
            // 0x20.
            case FT_PIXEL_MODE_MONO: out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0; break;
            case FT_PIXEL_MODE_BGRA: out[x] = row[4 * x + 3]; break;  // colour glyphs: their alpha
            default: out[x] = 0;
          }
        }
      }
      // Brings a bitmap strike to the common font size, with the factor open worked out.
      scale_mask(m, bitmap_scale);
    }
  }
  return glyphs.emplace(id, std::move(m)).first->second;
}

Fonts::Fonts(const std::optional<fs::path>& fontconfig_file) {
  FT_Init_FreeType(&ft_);
  // A given file replaces the system's configuration, so only the fonts it leads to are found.
  if (fontconfig_file) {
    config_ = FcConfigCreate();
    if (config_) {
      FcConfigParseAndLoad(config_, reinterpret_cast<const FcChar8*>(fontconfig_file->c_str()), FcTrue);
      // Parsing only reads the rules; this scans for the fonts.
      FcConfigBuildFonts(config_);
    }
  } else {
    config_ = FcInitLoadConfigAndFonts();
  }
  own_ = FcFontSetCreate();
}

// Faces have to go before the FreeType library they were opened with.
Fonts::~Fonts() {
  for (auto& [k, m] : matched_)
    if (m.sorted_set) FcFontSetDestroy(m.sorted_set);
  faces_.clear();
  if (own_) FcFontSetDestroy(own_);
  if (config_) FcConfigDestroy(config_);
  if (ft_) FT_Done_FreeType(ft_);
}

std::vector<std::string> Fonts::add_file(const fs::path& path) {
  auto bytes = read_font_file(path);
  if (!bytes) return {};
  return add_bytes(std::move(*bytes));
}

std::vector<std::string> Fonts::add_bytes(std::string bytes) {
  std::vector<std::string> families;
  if (!ft_ || !own_ || bytes.empty() || bytes.size() > kMaxFontFileBytes) return families;
  // FreeType reads the bytes in place, so they are put where they will stay before any face is
  // opened.
  auto shared = std::make_shared<const std::string>(std::move(bytes));
  const auto* data = reinterpret_cast<const FT_Byte*>(shared->data());
  const auto size = static_cast<FT_Long>(shared->size());
  FT_Face probe = nullptr;
  // A face index of -1 opens no real face and only tells how many the file holds.
  if (FT_New_Memory_Face(ft_, data, size, -1, &probe) != 0) return families;
  const int count = static_cast<int>(std::min<FT_Long>(probe->num_faces, kMaxFacesPerFile));
  FT_Done_Face(probe);
  // Stands in for a path in the fontconfig patterns: the first font added gets "mem:0" if the
  // counter starts at 0, and open recognises the prefix.
  const std::string label = std::string(kMemoryPrefix) + std::to_string(next_memory_++);
  bool any = false;
  for (int i = 0; i < count; ++i) {
    FT_Face f = nullptr;
    if (FT_New_Memory_Face(ft_, data, size, i, &f) != 0) continue;
    FcPattern* p = FcFreeTypeQueryFace(f, reinterpret_cast<const FcChar8*>(label.c_str()), static_cast<unsigned>(i),
                                       nullptr);
    // The pattern holds its own description of the face, which is no longer needed.
    FT_Done_Face(f);
    if (!p) continue;
    FcChar8* name = nullptr;
    for (int n = 0; FcPatternGetString(p, FC_FAMILY, n, &name) == FcResultMatch; ++n)
      if (name && *name) families.emplace_back(reinterpret_cast<const char*>(name));
    // On success the set owns the pattern; on failure it still has to be destroyed here.
    if (!FcFontSetAdd(own_, p)) {
      FcPatternDestroy(p);
      continue;
    }
    any = true;
  }
  if (any) {
    memory_[label] = std::move(shared);
    // New faces may change what a style matches.
    for (auto& [k, m] : matched_)
      if (m.sorted_set) FcFontSetDestroy(m.sorted_set);
    // This also forgets the characters no font had, which a new face may cover. faces_ is left
    // alone, so Face pointers already handed out stay valid.
    matched_.clear();
  }
  // Sorted first because unique removes only neighbouring duplicates, such as the family shared by
  // regular and bold faces.
  std::sort(families.begin(), families.end());
  families.erase(std::unique(families.begin(), families.end()), families.end());
  return families;
}

std::vector<std::string> Fonts::families() const {
  std::vector<std::string> out;
  if (!config_) return out;
  FcFontSet* sets[3];
  int n = 0;
  for (FcFontSet* s : {FcConfigGetFonts(config_, FcSetSystem), FcConfigGetFonts(config_, FcSetApplication), own_})
    if (s) sets[n++] = s;
  // An empty pattern matches any font, and the object set limits the answer to family names.
  FcPattern* all = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (FcFontSet* list = FcFontSetList(config_, sets, n, all, os)) {
    for (int i = 0; i < list->nfont; ++i) {
      FcChar8* name = nullptr;
      for (int k = 0; FcPatternGetString(list->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k)
        if (name && *name) out.emplace_back(reinterpret_cast<const char*>(name));
    }
    FcFontSetDestroy(list);
  }
  FcObjectSetDestroy(os);
  FcPatternDestroy(all);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The caller owns the returned pattern and destroys it.
void* Fonts::pattern_for(const project::Style& style) const {
  FcPattern* p = FcPatternCreate();
  if (!style.police.empty()) FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(style.police.c_str()));
  // A second choice after the wanted family, and the only one when the style names none.
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddInteger(p, FC_WEIGHT, style.gras ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, style.italique ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // The configuration's rules go first, then the defaults fill what is still unset; matching
  // expects both to have been applied.
  FcConfigSubstitute(config_, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  return p;
}

Fonts::Matched& Fonts::matched(const project::Style& style) {
  // The zero byte keeps the name apart from the two style letters: "Serif" in bold upright becomes
  // Serif, 0, b, n.
  std::string key = style.police;
  key.push_back('\0');
  key.push_back(style.gras ? 'b' : 'r');
  key.push_back(style.italique ? 'i' : 'n');
  auto [it, fresh] = matched_.try_emplace(std::move(key));
  Matched& m = it->second;
  // Only a new entry is worked out. One made while there was no font stays empty until add_bytes
  // clears the cache.
  if (!fresh || !config_) return m;
  FcFontSet* sets[3];
  int n = 0;
  for (FcFontSet* s : {FcConfigGetFonts(config_, FcSetSystem), FcConfigGetFonts(config_, FcSetApplication), own_})
    if (s && s->nfont > 0) sets[n++] = s;
  if (n == 0) return m;
  auto* p = static_cast<FcPattern*>(pattern_for(style));
  FcResult res;
  if (FcPattern* best = FcFontSetMatch(config_, sets, n, p, &res)) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(best, FC_FILE, 0, &file) == FcResultMatch && file) {
      // The index stays 0, the file's first face, when the pattern has none.
      FcPatternGetInteger(best, FC_INDEX, 0, &index);
      m.primary = open(reinterpret_cast<const char*>(file), index);
    }
    FcPatternDestroy(best);
  }
  // FcTrue trims the list: fonts that add no character to those before them are left out.
  if (FcFontSet* sorted = FcFontSetSort(config_, sets, n, p, FcTrue, nullptr, &res)) {
    // Kept because each candidate's charset points into these patterns; destroying the set earlier
    // would leave the pointers dangling.
    m.sorted_set = sorted;
    for (int i = 0; i < sorted->nfont; ++i) {
      Candidate c;
      FcChar8* file = nullptr;
      if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
      c.file = reinterpret_cast<const char*>(file);
      FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &c.index);
      FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &c.charset);
      m.candidates.push_back(std::move(c));
    }
  }
  m.sorted = true;
  FcPatternDestroy(p);
  return m;
}

Face* Fonts::primary(const project::Style& style) { return matched(style).primary; }

Face* Fonts::fallback(char32_t c, const project::Style& style) {
  Matched& m = matched(style);
  // The stored answer may be null, so a character no font has is searched for once per style.
  if (auto it = m.by_char.find(c); it != m.by_char.end()) return it->second;
  Face* found = nullptr;
  for (const Candidate& cand : m.candidates) {
    // Rules a font out by its listed characters without opening the file. A candidate with no list
    // goes on to the test on the face itself.
    if (cand.charset && !FcCharSetHasChar(cand.charset, c)) continue;
    Face* f = open(cand.file, cand.index);
    if (f && f->has(c)) {
      found = f;
      break;
    }
  }
  m.by_char.emplace(c, found);
  return found;
}

Face* Fonts::open(const std::string& file, int index) {
  auto key = std::make_pair(file, index);
  // Failures are stored as null too, so a broken file is not read again.
  if (auto it = faces_.find(key); it != faces_.end()) return it->second.get();
  std::unique_ptr<Face> face;
  std::shared_ptr<const std::string> bytes;
  if (std::string_view(file).substr(0, kMemoryPrefix.size()) == kMemoryPrefix) {
    if (auto it = memory_.find(file); it != memory_.end()) bytes = it->second;
  } else if (auto read = read_font_file(file)) {
    bytes = std::make_shared<const std::string>(std::move(*read));
  }
  FT_Face ft = nullptr;
  if (bytes && FT_New_Memory_Face(ft_, reinterpret_cast<const FT_Byte*>(bytes->data()),
                                  static_cast<FT_Long>(bytes->size()), index, &ft) == 0) {
    face = std::make_unique<Face>();
    // Keeps the data alive as long as the face, since neither FreeType nor HarfBuzz copies it
    // here.
    face->bytes = bytes;
    face->ft = ft;
    if (FT_IS_SCALABLE(ft)) {
      FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(kFontSize));
    } else if (ft->num_fixed_sizes > 0) {
      // The smallest strike of at least 128 px, else the largest.
      int best = 0;
      for (int i = 1; i < ft->num_fixed_sizes; ++i) {
        const FT_Pos s = ft->available_sizes[i].y_ppem, b = ft->available_sizes[best].y_ppem;
        const FT_Pos want = static_cast<FT_Pos>(kFontSize) * 64;
        // Sizes are in 1/64 px. With strikes of 96, 160 and 136 px and 128 wanted, 160 replaces 96
        // for being large enough, then 136 replaces 160 for being closer; the masks are then
        // scaled by 128 / 136.
        if ((s >= want && (b < want || s < b)) || (b < want && s > b)) best = i;
      }
      FT_Select_Size(ft, best);
      const float ppem = static_cast<float>(ft->available_sizes[best].y_ppem) / 64.0f;
      if (ppem > 0) face->bitmap_scale = kFontSize / ppem;
    }
    hb_blob_t* blob = hb_blob_create(bytes->data(), static_cast<unsigned>(bytes->size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    hb_face_t* hf = hb_face_create(blob, static_cast<unsigned>(index));
    face->hb = hb_font_create(hf);
    // The font holds its own reference to the face, and the face to the blob, so both local ones
    // can be dropped.
    hb_face_destroy(hf);
    hb_blob_destroy(blob);
    // HarfBuzz then reports lengths in 1/64 px, which is why the extents below are divided by 64.
    const int scale = static_cast<int>(kFontSize) * 64;
    hb_font_set_scale(face->hb, scale, scale);
    hb_font_extents_t ext{};
    // Extents that are both zero count as missing and FreeType's values are used instead.
    if (hb_font_get_h_extents(face->hb, &ext) && (ext.ascender != 0 || ext.descender != 0)) {
      face->ascent = static_cast<float>(ext.ascender) / 64.0f;
      // Font files give the descender as negative below the baseline; descent is kept as a
      // positive depth.
      face->descent = static_cast<float>(-ext.descender) / 64.0f;
    } else if (ft->units_per_EM > 0) {
      // From font units to pixels: an ascender of 800 in an em of 1000 is 0.8 times the font size.
      face->ascent = static_cast<float>(ft->ascender) * kFontSize / ft->units_per_EM;
      face->descent = static_cast<float>(-ft->descender) * kFontSize / ft->units_per_EM;
    } else {
      face->ascent = 0.8f * kFontSize;
      face->descent = 0.2f * kFontSize;
    }
  }
  // Taken before the move below empties `face`.
  Face* out = face.get();
  faces_.emplace(std::move(key), std::move(face));
  return out;
}

}  // namespace texte
