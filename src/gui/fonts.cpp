/*
 * Bakes the interface's fonts into one ImGui atlas and finds the right one for a family and size.
 * FontBook::build reads and checks each file once, then creates for each family one font per entry
 * of the size table, merging fallback files and icons into it. Lookups round a size to the nearest
 * entry and use its index in the family's list. The atlas borrows the file bytes and the icon
 * ranges from the book, so the book must outlive the atlas's use of them.
 */
#include "gui/fonts.h"

#include <array>

#include <imgui.h>
#include <imgui_freetype.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

#include <spdlog/spdlog.h>

#include "platform/interface_fonts.h"

namespace gui {

namespace {

// The order matters: an entry's index is also the index of its font in each family's list, and the
// tie rule of nearest_index_of needs ascending sizes.
constexpr std::array<float, 18> kSizes = {8.5f, 9.5f, 10.0f, 10.5f, 11.0f, 11.5f, 12.0f, 12.5f, 13.0f,
                                          13.5f, 14.0f, 14.5f, 15.0f, 15.5f, 16.0f, 17.0f, 18.0f, 26.0f};

// The text the interface writes: Latin-1, the French ligatures, the
// punctuation and spaces it uses, arrows, the minus sign, the triangles of a
// few labels ("▼" of the project button, "▶" of a playing file) and the star.
constexpr ImWchar kTextRanges[] = {
    0x0020, 0x007E, 0x00A0, 0x00FF, 0x0152, 0x0153, 0x0178, 0x0178, 0x2002, 0x2003, 0x2009, 0x200A,
    0x2013, 0x2014, 0x2018, 0x201E, 0x2022, 0x2022, 0x2026, 0x2026, 0x2039, 0x203A, 0x20AC, 0x20AC,
    0x2190, 0x2194, 0x2212, 0x2212, 0x25B6, 0x25B6, 0x25BC, 0x25BC, 0x2605, 0x2605, 0,
};

std::vector<std::uint32_t> text_probe() {
  // A few glyphs every interface font maps: enough to find a file cut short.
  return {'A', 'a', 'e', 'z', '0', '9', 0xE9, 0xC0};
}

// Fills `why` only on failure. An empty file counts as one, so bytes that are returned are never
// empty.
std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& p, std::string& why) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) {
    why = "absent";
    return std::nullopt;
  }
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    why = "illisible";
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    why = "vide";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

// Held through unique_ptr, so the addresses given to the atlas and to `seen` stay put while files_
// grows.
struct FontBook::Loaded {
  std::filesystem::path path;
  std::vector<std::uint8_t> bytes;
};

const char* family_name(Family f) {
  switch (f) {
    case Family::Ui: return "ui";
    case Family::Semi: return "semi";
    case Family::Mono: return "mono";
  }
  return "ui";
}

std::span<const float> font_sizes() { return kSizes; }

FontSources default_font_sources() {
  const platform::InterfaceFontFiles f = platform::interface_font_files();
  FontSources s;
  s.ui = f.ui;
  s.semi = f.semi;
  s.mono = f.mono;
  s.icons = icon_font_dir() / "lucide.ttf";
  s.icon_table = icon_font_dir() / "codepoints.txt";
  return s;
}

// The order is the priority for glyphs, with the Ui files as fallback for the other families.
// Duplicates are dropped: semi {a, b} with ui {b, c} gives a, b, c.
std::vector<std::filesystem::path> family_files(const FontSources& s, Family f) {
  std::vector<std::filesystem::path> out;
  auto add = [&](const std::vector<std::filesystem::path>& list) {
    for (const auto& p : list)
      if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  };
  switch (f) {
    case Family::Ui: add(s.ui); break;
    case Family::Semi: add(s.semi); add(s.ui); break;
    case Family::Mono: add(s.mono); add(s.ui); break;
  }
  return out;
}

