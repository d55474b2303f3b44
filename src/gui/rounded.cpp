#include "gui/rounded.h"

#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gui::rounded {

namespace {

constexpr int kSamples = IM_DRAWLIST_ARCFAST_SAMPLE_MAX;  // arc samples of a whole turn
constexpr int kQuarter = kSamples / 4;
constexpr int kMaxPoints = 4 * (kQuarter + 1);
constexpr ImDrawFlags kCornerBits[4] = {ImDrawFlags_RoundCornersTopLeft, ImDrawFlags_RoundCornersTopRight,
                                        ImDrawFlags_RoundCornersBottomRight, ImDrawFlags_RoundCornersBottomLeft};
// Where each corner's quarter starts in the sample table, in the path's
// order (clockwise on screen from the top-left corner's left end).
constexpr int kQuarterStart[4] = {2 * kQuarter, 3 * kQuarter, 0, kQuarter};
// The straight side that leaves each corner, in the path's order.
const ImVec2 kSide[4] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, -1.0f}};

}  // namespace

// One corner set at one arc step: each path point's corner and arc sample
// (nothing for a square corner), and the averaged normal of the two edges
// that meet there, as the library's fills and strokes average them. The
// directions of the edges do not depend on the radius (an arc's chords
// scale with it, the sides stay axis-aligned), so neither do the normals.
struct Outline {
  int count = 0;
  int first[5] = {};  // each corner's first point, and the count
  std::array<std::uint8_t, kMaxPoints> corner{};
  std::array<ImVec2, kMaxPoints> unit{};
  std::array<ImVec2, kMaxPoints> normal{};
  // The index patterns of its fill and lines, made when first drawn.
  mutable std::array<std::vector<ImDrawIdx>, 4> indices;
};

namespace {

// The samples the library's fast arc takes over one quarter at `step`: the
// first step shortened when the quarter is not a whole number of steps, and
// the quarter's end added.
int quarter_samples(int start, int step, int* out) {
  const int end = start + kQuarter;
  int first = step;
  bool extra = false;
  if (step > 1 && kQuarter % step > 0) {
    extra = true;
    first -= (step - kQuarter % step) / 2;
  }
  int n = 0;
  for (int a = start, s = first; a <= end; a += s, s = step) out[n++] = a % kSamples;
  if (extra) out[n++] = end % kSamples;
  return n;
}

ImVec2 unit_normal(ImVec2 d) {
  const float len2 = d.x * d.x + d.y * d.y;
  if (len2 > 0.0f) {
    const float inv = 1.0f / std::sqrt(len2);
    d.x *= inv;
    d.y *= inv;
  }
  return {d.y, -d.x};
}

Outline build(const ImDrawListSharedData& data, int step, ImDrawFlags corners) {
  Outline o;
  for (int k = 0; k < 4; ++k) {
    o.first[k] = o.count;
    if (!(corners & kCornerBits[k])) {
      o.corner[o.count++] = static_cast<std::uint8_t>(k);
      continue;
    }
    int s[kQuarter + 1];
    const int n = quarter_samples(kQuarterStart[k], step, s);
    for (int j = 0; j < n; ++j) {
      o.corner[o.count] = static_cast<std::uint8_t>(k);
      o.unit[o.count++] = data.ArcFastVtx[s[j]];
    }
  }
  o.first[4] = o.count;
  // The normal of each edge, from point i to the next.
  std::array<ImVec2, kMaxPoints> edge{};
  for (int i = 0; i < o.count; ++i) {
    const int j = i + 1 == o.count ? 0 : i + 1;
    if (o.corner[i] == o.corner[j] && i != j)
      edge[i] = unit_normal({o.unit[j].x - o.unit[i].x, o.unit[j].y - o.unit[i].y});
    else
      edge[i] = unit_normal(kSide[o.corner[i]]);
  }
  for (int i = 0; i < o.count; ++i) {
    const ImVec2 n0 = edge[i == 0 ? o.count - 1 : i - 1], n1 = edge[i];
    float x = (n0.x + n1.x) * 0.5f, y = (n0.y + n1.y) * 0.5f;
    const float d2 = x * x + y * y;
    if (d2 > 0.000001f) {
      float inv = 1.0f / d2;
      if (inv > 100.0f) inv = 100.0f;
      x *= inv;
      y *= inv;
    }
    o.normal[i] = {x, y};
  }
  return o;
}

// The index pattern of one kind of triangles over `n` path points,
// relative to the shape's first vertex.
enum class Kind { Fill, TexturedLine, ThinLine, ThickLine };

std::vector<ImDrawIdx> pattern(Kind kind, int n) {
  std::vector<ImDrawIdx> t;
  auto put = [&](std::initializer_list<int> v) {
    for (int i : v) t.push_back(static_cast<ImDrawIdx>(i));
  };
  if (kind == Kind::Fill) {
    for (int i = 2; i < n; ++i) put({0, (i - 1) << 1, i << 1});
    for (int i0 = n - 1, i1 = 0; i1 < n; i0 = i1++)
      put({i1 << 1, i0 << 1, (i0 << 1) + 1, (i0 << 1) + 1, (i1 << 1) + 1, i1 << 1});
    return t;
  }
  const int per = kind == Kind::TexturedLine ? 2 : kind == Kind::ThinLine ? 3 : 4;
  for (int i1 = 0; i1 < n; ++i1) {
    const int a = i1 * per, b = i1 + 1 == n ? 0 : a + per;
    if (kind == Kind::TexturedLine)
      put({b, a, a + 1, b + 1, a + 1, b});
    else if (kind == Kind::ThinLine)
      put({b, a, a + 2, a + 2, b + 2, b, b + 1, a + 1, a, a, b, b + 1});
    else
      put({b + 1, a + 1, a + 2, a + 2, b + 2, b + 1, b + 1, a + 1, a, a, b, b + 1, b + 2, a + 2, a + 3, a + 3, b + 3,
           b + 2});
  }
  return t;
}

// This thread's tables, made as they are first asked for (the shared
// arc samples are the same in every GUI context).
struct Tables {
  std::array<std::unique_ptr<Outline>, (kQuarter + 1) * 16> outlines;

