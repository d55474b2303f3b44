// End to end in the composed application: the history driven once a frame
// by a system standing where the main window will call it, frames at 60 fps
// on a stepped clock, the project written by the real autosave.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

#include "cadence/cadence.h"
#include "ecs/app.h"
#include "historique/frame.h"
#include "live/live.h"
#include "main/startup/compose.h"
#include "platform/audio/fake.h"
#include "platform/midi/fake.h"
#include "project/project.h"
#include "project/scene_ops.h"
#include "project/systems/sync.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "midi/input.h"
#include "ui/state/ui_state.h"

namespace {

namespace fs = std::filesystem;

// Shared by the test body and the history system: the test raises a flag, the system takes it at
// its next frame and leaves the result in last.
struct Requests {
  bool input = false;
  bool undo = false;
  bool redo = false;
  historique::FrameResult last;
};

// Gives an empty string when the file cannot be opened, so a search in it simply finds nothing.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(UndoEndToEnd, AnAddedSceneIsUndoneAndRedoneInTheAutosavedFile) {
  testing_support::TempDir dir;
  ecs::App app;
  startup::ComposeOptions o;
  o.window.width = 64;
  o.window.height = 48;
  o.window.hidden = true;
  o.audio_backend = std::make_shared<platform::audio::FakeBackend>();
  o.midi_backend = std::make_shared<platform::midi::FakeBackend>();
  (void)startup::compose(app, o);
  app.world().res_mut<live::Live>()->frame_cap = 0;  // no sleeping in the test
  double now = 0.0;
  // The app reads now through a reference, so its time moves only when frames() adds to it, and
  // frame lengths do not hang on the speed of the machine.
  app.set_clock([&] { return now; });

  project::Project p = project::new_project("Annulation");
  p.path = dir / "Annulation" / "Annulation.kelvaro";
  // Copied before p is moved into the world, as the path is needed afterwards to read the file.
  const fs::path file = p.path;
  app.world().insert_resource(std::move(p));

  auto req = std::make_shared<Requests>();
  // Placed before the autosave so that a project changed by undo or redo in this frame is what the
  // autosave sees in the same frame.
  app.add_systems(ecs::Schedule::Update,
                  ecs::system("test::history",
                              [req](ecs::SystemContext& ctx) {
                                auto ui = ctx.res_mut<ui::UiState>();
                                auto project = ctx.res_mut<project::Project>();
                                if (!ui || !project) return;
                                historique::FrameInput in;
                                in.dt = ctx.time().delta();
                                // An undo or redo request is itself an act of the user, so it
                                // counts as input as well.
                                in.user_input = req->input || req->undo || req->redo;
                                in.undo = req->undo;
                                in.redo = req->redo;
                                // Each request serves one frame. Left set, a single undo would be
                                // asked for again in all sixty frames of frames(60).
                                req->input = req->undo = req->redo = false;
                                req->last = historique::run_frame(ui->history, *project, in);
                              })
                      .before(project::kAutosave));

  auto frames = [&](int n) {
    // Sixty rounds make one second of the app's time, whatever the real time spent.
    for (int i = 0; i < n; ++i) {
      now += 1.0 / 60.0;
      app.update();
    }
  };
  // Looks the project up anew at each call instead of keeping a reference across frames.
  auto project_res = [&]() -> project::Project& { return *app.world().res_mut<project::Project>(); };
  // The quotes are part of the search, so the name has to stand in the file as a complete JSON
  // string.
  auto scenes_in_file = [&] { return read(file).find("\"Nuit étoilée\"") != std::string::npos; };

  frames(60);  // the baseline and the first save
  ASSERT_TRUE(fs::exists(file));
  ASSERT_FALSE(scenes_in_file());

  // The scene is added and renamed before another frame runs, so the history sees both at once and
  // makes one step of them.
  const std::string id = project::add_scene(project_res(), "proc:galaxie");
  for (auto& s : project_res().scenes)
    if (s.id == id) s.name = "Nuit étoilée";
  req->input = true;
  frames(60);
  const auto& history = app.world().res<ui::UiState>()->history;
  ASSERT_EQ(history.undo.size(), 1u);
  EXPECT_TRUE(scenes_in_file());

