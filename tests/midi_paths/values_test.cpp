/*
 * Checks the conversion between stored values and a control's position from 0 to 1, then what
 * follows a change. The conversion tests build targets by hand around local variables and need no
 * path. after_change works from the path text: it marks the project modified and, depending on the
 * path, schedules a scene rebuild, resets the change timer or refreshes the views' copies.
 */
#include "midi/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixture.h"
#include "model/view.h"
#include "project/palette_colours.h"

namespace midi {
namespace {

using testing::World;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Normalised, ReadingByKind) {
  float x = 1.5f, same = 2.0f, above = 2.5f, below = 1.0f, nan = kNaN, inf = kInf, number = 0.6f;
  bool on = true;
  std::uint8_t byte = 1, b3 = 2;
  struct Row {
    const char* what;
    Target t;
    float want;
  } rows[] = {
      {"range middle", Range{&x, 0.0f, 3.0f}, 0.5f},
      {"range reversed", Range{&x, 3.0f, 0.0f}, 0.0f},  // min above max reads by the clamp
      {"min = max at min", Range{&same, 2.0f, 2.0f}, 0.0f},
      {"min = max above", Range{&above, 2.0f, 2.0f}, 1.0f},
      {"min = max below", Range{&below, 2.0f, 2.0f}, 0.0f},
      {"NaN stored", Range{&nan, 0.0f, 3.0f}, 0.0f},
      {"infinity stored", Range{&inf, 0.0f, 3.0f}, 0.0f},
      {"flag", Flag{&on}, 1.0f},
      {"byte 1 of 3", ByteChoice{&byte, 3}, 0.5f},
      {"byte 2 of 3", ByteChoice{&b3, 3}, 1.0f},
      {"byte of count 1 counts as 2", ByteChoice{&byte, 1}, 1.0f},
      {"number 0.6 of 2 rounds to 1", NumberChoice{&number, 2}, 1.0f},
      {"NaN choice", NumberChoice{&nan, 3}, 0.0f},
      {"enumeration", Enumeration{&b3, nullptr, 3}, 1.0f},
      {"boolean enumeration", Enumeration{nullptr, &on, 2}, 1.0f},
      {"action", Next{}, 0.0f},
  };
  // Option i of n reads as i / (n - 1), so byte 1 of 3 gives 0.5; a count of 1 is taken as 2,
  // which keeps the divisor from being 0. Reversed bounds read 0, not the 0.5 that (1.5 - 3) / (0
  // - 3) would give.
  for (const Row& r : rows) EXPECT_EQ(read_normalised(r.t), r.want) << r.what;
}

TEST(Normalised, WritingByKind) {
  float x = 0.0f;
  write_normalised(Range{&x, 0.0f, 3.0f}, 0.5f);
  EXPECT_EQ(x, 1.5f);
  // Unlike reading, writing interpolates between reversed bounds: 0.8 + 0.25 * (0.2 - 0.8) = 0.65.
  write_normalised(Range{&x, 0.8f, 0.2f}, 0.25f);  // reversed
  EXPECT_FLOAT_EQ(x, 0.65f);
  write_normalised(Range{&x, 2.0f, 2.0f}, 0.7f);
  EXPECT_EQ(x, 2.0f);
  write_normalised(Range{&x, 0.0f, 3.0f}, 1.7f);
  EXPECT_EQ(x, 3.0f);
  // Not finite: written as 0, never glided into the project.
  for (float v : {-3.0f, kNaN, kInf, -kInf}) {
    // Position 0 is the range's min, here 1. Plus infinity lands there too and not at the max,
    // while -3 gets there by clamping.
    write_normalised(Range{&x, 1.0f, 3.0f}, v);
    EXPECT_EQ(x, 1.0f) << v;
  }
  std::uint8_t byte = 9;
  struct Row {
    float v;
    std::uint8_t want;
  } bytes[] = {{0.24f, 0}, {0.25f, 1}, {0.75f, 2}, {1.0f, 2}, {kNaN, 0}};
  for (const Row& r : bytes) {
    // The position is scaled by count - 1 and halves round up: 0.24 gives 0.48 and option 0, 0.25
    // gives 0.5 and option 1, 0.75 gives 1.5 and option 2. Starting byte at 9 makes the first
    // write of 0 visible.
    write_normalised(ByteChoice{&byte, 3}, r.v);
    EXPECT_EQ(byte, r.want) << r.v;
  }
  float number = 0.0f;
  write_normalised(NumberChoice{&number, 2}, 1.7f);
  EXPECT_EQ(number, 1.0f);
  write_normalised(NumberChoice{&number, 2}, -3.0f);
  EXPECT_EQ(number, 0.0f);
  bool flag = false;
  write_normalised(Flag{&flag}, 0.5f);
  EXPECT_TRUE(flag);
  write_normalised(Flag{&flag}, 0.49f);
  EXPECT_FALSE(flag);
  std::uint8_t e = 0;
  bool b = false;
  write_normalised(Enumeration{&e, nullptr, 3}, 1.0f);
  EXPECT_EQ(e, 2);
  write_normalised(Enumeration{nullptr, &b, 2}, 1.0f);
  EXPECT_TRUE(b);
  Enumeration{&e, nullptr, 3}.set_index(5);  // beyond the last: ignored
  EXPECT_EQ(e, 2);
}

TEST(Normalised, PalettesMoveAlongThePublishedList) {
  project::set_palette_colours({{"#000001", "#000002", "#000003"},
                                {"#100001", "#100002", "#100003"},
                                {"#200001", "#200002", "#200003"},
                                {"#300001", "#300002", "#300003"}});
  std::array<std::string, 3> palette{"#aaaaaa", "#bbbbbb", "#cccccc"};
  EXPECT_EQ(read_normalised(Palette{&palette}), 0.0f);  // not in the list
  // With four palettes, position 1 is index 3, the last entry. Reading it back gives 3 / 3.
  write_normalised(Palette{&palette}, 1.0f);
  EXPECT_EQ(palette[0], "#300001");
  EXPECT_EQ(read_normalised(Palette{&palette}), 1.0f);
  // The shorter list no longer holds the palette chosen above, so it reads 0 like any unknown one.
  project::set_palette_colours({{"#000001", "#000002", "#000003"}});
  EXPECT_EQ(read_normalised(Palette{&palette}), 0.0f);
  write_normalised(Palette{&palette}, 1.0f);  // index 1 of a list of one: nothing
  EXPECT_EQ(palette[0], "#300001");
  // The list outlives this test, so it is emptied for those that follow.
  project::set_palette_colours({});
}

TEST(AfterChange, ShapeValuesReloadTheirSceneOnceTheChangesStop) {
  World w;
  Rebuilds rebuilds;
  AfterChange what{&w.project, &w.live, nullptr, nullptr, &rebuilds};
  struct Row {
    const char* path;
    bool reload;
  } rows[] = {
      {"scene/s1/look/fil", true},        {"scene/s9/palette", true},  // unchecked
      {"scene/s1/param/forme", true},     {"scene/s1/param/torsion", false},
      {"scene/s1/look/vitesse", false},   {"scene/s2/param/forme", false},  // a glTF scene
      {"scene/s9/param/forme", false},    {"son/sens", false},
  };
  for (const Row& r : rows) {
    // Both marks are reset for each row, since modified is set by every path here, even one whose
    // scene does not exist.
    rebuilds.clear();
    w.project.modified = false;
    after_change(r.path, what);
    // A stepped parameter such as forme reloads the scene and a continuous one such as torsion
    // does not. That needs the scene's catalogue, so s9/param/forme schedules nothing, while
    // s9/palette does without any lookup.
    EXPECT_EQ(!rebuilds.empty(), r.reload) << r.path;
    EXPECT_TRUE(w.project.modified) << r.path;
  }
  // A second change restarts the delay.
  rebuilds.clear();
  after_change("scene/s1/look/fil", what);
  // Lowers the remaining delay by hand, as if time had passed. The next change must set it back to
  // the full kRebuildDelay.
  rebuilds["s1"] -= 0.1f;
  after_change("scene/s1/look/fil", what);
  EXPECT_EQ(rebuilds.at("s1"), kRebuildDelay);
}

TEST(AfterChange, TheSceneTimerAndTheViewsCopies) {
  World w;
  model::ModelState view;
  model::Edit edit;
  view.scene_id = "s1";
  edit.scene_id = "s2";
  w.live.since_change = 5.0f;
  AfterChange what{&w.project, &w.live, &view, &edit, nullptr};
  after_change("live/details", what);
  EXPECT_EQ(w.live.since_change, 5.0f);
  after_change("live/auto", what);
  EXPECT_EQ(w.live.since_change, 0.0f);
  w.project.scenes[0].look.speed = 2.5f;
  w.project.scenes[0].look.intensity = 1.5f;
  after_change("scene/s1/look/vitesse", what);
  // One changed value refreshes both speed and intensity, but only in a view whose scene_id
  // matches the path.
  EXPECT_EQ(view.speed, 2.5f);
  EXPECT_EQ(view.intensity, 1.5f);
  EXPECT_EQ(edit.speed, 0.0f);  // shows another scene
  edit.scene_id = "s1";
  after_change("scene/s1/look/intensite", what);
  EXPECT_EQ(edit.speed, 2.5f);
  EXPECT_EQ(edit.intensity, 1.5f);
}

}  // namespace
}  // namespace midi
