// The files tool on temporary projects: planning, the confirmation, the
// gather thread and its answer, the share's zip, the busy pop-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dossier/commande.h"
#include "gfx/image.h"
#include "gui/painter.h"
#include "gui/testing.h"
#include "project/project.h"
#include "support/eventually.h"
#include "support/file_size_limit.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/fichiers/fichiers.h"
#include "ui/state/ui_state.h"

namespace {

namespace fs = std::filesystem;
namespace fi = ui::fichiers;
using gui::testing::Harness;
using testing_support::eventually;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Follows outside files from a project's references into its own folder and, for a share, into a
// zip. start_gather leaves a plan in the state when something has to be copied; otherwise it sets
// a notice or starts the zip at once. Drawing files_window shows the plan, starts the copy when
// Copier is clicked and takes in the finished job's answer, so scene paths and notices change only
// while frames are drawn. GatherFixture keeps the project and state between frames, GatherWindow
// drives the window, and the tests then compare paths, notice and files on disk.
TEST(Gather, SizeTexts) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {1610612736ull, "1,5 Go"}, {1073741823ull, "1024,0 Mo"}, {0, "0,0 Mo"}, {1073741824ull, "1,0 Go"},
      {1048576ull * 5 / 2, "2,5 Mo"}};
  // Sizes from 1073741824 bytes up are in Go, so 1610612736 gives 1,5 Go. One byte below the limit
  // stays in Mo and rounds up to 1024,0. The decimal sign is a comma.
  for (const auto& [bytes, want] : cases) EXPECT_EQ(fi::size_text(bytes), want) << bytes;
}

// A project in <tmp>/projet with scenes on the given files.
struct GatherFixture {
  // Must stay before folder, whose initial value is built from it; members are initialised in the
  // order of declaration.
  TempDir tmp;
  fs::path folder = tmp / "projet";
  project::Project p;
  ui::UiState state;
  explicit GatherFixture(const std::vector<std::string>& videos) {
    fs::create_directories(folder);
    p.path = folder / "concert.kelvaro";
    p.name = "concert";
    p.playlists.resize(1);
    int i = 0;
    for (const std::string& v : videos) {
      project::SceneDef s;
      s.id = "s" + std::to_string(++i);
      s.source = project::repr::Video{v};
      p.scenes.push_back(s);
      p.playlists[0].scenes.push_back(s.id);
    }
  }
  // Valid only for a scene that holds a video: std::get throws on any other source.
  std::string video(std::size_t i) const { return std::get<project::repr::Video>(p.scenes[i].source).fichier; }
};

TEST(Gather, PlansPresentOutsideFilesOnce) {
  TempDir out;
  write_file(out / "a.mp4", "aaaa");
  write_file(out / "b.mp4", "bbbbbb");
  fs::create_directories(out / "dossier");
  fs::create_symlink(out / "a.mp4", out / "lien.mp4");
  GatherFixture f({(out / "a.mp4").string(), (out / "a.mp4").string(), (out / "absent.mp4").string(),
             (out / "lien.mp4").string(), (out / "dossier").string(), (out / "b.mp4").string()});
  write_file(f.folder / "medias" / "dedans.mp4", "x");
  // Copied only to have a complete scene to alter; its source is replaced at once by a file
  // already inside the project.
  f.p.scenes.push_back(f.p.scenes[0]);
  f.p.scenes.back().source = project::repr::Video{(f.folder / "medias" / "dedans.mp4").string()};
  fi::start_gather(f.p, f.state, std::nullopt);
  ASSERT_TRUE(f.state.gather_plan);
  // a.mp4 is referenced twice but planned once. The absent file, the link to a.mp4, the folder and
  // the file inside the project add no entry, so the total is 4 + 6 = 10 bytes.
  EXPECT_EQ(f.state.gather_plan->files, (std::vector<std::string>{(out / "a.mp4").string(), (out / "b.mp4").string()}));
  EXPECT_EQ(f.state.gather_plan->total, 10u);
  EXPECT_FALSE(f.state.gather_plan->share);
  EXPECT_FALSE(f.state.notice);
}

