// The composed application: the order in which resources are inserted and
// the order of one frame's systems, for what is registered; a failed
// start-up step; the program's mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "brand/brand.h"
#include "cadence/cadence.h"
#include "model/view.h"
#include "gfx/display.h"
#include "ui/state/ui_state.h"
#include "chemins/chemins.h"
#include "ecs/app.h"
#include "fenetre/fenetre.h"
#include "journal/plantage.h"
#include "main/startup/compose.h"
#include "main/startup/sequence.h"
#include "i18n/i18n.h"
#include "live/live.h"
#include "project/library.h"
#include "project/project.h"
#include "platform/audio/fake.h"
#include "platform/midi/fake.h"
#include "gfx/window_plugin.h"
#include "main/env_var.h"
#include "support/log_capture.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "platform/zip.h"
#include "project/project_io.h"
#include "ui/dialogues/file_dialog.h"
#include "ui/state/action.h"

namespace {

namespace fs = std::filesystem;

// A composed application the tests can run unattended: the window is hidden and 64 by 48, and the
// audio and MIDI backends are fakes, so neither a sound device nor a MIDI port is needed. The
// constructor only composes; a test then calls build() to read the schedules, or update() or
// gfx::run_frame() to run frames.
struct Composed {
  ecs::App app;
  startup::Composition composition;
  Composed() {
    startup::ComposeOptions o;
    o.window.width = 64;
    o.window.height = 48;
    o.window.hidden = true;
    o.audio_backend = std::make_shared<platform::audio::FakeBackend>();
    o.midi_backend = std::make_shared<platform::midi::FakeBackend>();
    composition = startup::compose(app, o);
  }
};

// The position of a name in an order, or v.size() when it is missing. So "not equal to size()"
// means present, and a "less than" check fails whenever its left name is missing: with 10 systems,
// 10 < 3 and 10 < 10 are both false. Such a check proves the left name's presence, not the right
// one's.
std::size_t index_of(const std::vector<std::string>& v, const std::string& name) {
  return static_cast<std::size_t>(std::find(v.begin(), v.end(), name) - v.begin());
}

TEST(Compose, ResourcesAreInsertedInTheAgreedOrder) {
  Composed c;
  // Compared as a whole vector, so the order, the count and any duplicate matter: a resource added
  // to the composition must be added here at the same position. Position also decides the
  // teardown, since the application drops its resources newest first (see
  // TheApplicationDropsItsResourcesNewestFirst).
  const std::vector<std::string> want = {
      "effects::FxRuntime", "audio::AudioEngine", "analysis::Analyzer", "analysis::Bands",
      "analysis::Settings", "model::ModelState",  "model::Edit",        "ui::UiState",
      "live::Live",         "live::OutputImage",  "project::Library",   "thumbs::Thumbs",     "transition::Cross",
      "model::LoadRequest", "media::VideoCtl",    "wave::Wave",         "record::Recorder",   "stream::Stream",
      "effects::TestFx",    "effects::FxImageSlots", "overlay::Overlay", "catalogue::Catalogue", "maj::Maj", "texte::Texts", "midi::Midi", "media::FrameGrabber",
  };
  EXPECT_EQ(c.composition.resources, want);
  EXPECT_EQ(c.composition.plugins, (std::vector<std::string>{"gfx::WindowPlugin", "gltf::add_to_app", "gfx::RenderPlugin", "gui::GuiPlugin", "fxpass::FxPassPlugin", "mesure::plugin", "fenetre::plugin", "web::add_to_app", "procedural::add_to_app", "media::VideoMat"}));
}

TEST(Compose, OneFrameRunsTheSystemsInTheirScheduleAndOrder) {
  Composed c;
  // The orders are read from the built schedules and no frame is run, so this test covers what is
  // registered and where, not what the systems do.
  ASSERT_TRUE(c.app.build().ok());
  const auto startup = c.app.system_order(ecs::Schedule::Startup);
  // Presence comes first: the comparisons below do not prove that their right-hand name is
  // registered.
  for (const char* s : {"project::startup", "setup", "effects::reserve", "effects::setup_images", "maximize"})
    EXPECT_NE(index_of(startup, s), startup.size()) << s;
  EXPECT_LT(index_of(startup, "project::startup"), index_of(startup, "setup"));
  EXPECT_LT(index_of(startup, "setup"), index_of(startup, "effects::reserve"));
  EXPECT_LT(index_of(startup, "effects::reserve"), index_of(startup, "effects::setup_images"));

  const auto update = c.app.system_order(ecs::Schedule::Update);
  for (const char* s : {"brand::window_icon", "close_requests", "quit_when_recorded", "gpu_name", "audio::autoplay_demo",
                        "fenetre::watch", "test_capture", "effects::update", "effects::release_reserve",
                        "live::startup_scene", "live::preload", "live::tick", "live::camera_fade", "project::sync",
                        "project::scene_render", "project::edit_render", "project::autosave", "project::live_inputs",
                        "thumbs::capture"})
    EXPECT_NE(index_of(update, s), update.size()) << s;
  // The main chain's steps, each after the one before, for those registered.
  std::vector<std::string> chain;
  // The steps are flattened into one list, so names that share a step are also checked in their
  // written order. A name absent from Update is skipped rather than failed.
  for (const auto& step : startup::main_chain_steps())
    for (const auto& name : step)
      if (index_of(update, name) != update.size()) chain.push_back(name);
  // Guards the loop below, which would compare nothing and pass on an empty chain. Four names give
  // at least three pairs.
  ASSERT_GE(chain.size(), 4u);
  for (std::size_t i = 1; i < chain.size(); ++i)
    EXPECT_LT(index_of(update, chain[i - 1]), index_of(update, chain[i])) << chain[i - 1] << " before " << chain[i];
  // These checks chain: analyse before wave::update, before drop_files, before load_model, so the
  // analysis of a frame is done before that frame's model loading.
  EXPECT_LT(index_of(update, "analysis::analyse"), index_of(update, "wave::update"));
  EXPECT_LT(index_of(update, "wave::update"), index_of(update, "drop_files"));
  EXPECT_LT(index_of(update, "drop_files"), index_of(update, "model::load_model"));
  EXPECT_LT(index_of(update, "model::reset_reactive"), index_of(update, "procedural::clock"));
  EXPECT_LT(index_of(update, "procedural::animate_galaxy"), index_of(update, "orbit"));
  // web::build stands between the edit's loading and model::proc_ready, and further down
  // web::animate between the galaxy's animation and orbit. Moving either system out of its gap
  // breaks one of the two checks around it.
  EXPECT_LT(index_of(update, "model::load_edit"), index_of(update, "web::build"));
  EXPECT_LT(index_of(update, "web::build"), index_of(update, "model::proc_ready"));
  EXPECT_LT(index_of(update, "procedural::animate_galaxy"), index_of(update, "web::animate"));
  EXPECT_LT(index_of(update, "web::animate"), index_of(update, "orbit"));
  EXPECT_LT(index_of(update, "orbit"), index_of(update, "model::save_camera"));
  // The camera is synchronised before orbit and saved after it, so what save_camera sees already
  // includes the frame's orbit.
  EXPECT_LT(index_of(update, "model::sync_camera"), index_of(update, "orbit"));
  // The show: started, its models kept, then run, before the scene loader; the
  // camera fade after the camera is placed.
  EXPECT_LT(index_of(update, "project::edit_render"), index_of(update, "live::startup_scene"));
  EXPECT_LT(index_of(update, "live::startup_scene"), index_of(update, "wave::update"));
  EXPECT_LT(index_of(update, "wave::update"), index_of(update, "live::preload"));
  EXPECT_LT(index_of(update, "live::preload"), index_of(update, "live::tick"));
  EXPECT_LT(index_of(update, "live::tick"), index_of(update, "model::load_model"));
  EXPECT_LT(index_of(update, "orbit"), index_of(update, "live::camera_fade"));
  // MIDI is read before the effects are updated, so a control moved in this frame can act on the
  // effects of the same frame.
  EXPECT_LT(index_of(update, "midi::update"), index_of(update, "effects::update"));
  EXPECT_LT(index_of(update, "model::load_model"), index_of(update, "thumbs::capture"));
  const auto pre = c.app.system_order(ecs::Schedule::PreUpdate);
  EXPECT_NE(index_of(pre, "gfx::keyboard"), pre.size());
  // The stream is managed and delivered after the automaton and before a
  // cross-fade starts; the output window follows the camera fade.
  EXPECT_LT(index_of(update, "live::tick"), index_of(update, "stream::manage"));
  EXPECT_LT(index_of(update, "stream::manage"), index_of(update, "stream::deliver"));
  EXPECT_LT(index_of(update, "stream::deliver"), index_of(update, "transition::begin"));
  EXPECT_LT(index_of(update, "live::camera_fade"), index_of(update, "live::output_image"));
  EXPECT_LT(index_of(update, "live::output_image"), index_of(update, "live::sync_output"));

  const auto post = c.app.system_order(ecs::Schedule::PostUpdate);
  // kVisibility and kTransforms are named steps of the schedule that systems are placed around.
  // Both propagations come before the visibility step, the layers first.
  EXPECT_LT(index_of(post, "propagate::render_layers"), index_of(post, ecs::steps::kVisibility));
  EXPECT_LT(index_of(post, "propagate::in_edit"), index_of(post, ecs::steps::kVisibility));
  EXPECT_LT(index_of(post, "propagate::render_layers"), index_of(post, "propagate::in_edit"));
  EXPECT_LT(index_of(post, "propagate::in_edit"), index_of(post, "gltf::advance_animations"));
  // whole_frustum has to fit between two steps: after the transforms are computed and before
  // visibility is decided from them.
  EXPECT_LT(index_of(post, ecs::steps::kTransforms), index_of(post, "stream::whole_frustum"));
  EXPECT_LT(index_of(post, "stream::whole_frustum"), index_of(post, ecs::steps::kVisibility));
  EXPECT_NE(index_of(post, "ui::ui"), post.size());

  const auto last = c.app.system_order(ecs::Schedule::Last);
  EXPECT_NE(index_of(last, "cadence::limit"), last.size());
  EXPECT_NE(index_of(last, "model::save_on_exit"), last.size());
  // The web materials are packed before the asset system for web_mat runs, in the same schedule,
  // so a frame's packing is ready when that system comes.
  EXPECT_LT(index_of(last, "web::pack_materials"), index_of(last, "gfx::assets::web_mat"));
  // Back to PostUpdate. The reactions are applied after the animations have advanced; the lights
  // are updated before the transforms step, and so also before whole_frustum and visibility.
  EXPECT_LT(index_of(post, "gltf::advance_animations"), index_of(post, "model::apply_reactions"));
  EXPECT_LT(index_of(post, "model::update_lights"), index_of(post, ecs::steps::kTransforms));
}

TEST(Compose, TheFirstFrameSpawnsTheCamerasAndRuns) {
  Composed c;
  c.app.world().res_mut<live::Live>()->frame_cap = 0;  // no sleeping in the test
  c.app.update();
  // A second frame shows that the cameras are not spawned again: the counts below are exact, so
  // two main cameras would fail as surely as none.
  c.app.update();
  EXPECT_EQ((c.app.world().query<ecs::Entity, ecs::With<model::MainCam>>().count()), 1u);
  EXPECT_EQ((c.app.world().query<ecs::Entity, ecs::With<model::EditCam>>().count()), 1u);
  // No system has asked the program to end during the two frames.
  EXPECT_FALSE(c.app.exit_code());
}

TEST(Compose, TheSourceLibraryFollowsTheProjectInserted) {
  // Two models in the project's folder: one beside the project file, one under "medias". The test
  // expects the first in the library's files and not the second.
  testing_support::TempDir dir;
  testing_support::write_file(dir / "Concert" / "robot.glb", "glTF");
  testing_support::write_file(dir / "Concert" / "medias" / "copie.glb", "glTF");
  Composed c;
  c.app.world().res_mut<live::Live>()->frame_cap = 0;
  project::Project p = project::new_project("Concert");
  // No project file is written at this path. What counts is its parent folder, where robot.glb
  // lies.
  p.path = dir / "Concert" / "Concert.kelvaro";
  p.save_failed = true;
  p.modified = false;
  // Inserted before the first update, so the one frame run below already works with this project.
  // p is moved from here and must not be read afterwards.
  c.app.world().insert_resource(std::move(p));
  c.app.update();
  const project::Library* lib = c.app.world().res<project::Library>();
  ASSERT_TRUE(lib);
  std::size_t kinds = 0, screens = 0;
  // Each comparison adds 0 or 1, which counts the items of a kind without a branch.
  for (const project::SourceItem& i : lib->sources) {
    kinds += i.kind == project::SourceKind::Procedural;
    screens += i.kind == project::SourceKind::Screen;
  }
  // Fatal because front() and back() below are undefined on an empty list.
  ASSERT_FALSE(lib->sources.empty());
  // The project's own files lead the list, ahead of the built-in sources.
  EXPECT_EQ(lib->sources.front().key, (dir / "Concert" / "robot.glb").string());
  // One file and not two: the copy under "medias" is left out.
  EXPECT_EQ(lib->files.size(), 1u);
  // An exact count: adding or removing a procedural source means changing this number too.
  EXPECT_EQ(kinds, 75u);
  // Fatal because the iterator found next is dereferenced; without a screen item it would be the
  // end of the list.
  ASSERT_GE(screens, 1u);
  const auto screen = std::find_if(lib->sources.begin(), lib->sources.end(),
                                   [](const project::SourceItem& i) { return i.kind == project::SourceKind::Screen; });
  // Screens are numbered from 1. The label is compared with its translation, so the check holds
  // whatever the interface language.
  EXPECT_EQ(screen->label, i18n::tr_args("Écran {n}", {{"n", "1"}}));
  // The window entry closes the list, after the files, the procedural sources and the screens.
  EXPECT_EQ(lib->sources.back().key, "window:");
}

TEST(Startup, AFailedStepWritesACrashReportAndStopsWithAFailureStatus) {
  const fs::path journal = chemins::journal_dir();
  // Counts the crash reports in the journal folder. With the error code passed, a folder that
  // cannot be opened gives an empty range, so the count is 0 instead of an exception.
  auto reports = [&] {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(journal, ec))
      if (e.path().filename().string().starts_with("plantage-")) ++n;
    return n;
  };
  // Reports from earlier runs may lie in the same folder, so the test compares with this count and
  // expects exactly one more.
  const std::size_t before = reports();
  bool after_ran = false;
  // The panic leaves the step at once: the assignment after it is not reached, and guarded turns
  // the panic into a status for the caller. The plain run at the end shows that a step which
  // finishes normally gives 0.
  const int status = startup::guarded([&] {
    journal::panic("audio : fil audio impossible à créer");
    after_ran = true;
  });
  EXPECT_EQ(status, startup::kStartupFailed);
  EXPECT_NE(status, 0);
  EXPECT_FALSE(after_ran);
  EXPECT_EQ(reports(), before + 1);
  EXPECT_EQ(startup::guarded([] {}), 0);
}

