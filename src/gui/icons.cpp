/*
 * Resolves icon names to code points and code points to UTF-8 text. Two fixed name lists are
 * merged once into a sorted set; a table parsed from a text file maps names to codes, and
 * used_icon_codes intersects the two to tell which glyphs are wanted. Zero means "no such icon"
 * throughout: the parser refuses it, lookup returns it for an unknown name, and icon_text turns it
 * into an empty string.
 */
#include "gui/icons.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <sstream>

#include "gfx/render/shader_loader.h"

namespace gui {

namespace {

// Sorted by name. Add a name here before drawing its icon; a test checks
// that the font holds each.
constexpr std::array<std::string_view, 32> kUsed = {
    "app-window", "audio-lines", "bookmark-plus", "chart-no-axes-column", "chevron-down", "chevron-right", "circle-check", "copy", "dices", "eye", "eye-off", "folder", "image", "layers", "list", "list-music", "mic", "monitor", "music", "pencil", "plus", "refresh-cw", "settings", "shuffle", "sparkles", "star", "trash-2", "triangle-alert", "video", "volume-2", "wand-sparkles", "x",
};

// The icons of the effect kinds (the effect table's icon names): the chain,
// the cards and the effects library draw them. A test of the effect table
// checks that each of its names is here.
constexpr std::array<std::string_view, 104> kEffectIcons = {
    "activity", "aperture", "arrow-down-wide-narrow", "arrow-left-right", "binary", "blend",
    "book-open-text", "brick-wall", "brush", "calendar", "camera", "cassette-tape", "chart-column",
    "church", "circle", "circle-dashed", "circle-dot", "clapperboard", "cloud", "cloud-rain",
    "columns-4", "contrast", "copy", "copy-plus", "crosshair", "dot", "droplet", "droplets", "earth",
    "eye", "file", "film", "flame", "flashlight", "flip-horizontal-2", "flower", "flower-2", "focus",
    "gauge", "gem", "ghost", "globe", "grid-2x2", "grid-3x3", "grip", "hexagon", "history", "image",
    "infinity", "lamp", "layers-2", "layout-grid", "lightbulb", "moon", "moon-star", "mountain",
    "move-horizontal", "move-right", "move-vertical", "music-2", "orbit", "paint-bucket", "paintbrush",
    "palette", "pause", "pen-tool", "pencil", "picture-in-picture", "pipette", "puzzle", "radar",
    "rainbow", "rectangle-horizontal", "repeat", "rotate-3d", "rotate-cw", "scan-eye", "scan-search",
    "shirt", "siren", "sparkle", "sparkles", "split", "square", "sun", "sun-snow", "sunrise",
    "swatch-book", "thermometer", "triangle", "triangle-right", "tv", "type", "user-round", "vibrate",
    "video", "waves", "waypoints", "wifi-off", "wind", "x", "zap", "zoom-in", "zoom-out",
};

// Both lists, sorted and unique.
const std::vector<std::string_view>& all_used() {
  // Built on first use and kept, so the spans handed out stay valid; the views point at string
  // literals. Names in both lists, such as "copy" and "eye", are kept once.
  static const std::vector<std::string_view> all = [] {
    std::vector<std::string_view> v(kUsed.begin(), kUsed.end());
    v.insert(v.end(), kEffectIcons.begin(), kEffectIcons.end());
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  }();
  return all;
}

}  // namespace

std::span<const std::string_view> used_icons() { return all_used(); }

// Each line is a name, one space and a hexadecimal code: "star 1f" stores 31. Malformed lines are
// skipped without an error, and the first entry of a repeated name wins.
IconTable IconTable::parse(std::string_view text) {
  IconTable t;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Goes past the end after a last line without a newline, which ends the loop.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t sp = line.find(' ');
    if (sp == std::string_view::npos || sp == 0) continue;
    const std::string_view hex = line.substr(sp + 1);
    std::uint32_t code = 0;
    auto [p, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), code, 16);
    // The whole rest of the line must be digits, so a "0x" prefix or a trailing space rejects it.
    // A number too large for 32 bits is reported through ec.
    if (ec != std::errc() || p != hex.data() + hex.size() || code == 0 || code > 0x10FFFF) continue;
    t.codes_.emplace(std::string(line.substr(0, sp)), code);
  }
  return t;
}

// Fails only when the file cannot be opened; an empty file gives an empty table. Binary mode may
// leave carriage returns, which parse removes.
core::Result<IconTable> IconTable::load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return core::err("table des icônes illisible : " + file.string());
  std::ostringstream s;
  s << in.rdbuf();
  return parse(s.str());
}

std::uint32_t IconTable::code(std::string_view name) const {
  // The map's transparent comparator (std::less<>) lets a string_view be looked up without
  // building a std::string.
  auto it = codes_.find(name);
  return it == codes_.end() ? 0 : it->second;
}

std::vector<std::uint32_t> used_icon_codes(const IconTable& table) {
  std::vector<std::uint32_t> out;
  for (std::string_view n : all_used())
    if (std::uint32_t c = table.code(n)) out.push_back(c);
  // The codes arrive in name order, and two names may share one code, so they are sorted and
  // reduced again.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string icon_text(std::uint32_t c) {
  std::string s;
  // Surrogates are not characters and have no valid UTF-8 form.
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    // Two bytes, 5 + 6 bits: 0xE9 gives C3 A9.
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Three bytes, 4 + 6 + 6 bits: 0x20AC gives E2 82 AC.
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Four bytes, 3 + 6 + 6 + 6 bits: 0x1F600 gives F0 9F 98 80.
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// Steps from the shader folder to its sibling: "assets/shaders" leads to "assets/fonts/icones".
std::filesystem::path icon_font_dir() { return gfx::default_shader_dir().parent_path() / "fonts" / "icones"; }

}  // namespace gui
