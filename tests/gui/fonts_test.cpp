// The font book: which files each family ends up with when files are
// missing or spoilt, the icon table, sizes and the atlas bound.
#include <gtest/gtest.h>

#include <limits>

#include <imgui.h>

#include <cmath>
#include <fstream>

#include "gui/fonts.h"
#include "gui/icons.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Absolute paths into the system font folders. The expected chains below compare against these
// very paths, and nothing skips a test when a file is absent.
const fs::path kInter = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";
const fs::path kInterSemi = "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf";
const fs::path kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const fs::path kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Without the variable the path is relative, so the tests must then run from the directory that
// holds "assets".
fs::path assets() {
  const char* a = std::getenv("KELVARO_TEST_ASSETS");
  return a ? fs::path(a) : fs::path("assets");
}

// Works on its own copy and sets just the two icon fields, so the caller's text font lists pass
// through as given.
gui::FontSources with_icons(gui::FontSources s) {
  s.icons = assets() / "fonts/icones/lucide.ttf";
  s.icon_table = assets() / "fonts/icones/codepoints.txt";
  return s;
}

// Binary mode keeps font bytes as stored. A path that cannot be opened yields an empty vector, not
// an error.
std::vector<std::uint8_t> bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Atlas {
  ImFontAtlas atlas;
};

TEST(FontBook, EveryIconNameTheInterfaceUsesIsInTheIconFont) {
  auto table = gui::IconTable::load(assets() / "fonts/icones/codepoints.txt");
  ASSERT_TRUE(table.ok()) << table.error();
  EXPECT_GT(table->size(), 1000u);
  for (std::string_view name : gui::used_icons()) EXPECT_NE(table->code(name), 0u) << name;
  // The pinned version's numbering, which the interface's texts rely on.
  EXPECT_EQ(table->code("x"), 0xE1B2u);
  EXPECT_EQ(table->code("image"), 0xE0F9u);
  EXPECT_EQ(table->code("list-music"), 0xE2E0u);
  EXPECT_EQ(table->code("pas-une-icone"), 0u);
  // A used name dropped on the way to its code would make the two counts differ.
  EXPECT_EQ(gui::used_icon_codes(*table).size(), gui::used_icons().size());
  // U+E1B2 needs three UTF-8 bytes: its bits split into 1110, 000110 and 110010, giving EE 86 B2.
  EXPECT_EQ(gui::icon_text(0xE1B2), "\xEE\x86\xB2");
  // 0 is also what code() returns for an unknown name, so a missing icon turns into empty text.
  EXPECT_EQ(gui::icon_text(0), "");
  // A surrogate has no valid UTF-8 form, so it gives empty text as well.
  EXPECT_EQ(gui::icon_text(0xD800), "");
}

TEST(FontBook, IconTableSkipsMalformedLines) {
  // Two of the lines survive: "x", and "ok" despite its carriage return. The blank line, the name
  // without a code, the leading space, the non-hex code and the zero code are dropped; a stored
  // zero could not be told from "not found".
  const gui::IconTable t = gui::IconTable::parse("x E1B2\n\nbad\n y E000\nz zz\nw 0\nok E141\r\n");
  EXPECT_EQ(t.code("x"), 0xE1B2u);
  EXPECT_EQ(t.code("ok"), 0xE141u);
  EXPECT_EQ(t.size(), 2u);
}

