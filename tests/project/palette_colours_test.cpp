/*
 * Checks which colour triples are offered after palettes are published, and that notices drain in
 * the order they were posted. Both rest on state shared by the whole process, so each test empties
 * it first.
 */
#include "project/palette_colours.h"

#include <gtest/gtest.h>

#include "project/notices.h"
#include "project/palettes_default.h"

using namespace project;

namespace {

TEST(PaletteColours, PublishedFavouritesElseAllElseDefaults) {
  set_palette_colours({});
  const std::vector<ColourTriple> defaults = palette_colours();
  ASSERT_EQ(defaults.size(), 10u);
  EXPECT_EQ(defaults[0], (ColourTriple{"#0b0b0c", "#ff9a1f", "#ff3d2e"}));  // "Braise" first

  std::vector<PaletteDef> palettes = default_palettes();
  // One favourite is enough to hide the nine other palettes.
  palettes[3].favori = true;
  publish_palette_colours(palettes);
  EXPECT_EQ(palette_colours(), (std::vector<ColourTriple>{{"#05080f", "#7fb2ff", "#ffffff"}}));

  palettes[3].favori = false;
  palettes.resize(3);
  // Swapped so that the result has to follow the published order, not that of the defaults.
  std::swap(palettes[0], palettes[2]);
  publish_palette_colours(palettes);
  EXPECT_EQ(palette_colours(), (std::vector<ColourTriple>{palettes[0].couleurs, palettes[1].couleurs,
                                                         palettes[2].couleurs}));
  publish_palette_colours({});  // nothing published: the defaults again
  EXPECT_EQ(palette_colours(), defaults);
}

TEST(Notices, TwoNoticesComeOutInOrder) {
  NOTICES.drain();
  notify("un");
  notify("deux");
  EXPECT_EQ(NOTICES.drain(), (std::vector<std::string>{"un", "deux"}));
  EXPECT_TRUE(NOTICES.drain().empty());
}

}  // namespace
