// The painter's rounded rectangles: the same triangles as the GUI library
// draws for them (tables in place of its per-call path and normals), and
// outlines inside a rectangle that cover exactly the pixels inside its edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "gui/panels.h"
#include "gui/painter.h"
#include "gui/rounded.h"
#include "gui/testing.h"

namespace {

using gui::testing::Harness;

// What one call left in a draw list of its own: vertices, and indices
// relative to the first vertex.
struct Drawn {
  std::vector<ImDrawVert> vertices;
  std::vector<int> indices;
};

// What `list` holds past its first `v0` vertices and `i0` indices, the
// indices counted from `v0`.
Drawn drawn_since(const ImDrawList& list, int v0, int i0) {
  Drawn d;
  d.vertices.assign(list.VtxBuffer.Data + v0, list.VtxBuffer.Data + list.VtxBuffer.Size);
  for (int i = i0; i < list.IdxBuffer.Size; ++i) d.indices.push_back(static_cast<int>(list.IdxBuffer[i]) - v0);
  return d;
}

// The same triangles: indices, and every vertex's place, UV and colour.
void expect_same(const Drawn& got, const Drawn& want) {
  ASSERT_EQ(got.vertices.size(), want.vertices.size());
  ASSERT_EQ(got.indices, want.indices);
  for (std::size_t i = 0; i < want.vertices.size(); ++i) {
    const ImDrawVert &x = got.vertices[i], &y = want.vertices[i];
    ASSERT_TRUE(x.pos.x == y.pos.x && x.pos.y == y.pos.y && x.uv.x == y.uv.x && x.uv.y == y.uv.y && x.col == y.col)
        << "vertex " << i;
  }
}

Drawn drawn_by(ImDrawListFlags flags, float fringe, const std::function<void(ImDrawList&)>& draw) {
  ImDrawList list(ImGui::GetDrawListSharedData());
  list._ResetForNewFrame();
  list.PushClipRectFullScreen();
  list.PushTextureID(ImGui::GetIO().Fonts->TexID);
  list.Flags = flags;
  list._FringeScale = fringe;
  // Something before the shape: its indices start past zero.
  list.AddRectFilled(ImVec2(0, 0), ImVec2(3, 3), IM_COL32(9, 9, 9, 255));
  const int v0 = list.VtxBuffer.Size, i0 = list.IdxBuffer.Size;
  draw(list);
  Drawn d;
  d.vertices.assign(list.VtxBuffer.Data + v0, list.VtxBuffer.Data + list.VtxBuffer.Size);
  for (int i = i0; i < list.IdxBuffer.Size; ++i) d.indices.push_back(static_cast<int>(list.IdxBuffer[i]) - v0);
  return d;
}

// Positions within a thousandth of a pixel (the library normalises with an
// approximate reciprocal square root), the rest exactly.
void expect_same(const Drawn& ours, const Drawn& theirs, const std::string& what) {
  ASSERT_EQ(ours.vertices.size(), theirs.vertices.size()) << what;
  ASSERT_EQ(ours.indices, theirs.indices) << what;
  for (std::size_t i = 0; i < ours.vertices.size(); ++i) {
    const ImDrawVert &a = ours.vertices[i], &b = theirs.vertices[i];
    ASSERT_NEAR(a.pos.x, b.pos.x, 1e-3f) << what << " vertex " << i;
    ASSERT_NEAR(a.pos.y, b.pos.y, 1e-3f) << what << " vertex " << i;
    ASSERT_EQ(a.uv.x, b.uv.x) << what << " vertex " << i;
    ASSERT_EQ(a.uv.y, b.uv.y) << what << " vertex " << i;
    ASSERT_EQ(a.col, b.col) << what << " vertex " << i;
  }
}

TEST(RoundedShapes, AreTheLibrarysTrianglesForEveryCornerSetRadiusAndLine) {
  Harness h({64, 64});
  ASSERT_TRUE(h.ok());
  bool ran = false;
  h.frame([&](gui::Ui&) {
    ran = true;
    struct Box {
      ImVec2 a, b;
      const char* why;
    };
    const Box boxes[] = {
        {{10, 10}, {190, 62}, "a card"},
        {{10.25f, 7.6f}, {15.55f, 29.4f}, "a narrow block (the radius held to its width)"},
        {{3, 3}, {4.6f, 40}, "thinner than two pixels (no arc left)"},
        {{0.5f, 0.5f}, {400.5f, 300.5f}, "a large panel"},
        {{50, 50}, {20, 80}, "turned inside out"},
    };
    const float radii[] = {0.4f, 1.65f, 3.0f, 4.0f, 5.0f, 8.0f, 30.0f, 70.0f, 0.0f};
    const ImDrawFlags corner_sets[] = {0,
                                       ImDrawFlags_RoundCornersAll,
                                       ImDrawFlags_RoundCornersTop,
                                       ImDrawFlags_RoundCornersBottom,
                                       ImDrawFlags_RoundCornersLeft,
                                       ImDrawFlags_RoundCornersTopLeft,
                                       ImDrawFlags_RoundCornersBottomRight,
                                       ImDrawFlags_RoundCornersTopLeft | ImDrawFlags_RoundCornersBottomRight,
                                       ImDrawFlags_RoundCornersNone};
    const float widths[] = {1.0f, 0.5f, 1.5f, 2.0f, 3.0f};
    const ImDrawListFlags AA = ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedFill |
                               ImDrawListFlags_AllowVtxOffset;
    const struct {
      ImDrawListFlags flags;
      float fringe;
    } lists[] = {{AA | ImDrawListFlags_AntiAliasedLinesUseTex, 1.0f},  // the interface's own lists
                 {AA, 1.0f},
                 {AA | ImDrawListFlags_AntiAliasedLinesUseTex, 2.0f},  // a scaled fringe: no textured lines
                 {ImDrawListFlags_AllowVtxOffset, 1.0f}};
    const ImU32 col = IM_COL32(200, 120, 40, 230);
    for (const auto& l : lists)
      for (const Box& box : boxes)
        for (float r : radii)
          for (ImDrawFlags f : corner_sets) {
            const std::string what = fmt::format("{}, radius {}, corners {:#x}, list {:#x} fringe {}", box.why, r, f,
                                                 l.flags, l.fringe);
            expect_same(drawn_by(l.flags, l.fringe, [&](ImDrawList& d) { gui::rounded::fill(d, box.a, box.b, col, r, f); }),
                        drawn_by(l.flags, l.fringe, [&](ImDrawList& d) { d.AddRectFilled(box.a, box.b, col, r, f); }),
                        "fill of " + what);
            for (float w : widths)
              expect_same(
                  drawn_by(l.flags, l.fringe, [&](ImDrawList& d) { gui::rounded::stroke(d, box.a, box.b, col, r, f, w); }),
                  drawn_by(l.flags, l.fringe, [&](ImDrawList& d) { d.AddRect(box.a, box.b, col, r, f, w); }),
                  fmt::format("outline {} wide of {}", w, what));
          }
  });
  EXPECT_TRUE(ran);
}

TEST(RoundedShapes, TransparentShapesLeaveTheListAsItWas) {
  Harness h({64, 64});
  ASSERT_TRUE(h.ok());
  h.frame([&](gui::Ui&) {
    const ImDrawListFlags flags = ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedFill;
    const Drawn d = drawn_by(flags, 1.0f, [](ImDrawList& l) {
      gui::rounded::fill(l, ImVec2(2, 2), ImVec2(40, 40), IM_COL32(255, 255, 255, 0), 5.0f, 0);
      gui::rounded::stroke(l, ImVec2(2, 2), ImVec2(40, 40), IM_COL32(255, 255, 255, 0), 5.0f, 0, 1.0f);
    });
    EXPECT_TRUE(d.vertices.empty());
    EXPECT_TRUE(d.indices.empty());
  });
}

// A run of boxes: what the library draws for them one after the other,
// across boxes whose radius takes another arc step, boxes with no arc left
// and boxes turned inside out between them.
TEST(RoundedShapes, ARunIsTheLibrarysTrianglesOfItsBoxesInTurn) {
  Harness h({64, 64});
  ASSERT_TRUE(h.ok());
  bool ran = false;
  h.frame([&](gui::Ui&) {
    ran = true;
    std::vector<gui::rounded::Box> run;
    float x = 1.0f;
    const float widths[] = {3.3f, 3.31f, 14.0f, 1.2f, 40.0f, 2.6f, 90.0f, -5.0f};
    const float radii[] = {1.6f, 1.7f, 4.0f, 4.0f, 12.0f, 0.0f, 30.0f, 4.0f};
    for (int i = 0; i < 40; ++i) {
      const float w = widths[i % 8];
      run.push_back({x, 6.0f + 0.1f * static_cast<float>(i % 3), x + w, 36.0f, radii[i % 8]});
      x += std::fabs(w) + 2.0f;
    }
    const ImDrawListFlags AA = ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedFill |
                               ImDrawListFlags_AllowVtxOffset;
    const ImDrawListFlags lists[] = {AA | ImDrawListFlags_AntiAliasedLinesUseTex, AA};
    const ImDrawFlags corner_sets[] = {0, ImDrawFlags_RoundCornersTop, ImDrawFlags_RoundCornersNone};
    const ImU32 col = IM_COL32(40, 34, 30, 255);
    for (ImDrawListFlags l : lists)
      for (ImDrawFlags f : corner_sets) {
        const std::string what = fmt::format("corners {:#x}, list {:#x}", f, l);
        expect_same(drawn_by(l, 1.0f, [&](ImDrawList& d) { gui::rounded::fill_each(d, run, col, f); }),
                    drawn_by(l, 1.0f,
                             [&](ImDrawList& d) {
                               for (const auto& b : run) d.AddRectFilled({b.x0, b.y0}, {b.x1, b.y1}, col, b.rounding, f);
                             }),
                    "fills, " + what);
        for (float w : {1.0f, 1.5f})
          expect_same(drawn_by(l, 1.0f, [&](ImDrawList& d) { gui::rounded::stroke_each(d, run, col, f, w); }),
                      drawn_by(l, 1.0f,
                               [&](ImDrawList& d) {
                                 for (const auto& b : run) d.AddRect({b.x0, b.y0}, {b.x1, b.y1}, col, b.rounding, f, w);
                               }),
                      fmt::format("outlines {} wide, {}", w, what));
      }
  });
  EXPECT_TRUE(ran);
}

// The painter's runs draw and record what its calls one by one would, over
// more rectangles than it hands on at once, a rectangle too small for any
// corner and one that is not a number among them.
TEST(Painter, RunsOfRectanglesAreItsCallsInTurn) {
  Harness h({64, 64});
  ASSERT_TRUE(h.ok());
  std::vector<gui::Rect> rects;
  for (int i = 0; i < 150; ++i) {
    const float x = 1.0f + 5.3f * static_cast<float>(i);
    const float w = i == 70 ? 0.0f : 3.3f + static_cast<float>(i % 5);
    rects.push_back({x, 6.0f, x + w, 36.0f});
  }
  rects[90].x1 = NAN;
  const gui::Colour fill(40, 34, 30), ink(90, 90, 96);
  struct Kind {
    const char* what;
    std::function<void(gui::Painter&, std::span<const gui::Rect>)> run;
    std::function<void(gui::Painter&, const gui::Rect&)> one;
  };
  const Kind kinds[] = {
      {"fills", [&](gui::Painter& p, std::span<const gui::Rect> rs) { p.rects_filled(rs, fill, gui::Rounding::all(4.0f)); },
       [&](gui::Painter& p, const gui::Rect& r) { p.rect_filled(r, fill, gui::Rounding::all(4.0f)); }},
      {"outlines inside",
       [&](gui::Painter& p, std::span<const gui::Rect> rs) { p.rects_stroke(rs, {1.0f, ink}, gui::Rounding::top(4.0f), true); },
       [&](gui::Painter& p, const gui::Rect& r) { p.rect_stroke(r, {1.0f, ink}, gui::Rounding::top(4.0f), true); }},
      {"square outlines", [&](gui::Painter& p, std::span<const gui::Rect> rs) { p.rects_stroke(rs, {2.0f, ink}); },
       [&](gui::Painter& p, const gui::Rect& r) { p.rect_stroke(r, {2.0f, ink}); }},
  };
  for (const Kind& k : kinds) {
    Drawn drawn[2];
    std::vector<gui::ShapeRecord> records[2];
    for (int once = 0; once < 2; ++once)
      h.frame([&](gui::Ui& ui) {
        const ImDrawListFlags flags = ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedFill |
                                      ImDrawListFlags_AntiAliasedLinesUseTex | ImDrawListFlags_AllowVtxOffset;
        drawn[once] = drawn_by(flags, 1.0f, [&](ImDrawList& l) {
          gui::Painter p(&l, &ui);
          if (once == 0)
            k.run(p, rects);
          else
            for (const gui::Rect& r : rects) k.one(p, r);
        });
        for (const gui::ShapeRecord& r : ui.record().shapes())
          if (r.colour == fill || r.colour == ink) records[once].push_back(r);
      });
    expect_same(drawn[0], drawn[1], k.what);
    ASSERT_EQ(records[0].size(), records[1].size()) << k.what;
    EXPECT_EQ(records[0].size(), rects.size() - 1) << k.what;
    for (std::size_t i = 0; i < records[0].size(); ++i) {
      EXPECT_EQ(records[0][i].points, records[1][i].points) << k.what << " record " << i;
      EXPECT_EQ(records[0][i].radius, records[1][i].radius) << k.what << " record " << i;
    }
  }
}

// Shapes given to the late painter are drawn when their window ends, with
// the very vertices and indices the painter's own calls make in turn (texts
// as the library lays them out, glyphs the clip leaves out skipped alike),
// whether a clip pushed meanwhile is still there or not; a text's size is
// Ui::text_size's.
TEST(Painter, LateShapesAreThePaintersCallsInTurnDrawnWhenTheWindowEnds) {
  Harness h({320, 200});
  ASSERT_TRUE(h.ok());
  h.gui().record().set_enabled(false);
  const gui::Colour a(40, 34, 30), b(90, 160, 250), clear(1, 2, 3, 0);
  const gui::TextStyle mono{gui::Family::Mono, 9.5f, gui::Colour(10, 10, 12)};
  const gui::TextStyle body{gui::Family::Ui, 12.5f, gui::Colour(230, 230, 230)};
  const std::string texts[] = {"CC 7 \u00B7 1", "\u00C9t\u00E9\r \u2192 ok \xF0\x9F\x8E\xB5", "deux\nlignes", "",
                               "une ligne que le clip coupe"};
  // Each shape by the painter at once, or by the late painter.
  int v0 = 0;
  auto shapes = [&](gui::Ui& ui, bool late) {
    gui::Painter p = ui.painter();
    gui::LatePainter& l = ui.late();
    auto fill = [&](gui::Rect r, gui::Colour c, gui::Rounding round) { late ? l.rect_filled(r, c, round) : p.rect_filled(r, c, round); };
    auto stroke = [&](gui::Rect r, gui::Stroke s, gui::Rounding round) { late ? l.rect_stroke(r, s, round) : p.rect_stroke(r, s, round); };
    auto text = [&](gui::Point at, const std::string& t, const gui::TextStyle& st) {
      if (!late) {
        p.text(at, t, st);
        return;
      }
      const gui::LatePainter::Line line = l.lay_out(st, t);
      EXPECT_EQ(line.size, ui.text_size(st, t)) << t;
      l.text(at, line);
    };
    float y = 4.0f;
    for (const float width : {1.0f, 2.0f, 1.5f, 0.5f}) {
      fill({10.0f, y, 70.0f, y + 16.0f}, a.scaled(0.5f), gui::Rounding::all(5.0f));
      stroke({10.0f, y, 70.0f, y + 16.0f}, {width, b}, gui::Rounding::all(5.0f));
      fill({50.3f, y + 1.0f, 68.0f, y + 12.6f}, b, gui::Rounding::top(3.0f));
      y += 19.0f;
    }
    fill({80.0f, 4.0f, 120.0f, 20.0f}, a, {});
    fill({80.0f, 24.0f, 120.0f, 40.0f}, clear, gui::Rounding::all(4.0f));
    stroke({80.0f, 44.0f, 120.0f, 60.0f}, {1.0f, b}, {});
    float ty = 84.0f;
    for (const std::string& t : texts) {
      text({10.3f, ty + 0.6f}, t, mono);
      text({130.0f, ty}, t, body);
      text({200.0f, ty}, t, gui::TextStyle{gui::Family::Semi, 13.5f, clear});
      ty += 18.0f;
    }
    if (late) {
      EXPECT_EQ(ImGui::GetWindowDrawList()->VtxBuffer.Size, v0) << "drawn before the clip changes";
    }
    p.push_clip({0.0f, 0.0f, 160.0f, 200.0f});
    text({130.0f, 30.0f}, texts[4], body);
    fill({150.0f, 50.0f, 200.0f, 70.0f}, b, gui::Rounding::all(6.0f));
    p.pop_clip();
    stroke({150.0f, 74.0f, 200.0f, 90.0f}, {1.0f, a}, gui::Rounding::all(6.0f));
  };
  Drawn drawn[2];
  // The second frame: in its first a window sized by its content clips everything.
  h.frames(2, [&](gui::Ui& ui) {
    for (int late = 0; late < 2; ++late) {
      drawn[late] = {};
      ImDrawList* list = nullptr;
      int i0 = 0;
      gui::area(ui, gui::Id::of("late", late), {0.0f, 0.0f}, gui::Layer::Middle, [&] {
        ui.allocate({300.0f, 190.0f});
        list = ImGui::GetWindowDrawList();
        v0 = list->VtxBuffer.Size;
        i0 = list->IdxBuffer.Size;
        shapes(ui, late == 1);
      });
      ASSERT_NE(list, nullptr);
      drawn[late] = drawn_since(*list, v0, i0);
    }
  });
  ASSERT_GT(drawn[0].vertices.size(), 800u);
  expect_same(drawn[1], drawn[0]);
}

// The late painter keeps the glyphs of the texts it laid out from frame to
// frame, up to a bound: a page of more texts than that, one of them laid
// out before the others and given after them, still draws what the
// painter's calls draw.
TEST(Painter, LateTextsPastTheKeptGlyphsBoundDrawWhatThePainterDraws) {
  Harness h({320, 200});
  ASSERT_TRUE(h.ok());
  h.gui().record().set_enabled(false);
  const gui::TextStyle st{gui::Family::Mono, 9.5f, gui::Colour(200, 200, 200)};
  // Mostly blank glyphs, one mark each: many glyphs, few vertices.
  std::vector<std::string> texts;
  for (int i = 0; i < 1700; ++i) texts.push_back(std::string(static_cast<std::size_t>(i % 40), ' ') + "x" +
                                                 std::string(static_cast<std::size_t>(i / 40), ' '));
  Drawn drawn[2];
  h.frames(2, [&](gui::Ui& ui) {
    for (int late = 0; late < 2; ++late) {
      drawn[late] = {};
      ImDrawList* list = nullptr;
      int v0 = 0, i0 = 0;
      gui::area(ui, gui::Id::of("late_bound", late), {0.0f, 0.0f}, gui::Layer::Middle, [&] {
        ui.allocate({300.0f, 190.0f});
        list = ImGui::GetWindowDrawList();
        v0 = list->VtxBuffer.Size;
        i0 = list->IdxBuffer.Size;
        auto at = [](std::size_t i) { return gui::Point{static_cast<float>(i % 7) * 40.0f, static_cast<float>(i % 11) * 15.0f}; };
        if (late == 0) {
          for (std::size_t i = 1; i < texts.size(); ++i) ui.painter().text(at(i), texts[i], st);
          ui.painter().text(at(0), "premier", st);
          return;
        }
        gui::LatePainter& l = ui.late();
        const gui::LatePainter::Line first = l.lay_out(st, "premier");
        for (std::size_t i = 1; i < texts.size(); ++i) l.text(at(i), l.lay_out(st, texts[i]));
        l.text(at(0), first);
      });
      ASSERT_NE(list, nullptr);
      drawn[late] = drawn_since(*list, v0, i0);
    }
  });
  ASSERT_GT(drawn[0].vertices.size(), 4000u);
  expect_same(drawn[1], drawn[0]);
}

// The clip of each index from `i0` on, as the renderer reads the commands:
// a run of one clip at a time.
std::vector<std::pair<ImVec4, int>> clips_since(const ImDrawList& list, int i0) {
  std::vector<std::pair<ImVec4, int>> runs;
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    const int from = std::max(static_cast<int>(cmd.IdxOffset), i0), to = static_cast<int>(cmd.IdxOffset + cmd.ElemCount);
    if (to <= from) continue;
    const ImVec4& c = cmd.ClipRect;
    if (!runs.empty() && runs.back().first.x == c.x && runs.back().first.y == c.y && runs.back().first.z == c.z &&
        runs.back().first.w == c.w)
      runs.back().second += to - from;
    else
      runs.push_back({c, to - from});
  }
  return runs;
}

