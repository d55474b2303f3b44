#include "gui/painter.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "gui/kept_paint.h"
#include "gui/rounded.h"

namespace gui {

namespace {

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool finite(const Rect& r) {
  return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}
ImVec2 v(Point p) { return ImVec2(p.x, p.y); }

// std::fmax and std::fmin (a NaN loses to a number) without the library
// call the compiler makes of them: the painter takes them for every shape.
float larger(float a, float b) { return b != b || a > b ? a : b; }
float smaller(float a, float b) { return b != b || a < b ? a : b; }

// One corner radius for the GUI's rectangles (it rounds all chosen corners
// alike): the largest given, on the corners that have one, at most half the
// rectangle's smaller side. The corner set is the same for every rectangle.
struct CornerSet {
  float radius = 0.0f;  // before the rectangle's limit
  ImDrawFlags flags = ImDrawFlags_RoundCornersNone;

  explicit CornerSet(const Rounding& r) {
    const float largest = larger(larger(r.nw, r.ne), larger(r.sw, r.se));
    if (!std::isfinite(largest) || largest <= 0.0f) return;
    radius = largest;
    flags = 0;
    if (r.nw > 0.0f) flags |= ImDrawFlags_RoundCornersTopLeft;
    if (r.ne > 0.0f) flags |= ImDrawFlags_RoundCornersTopRight;
    if (r.sw > 0.0f) flags |= ImDrawFlags_RoundCornersBottomLeft;
    if (r.se > 0.0f) flags |= ImDrawFlags_RoundCornersBottomRight;
  }
  float of(const Rect& rect) const {
    if (flags == ImDrawFlags_RoundCornersNone) return 0.0f;
    return smaller(radius, smaller(std::fabs(rect.width()), std::fabs(rect.height())) * 0.5f);
  }
};

std::pair<float, ImDrawFlags> corners(const Rounding& r, const Rect& rect) {
  const CornerSet c(r);
  return {c.of(rect), c.flags};
}

// Decodes one UTF-8 sequence: its code point (U+FFFD when invalid) and length.
std::pair<std::uint32_t, std::size_t> next_code(std::string_view s, std::size_t i) {
  unsigned int c = 0;
  const int n = ImTextCharFromUtf8(&c, s.data() + i, s.data() + s.size());
  return {c, n > 0 ? static_cast<std::size_t>(n) : 1};
}

}  // namespace

bool Painter::recording() const { return ui_ && ui_->record().enabled(); }

void Painter::record(ShapeRecord s) {
  if (!ui_ || !ui_->record().enabled()) return;
  if (clips_ > 0 && list_) {
    const ImVec2 a = list_->GetClipRectMin(), b = list_->GetClipRectMax();
    s.clip = Rect{a.x, a.y, b.x, b.y};
  }
  ui_->record().shape(std::move(s));
}

void Painter::push_clip(Rect r) {
  if (!list_) return;
  if (!finite(r)) r = Rect{0.0f, 0.0f, 0.0f, 0.0f};
  list_->PushClipRect(v({r.x0, r.y0}), v({std::fmax(r.x0, r.x1), std::fmax(r.y0, r.y1)}), true);
  ++clips_;
}

void Painter::pop_clip() {
  if (!list_ || clips_ == 0) return;
  list_->PopClipRect();
  --clips_;
}

void Painter::rect_filled(Rect r, Colour c, Rounding round) { rects_filled({&r, 1}, c, round); }

void Painter::rect_stroke(Rect r, Stroke s, Rounding round, bool inside) { rects_stroke({&r, 1}, s, round, inside); }

void Painter::rects_filled(std::span<const Rect> rects, Colour c, Rounding round) {
  if (!list_ || c.a == 0) return;
  const ImU32 col = c.packed();
  const bool rec = recording();
  // Handed on a buffer at a time.
  const CornerSet corners(round);
  rounded::Box run[64];
  std::size_t n = 0;
  auto flush = [&] {
    if (n > 0) rounded::fill_each(*list_, {run, n}, col, corners.flags);
    n = 0;
  };
  for (const Rect& r : rects) {
    if (!finite(r)) continue;
    const float radius = corners.of(r);
    if (n == std::size(run)) flush();
    run[n++] = {r.x0, r.y0, r.x1, r.y1, radius};
    if (rec) record({ShapeRecord::Kind::RectFilled, {{r.x0, r.y0}, {r.x1, r.y1}}, c, 0.0f, radius, 0.0f, false, {}, r});
  }
  flush();
}

void Painter::rects_stroke(std::span<const Rect> rects, Stroke s, Rounding round, bool inside) {
  if (!list_ || s.colour.a == 0 || !(s.width > 0.0f)) return;
  const ImU32 col = s.colour.packed();
  const bool rec = recording();
  const CornerSet corners(round);
  rounded::Box run[64];
  std::size_t n = 0;
  auto flush = [&] {
    if (n > 0) rounded::stroke_each(*list_, {run, n}, col, corners.flags, s.width);
    n = 0;
  };
  for (const Rect& r : rects) {
    if (!finite(r)) continue;
    // `d` is where the outline's centre runs (recorded). The GUI's rectangle
    // outline runs half a pixel inside the corners it is given, so an inside
    // one is given `d` grown by that half pixel: a stroke of width w covers
    // the w pixels inside the edge (a 1-pixel one the edge's own column, not
    // half of it and half of the next at half strength).
    Rect d = r, g = r;
    if (inside) {
      const float h = s.width * 0.5f;
      d = {r.x0 + h, r.y0 + h, r.x1 - h, r.y1 - h};
      g = {d.x0 - 0.5f, d.y0 - 0.5f, d.x1 + 0.5f, d.y1 + 0.5f};
    }
    const float radius = corners.of(d);
    if (n == std::size(run)) flush();
    run[n++] = {g.x0, g.y0, g.x1, g.y1, radius};
    if (rec) record({ShapeRecord::Kind::Rect, {{d.x0, d.y0}, {d.x1, d.y1}}, s.colour, s.width, radius, 0.0f, false, {}, r});
  }
  flush();
}

void Painter::circle_filled(Point c, float radius, Colour colour) {
  if (!list_ || !finite(c) || !(radius > 0.0f) || !std::isfinite(radius) || colour.a == 0) return;
  list_->AddCircleFilled(v(c), radius, colour.packed(), 0);
  if (recording()) record({ShapeRecord::Kind::CircleFilled, {c}, colour, 0.0f, radius, 0.0f, false, {},
          {c.x - radius, c.y - radius, c.x + radius, c.y + radius}});
}

void Painter::circle_stroke(Point c, float radius, Stroke s) {
  if (!list_ || !finite(c) || !(radius > 0.0f) || !std::isfinite(radius) || s.colour.a == 0) return;
  list_->AddCircle(v(c), radius, s.colour.packed(), 0, s.width);
  if (recording()) record({ShapeRecord::Kind::Circle, {c}, s.colour, s.width, radius, 0.0f, false, {},
          {c.x - radius, c.y - radius, c.x + radius, c.y + radius}});
}

void Painter::polyline(std::span<const Point> points, Stroke s, bool closed) {
  if (!list_ || points.size() < 2 || s.colour.a == 0 || !(s.width > 0.0f)) return;
  std::vector<ImVec2> pts;
  pts.reserve(points.size());
  for (Point p : points) {
    if (!finite(p)) return;
    pts.push_back(v(p));
  }
  list_->AddPolyline(pts.data(), static_cast<int>(pts.size()), s.colour.packed(),
                     closed ? ImDrawFlags_Closed : ImDrawFlags_None, s.width);
  if (recording()) record({ShapeRecord::Kind::Polyline, {points.begin(), points.end()}, s.colour, s.width, 0.0f, 0.0f, closed, {}, {}});
}

void Painter::convex_filled(std::span<const Point> points, Colour c) {
  if (!list_ || points.size() < 3 || c.a == 0) return;
  std::vector<ImVec2> pts;
  for (Point p : points) {
    if (!finite(p)) return;
    pts.push_back(v(p));
  }
  list_->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), c.packed());
  if (recording()) record({ShapeRecord::Kind::Triangle, {points.begin(), points.end()}, c, 0.0f, 0.0f, 0.0f, true, {}, {}});
}

