/*
 * Judges a music file by running ffmpeg on it with no output named and reading what it prints.
 * probe_file runs the process within the time limit and passes the sanitized error text to
 * read_probe, which works on text alone. A failure comes back as a short reason, either translated
 * or cut from ffmpeg's own words.
 */
#include "audio/engine_probe.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

#include "core/number_text.h"
#include "core/utf8.h"
#include "i18n/i18n.h"
#include "media/duration.h"
#include "media/ffmpeg_path.h"
#include "platform/process.h"

namespace audio {

namespace {

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A carriage return splits too, so CRLF yields an extra empty line; the views point into `text`,
// which must outlive them.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto nl = text.find_first_of("\n\r");
    out.push_back(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}


}  // namespace

core::Result<double> read_probe(std::string_view err_output) {
  const auto lines = lines_of(err_output);
  bool sound = false;
  for (auto l : lines)
    if (l.find("Stream #") != std::string_view::npos && l.find("Audio:") != std::string_view::npos) sound = true;
  if (sound) {
    for (auto l : lines)
      if (auto d = media::parse_duration(l)) return static_cast<double>(*d);
    return 0.0;
  }
  // ffmpeg read the file and listed its streams, none of them sound: its
  // last lines are stream details, not a reason.
  for (auto l : lines)
    if (l.starts_with("Input #")) return core::err(std::string(i18n::tr("aucun son")));
  // The search runs from the end: "x.mp3: Invalid data" gives "Invalid data". A line with nothing
  // after its last ": " stops the search and the generic reason is used.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    std::string_view l = *it;
    if (trim_ascii(l).empty() || core::trim_unicode(l).empty()) continue;
    if (l.find("At least one output file") != std::string_view::npos) continue;
    auto sep = l.rfind(": ");
    std::string_view m = sep == std::string_view::npos ? l : l.substr(sep + 2);
    m = core::trim_unicode(m);
    if (m.empty()) break;
    return core::err(std::string(m));
  }
  return core::err(std::string(i18n::tr("aucun son")));
}

core::Result<double> probe_file(const std::filesystem::path& file, std::chrono::milliseconds limit) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(file, ec);
  if (ec) abs = file;
  // The exit code is not consulted, because ffmpeg reports failure whenever no output is named.
  auto out = platform::run({media::ffmpeg_path().string(), "-hide_banner", "-nostdin", "-i", "file:" + abs.string()},
                           limit);
  if (!out) return core::err(std::string(i18n::tr("ffmpeg introuvable")));
  if (out->timed_out) return core::err(std::string(i18n::tr("délai dépassé")));
  return read_probe(core::utf8::sanitize(out->err));
}

}  // namespace audio