TEST(Gather, EverythingInsideSaysSoOrZipsAtOnceAfterSaving) {
  GatherFixture f({});
  write_file(f.folder / "medias" / "a.mp4", "a");
  // The scene is set by hand because its path depends on the project folder, known only once the
  // fixture exists.
  f.p.scenes.resize(1);
  f.p.scenes[0].id = "s1";
  f.p.scenes[0].source = project::repr::Video{(f.folder / "medias" / "a.mp4").string()};
  fi::start_gather(f.p, f.state, std::nullopt);
  EXPECT_FALSE(f.state.gather_plan);
  EXPECT_EQ(f.state.notice, "Tous les fichiers sont déjà dans le projet.");

  // The fixture never writes the project file, so the flag going back to false and the file
  // appearing both show the save.
  f.p.modified = true;
  fi::start_gather(f.p, f.state, f.tmp / "partage.zip");
  EXPECT_FALSE(f.state.gather_plan);
  EXPECT_FALSE(f.p.modified);  // saved before the zip
  EXPECT_TRUE(fs::exists(f.p.path));
  ASSERT_TRUE(f.state.zip_job);
  Harness h({640, 400});
  ASSERT_TRUE(h.ok());
  h.frame([&](gui::Ui& ui) { fi::files_window(ui, f.state, f.p); });
  // A zip this small may be finished by the first frame, so either the pop-up is there or the job
  // has already ended.
  EXPECT_TRUE(h.record().find("Création du .zip…") || !f.state.zip_job);
  ASSERT_TRUE(eventually([&] {
    h.frame([&](gui::Ui& ui) { fi::files_window(ui, f.state, f.p); });
    return !f.state.zip_job;
  }));
  EXPECT_EQ(f.state.notice, "Projet partagé : " + (f.tmp / "partage.zip").string());
  EXPECT_TRUE(fs::is_regular_file(f.tmp / "partage.zip"));
}

// The files window drawn until `done`, clicking the labelled button first.
struct GatherWindow {
  Harness h{{800, 600}};
  bool changed = false;
  void frame(GatherFixture& f) {
    // Accumulated with or, because the frame that reports the change is followed by others that
    // may return false.
    h.frame([&](gui::Ui& ui) { changed |= fi::files_window(ui, f.state, f.p); });
  }
  void click(GatherFixture& f, const std::string& label) {
    for (int i = 0; i < 3; ++i) frame(f);
    const gui::WidgetRecord* b = h.record().find(label);
    ASSERT_TRUE(b) << label;
    // Copied before the next frame rebuilds the record that b points into.
    const gui::Rect r = b->rect;
    h.move(r.cx(), r.cy());
    frame(f);
    h.press();
    frame(f);
    h.release();
    frame(f);
  }
  // Returns true at once when no job is running, so the action that starts one has to come first.
  // For a share the wait covers both the copy and the zip; a frame with neither job ends it.
  bool until_idle(GatherFixture& f) {
    return eventually([&] {
      frame(f);
      return !f.state.gather_job && !f.state.zip_job;
    });
  }
};

TEST(Gather, TwoScenesOnOneFileAreCopiedOnceAndBothRewritten) {
  TempDir out;
  write_file(out / "clip.mp4", "vidéo");
  GatherFixture f({(out / "clip.mp4").string(), (out / "clip.mp4").string()});
  fi::start_gather(f.p, f.state, std::nullopt);
  GatherWindow w;
  w.click(f, "Copier");
  ASSERT_TRUE(w.until_idle(f));
  // Both scenes must point at the one copy: without the merging, the second would need a file of
  // its own.
  const std::string copy = (f.folder / "medias" / "clip.mp4").string();
  EXPECT_EQ(f.video(0), copy);
  EXPECT_EQ(f.video(1), copy);
  EXPECT_EQ(read_file(copy), "vidéo");
  EXPECT_TRUE(f.p.modified);
  EXPECT_TRUE(w.changed);
  // The notice counts files copied, not scenes rewritten: 1 here for two scenes.
  EXPECT_EQ(f.state.notice, "Fichiers rassemblés : 1");
  EXPECT_TRUE(fs::exists(out / "clip.mp4"));  // copied, not moved
}