  const Outline& outline(const ImDrawListSharedData& data, int step, ImDrawFlags corners) {
    const int bits = (corners & ImDrawFlags_RoundCornersAll) / ImDrawFlags_RoundCornersTopLeft;
    std::unique_ptr<Outline>& o = outlines[static_cast<std::size_t>(step * 16 + bits)];
    if (!o) o = std::make_unique<Outline>(build(data, step, corners));
    return *o;
  }
};

Tables& tables() {
  thread_local Tables t;
  return t;
}

const std::vector<ImDrawIdx>& indices(const Outline& o, Kind kind) {
  std::vector<ImDrawIdx>& t = o.indices[static_cast<std::size_t>(kind)];
  if (t.empty()) t = pattern(kind, o.count);
  return t;
}

void write_indices(ImDrawList& list, const std::vector<ImDrawIdx>& t) {
  const ImDrawIdx base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
  ImDrawIdx* out = list._IdxWritePtr;
  const std::size_t n = t.size();
  const ImDrawIdx* in = t.data();
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight at a time: the indices are half of a shape's writes.
  if constexpr (sizeof(ImDrawIdx) == 2) {
    const __m128i add = _mm_set1_epi16(static_cast<short>(base));
    for (; i + 16 <= n; i += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi16(a, add));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_add_epi16(b, add));
    }
    for (; i + 8 <= n; i += 8)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), add));
  }
#endif
  for (; i < n; ++i) out[i] = static_cast<ImDrawIdx>(base + in[i]);
  list._IdxWritePtr += n;
}

void vertex(ImDrawVert*& v, float x, float y, ImVec2 uv, ImU32 col) {
  v->pos.x = x;
  v->pos.y = y;
  v->uv = uv;
  v->col = col;
  ++v;
}

