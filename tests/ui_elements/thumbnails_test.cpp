// Card pictures seen from the panels: a lookup asks once and finds the
// texture a later frame, a reload asks again for every card key but the
// effect icons, and a new count of written thumbnails triggers that reload.
// Image previews: their size, one thread per path, the texture once done.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "gfx/image.h"
#include "gfx/render/testing.h"
#include "gui/memory.h"
#include "ui/elements/thumbnails.h"
#include "ui/elements/vignettes.h"
#include "../support/eventually.h"
#include "../support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::eventually;

void write_png(const fs::path& p, std::uint32_t w, std::uint32_t h) {
  gfx::Image img(w, h);
  for (std::size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = static_cast<std::uint8_t>(i * 7);
  auto bytes = gfx::encode_png(img);
  ASSERT_TRUE(bytes.ok());
  testing_support::write_file(p, std::string(bytes->begin(), bytes->end()));
}

TEST(CardThumbnails, LookupAsksOnceReloadSkipsIconsAndANewCountReloads) {
  gfx::testing::Headless h;
  ASSERT_TRUE(h.ok());
  testing_support::TempDir dir;
  gui::Textures textures;
  ui::UiState state;
  const std::string key = (dir.path() / "s1").string();
  state.texture_cache["icone:flou"] = std::nullopt;  // an effect icon's entry
  EXPECT_FALSE(ui::elements::thumbnail_texture(state, key));
  EXPECT_FALSE(ui::elements::thumbnail_texture(state, key));
  EXPECT_EQ(state.card_thumbs.requested.size(), 1u);
  ASSERT_TRUE(eventually([&] {
    ui::elements::follow_thumbnails(state, 0, textures);
    return state.texture_cache.count(key) == 1;
  }));
  EXPECT_FALSE(ui::elements::thumbnail_texture(state, key)) << "failed: nothing, and not asked again";
  EXPECT_TRUE(state.card_thumbs.requested.empty());

  // The capture wrote the file and counted it: the next frame reloads.
  write_png(key + ".png", 320, 180);
  ui::elements::follow_thumbnails(state, 1, textures);
  EXPECT_EQ(state.thumbnails_seen, 1u);
  // The worker may answer before follow_thumbnails returns, so what is still
  // asked is either the card or nothing; an icon never.
  EXPECT_TRUE(state.card_thumbs.requested.empty() || state.card_thumbs.requested == std::set<std::string>{key});
  EXPECT_EQ(state.card_thumbs.requested.count("icone:flou"), 0u) << "icons are never sent";
  ASSERT_TRUE(eventually([&] {
    ui::elements::follow_thumbnails(state, 1, textures);
    return ui::elements::thumbnail_texture(state, key).has_value();
  }));
  EXPECT_EQ(ui::elements::thumbnail_texture(state, key)->height, 180u);
  EXPECT_FALSE(state.texture_cache["icone:flou"]);
  textures.clear();
}

TEST(ImagePreviews, SizeFitsInside256KeepingTheAspect) {
  struct Row {
    std::uint32_t w, h, pw, ph;
  };
  const Row rows[] = {{1000, 500, 256, 128}, {100, 50, 256, 128}, {1, 1000, 1, 256}, {1000, 1, 256, 1},
                      {256, 256, 256, 256}, {3, 2, 256, 171},     {16384, 4096, 256, 64}};
  for (const Row& r : rows) {
    const auto [w, h] = ui::preview_size(r.w, r.h);
    EXPECT_EQ(w, r.pw) << r.w << "x" << r.h;
    EXPECT_EQ(h, r.ph) << r.w << "x" << r.h;
  }
}

TEST(ImagePreviews, AreaAverageIsTheMeanOfTheCoveredPixels) {
  gfx::Image src(4, 2);
  const std::uint8_t v[8] = {0, 100, 200, 40, 10, 20, 30, 50};
  for (int i = 0; i < 8; ++i) std::fill_n(src.rgba.begin() + i * 4, 4, v[i]);
  const gfx::Image half = ui::area_resize(src, 2, 1);
  EXPECT_EQ(half.rgba[0], 33);  // (0 + 100 + 10 + 20) / 4 = 32.5
  EXPECT_EQ(half.rgba[4], 80);  // (200 + 40 + 30 + 50) / 4
  const gfx::Image third = ui::area_resize(src, 3, 1);
  // The middle output covers [4/3, 8/3): two thirds of pixels 1 and 2 in each row.
  EXPECT_EQ(third.rgba[4], static_cast<std::uint8_t>(std::lround((100 * 2 / 3.0 + 200 * 2 / 3.0 + 20 * 2 / 3.0 + 30 * 2 / 3.0) / (8 / 3.0))));
}

TEST(ImagePreviews, OneThreadPerPathAndTheTextureOnceDecoded) {
  gfx::testing::Headless h;
  ASSERT_TRUE(h.ok());
  testing_support::TempDir dir;
  gui::Memory memory;
  gui::Textures textures;
  // A file name that is not UTF-8 is read by its bytes.
  const std::string path = (dir / "photo\xe9.png").string(), bad = (dir / "bad.png").string();
  write_png(path, 1000, 500);
  testing_support::write_file(bad, "\x89PNG\r\n\x1a\n");
  EXPECT_FALSE(ui::image_vignette(memory, textures, path));
  EXPECT_FALSE(ui::image_vignette(memory, textures, bad));
  EXPECT_FALSE(ui::image_vignette_unreadable(memory, path)) << "not while its job runs";
  const std::size_t entries = memory.size();
  EXPECT_EQ(entries, 2u) << "one job per path";
  std::optional<gui::TextureRef> tex;
  ASSERT_TRUE(eventually([&] {
    tex = ui::image_vignette(memory, textures, path);
    (void)ui::image_vignette(memory, textures, bad);
    return tex.has_value();
  }));
  EXPECT_EQ(tex->width, 256u);
  EXPECT_EQ(tex->height, 128u);
  EXPECT_EQ(ui::image_vignette(memory, textures, path)->gl, tex->gl) << "kept under the path";
  EXPECT_FALSE(ui::image_vignette(memory, textures, bad));
  ASSERT_TRUE(eventually([&] { return ui::image_vignette_unreadable(memory, bad); })) << "the damaged file, said";
  EXPECT_FALSE(ui::image_vignette_unreadable(memory, path)) << "a texture made";
  EXPECT_FALSE(ui::image_vignette_unreadable(memory, (dir / "jamais.png").string())) << "never asked";
  EXPECT_TRUE(eventually([] { return ui::image_vignettes_on_their_way() == 0; })) << "each thread counted out";
  EXPECT_EQ(memory.size(), 2u) << "the texture replaced its job; the bad file keeps its job, no new thread";
  textures.clear();
}

}  // namespace