void Painter::triangle_filled(Point a, Point b, Point c, Colour colour) {
  if (!list_ || !finite(a) || !finite(b) || !finite(c) || colour.a == 0) return;
  list_->AddTriangleFilled(v(a), v(b), v(c), colour.packed());
  if (recording()) record({ShapeRecord::Kind::Triangle, {a, b, c}, colour, 0.0f, 0.0f, 0.0f, true, {}, {}});
}

void Painter::line(Point a, Point b, Stroke s) {
  if (!list_ || !finite(a) || !finite(b) || s.colour.a == 0 || !(s.width > 0.0f)) return;
  list_->AddLine(v(a), v(b), s.colour.packed(), s.width);
  if (recording()) record({ShapeRecord::Kind::Line, {a, b}, s.colour, s.width, 0.0f, 0.0f, false, {}, {}});
}

void Painter::rect_dashed(Rect r, float radius, Stroke s, float dash, float gap) {
  if (!finite(r) || !(r.width() > 0.0f) || !(r.height() > 0.0f)) return;
  // Dashes shorter than half a point would draw a million segments on a
  // large rectangle for a line that looks solid anyway.
  dash = std::isfinite(dash) ? std::fmax(dash, 0.5f) : 4.0f;
  gap = std::isfinite(gap) ? std::fmax(gap, 0.5f) : 3.0f;
  radius = std::isfinite(radius) ? std::clamp(radius, 0.0f, std::fmin(r.width(), r.height()) * 0.5f) : 0.0f;
  // The outline as a closed path, each corner in 6 steps.
  std::vector<Point> path;
  const struct {
    float cx, cy, a0;
  } corners[] = {{r.x1 - radius, r.y0 + radius, -0.5f}, {r.x1 - radius, r.y1 - radius, 0.0f},
                 {r.x0 + radius, r.y1 - radius, 0.5f}, {r.x0 + radius, r.y0 + radius, 1.0f}};
  for (const auto& c : corners)
    for (int i = 0; i <= 6; ++i) {
      const float a = (c.a0 + 0.5f * static_cast<float>(i) / 6.0f) * std::numbers::pi_v<float>;
      path.push_back({c.cx + radius * std::cos(a), c.cy + radius * std::sin(a)});
    }
  path.push_back(path.front());
  bool drawing = true;
  float left = dash;
  std::vector<Point> run{path.front()};
  for (std::size_t i = 1; i < path.size(); ++i) {
    Point a = path[i - 1];
    const Point b = path[i];
    float seg = std::hypot(b.x - a.x, b.y - a.y);
    while (seg > 0.0f) {
      const float step = std::fmin(seg, left);
      const float t = step / seg;
      const Point m{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      if (drawing) run.push_back(m);
      seg -= step;
      left -= step;
      a = m;
      if (left <= 0.0f) {
        if (drawing && run.size() >= 2) polyline(run, s);
        drawing = !drawing;
        left = drawing ? dash : gap;
        run.assign(1, a);
      }
    }
  }
  if (drawing && run.size() >= 2) polyline(run, s);
}

std::string fit_text(const Ui& ui, const TextRun& run, std::string_view text) {
  if (!(run.max_width > 0.0f)) return std::string(text);
  auto width = [&](std::string_view t) {
    const Vec2 s = ui.text_size(run.style, t);
    // Letter spacing after every glyph but the last.
    std::size_t glyphs = 0;
    for (std::size_t i = 0; i < t.size(); i += next_code(t, i).second) ++glyphs;
    return s.x + run.letter_spacing * static_cast<float>(glyphs > 0 ? glyphs - 1 : 0);
  };
  if (width(text) <= run.max_width) return std::string(text);
  const std::string_view ellipsis = "\xE2\x80\xA6";
  std::size_t keep = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = next_code(text, i).second;
    std::string candidate(text.substr(0, i + n));
    candidate += ellipsis;
    if (width(candidate) > run.max_width) break;
    i += n;
    keep = i;
  }
  std::string out(text.substr(0, keep));
  out += ellipsis;
  return out;
}

