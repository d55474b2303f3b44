// "Partager le projet…" through the main window with a scripted file dialog:
// the outside files confirmed, gathered, the project saved and zipped, and
// the archive unpacked elsewhere gives a project whose files are all there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dossier/chemin.h"
#include "dossier/commande.h"
#include "project/project_io.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "ui/dialogues/file_dialog.h"
#include "ui/state/action.h"
#include "window.h"

namespace {

namespace fs = std::filesystem;
using testing_support::eventually;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;
using ui_mod_testing::click_settled;
using ui_mod_testing::Window;

// Runs the whole sharing of a project through the window, with a scripted answer in place of the
// file dialog. The share action leads to a plan of the outside files; a click on "Copier" starts
// the gathering, and the zip follows. The work spans several frames, so the test draws frames
// until the state it waits for appears. The dialog runner is shared by the whole program, so the
// guard must live until the share has ended, and its destructor removes the answer.
struct ScriptedDialog {
  explicit ScriptedDialog(std::vector<std::string> answer) {
    ui::dialogues::set_dialog_runner([answer](const platform::FileDialogSpec&) {
      return core::Result<std::vector<std::string>>(answer);
    });
  }
  ~ScriptedDialog() { ui::dialogues::set_dialog_runner({}); }
};

TEST(Share, TwoOutsideFilesAreGatheredZippedAndTheArchiveOpensWhole) {
  TempDir tmp;
  write_file(tmp / "ailleurs" / "clip.mp4", "vidéo");
  write_file(tmp / "ailleurs" / "robot.glb", "glb");
  // No scene names this file. It lies beside robot.glb and has to be gathered along with it.
  write_file(tmp / "ailleurs" / "robot.react.json", "{}");
  const fs::path zip = tmp / "envoi" / "Soir partagé.zip";
  fs::create_directories(zip.parent_path());
  ScriptedDialog dialog({zip.string()});

  Window w;
  project::Project& p = *w.h.app().world().res_mut<project::Project>();
  p.path = tmp / "Soir" / "Soir.kelvaro";
  p.name = "Soir";
  p.scenes[0].source = project::repr::Video{(tmp / "ailleurs" / "clip.mp4").string()};
  p.scenes[1].source = project::repr::Blender{(tmp / "ailleurs" / "robot.glb").string()};
  ASSERT_TRUE(project::save(p).ok());

  w.state().actions = {ui::Action::of(ui::Action::ShareProject)};
  ASSERT_TRUE(eventually([&] {
    w.frame();
    return w.state().gather_plan.has_value();
  }));
  // One more frame draws the confirmation, so that its button is there to be clicked.
  w.frame();
  click_settled(w.h, "Copier", [&] { w.frame(); });
  ASSERT_TRUE(eventually([&] {
    w.frame();
    return !w.state().gather_plan && !w.state().gather_job && !w.state().zip_job;
  }));
  EXPECT_EQ(w.state().notice, "Projet partagé : " + dossier::slashes(zip));

  const fs::path opened = tmp / "ouvert";
  ASSERT_TRUE(dossier::unzip(zip, opened).ok());
  auto again = project::load(opened / "Soir" / "Soir.kelvaro");
  ASSERT_TRUE(again);
  ASSERT_EQ(again->scenes.size(), 2u);
  const std::string video = std::get<project::repr::Video>(again->scenes[0].source).fichier;
  const std::string model = std::get<project::repr::Blender>(again->scenes[1].source).fichier;
  // The path must lie under the new folder: one still pointing at "ailleurs" would open here but
  // not on another machine.
  EXPECT_EQ(video, dossier::slashes(opened / "Soir" / "medias" / "clip.mp4"));
  EXPECT_EQ(read_file(video), "vidéo");
  EXPECT_EQ(read_file(model), "glb");
  EXPECT_EQ(read_file(opened / "Soir" / "medias" / "robot.react.json"), "{}");
}

}  // namespace
