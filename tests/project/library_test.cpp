/*
 * Checks how a Library is refreshed from its inputs: the folder of the project file, the monitor
 * rectangles and a camera list produced once on a thread. The fixture lays out a small project on
 * disk and gives the library a monitor list that tests edit in place. Tests then call
 * follow_inputs, which returns true when the listing was rebuilt, and read files, screens and
 * sources. The camera job must be started and its slot filled before a refresh can pick its result
 * up. The last test runs the same refresh inside an ECS schedule and counts the change marks.
 */
#include "project/library.h"

#include <gtest/gtest.h>

#include <atomic>

#include "ecs/app.h"
#include "i18n/i18n.h"
#include "kinds.h"
#include "project/project.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

using namespace project;
namespace fs = std::filesystem;
using testing_support::eventually;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

struct FakeMonitors {
  // Shared with the lister, so edits made after the lister was handed over are seen by its next
  // call, even once the library has moved into an app.
  std::shared_ptr<std::vector<MonitorRect>> rects = std::make_shared<std::vector<MonitorRect>>();
  MonitorLister lister() {
    auto r = rects;
    return [r](std::vector<MonitorRect>& out) { out = *r; };
  }
};

class LibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    ptest::register_library_kinds();
    project_file = t / "Concert" / "Concert.kelvaro";
    write_file(project_file, "{}");
    write_file(t / "Concert" / "robot.glb", "x");
    // Neither this copy nor the clip in vignettes is listed, while garde.glb is: medias is left
    // out directly under the project folder, not deeper down.
    write_file(t / "Concert" / "medias" / "copie.glb", "x");
    write_file(t / "Concert" / "vignettes" / "v.mp4", "x");
    write_file(t / "Concert" / "scenes" / "medias" / "garde.glb", "x");
    lib.monitors = monitors.lister();
  }
  std::vector<SourceKind> kinds() const {
    std::vector<SourceKind> out;
    for (const SourceItem& i : lib.sources) out.push_back(i.kind);
    return out;
  }
  std::size_t count(SourceKind k) const {
    std::size_t n = 0;
    for (const SourceItem& i : lib.sources) n += i.kind == k;
    return n;
  }
  TempDir t;
  fs::path project_file;
  FakeMonitors monitors;
  Library lib;
  std::vector<MonitorRect> scratch;
};

TEST_F(LibraryTest, ListsFilesKindsScreensAndTheWindowLast) {
  *monitors.rects = {{0, 0, 1920, 1080}};
  EXPECT_TRUE(follow_inputs(lib, project_file, scratch));
  ASSERT_EQ(lib.files.size(), 2u);
  EXPECT_EQ(lib.files[0].key, (t / "Concert" / "robot.glb").string());
  EXPECT_EQ(lib.files[1].folder, "scenes / medias");
  EXPECT_EQ(count(SourceKind::Procedural), 75u);
  EXPECT_EQ(lib.sources[2].key, "proc:relief");
  EXPECT_EQ(lib.sources[2].label, i18n::tr("Relief"));
  ASSERT_EQ(count(SourceKind::Screen), 1u);
  // The window entry closes the list, so the only screen sits at size - 2.
  const SourceItem& screen = lib.sources[lib.sources.size() - 2];
  // The key packs name, x, y, width and height, so a screen that moves or is resized gets another
  // key.
  EXPECT_EQ(screen.key, "screen:Écran 1|0|0|1920|1080");
  EXPECT_EQ(screen.label, i18n::tr_args("Écran {n}", {{"n", "1"}}));
  EXPECT_EQ(lib.sources.back(), (SourceItem{"window:", std::string(i18n::tr("Fenêtre…")), "", SourceKind::Window}));
  // Nothing changed: no rescan.
  EXPECT_FALSE(follow_inputs(lib, project_file, scratch));
}

TEST_F(LibraryTest, ASecondScreenAppearsWithoutAnyUserAction) {
  *monitors.rects = {{0, 0, 1920, 1080}};
  follow_inputs(lib, project_file, scratch);
  monitors.rects->push_back({1920, -200, 1280, 1024});
  EXPECT_TRUE(follow_inputs(lib, project_file, scratch));
  ASSERT_EQ(lib.screens.size(), 2u);
  EXPECT_EQ(lib.screens[1], (Screen{"Écran 2", {1920, -200, 1280, 1024}}));
  EXPECT_EQ(count(SourceKind::Screen), 2u);
  EXPECT_EQ(lib.sources[lib.sources.size() - 2].key, "screen:Écran 2|1920|-200|1280|1024");
  EXPECT_EQ(lib.sources.back().kind, SourceKind::Window);
  (*monitors.rects)[1].w = 1600;  // a moved or resized screen counts too
  // The number of screens is still two; only a width went from 1280 to 1600, so a refresh has to
  // compare the rectangles and not just their count.
  EXPECT_TRUE(follow_inputs(lib, project_file, scratch));
  monitors.rects->clear();
  EXPECT_TRUE(follow_inputs(lib, project_file, scratch));
  EXPECT_EQ(count(SourceKind::Screen), 0u);
}