// A window's late shapes the same as in the two frames before are copied as
// they were drawn then (in place, or wherever the list now stands); frame
// after frame, whatever changed, the window holds what the painter's own
// calls draw, clips included.
TEST(Painter, LateShapesCopiedFromTheFrameBeforeAreThePaintersCalls) {
  Harness h({320, 200});
  ASSERT_TRUE(h.ok());
  h.gui().record().set_enabled(false);
  const gui::Colour blue(77, 163, 255), green(92, 214, 122);
  struct Step {
    const char* what;
    int before = 0;  // small squares painted at once before the late shapes
    gui::Colour colour;
    float x = 10.0f;
    std::string badge = "CC 7 \u00B7 1";
    bool clipped = false;  // the shapes given under a clip of their own
    bool split = false;    // the late shapes drawn in two flushes
    bool shown = true;     // the windows drawn at all
    bool copied = false;   // the late shapes copied, not drawn anew
  };
  const std::string cc = "CC 7 \u00B7 1", note = "Note 60 \u00B7 2";
  // A paint is kept once the same shapes come a second time, and copied from the third.
  const Step steps[] = {
      {"first", 0, blue},
      {"the same, kept", 0, blue},
      {"the same, copied", 0, blue, 10.0f, cc, false, false, true, true},
      {"the same, copied in place", 0, blue, 10.0f, cc, false, false, true, true},
      {"more painted before", 7, blue, 10.0f, cc, false, false, true, true},
      {"the buffers grown by what is before", 4000, blue, 10.0f, cc, false, false, true, true},
      {"less painted before", 0, blue, 10.0f, cc, false, false, true, true},
      {"another colour", 0, green},
      {"another place", 0, green, 12.5f},
      {"another badge", 0, green, 12.5f, note},
      {"that badge kept", 0, green, 12.5f, note},
      {"that badge copied", 0, green, 12.5f, note, false, false, true, true},
      {"under a clip", 0, green, 12.5f, note, true},
      {"under that clip, kept", 0, green, 12.5f, note, true},
      {"under that clip, copied", 0, green, 12.5f, note, true, false, true, true},
      {"in two flushes", 0, green, 12.5f, note, false, true},
      {"in two flushes, kept", 0, green, 12.5f, note, false, true},
      {"in two flushes, copied", 0, green, 12.5f, note, false, true, true, true},
      {"a frame without the windows", 0, green, 12.5f, note, false, true, false},
      {"after that frame", 0, green, 12.5f, note, false, true, true, true},
  };

  const gui::TextStyle mono{gui::Family::Mono, 9.5f, gui::Colour(10, 10, 12)};
  auto shapes = [&](gui::Ui& ui, const Step& s, bool late) {
    gui::Painter p = ui.painter();
    for (int i = 0; i < s.before; ++i) {
      const float x = static_cast<float>(i % 60) * 5.0f, y = static_cast<float>(i / 60) * 2.5f;
      p.rect_filled({x, y, x + 3.0f, y + 2.0f}, gui::Colour(30, 30, 30));
    }
    if (s.clipped) p.push_clip({0.0f, 0.0f, 150.0f, 120.0f});
    gui::LatePainter& l = ui.late();
    for (int i = 0; i < 6; ++i) {
      if (s.split && i == 3) ui.flush_late();
      const float y = 4.0f + 22.0f * static_cast<float>(i);
      const gui::Rect o{s.x, y, s.x + 160.0f, y + 20.0f};
      const gui::Rect box{o.x1 - 50.0f, o.y0 + 2.0f, o.x1 - 2.0f, o.y0 + 14.0f};
      const std::string& text = i == 4 ? std::string("deux\nlignes") : s.badge;
      if (late) {
        l.rect_filled(o, s.colour.scaled(0.12f), gui::Rounding::all(5.0f));
        l.rect_stroke(o, {1.0f, s.colour}, gui::Rounding::all(5.0f));
        l.rect_filled(box, s.colour, gui::Rounding::all(3.0f));
        l.text({box.x0 + 3.0f, box.y0 + 1.0f}, l.lay_out(mono, text));
      } else {
        p.rect_filled(o, s.colour.scaled(0.12f), gui::Rounding::all(5.0f));
        p.rect_stroke(o, {1.0f, s.colour}, gui::Rounding::all(5.0f));
        p.rect_filled(box, s.colour, gui::Rounding::all(3.0f));
        p.text({box.x0 + 3.0f, box.y0 + 1.0f}, text, mono);
      }
    }
    if (s.clipped) p.pop_clip();
  };
  // In its first frame a window sized by its content clips everything.
  h.frames(2, [&](gui::Ui& ui) {
    for (int late = 0; late < 2; ++late)
      gui::area(ui, gui::Id::of("late_copy", late), {0.0f, 0.0f}, gui::Layer::Middle,
                [&] { ui.allocate({300.0f, 190.0f}); });
  });
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Drawn drawn[2];
    std::vector<std::pair<ImVec4, int>> clips[2];
    std::size_t copies = 0;
    h.frame([&](gui::Ui& ui) {
      copies = ui.late().copies();
      if (!step.shown) return;
      for (int late = 0; late < 2; ++late) {
        ImDrawList* list = nullptr;
        int v0 = 0, i0 = 0;
        gui::area(ui, gui::Id::of("late_copy", late), {0.0f, 0.0f}, gui::Layer::Middle, [&] {
          ui.allocate({300.0f, 190.0f});
          list = ImGui::GetWindowDrawList();
          v0 = list->VtxBuffer.Size;
          i0 = list->IdxBuffer.Size;
          shapes(ui, step, late == 1);
        });
        ASSERT_NE(list, nullptr);
        drawn[late] = drawn_since(*list, v0, i0);
        clips[late] = clips_since(*list, i0);
      }
      copies = ui.late().copies() - copies;
    });
    if (!step.shown) continue;
    EXPECT_EQ(copies, step.copied ? (step.split ? 2u : 1u) : 0u);
    ASSERT_GT(drawn[0].vertices.size(), 500u);
    expect_same(drawn[1], drawn[0]);
    ASSERT_EQ(clips[1].size(), clips[0].size());
    for (std::size_t i = 0; i < clips[0].size(); ++i) {
      EXPECT_EQ(std::memcmp(&clips[1][i].first, &clips[0][i].first, sizeof(ImVec4)), 0) << "run " << i;
      EXPECT_EQ(clips[1][i].second, clips[0][i].second) << "run " << i;
    }
  }
}

