#include "audio/engine_probe.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

#include "core/number_text.h"
#include "core/utf8.h"
#include "i18n/i18n.h"
#include "media/ffmpeg_path.h"
#include "platform/process.h"

namespace audio {

namespace {

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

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

std::optional<double> number(std::string_view s) {
  s = trim_ascii(s);
  if (s.empty()) return std::nullopt;
  return core::parse_decimal(s);
}

}  // namespace

std::optional<float> parse_duration(std::string_view line) {
  auto at = line.find("Duration:");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(at + 9);
  rest = rest.substr(0, rest.find(','));
  auto c1 = rest.find(':');
  if (c1 == std::string_view::npos) return std::nullopt;
  auto c2 = rest.find(':', c1 + 1);
  if (c2 == std::string_view::npos) return std::nullopt;
  auto h = number(rest.substr(0, c1));
  auto m = number(rest.substr(c1 + 1, c2 - c1 - 1));
  auto s = number(rest.substr(c2 + 1));
  if (!h || !m || !s) return std::nullopt;
  const float v = static_cast<float>(*h) * 3600.0f + static_cast<float>(*m) * 60.0f + static_cast<float>(*s);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

core::Result<double> read_probe(std::string_view err_output) {
  const auto lines = lines_of(err_output);
  bool sound = false;
  for (auto l : lines)
    if (l.find("Stream #") != std::string_view::npos && l.find("Audio:") != std::string_view::npos) sound = true;
  if (sound) {
    for (auto l : lines)
      if (auto d = parse_duration(l)) return static_cast<double>(*d);
    return 0.0;
  }
  // ffmpeg read the file and listed its streams, none of them sound: its
  // last lines are stream details, not a reason.
  for (auto l : lines)
    if (l.starts_with("Input #")) return core::err(std::string(i18n::tr("aucun son")));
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
  auto out = platform::run({media::ffmpeg_path().string(), "-hide_banner", "-nostdin", "-i", "file:" + abs.string()},
                           limit);
  if (!out) return core::err(std::string(i18n::tr("ffmpeg introuvable")));
  if (out->timed_out) return core::err(std::string(i18n::tr("délai dépassé")));
  return read_probe(core::utf8::sanitize(out->err));
}

}  // namespace audio
