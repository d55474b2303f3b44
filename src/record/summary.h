#pragma once
// The summary picture of a recording (<stem>.png): a 2400 x 820 timeline of
// the sound, the gauge and musical moments, the scene changes, the events
// not followed, the tempo and two lines of statistics. The shapes are drawn
// here into a canvas; the texts are printed by ffmpeg's drawtext filter.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audio/tap.h"
#include "gfx/image.h"
#include "record/report.h"

namespace record {

struct PictureText {
  std::string colour;  // "0x8a8d94"
  std::string text;
  float x = 0.0f, y = 0.0f;
  std::uint32_t size = 16;
  bool mono = false;
};

struct Picture {
  static constexpr std::uint32_t kWidth = 2400, kHeight = 820;
  gfx::Image pixels{kWidth, kHeight};
  std::vector<PictureText> texts;
};

// A grey monospace text (row labels, the legend).
void push_text(Picture& p, float x, float y, std::uint32_t size, std::string text);

// Draws the shapes and collects the texts (no file is touched).
Picture draw_summary(const Journal& journal, const std::vector<audio::LevelFrame>& levels);

// The ffmpeg filter script for the texts of a picture: one drawtext per
// text, reading t<i>.txt of the working folder, joined by ",\n".
std::string filter_script(const std::vector<PictureText>& texts, const std::filesystem::path& sans,
                          const std::filesystem::path& mono);
// A path written for the filter syntax: backslashes become slashes, then
// "\", "'", ":" and "," are escaped.
std::string filter_path(const std::filesystem::path& p);

// Draws and writes <stem>.png; an error text when no picture was made.
std::optional<std::string> summary_picture(const std::filesystem::path& png, const Journal& journal,
                                           const std::vector<audio::LevelFrame>& levels,
                                           const std::filesystem::path& ffmpeg = {});

// The time label: whole minutes (not folded into hours), ":" and two-digit seconds.
std::string minutes_seconds(double seconds);

}  // namespace record