Rect Painter::text(Point pos, std::string_view text, const TextRun& run) {
  if (!list_ || !finite(pos) || !ui_) return {};
  ImFont* font = ui_->fonts().font(run.style.family, run.style.size);
  if (!font) return {};
  // Cut only when a width limit is given (no copy otherwise).
  std::string cut;
  if (run.max_width > 0.0f) cut = fit_text(*ui_, run, text);
  const std::string_view shown = run.max_width > 0.0f ? std::string_view(cut) : text;
  const float h = font->FontSize;
  float y = run.align_bottom ? pos.y - h : pos.y;
  float x = pos.x;
  const ImU32 col = run.style.colour.packed();
  float width = 0.0f;
  if (shown.empty()) {
    // Nothing to draw (an empty view may hold no pointer at all).
  } else if (run.letter_spacing == 0.0f || !std::isfinite(run.letter_spacing)) {
    if (run.style.colour.a) list_->AddText(font, font->FontSize, ImVec2(x, y), col, shown.data(), shown.data() + shown.size());
    width = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, shown.data(), shown.data() + shown.size()).x;
  } else {
    // Glyph by glyph, each `letter_spacing` further on.
    for (std::size_t i = 0; i < shown.size();) {
      const std::size_t n = next_code(shown, i).second;
      const char* b = shown.data() + i;
      if (run.style.colour.a) list_->AddText(font, font->FontSize, ImVec2(x, y), col, b, b + n);
      const float adv = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, b, b + n).x;
      i += n;
      x += adv + (i < shown.size() ? run.letter_spacing : 0.0f);
    }
    width = x - pos.x;
  }
  const Rect r{pos.x, y, pos.x + width, y + h};
  if (ui_->record().enabled())
    record({ShapeRecord::Kind::Text, {{pos.x, y}}, run.style.colour, 0.0f, 0.0f, run.style.size, false, std::string(shown), r});
  return r;
}

