// End to end: the built program, rendering offscreen, captures its window
// and exits with the capture's status.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gfx/image.h"
#include "gfx/render/testing.h"
#include "gfx/window_plugin.h"
#include "main/startup/app_systems.h"
#include "platform/process.h"
#include "support/project_folder.h"
#include "support/temp_dir.h"

namespace {

// Runs the built program to its end under a limit of 90 seconds and gives back its output and
// status. The environment is taken by value because the offscreen driver is added to it. When the
// run itself fails, the failure is recorded and an empty result is returned, so the caller's own
// checks still run.
platform::RunOutput run_kelvaro(std::vector<std::pair<std::string, std::string>> env,
                               std::vector<std::string> args = {}) {
  platform::SpawnOptions o;
  o.argv = {KELVARO_EXE};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  env.emplace_back("SDL_VIDEODRIVER", "offscreen");
  o.env = std::move(env);
  auto r = platform::run(o, std::chrono::seconds(90));
  // The message asks for the error only when there is one; reading it from a successful result is
  // avoided.
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? *r : platform::RunOutput{};
}

// What the live camera draws of an empty scene: the clear colour through
// the camera's picture settings (exposure, bloom, tone mapping).
std::array<std::uint8_t, 4> empty_scene_pixel() {
  // Rendered in this process and not by the program, which gives a reference colour to compare its
  // capture with. Writing the expected numbers out instead would tie the tests to one exposure or
  // tone mapping.
  gfx::testing::Headless h({16, 16});
  // The failure value has an alpha of 0 where a drawn pixel has 255, so a caller can tell a failed
  // rendering from a dark scene.
  if (!h.ok()) return {0, 0, 0, 0};
  const gfx::ClearColour clear = gfx::ClearColour::srgb(0.035f, 0.035f, 0.04f);
  const auto img = h.image({8, 8});
  // Uses the program's own picture settings, so a change of those settings moves the reference and
  // the capture together.
  const ecs::Entity cam = h.camera(img, {0, 3, 10}, {0, 1, 0}, startup::picture_settings(&clear));
  h.frame(2);
  auto pic = h.read(cam);
  if (!pic) return {0, 0, 0, 0};
  // With nothing in the scene one pixel stands for the whole picture; this one is near the middle
  // of the 8 by 8 image.
  const std::uint8_t* p = pic->pixel(4, 4);
  return {p[0], p[1], p[2], p[3]};
}

// Whether a pixel of the picture is within 1 of a colour.
bool near(const gfx::Image& img, unsigned x, unsigned y, std::array<std::uint8_t, 3> want) {
  // A wanted 18 accepts 17, 18 and 19, which absorbs rounding. Alpha is not compared. The
  // coordinates must lie inside the picture.
  const std::uint8_t* p = img.pixel(static_cast<int>(x), static_cast<int>(y));
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(p[c]) - int(want[static_cast<std::size_t>(c)])) > 1) return false;
  return true;
}

