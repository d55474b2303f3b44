// The four information dialogs through the toolkit's harness: their
// answers, layouts, links and the licences folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "gui/testing.h"
#include "i18n/i18n.h"
#include "page.h"
#include "platform/process.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/dialogues/button_row.h"
#include "ui/dialogues/help.h"
#include "ui/elements/look.h"

namespace {

namespace dl = ui::dialogues;
namespace fs = std::filesystem;
using gui::testing::Harness;
using page::kDialogFill;

// What the openers were handed, in order.
struct Opened {
  std::vector<std::string> addresses;
  std::vector<fs::path> folders;
  // Both functions write into this object through its pointer, so the Opened has to outlive the
  // dialog that uses them. Nothing is started on the desktop; the calls are only noted.
  dl::Openers openers() {
    return {[this](std::string_view a) { addresses.emplace_back(a); },
            [this](const fs::path& p) { folders.push_back(p); }};
  }
};

enum class Which { About, Shortcuts, Obs, Notices };

// One of the four dialogs in its window, as the main window draws it.
struct Info {
  // The tests fill this by position, which, licences, open, and may leave out the tail:
  // Info{Which::About} has an empty folder path and empty openers.
  Which which;
  fs::path licences;
  dl::Openers open;
  bool close = false, notices_open = false;
  // Tells a single closing answer from one repeated in later frames, which close alone cannot do
  // since it stays true once set.
  int close_frames = 0;
  bool escape_left = false;
  void operator()(gui::Ui& ui) {
    // Fresh for each frame, so that c stands for this frame's answer only before it is added to
    // the totals.
    bool c = false;
    dl::dialog_frame(ui, "Info", dl::Raise::Information, [&] {
      switch (which) {
        case Which::About: dl::about(ui, c, notices_open); break;
        case Which::Shortcuts: dl::shortcuts(ui, c); break;
        case Which::Obs: dl::obs_help(ui, c, open); break;
        case Which::Notices: dl::open_source_notices(ui, c, licences, open); break;
      }
    });
    close_frames += c;
    close |= c;
    // Looked at after the dialog has drawn, so false after an Escape press means that the dialog
    // took it.
    escape_left = ui.input().key_pressed(SDLK_ESCAPE);
  }
};

// The width of the dialog's fill on the row through y, around x.
float fill_width(const Harness& h, float x, float y) {
  // The colour must match exactly on all three channels, so the scan stops at the first pixel of a
  // stroke, of text or of anything blended.
  auto is_fill = [&](int px) {
    const std::uint8_t* p = h.picture().pixel(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(y));
    return p[0] == kDialogFill.r && p[1] == kDialogFill.g && p[2] == kDialogFill.b;
  };
  int l = static_cast<int>(x), r = static_cast<int>(x);
  // A start outside the fill gives 0; dialog_width() then returns 2 and the minimum widths in the
  // tests fail.
  if (!is_fill(l)) return 0.0f;
  while (l > 0 && is_fill(l - 1)) --l;
  while (r + 1 < static_cast<int>(h.picture().width) && is_fill(r + 1)) ++r;
  // Both ends are included: a run from pixel 10 to pixel 14 is 5 wide.
  return static_cast<float>(r - l + 1);
}

// The dialog window's width, read from its fill a little above its first
// label, inside the window's one-point stroke on either side.
float dialog_width(const Harness& h, gui::Rect first) {
  // The start lies 8 left of the label and 4 above it, in the empty margin, so no text interrupts
  // the scan. The 2 added are the strokes, which the scan leaves out because their colour differs.
  return fill_width(h, first.x0 - 8.0f, first.y0 - 4.0f) + 2.0f;
}

TEST(InformationDialogs, EscapeClosesEachDialogAndChangesNothingElse) {
  Harness h({900, 760});
  ASSERT_TRUE(h.ok());
  testing_support::TempDir tmp;
  // Each dialog gets a new Info and a new Opened, so nothing done by one of them can count for the
  // next.
  for (Which w : {Which::About, Which::Shortcuts, Which::Obs, Which::Notices}) {
    Opened opened;
    Info d{w, tmp.path(), opened.openers()};
    h.frames(3, std::ref(d));
    EXPECT_FALSE(d.close) << static_cast<int>(w);
    h.key(SDLK_ESCAPE);
    h.frame(std::ref(d));
    EXPECT_TRUE(d.close) << static_cast<int>(w);
    // Exactly one frame answered: the one that received the key.
    EXPECT_EQ(d.close_frames, 1) << static_cast<int>(w);
    EXPECT_FALSE(d.notices_open) << static_cast<int>(w);
    EXPECT_FALSE(d.escape_left) << static_cast<int>(w);  // taken by the dialog
    EXPECT_TRUE(opened.addresses.empty() && opened.folders.empty());
    // Ctrl+Escape is no answer.
    Info e{w, tmp.path(), opened.openers()};
    // A second dialog object is needed because close is already set in the first.
    h.frames(2, std::ref(e));
    h.key(SDLK_ESCAPE, KMOD_LCTRL);
    h.frame(std::ref(e));
    EXPECT_FALSE(e.close) << static_cast<int>(w);
  }
}

TEST(InformationDialogs, FermerClosesEachDialog) {
  Harness h({900, 760});
  ASSERT_TRUE(h.ok());
  testing_support::TempDir tmp;
  for (Which w : {Which::About, Which::Shortcuts, Which::Obs, Which::Notices}) {
    Info d{w, tmp.path(), {}};
    h.frames(3, std::ref(d));
    // With this variable set to a folder, each dialog is also saved as a picture there, named
    // after its position in Which: "info-0.png" is About. The result is ignored on purpose, so a
    // failed write does not fail the test.
    if (const char* keep = std::getenv("KELVARO_GARDER_CAPTURES"))
      (void)gfx::write_png(fs::path(keep) / ("info-" + std::to_string(static_cast<int>(w)) + ".png"), h.picture());
    const gui::WidgetRecord* b = page::button(h, "Fermer");
    ASSERT_TRUE(b) << static_cast<int>(w);
    h.click(b->rect);
    h.frame(std::ref(d));
    EXPECT_TRUE(d.close) << static_cast<int>(w);
    // For About this separates the two buttons: "Fermer" closes and leaves the notices shut.
    EXPECT_FALSE(d.notices_open) << static_cast<int>(w);
  }
}

TEST(InformationDialogs, LicencesClosesAboutAndOpensTheNoticesInOneFrame) {
  Harness h({640, 480});
  ASSERT_TRUE(h.ok());
  Info d{Which::About};
  bool both_in_one_frame = false;
  // Looks at the flags right after each draw of the dialog. Since click() redraws the last body
  // given, this wrapper also sees the frames of the click itself.
  auto body = [&](gui::Ui& ui) {
    d(ui);
    both_in_one_frame |= d.close && d.notices_open && d.close_frames == 1;
  };
  h.frames(3, body);
  const gui::WidgetRecord* b = page::button(h, "Licences…");
  ASSERT_TRUE(b);
  h.click(b->rect);  // draws the last body given
  EXPECT_TRUE(both_in_one_frame);
}

TEST(InformationDialogs, AboutShowsTheNameVersionAndTagline) {
  Harness h({640, 480});
  ASSERT_TRUE(h.ok());
  Info d{Which::About};
  h.frames(3, std::ref(d));
  const gui::ShapeRecord* name = page::text_shape(h, "kelvaro");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->size, 18.0f);
  EXPECT_EQ(name->colour, ui::elements::kAccent);
  page::expect_ink(h, name->rect, kDialogFill, ui::elements::kAccent);
  // The version comes from the build through the macro, so the test need not change with each
  // release.
  const gui::ShapeRecord* version = page::text_shape(h, std::string("Version ") + KELVARO_VERSION);
  ASSERT_TRUE(version);
  EXPECT_EQ(version->size, 12.5f);
  const gui::ShapeRecord* tagline = page::text_shape(h, "Des visuels qui réagissent à la musique, pour le live.");
  ASSERT_TRUE(tagline);
  EXPECT_EQ(tagline->colour, ui::elements::kHint);  // the hint look
  // The widget record is used here instead of the text shape because its rectangle also marks the
  // left edge that the buttons are compared with below.
  const gui::WidgetRecord* label = h.record().find("kelvaro");
  ASSERT_TRUE(label);
  // A lower bound, 352 in all, since longer content may widen the dialog beyond its fixed minimum.
  EXPECT_GE(dialog_width(h, label->rect), 320.0f + 32.0f);
  // The first button at the left, the notices' next to it.
  const gui::WidgetRecord* close = page::button(h, "Fermer");
  const gui::WidgetRecord* lic = page::button(h, "Licences…");
  ASSERT_TRUE(close && lic);
  EXPECT_NEAR(close->rect.x0, label->rect.x0, 0.5f);
  EXPECT_LT(close->rect.x1, lic->rect.x0);
}