TEST(Gather, ModelsComeWithTheirSideCarAndAGltfWithItsFilesInAFolderOfItsOwn) {
  TempDir out;
  write_file(out / "robot.glb", "glb");
  write_file(out / "robot.react.json", "{}");
  // The uris are relative to the .gltf itself: danseur.bin lies beside it and tex/peau.png one
  // folder down, and the copy has to keep that layout for the model to find them.
  write_file(out / "m" / "danseur.gltf",
             R"({"buffers":[{"uri":"danseur.bin"}],"images":[{"uri":"tex/peau.png"},{"uri":"../../fuite.png"}]})");
  write_file(out / "m" / "danseur.bin", "bin");
  write_file(out / "m" / "tex" / "peau.png", "png");
  write_file(out / "fuite.png", "privé");
  GatherFixture f({});
  for (const fs::path& m : {out / "robot.glb", out / "m" / "danseur.gltf"}) {
    project::SceneDef s;
    s.id = "m" + std::to_string(f.p.scenes.size());
    s.source = project::repr::Blender{m.string()};
    f.p.scenes.push_back(s);
  }
  fi::start_gather(f.p, f.state, std::nullopt);
  GatherWindow w;
  w.click(f, "Copier");
  ASSERT_TRUE(w.until_idle(f));
  const fs::path medias = f.folder / "medias";
  // The .glb goes straight into medias, while the .gltf gets a folder named after it, so the files
  // it names cannot collide with those of another model.
  EXPECT_EQ(std::get<project::repr::Blender>(f.p.scenes[0].source).fichier, (medias / "robot.glb").string());
  EXPECT_EQ(std::get<project::repr::Blender>(f.p.scenes[1].source).fichier,
            (medias / "danseur" / "danseur.gltf").string());
  EXPECT_EQ(read_file(medias / "robot.react.json"), "{}");
  EXPECT_EQ(read_file(medias / "danseur" / "danseur.bin"), "bin");
  EXPECT_EQ(read_file(medias / "danseur" / "tex" / "peau.png"), "png");
  EXPECT_FALSE(fs::exists(medias / "fuite.png"));
  EXPECT_FALSE(fs::exists(f.folder / "fuite.png"));
  // Only the models count: 2, although their side files were copied as well.
  EXPECT_EQ(f.state.notice, "Fichiers rassemblés : 2");
}

TEST(Gather, TheConfirmationListsEveryFileAndEscapeDropsThePlan) {
  TempDir out;
  std::vector<std::string> files;
  for (int i = 0; i < 7; ++i) {
    // Seven files of 1024 bytes make 7168, about 0.007 Mo, which the question below shows as 0,0
    // Mo.
    write_file(out / ("f" + std::to_string(i) + ".mp4"), std::string(1024, 'x'));
    files.push_back((out / ("f" + std::to_string(i) + ".mp4")).string());
  }
  GatherFixture f(files);
  fi::start_gather(f.p, f.state, f.tmp / "partage.zip");
  GatherWindow w;
  for (int i = 0; i < 3; ++i) w.frame(f);
  EXPECT_TRUE(w.h.record().find("Copier 7 fichier(s) (0,0 Mo) dans le dossier du projet ?"));
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(w.h.record().find("f" + std::to_string(i) + ".mp4")) << i;
  EXPECT_TRUE(w.h.record().find("Puis le dossier du projet est mis dans un .zip."));
  if (const char* keep = std::getenv("KELVARO_GARDER_CAPTURES"))
    (void)gfx::write_png(fs::path(keep) / "rassembler-confirmation.png", w.h.picture());
  // The key is only noticed when the next frame is drawn; that frame drops the plan without
  // starting a job.
  w.h.key(SDLK_ESCAPE);
  w.frame(f);
  EXPECT_FALSE(f.state.gather_plan);
  EXPECT_FALSE(f.state.gather_job);
  // Drawn once more so that the record describes the window after the plan is gone.
  w.frame(f);
  EXPECT_FALSE(w.h.record().find("Copier"));
}