TEST(Kelvaro, CapturesTheMainWindowAndExitsWithSuccess) {
  testing_support::TempDir dir;
  const auto shot = dir / "shot.png";
  // A project without scenes: the live camera shows nothing.
  auto env = testing_support::prepared_data_folder(dir / "donnees").env;
  env.insert(env.end(), {{"TIRLUNE_CAPTURE", shot.string()}, {"TIRLUNE_CAPTURE_AT", "1"}, {"TIRLUNE_TAILLE", ""}});
  const auto out = run_kelvaro(env);
  EXPECT_FALSE(out.timed_out);
  EXPECT_EQ(out.exit_code, 0) << out.err;
  auto img = gfx::read_image(shot);
  ASSERT_TRUE(img.ok()) << img.error() << "\n" << out.err;
  // Fatal, because the positions probed below are absolute and hold for this size alone.
  ASSERT_EQ(img->width, 1600u);
  ASSERT_EQ(img->height, 900u);
  // The main window's frame: the top bar (48), the side panels (0.3 of the
  // width each) and the live panel (0.4 of the height).
  EXPECT_TRUE(near(*img, 800, 24, {11, 11, 12})) << "the top bar";
  // At 1600 by 900 the side panels take 480 pixels each, so the left one ends at x = 480 and the
  // right one begins at 1120. The live panel takes 360 and begins at y = 540. The points probed
  // lie well inside their areas.
  EXPECT_TRUE(near(*img, 200, 300, {18, 18, 20})) << "the left panel";
  EXPECT_TRUE(near(*img, 1400, 300, {18, 18, 20})) << "the right panel";
  EXPECT_TRUE(near(*img, 800, 800, {18, 18, 20})) << "the live panel";
  // Between them, the live camera's picture of the empty scene.
  const auto want = empty_scene_pixel();
  // An alpha of 255 shows that the reference was really rendered; the failure value would
  // otherwise be compared as if it were black.
  ASSERT_EQ(want[3], 255);
  // What the preview draws over it (the badge, the frame rate, the card of
  // a project without playlists in the middle) covers a small part.
  std::size_t off = 0, seen = 0;
  // Samples every seventh pixel both ways, inside the free area of x 480 to 1120 and y 48 to 540
  // with a margin of about 10: 68 rows of 89 points, 6052 in all.
  for (unsigned y = 60; y < 530; y += 7)
    for (unsigned x = 490; x < 1110; x += 7, ++seen)
      if (!near(*img, x, y, {want[0], want[1], want[2]})) ++off;
  // Less than a fifth may differ: of 6052 points, 1210 pass (6050 < 6052) and 1211 do not.
  EXPECT_LT(off * 5, seen) << off << " of " << seen
                           << " pixels of the free area are not the live camera's empty scene (" << int(want[0]) << ", "
                           << int(want[1]) << ", " << int(want[2]) << ")";
}

TEST(Kelvaro, OddPanelSizesAndTinyWindowsStillCapture) {
  struct Row {
    const char* settings;
    const char* size;
  };
  // Settings a user's file could hold after damage or hand editing: a negative size, a huge one, a
  // zero, and a list of two values instead of three. The last row keeps plain settings and shrinks
  // the window to one pixel.
  const Row rows[] = {{R"({"panneaux": [-5.0, 1e9, 0.0]})", "640x360"},
                      {R"({"panneaux": [1.0, 2.0]})", "200x100"},
                      {"{}", "1x1"}};
  for (const Row& r : rows) {
    testing_support::TempDir dir;
    const auto shot = dir / "shot.png";
    // The settings must lie where the program looks under the data folder it is given, and must be
    // there before it starts.
    const std::filesystem::path settings = dir / "donnees" / "AppData" / "kelvaro" / "kelvaro.json";
    std::filesystem::create_directories(settings.parent_path());
    std::ofstream(settings) << r.settings;
    const std::vector<std::pair<std::string, std::string>> env = {{"KELVARO_DONNEES", (dir / "donnees").string()},
                                                                  {"TIRLUNE_CAPTURE", shot.string()},
                                                                  {"TIRLUNE_CAPTURE_AT", "0.5"},
                                                                  {"TIRLUNE_TAILLE", r.size}};
    const auto out = run_kelvaro(env);
    EXPECT_FALSE(out.timed_out) << r.size;
    EXPECT_EQ(out.exit_code, 0) << r.size << out.err;
    // The capture has to be a readable picture; its size and content are left open, since these
    // inputs have no single right layout.
    EXPECT_TRUE(gfx::read_image(shot).ok()) << r.size;
  }
}