TEST(InformationDialogs, StreamingHelpOnLinuxHasThreeStepsAndNoDownloadRow) {
  Harness h({900, 700});
  ASSERT_TRUE(h.ok());
  Opened opened;
  Info d{Which::Obs, {}, opened.openers()};
  h.frames(3, std::ref(d));
  for (const char* n : {"1.", "2.", "3."}) {
    const gui::ShapeRecord* s = page::text_shape(h, n);
    ASSERT_TRUE(s) << n;
    EXPECT_EQ(s->size, 12.5f) << n;
    EXPECT_EQ(s->colour, ui::elements::kAccent) << n;
    page::expect_ink(h, s->rect, kDialogFill, ui::elements::kAccent, 0.8f);  // thin glyphs
  }
  EXPECT_FALSE(page::text_shape(h, "4."));
  EXPECT_FALSE(h.record().find("Télécharger l'extension"));
  // Stronger than the search for the download label: on this system the dialog may hold no link of
  // any name.
  for (const auto& w : h.record().widgets()) EXPECT_NE(w.kind, "link") << w.label;
  EXPECT_TRUE(page::text_shape(h, "BON À SAVOIR"));
  // Paragraph, steps, section title, three paragraphs, "Fermer": top to bottom.
  const gui::WidgetRecord* first = h.record().find(
      "Sous Linux, OBS prend l'image de kelvaro par une capture de la fenêtre de sortie plein écran : sans les "
      "panneaux de l'interface.");
  const gui::ShapeRecord* step1 = page::text_shape(h, "1.");
  const gui::WidgetRecord* last = h.record().find(
      "« Diffuser », dans le panneau du live, publie l'image en mémoire partagée sous le nom « /kelvaro » : d'autres "
      "programmes peuvent la lire, mais ce n'est pas une source d'OBS.");
  const gui::WidgetRecord* close = page::button(h, "Fermer");
  ASSERT_TRUE(first && step1 && last && close);
  // Each comparison asks that one element ends above the start of the next, so it catches overlap
  // as well as a wrong order.
  EXPECT_LT(first->rect.y1, step1->rect.y0);
  EXPECT_LT(step1->rect.y1, last->rect.y0);
  EXPECT_LT(last->rect.y1, close->rect.y0);
  EXPECT_GE(dialog_width(h, first->rect), 440.0f + 32.0f);
  // Help paragraphs: 12 points in the hint grey.
  int paragraphs = 0;
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.size == 12.0f && s.colour == ui::elements::kHint) ++paragraphs;
  // One paragraph before the steps and three after the section title. The texts of the steps must
  // not share this size and colour, or they would be counted too.
  EXPECT_EQ(paragraphs, 4);
}