TEST(Brand, LoadImageTable) {
  testing_support::TempDir dir;
  gfx::Image img(3, 2);
  // The last pixel of a 3 by 2 picture: x goes from 0 to 2 and y from 0 to 1. Reading 200 back at
  // the same place shows that neither the axes nor the rows were swapped on the way through the
  // file.
  img.pixel(2, 1)[0] = 200;
  ASSERT_TRUE(gfx::write_png(dir / "icone.png", img).ok());
  // A file that exists under a picture's name but cannot be decoded; it gives no image, just like
  // an absent one.
  testing_support::write_file(dir / "abime.png", "pas une image");
  auto got = brand::load_image_from(dir.path(), "icone.png");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->width, 3u);
  EXPECT_EQ(got->height, 2u);
  EXPECT_EQ(got->pixel(2, 1)[0], 200);
  // Besides the missing and the damaged file, these are names that are not a plain file name of
  // the folder: the dot names, a path upwards and a path through a subfolder.
  for (const char* bad : {"absent.png", "abime.png", "", ".", "..", "../icone.png", "x/icone.png"})
    EXPECT_FALSE(brand::load_image_from(dir.path(), bad)) << bad;
  // This file exists and decodes, so it is the form of the name that is refused. Joining paths
  // would not stop it: with an absolute right-hand side, operator/ of std::filesystem drops the
  // left one.
  EXPECT_FALSE(brand::load_image_from(dir.path(), (dir / "icone.png").string())) << "an absolute path";
}