// The size is read back from the picture itself, so the request must reach both the window and the
// capture.
TEST(Kelvaro, WindowTakesTheSizeOfTirluneTaille) {
  testing_support::TempDir dir;
  const auto shot = dir / "shot.png";
  const auto out = run_kelvaro({{"TIRLUNE_CAPTURE", shot.string()},
                                {"TIRLUNE_CAPTURE_AT", "0"},
                                {"TIRLUNE_TAILLE", "1280x720"}});
  EXPECT_EQ(out.exit_code, 0) << out.err;
  auto img = gfx::read_image(shot);
  ASSERT_TRUE(img.ok()) << img.error() << "\n" << out.err;
  EXPECT_EQ(img->width, 1280u);
  EXPECT_EQ(img->height, 720u);
}

TEST(Kelvaro, CaptureIntoAMissingFolderFails) {
  testing_support::TempDir dir;
  // The parent folder is deliberately not created, so the write has to fail.
  const auto shot = dir / "absent" / "shot.png";
  const auto out = run_kelvaro({{"TIRLUNE_CAPTURE", shot.string()},
                                {"TIRLUNE_CAPTURE_AT", "0"},
                                {"TIRLUNE_TAILLE", "320x200"}});
  EXPECT_FALSE(out.timed_out);
  EXPECT_EQ(out.exit_code, 1) << "the exit message's code is the process status";
  // Both streams are joined, so the check does not depend on which of them the program logs to.
  const std::string log = out.out + out.err;
  EXPECT_NE(log.find("capture : image non écrite (" + shot.string() + ")"), std::string::npos) << log;
  // The failed capture has not made the missing folder and written there after all.
  EXPECT_FALSE(std::filesystem::exists(shot));
}

TEST(Kelvaro, AFirstRunMakesTheDataFoldersAndOneLogFile) {
  namespace fs = std::filesystem;
  testing_support::TempDir dir;
  // A path that does not exist yet: whatever is found under it afterwards was made by the run.
  const fs::path root = dir / "donnees";
  const auto shot = dir / "shot.png";
  const auto out = run_kelvaro({{"KELVARO_DONNEES", root.string()},
                                {"TIRLUNE_CAPTURE", shot.string()},
                                {"TIRLUNE_CAPTURE_AT", "0.5"},
                                {"TIRLUNE_TAILLE", "320x200"}});
  EXPECT_FALSE(out.timed_out);
  EXPECT_EQ(out.exit_code, 0) << out.err;
  auto img = gfx::read_image(shot);
  ASSERT_TRUE(img.ok()) << img.error();
  EXPECT_EQ(img->width, 320u);

  std::set<std::string> folders;
  std::vector<fs::path> logs;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // Relative and with forward slashes, so the names compare with the literals below on every
    // platform.
    const std::string rel = fs::relative(e.path(), root).generic_string();
    // All folders are kept, but of the files only those in the journal; other files are not this
    // test's concern.
    if (e.is_directory()) folders.insert(rel);
    else if (rel.starts_with("AppData/kelvaro/journal/")) logs.push_back(e.path());
  }
  // The song timeline keeps the analysis of the demo track in the cache.
  folders.erase("AppData/kelvaro/cache/analyses");
  // The first project, named in the interface language, has its folder in
  // Projects with its file.
  std::vector<std::string> first;
  for (const std::string& f : folders)
    if (f.starts_with("Documents/kelvaro/Projects/")) first.push_back(f);
  // The prefix also matches folders deeper down, so a count of one says both that there is a
  // single project and that its folder has no subfolder. Fatal because first[0] is read next.
  ASSERT_EQ(first.size(), 1u) << out.err;
  const std::string name = first[0].substr(std::string("Documents/kelvaro/Projects/").size());
  EXPECT_TRUE(fs::is_regular_file(root / first[0] / (name + ".kelvaro")));
  // The name depends on the interface language, so the folder is taken out once checked and the
  // rest can be compared exactly.
  folders.erase(first[0]);
  // The whole set is compared: a folder too many fails like a missing one, and a new data folder
  // must be listed here along with each of its parents.
  const std::set<std::string> want = {
      "AppData", "AppData/kelvaro", "AppData/kelvaro/cache", "AppData/kelvaro/cache/catalogue",
      "AppData/kelvaro/cache/thumbnails", "AppData/kelvaro/journal", "Documents", "Documents/kelvaro",
      "Documents/kelvaro/Content", "Documents/kelvaro/Projects", "Documents/kelvaro/Recordings",
      "Documents/kelvaro/Library", "Documents/kelvaro/Library/Templates"};
  EXPECT_EQ(folders, want);

  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(std::regex_match(logs[0].filename().string(),
                               std::regex(R"(journal-\d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}\.txt)")))
      << logs[0];
  std::ifstream f(logs[0]);
  // A record is a UTC time with six decimals, a level padded to five characters, a source whose
  // parts are joined by "::", then the message. The whole line must match, so a message that runs
  // over onto a second line would fail here.
  const std::regex record(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{6}Z (TRACE|DEBUG| INFO| WARN|ERROR|FATAL) [^ :]+(::[^ :]+)*: .*)");
  std::size_t lines = 0;
  for (std::string line; std::getline(f, line); ++lines) {
    EXPECT_TRUE(std::regex_match(line, record)) << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << "no colour codes: " << line;
  }
  // An empty file would pass the loop without a single check.
  EXPECT_GE(lines, 1u);
}