TEST(InformationDialogs, NoticesRowsAreLinksWithTheirLicencesInAGrid) {
  Harness h({900, 900});
  ASSERT_TRUE(h.ok());
  testing_support::TempDir tmp;
  Opened opened;
  Info d{Which::Notices, tmp.path(), opened.openers()};
  h.frames(3, std::ref(d));
  const auto rows = dl::notices();
  ASSERT_FALSE(rows.empty());
  std::vector<gui::Rect> names, licences;
  for (const dl::Notice& n : rows) {
    EXPECT_EQ(std::string_view(n.address).substr(0, 8), "https://") << n.name;
    const gui::WidgetRecord* link = page::widget(h, "link", n.name);
    ASSERT_TRUE(link) << n.name;
    names.push_back(link->rect);
    // Several libraries may share a licence, so the text alone does not identify the cell. The
    // label must also overlap the link vertically: a link from 100 to 116 matches a label from 101
    // to 115, but not one that starts at 122.
    const gui::WidgetRecord* lic = nullptr;
    for (const auto& w : h.record().widgets())
      if (w.kind == "label" && w.label == n.licence && w.rect.y0 < link->rect.y1 && w.rect.y1 > link->rect.y0)
        lic = &w;
    ASSERT_TRUE(lic) << n.name;
    licences.push_back(lic->rect);
  }
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text == rows[0].licence) {
      EXPECT_EQ(s.size, 12.0f);
      EXPECT_EQ(s.colour, gui::Colour(170, 170, 170));
    }
  // Two columns 18 apart after the widest name, rows 6 apart.
  float widest = 0.0f;
  for (const gui::Rect& r : names) widest = std::fmax(widest, r.width());
  // This closing line has no licence beside it but stands in the first column, so its width counts
  // when the widest name is sought.
  const gui::WidgetRecord* group = h.record().find("Autres bibliothèques du système");
  ASSERT_TRUE(group);
  widest = std::fmax(widest, group->rect.width());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_NEAR(names[i].x0, names[0].x0, 0.01f) << i;
    EXPECT_NEAR(licences[i].x0 - names[i].x0, widest + 18.0f, 0.01f) << i;
    if (i == 0) continue;
    // Name and licence may differ in height, hence the gap from the lower of the two previous
    // bottoms to the higher of the two tops.
    EXPECT_NEAR(std::fmin(names[i].y0, licences[i].y0) - std::fmax(names[i - 1].y1, licences[i - 1].y1), 6.0f, 0.01f)
        << i;
  }
  EXPECT_NEAR(group->rect.y0 - names.back().y1, 6.0f, 0.01f);
  // The FFmpeg block after the grid: its heading, one link on this system.
  const gui::ShapeRecord* heading = page::text_shape(h, "FFmpeg");
  ASSERT_TRUE(heading);
  EXPECT_EQ(heading->size, 13.0f);
  EXPECT_EQ(heading->colour, ui::elements::kAccent);
  EXPECT_GT(heading->rect.y0, group->rect.y1);
  int ffmpeg_links = 0;
  for (const auto& w : h.record().widgets())
    if (w.kind == "link" && w.rect.y0 > heading->rect.y1) ++ffmpeg_links;
  // Counts only the links below the heading; those of the grid lie above it and are left out.
  EXPECT_EQ(ffmpeg_links, 1);
  EXPECT_TRUE(page::widget(h, "link", "Sources de FFmpeg"));
  const gui::WidgetRecord* intro = h.record().find("kelvaro s'appuie sur ces logiciels libres. Merci à leurs auteurs.");
  ASSERT_TRUE(intro);
  EXPECT_GE(dialog_width(h, intro->rect), 480.0f + 32.0f);
}

