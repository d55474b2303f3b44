// The crash notice: which report is offered, what its summary line is, and
// what each answer does to the report file.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gui/testing.h"
#include "journal/rapports.h"
#include "support/temp_dir.h"
#include "ui/mod/crash_notice.h"
#include "ui/state/ui_state.h"
#include "window.h"

namespace {

namespace fs = std::filesystem;
using gui::testing::Harness;
using testing_support::TempDir;
using testing_support::write_file;
using Kind = ui::CrashNotice::Kind;

constexpr const char* kCrashTitle = "kelvaro s'est fermé brusquement";
// The stamp runs from the year down to the second with fixed widths, so sorting these names as
// text also sorts them by time.
constexpr const char* kOlder = "plantage-2026-12-15_10-00-00.txt";
constexpr const char* kNewer = "plantage-2026-12-16_09-00-00.txt";

// The message is put on the second line, the one crash_summary takes.
std::string report(const std::string& message) { return "kelvaro 0.1 a planté\n" + message + "\npile :\n  f()\n"; }

// The main window's crash step over a journal folder of the test's own.
struct Notice {
  TempDir dir;
  Harness h{{1024, 720}};
  ui::UiState state;
  // Read through the captured pointer when a report is asked for, so a test can set these fields
  // any time before its first frame.
  bool development = false;
  std::optional<std::string> plantage;  // KELVARO_PLANTAGE
  std::vector<fs::path> sent;
  // The first function looks for a report to offer, the second receives the one to send. Here it
  // only notes the path, so nothing leaves the machine. Both capture this, so they must not
  // outlive the Notice.
  ui::CrashServices services() {
    return {[this] { return journal::offer_report(dir.path(), development, plantage); },
            [this](const fs::path& p) { sent.push_back(p); }};
  }
  void frame() {
    h.frame([this](gui::Ui& ui) { ui::crash_notice(ui, state, services()); });
  }
  // The kind is checked too, since a label alone could belong to another widget.
  bool shown() const {
    const gui::WidgetRecord* w = h.record().find(kCrashTitle);
    return w && w->kind == "window";
  }
  void click(const std::string& label) { ui_mod_testing::click_settled(h, label, [this] { frame(); }); }
  // A new run of the program over the same folder.
  void restart() { state = ui::UiState{}; }
};

TEST(CrashNotice, TheSummaryIsTheSecondLineCutTo300Characters) {
  struct Row {
    std::string text, summary;
  };
  // A thousand characters, of which the first 300 are all "a": a "b" in the summary would mean the
  // cut was made in the wrong place.
  const std::string long_line = std::string(700, 'a') + std::string(300, 'b');
  std::string accents;
  // "é" takes two bytes in UTF-8. Cutting at 300 bytes would keep only 150 of these, so the row
  // shows that characters are counted.
  for (int i = 0; i < 400; ++i) accents += "é";
  std::string accents_300;
  for (int i = 0; i < 300; ++i) accents_300 += "é";
  // A text without a second line gives an empty summary, and so does an empty second line: "suite"
  // on the third is not taken in its place. The carriage return of a Windows line end is dropped.
  for (const Row& r : {Row{"une seule ligne", ""}, Row{"une seule ligne\n", ""}, Row{"a\r\nmessage\r\nsuite", "message"},
                       Row{"a\n\nsuite", ""}, Row{"a\n" + long_line + "\n", long_line.substr(0, 300)},
                       Row{"a\n" + accents, accents_300}})
    EXPECT_EQ(ui::crash_summary(r.text), r.summary) << r.text.substr(0, 40);
}

TEST(CrashNotice, TheNewerOfTwoReportsIsOfferedThenTheOlderAtTheNextStart) {
  Notice n;
  write_file(n.dir / kOlder, report("ancien"));
  write_file(n.dir / kNewer, report("récent"));
  ASSERT_TRUE(n.h.ok());
  n.frame();
  ASSERT_EQ(n.state.crash_notice.kind, Kind::Offered);
  EXPECT_EQ(n.state.crash_notice.report.filename(), kNewer);
  EXPECT_EQ(n.state.crash_notice.summary, "récent");
  EXPECT_TRUE(n.shown());
  EXPECT_TRUE(n.h.record().find("récent"));
  n.click("Ne pas envoyer");
  // Declined: renamed at once, the notice gone for the run.
  EXPECT_EQ(n.state.crash_notice.kind, Kind::None);
  // The "-traite" ending is what takes a report out of the running. Without the renaming, the next
  // start would offer this one again instead of the older.
  EXPECT_TRUE(fs::exists(n.dir / "plantage-2026-12-16_09-00-00-traite.txt"));
  EXPECT_FALSE(fs::exists(n.dir / kNewer));
  n.frame();
  EXPECT_FALSE(n.shown());
  // Only the state is renewed. What the next run knows of the declined report comes from the
  // folder alone.
  n.restart();
  n.frame();
  ASSERT_EQ(n.state.crash_notice.kind, Kind::Offered);
  EXPECT_EQ(n.state.crash_notice.report.filename(), kOlder);
  n.click("Envoyer le rapport");
  EXPECT_EQ(n.sent, std::vector<fs::path>{n.dir / kOlder});
  EXPECT_EQ(n.state.crash_notice.kind, Kind::None);
  EXPECT_TRUE(fs::exists(n.dir / kOlder));  // the upload thread marks it, not the notice
}

TEST(CrashNotice, WhatIsNeverOffered) {
  struct Row {
    const char* what;
    std::string name, text;
    bool development;
    std::optional<std::string> plantage;
  };
  // The binary row gives its length, 8 + 4 = 12 bytes, because the literal holds a zero byte at
  // which a plain conversion to a string would stop.
  const std::vector<Row> rows = {
      {"handled already", "plantage-2026-12-16_09-00-00-traite.txt", report("x"), false, std::nullopt},
      {"name not UTF-8", "plantage-\xff\xfe.txt", report("x"), false, std::nullopt},
      {"not text", kNewer, std::string("kelvaro\n\xff\xfe\x00\x01", 12), false, std::nullopt},
      {"development layout without KELVARO_PLANTAGE", kNewer, report("x"), true, std::nullopt},
      {"another name", "rapport-2026.txt", report("x"), false, std::nullopt},
  };
  for (const Row& r : rows) {
    Notice n;
    n.development = r.development;
    n.plantage = r.plantage;
    write_file(n.dir / r.name, r.text);
    n.frame();
    // A second frame checks that a report passed over at first is not picked up later.
    n.frame();
    EXPECT_EQ(n.state.crash_notice.kind, Kind::None) << r.what;
    EXPECT_FALSE(n.shown()) << r.what;
    EXPECT_TRUE(fs::exists(n.dir / r.name)) << r.what;  // left as it was
    EXPECT_TRUE(n.sent.empty()) << r.what;
  }
  // A journal folder that is not there (or cannot be listed) offers nothing either.
  Notice n;
  fs::remove_all(n.dir.path());
  n.frame();
  EXPECT_EQ(n.state.crash_notice.kind, Kind::None);
  // Made again so that the TempDir finds its folder in place when it ends.
  fs::create_directories(n.dir.path());
}

TEST(CrashNotice, EnvoyerSendsOnTheFirstFrameOnlyInTheDevelopmentLayout) {
  struct Row {
    bool development;
    const char* plantage;
    bool sent_unasked;
  };
  // Both the development layout and the exact lower-case word are needed to send unasked.
  // "Envoyer" and an empty value still offer the report there, whereas leaving the variable unset
  // offers nothing in that layout.
  for (const Row& r : {Row{true, "envoyer", true}, Row{true, "Envoyer", false}, Row{true, "", false},
                       Row{false, "envoyer", false}, Row{false, nullptr, false}}) {
    Notice n;
    n.development = r.development;
    // A null pointer leaves the optional empty, which keeps an unset variable apart from one set
    // to an empty text.
    if (r.plantage) n.plantage = r.plantage;
    write_file(n.dir / kNewer, report("boum"));
    n.frame();
    const std::string what = std::string(r.development ? "dev " : "") + (r.plantage ? r.plantage : "(unset)");
    // Counted after the very first frame: the sending must not wait for a second one or for a
    // click.
    EXPECT_EQ(n.sent.size(), r.sent_unasked ? 1u : 0u) << what;
    n.frame();
    EXPECT_EQ(n.shown(), !r.sent_unasked) << what;
    EXPECT_EQ(n.state.crash_notice.kind, r.sent_unasked ? Kind::None : Kind::Offered) << what;
  }
}

TEST(CrashNotice, EscapeAndClosingTheProgramLeaveTheReportUnhandled) {
  Notice n;
  write_file(n.dir / kNewer, report("boum"));
  n.frame();
  // Escape is no answer here: the window stays, and the file keeps its name, until one of the two
  // buttons is clicked.
  n.h.key(SDLK_ESCAPE);
  n.frame();
  n.frame();
  EXPECT_TRUE(n.shown());
  EXPECT_EQ(n.state.crash_notice.kind, Kind::Offered);
  EXPECT_TRUE(fs::exists(n.dir / kNewer));
  // The program ends with the notice open: the next start offers it again.
  n.restart();
  n.frame();
  EXPECT_EQ(n.state.crash_notice.report, n.dir / kNewer);
  EXPECT_TRUE(n.shown());
  EXPECT_TRUE(n.sent.empty());
}

}  // namespace