TEST(Kelvaro, TheGalaxyAskedForInTheEnvironmentIsInTheLiveCamerasPicture) {
  testing_support::TempDir dir;
  const auto shot = dir / "shot.png";
  const auto out = run_kelvaro({{"KELVARO_DONNEES", (dir / "donnees").string()},
                                {"TIRLUNE_MODEL", "proc:galaxie"},
                                {"TIRLUNE_CAPTURE", shot.string()},
                                {"TIRLUNE_CAPTURE_AT", "1"},
                                {"TIRLUNE_TAILLE", "320x180"}});
  EXPECT_EQ(out.exit_code, 0) << out.err;
  auto img = gfx::read_image(shot);
  ASSERT_TRUE(img.ok()) << img.error() << "\n" << out.err;
  const auto background = empty_scene_pixel();
  std::size_t lit = 0;
  // Four bytes per pixel. d is the largest difference among red, green and blue, and a pixel
  // counts as lit from a difference of 9 on; small variations of the background stay out.
  for (std::size_t i = 0; i < img->rgba.size(); i += 4) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(img->rgba[i + c]) - int(background[c])));
    if (d > 8) ++lit;
  }
  // The byte count divided by 4 gives the pixels, then by 100 one per cent. At 320 by 180 that is
  // 57600 pixels and a limit of 576, so at least 577 must be lit.
  EXPECT_GT(lit, img->rgba.size() / 4 / 100) << "the galaxy covers more than 1 % of the picture";
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// The two streams end to end, for checks that look for a message wherever it was written.
std::string log_of(const platform::RunOutput& out) { return out.out + out.err; }

TEST(Kelvaro, TheFirstProjectIsReopenedOnTheNextRun) {
  testing_support::TempDir dir;
  const fs::path root = dir / "donnees";
  // Both runs get this same environment, and above all the same data folder: the second finds what
  // the first left there.
  const std::vector<std::pair<std::string, std::string>> env = {{"KELVARO_DONNEES", root.string()},
                                                                 {"TIRLUNE_CAPTURE", (dir / "a.png").string()},
                                                                 {"TIRLUNE_CAPTURE_AT", "0.2"},
                                                                 {"TIRLUNE_TAILLE", "160x100"}};
  const auto first = run_kelvaro(env);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  std::vector<fs::path> projects;
  for (const auto& e : fs::directory_iterator(root / "Documents" / "kelvaro" / "Projects")) projects.push_back(e.path());
  ASSERT_EQ(projects.size(), 1u);
  // Taken from the folder, since the first project's name follows the interface language. The file
  // inside bears the same name.
  const std::string name = projects[0].filename().string();
  const std::string text = testing_support::read_file(projects[0] / (name + ".kelvaro"));
  EXPECT_NE(text.find("\"relief\""), std::string::npos) << text;  // the template's scenes, stored
  const auto second = run_kelvaro(env);
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_NE(log_of(second).find("projet : " + name), std::string::npos) << log_of(second);
  std::size_t count = 0;
  for (const auto& e : fs::directory_iterator(root / "Documents" / "kelvaro" / "Projects")) count += e.is_directory();
  // Still one folder: the second run opened the existing project and did not make another.
  EXPECT_EQ(count, 1u);
}

