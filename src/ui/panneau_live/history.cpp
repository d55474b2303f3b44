/*
 * Paints a wave's recent samples as bars and its scene changes as marks, on a time axis that ends
 * at the wave's current time. level_history maps times to x, takes one reference level for the
 * whole pass, then gets each bar's height and colour from the helpers. The marks come after the
 * bars so that they lie on top, and the same loop finds the one under the pointer. Times and
 * levels that are not finite are skipped or read as 0.
 */
#include "ui/panneau_live/history.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/painter.h"
#include "i18n/i18n.h"
#include "live/live.h"
#include "ui/elements/look.h"
#include "wave/wave.h"

namespace ui::panneau_live {

namespace {

namespace el = ui::elements;

// With h 400 wide, a sample 5 s old sits 5 / 20 of the width, 100 points, left of the right edge.
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

// x of a time on the history: `now` at the right edge, 20 s earlier at the left.
float history_x(gui::Rect h, float now, float t) { return h.x1 - h.width() * (now - t) / kHistorySeconds; }

}  // namespace

float history_reference(const wave::Wave& w) {
  // A NaN peak fails this test too and falls through to the samples.
  if (w.history_peak > 0.0f) return w.history_peak;
  float top = 0.05f;
  for (const wave::HistoryEntry& e : w.history)
    if (std::isfinite(e.total)) top = std::max(top, e.total);
  return top;
}

gui::Colour band_colour(float low, float mid, float high) {
  low = std::max(finite_or_zero(low), 0.0f);
  mid = std::max(finite_or_zero(mid), 0.0f);
  high = std::max(finite_or_zero(high), 0.0f);
  float sum = low + mid + high;
  if (!std::isfinite(sum)) return el::kAccent;  // every share huge: the middle colour
  if (sum < 1e-6f) sum = 1e-6f;
  // Shares of the sum: 1, 1 and 2 give 0.25, 0.25 and 0.5. Three zeros give shares of 0, hence
  // black.
  const float a = low / sum, b = mid / sum, c = high / sum;
  constexpr gui::Colour kBass = el::kRed, kMid = el::kAccent, kHigh{255, 214, 90};
  return gui::Colour(channel(a * kBass.r + b * kMid.r + c * kHigh.r), channel(a * kBass.g + b * kMid.g + c * kHigh.g),
                     channel(a * kBass.b + b * kMid.b + c * kHigh.b));
}

float bar_half_height(float level, float reference) {
  // A reference of 0 can make this NaN, which clamp lets through, so the next line tests it again.
  const float ratio = std::clamp(finite_or_zero(level) / reference, 0.0f, 1.0f);
  return std::max(0.5f, 20.0f * std::pow(std::isfinite(ratio) ? ratio : 0.0f, 1.4f));
}

void level_history(gui::Ui& ui, gui::Rect h, const wave::Wave& w, const gui::Response& strip,
                   std::string& tooltip) {
  gui::Painter p = ui.painter();
  const float now = w.now;
  if (!std::isfinite(now)) return;
  const float centre = h.cy();
  const float reference = history_reference(w);
  // 20 s of 20 ms samples make 1000 bars, so each gets a thousandth of the width.
  const float width = std::max(1.0f, h.width() / 1000.0f);
  for (const wave::HistoryEntry& e : w.history) {
    const float x = history_x(h, now, e.time);
    // Written as a negation so that a NaN x is skipped as well.
    if (!(x >= h.x0) || !std::isfinite(x)) continue;
    const float half = bar_half_height(e.total, reference);
    p.line({x, centre - half}, {x, centre + half}, gui::Stroke{width, band_colour(e.low, e.mid, e.high)});
  }
  const float pointer = ui.input().pointer().x;
  // Null means no mark is near; a mark without a reason gives an empty string and still sets the
  // tooltip.
  const char* under = nullptr;
  for (const wave::ChangeEntry& c : w.changes) {
    const float x = history_x(h, now, c.time);
    if (!(x >= h.x0 && x <= h.x1 + 1.0f)) continue;
    const bool manual = std::strcmp(c.reason ? c.reason : "", "manuel") == 0;
    const gui::Colour colour = manual ? el::kHint : el::kAccent;
    p.line({x, h.y0}, {x, h.y1}, gui::Stroke{1.5f, colour});
    p.triangle_filled({x - 4.0f, h.y0}, {x + 4.0f, h.y0}, {x, h.y0 + 6.0f}, colour);
    if (strip.hovered && std::fabs(pointer - x) < 5.0f) under = c.reason ? c.reason : "";
  }
  if (!under) return;
  if (std::strcmp(under, "manuel") == 0)
    tooltip = i18n::tr("changement de scène à la main");
  else
    tooltip = i18n::tr_args("changement de scène : {raison}", {{"raison", std::string(live::reason_label(under))}});
}

}  // namespace ui::panneau_live
