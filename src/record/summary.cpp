/*
 * Turns a recording's journal and sound levels into one summary PNG. draw_summary paints the
 * graphs straight into the pixels but only queues the texts; summary_picture then writes the bare
 * picture and one small file per text into a temporary folder, where ffmpeg draws the texts with
 * the script from filter_script. A text's position in the list names its file, so the writing loop
 * and the script must walk the same list in the same order. When the ffmpeg run fails, the picture
 * without texts is delivered instead.
 */
#include "record/summary.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <system_error>

#include "core/num.h"
#include "i18n/i18n.h"
#include "record/text.h"
#include "live/live.h"
#include "platform/interface_fonts.h"
#include "platform/process.h"
#include "record/finalise.h"

namespace record {

namespace fs = std::filesystem;

namespace {

using Rgb = std::array<float, 3>;

constexpr Rgb kBackground{17, 18, 20};
constexpr Rgb kLine{44, 46, 52};
constexpr Rgb kBreak{80, 140, 255};
constexpr Rgb kRise{255, 150, 60};
constexpr Rgb kSilence{128, 128, 128};
constexpr Rgb kReference{230, 230, 230};
constexpr Rgb kGauge{90, 220, 120};
constexpr Rgb kAutoChange{255, 154, 31};
constexpr Rgb kManualChange{150, 150, 150};
constexpr Rgb kIgnored{255, 150, 60};
constexpr Rgb kTempo{120, 200, 255};

constexpr const char* kWhite = "0xe8e8e8";
constexpr const char* kGrey = "0x8a8d94";
constexpr const char* kNotice = "0xffb35c";
constexpr const char* kOrange = "0xff9a1f";

constexpr int kW = static_cast<int>(Picture::kWidth);
constexpr int kH = static_cast<int>(Picture::kHeight);

// Rounded to the nearest, halves away from zero, saturating (NaN gives 0).
int rnd(float v) { return core::sat_round<int>(v); }

// A blend rule p' = pw p + cw c per channel, clamped and truncated, as a
// table of the 256 results per channel (a long recording blends the same
// columns many times over); alpha stays 255.
struct Pen {
  std::array<std::array<std::uint8_t, 256>, 3> out;
  // With weights that add up to 1 this mixes pen and picture: the grid pen turns a background red
  // of 17 into 0.4 * 17 + 0.6 * 44 = 33.2, stored as 33.
  Pen(const Rgb& c, float pw, float cw) {
    for (std::size_t k = 0; k < 3; ++k)
      for (int p = 0; p < 256; ++p)
        out[k][static_cast<std::size_t>(p)] =
            core::sat_cast<std::uint8_t>(core::clamp_f(pw * static_cast<float>(p) + cw * c[k], 0.0f, 255.0f));
  }
};

// Points outside the picture are dropped, so callers need not clip. Each call mixes with what is
// already there: blending one pixel twice makes the colour stronger.
void blend(Picture& pic, int x, int y, const Pen& pen) {
  if (x < 0 || y < 0 || x >= kW || y >= kH) return;
  std::uint8_t* px = pic.pixels.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
  px[0] = pen.out[0][px[0]];
  px[1] = pen.out[1][px[1]];
  px[2] = pen.out[2][px[2]];
}
void set(Picture& pic, int x, int y, const Rgb& c) {
  if (x < 0 || y < 0 || x >= kW || y >= kH) return;
  std::uint8_t* px = pic.pixels.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
  for (std::size_t k = 0; k < 3; ++k) px[k] = core::sat_cast<std::uint8_t>(core::clamp_f(c[k], 0.0f, 255.0f));
}

// Takes as many steps as the longer side has pixels, so no gap appears: (0,0) to (10,4) gives 11
// points, each 1 right and 0.4 down from the last. The pixel below each point is blended too,
// which thickens the line.
void line(Picture& pic, float xa, float ya, float xb, float yb, const Pen& pen) {
  const float span = std::fmax(std::fabs(xb - xa), std::fabs(yb - ya));
  int n = core::sat_cast<int>(std::ceil(span));
  if (n < 1) n = 1;
  for (int k = 0; k <= n; ++k) {
    const float f = static_cast<float>(k) / static_cast<float>(n);
    const int px = rnd(xa + (xb - xa) * f);
    const int py = rnd(ya + (yb - ya) * f);
    blend(pic, px, py, pen);
    blend(pic, px, py + 1, pen);
  }
}

// Counts UTF-8 characters by passing over continuation bytes (10xxxxxx): "démo" has five bytes and
// gives 4. The label widths below are estimated from it.
std::size_t chars(std::string_view s) {
  std::size_t n = 0;
  for (const char ch : s)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  return n;
}

void add(Picture& p, const char* colour, std::string text, float x, float y, std::uint32_t size, bool mono) {
  p.texts.push_back(PictureText{colour, std::move(text), x, y, size, mono});
}

std::string one_decimal(float v) { return fmt::format("{:.1f}", v); }

}  // namespace

// Cuts off the fraction: 125.9 gives 2:05. fmax turns a negative or NaN time into 0:00.
std::string minutes_seconds(double seconds) {
  const auto s = core::sat_cast<std::uint64_t>(std::fmax(seconds, 0.0));
  return fmt::format("{}:{:02}", s / 60, s % 60);
}

void push_text(Picture& p, float x, float y, std::uint32_t size, std::string text) {
  add(p, kGrey, std::move(text), x, y, size, true);
}

// Paints in layers, so the order of the sections is part of the look: change lines cross the sound
// and gauge rows painted before them. Time runs from x 90 to 2360 in each row.
Picture draw_summary(const Journal& j, const std::vector<audio::LevelFrame>& levels) {
  Picture pic;
  for (std::size_t i = 0; i < pic.pixels.rgba.size(); i += 4) {
    pic.pixels.rgba[i] = 0x11;
    pic.pixels.rgba[i + 1] = 0x12;
    pic.pixels.rgba[i + 2] = 0x14;
    pic.pixels.rgba[i + 3] = 255;
  }
  // At least 1 second, so a zero, negative or non-finite length cannot upset the divisions by D.
  const float D = std::fmax(std::isfinite(j.duree) ? j.duree : 0.0f, 1.0f);
  // With D = 100, t = 50 lands on 90 + 2270 / 2 = 1225; times outside 0 to D stick to the nearer
  // edge.
  auto X = [&](float t) { return 90.0f + 2270.0f * core::clamp_f(t / D, 0.0f, 1.0f); };

  // Title, settings and the settings-changed notice.
  add(pic, kWhite, j.debut + " · " + j.source_affichee + " · " + minutes_seconds(std::trunc(D)), 90, 18, 30, false);
  add(pic, kGrey, j.reglages_affiches, 90, 60, 20, false);
  if (j.reglages.size() > 1)
    add(pic, kNotice,
        i18n::tr_args("réglages modifiés {n} fois pendant l'enregistrement", {{"n", j.reglages.size() - 1}}), 1940,
        60, 18, false);

  // Time axis.
  const Pen grid(kLine, 0.4f, 0.6f);
  float S = 600.0f;
  // Takes the first step that gives at most 30 intervals: for D = 200, 5 s would give 40 and 10 s
  // gives 20, so 10 is kept. Beyond 9000 s none fits and 600 stays.
  for (const float s : {5.0f, 10.0f, 15.0f, 30.0f, 60.0f, 120.0f, 300.0f})
    if (D / s <= 30.0f) {
      S = s;
      break;
    }
  for (int k = 0;; ++k) {
    const float s = S * static_cast<float>(k);
    if (k > 0 && s > D) break;
    const float x = X(s);
    if (rnd(x) < kW)
      for (int y = 110; y <= 719; ++y) blend(pic, rnd(x), y, grid);
    push_text(pic, x - 16.0f, 728.0f, 16, minutes_seconds(s));
  }

  // Row labels and separators.
  const std::pair<const char*, int> rows[] = {{"son", 114}, {"jauge", 274}, {"scènes", 434}, {"tempo", 604}};
  const int separators[] = {250, 420, 560, 720};
  for (int r = 0; r < 4; ++r) {
    push_text(pic, 12.0f, static_cast<float>(rows[r].second), 16, tr_text(rows[r].first));
    for (int x = 90; x <= 2359; ++x) set(pic, x, separators[r], kLine);
  }

  // Sound.
  const std::size_t N = levels.size();
  float P = 1e-6f;
  for (const auto& l : levels)
    if (!std::isnan(l.total)) P = std::fmax(P, l.total);
  for (int c = 90; c <= 2359; ++c) {
    // Levels per column, at one level every 0.02 s: D = 227 gives 5, so column 90 covers levels 0
    // to 4 and column 91 levels 5 to 9.
    const double per = static_cast<double>(D) / 0.02 / 2270.0;
    const auto i0 = core::sat_cast<std::size_t>(std::floor(static_cast<double>(c - 90) * per));
    if (i0 >= N) break;
    const auto i1 = core::sat_cast<std::size_t>(std::floor(static_cast<double>(c - 89) * per));
    // Short recordings have less than one level per column; i0 + 1 makes neighbouring columns
    // repeat a level instead of staying empty.
    const std::size_t end = std::min(std::max(i1, i0 + 1), N);
    float peak = 0.0f, L = 0.0f, M = 0.0f, Hs = 0.0f;
    for (std::size_t i = i0; i < end; ++i) {
      if (!std::isnan(levels[i].total)) peak = std::fmax(peak, levels[i].total);
      L += levels[i].low;
      M += levels[i].mid;
      Hs += levels[i].high;
    }
    // Half the bar's height around y 180. The exponent lowers quiet passages: half the peak gives
    // 66 * 0.5^1.4, about 25 pixels instead of 33. The 0.5 minimum leaves a one-pixel line in
    // silence.
    const float h = std::fmax(66.0f * std::pow(peak / P, 1.4f), 0.5f);
    // Dividing by the sum leaves loudness to the bar's height and makes the colour show only the
    // balance of the bands: pure low gives 255, 60, 46 and pure high 120, 200, 255. With nothing
    // in the three bands the colour is black.
    const float T = std::fmax(L + M + Hs, 1e-6f);
    const float l = L / T, m = M / T, k = Hs / T;
    const Rgb colour{core::clamp_f(255 * l + 212 * m + 120 * k, 0, 255), core::clamp_f(60 * l + 255 * m + 200 * k, 0, 255),
                     core::clamp_f(46 * l + 58 * m + 255 * k, 0, 255)};
    for (int y = core::sat_cast<int>(180.0f - h); y < core::sat_cast<int>(180.0f + h); ++y) set(pic, c, y, colour);
  }

  // Gauge: moments, reference level, gauge.
  auto gauge_y = [](float v) { return 420.0f - 144.0f * core::clamp_f(v / 18.0f, 0.0f, 1.0f); };
  const Pen moments[] = {Pen(kBreak, 0.78f, 0.22f), Pen(kRise, 0.78f, 0.22f), Pen(kSilence, 0.75f, 0.25f)};
  const Pen reference(kReference, 0.45f, 0.55f), gauge(kGauge, 0.05f, 0.95f);
  // Each segment joins two neighbouring measures. Written as i + 1 < size because size - 1 would
  // wrap around on an empty list.
  for (std::size_t i = 0; i + 1 < j.mesures.size(); ++i) {
    const Frame& a = j.mesures[i];
    const Frame& b = j.mesures[i + 1];
    const float x0 = X(a.t), x1 = X(b.t);
    if (a.moment >= 1 && a.moment <= 3) {
      const Pen& pen = moments[a.moment - 1];
      for (int x = rnd(x0); x < rnd(x1 + 1.0f); ++x)
        for (int y = 270; y <= 419; ++y) blend(pic, x, y, pen);
    }
    line(pic, x0, gauge_y(a.repere), x1, gauge_y(b.repere), reference);
    line(pic, x0, gauge_y(a.jauge), x1, gauge_y(b.jauge), gauge);
  }
  push_text(pic, 1460.0f, 784.0f, 15,
            std::string(i18n::tr("jauge — vert : agitation · blanc : repère · bleu : break · orange : montée · gris : silence")));

  // Scene changes in four lanes.
  const float lane_offset[] = {0.0f, 22.0f, 44.0f, 66.0f};
  // The x where each lane's last label ends; minus infinity marks a lane as free from the start.
  float lane_end[] = {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  const Pen change_line[] = {Pen(kAutoChange, 0.1f, 0.9f), Pen(kManualChange, 0.1f, 0.9f)};
  const Pen change_tick[] = {Pen(kAutoChange, 0.5f, 0.5f), Pen(kManualChange, 0.5f, 0.5f)};
  for (const Change& ch : j.changements) {
    const float x = X(ch.t);
    const bool manual = ch.raison == "manuel";
    for (int y = 110; y <= 429; ++y) {
      blend(pic, rnd(x), y, change_line[manual]);
      blend(pic, rnd(x + 1.0f), y, change_line[manual]);
    }
    std::string label(live::reason_label(ch.raison));
    if (!ch.scene.empty()) label += " · " + ch.scene;
    // The font is not measured; 8.5 pixels per character is an estimate. Ten characters at x = 500
    // occupy their lane up to 500 + 85 + 10 = 595.
    const float width = 8.5f * static_cast<float>(chars(label));
    // The first free lane wins; when all four are taken, lane 3 is used and its labels may
    // overlap. The test relies on changes being in time order.
    int lane = 3;
    for (int l = 0; l < 4; ++l)
      if (lane_end[l] < x) {
        lane = l;
        break;
      }
    lane_end[lane] = x + width + 10.0f;
    for (int y = 430; y <= 441 + static_cast<int>(lane_offset[lane]); ++y) blend(pic, rnd(x), y, change_tick[manual]);
    add(pic, manual ? kGrey : kOrange, std::move(label), x + 4.0f, 436.0f + lane_offset[lane], 16, false);
  }

  // Events not followed.
  float event_end = -std::numeric_limits<float>::infinity();
  const Pen dash(kIgnored, 0.45f, 0.55f);
  for (const Ignored& e : j.non_suivies) {
    const float x = X(e.t);
    if (rnd(x) < kW)
      for (int y = 270; y <= 419; ++y)
        if (y % 8 < 4) blend(pic, rnd(x), y, dash);
    // These texts share a single row, so one that would run into the previous is left out and only
    // its dashes stay: 20 characters at x = 500 block the row up to 648.
    if (x > event_end) {
      std::string text = std::string(live::reason_label(e.rupture)) + " : " + std::string(live::reason_label(e.raison));
      event_end = x + 7.0f * static_cast<float>(chars(text)) + 8.0f;
      add(pic, kNotice, std::move(text), x + 3.0f, 534.0f, 13, false);
    }
  }

  // Tempo.
  auto tempo_y = [](float b) { return 720.0f - 114.0f * core::clamp_f((b - 60.0f) / 140.0f, 0.0f, 1.0f); };
  const Pen tempo_grid(kLine, 0.5f, 0.5f);
  for (const float b : {80.0f, 120.0f, 160.0f}) {
    const int y = rnd(tempo_y(b));
    for (int x = 90; x <= 2359; ++x) blend(pic, x, y, tempo_grid);
    add(pic, kGrey, fmt::format("{:.0f}", b), 50.0f, tempo_y(b) - 8.0f, 13, true);
  }
  const Pen sure(kTempo, 0.05f, 0.95f), unsure(kTempo, 0.5f, 0.5f);
  for (std::size_t i = 0; i + 1 < j.mesures.size(); ++i) {
    const Frame& a = j.mesures[i];
    const Frame& b = j.mesures[i + 1];
    if (!a.bpm || !b.bpm) continue;
    // Dropping every second unreliable segment draws an uncertain tempo as a dashed line.
    if (!a.tempo_fiable && i % 2 != 0) continue;
    line(pic, X(a.t), tempo_y(*a.bpm), X(b.t), tempo_y(*b.bpm), a.tempo_fiable ? sure : unsure);
  }

  // Statistics.
  const std::size_t n = j.changements.size();
  std::string stats = n == 1 ? std::string(i18n::tr("1 changement")) : i18n::tr_args("{n} changements", {{"n", n}});
  // Gaps need two changes, which also keeps the divisor n - 1 above zero. Changes at 4, 10 and 13
  // s give gaps of 6 and 3: mean 4.5, shortest 3, longest 6.
  if (n >= 2) {
    float sum = 0.0f, lo = std::numeric_limits<float>::infinity(), hi = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 1; i < n; ++i) {
      const float g = j.changements[i].t - j.changements[i - 1].t;
      sum += g;
      lo = std::fmin(lo, g);
      hi = std::fmax(hi, g);
    }
    stats += " · " + i18n::tr_args("écart moyen {moyen} s · plus court {min} s · plus long {max} s",
                                   {{"moyen", one_decimal(sum / static_cast<float>(n - 1))},
                                    {"min", one_decimal(lo)},
                                    {"max", one_decimal(hi)}});
  }
  const std::size_t m = j.non_suivies.size();
  if (m == 1) stats += " · " + std::string(i18n::tr("1 rupture non suivie"));
  else if (m > 1) stats += " · " + i18n::tr_args("{n} ruptures non suivies", {{"n", m}});
  add(pic, kWhite, std::move(stats), 90, 750, 22, false);

  // Reasons with their counts, in order of first appearance.
  std::vector<std::pair<std::string, std::size_t>> reasons;
  for (const Change& ch : j.changements) {
    auto it = std::find_if(reasons.begin(), reasons.end(), [&](const auto& r) { return r.first == ch.raison; });
    if (it == reasons.end()) reasons.emplace_back(ch.raison, 1);
    else ++it->second;
  }
  std::string why;
  for (const auto& [r, count] : reasons) {
    if (!why.empty()) why += " · ";
    why += std::string(live::reason_label(r)) + " " + std::to_string(count);
  }
  add(pic, kGrey, std::move(why), 90, 782, 18, false);
  return pic;
}

namespace {
std::string escape_chars(std::string_view s, std::string_view special) {
  std::string out;
  for (const char c : s) {
    if (special.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}
}  // namespace

// For example a:b becomes a\:b at the first pass and a\\:b at the second, which escapes the added
// backslash but not the colon. A space ends up behind three backslashes.
std::string filter_path(const fs::path& p) {
  std::string s = p.string();
  std::replace(s.begin(), s.end(), '\\', '/');
  // Two levels: the option value (":" ends it), then the filter graph
  // (",", ";" and brackets end a filter); quotes and backslashes are
  // special at both, white space is trimmed at both.
  return escape_chars(escape_chars(s, "\\':, "), "\\'[],;= ");
}

// Builds one drawtext filter per text, chained by commas. The words come from the text's own file,
// so they need no escaping, and expansion=none keeps a % in them literal.
std::string filter_script(const std::vector<PictureText>& texts, const fs::path& sans, const fs::path& mono) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const PictureText& t = texts[i];
    if (i > 0) out += ",\n";
    out += fmt::format("drawtext=fontfile={}:textfile=t{}.txt:expansion=none:x={}:y={}:fontsize={}:fontcolor={}",
                       filter_path(t.mono ? mono : sans), i, rnd(t.x), rnd(t.y), t.size, t.colour);
  }
  return out;
}

std::optional<std::string> summary_picture(const fs::path& png, const Journal& journal,
                                           const std::vector<audio::LevelFrame>& levels, const fs::path& ffmpeg) {
  const Picture pic = draw_summary(journal, levels);
  fs::path tmp = png;
  tmp.replace_extension("tmp");
  std::error_code ec;
  fs::create_directories(tmp, ec);
  if (auto st = gfx::write_png(tmp / "base.png", pic.pixels); !st) return st.error();
  auto write_text = [](const fs::path& p, std::string_view bytes) -> std::optional<std::string> {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes the stream, so a disk that fills up at the last moment is
    // noticed too.
    f.close();
    if (!f) return i18n::tr_args("écriture impossible : {f}", {{"f", p.filename().string()}});
    return std::nullopt;
  };
  for (std::size_t i = 0; i < pic.texts.size(); ++i)
    if (auto e = write_text(tmp / fmt::format("t{}.txt", i), pic.texts[i].text)) return e;
  static const fs::path sans =
      platform::font_file("DejaVu Sans", "Book").value_or("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  static const fs::path mono = platform::font_file("DejaVu Sans Mono", "Book")
                                   .value_or("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
  if (auto e = write_text(tmp / "textes.txt", filter_script(pic.texts, sans, mono))) return e;

  // Run inside the folder, so the text files are named without a path and
  // a recordings folder with quotes or colons in its name cannot break the
  // filter syntax.
  platform::SpawnOptions opt;
  opt.argv = {ffmpeg_or_default(ffmpeg).string(), "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i",
              "file:base.png", "-filter_script:v", "textes.txt", "-frames:v", "1", ffmpeg_file(png)};
  opt.cwd = tmp;
  auto run = platform::run(opt, std::chrono::seconds(120));
  // Covers a process that did not start, ran past 120 seconds or reported failure; the copy then
  // replaces whatever the run left at `png`.
  if (!run || run->timed_out || run->exit_code != 0) {
    spdlog::warn("enregistrement : textes de l'image de synthèse impossibles ({})",
                 run ? run->err : run.error());
    fs::copy_file(tmp / "base.png", png, fs::copy_options::overwrite_existing, ec);
  }
  fs::remove_all(tmp, ec);
  // Judged by the file itself, since the removal has overwritten the error code of a failed copy.
  if (!fs::is_regular_file(png, ec)) return std::string(i18n::tr("l'image de synthèse n'a pas pu être écrite"));
  return std::nullopt;
}

}  // namespace record