TEST(Kelvaro, AProjectGivenAsArgumentOpensAndADamagedOneIsRecovered) {
  testing_support::TempDir dir;
  const fs::path root = dir / "donnees";
  const fs::path file = dir / "Soir" / "Soir.kelvaro";
  const std::string good =
      R"({"version":3,"name":"Soir","scenes":[{"id":"s1","name":"G","source":{"type":"procedurale","nom":"galaxie"}}],)"
      R"("playlists":[{"id":"p1","name":"Principale","scenes":["s1"],"styles":[],"style":null}]})";
  // Half the text leaves the JSON unclosed, so it cannot be parsed. The complete text sits beside
  // it under the same name with ".bak" added, and that copy is what the program has to fall back
  // on.
  testing_support::write_file(file, good.substr(0, good.size() / 2));  // truncated
  testing_support::write_file(fs::path(file.string() + ".bak"), good);
  // An argument that is not a project comes first; the project after it must still be found and
  // opened.
  const auto out = run_kelvaro({{"KELVARO_DONNEES", root.string()},
                                {"TIRLUNE_CAPTURE", (dir / "a.png").string()},
                                {"TIRLUNE_CAPTURE_AT", "0.2"},
                                {"TIRLUNE_TAILLE", "160x100"}},
                               {"notes.txt", file.string()});
  ASSERT_EQ(out.exit_code, 0) << out.err;
  EXPECT_NE(log_of(out).find("projet : Soir"), std::string::npos) << log_of(out);
  EXPECT_NE(log_of(out).find("projet illisible, mis de côté"), std::string::npos) << log_of(out);
  // The damaged file is renamed, not deleted. The prefix ends with a space because more text
  // follows it in the new name, so the match is on the start alone.
  std::size_t aside = 0;
  for (const auto& e : fs::directory_iterator(dir / "Soir"))
    aside += e.path().filename().string().starts_with("Soir.kelvaro.illisible ");
  EXPECT_EQ(aside, 1u);
  // Opened and saved at exit with its scene.
  const std::string text = testing_support::read_file(file);
  EXPECT_NE(text.find("\"s1\""), std::string::npos) << text;
  // Opening a project from the command line takes the place of the first run's own project, which
  // is not made.
  EXPECT_FALSE(fs::exists(root / "Documents" / "kelvaro" / "Projects" / "Mon premier projet"));
}

}  // namespace

