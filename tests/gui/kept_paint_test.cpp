// A kept paint copied into a paint list: the very triangles, clips and
// textures that painting anew leaves there, wherever the list stands (more
// or less painted before it, a 16-bit index's edge before, within or after
// it), and the list left as the painter would leave it for what follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "gui/kept_paint.h"
#include "gui/testing.h"

namespace {

using gui::testing::Harness;

// One index of a list as the renderer reads it: its command's clip and
// texture and the vertex it names.
struct Resolved {
  ImVec4 clip;
  ImTextureID texture;
  ImDrawVert vertex;
  bool operator==(const Resolved& o) const {
    return std::memcmp(&clip, &o.clip, sizeof clip) == 0 && texture == o.texture &&
           std::memcmp(&vertex, &o.vertex, sizeof vertex) == 0;
  }
};

// Every index of the list from `from` on (its commands' own ranges), or
// nothing with `bad` set when an index names no vertex of the list.
std::vector<Resolved> resolve(const ImDrawList& list, int from, bool& bad) {
  std::vector<Resolved> out;
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    if (cmd.UserCallback) continue;
    for (unsigned i = std::max<unsigned>(cmd.IdxOffset, static_cast<unsigned>(from)); i < cmd.IdxOffset + cmd.ElemCount;
         ++i) {
      const unsigned v = cmd.VtxOffset + list.IdxBuffer[static_cast<int>(i)];
      if (v >= static_cast<unsigned>(list.VtxBuffer.Size)) {
        bad = true;
        return {};
      }
      out.push_back({cmd.ClipRect, cmd.TextureId, list.VtxBuffer[static_cast<int>(v)]});
    }
  }
  return out;
}

ImTextureID texture(int n) { return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(n)); }

// A widget's paint: rounded shapes, a clip of its own, pictures of two
// textures, and `count` shapes (its size).
void widget(ImDrawList& list, int count) {
  for (int i = 0; i < count; ++i) {
    const float x = 10.0f + static_cast<float>(i % 50) * 3.0f;
    list.AddRectFilled({x, 10.0f}, {x + 2.5f, 30.0f}, IM_COL32(40, 34, 30, 255), 1.0f);
    list.AddRect({x, 10.0f}, {x + 2.5f, 30.0f}, IM_COL32(90, 90, 90, 255), 1.0f, 0, 1.0f);
  }
  list.PushClipRect({12.0f, 12.0f}, {40.0f, 28.0f}, true);
  list.AddImage(texture(7), {10.0f, 10.0f}, {50.0f, 30.0f});
  list.AddRectFilled({11.0f, 11.0f}, {45.0f, 20.0f}, IM_COL32(200, 10, 10, 255), 4.0f);
  list.PopClipRect();
  list.AddImage(texture(8), {60.0f, 10.0f}, {70.0f, 30.0f});
  list.AddRectFilled({20.0f, 40.0f}, {90.0f, 60.0f}, IM_COL32(0, 0, 0, 110), 4.0f);
}

constexpr ImDrawListFlags kAA =
    ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedFill | ImDrawListFlags_AllowVtxOffset;

struct Lists {
  ImDrawListFlags flags = kAA;
  // Sets the list as a frame's would stand after `before` rounded shapes of
  // 32 vertices (the widget is painted or copied after them, then a shape).
  void stand(ImDrawList& list, int before) const {
    list._ResetForNewFrame();
    list.Flags = flags;
    list.PushClipRect({0.0f, 0.0f}, {400.0f, 300.0f});
    list.PushTextureID(texture(1));
    for (int i = 0; i < before; ++i) list.AddRectFilled({1.0f, 1.0f}, {40.0f, 30.0f}, IM_COL32(9, 9, 9, 255), 8.0f);
  }
};

void after(ImDrawList& list) { list.AddRectFilled({100.0f, 100.0f}, {140.0f, 130.0f}, IM_COL32(1, 2, 3, 255), 6.0f); }

TEST(KeptPaint, ACopyIsThePaintWhereverTheListStands) {
  Harness h({64, 64});
  ASSERT_TRUE(h.ok());
  bool ran = false;
  h.frame([&](gui::Ui&) {
    ran = true;
    const Lists lists;
    // The 16-bit edge lies 65,536 vertices in: at 2,048 shapes of 32.
    const int places[] = {0, 3, 1500, 2030, 2040, 2047, 2048, 2100, 4200};
    const int sizes[] = {1, 40, 600};  // 600: tens of thousands of vertices
    for (const int size : sizes)
      for (const int kept_at : places) {
        gui::KeptPaint kept;
        {
          ImDrawList list(ImGui::GetDrawListSharedData());
          lists.stand(list, kept_at);
          kept.begin(list);
          widget(list, size);
          kept.end(list);
        }
        ASSERT_TRUE(kept.kept()) << "kept after " << kept_at << " shapes, size " << size;
        for (const int copied_at : places) {
          SCOPED_TRACE("kept after " + std::to_string(kept_at) + " shapes, copied after " + std::to_string(copied_at) +
                       ", size " + std::to_string(size));
          ImDrawList painted(ImGui::GetDrawListSharedData()), copied(ImGui::GetDrawListSharedData());
          lists.stand(painted, copied_at);
          const int from = painted.IdxBuffer.Size;
          widget(painted, size);
          after(painted);
          lists.stand(copied, copied_at);
          ASSERT_TRUE(kept.fits(copied));
          kept.replay(copied);
          after(copied);
          bool bad_painted = false, bad_copied = false;
          const std::vector<Resolved> want = resolve(painted, from, bad_painted);
          const std::vector<Resolved> got = resolve(copied, from, bad_copied);
          ASSERT_FALSE(bad_painted);
          ASSERT_FALSE(bad_copied);
          EXPECT_EQ(got.size(), want.size());
          EXPECT_TRUE(got == want);
          EXPECT_EQ(copied.VtxBuffer.Size, painted.VtxBuffer.Size);
          // Near the edge a piece may start its new base sooner than the
          // painter did; the list's next index is its own either way.
          EXPECT_EQ(copied._VtxCurrentIdx, copied.VtxBuffer.Size - copied._CmdHeader.VtxOffset);
        }
      }
  });
  EXPECT_TRUE(ran);
}