Rect Painter::text_wrapped(Point pos, std::string_view text, const TextStyle& style, float wrap_width) {
  if (!list_ || !finite(pos) || !ui_) return {};
  ImFont* font = ui_->fonts().font(style.family, style.size);
  if (!font) return {};
  const float w = std::isfinite(wrap_width) && wrap_width > 0.0f ? wrap_width : 0.0f;
  if (style.colour.a && !text.empty())
    list_->AddText(font, font->FontSize, v(pos), style.colour.packed(), text.data(), text.data() + text.size(), w);
  const ImVec2 s = text.empty() ? ImVec2(0.0f, font->FontSize)
                                : font->CalcTextSizeA(font->FontSize, FLT_MAX, w, text.data(), text.data() + text.size());
  const Rect r{pos.x, pos.y, pos.x + s.x, pos.y + s.y};
  if (recording())
    record({ShapeRecord::Kind::Text, {pos}, style.colour, 0.0f, 0.0f, style.size, false, std::string(text), r});
  return r;
}

Rect Painter::text_centred(Point c, std::string_view text, const TextStyle& style) {
  if (!ui_) return {};
  const Vec2 s = ui_->text_size(style, text);
  return this->text(Point{c.x - s.x * 0.5f, c.y - s.y * 0.5f}, text, TextRun{style});
}

void Painter::image(const TextureRef& tex, Rect r, Point uv0, Point uv1, Colour tint, Rounding round) {
  if (!list_ || !tex || !finite(r) || !finite(uv0) || !finite(uv1)) return;
  if (tex.bottom_up) {
    uv0.y = 1.0f - uv0.y;
    uv1.y = 1.0f - uv1.y;
  }
  auto [radius, flags] = corners(round, r);
  // The tint is premultiplied; the GUI's vertex colour is straight.
  const ImU32 col = tint.packed();
  if (radius > 0.0f)
    list_->AddImageRounded(tex.id(), ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), v(uv0), v(uv1), col, radius, flags);
  else
    list_->AddImage(tex.id(), ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), v(uv0), v(uv1), col);
  if (recording()) record({ShapeRecord::Kind::Image, {uv0, uv1}, tint, 0.0f, radius, 0.0f, false, {}, r});
}