TEST(InformationDialogs, ALinkShowsItsAddressAndHandsItToTheOpener) {
  Harness h({900, 900});
  ASSERT_TRUE(h.ok());
  testing_support::TempDir tmp;
  Opened opened;
  Info d{Which::Notices, tmp.path(), opened.openers()};
  h.frames(3, std::ref(d));
  // The first and last notices stand for the two ends of the list: the top of the grid and the
  // last entry.
  for (const dl::Notice& n : {dl::notices().front(), dl::notices().back()}) {
    ASSERT_TRUE(page::widget(h, "link", n.name));
    // Copied as a value, because the frames drawn before the click replace the record that the
    // pointer leads into.
    const gui::Rect link = page::widget(h, "link", n.name)->rect;  // the record changes with each frame
    h.move(link.cx(), link.cy());
    // The address appears only while the pointer rests on the link, so the hover is drawn before
    // the click is made.
    h.frames(2, std::ref(d));
    EXPECT_TRUE(page::widget(h, "hover_text", n.address)) << n.name;
    h.click(link);
    h.frame(std::ref(d));
  }
  // Compares the whole list: each click opened one address, in the order of the clicks, and
  // hovering opened none.
  EXPECT_EQ(opened.addresses, (std::vector<std::string>{dl::notices().front().address, dl::notices().back().address}));
  EXPECT_FALSE(d.close);
  EXPECT_TRUE(opened.folders.empty());
}

