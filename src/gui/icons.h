#pragma once
// Icons of the interface: glyphs of the icon font (Lucide, pinned), chosen
// by name. The names the interface draws are listed once (kUsedIcons); the
// font book bakes only their code points, resolved through the font's own
// code-point table (assets/fonts/icones/codepoints.txt).
//
//   gui::IconTable t = *gui::IconTable::load(gui::icon_font_dir() / "codepoints.txt");
//   std::string glyph = gui::icon_text(t.code("x"));   // UTF-8, "" if unknown
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace gui {

// Every icon name the interface draws.
std::span<const std::string_view> used_icons();

class IconTable {
public:
  static core::Result<IconTable> load(const std::filesystem::path& file);
  static IconTable parse(std::string_view text);
  // The code point of a name, 0 when the table does not hold it.
  std::uint32_t code(std::string_view name) const;
  std::size_t size() const { return codes_.size(); }

private:
  std::map<std::string, std::uint32_t, std::less<>> codes_;
};

// The code points of the used icons that the table holds (sorted, unique).
std::vector<std::uint32_t> used_icon_codes(const IconTable& table);

// UTF-8 of one code point ("" for 0 or an invalid one).
std::string icon_text(std::uint32_t code);

// The folder of the icon font and its table: "fonts/icones" beside the
// shader folder's parent (the program's assets).
std::filesystem::path icon_font_dir();

}  // namespace gui
