/*
 * Finds the font files for the interface by trying a fixed Debian path first, then fontconfig, and
 * collects them in ordered lists per role.
 */
#include "platform/interface_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <optional>
#include <string>

namespace platform {

namespace {

// The file fontconfig holds for exactly this family and style (no
// substitution: a match of another family is not the font asked for).
std::optional<std::filesystem::path> fontconfig_file(const char* family, const char* style) {
  if (!FcInit()) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return std::nullopt;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_FAMILY, FC_STYLE, nullptr);
  FcFontSet* set = objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  std::optional<std::filesystem::path> out;
  if (set) {
    for (int i = 0; i < set->nfont && !out; ++i) {
      FcChar8* file = nullptr;
      // The string belongs to the font set, so it is copied into a path before the set is
      // destroyed. The loop stops at the first entry that has a file.
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
        out = std::filesystem::path(reinterpret_cast<const char*>(file));
    }
    FcFontSetDestroy(set);
  }
  if (objects) FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return out;
}

void add(std::vector<std::filesystem::path>& list, std::filesystem::path p) {
  // Two fonts can resolve to one file; keeping the first occurrence preserves the order of
  // preference.
  if (p.empty() || std::find(list.begin(), list.end(), p) != list.end()) return;
  list.push_back(std::move(p));
}

void add(std::vector<std::filesystem::path>& list, const char* debian_path, const char* family, const char* style) {
  const std::filesystem::path d(debian_path);
  std::error_code ec;
  // The error_code overload turns an unreadable path into false instead of an exception.
  if (std::filesystem::is_regular_file(d, ec)) {
    add(list, d);
    return;
  }
  // When fontconfig has no match either, the fixed path is added although no regular file was
  // found there, so the list still names a candidate.
  if (auto f = fontconfig_file(family, style)) add(list, *f);
  else add(list, d);
}

}  // namespace

std::optional<std::filesystem::path> font_file(const char* family, const char* style) {
  return fontconfig_file(family, style);
}

InterfaceFontFiles interface_font_files() {
  InterfaceFontFiles f;
  // Order matters in ui: Inter comes first and DejaVu Sans follows it. "Book" is the style name
  // DejaVu gives its regular weight.
  add(f.ui, "/usr/share/fonts/opentype/inter/Inter-Regular.otf", "Inter", "Regular");
  add(f.ui, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans", "Book");
  add(f.semi, "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf", "Inter", "SemiBold");
  add(f.mono, "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "DejaVu Sans Mono", "Book");
  return f;
}

}  // namespace platform