TEST(Gather, ANameTakenByOtherBytesGetsANumberTheSameBytesAreReused) {
  TempDir out;
  write_file(out / "a" / "clip.mp4", "autre");
  write_file(out / "b" / "clip.mp4", "pareil");
  GatherFixture f({(out / "a" / "clip.mp4").string(), (out / "b" / "clip.mp4").string()});
  write_file(f.folder / "medias" / "clip.mp4", "pareil");
  fi::start_gather(f.p, f.state, std::nullopt);
  GatherWindow w;
  w.click(f, "Copier");
  ASSERT_TRUE(w.until_idle(f));
  // medias/clip.mp4 already holds "pareil". The first source has other bytes and takes the next
  // free name, clip (2).mp4; the second has the same bytes and simply points at the existing file.
  EXPECT_EQ(f.video(0), (f.folder / "medias" / "clip (2).mp4").string());
  EXPECT_EQ(f.video(1), (f.folder / "medias" / "clip.mp4").string());
  EXPECT_EQ(read_file(f.folder / "medias" / "clip (2).mp4"), "autre");
}

TEST(Gather, AThirdFileGoneBeforeItsCopyStopsTheGatherAndChangesNoReference) {
  TempDir out;
  for (const char* n : {"a.mp4", "b.mp4", "c.mp4"}) write_file(out / n, n);
  GatherFixture f({(out / "a.mp4").string(), (out / "b.mp4").string(), (out / "c.mp4").string()});
  // Planned as a share, so that the absence of the zip at the end shows that a failed copy also
  // stops the sharing.
  fi::start_gather(f.p, f.state, f.tmp / "partage.zip");
  fs::remove(out / "c.mp4");  // planned, then gone
  GatherWindow w;
  w.click(f, "Copier");
  ASSERT_TRUE(w.until_idle(f));
  ASSERT_TRUE(f.state.notice);
  // rfind with position 0 tests for a prefix; the reason that follows comes from the system and is
  // not compared.
  EXPECT_EQ(f.state.notice->rfind("Rassemblement interrompu : " + (out / "c.mp4").string() + " : ", 0), 0u)
      << *f.state.notice;
  // The first two copies were finished before the third failed, and they stay. The scenes still
  // name the outside files, because references are rewritten only once the whole gather has
  // succeeded.
  EXPECT_TRUE(fs::exists(f.folder / "medias" / "a.mp4"));
  EXPECT_TRUE(fs::exists(f.folder / "medias" / "b.mp4"));
  EXPECT_EQ(f.video(0), (out / "a.mp4").string());
  EXPECT_FALSE(w.changed);
  EXPECT_FALSE(fs::exists(f.tmp / "partage.zip"));
}

TEST(Gather, ACopyCutShortHalfWayStopsTheGatherWithNothingUnderItsName) {
  TempDir out;
  write_file(out / "a.mp4", "a");
  write_file(out / "gros.mp4", std::string(256 * 1024, 'g'));
  write_file(out / "c.mp4", "c");
  TempDir project;
  // Begins as an error only because the variable needs a value before the block; the check on the
  // message below tells a real failure from this one.
  ui::GatherAnswer answer = core::err(std::string("pas lancé"));
  {
    // The limit of 64 KiB lets the 1-byte file through and stops the 256 KiB one part way. It
    // lasts only for this block, so the checks afterwards run without it.
    testing_support::FileSizeLimit limit(64 * 1024);  // a disk full part way through the second copy
    answer = fi::gather_files(project.path(), {(out / "a.mp4").string(), (out / "gros.mp4").string(),
                                               (out / "c.mp4").string()});
  }
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().rfind((out / "gros.mp4").string() + " : ", 0), 0u) << answer.error();
  // Lists all that is left in medias: c.mp4 is absent too, since nothing is copied after the
  // failure.
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(project / "medias")) left.insert(e.path().filename().string());
  EXPECT_EQ(left, std::set<std::string>{"a.mp4"});  // the copy before, whole; no part, no temporary
  EXPECT_EQ(read_file(project / "medias" / "a.mp4"), "a");
}