TEST(InformationDialogs, TheLicencesButtonIsEnabledOnlyForAFolderAndOpensIt) {
  Harness h({900, 900});
  ASSERT_TRUE(h.ok());
  testing_support::TempDir tmp;
  fs::create_directories(tmp / "dossier");
  testing_support::write_file(tmp / "fichier", "x");
  struct Case {
    const char* name;
    fs::path path;
    bool enabled;
  };
  // Only an existing directory enables the button. A missing path, a plain file and an empty path
  // all leave it drawn but disabled.
  const Case cases[] = {{"absent", tmp / "absent", false}, {"a file", tmp / "fichier", false},
                        {"empty path", fs::path(), false}, {"a folder", tmp / "dossier", true}};
  for (const Case& c : cases) {
    Opened opened;
    Info d{Which::Notices, c.path, opened.openers()};
    h.frames(3, std::ref(d));
    const gui::WidgetRecord* b = page::button(h, "Ouvrir le dossier des licences");
    ASSERT_TRUE(b) << c.name;
    EXPECT_EQ(b->enabled, c.enabled) << c.name;
    // Clicked in the disabled cases as well, to show that nothing is opened and not merely that
    // the button looks disabled.
    h.click(b->rect);
    h.frame(std::ref(d));
    EXPECT_EQ(opened.folders, c.enabled ? std::vector<fs::path>{c.path} : std::vector<fs::path>{}) << c.name;
    EXPECT_FALSE(d.close) << c.name;
  }
}

TEST(InformationDialogs, TheLicencesFolderIsTheOneBesideTheExecutableElseTheDevelopmentOne) {
  testing_support::TempDir tmp;
  fs::create_directories(tmp / "avec" / "licences");
  fs::create_directories(tmp / "fichier");
  testing_support::write_file(tmp / "fichier" / "licences", "x");
  fs::create_directories(tmp / "sans");
  // This folder is not created: the fallback is returned as given, without a check that it exists.
  const fs::path dev = tmp / "dev";
  EXPECT_EQ(dl::licences_folder(tmp / "avec", dev), tmp / "avec" / "licences");
  // A plain file named "licences" beside the executable does not count; it has to be a directory.
  EXPECT_EQ(dl::licences_folder(tmp / "fichier", dev), dev);
  EXPECT_EQ(dl::licences_folder(tmp / "sans", dev), dev);
  // An empty executable folder also leads to the fallback, instead of a "licences" looked up
  // relative to the current directory.
  EXPECT_EQ(dl::licences_folder(fs::path(), dev), dev);
}

TEST(InformationDialogs, ShortcutsShowSeventeenRowsThenTheHint) {
  Harness h({900, 700});
  ASSERT_TRUE(h.ok());
  Info d{Which::Shortcuts};
  h.frames(3, std::ref(d));
  // These point into the record of the last frame, so no further frame may be drawn while they are
  // in use.
  std::vector<const gui::ShapeRecord*> keys;
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.size == 12.0f && s.colour == ui::elements::kAccent)
      keys.push_back(&s);
  ASSERT_EQ(keys.size(), 17u);
  const gui::WidgetRecord* hint = nullptr;
  // Compares only the beginning of the label, so the rest of the hint may be reworded without
  // touching this test.
  for (const auto& w : h.record().widgets())
    if (w.label.rfind("Les touches seules", 0) == 0) hint = &w;
  ASSERT_TRUE(hint);
  EXPECT_GT(hint->rect.y0, keys.back()->rect.y1);
  const gui::WidgetRecord* close = page::button(h, "Fermer");
  ASSERT_TRUE(close);
  EXPECT_GT(close->rect.y0, hint->rect.y1);
  EXPECT_GE(dialog_width(h, keys[0]->rect), 420.0f + 32.0f);
}

