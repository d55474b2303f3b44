// The dressing workshop's layer settings column drawn: nothing selected,
// an image layer without picture, with one (its preview's size), with a
// missing file, one that cannot be read, a picked picture reaching the layer that asked, the
// reaction section's hint, and a kind this version does not know.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "effects/table.h"
#include "gfx/image.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "learn_page.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "scripted_picker.h"
#include "ui/elements/look.h"
#include "ui/habillage/controls.h"
#include "ui/habillage/atelier/layer_settings.h"

namespace {

namespace fs = std::filesystem;
namespace hb = ui::habillage;
using gui::ShapeRecord;
using gui::testing::Harness;

// Builds an image layer. The reactions new_effect may bring are cleared, so the tests start from a
// layer that reacts to nothing; std::nullopt leaves it without a picture.
project::Calque settings_image(std::string id, std::optional<std::string> picture) {
  project::Calque c;
  c.id = std::move(id);
  c.nom = "Logo";
  project::sorte::Image i;
  i.effet = effects::new_effect("image");
  i.effet.react.clear();
  i.effet.image = std::move(picture);
  c.sorte = std::move(i);
  return c;
}
// Works on image layers only: std::get throws std::bad_variant_access for another kind, which
// fails the test.
const std::optional<std::string>& picture_of(const project::Calque& c) {
  return std::get<project::sorte::Image>(c.sorte).effet.image;
}

// The state the column works on, kept between frames so that a test can change the selection or a
// layer and draw again. The column writes its edits to layers and changed, which is where the
// tests read them.
struct Column {
  std::vector<project::Calque> layers;
  std::optional<std::size_t> selection;
  // The tests that need files on disk put a temporary project here.
  fs::path folder = "/nonexistent-project";
  bool changed = false;
  float width = 300.0f;
  // The returned body captures this, so the Column must outlive each frame drawn with it and must
  // not be moved meanwhile.
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      ui.style().interact_size.y = 22.0f;
      gui::area(ui, gui::Id::of("page"), {10, 10}, gui::Layer::Middle, [&] {
        // The right edge is the left one plus width, so the column gets exactly the width a test
        // asks for.
        ui.child(gui::Id::of("colonne"), {10, 10, 10 + width, 1400}, [&] {
          hb::layer_settings(ui, selection, layers, "h1", folder, changed, nullptr, nullptr);
        });
      });
    };
  }
};

// Compares whole texts: "large.png" is not found in "Image illisible : large.png", and the test of
// unreadable pictures relies on that.
bool shows(const Harness& h, std::string_view text) {
  for (const ShapeRecord& s : h.record().shapes())
    if (s.kind == ShapeRecord::Kind::Text && s.text == text) return true;
  return false;
}
using habillage_testing::text_shape;

const std::string kNoPicture = "Aucune image : choisissez un fichier (PNG, JPG ou WebP).";
const std::string kReactionHint = "Faites varier un réglage du calque avec la musique.";

TEST(LayerSettings, NothingSelectedOrPastTheEnd) {
  Harness h({340, 800});
  ASSERT_TRUE(h.ok());
  Column c;
  c.layers = {settings_image("c1", std::nullopt)};
  h.frames(2, c.body());
  EXPECT_TRUE(shows(h, "RÉGLAGES DU CALQUE"));
  EXPECT_TRUE(shows(h, "Choisissez un calque pour le régler, ici ou sur l'aperçu."));
  EXPECT_EQ(h.record().find("Changer d'image…"), nullptr);
  // One layer, so 1 is the first index past the end. Unlike an empty selection, which keeps the
  // heading and a piece of advice, it must leave the column without widgets or heading.
  c.selection = 1;
  h.frames(2, c.body());
  EXPECT_TRUE(h.record().widgets().empty()) << "a selection past the end draws nothing";
  EXPECT_FALSE(shows(h, "RÉGLAGES DU CALQUE"));
}