TEST(Gather, TheSharedZipHoldsTheGatheredFolderWithRelativePaths) {
  TempDir out;
  write_file(out / "clip.mp4", "vidéo");
  GatherFixture f({(out / "clip.mp4").string()});
  // Thumbnails at two depths, a backup and a temporary file: none of them may reach the zip. The
  // folder sous remains as an empty entry, because all it held was its vignettes folder.
  write_file(f.folder / "vignettes" / "s1.png", "png");
  write_file(f.folder / "sous" / "vignettes" / "x.png", "png");
  write_file(f.folder / "vieux.kelvaro.bak", "bak");
  write_file(f.folder / "moitie.tmp", "tmp");
  fi::start_gather(f.p, f.state, f.tmp / "partage");  // no ".zip": still a zip
  GatherWindow w;
  w.click(f, "Copier");
  ASSERT_TRUE(w.until_idle(f));
  ASSERT_EQ(f.state.notice, "Projet partagé : " + (f.tmp / "partage").string());
  const fs::path back = f.tmp / "ouvert";
  ASSERT_TRUE(dossier::unzip(f.tmp / "partage", back));
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(back)) names.insert(fs::relative(e.path(), back).string());
  EXPECT_EQ(names, (std::set<std::string>{"projet", "projet/concert.kelvaro", "projet/medias", "projet/medias/clip.mp4",
                                           "projet/sous"}));
  const std::string text = read_file(back / "projet" / "concert.kelvaro");
  // The project inside the zip names the clip relative to its own folder, and no trace of the
  // original location is left, so it can be opened from wherever it is unpacked.
  EXPECT_NE(text.find("medias/clip.mp4"), std::string::npos);
  EXPECT_EQ(text.find(out.path().string()), std::string::npos) << text;
}

TEST(Gather, AnUnwritableDestinationSaysSharingFailed) {
  GatherFixture f({});
  // With no scene there is nothing to copy, so the zip starts without a confirmation; it fails
  // because the folder absent does not exist.
  fi::start_gather(f.p, f.state, f.tmp / "absent" / "x.zip");
  GatherWindow w;
  ASSERT_TRUE(w.until_idle(f));
  ASSERT_TRUE(f.state.notice);
  EXPECT_EQ(f.state.notice->rfind("Partage impossible : ", 0), 0u) << *f.state.notice;
}

TEST(Gather, TheBusyPopUpSitsAtTheBottomCentreRaised24) {
  Harness h({800, 600});
  ASSERT_TRUE(h.ok());
  h.frames(3, [](gui::Ui& ui) { fi::busy_popup(ui, "Création du .zip…"); });
  const gui::WidgetRecord* b = h.record().find("Création du .zip…");
  ASSERT_TRUE(b);
  // Half of the width 800 is 400, and the bottom edge lies at 600 - 24 = 576; the tolerance of 1
  // allows for rounding to whole pixels.
  EXPECT_NEAR(b->rect.cx(), 400.0f, 1.0f);
  EXPECT_NEAR(b->rect.y1, 600.0f - 24.0f, 1.0f);
  // Black at 200 over the harness's black clear: a near-black fill.
  const std::uint8_t* p = h.picture().pixel(static_cast<std::uint32_t>(b->rect.x0 + 4), static_cast<std::uint32_t>(b->rect.cy()));
  EXPECT_LE(p[0], 2);
  // For the picture kept on request: over a grey ground, where the fill shows.
  if (const char* keep = std::getenv("KELVARO_GARDER_CAPTURES")) {
    h.frames(2, [](gui::Ui& ui) {
      ui.painter(gui::Layer::Background).rect_filled({0, 0, 800, 600}, gui::Colour(96, 96, 104));
      fi::busy_popup(ui, "Création du .zip…");
    });
    (void)gfx::write_png(fs::path(keep) / "occupe.png", h.picture());
  }
}

TEST(Gather, AnImageThatCannotBeCopiedKeepsItsPathWithAWarning) {
  TempDir tmp;
  fs::create_directories(tmp / "projet");
  write_file(tmp / "logo.png", "png");
  // On success the returned path is that of the copy in medias, which the caller is to store in
  // place of the original.
  EXPECT_EQ(fi::import_image(tmp / "projet", (tmp / "logo.png").string()),
            (tmp / "projet" / "medias" / "logo.png").string());
  // Started after the successful import, so the single warning counted below belongs to the failed
  // one.
  testing_support::LogCapture log;
  // On failure the given path comes back unchanged, so the reference still names the file the user
  // chose.
  EXPECT_EQ(fi::import_image(tmp / "projet", (tmp / "absent.png").string()), (tmp / "absent.png").string());
  EXPECT_EQ(log.count_containing("image non copiée dans le projet"), 1u);
}

}  // namespace