TEST(InformationDialogs, EnglishTextsAreTranslated) {
  Harness h({900, 900});
  ASSERT_TRUE(h.ok());
  testing_support::TempDir tmp;
  // Set for the whole loop and put back on the last line. Only EXPECT checks may stand in between:
  // a failing ASSERT would return early and leave English on for the tests that follow.
  i18n::LANGUE = i18n::EN;
  struct Want {
    Which which;
    std::vector<std::string> texts;
  };
  const Want wants[] = {
      {Which::About, {"Version " KELVARO_VERSION, "Visuals that react to music, for live shows.", "Close", "Licences…"}},
      {Which::Shortcuts, {"Esc", "Space", "Alt+click held", "Close"}},
      {Which::Obs,
       {"In kelvaro, open the full-screen output (F key), preferably on a second screen.", "GOOD TO KNOW", "Close"}},
      {Which::Notices, {"Other system libraries", "FFmpeg sources", "Open the licences folder", "Close"}},
  };
  for (const Want& w : wants) {
    Info d{w.which, tmp.path(), {}};
    h.frames(3, std::ref(d));
    for (const std::string& t : w.texts) EXPECT_TRUE(page::text_shape(h, t)) << static_cast<int>(w.which) << " " << t;
  }
  i18n::LANGUE = i18n::FR;
}

TEST(InformationDialogs, ANarrowWindowDrawsEveryDialogWithoutNaNVertices) {
  // Far narrower than the 320 points or more that the dialogs ask for, so their layout has to cope
  // with a lack of room.
  Harness h({160, 120});
  ASSERT_TRUE(h.ok());
  testing_support::TempDir tmp;
  for (Which w : {Which::About, Which::Shortcuts, Which::Obs, Which::Notices}) {
    Info d{w, tmp.path(), {}};
    h.frames(3, std::ref(d));
    EXPECT_EQ(h.bad_vertices(), 0u) << static_cast<int>(w);
    EXPECT_FALSE(d.close);
  }
}

// With no desktop opener on the PATH, a click logs one line and the dialog stays.
TEST(InformationDialogs, WithoutADesktopOpenerALinkLogsAndTheDialogStays) {
  Harness h({900, 900});
  ASSERT_TRUE(h.ok());
  testing_support::TempDir tmp;
  const char* old = std::getenv("PATH");
  // Kept as a copy, since changing PATH may invalidate the pointer from getenv.
  const std::string saved = old ? old : "";
  ::setenv("PATH", tmp.path().c_str(), 1);
  testing_support::LogCapture log;
  // The real openers are used here, unlike in the other tests. With PATH reduced to an empty
  // folder they find no program to start.
  Info d{Which::Notices, tmp.path(), dl::desktop_openers()};
  h.frames(3, std::ref(d));
  const gui::WidgetRecord* link = page::widget(h, "link", dl::notices().front().name);
  ASSERT_TRUE(link);
  h.click(link->rect);
  h.frame(std::ref(d));
  ::setenv("PATH", saved.c_str(), 1);
  // One line for the one click; the frame drawn after it must not try again.
  EXPECT_EQ(log.count_containing("adresse non ouverte"), 1u);
  EXPECT_FALSE(d.close);
}

// Every licence file the notices name is in the installed "licences" folder.
TEST(InformationDialogs, EveryLicenceFileIsInstalled) {
  testing_support::TempDir tmp;
  platform::SpawnOptions o;
  // Runs the project's real install step into a temporary prefix, limited to the "licences"
  // component. It needs cmake on the PATH and a configured build folder.
  o.argv = {"cmake", "--install", KELVARO_BUILD_DIR, "--prefix", (tmp / "prefixe").string(), "--component",
            "licences"};
  auto out = platform::run(o, std::chrono::minutes(2));
  ASSERT_TRUE(out) << out.error();
  // Prints what the install wrote to its error output, without which a failure here would say
  // little.
  ASSERT_EQ(out->exit_code, 0) << out->err;
  for (const dl::Notice& n : dl::notices()) {
    std::error_code ec;
    const fs::path f = tmp / "prefixe" / "licences" / n.file;
    // This check catches a missing file. For one, file_size() reports its error through ec and
    // returns the largest possible value, which would pass the size check below; that one is there
    // for files that are empty or nearly so.
    EXPECT_TRUE(fs::is_regular_file(f, ec)) << f;
    EXPECT_GT(fs::file_size(f, ec), 100u) << f;
  }
}

}  // namespace