// One column goes through three states, each set directly in its data and followed by new frames:
// no picture and no reaction, then one reaction, then the second layer with its missing file.
TEST(LayerSettings, ImageLayerWithoutPictureMissingFileAndReactionHint) {
  testing_support::TempDir project;
  Harness h({340, 1400});
  ASSERT_TRUE(h.ok());
  Column c;
  c.folder = project.path();
  // Nothing creates medias/parti.png in the temporary project, so the second layer's path leads
  // nowhere.
  c.layers = {settings_image("c1", std::nullopt), settings_image("c2", "medias/parti.png")};
  c.selection = 0;
  h.frames(2, c.body());
  EXPECT_TRUE(shows(h, kNoPicture));
  EXPECT_NE(h.record().find("Changer d'image…"), nullptr);
  EXPECT_TRUE(shows(h, "RÉACTION AU SON"));
  EXPECT_TRUE(shows(h, kReactionHint));
  EXPECT_NE(h.record().find("+ Réaction au son"), nullptr);
  // A reaction: the hint is gone.
  std::get<project::sorte::Image>(c.layers[0].sorte).effet.react.resize(1);
  h.frames(2, c.body());
  EXPECT_FALSE(shows(h, kReactionHint));
  // A file that is not there, relative to the project.
  c.selection = 1;
  h.frames(2, c.body());
  // The message gives the file's name alone, without the "medias/" of the stored path.
  const ShapeRecord* missing = text_shape(h, "Image introuvable : parti.png");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->colour, ui::elements::kRed);
  EXPECT_FALSE(c.changed) << "drawing changes nothing";
}

// The picture is 1920 by 1080. With 200 points of content the preview stops at 128 by 72; with 100
// it takes the whole width, and its height follows the aspect: 100 * 1080 / 1920 = 56.25.
TEST(LayerSettings, APictureShowsItsPreviewAtTheColumnsWidth) {
  testing_support::TempDir project;
  fs::create_directories(project / "medias");
  gfx::Image img(1920, 1080);
  std::fill(img.rgba.begin(), img.rgba.end(), std::uint8_t{255});
  ASSERT_TRUE(gfx::write_png(project / "medias" / "large.png", img).ok());
  // Widths the section's content has (the column less its 10-point margins).
  struct Case {
    float width;
    float w, h;
  };
  for (const Case k : {Case{200.0f, 128.0f, 72.0f}, Case{100.0f, 100.0f, 56.25f}}) {
    Harness h({340, 1400});
    ASSERT_TRUE(h.ok());
    Column c;
    c.folder = project.path();
    c.width = k.width + 20.0f;
    c.layers = {settings_image("c1", "medias/large.png")};
    c.selection = 0;
    const ShapeRecord* picture = nullptr;
    // The preview may come some frames after the first, so frames are drawn until an image shape
    // appears. The pointer is reset on each try so as not to keep a shape from an earlier frame's
    // record.
    ASSERT_TRUE(testing_support::eventually([&] {
      h.frame(c.body());
      picture = nullptr;
      for (const ShapeRecord& s : h.record().shapes())
        if (s.kind == ShapeRecord::Kind::Image) picture = &s;
      return picture != nullptr;
    })) << k.width;
    EXPECT_NEAR(picture->rect.width(), k.w, 0.5f) << k.width;
    EXPECT_NEAR(picture->rect.height(), k.h, 0.5f) << k.width;
    EXPECT_TRUE(shows(h, "large.png"));
  }
}