// One list from frame to frame, as a window's: a copy into the list where
// the last frame's copy went finds it in place; one that goes elsewhere, or
// after the list's buffers moved, or a frame later, writes it. Each frame
// reads as painting anew.
TEST(KeptPaint, ACopyFoundInPlaceIsThePaint) {
  Harness h({64, 64});
  ASSERT_TRUE(h.ok());
  const Lists lists;
  ImDrawList list(nullptr), painted(nullptr);
  gui::KeptPaint kept;
  struct Step {
    const char* what;
    int before;  // shapes before the widget
    int size;    // the widget's
    bool skip;   // a frame that does not draw the list
  };
  const Step steps[] = {
      {"painted", 10, 40, false},
      {"copied", 10, 40, false},
      {"in place", 10, 40, false},
      {"in place again", 10, 40, false},
      {"more before it", 11, 40, false},
      {"in place there", 11, 40, false},
      {"a frame without it", 11, 40, true},
      {"copied after the gap", 11, 40, false},
      {"the buffers grown and moved", 6000, 40, false},
      {"in place in the new buffers", 6000, 40, false},
      {"back to fewer", 10, 40, false},
      {"a larger widget", 10, 300, false},
      {"copied again", 10, 300, false},
      {"in place once more", 10, 300, false},
  };
  int widget_size = -1;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    h.frame([&](gui::Ui&) {
      if (s.skip) return;
      list._Data = painted._Data = ImGui::GetDrawListSharedData();
      lists.stand(list, s.before);
      const int from = list.IdxBuffer.Size;
      if (widget_size == s.size && kept.fits(list)) {
        kept.replay(list);
      } else {
        kept.begin(list);
        widget(list, s.size);
        kept.end(list);
        widget_size = s.size;
      }
      after(list);
      lists.stand(painted, s.before);
      widget(painted, s.size);
      after(painted);
      bool bad_list = false, bad_painted = false;
      EXPECT_TRUE(resolve(list, from, bad_list) == resolve(painted, from, bad_painted));
      EXPECT_FALSE(bad_list || bad_painted);
    });
  }
}

TEST(KeptPaint, WhatIsNeitherKeptNorCopied) {
  Harness h({64, 64});
  ASSERT_TRUE(h.ok());
  h.frame([&](gui::Ui& ui) {
    Lists lists;
    gui::KeptPaint kept;
    ImDrawList list(ImGui::GetDrawListSharedData()), other(ImGui::GetDrawListSharedData());
    lists.stand(list, 0);
    // Nothing begun: nothing kept.
    widget(list, 3);
    kept.end(list);
    EXPECT_FALSE(kept.kept());
    // A callback among the commands.
    kept.begin(list);
    widget(list, 3);
    list.AddCallback([](const ImDrawList*, const ImDrawCmd*) {}, nullptr);
    widget(list, 3);
    kept.end(list);
    EXPECT_FALSE(kept.kept());
    // Kept, then asked of lists that stand otherwise.
    lists.stand(list, 0);
    kept.begin(list);
    widget(list, 3);
    kept.end(list);
    ASSERT_TRUE(kept.kept());
    struct Case {
      const char* what;
      std::function<void(ImDrawList&)> change;
    };
    const Case cases[] = {
        {"another clip", [](ImDrawList& l) { l.PushClipRect({0.0f, 0.0f}, {200.0f, 300.0f}); }},
        {"another texture", [](ImDrawList& l) { l.PushTextureID(texture(2)); }},
        {"other flags", [](ImDrawList& l) { l.Flags &= ~ImDrawListFlags_AntiAliasedFill; }},
        {"another fringe", [](ImDrawList& l) { l._FringeScale = 2.0f; }},
    };
    for (const Case& c : cases) {
      lists.stand(other, 0);
      c.change(other);
      EXPECT_FALSE(kept.fits(other)) << c.what;
    }
    kept.forget();
    lists.stand(other, 0);
    EXPECT_FALSE(kept.fits(other));
    // A list that cannot start a new vertex base takes the paint only while
    // its vertices stay under a 16-bit index.
    lists.flags = kAA & ~ImDrawListFlags_AllowVtxOffset;
    lists.stand(list, 0);
    kept.begin(list);
    widget(list, 40);
    kept.end(list);
    ASSERT_TRUE(kept.kept());
    lists.stand(other, 1000);
    EXPECT_TRUE(kept.fits(other));
    lists.stand(other, 2040);
    EXPECT_FALSE(kept.fits(other));
    // Never while the frame's shapes are recorded.
    ui.record().set_enabled(true);
    EXPECT_FALSE(gui::KeptPaint::allowed(ui, &list));
    ui.record().set_enabled(false);
    EXPECT_TRUE(gui::KeptPaint::allowed(ui, &list));
    EXPECT_FALSE(gui::KeptPaint::allowed(ui, nullptr));
  });
}

}  // namespace