// Returns nothing when the file is usable, else the reason. Opening a face may succeed on a
// truncated file, so the probe glyphs are also loaded and rendered.
std::optional<std::string> font_file_fault(const std::vector<std::uint8_t>& bytes,
                                           std::span<const std::uint32_t> probe) {
  if (bytes.empty()) return "vide";
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return "FreeType indisponible";
  std::optional<std::string> fault;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0) {
    fault = "pas une police lisible";
  } else {
    if (face->num_glyphs <= 0) fault = "aucun glyphe";
    FT_Set_Pixel_Sizes(face, 0, 16);
    for (std::uint32_t c : probe) {
      if (fault) break;
      const FT_UInt g = FT_Get_Char_Index(face, c);
      // A character the font does not map is no fault: fallback fonts need not cover the whole
      // probe.
      if (g == 0) continue;
      if (FT_Load_Glyph(face, g, FT_LOAD_DEFAULT) != 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        fault = "glyphes illisibles (fichier tronqué ?)";
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return fault;
}

// Both are defined here because destroying the owned Loaded objects needs the complete type.
FontBook::FontBook() = default;
FontBook::~FontBook() = default;

namespace {

// The place in kSizes of the size nearest `size` (the larger on a tie).
std::size_t nearest_index_of(float size) {
  // NaN and infinities would defeat the distance comparison, so they take the smallest size.
  if (!std::isfinite(size)) return 0;
  std::size_t best = 0;
  for (std::size_t i = 0; i < kSizes.size(); ++i)
    if (std::fabs(kSizes[i] - size) <= std::fabs(kSizes[best] - size)) best = i;
  return best;
}

// The same from a table for the half points the interface writes its sizes
// in: every text drawn or measured asks for its font.
std::size_t nearest_index(float size) {
  // Entry i stands for size i / 2, which covers 0 to 31.5. Size 9 is entry 18: 8.5 and 9.5 are
  // equally near, so it holds index 1, the larger.
  static const std::array<std::uint8_t, 64> halves = [] {
    std::array<std::uint8_t, 64> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(nearest_index_of(static_cast<float>(i) * 0.5f));
    return t;
  }();
  const float twice = size * 2.0f;
  // NaN fails these comparisons, and a size such as 12.3 gives 24.6, no whole number; both take
  // the full search.
  if (twice >= 0.0f && twice < 64.0f && twice == std::floor(twice)) return halves[static_cast<std::size_t>(twice)];
  return nearest_index_of(size);
}

}  // namespace

float FontBook::nearest_size(float size) { return kSizes[nearest_index(size)]; }

// Null until build() has filled the family's list.
ImFont* FontBook::font(Family f, float size) const {
  const auto& list = fonts_[static_cast<std::size_t>(f)];
  if (list.empty()) return nullptr;
  const std::size_t i = nearest_index(size);
  return i < list.size() ? list[i] : list.front();
}

std::string FontBook::icon(std::string_view name) const {
  if (!icons_loaded_) return {};
  return icon_text(icons_.code(name));
}

// Starts again from nothing on each call, so ImFont pointers from an earlier build are no longer
// valid. Missing or broken files are logged and passed over; an error comes back only when the
// bake fails or the atlas is too large.
core::Status FontBook::build(ImFontAtlas& atlas, const FontSources& sources) {
  const auto t0 = std::chrono::steady_clock::now();
  ++builds_;
  // Cleared before files_, because the old atlas still points into those bytes.
  atlas.Clear();
  files_.clear();
  for (auto& c : chain_) c.clear();
  for (auto& f : fonts_) f.clear();
  icons_loaded_ = false;
  icon_ranges_.clear();

  // Each file read and checked once, whatever the number of families and
  // sizes that use it.
  std::vector<std::pair<std::filesystem::path, const Loaded*>> seen;
  const std::vector<std::uint32_t> probe = text_probe();
  // Rejected files are remembered too, as null, so a bad file shared by several families is read
  // and logged once. The probe codes count only on a path's first load.
  auto load = [&](const std::filesystem::path& p, std::span<const std::uint32_t> probe_codes) -> const Loaded* {
    for (const auto& [path, l] : seen)
      if (path == p) return l;
    std::string why;
    auto bytes = read_file(p, why);
    if (bytes) {
      if (auto fault = font_file_fault(*bytes, probe_codes)) why = *fault, bytes.reset();
    }
    const Loaded* out = nullptr;
    if (bytes) {
      auto l = std::make_unique<Loaded>();
      l->path = p;
      l->bytes = std::move(*bytes);
      out = l.get();
      files_.push_back(std::move(l));
    } else {
      spdlog::warn("interface : police ignorée ({}) : {}", p.string(), why);
    }
    seen.emplace_back(p, out);
    return out;
  };

  icons_ = IconTable();
  const Loaded* icon_font = nullptr;
  if (!sources.icons.empty()) {
    if (auto t = IconTable::load(sources.icon_table)) icons_ = std::move(*t);
    else spdlog::warn("interface : {}", t.error());
    const std::vector<std::uint32_t> codes = used_icon_codes(icons_);
    if (!codes.empty()) {
      icon_font = load(sources.icons, codes);
      // Each code becomes a range of one, and a zero ends the list: 0xE001 and 0xE005 give E001,
      // E001, E005, E005, 0.
      for (std::uint32_t c : codes) {
        if (c > 0xFFFF) continue;  // the GUI's glyph ranges are 16-bit
        icon_ranges_.push_back(static_cast<std::uint16_t>(c));
        icon_ranges_.push_back(static_cast<std::uint16_t>(c));
      }
      icon_ranges_.push_back(0);
    } else {
      spdlog::warn("interface : aucune icône connue de la table ({})", sources.icon_table.string());
    }
    // A size of 1 means that just the terminator was written, every code being above 16 bits.
    icons_loaded_ = icon_font != nullptr && icon_ranges_.size() > 1;
  }

  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  // Unhinted outlines: Inter is drawn for unhinted rendering, and the bake
  // of the whole table takes a third less time without the hinter.
  atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_NoHinting;
  for (std::size_t fi = 0; fi < kFamilies; ++fi) {
    const Family fam = static_cast<Family>(fi);
    std::vector<const Loaded*> files;
    for (const auto& p : family_files(sources, fam))
      if (const Loaded* l = load(p, probe)) files.push_back(l);
    for (const Loaded* l : files) chain_[fi].push_back(l->path);
    if (icons_loaded_) chain_[fi].push_back(icon_font->path);

    for (float size : kSizes) {
      ImFont* font = nullptr;
      bool first = true;
      for (const Loaded* l : files) {
        ImFontConfig cfg;
        // The bytes belong to files_; with ownership the atlas would try to free a vector's
        // memory.
        cfg.FontDataOwnedByAtlas = false;
        // The first file creates the font. Later ones merge into it and supply only the glyphs
        // still missing, so file order decides which drawing wins.
        cfg.MergeMode = !first;
        cfg.GlyphRanges = kTextRanges;
        std::snprintf(cfg.Name, sizeof cfg.Name, "%s %.1f", family_name(fam), static_cast<double>(size));
        ImFont* f = atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(l->bytes.data()),
                                               static_cast<int>(l->bytes.size()), size, &cfg);
        if (first) font = f;
        first = false;
      }
      if (!font) {
        // No file of the family: the GUI's own font at that size.
        ImFontConfig cfg;
        cfg.SizePixels = size;
        cfg.GlyphRanges = kTextRanges;
        font = atlas.AddFontDefault(&cfg);
      }
      if (icons_loaded_) {
        ImFontConfig cfg;
        cfg.FontDataOwnedByAtlas = false;
        cfg.MergeMode = true;
        // ImGui keeps this pointer rather than copying the ranges, so icon_ranges_ is complete
        // before the loop and must not change while the atlas uses it. The cast needs ImWchar to
        // be 16 bits wide.
        cfg.GlyphRanges = reinterpret_cast<const ImWchar*>(icon_ranges_.data());
        cfg.GlyphMinAdvanceX = size;  // icons keep a square cell
        atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(icon_font->bytes.data()),
                                   static_cast<int>(icon_font->bytes.size()), size, &cfg);
      }
      // One font is added per size, in table order, which is what font() relies on.
      fonts_[fi].push_back(font);
    }
  }

  const bool built = atlas.Build();
  // Size and time are recorded before the checks, so they can be read even when the build reports
  // an error.
  atlas_w_ = atlas.TexWidth;
  atlas_h_ = atlas.TexHeight;
  bake_ms_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (!built) return core::err("atlas des polices impossible à construire");
  // A side of exactly 4096 is accepted. The atlas is already baked at this point, so the error
  // does not undo it.
  if (atlas_w_ > 4096 || atlas_h_ > 4096)
    return core::err("atlas des polices trop grand (" + std::to_string(atlas_w_) + " x " + std::to_string(atlas_h_) + ")");
  return {};
}

}  // namespace gui