TEST_F(LibraryTest, CamerasAreTakenOnceAfterTheirThreadFilledTheSlot) {
  // Holds the camera thread inside its lister, which lets the test look at the unfinished state
  // without depending on timing. Captured by value as shared pointers, so the thread keeps both
  // objects alive.
  auto gate = std::make_shared<std::atomic<bool>>(false);
  auto calls = std::make_shared<std::atomic<int>>(0);
  lib.camera_lister = [gate, calls] {
    ++*calls;
    while (!gate->load()) std::this_thread::yield();
    return std::vector<std::string>{"Webcam", "Capture USB"};
  };
  follow_inputs(lib, project_file, scratch);
  start_camera_job(lib);
  EXPECT_EQ(count(SourceKind::Camera), 0u);
  EXPECT_FALSE(follow_inputs(lib, project_file, scratch));  // not finished yet
  EXPECT_FALSE(lib.cameras_taken);
  gate->store(true);
  ASSERT_TRUE(eventually([&] { return lib.cameras->copy().has_value(); }));
  // The slot is full now: this refresh takes the names and sets cameras_taken, which is why the
  // next one finds nothing new.
  EXPECT_TRUE(follow_inputs(lib, project_file, scratch));
  EXPECT_TRUE(lib.cameras_taken);
  EXPECT_FALSE(follow_inputs(lib, project_file, scratch));  // taken once
  ASSERT_EQ(count(SourceKind::Camera), 2u);
  const auto k = kinds();
  const auto first_camera = std::find(k.begin(), k.end(), SourceKind::Camera) - k.begin();
  EXPECT_EQ(lib.sources[first_camera].key, "camera:Webcam");
  EXPECT_EQ(lib.sources[first_camera].label, "Webcam");
  // Cameras start right after the last procedural entry.
  EXPECT_EQ(lib.sources[first_camera - 1].key, "proc:galaxie");
  EXPECT_EQ(calls->load(), 1);
  // Without a lister (no cameras on this machine) the job ends with none.
  Library bare;
  start_camera_job(bare);
  ASSERT_TRUE(eventually([&] { return bare.cameras->copy().has_value(); }));
  EXPECT_TRUE(follow_inputs(bare, project_file, scratch));
  EXPECT_EQ(std::count_if(bare.sources.begin(), bare.sources.end(),
                          [](const SourceItem& i) { return i.kind == SourceKind::Camera; }),
            0);
}

TEST_F(LibraryTest, FollowsTheProjectFile) {
  follow_inputs(lib, project_file, scratch);
  EXPECT_EQ(lib.files.size(), 2u);
  write_file(t / "Autre" / "Autre.kelvaro", "{}");
  EXPECT_TRUE(follow_inputs(lib, t / "Autre" / "Autre.kelvaro", scratch));
  EXPECT_TRUE(lib.files.empty());
  EXPECT_EQ(lib.project_path, t / "Autre" / "Autre.kelvaro");
  // No file (a project never saved): nothing scanned, the rest listed.
  EXPECT_TRUE(follow_inputs(lib, fs::path(), scratch));
  EXPECT_TRUE(lib.files.empty());
  // 75 procedural entries plus the window: the fake monitor list is empty and no camera job was
  // started.
  EXPECT_EQ(lib.sources.size(), 76u);
  // A project folder that is a link is not scanned.
  fs::create_directory_symlink(t / "Concert", t / "Lien");
  // The link leads to the same two listable files as Concert, yet none is taken.
  follow_inputs(lib, t / "Lien" / "Concert.kelvaro", scratch);
  EXPECT_TRUE(lib.files.empty());
}

TEST_F(LibraryTest, TheSystemMarksTheLibraryOnlyWhenItRefreshed) {
  ecs::App app;
  Project p = new_project("Concert");
  p.path = project_file;
  app.world().insert_resource(std::move(p));
  lib.monitors = monitors.lister();
  // From here on the test must go through the app's resource, since lib has been moved from.
  app.world().insert_resource(std::move(lib));
  int changes = 0;
  // The chain runs the watcher after live_inputs in the same update, so a refresh is counted in
  // the update that made it, and at most once.
  app.add_systems(ecs::Schedule::Update,
                  ecs::chain(ecs::system(kLiveInputs, live_inputs), ecs::system("watch", [&](ecs::SystemContext& ctx) {
                               if (ctx.resource_changed<Library>()) ++changes;
                             })));
  ASSERT_TRUE(app.build());
  app.update();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(app.world().res<Library>()->files.size(), 2u);
  app.update();
  app.update();
  EXPECT_EQ(changes, 1);
  // Reaches the moved library through the shared vector.
  monitors.rects->push_back({0, 0, 800, 600});
  app.update();
  EXPECT_EQ(changes, 2);
}

}  // namespace