void Painter::shadow(Rect r, const Shadow& s, float rounding) {
  if (!list_ || !finite(r) || s.colour.a == 0) return;
  const Rect sh{r.x0 + s.offset.x, r.y0 + s.offset.y, r.x1 + s.offset.x, r.y1 + s.offset.y};
  // Only outside the rectangle: four clip strips around it.
  const ImVec2 big0(-1e5f, -1e5f), big1(1e5f, 1e5f);
  const ImVec4 strips[4] = {
      {big0.x, big0.y, big1.x, r.y0}, {big0.x, r.y1, big1.x, big1.y}, {big0.x, r.y0, r.x0, r.y1}, {r.x1, r.y0, big1.x, r.y1}};
  const int layers = 6;
  const float blur = std::isfinite(s.blur) ? std::fmax(s.blur, 0.0f) : 0.0f;
  const Colour layer_colour = s.colour.scaled(1.0f / static_cast<float>(layers));
  for (const ImVec4& c : strips) {
    if (!(c.z > c.x) || !(c.w > c.y)) continue;
    list_->PushClipRect(ImVec2(c.x, c.y), ImVec2(c.z, c.w), true);
    for (int i = 0; i < layers; ++i) {
      const float grow = blur * (static_cast<float>(i) + 0.5f) / static_cast<float>(layers) - blur * 0.5f;
      rounded::fill(*list_, ImVec2(sh.x0 - grow, sh.y0 - grow), ImVec2(sh.x1 + grow, sh.y1 + grow), layer_colour.packed(),
                    rounding + std::fmax(grow, 0.0f), 0);
    }
    list_->PopClipRect();
  }
}

}  // namespace gui

namespace gui {

// A window's flushes of a frame, in turn, each with its shapes and the
// state of the list and fonts they were drawn with, and what they drew.
struct LatePainter::Shown {
  static_assert(std::is_trivially_copyable_v<Op> && sizeof(Op) == 10 * sizeof(float) + 4 * sizeof(std::uint32_t) + sizeof(Colour),
                "the late painter's shapes compare as bytes: no padding");
  struct Flush {
    std::vector<Op> ops;
    std::vector<Line> lines;
    std::string text;
    float clip[4] = {};
    void* texture = nullptr;
    const FontBook* book = nullptr;
    int builds = -1;
    float circle_error = -1.0f;
    KeptPaint paint;
  };
  struct OfList {
    int frame = -1;
    std::size_t next = 0;  // the next flush of the frame
    std::vector<Flush> flushes;
  };
  std::unordered_map<const ImDrawList*, OfList> lists;
  int frame = -1;
};

namespace {

// A window flushing more often than this a frame draws the rest anew.
constexpr std::size_t kShownFlushes = 256;
// The lists of windows no longer drawn are let go after so many frames.
constexpr int kShownFrames = 120;

}  // namespace

LatePainter::LatePainter(Ui& ui) : shown_(std::make_unique<Shown>()), ui_(&ui) {}

LatePainter::~LatePainter() = default;

bool LatePainter::target() {
  ImDrawList* list = ImGui::GetCurrentContext() ? ImGui::GetWindowDrawList() : nullptr;
  if (!list) return false;
  const ImVec4& clip = list->_CmdHeader.ClipRect;
  void* texture = list->_CmdHeader.TextureId;
  if (list != list_ || clip.x != clip_[0] || clip.y != clip_[1] || clip.z != clip_[2] || clip.w != clip_[3] ||
      texture != texture_) {
    if (!ops_.empty()) flush();
    list_ = list;
    clip_[0] = clip.x;
    clip_[1] = clip.y;
    clip_[2] = clip.z;
    clip_[3] = clip.w;
    texture_ = texture;
  }
  return true;
}

void LatePainter::rect_filled(Rect r, Colour c, Rounding round) {
  if (c.a == 0 || !finite(r) || !target()) return;
  const CornerSet corners(round);
  ops_.push_back({Op::Kind::Fill, corners.flags, r.x0, r.y0, r.x1, r.y1, corners.of(r), 0.0f, c.packed(), c, round, 0});
}

void LatePainter::rect_stroke(Rect r, Stroke s, Rounding round) {
  if (s.colour.a == 0 || !(s.width > 0.0f) || !finite(r) || !target()) return;
  const CornerSet corners(round);
  ops_.push_back(
      {Op::Kind::Stroke, corners.flags, r.x0, r.y0, r.x1, r.y1, corners.of(r), s.width, s.colour.packed(), s.colour, round, 0});
}

LatePainter::Line LatePainter::lay_out(const TextStyle& style, std::string_view text) {
  Line line;
  line.style = style;
  // Pending shapes of another window drawn first: they would take this line's place with them.
  const bool drawable = target();
  const ImFont* font = ui_->fonts().font(style.family, style.size);
  line.font = font;
  // One line only: a line break is left to the painter's text.
  const bool glyphs = drawable && font && !text.empty() && text.find('\n') == std::string_view::npos;
  if (glyphs) {
    const FontBook& book = ui_->fonts();
    if (&book != kept_book_ || book.builds() != kept_builds_ || glyphs_.size() > (std::size_t{1} << 15)) {
      // The lines given or laid out so far read the glyphs about to go: the
      // painter's text draws them (their text stays until the flush).
      for (Line& l : lines_) l.glyphs = false;
      kept_.clear();
      glyphs_.clear();
      ++generation_;
      kept_book_ = &book;
      kept_builds_ = book.builds();
    }
  }
  line.bytes = static_cast<std::uint32_t>(text_.size());
  line.length = static_cast<std::uint32_t>(text.size());
  text_.append(text);
  if (!font) return line;
  if (!glyphs) {
    line.size = ui_->text_size(style, text);
    return line;
  }
  line.glyphs = true;
  line.generation = generation_;
  line.size.y = font->FontSize;
  if (const auto it = kept_.find(text); it != kept_.end() && it->second.font == font) {
    line.first = it->second.first;
    line.count = it->second.count;
    line.size.x = it->second.width;
    return line;
  }
  // The glyphs as the library's text drawing finds them, and the width as
  // its measure adds it up (Ui::text_size).
  line.first = static_cast<std::uint32_t>(glyphs_.size());
  const char* s = text.data();
  const char* end = s + text.size();
  float width = 0.0f;
  while (s < end) {
    unsigned int c = static_cast<unsigned char>(*s);
    if (c < 0x80) {
      s += 1;
    } else {
      s += ImTextCharFromUtf8(&c, s, end);
      if (c == 0) break;
    }
    if (c == '\r') continue;
    width += static_cast<int>(c) < font->IndexAdvanceX.Size ? font->IndexAdvanceX.Data[c] : font->FallbackAdvanceX;
    if (const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(c))) glyphs_.push_back(g);
  }
  line.size.x = width;
  line.count = static_cast<std::uint32_t>(glyphs_.size()) - line.first;
  kept_.insert_or_assign(std::string(text), Kept{font, line.first, line.count, width});
  return line;
}

