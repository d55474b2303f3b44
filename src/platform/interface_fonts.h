#pragma once
// The interface's font files: for each of its three faces (the proportional
// text face, its semi-bold, the monospace face) the files to try, best
// first. On Linux these are open fonts from Debian packages (Inter from
// fonts-inter, DejaVu from fonts-dejavu-core), at their Debian paths, then
// wherever fontconfig finds the same family and style. A list may name files
// that do not exist: the font book skips what it cannot read.
#include <filesystem>
#include <optional>
#include <vector>

namespace platform {

struct InterfaceFontFiles {
  std::vector<std::filesystem::path> ui;    // proportional, regular weight
  std::vector<std::filesystem::path> semi;  // proportional, semi-bold
  std::vector<std::filesystem::path> mono;  // monospace
};

InterfaceFontFiles interface_font_files();

// The file fontconfig holds for exactly this family and style ("DejaVu
// Sans", "Book"), none when it has none.
std::optional<std::filesystem::path> font_file(const char* family, const char* style);

}  // namespace platform