  req->undo = true;
  // A single frame, because last is overwritten by the next one and the status of the undo would
  // be lost.
  frames(1);
  EXPECT_EQ(req->last.status, "Annulé : ajout de la scène « Nuit étoilée »");
  // The undo has already happened; these frames give the autosave the time to write it.
  frames(60);
  EXPECT_FALSE(scenes_in_file());
  EXPECT_TRUE(history.undo.empty());
  // The undone step has moved from undo to redo, which is what the redo below relies on.
  EXPECT_EQ(history.redo.size(), 1u);

  req->redo = true;
  frames(60);
  EXPECT_TRUE(scenes_in_file());
  EXPECT_EQ(history.undo.size(), 1u);
}

// A controller's value written by midi::update reaches the project and the
// autosave, and the history takes it as the new baseline, not as a step.
TEST(UndoEndToEnd, ValuesWrittenByAControllerAreNeverUndoSteps) {
  testing_support::TempDir dir;
  ecs::App app;
  startup::ComposeOptions o;
  o.window.width = 64;
  o.window.height = 48;
  o.window.hidden = true;
  o.audio_backend = std::make_shared<platform::audio::FakeBackend>();
  // Kept under its own type as well, since the test needs set_inputs, open_inputs and send after
  // the options have taken the pointer.
  auto fake = std::make_shared<platform::midi::FakeBackend>();
  fake->set_inputs({"Faders"});
  o.midi_backend = fake;
  (void)startup::compose(app, o);
  app.world().res_mut<live::Live>()->frame_cap = 0;  // no sleeping in the test
  double now = 0.0;
  app.set_clock([&] { return now; });
  project::Project p = project::new_project("Controleur");
  p.path = dir / "Controleur" / "Controleur.kelvaro";
  const std::string id = project::add_scene(p, "proc:galaxie");
  project::Assoc fader;
  // Channel 1, controller 7. It answers the bytes sent below, where 0xB0 is a control change on
  // the first MIDI channel, which is numbered 0 on the wire.
  fader.ctl = project::ctl::Cc{1, 7, ""};
  fader.chemin = "scene/" + id + "/look/vitesse";
  p.midi = {fader};
  app.world().insert_resource(std::move(p));
  // Runs after midi::update, so the flag tells of the values written in this very frame, and
  // before the autosave.
  app.add_systems(ecs::Schedule::Update,
                  ecs::system("test::history",
                              [](ecs::SystemContext& ctx) {
                                auto ui = ctx.res_mut<ui::UiState>();
                                auto project = ctx.res_mut<project::Project>();
                                auto midi = ctx.res_mut<midi::Midi>();
                                if (!ui || !project || !midi) return;
                                historique::FrameInput in;
                                in.dt = ctx.time().delta();
                                // Reads the flag and clears it in one go. If it stayed true, later
                                // frames would report controller writes that never took place.
                                in.controllers_wrote = std::exchange(midi->changed, false);
                                (void)historique::run_frame(ui->history, *project, in);
                              })
                      .after("midi::update")
                      .before(project::kAutosave));
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      now += 1.0 / 60.0;
      app.update();
    }
  };
  frames(2);
  // The message is sent only once the fake reports its one input open, which is waited for and not
  // taken for granted after two frames.
  ASSERT_TRUE(testing_support::eventually([&] { return fake->open_inputs().size() == 1; }));
  ASSERT_TRUE(fake->send("Faders", {0xB0, 7, 127}));
  // One and a half seconds of app time, enough for a step to have shown up if the history had
  // taken the value for an edit.
  frames(90);
  const auto& proj = *app.world().res<project::Project>();
  // 127 is the highest value of a MIDI data byte and brings the speed to 3.0. This also proves the
  // value arrived, without which an empty undo list would mean nothing.
  EXPECT_FLOAT_EQ(proj.scenes.back().look.speed, 3.0f);
  EXPECT_TRUE(app.world().res<ui::UiState>()->history.undo.empty());
}

}  // namespace