void LatePainter::text(Point pos, const Line& line) {
  if (!line.font || line.length == 0 || line.style.colour.a == 0 || !finite(pos) || !target()) return;
  lines_.push_back(line);
  if (line.generation != generation_) lines_.back().glyphs = false;
  ops_.push_back({Op::Kind::Text, 0, pos.x, pos.y, 0.0f, 0.0f, 0.0f, 0.0f, line.style.colour.packed(), line.style.colour, {},
                  static_cast<std::uint32_t>(lines_.size() - 1)});
}

void LatePainter::draw(ImDrawList* list) {
  // Each kind's run made once, for the corner set and width it was last
  // asked for; the list's room reserved once a stretch of shapes (a shape
  // the library draws, a text of several lines or a change of run ends it).
  std::optional<rounded::Run> fills, strokes;
  int fill_flags = -1, stroke_flags = -1;
  float stroke_width = -1.0f;
  Painter p(list, ui_);
  const ImVec4 c = list->_CmdHeader.ClipRect;
  const float scale = 1.0f;  // texts are drawn at their font's own size
  // Whether the library's text drawing would draw anything of a line at `op` (it floors the position).
  auto text_shown = [&](const Op& op, const Line& l) {
    const float y = IM_FLOOR(op.y0);
    return l.count > 0 && !(y > c.w) && !(y + l.font->FontSize * scale < c.y);
  };
  struct Planned {
    const Op* op;
    rounded::Run* run;
    rounded::Run::Shape shape;
  };
  constexpr std::size_t kStretch = 32;
  Planned plan[kStretch];
  std::size_t i = 0;
  while (i < ops_.size()) {
    std::size_t n = 0;
    int idx = 0, vtx = 0;
    const Op* alone = nullptr;
    rounded::Run* alone_run = nullptr;
    while (i < ops_.size() && n < kStretch) {
      const Op& op = ops_[i];
      Planned& pl = plan[n];
      pl.op = &op;
      pl.run = nullptr;
      if (op.kind == Op::Kind::Text) {
        const Line& l = lines_[op.line];
        ++i;
        if (!l.glyphs) {
          alone = &op;
          break;
        }
        if (!text_shown(op, l)) continue;
        idx += static_cast<int>(l.count) * 6;
        vtx += static_cast<int>(l.count) * 4;
        ++n;
        continue;
      }
      const bool fill = op.kind == Op::Kind::Fill;
      std::optional<rounded::Run>& run = fill ? fills : strokes;
      const bool same = fill ? fill_flags == op.flags : stroke_flags == op.flags && stroke_width == op.width;
      if (!run || !same) {
        if (n > 0) break;  // the planned shapes may need the run as it is
        if (fill) {
          run.emplace(rounded::Run::fills(*list, op.flags));
          fill_flags = op.flags;
        } else {
          run.emplace(rounded::Run::strokes(*list, op.flags, op.width));
          stroke_flags = op.flags;
          stroke_width = op.width;
        }
      }
      ++i;
      const rounded::Box box{op.x0, op.y0, op.x1, op.y1, op.rounding};
      if (!run->plan(box, pl.shape, idx, vtx)) {
        alone = &op;
        alone_run = &*run;
        break;
      }
      pl.run = &*run;
      ++n;
    }
    if (n > 0) {
      list->PrimReserve(idx, vtx);
      const int expected = list->IdxBuffer.Size;
      ImDrawVert* v = list->_VtxWritePtr;
      for (std::size_t k = 0; k < n; ++k) {
        const Op& op = *plan[k].op;
        if (plan[k].run) {
          plan[k].run->set_colour(op.colour);
          plan[k].run->put(v, plan[k].shape);
          continue;
        }
        // The library's text drawing of one line, with the glyphs found before.
        const Line& l = lines_[op.line];
        ImDrawIdx* ix = list->_IdxWritePtr;
        unsigned int at = list->_VtxCurrentIdx;
        const ImU32 col = op.colour, untinted = op.colour | ~IM_COL32_A_MASK;
        const float y = IM_FLOOR(op.y0);
        float x = IM_FLOOR(op.x0);
        for (std::uint32_t g_at = l.first; g_at < l.first + l.count; ++g_at) {
          const ImFontGlyph* g = glyphs_[g_at];
          const float advance = g->AdvanceX * scale;
          if (g->Visible) {
            const float gx0 = x + g->X0 * scale, gx1 = x + g->X1 * scale;
            const float gy0 = y + g->Y0 * scale, gy1 = y + g->Y1 * scale;
            if (gx0 <= c.z && gx1 >= c.x) {
              const ImU32 gc = g->Colored ? untinted : col;
              ix[0] = static_cast<ImDrawIdx>(at);
              ix[1] = static_cast<ImDrawIdx>(at + 1);
              ix[2] = static_cast<ImDrawIdx>(at + 2);
              ix[3] = static_cast<ImDrawIdx>(at);
              ix[4] = static_cast<ImDrawIdx>(at + 2);
              ix[5] = static_cast<ImDrawIdx>(at + 3);
              v[0] = {ImVec2(gx0, gy0), ImVec2(g->U0, g->V0), gc};
              v[1] = {ImVec2(gx1, gy0), ImVec2(g->U1, g->V0), gc};
              v[2] = {ImVec2(gx1, gy1), ImVec2(g->U1, g->V1), gc};
              v[3] = {ImVec2(gx0, gy1), ImVec2(g->U0, g->V1), gc};
              v += 4;
              ix += 6;
              at += 4;
            }
          }
          x += advance;
        }
        list->_IdxWritePtr = ix;
        list->_VtxCurrentIdx = at;
      }
      // The room of glyphs the clip or blank left out given back, as the library does.
      list->VtxBuffer.Size = static_cast<int>(v - list->VtxBuffer.Data);
      list->IdxBuffer.Size = static_cast<int>(list->_IdxWritePtr - list->IdxBuffer.Data);
      list->CmdBuffer[list->CmdBuffer.Size - 1].ElemCount -= static_cast<unsigned int>(expected - list->IdxBuffer.Size);
      list->_VtxWritePtr = v;
    }
    if (alone) {
      if (alone_run) {
        alone_run->set_colour(alone->colour);
        alone_run->library({alone->x0, alone->y0, alone->x1, alone->y1, alone->rounding});
      } else {
        const Line& l = lines_[alone->line];
        p.text({alone->x0, alone->y0}, std::string_view(text_).substr(l.bytes, l.length), l.style);
      }
    }
  }
}