// The two vertices of each point p of the path, at p + k n and p - k n (n
// its normal), each with its texture coordinates and colour: the fills' and
// the textured lines' vertices, the same numbers as one at a time, two
// points at once where the processor has four lanes.
void two_a_point(ImDrawVert*& out, const Run::Shape& s, float k, ImVec2 uv_a, ImU32 col_a, ImVec2 uv_b, ImU32 col_b) {
  const Outline& o = *s.outline;
  ImDrawVert* v = out;
#if defined(__SSE2__)
  const __m128 K = _mm_set1_ps(k);
  const __m128 UVa = _mm_setr_ps(uv_a.x, uv_a.y, uv_a.x, uv_a.y), UVb = _mm_setr_ps(uv_b.x, uv_b.y, uv_b.x, uv_b.y);
#endif
  for (int c = 0; c < 4; ++c) {
    const Run::Shape::XY centre = s.centre[c];
    const float r = s.radius[c];
    int i = o.first[c];
    const int end = o.first[c + 1];
#if defined(__SSE2__)
    if (i + 2 <= end) {
      const __m128 R = _mm_set1_ps(r);
      const __m128 C = _mm_setr_ps(centre.x, centre.y, centre.x, centre.y);
      for (; i + 2 <= end; i += 2) {
        const __m128 U = _mm_loadu_ps(&o.unit[static_cast<std::size_t>(i)].x);
        const __m128 N = _mm_loadu_ps(&o.normal[static_cast<std::size_t>(i)].x);
        const __m128 P = _mm_add_ps(C, _mm_mul_ps(U, R));
        const __m128 D = _mm_mul_ps(N, K);
        const __m128 A = _mm_add_ps(P, D), B = _mm_sub_ps(P, D);
        // Each store: a vertex's position and texture coordinates.
        _mm_storeu_ps(&v[0].pos.x, _mm_movelh_ps(A, UVa));
        _mm_storeu_ps(&v[1].pos.x, _mm_movelh_ps(B, UVb));
        _mm_storeu_ps(&v[2].pos.x, _mm_shuffle_ps(A, UVa, _MM_SHUFFLE(1, 0, 3, 2)));
        _mm_storeu_ps(&v[3].pos.x, _mm_shuffle_ps(B, UVb, _MM_SHUFFLE(1, 0, 3, 2)));
        v[0].col = col_a;
        v[1].col = col_b;
        v[2].col = col_a;
        v[3].col = col_b;
        v += 4;
      }
    }
#endif
    for (; i < end; ++i) {
      const ImVec2 u = o.unit[static_cast<std::size_t>(i)], n = o.normal[static_cast<std::size_t>(i)];
      const float px = centre.x + u.x * r, py = centre.y + u.y * r, dx = n.x * k, dy = n.y * k;
      vertex(v, px + dx, py + dy, uv_a, col_a);
      vertex(v, px - dx, py - dy, uv_b, col_b);
    }
  }
  out = v;
}


// emit(point, normal) for each point of a shape's path in order.
template <class Emit>
void each_point(const Run::Shape& s, Emit&& emit) {
  const Outline& o = *s.outline;
  for (int k = 0; k < 4; ++k) {
    const Run::Shape::XY c = s.centre[k];
    const float r = s.radius[k];
    for (int i = o.first[k]; i < o.first[k + 1]; ++i) {
      const ImVec2 u = o.unit[static_cast<std::size_t>(i)];
      emit(ImVec2(c.x + u.x * r, c.y + u.y * r), o.normal[static_cast<std::size_t>(i)]);
    }
  }
}

}  // namespace

Run Run::fills(ImDrawList& list, ImDrawFlags flags) {
  Run run(list);
  run.fill_ = true;
  run.flags_ = flags;
  run.by_library_ = (flags & ImDrawFlags_RoundCornersMask_) == ImDrawFlags_RoundCornersNone ||
                    !(list.Flags & ImDrawListFlags_AntiAliasedFill);
  run.kind_ = static_cast<int>(Kind::Fill);
  run.per_ = 2;
  run.uv0_ = run.uv1_ = list._Data->TexUvWhitePixel;
  run.k_ = -list._FringeScale * 0.5f;  // inside at full colour, outside clear
  if ((flags & ImDrawFlags_RoundCornersMask_) == 0) flags |= ImDrawFlags_RoundCornersAll;
  run.corners_ = flags;
  run.square_ = (flags & ImDrawFlags_RoundCornersMask_) == ImDrawFlags_RoundCornersNone;
  auto all = [flags](ImDrawFlags f) { return (flags & f) == f; };
  run.across_ = all(ImDrawFlags_RoundCornersTop) || all(ImDrawFlags_RoundCornersBottom) ? 0.5f : 1.0f;
  run.down_ = all(ImDrawFlags_RoundCornersLeft) || all(ImDrawFlags_RoundCornersRight) ? 0.5f : 1.0f;
  return run;
}