namespace {

// A measurement run of the real program, headless: it waits out the warm-up,
// measures for the asked length, writes its report in its working folder
// and ends with success.
TEST(Kelvaro, AMeasurementRunWritesItsReportAndQuits) {
  testing_support::TempDir dir;
  auto env = testing_support::prepared_data_folder(dir / "donnees").env;
  env.insert(env.end(), {{"TIRLUNE_MESURE", "1"}, {"TIRLUNE_TAILLE", "320x180"}});
  // Spawned directly and not through run_kelvaro, because the run needs its own working folder and
  // a longer limit.
  platform::SpawnOptions o;
  o.argv = {KELVARO_EXE};
  env.emplace_back("SDL_VIDEODRIVER", "offscreen");
  o.env = std::move(env);
  // The report goes to the working folder, so this keeps it in the temporary one and lets the test
  // find it.
  o.cwd = dir.path();
  auto r = platform::run(o, std::chrono::minutes(3));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(r->timed_out);
  EXPECT_EQ(r->exit_code, 0) << r->err;
  std::ifstream in(dir / "mesure.txt");
  ASSERT_TRUE(in) << r->err;
  std::vector<std::string> l;
  for (std::string s; std::getline(in, s);) l.push_back(s);
  // Fatal, because the lines below are read by index, up to l[6] and the last.
  ASSERT_GE(l.size(), 12u);
  // The count must begin with a digit from 1 to 9, so a run that measured no frame fails here.
  EXPECT_TRUE(std::regex_match(l[0], std::regex(R"(images : [1-9][0-9]*  \([0-9]+\.[0-9] par seconde\))"))) << l[0];
  // rfind with position 0 tries the start of the line alone, so this is a prefix test. The line
  // numbers are part of what is checked: a line inserted near the top of the report shifts those
  // after it.
  EXPECT_EQ(l[1].rfind("image entière (ms)   moyenne ", 0), 0u) << l[1];
  EXPECT_EQ(l[4].rfind("images de plus de 20 ms : ", 0), 0u) << l[4];
  // The renderer's passes are timed whenever the variable is set.
  EXPECT_EQ(l[6].rfind("carte graphique, par image (ms, sur ", 0), 0u) << l[6];
  EXPECT_EQ(l.back().rfind("variable d'essai lue (std::getenv) : ", 0), 0u) << l.back();
}

}  // namespace

namespace {

// A damaged project with a good copy: the real program opens the copy and
// the "Attention" window with its notice stands 60 points above the
// window's centre on the capture, in the dialogs' fill.
TEST(Kelvaro, TheRecoveryNoticeIsOnTheCaptureInTheAttentionWindow) {
  testing_support::TempDir dir;
  const fs::path file = dir / "Soir" / "Soir.kelvaro";
  const std::string good =
      R"({"version":3,"name":"Soir","scenes":[{"id":"s1","name":"G","source":{"type":"procedurale","nom":"galaxie"}}],)"
      R"("playlists":[{"id":"p1","name":"Principale","scenes":["s1"],"styles":[],"style":null}]})";
  testing_support::write_file(file, good.substr(0, good.size() / 2));
  // The good copy makes the recovery possible, and the recovery is what brings up the notice
  // looked for in the picture.
  testing_support::write_file(fs::path(file.string() + ".bak"), good);
  const auto out = run_kelvaro({{"KELVARO_DONNEES", (dir / "donnees").string()},
                                {"TIRLUNE_CAPTURE", (dir / "a.png").string()},
                                {"TIRLUNE_CAPTURE_AT", "1"},
                                {"TIRLUNE_TAILLE", ""}},
                               {file.string()});
  ASSERT_EQ(out.exit_code, 0) << out.err;
  auto img = gfx::read_image(dir / "a.png");
  ASSERT_TRUE(img.ok()) << img.error();
  // The points below were worked out for a window 1600 wide; with another width they would fall
  // elsewhere. They also lie in the free area between the panels, so the fill found there cannot
  // come from a panel of the same colour.
  ASSERT_EQ(img->width, 1600u);
  // The window's body, right of its text and of its button (the window is
  // about 430 wide, centred on x = 800, from about y = 327 to 450).
  for (const auto& [x, y] : {std::pair{990u, 400u}, std::pair{990u, 435u}, std::pair{700u, 435u}})
    EXPECT_TRUE(near(*img, x, y, {18, 18, 20})) << x << "," << y;
  // Its button's accent fill, left under the text.
  std::size_t accent = 0;
  // Counts over 45 by 30 pixels, 1350 in all, and asks for more than 40. The limit is low because
  // the scanned area is not all button, and pixels covered by its text or blended at its edges do
  // not match within 1.
  for (unsigned y = 410; y < 440; ++y)
    for (unsigned x = 595; x < 640; ++x) accent += near(*img, x, y, {255, 154, 31});
  EXPECT_GT(accent, 40u);
}

}  // namespace