void LatePainter::flush() {
  if (ops_.empty()) return;
  ImDrawList* list = list_;
  const ImVec4 clip(clip_[0], clip_[1], clip_[2], clip_[3]);
  const ImVec4& now = list->_CmdHeader.ClipRect;
  const bool clip_pushed = now.x != clip.x || now.y != clip.y || now.z != clip.z || now.w != clip.w;
  if (clip_pushed) list->PushClipRect(ImVec2(clip.x, clip.y), ImVec2(clip.z, clip.w), false);
  const bool texture_pushed = list->_CmdHeader.TextureId != texture_;
  if (texture_pushed) list->PushTextureID(texture_);
  if (ui_->record().enabled()) {
    // Recorded: each shape through the painter, which records it.
    Painter p(list, ui_);
    for (const Op& op : ops_) {
      const Rect r{op.x0, op.y0, op.x1, op.y1};
      if (op.kind == Op::Kind::Fill) {
        p.rect_filled(r, op.straight, op.round);
      } else if (op.kind == Op::Kind::Stroke) {
        p.rect_stroke(r, Stroke{op.width, op.straight}, op.round);
      } else {
        const Line& l = lines_[op.line];
        p.text({op.x0, op.y0}, std::string_view(text_).substr(l.bytes, l.length), l.style);
      }
    }
  } else {
    // The window's flush of this rank when it was last drawn: copied when
    // its shapes and their fonts, clip and texture are these (and the paint
    // was kept: it is from the shapes' second time), else drawn anew.
    const int frame = ImGui::GetFrameCount();
    Shown& shown = *shown_;
    if (frame != shown.frame) {
      shown.frame = frame;
      std::erase_if(shown.lists, [&](const auto& e) { return e.second.frame < frame - kShownFrames; });
    }
    Shown::OfList& of = shown.lists[list];
    if (of.frame != frame) {
      of.frame = frame;
      of.next = 0;
    }
    Shown::Flush* kept = nullptr;
    if (of.next < kShownFlushes && KeptPaint::allowed(*ui_, list)) {
      if (of.next == of.flushes.size()) of.flushes.emplace_back();
      kept = &of.flushes[of.next++];
    }
    const FontBook& book = ui_->fonts();
    const float circle_error = list->_Data->CircleSegmentMaxError;
    auto same_line = [](const Line& a, const Line& b) {
      return a.first == b.first && a.count == b.count && a.bytes == b.bytes && a.length == b.length && a.font == b.font &&
             a.style.family == b.style.family && std::memcmp(&a.style.size, &b.style.size, sizeof a.style.size) == 0 &&
             a.style.colour == b.style.colour && a.glyphs == b.glyphs && a.generation == b.generation;
    };
    auto same = [&](const Shown::Flush& f) {
      return f.book == &book && f.builds == book.builds() && f.texture == texture_ &&
             std::memcmp(&f.circle_error, &circle_error, sizeof circle_error) == 0 &&
             std::memcmp(f.clip, clip_, sizeof clip_) == 0 && f.ops.size() == ops_.size() &&
             std::memcmp(f.ops.data(), ops_.data(), sizeof(Op) * ops_.size()) == 0 && f.text == text_ &&
             std::equal(f.lines.begin(), f.lines.end(), lines_.begin(), lines_.end(), same_line);
    };
    const bool again = kept && same(*kept);
    if (again && kept->paint.kept() && kept->paint.fits(*list)) {
      kept->paint.replay(*list);
      ++copies_;
    } else if (again) {
      // Seen twice: worth keeping (shapes that change every frame, as on a
      // page that scrolls, are not copied out each time for nothing).
      kept->paint.begin(*list);
      draw(list);
      kept->paint.end(*list);
    } else {
      draw(list);
      if (kept) {
        kept->paint.forget();
        // The shapes taken as the flush's own (the painter's buffers get the old ones' room).
        kept->ops.swap(ops_);
        kept->lines.swap(lines_);
        kept->text.swap(text_);
        std::memcpy(kept->clip, clip_, sizeof clip_);
        kept->texture = texture_;
        kept->book = &book;
        kept->builds = book.builds();
        kept->circle_error = circle_error;
      }
    }
  }
  if (texture_pushed) list->PopTextureID();
  if (clip_pushed) list->PopClipRect();
  ops_.clear();
  lines_.clear();
  text_.clear();
  list_ = nullptr;
}

}  // namespace gui