Run Run::strokes(ImDrawList& list, ImDrawFlags flags, float thickness) {
  Run run = fills(list, flags);
  run.fill_ = false;
  run.thickness_ = thickness;
  run.by_library_ = !(list.Flags & ImDrawListFlags_AntiAliasedLines);
  // The library's choice of line: textured for whole widths, else a
  // one-pixel core with fringes, or a thicker core with its own.
  const float aa = list._FringeScale;
  run.aa_ = aa;
  run.thick_ = thickness > aa;
  const float width = ImMax(thickness, 1.0f);
  const int whole = static_cast<int>(width);
  run.textured_ = (list.Flags & ImDrawListFlags_AntiAliasedLinesUseTex) && whole < IM_DRAWLIST_TEX_LINES_WIDTH_MAX &&
                  width - static_cast<float>(whole) <= 0.00001f && aa == 1.0f;
  run.kind_ = static_cast<int>(run.textured_ ? Kind::TexturedLine : run.thick_ ? Kind::ThickLine : Kind::ThinLine);
  run.per_ = run.textured_ ? 2 : run.thick_ ? 4 : 3;
  const ImVec4 uvs = run.textured_ ? list._Data->TexUvLines[whole] : ImVec4();
  if (run.textured_) {
    run.uv0_ = ImVec2(uvs.x, uvs.y);
    run.uv1_ = ImVec2(uvs.z, uvs.w);
  }
  run.k_ = width * 0.5f + 1;
  run.inner_ = (width - aa) * 0.5f;
  run.outer_ = run.inner_ + aa;
  return run;
}

bool Run::shape(const Box& box, Shape& s) {
  if (by_library_ || square_) return false;
  ImVec2 a(box.x0, box.y0), b(box.x1, box.y1);
  float rounding = box.rounding;
  if (fill_) {
    if (!(rounding > 0.0f)) return false;
  } else {
    // The outline's centre runs half a pixel inside the corners.
    a = ImVec2(box.x0 + 0.5f, box.y0 + 0.5f);
    b = ImVec2(box.x1 - 0.5f, box.y1 - 0.5f);
  }
  if (!(b.x > a.x) || !(b.y > a.y) || !std::isfinite(rounding)) return false;
  rounding = ImMin(rounding, ImFabs(b.x - a.x) * across_ - 1.0f);
  rounding = ImMin(rounding, ImFabs(b.y - a.y) * down_ - 1.0f);
  if (!(rounding > 0.0f)) return false;
  // Most boxes of a run have the last one's radius, or as many segments:
  // its step and outline are kept (no division, no look-up).
  if (rounding != radius_) {
    radius_ = rounding;
    const int segments = list_->_CalcCircleAutoSegmentCount(rounding);
    if (segments != segments_) {
      segments_ = segments;
      const int step = ImClamp(kSamples / segments, 1, kQuarter);
      if (step != step_) {
        outline_ = &tables().outline(*list_->_Data, step, corners_);
        step_ = step;
      }
    }
  }
  s.outline = outline_;
  for (int k = 0; k < 4; ++k) s.radius[k] = (corners_ & kCornerBits[k]) ? rounding : 0.0f;
  s.centre[0] = {a.x + s.radius[0], a.y + s.radius[0]};
  s.centre[1] = {b.x - s.radius[1], a.y + s.radius[1]};
  s.centre[2] = {b.x - s.radius[2], b.y - s.radius[2]};
  s.centre[3] = {a.x + s.radius[3], b.y - s.radius[3]};
  return true;
}

void Run::library(const Box& box) const {
  if (fill_)
    list_->AddRectFilled(ImVec2(box.x0, box.y0), ImVec2(box.x1, box.y1), colour_, box.rounding, flags_);
  else
    list_->AddRect(ImVec2(box.x0, box.y0), ImVec2(box.x1, box.y1), colour_, box.rounding, flags_, thickness_);
}

void Run::emit(ImDrawVert*& v, const Shape& s) const {
  const ImU32 col = colour_, clear = clear_;
  if (fill_) {
    two_a_point(v, s, k_, uv0_, col, uv1_, clear);
  } else if (textured_) {
    two_a_point(v, s, k_, uv0_, col, uv1_, col);
  } else if (!thick_) {
    const float aa = aa_;
    const ImVec2 white = uv0_;
    each_point(s, [&](ImVec2 p, ImVec2 nm) {
      const float dx = nm.x * aa, dy = nm.y * aa;
      vertex(v, p.x, p.y, white, col);
      vertex(v, p.x + dx, p.y + dy, white, clear);
      vertex(v, p.x - dx, p.y - dy, white, clear);
    });
  } else {
    const float inner = inner_, outer = outer_;
    const ImVec2 white = uv0_;
    each_point(s, [&](ImVec2 p, ImVec2 nm) {
      const float ox = nm.x * outer, oy = nm.y * outer, ix = nm.x * inner, iy = nm.y * inner;
      vertex(v, p.x + ox, p.y + oy, white, clear);
      vertex(v, p.x + ix, p.y + iy, white, col);
      vertex(v, p.x - ix, p.y - iy, white, col);
      vertex(v, p.x - ox, p.y - oy, white, clear);
    });
  }
}