// An outline inside a rectangle covers the pixels just inside its edge, as
// wide as the stroke, at full strength; the pixels past it keep the fill.
TEST(Painter, InsideOutlinesCoverExactlyThePixelsInsideTheEdge) {
  Harness h({200, 120});
  ASSERT_TRUE(h.ok());
  const gui::Colour fill(18, 18, 20), ink(250, 250, 250), back(90, 30, 30);
  struct Case {
    float width, radius;
    bool inside;
    int solid;  // columns of ink from the left edge (the centred outline: its own)
  };
  const Case cases[] = {
      {1.0f, 0.0f, true, 1}, {1.0f, 5.0f, true, 1}, {2.0f, 0.0f, true, 2}, {2.0f, 8.0f, true, 2},
      {3.0f, 4.0f, true, 3}, {1.0f, 5.0f, false, 1},
  };
  const gui::Rect r{40, 20, 160, 100};
  for (const Case& c : cases) {
    h.frames(2, [&](gui::Ui& ui) {
      gui::area(ui, gui::Id::of("contour"), {0, 0}, gui::Layer::Middle, [&] {
        ui.allocate({200, 120});
        gui::Painter p = ui.painter();
        p.rect_filled({0, 0, 200, 120}, back);
        p.rect_filled(r, fill, gui::Rounding::all(c.radius));
        p.rect_stroke(r, gui::Stroke{c.width, ink}, gui::Rounding::all(c.radius), c.inside);
      });
    });
    const std::string what = fmt::format("{} wide, radius {}, {}", c.width, c.radius, c.inside ? "inside" : "centred");
    const gfx::Image& img = h.picture();
    const std::uint32_t y = 60, x = 60;
    auto near = [](const std::uint8_t* p, gui::Colour want) {
      return std::abs(p[0] - want.r) <= 2 && std::abs(p[1] - want.g) <= 2 && std::abs(p[2] - want.b) <= 2;
    };
    auto at = [&](int dx, int dy, bool across) {
      return across ? img.pixel(static_cast<std::uint32_t>(static_cast<int>(r.x0) + dx), y)
                    : img.pixel(x, static_cast<std::uint32_t>(static_cast<int>(r.y0) + dy));
    };
    for (bool across : {true, false}) {
      const std::string side = what + (across ? ", left edge" : ", top edge");
      EXPECT_TRUE(near(at(-1, -1, across), back)) << side << ": the pixel outside";
      for (int i = 0; i < c.solid; ++i) {
        const std::uint8_t* p = at(i, i, across);
        EXPECT_TRUE(near(p, ink)) << side << ": pixel " << i << " reads " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
      }
      const std::uint8_t* past = at(c.solid, c.solid, across);
      EXPECT_TRUE(near(past, fill)) << side << ": pixel " << c.solid << " reads " << int(past[0]) << "," << int(past[1]) << ","
                                    << int(past[2]);
    }
  }
}

}  // namespace
