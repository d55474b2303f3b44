#pragma once
// The font book: every (family, size) the interface draws, baked once into
// the GUI's font atlas with FreeType.
//
//   gui::FontBook book;
//   book.build(ImGui::GetIO().Fonts, gui::default_font_sources());
//   ImFont* f = book.font(gui::Family::Semi, 13.5f);   // nearest baked size
//
// Three families: "ui" (proportional), "semi" (semi-bold, falling back to
// the proportional files) and "mono" (monospace, falling back to the
// proportional files), each a list of files tried in order; the icon font is
// merged as the last fallback of every family, with only the code points of
// the icons the interface uses (icons.h). A file that is missing, empty or
// unreadable as a font is skipped with one log line; a family left with no
// file uses the GUI's built-in font. Without the icon font, icons draw
// nothing. The atlas stays within 4096 x 4096 (build() fails otherwise).
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "gui/icons.h"

struct ImFont;
struct ImFontAtlas;

namespace gui {

enum class Family : std::uint8_t { Ui, Semi, Mono };
inline constexpr std::size_t kFamilies = 3;
const char* family_name(Family f);  // "ui", "semi", "mono"

// Every size baked, in points, ascending.
std::span<const float> font_sizes();

struct FontSources {
  std::vector<std::filesystem::path> ui, semi, mono;
  std::filesystem::path icons;        // the icon font (TTF); empty: none
  std::filesystem::path icon_table;   // its code-point table
  bool operator==(const FontSources&) const = default;
};
// platform::interface_font_files() and the program's icon font.
FontSources default_font_sources();

// The files each family tries, in order, before the icon font: ui; semi then
// ui; mono then ui (repeats removed).
std::vector<std::filesystem::path> family_files(const FontSources& s, Family f);

// Why a font file cannot be used, or nothing when it can: it is read and
// opened by FreeType and every glyph of the given code points that it maps
// loads.
std::optional<std::string> font_file_fault(const std::vector<std::uint8_t>& bytes,
                                           std::span<const std::uint32_t> probe);

class FontBook {
public:
  FontBook();
  ~FontBook();
  FontBook(const FontBook&) = delete;
  FontBook& operator=(const FontBook&) = delete;

  // Clears the atlas and bakes the whole table into it (the caller uploads
  // the atlas afterwards). Fails only when the atlas cannot be built.
  core::Status build(ImFontAtlas& atlas, const FontSources& sources);

  // The font of the family at the baked size nearest to `size` (ties take
  // the larger); null before build().
  ImFont* font(Family f, float size) const;
  static float nearest_size(float size);

  // The files each family loaded, in order (the icon font last when loaded).
  const std::vector<std::filesystem::path>& chain(Family f) const { return chain_[static_cast<std::size_t>(f)]; }
  bool has_icons() const { return icons_loaded_; }
  const IconTable& icon_table() const { return icons_; }
  // The UTF-8 text of an icon by name ("" when the table lacks it or the
  // icon font is missing).
  std::string icon(std::string_view name) const;
  double bake_milliseconds() const { return bake_ms_; }
  // How many times the atlas was baked (the interface bakes it once).
  int builds() const { return builds_; }
  int atlas_width() const { return atlas_w_; }
  int atlas_height() const { return atlas_h_; }

private:
  struct Loaded;
  std::vector<std::unique_ptr<Loaded>> files_;
  std::array<std::vector<std::filesystem::path>, kFamilies> chain_;
  std::array<std::vector<ImFont*>, kFamilies> fonts_;
  std::vector<std::uint16_t> icon_ranges_;
  IconTable icons_;
  bool icons_loaded_ = false;
  double bake_ms_ = 0.0;
  int builds_ = 0;
  int atlas_w_ = 0, atlas_h_ = 0;
};

}  // namespace gui