bool Run::plan(const Box& box, Shape& s, int& idx, int& vtx) {
  if (!shape(box, s)) return false;
  idx += static_cast<int>(indices(*s.outline, static_cast<Kind>(kind_)).size());
  vtx += s.outline->count * per_;
  return true;
}

void Run::put(ImDrawVert*& v, const Shape& s) {
  emit(v, s);
  write_indices(*list_, indices(*s.outline, static_cast<Kind>(kind_)));
  list_->_VtxCurrentIdx += static_cast<unsigned int>(s.outline->count * per_);
}

void Run::draw(const Box& box, ImU32 colour) {
  if ((colour & IM_COL32_A_MASK) == 0) return;
  set_colour(colour);
  Shape s;
  int idx = 0, vtx = 0;
  if (!plan(box, s, idx, vtx)) {
    library(box);
    return;
  }
  list_->PrimReserve(idx, vtx);
  ImDrawVert* v = list_->_VtxWritePtr;
  put(v, s);
  list_->_VtxWritePtr = v;
}

void fill(ImDrawList& list, ImVec2 a, ImVec2 b, ImU32 col, float rounding, ImDrawFlags flags) {
  const Box box{a.x, a.y, b.x, b.y, rounding};
  fill_each(list, {&box, 1}, col, flags);
}

void stroke(ImDrawList& list, ImVec2 a, ImVec2 b, ImU32 col, float rounding, ImDrawFlags flags, float thickness) {
  const Box box{a.x, a.y, b.x, b.y, rounding};
  stroke_each(list, {&box, 1}, col, flags, thickness);
}

namespace {

// Draws a run's boxes of one colour: each one the library draws itself by
// itself, the others a stretch at a time, the list's buffers reserved once
// for the stretch.
constexpr std::size_t kStretch = 32;

void draw_run(ImDrawList& list, std::span<const Box> boxes, Run& run) {
  Run::Shape shapes[kStretch];
  const std::vector<ImDrawIdx>* patterns[kStretch];
  const Outline* last = nullptr;
  const std::vector<ImDrawIdx>* pattern = nullptr;
  const Kind kind = static_cast<Kind>(run.kind());
  const int per = run.per();
  std::size_t i = 0;
  while (i < boxes.size()) {
    std::size_t n = 0;
    int idx = 0, vtx = 0;
    const Box* plain = nullptr;
    while (i < boxes.size() && n < kStretch) {
      const Box& box = boxes[i++];
      Run::Shape& s = shapes[n];
      if (!run.shape(box, s)) {
        plain = &box;
        break;
      }
      if (s.outline != last) {
        last = s.outline;
        pattern = &indices(*s.outline, kind);
      }
      patterns[n++] = pattern;
      idx += static_cast<int>(pattern->size());
      vtx += s.outline->count * per;
    }
    if (n > 0) {
      list.PrimReserve(idx, vtx);
      ImDrawVert* v = list._VtxWritePtr;
      for (std::size_t k = 0; k < n; ++k) {
        run.emit(v, shapes[k]);
        write_indices(list, *patterns[k]);
        list._VtxCurrentIdx += static_cast<unsigned int>(shapes[k].outline->count * per);
      }
      list._VtxWritePtr = v;
    }
    if (plain) run.library(*plain);
  }
}

}  // namespace

void fill_each(ImDrawList& list, std::span<const Box> boxes, ImU32 col, ImDrawFlags flags) {
  if ((col & IM_COL32_A_MASK) == 0) return;
  Run run = Run::fills(list, flags);
  run.set_colour(col);
  draw_run(list, boxes, run);
}

void stroke_each(ImDrawList& list, std::span<const Box> boxes, ImU32 col, ImDrawFlags flags, float thickness) {
  if ((col & IM_COL32_A_MASK) == 0) return;
  Run run = Run::strokes(list, flags, thickness);
  run.set_colour(col);
  draw_run(list, boxes, run);
}

}  // namespace gui::rounded