TEST(Brand, TheShippedImagesAreRgbaPictures) {
  const fs::path assets = KELVARO_ASSETS_DIR;
  for (const char* name : {brand::kIcon, brand::kLogo}) {
    // Loaded through the same function as at run time. Either picture must decode, be square and
    // measure at least 32 pixels a side.
    auto img = brand::load_image_from(assets / "branding", name);
    ASSERT_TRUE(img) << name;
    EXPECT_GE(img->width, 32u) << name;
    EXPECT_EQ(img->width, img->height) << name;
  }
}

TEST(Brand, EachWindowGetsTheIconOnce) {
  // The list carried from call to call: windows_to_give returns the open windows not yet in it and
  // brings it up to date. The calls below therefore depend on their order.
  std::vector<gfx::WindowId> done;
  EXPECT_EQ(brand::windows_to_give(done, {1}), std::vector<gfx::WindowId>{1});
  EXPECT_TRUE(brand::windows_to_give(done, {1}).empty());
  EXPECT_EQ(brand::windows_to_give(done, {1, 5}), std::vector<gfx::WindowId>{5}) << "the output window, once open";
  EXPECT_TRUE(brand::windows_to_give(done, {1, 5}).empty());
  EXPECT_TRUE(brand::windows_to_give(done, {1}).empty());
  EXPECT_EQ(done, std::vector<gfx::WindowId>{1}) << "a closed window leaves the list";
  // Window 5 was dropped from the list when the call before saw only window 1, so the same number
  // counts as new when it opens again and gets the icon a second time.
  EXPECT_EQ(brand::windows_to_give(done, {1, 5}), std::vector<gfx::WindowId>{5});
}

