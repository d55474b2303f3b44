/*
 * Makes the square test fonts by running a Python script, and saves or samples the pictures drawn
 * with them. Font paths are kept in a map shared by the whole process, so each family costs one
 * successful script run.
 */
#include "test_font.h"

#include <map>
#include <mutex>
#include <stdexcept>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace texte_testing {

namespace fs = std::filesystem;

const fs::path& square_font(const std::string& family) {
  static std::mutex m;
  static testing_support::TempDir* dir = new testing_support::TempDir();  // lives to the end
  static std::map<std::string, fs::path> made;
  // Held while the script runs, so two threads asking for one family do not both make it.
  std::lock_guard l(m);
  if (auto it = made.find(family); it != made.end()) return it->second;
  const fs::path out = *dir / (std::to_string(made.size()) + ".ttf");
  const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  auto r = platform::run({python, KELVARO_TEXTE_TESTS "/make_test_font.py", out.string(), family},
                         std::chrono::seconds(60));
  if (!r.ok() || r->exit_code != 0 || !fs::exists(out))
    throw std::runtime_error("the test font could not be made: " + (r.ok() ? r->err : r.error()));
  // Reached only on success, so a failed family is tried again next time. Later inserts do not
  // move map entries, which keeps the returned reference valid.
  return made.emplace(family, out).first->second;
}

void save_png(const texte::TextImage& p, const std::string& name) {
  // The worst cases (4096 x 4096) would take seconds to compress.
  if (std::size_t(p.width) * p.height > (std::size_t(1) << 21)) return;
  std::error_code ec;
  const fs::path dir = KELVARO_TEXTE_PICTURES;
  fs::create_directories(dir, ec);
  const std::string path = (dir / (name + ".png")).string();
  stbi_write_png(path.c_str(), static_cast<int>(p.width), static_cast<int>(p.height), 4, p.pixels.data(),
                 static_cast<int>(p.width * 4));
}

std::uint32_t pixel(const texte::TextImage& p, std::uint32_t x, std::uint32_t y) {
  // Outside the picture a marker value comes back instead of a read past the pixels.
  if (x >= p.width || y >= p.height) return 0xdeadbeef;
  const std::uint8_t* px = p.pixels.data() + (std::size_t(y) * p.width + x) * 4;
  return (std::uint32_t(px[0]) << 24) | (std::uint32_t(px[1]) << 16) | (std::uint32_t(px[2]) << 8) | px[3];
}

}  // namespace texte_testing