TEST(FontBook, FamiliesFallBackInOrderWhateverFilesAreMissingOrSpoilt) {
  testing_support::TempDir dir;
  const fs::path missing = dir / "absent.ttf";
  const fs::path empty = dir / "vide.ttf";
  std::ofstream(empty).close();
  const fs::path truncated = dir / "tronque.otf";
  {
    // A third of a real font: it starts like a sound file, but the rest of its data is gone.
    auto b = bytes_of(kInter);
    b.resize(b.size() / 3);
    std::ofstream(truncated, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  const fs::path garbage = dir / "bruit.ttf";
  std::ofstream(garbage) << "ceci n'est pas une police";

  struct Case {
    const char* name;
    std::vector<fs::path> ui, semi, mono;
    std::vector<fs::path> want_ui, want_semi, want_mono;  // before the icon font
  };
  // The rule behind the wanted lists: Semi and Mono take their own usable files first, then
  // whatever the Ui chain kept. In "ui missing" Ui keeps kSans alone, so Semi becomes kInterSemi,
  // kSans. With garbage in each list nothing is left but the icon font.
  const std::vector<Case> cases = {
      {"all present", {kInter, kSans}, {kInterSemi}, {kMono},
       {kInter, kSans}, {kInterSemi, kInter, kSans}, {kMono, kInter, kSans}},
      {"ui missing", {missing, kSans}, {kInterSemi}, {kMono},
       {kSans}, {kInterSemi, kSans}, {kMono, kSans}},
      {"semi empty", {kInter}, {empty}, {kMono}, {kInter}, {kInter}, {kMono, kInter}},
      {"mono truncated", {kInter}, {kInterSemi}, {truncated}, {kInter}, {kInterSemi, kInter}, {kInter}},
      {"garbage everywhere", {garbage}, {garbage}, {garbage}, {}, {}, {}},
      {"nothing at all", {}, {}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    gui::FontSources s;
    s.ui = c.ui;
    s.semi = c.semi;
    s.mono = c.mono;
    s = with_icons(s);
    ImFontAtlas atlas;
    gui::FontBook book;
    // Unusable files are no error: the build must succeed even when no text font is given at all.
    ASSERT_TRUE(book.build(atlas, s).ok()) << c.name;
    const fs::path icons = s.icons;
    // Takes the list by value, so the case's own list stays as it was when the icon font is put at
    // the end.
    auto want = [&](std::vector<fs::path> v) {
      v.push_back(icons);
      return v;
    };
    EXPECT_EQ(book.chain(gui::Family::Ui), want(c.want_ui)) << c.name;
    EXPECT_EQ(book.chain(gui::Family::Semi), want(c.want_semi)) << c.name;
    EXPECT_EQ(book.chain(gui::Family::Mono), want(c.want_mono)) << c.name;
    // Whatever is missing, every size of every family exists and has the icons.
    for (auto fam : {gui::Family::Ui, gui::Family::Semi, gui::Family::Mono}) {
      for (float size : gui::font_sizes()) {
        ImFont* f = book.font(fam, size);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_FLOAT_EQ(f->FontSize, size) << c.name;
        // The NoFallback lookup returns null for an absent glyph; FindGlyph would hand back a
        // substitute and hide the gap.
        EXPECT_NE(f->FindGlyphNoFallback(0xE1B2), nullptr) << c.name;
        // This holds for "nothing at all" too, where the chain names no text font.
        EXPECT_NE(f->FindGlyphNoFallback('A'), nullptr) << c.name;
      }
    }
  }
}

TEST(FontBook, WithoutTheIconFontIconsAreEmptyAndTextStillWorks) {
  gui::FontSources s;
  s.ui = {kInter};
  // The table still loads here, so the empty icon("x") below shows that knowing a code is not
  // enough without the font that draws it.
  s.icons = "/nonexistent/lucide.ttf";
  s.icon_table = assets() / "fonts/icones/codepoints.txt";
  ImFontAtlas atlas;
  gui::FontBook book;
  ASSERT_TRUE(book.build(atlas, s).ok());
  EXPECT_FALSE(book.has_icons());
  EXPECT_EQ(book.icon("x"), "");
  EXPECT_EQ(book.chain(gui::Family::Ui), std::vector<fs::path>{kInter});
  EXPECT_EQ(book.font(gui::Family::Ui, 13)->FindGlyphNoFallback(0xE1B2), nullptr);
}

TEST(FontBook, TheWholeTableFitsTheAtlasBoundAndGlyphsComeFromTheRightFiles) {
  ImFontAtlas atlas;
  gui::FontBook book;
  // The last two entries are the icon font and its table, left blank for with_icons to fill.
  gui::FontSources s = with_icons({{kInter, kSans}, {kInterSemi}, {kMono}, {}, {}});
  ASSERT_TRUE(book.build(atlas, s).ok());
  EXPECT_LE(book.atlas_width(), 4096);
  EXPECT_LE(book.atlas_height(), 4096);
  EXPECT_TRUE(book.has_icons());
  EXPECT_EQ(book.icon("x"), "\xEE\x86\xB2");
  // The sizes the interface asks for, and the nearest one otherwise.
  for (float s : {9.5f, 10.0f, 10.5f, 11.0f, 11.5f, 12.0f, 12.5f, 13.0f, 13.5f, 14.0f, 15.0f, 16.0f, 17.0f, 18.0f, 26.0f})
    EXPECT_FLOAT_EQ(gui::FontBook::nearest_size(s), s);
  EXPECT_FLOAT_EQ(gui::FontBook::nearest_size(100.0f), 26.0f);
  EXPECT_FLOAT_EQ(gui::FontBook::nearest_size(0.0f), 8.5f);
  EXPECT_FLOAT_EQ(gui::FontBook::nearest_size(std::nanf("")), 8.5f);
  // 21 lies between 18 and 26, at distances 3 and 5.
  EXPECT_FLOAT_EQ(gui::FontBook::nearest_size(21.0f), 18.0f);
  EXPECT_FLOAT_EQ(gui::FontBook::nearest_size(22.0f), 26.0f);  // a tie takes the larger
  // Half points (taken from a table) and other sizes alike.
  const struct {
    float asked, got;
  } nearest[] = {{9.0f, 9.5f}, {12.25f, 12.5f}, {12.3f, 12.5f}, {16.5f, 17.0f}, {19.5f, 18.0f}, {31.5f, 26.0f},
                 {32.0f, 26.0f}, {-3.0f, 8.5f}, {-0.5f, 8.5f}, {std::numeric_limits<float>::infinity(), 8.5f}};
  // 9 is halfway between 8.5 and 9.5 and goes up, like 22. Infinity gets the smallest size, as NaN
  // does, though large finite sizes get 26.
  for (const auto& n : nearest) EXPECT_FLOAT_EQ(gui::FontBook::nearest_size(n.asked), n.got) << n.asked;
  // The same pointer: an odd size shares the font of its nearest size, and no other one is made
  // for it.
  EXPECT_EQ(book.font(gui::Family::Ui, 12.3f), book.font(gui::Family::Ui, 12.5f));
  // Monospace: every digit and letter as wide as the next.
  ImFont* mono = book.font(gui::Family::Mono, 12);
  EXPECT_FLOAT_EQ(mono->FindGlyph('i')->AdvanceX, mono->FindGlyph('W')->AdvanceX);
  ImFont* ui = book.font(gui::Family::Ui, 12);
  // Inter's widths differ, so the equality above would fail if Mono had fallen back to the Ui
  // files.
  EXPECT_LT(ui->FindGlyph('i')->AdvanceX, ui->FindGlyph('W')->AdvanceX);
  // The star and arrows, which Inter may lack, come from a fallback; so do
  // the triangles some labels write ("Soir   ▼", "▶ clip.mp3").
  for (ImWchar c : {ImWchar(0x2605), ImWchar(0x2190), ImWchar(0x2194), ImWchar(0x2026), ImWchar(0x203A),
                    ImWchar(0x00B7), ImWchar(0x25B6), ImWchar(0x25BC)})
    EXPECT_NE(ui->FindGlyphNoFallback(c), nullptr) << c;
}

TEST(FontBook, FontFileFaultsAreFound) {
  const std::vector<std::uint32_t> probe = {'A', 'a'};
  // nullopt means no fault; the probe lists the code points to look for.
  EXPECT_EQ(gui::font_file_fault(bytes_of(kInter), probe), std::nullopt);
  // Empty bytes are what bytes_of gives for an unreadable file, so that case counts as a fault as
  // well.
  EXPECT_NE(gui::font_file_fault({}, probe), std::nullopt);
  auto cut = bytes_of(kMono);
  cut.resize(2000);
  EXPECT_NE(gui::font_file_fault(cut, probe), std::nullopt);
}

}  // namespace
