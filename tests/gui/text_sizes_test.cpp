// Text measurement through gui::Ui: short runs are read back from what was
// measured before, and must come back exactly as the font measures them,
// whatever other runs share their place in the table, for every font, and
// after the fonts are baked again.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include <imgui.h>

#include "gui/testing.h"

namespace {

// The font's own measure of one unwrapped run, with nothing kept.
gui::Vec2 measured(gui::Ui& ui, const gui::TextStyle& st, std::string_view text) {
  ImFont* f = ui.fonts().font(st.family, st.size);
  const ImVec2 v = f->CalcTextSizeA(f->FontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  return {v.x, v.y};
}

TEST(TextSizes, EveryRunReadsBackItsOwnSizeWhateverSharesItsPlace) {
  gui::testing::Harness h({64, 64});
  ASSERT_TRUE(h.ok());
  gui::Ui& ui = h.ui();
  const gui::TextStyle styles[] = {{gui::Family::Ui, 12.5f}, {gui::Family::Mono, 9.5f}, {gui::Family::Semi, 17.0f}};
  // Far more runs than the table holds, of every length up to past the
  // longest kept: runs displace one another, and equal texts of other fonts
  // stay apart.
  std::vector<std::string> texts;
  for (int i = 0; i < 6000; ++i) texts.push_back("Réglage " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), 'w'));
  texts.push_back(std::string(44, 'M'));
  texts.push_back(std::string(45, 'M'));
  texts.push_back("CC 12 · 1");
  texts.push_back("↑");
  for (int pass = 0; pass < 2; ++pass)
    for (const std::string& t : texts)
      for (const gui::TextStyle& st : styles) {
        const gui::Vec2 got = ui.text_size(st, t), want = measured(ui, st, t);
        ASSERT_EQ(got.x, want.x) << t << " pass " << pass;
        ASSERT_EQ(got.y, want.y) << t << " pass " << pass;
      }
  // A prefix of a kept run is a run of its own.
  EXPECT_LT(ui.text_size(styles[0], "Réglage 1").x, ui.text_size(styles[0], "Réglage 10").x);
  // The empty run is one line high; a wrapped run is measured at its width.
  EXPECT_EQ(ui.text_size(styles[0], ""), (gui::Vec2{0.0f, ui.fonts().font(gui::Family::Ui, 12.5f)->FontSize}));
  const std::string words = "un deux trois quatre cinq six sept huit neuf dix";
  const gui::Vec2 one_line = ui.text_size(styles[0], words), wrapped = ui.text_size(styles[0], words, 60.0f);
  EXPECT_GT(wrapped.y, one_line.y * 2.0f);
  EXPECT_LE(wrapped.x, 60.0f + 1.0f);
}

TEST(TextSizes, ABakeOfOtherFontsMeasuresAfresh) {
  gui::FontSources first;
  first.ui = {"/usr/share/fonts/opentype/inter/Inter-Regular.otf"};
  gui::FontSources wider;
  wider.ui = {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
  gui::GuiOptions options;
  options.fonts = first;
  gui::testing::Harness h({64, 64}, options);
  ASSERT_TRUE(h.ok());
  gui::Ui& ui = h.ui();
  const gui::TextStyle st{gui::Family::Ui, 12.5f};
  const std::string text = "Réglage 12";
  const float before = ui.text_size(st, text).x;
  ASSERT_EQ(before, measured(ui, st, text).x);
  ASSERT_TRUE(ui.fonts().build(*ImGui::GetIO().Fonts, wider).ok());
  const float after = ui.text_size(st, text).x;
  EXPECT_EQ(after, measured(ui, st, text).x);
  EXPECT_NE(after, before) << "the monospace face is measured, not the size kept from the first bake";
}

}  // namespace