TEST(WindowWatch, OnlyTheKeyMenuWithoutSpaceIsSwallowed) {
  struct Row {
    std::uint32_t msg;
    std::uintptr_t wparam;
    std::intptr_t lparam;
    bool swallowed;
  };
  // Each refused row changes one thing from a swallowed one: the letter, the command or the
  // message. The third row keeps its command once the low four bits are cleared: 0xF103 & 0xFFF0
  // is 0xF100.
  const Row rows[] = {
      {0x0112, 0xF100, 0, true},      // Alt alone, F10
      {0x0112, 0xF100, 'f', true},    // Alt with a letter
      {0x0112, 0xF103, 0, true},      // low four bits ignored
      {0x0112, 0xF100, 0x20, false},  // Alt+Space opens the system menu
      {0x0112, 0xF060, 0, false},     // SC_CLOSE
      {0x0100, 0xF100, 0, false},     // another message
  };
  for (const Row& r : rows) EXPECT_EQ(fenetre::swallows(r.msg, r.wparam, r.lparam), r.swallowed) << std::hex << r.wparam;
}

}  // namespace

namespace {

// What main relies on when the loop returns: dropping the application drops
// its resources newest first (the renderer before the display it draws on).
template <int N>
struct Dropped {
  // Where the drop is recorded; null in a default-made or moved-from object, which then records
  // nothing.
  std::vector<int>* order = nullptr;
  Dropped() = default;
  explicit Dropped(std::vector<int>* o) : order(o) {}
  // Takes the pointer away from the source. Otherwise the temporary handed to insert_resource
  // would record its own end too, and the list would hold numbers from before the application was
  // dropped.
  Dropped(Dropped&& o) noexcept : order(std::exchange(o.order, nullptr)) {}
  // With a move constructor declared and no copy one, the type cannot be copied either, so a
  // single object holds the pointer at a time.
  Dropped& operator=(Dropped&&) = delete;
  ~Dropped() {
    if (order) order->push_back(N);
  }
};

TEST(Compose, TheApplicationDropsItsResourcesNewestFirst) {
  // Declared outside the block because the destructors of the resources write into it while the
  // application goes; it must outlive the application.
  std::vector<int> order;
  {
    ecs::App app;
    // The number makes three distinct types. Resources are looked up by type, so three values of
    // one type could not stand side by side.
    app.world().insert_resource(Dropped<1>(&order));
    app.world().insert_resource(Dropped<2>(&order));
    app.world().insert_resource(Dropped<3>(&order));
  }
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

}  // namespace

namespace {

// The icon system on real windows, with and without "icone.png".
TEST(Brand, WindowIconWithAndWithoutTheFile) {
  // Both rounds expect the same silence: a missing icon file is an accepted case, not something to
  // log.
  for (const bool present : {true, false}) {
    testing_support::TempDir root;
    fs::create_directories(root / "assets" / "branding");
    if (present) {
      gfx::Image img(16, 16);
      // The 16 by 16 picture has 1024 bytes, so the value wraps at 256 and the pattern repeats
      // four times.
      for (std::size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = static_cast<std::uint8_t>(i);
      ASSERT_TRUE(gfx::write_png(root / "assets" / "branding" / "icone.png", img).ok());
    }
    // Set before any frame runs, so the icon system looks in this round's own folder.
    testing_main::EnvVar env("KELVARO_ASSET_ROOT", root.path().c_str());
    ecs::App app;
    gfx::WindowPlugin w;
    w.primary.width = w.primary.height = 32;
    w.primary.hidden = true;
    app.add_plugin(w);
    // Listening at trace level from here on, after the window plugin was added: a single line of
    // any level from the frames below fails the test.
    testing_support::LogCapture log(spdlog::level::trace);
    app.add_systems(ecs::Schedule::Update, ecs::system(brand::kWindowIconName, brand::window_icon));
    ASSERT_FALSE(gfx::run_frame(app));
    gfx::WindowDesc d;
    d.width = d.height = 16;
    d.hidden = true;
    // Opened after a frame has passed, so the icon system meets a window it has not handled while
    // the main one is already done. The two frames that follow cover the giving and then the frame
    // with nothing left to give.
    ASSERT_TRUE(app.world().res_mut<gfx::Display>()->open_window(d).ok());
    ASSERT_FALSE(gfx::run_frame(app));
    ASSERT_FALSE(gfx::run_frame(app));
    // The streamed message is evaluated only on a failure, when there is at least one line, so
    // front() is not called on an empty list.
    EXPECT_TRUE(log.lines().empty()) << "present: " << present << ", " << log.lines().front();
  }
}

}  // namespace

namespace {

// The composed application: a scene pasted by a menu command, then Ctrl+Z
// and Ctrl+Y typed on the main window.
TEST(Compose, CtrlZUndoesASceneAddedByACommandWithItsNoticeAndCtrlYBringsItBack) {
  Composed c;
  c.app.world().res_mut<live::Live>()->frame_cap = 0;
  const gfx::WindowId main = c.app.world().res<gfx::Display>()->main_window();
  // A few frames let the start-up finish before the scene count is touched.
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(gfx::run_frame(c.app));
  auto scenes = [&] { return c.app.world().res<project::Project>()->scenes.size(); };
  auto& ui_state = *c.app.world().res_mut<ui::UiState>();
  project::SceneDef copied;
  copied.id = "s1";
  copied.name = "Lune";
  ui_state.scene_clipboard = copied;
  // Queued like a menu choice; the next frame carries it out, pasting what the clipboard holds.
  ui_state.actions.push_back(ui::Action::of(ui::Action::PasteScene));
  // Pushes a press and a release on SDL's queue, where they wait for the next frame. The events
  // carry the main window's id, as typed keys would. SDL_PushEvent gives 1 when the event was
  // queued. A failed ASSERT here leaves the lambda, not the test.
  auto key = [&](SDL_Keycode k, std::uint16_t mods) {
    for (std::uint32_t type : {std::uint32_t{SDL_KEYDOWN}, std::uint32_t{SDL_KEYUP}}) {
      SDL_Event e{};
      e.type = type;
      e.key.windowID = main;
      e.key.keysym.sym = k;
      e.key.keysym.mod = mods;
      ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
  };
  ASSERT_FALSE(gfx::run_frame(c.app));
  // The count with the pasted scene in it: undo must bring it to one less, redo back to this.
  const std::size_t with = scenes();
  ASSERT_GE(with, 1u);
  // Read from the project rather than assumed to be "Lune", so the check of the notice does not
  // depend on how a pasted scene is named.
  const std::string name = c.app.world().res<project::Project>()->scenes.back().name;
  // A plain key and six frames pass between the paste and Ctrl+Z, so the undo has to reach back to
  // the paste and not just to the previous frame.
  key(SDLK_a, KMOD_NONE);
  for (int i = 0; i < 6; ++i) ASSERT_FALSE(gfx::run_frame(c.app));
  key(SDLK_z, KMOD_CTRL);
  ASSERT_FALSE(gfx::run_frame(c.app));
  EXPECT_EQ(scenes(), with - 1);
  const std::optional<std::string> notice = c.app.world().res<ui::UiState>()->notice;
  ASSERT_TRUE(notice);
  // The start of the notice is compared in translation, then the scene's name is looked for
  // anywhere in it, so the words between them may change freely.
  EXPECT_TRUE(notice->starts_with(i18n::tr_args("Annulé : {quoi}", {{"quoi", ""}}))) << *notice;
  EXPECT_NE(notice->find(name), std::string::npos) << *notice;
  key(SDLK_y, KMOD_CTRL);
  ASSERT_FALSE(gfx::run_frame(c.app));
  EXPECT_EQ(scenes(), with);
}

}  // namespace

namespace {

// The composed application: a project saved, zipped, chosen through a
// scripted "Ouvrir un projet partagé (.zip)…" dialog, unpacked on a worker
// while the frames go on, then opened from the projects folder.
TEST(Compose, ASharedZipChosenInTheDialogIsUnpackedWhileFramesRunAndOpened) {
  testing_support::TempDir tmp;
  project::Project shared = project::new_project("Tournée");
  shared.path = tmp / "src" / "Tournée" / "Tournée.kelvaro";
  project::SceneDef s;
  s.id = "s1";
  s.name = "Lune";
  shared.scenes = {s};
  // The playlist refers to the scene by its id, so the two ids must agree.
  shared.playlists[0].scenes = {"s1"};
  // Written as a file only: a save would make it the recent project the start opens.
  fs::create_directories(shared.path.parent_path());
  std::ofstream(shared.path, std::ios::binary) << project::file_text(shared, shared.path);
  // A file big enough that unpacking it spans frames on most machines (outside
  // "medias", whose files no scene uses go to the bin when the project opens).
  {
    fs::create_directories(tmp / "src" / "Tournée" / "extras");
    // The inner block closes this stream before the archive is written; otherwise the last bytes
    // could still be in its buffer.
    std::ofstream big(tmp / "src" / "Tournée" / "extras" / "fond.bin", std::ios::binary);
    // One mebibyte, written 24 times: 25,165,824 bytes, the size checked as 24u << 20 once the
    // project is open.
    const std::string block(1 << 20, '\x5a');
    for (int i = 0; i < 24; ++i) big << block;
  }
  const fs::path zip = tmp / "Tournée partagée.zip";
  ASSERT_TRUE(platform::write_zip(zip, tmp / "src", "Tournée", {}).ok());
  // Stands in for the system's dialog and answers with the archive's path whatever is asked. The
  // path is captured by value, so the runner does not depend on this function's locals.
  ui::dialogues::set_dialog_runner([zip](const platform::FileDialogSpec&) {
    return core::Result<std::vector<std::string>>(std::vector<std::string>{zip.string()});
  });

  Composed c;
  c.app.world().res_mut<live::Live>()->frame_cap = 0;
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(gfx::run_frame(c.app));
  // The starting project has another name, so finding "Tournée" later can only come from the
  // import.
  ASSERT_NE(c.app.world().res<project::Project>()->name, "Tournée");
  c.app.world().res_mut<ui::UiState>()->actions.push_back(ui::Action::of(ui::Action::OpenSharedProject));
  int frames_while_unpacking = 0;
  // Each try runs one frame, so the frames advance while the worker unpacks. The import job is
  // looked at after the frame, which counts the frames that ended with the job still there.
  const bool opened = testing_support::eventually(
      [&] {
        if (gfx::run_frame(c.app)) return true;  // the program ended: checked below
        if (c.app.world().res<ui::UiState>()->import_job) ++frames_while_unpacking;
        return c.app.world().res<project::Project>()->name == "Tournée";
      },
      std::chrono::minutes(3));
  // Cleared before the assertion that may end the test, so that a failed import does not leave the
  // scripted answer to the tests that follow.
  ui::dialogues::set_dialog_runner({});
  ASSERT_TRUE(opened);
  const project::Project& now = *c.app.world().res<project::Project>();
  // Tells the two ways out of the loop apart: had the program ended early, the name would still be
  // the old one.
  ASSERT_EQ(now.name, "Tournée");
  // Two levels up because a project has its own folder: the projects folder, then the project's,
  // then its file.
  EXPECT_EQ(now.path.parent_path().parent_path(), chemins::projects_dir());
  ASSERT_EQ(now.scenes.size(), 1u);
  EXPECT_EQ(now.scenes[0].name, "Lune");
  EXPECT_EQ(fs::file_size(now.path.parent_path() / "extras" / "fond.bin"), 24u << 20);
  // Frames ran while the archive was unpacked, the job ended with the open.
  EXPECT_GE(frames_while_unpacking, 1);
  EXPECT_FALSE(c.app.world().res<ui::UiState>()->import_job.has_value());
  // No unpacking folder left in the projects folder.
  for (const auto& e : fs::directory_iterator(chemins::projects_dir()))
    EXPECT_FALSE(e.path().filename().string().starts_with(".ouverture-")) << e.path();
}

}  // namespace