// Files that are there but that the preview reader refuses: a picture wider
// than the pictures' limits (refused from its header), an empty file and a
// text under a picture's name. Each is said in red, has no preview and
// places the layer with the aspect 1.
TEST(LayerSettings, APictureThatCannotBeReadIsSaidInRed) {
  testing_support::TempDir project;
  fs::create_directories(project / "medias");
  // Two rows keep the file small, 40,000 pixels in all, while its width alone goes past the limit.
  gfx::Image wide(20000, 2);
  std::fill(wide.rgba.begin(), wide.rgba.end(), std::uint8_t{200});
  ASSERT_TRUE(gfx::write_png(project / "medias" / "large.png", wide).ok());
  testing_support::write_file(project / "medias" / "vide.png", "");
  testing_support::write_file(project / "medias" / "texte.png", "pas une image");
  for (const char* name : {"large.png", "vide.png", "texte.png"}) {
    SCOPED_TRACE(name);
    Harness h({340, 1400});
    ASSERT_TRUE(h.ok());
    Column c;
    c.folder = project.path();
    c.layers = {settings_image("c1", std::string("medias/") + name)};
    // A known size, the same 0.25 that placement_grid receives at the end, so that the expected
    // column can be computed.
    std::get<project::sorte::Image>(c.layers[0].sorte).effet.params["taille"] = 0.25f;
    c.selection = 0;
    const std::string said = std::string("Image illisible : ") + name;
    ASSERT_TRUE(testing_support::eventually([&] {
      h.frame(c.body());
      return shows(h, said);
    }));
    // The wait above ended on a frame showing this text, hence no check for null.
    EXPECT_EQ(text_shape(h, said)->colour, ui::elements::kRed);
    EXPECT_FALSE(shows(h, name)) << "in place of the grey file name";
    for (const ShapeRecord& sh : h.record().shapes()) EXPECT_NE(sh.kind, ShapeRecord::Kind::Image) << "no preview";
    const auto cs = habillage_testing::cells(h);
    // Nine placement cells; the first one must put x on the first column of the grid.
    ASSERT_EQ(cs.size(), 9u);
    h.click(cs[0].rect);
    h.frames(2, c.body());
    EXPECT_FLOAT_EQ(std::get<project::sorte::Image>(c.layers[0].sorte).effet.params.at("x"),
                    hb::placement_grid(0.25f, 1.0f).columns[0]);
  }
}

using habillage_testing::ScriptedPicker;

// The answer comes when the selection no longer points at the layer that asked. In the second pass
// c1 is erased and c2 takes its index 0 as well, so an answer applied by index or by selection
// would land on the wrong layer.
TEST(LayerSettings, APickedPictureGoesToTheLayerThatAskedOrNowhere) {
  testing_support::TempDir project, pictures;
  gfx::Image img(2, 2);
  std::fill(img.rgba.begin(), img.rgba.end(), std::uint8_t{90});
  const fs::path picked = pictures / "nouvelle.png";
  ASSERT_TRUE(gfx::write_png(picked, img).ok());
  for (const bool delete_first : {false, true}) {
    ScriptedPicker picker({picked.string()});
    Harness h({340, 1400});
    ASSERT_TRUE(h.ok());
    Column c;
    c.folder = project.path();
    c.layers = {settings_image("c1", std::nullopt), settings_image("c2", std::nullopt)};
    c.selection = 0;
    h.frames(2, c.body());
    // Asked from layer 0; answered while layer 1 is selected (or once layer 0 is gone).
    h.click(h.record().find("Changer d'image…")->rect);
    c.selection = 1;
    if (delete_first) {
      c.layers.erase(c.layers.begin());
      c.selection = 0;
    }
    // That nothing happens cannot be waited for. The test waits until the picker has been asked,
    // then draws three more frames in which the answer could be applied.
    ASSERT_TRUE(testing_support::eventually([&] {
      h.frame(c.body());
      return picker.asked.load() == 1;
    }));
    h.frames(3, c.body());
    if (delete_first) {
      EXPECT_FALSE(picture_of(c.layers[0])) << "the layer that asked is gone";
      EXPECT_FALSE(c.changed);
    } else {
      ASSERT_TRUE(picture_of(c.layers[0])) << "the layer that asked";
      EXPECT_FALSE(picture_of(c.layers[1]));
      EXPECT_TRUE(c.changed);
      // Only the file name is compared, so the check does not depend on the folder the stored path
      // names.
      EXPECT_NE(picture_of(c.layers[0])->find("nouvelle.png"), std::string::npos);
    }
  }
}

// The caption is the layer's name in capitals, "Ancien" becoming "ANCIEN". The reaction section,
// the picture button and the "no image" text must all be absent.
TEST(LayerSettings, AnUnknownKindShowsItsCaptionOnly) {
  Harness h({340, 800});
  ASSERT_TRUE(h.ok());
  Column c;
  project::Calque u;
  u.id = "c9";
  u.nom = "Ancien";
  u.sorte = project::sorte::Inconnu{};
  c.layers = {u};
  c.selection = 0;
  h.frames(2, c.body());
  EXPECT_TRUE(shows(h, "ANCIEN"));
  EXPECT_FALSE(shows(h, "RÉACTION AU SON"));
  EXPECT_EQ(h.record().find("Changer d'image…"), nullptr);
  EXPECT_FALSE(shows(h, kNoPicture));
}

}  // namespace
