// Opening with recovery, the start-up choice, the autosave and the
// synchronisation with the live mode.
#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "chemins/chemins.h"
#include "dossier/fichier.h"
#include "live/live.h"
#include "project/config.h"
#include "project/notices.h"
#include "project/project_io.h"
#include "project/scene_ops.h"
#include "project/sources.h"
#include "project/style_ops.h"
#include "project/systems/open.h"
#include "project/systems/startup.h"
#include "project/systems/sync.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/state/ui_state.h"

using namespace project;
namespace fs = std::filesystem;
using testing_support::LogCapture;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// Tests damage this text by keeping only its first 30 to 50 bytes, which ends it inside the JSON,
// and compare files with it byte for byte.
const std::string kGood =
    R"({"version":3,"name":"Soir","scenes":[{"id":"s1","name":"G","source":{"type":"procedurale","nom":"galaxie"}}],)"
    R"("playlists":[{"id":"p1","name":"Principale","scenes":["s1"],"styles":[],"style":null}]})";

// Takes the waiting notices and leaves the list empty, so each call returns just what was told
// since the one before.
std::vector<std::string> drained() { return NOTICES.drain(); }

TEST(Open, RecoveryTable) {
  // NOTICES is shared by the tests of this program; a notice left by an earlier one would upset
  // the counts below.
  NOTICES.drain();
  TempDir t;
  const fs::path f = t / "Soir.kelvaro";
  // Truncated, good backup: recovered, the damaged file set aside.
  write_file(f, kGood.substr(0, 40));
  write_file(dossier::backup_path(f), kGood);
  LogCapture log;
  auto p = open(f);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name, "Soir");
  // The backup's text takes the place of the damaged file, and the backup itself stays as it was.
  EXPECT_EQ(read_file(f), kGood);
  EXPECT_EQ(read_file(dossier::backup_path(f)), kGood);
  std::size_t aside = 0;
  for (const auto& e : fs::directory_iterator(t.path()))
    if (e.path().filename().string().starts_with("Soir.kelvaro.illisible ")) {
      ++aside;
      // The damaged bytes are kept whole under the new name, so nothing the user had is lost by
      // the recovery.
      EXPECT_EQ(read_file(e.path()), kGood.substr(0, 40));
    }
  EXPECT_EQ(aside, 1u);
  auto n = drained();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_NE(n[0].find("était abîmé"), std::string::npos) << n[0];
  EXPECT_EQ(log.count_containing("projet illisible, mis de côté"), 1u);

  // Without a backup: told, untouched. Not UTF-8: the same path.
  for (const std::string& bad : {kGood.substr(0, 40), std::string("{\"name\":\"\xff\"}")}) {
    // Both passes write the same path, so the second bad text must be told again even though this
    // file was already reported.
    const fs::path g = t / "Sans.kelvaro";
    write_file(g, bad);
    EXPECT_FALSE(open(g));
    EXPECT_EQ(read_file(g), bad);
    n = drained();
    ASSERT_EQ(n.size(), 1u);
    EXPECT_NE(n[0].find("n'a pas de copie lisible"), std::string::npos) << n[0];
  }
  // Missing, a folder, a JSON array.
  fs::create_directories(t / "Dossier.kelvaro");
  // Valid JSON but not a project: it is refused like the others, with a single notice.
  write_file(t / "Liste.kelvaro", "[]");
  for (const char* name : {"Absent.kelvaro", "Dossier.kelvaro"}) {
    EXPECT_FALSE(open(t / name));
    n = drained();
    ASSERT_EQ(n.size(), 1u) << name;
    EXPECT_NE(n[0].find("ne peut pas être lu"), std::string::npos) << n[0];
  }
  EXPECT_FALSE(open(t / "Liste.kelvaro"));
  EXPECT_EQ(drained().size(), 1u);
}

// Files that must not open: each is told once and stays on the disk as it was.
TEST(Open, BadFilesAreToldOnceAndKept) {
  NOTICES.drain();
  TempDir t;
  struct Row {
    const char* name;
    std::string text;        // written as is
    std::uintmax_t size = 0;  // else a sparse file of that size
    const char* notice;
  };
  // A row with a size gets a file of that length, here 300 * 1048576 = 314572800 bytes; the others
  // get their text. In the last row 0xC3 opens a two-byte UTF-8 character that 0x28 cannot
  // continue.
  const std::vector<Row> rows = {
      {"Enorme.kelvaro", "", std::uintmax_t{300} << 20, "ne peut pas être lu"},
      {"Liste.kelvaro", "[]", 0, "n'a pas de copie lisible"},
      {"Octets.kelvaro", "{\"version\":3,\"name\":\"\xc3\x28\"}", 0, "n'a pas de copie lisible"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const fs::path f = t / r.name;
    if (r.size) {
      write_file(f, "");
      // Growing the file this way writes no content, and the check afterwards compares the size
      // alone rather than reading it all back.
      fs::resize_file(f, r.size);
    } else {
      write_file(f, r.text);
    }
    EXPECT_FALSE(open(f));
    const auto n = drained();
    ASSERT_EQ(n.size(), 1u);
    EXPECT_NE(n[0].find(r.notice), std::string::npos) << n[0];
    if (r.size) {
      EXPECT_EQ(fs::file_size(f), r.size);
    } else {
      EXPECT_EQ(read_file(f), r.text);
    }
  }
  for (const auto& e : fs::directory_iterator(t.path()))
    EXPECT_EQ(e.path().filename().string().find(".illisible"), std::string::npos) << e.path();
  // A newer version opens as it reads, with a warning, and is not rewritten.
  std::string future = kGood;
  // The 11 characters replaced are the quoted word, the colon and the digit 3.
  future.replace(future.find("\"version\":3"), 11, "\"version\":99");
  write_file(t / "Futur.kelvaro", future);
  LogCapture log;
  auto p = open(t / "Futur.kelvaro");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->version, 99u);
  // Left unmodified, so that merely opening the project gives the autosave no reason to rewrite a
  // format newer than its own.
  EXPECT_FALSE(p->modified);
  EXPECT_EQ(log.count_containing("version plus récente (99"), 1u);
  EXPECT_TRUE(drained().empty());
  EXPECT_EQ(read_file(t / "Futur.kelvaro"), future);
}

TEST(Open, OlderProjectsTakeTheirStylesFromTheLibrary) {
  NOTICES.drain();
  TempDir t;
  // The project text names st5 in a scene and st9 in its playlist but defines neither. Only st5
  // exists in the library, so it is brought in and st9 is logged.
  write_file(chemins::library_dir() / "styles" / "st5.json", R"({"id":"st5","name":"Nuit","effects":[]})");
  write_file(t / "Vieux.kelvaro",
             R"({"version":2,"name":"Vieux","scenes":[{"id":"s1","name":"G","style":"st5","source":{"type":"procedurale","nom":"galaxie"}}],)"
             R"("playlists":[{"id":"p1","name":"P","scenes":["s1"],"styles":["st9"],"style":null}]})");
  LogCapture log;
  auto p = open(t / "Vieux.kelvaro");
  ASSERT_TRUE(p);
  ASSERT_TRUE(find_style(p->styles, "st5"));
  EXPECT_EQ(find_style(p->styles, "st5")->name, "Nuit");
  EXPECT_EQ(p->version, 3u);
  // The upgrade counts as an unsaved change, which lets the autosave write it.
  EXPECT_TRUE(p->modified);
  EXPECT_EQ(log.count("style introuvable dans la bibliothèque : st9"), 1u);
}

TEST(SwitchTo, ShowInProgressAndFailures) {
  NOTICES.drain();
  TempDir t;
  Project cur = new_project("Cur");
  cur.path = t / "Cur" / "Cur.kelvaro";
  live::Live live;
  ui::UiState ui;
  ui.show_running = true;
  write_file(t / "Soir.kelvaro", kGood);
  // While the show runs, the request is accepted but only stored in the interface state: the
  // current project stays open and is not saved.
  EXPECT_TRUE(switch_to(cur, live, ui, t / "Soir.kelvaro"));
  EXPECT_EQ(ui.pending_project_action, ui::ProjectAction::open(t / "Soir.kelvaro"));
  ui.show_running = false;
  EXPECT_EQ(cur.name, "Cur");
  EXPECT_FALSE(fs::exists(cur.path));
  write_file(t / "notes.kelvaro", "pas un projet");
  EXPECT_FALSE(switch_to(cur, live, ui, t / "notes.kelvaro"));
  EXPECT_EQ(cur.name, "Cur");
  // A target that cannot be read stops the switch before the current project is written.
  EXPECT_FALSE(fs::exists(cur.path));
  drained();
  // A modified project whose save fails stays open.
  Project stuck = new_project("Bloque");
  write_file(t / "fichier", "x");
  // The parent of this path is an ordinary file, so no folder can be made there and the save has
  // to fail.
  stuck.path = t / "fichier" / "Bloque.kelvaro";
  EXPECT_FALSE(switch_to(stuck, live, ui, t / "Soir.kelvaro"));
  EXPECT_EQ(stuck.name, "Bloque");
  drained();
  // Both values are set to the opposite of what the switch must leave, so the checks below cannot
  // pass by accident.
  live.current = 0;
  live.restart = false;
  EXPECT_TRUE(switch_to(cur, live, ui, t / "Soir.kelvaro"));
  EXPECT_EQ(cur.name, "Soir");
  // The project being left was saved on the way out, at a path that did not exist until now.
  EXPECT_TRUE(fs::exists(t / "Cur" / "Cur.kelvaro"));
  EXPECT_FALSE(live.current);
  EXPECT_TRUE(live.restart);
  EXPECT_EQ(*Config::load().dernier_projet, (t / "Soir.kelvaro").string());
}

TEST(Startup, ArgumentsAndFirstProjects) {
  EXPECT_EQ(project_argument({"notes.txt", "a.kelvaro", "b.kelvaro"}), fs::path("a.kelvaro"));
  // The extension is compared with its case, and an argument list without a match gives nothing.
  EXPECT_EQ(project_argument({"x.KELVARO"}), std::nullopt);
  TempDir t;
  // Without a template: the first four kinds of the table in "p1".
  Project p = first_project("Premier", t / "absent.kelvaro");
  // Sources are collected in playlist order, so the comparison covers the order of the scenes as
  // well as their kinds.
  std::vector<std::string> sources;
  for (const std::string& id : active_playlist(p)->scenes)
    sources.push_back(source_key_text(find_scene(p.scenes, id)->source));
  EXPECT_EQ(active_playlist(p)->id, "p1");
  const auto& kinds = proc_kinds();
  std::vector<std::string> want;
  // The bound on the table's size keeps this expectation right if it ever holds fewer than four
  // kinds.
  for (std::size_t i = 0; i < kinds.size() && i < 4; ++i) want.push_back("proc:" + std::string(kinds[i].id));
  EXPECT_EQ(sources, want);
  // With the template: its scenes named after their sources, its paths beside it.
  write_file(t / "demarrage" / "projet.kelvaro",
             R"({"version":3,"name":"T","scenes":[{"id":"s1","name":"x","source":{"type":"procedurale","nom":"galaxie"}},)"
             R"({"id":"s2","name":"y","source":{"type":"video","fichier":"clip.mp4"}}],)"
             R"("playlists":[{"id":"p1","name":"Z","scenes":["s1","s2"],"styles":[],"style":null}]})");
  Project q = first_project("Premier", t / "demarrage" / "projet.kelvaro");
  EXPECT_EQ(q.name, "Premier");
  EXPECT_EQ(q.scenes[0].name, "Galaxie");
  EXPECT_EQ(q.playlists[0].name, "Principale");
  // The template names the clip relative to itself; the new project lives elsewhere, so the path
  // has to be made full.
  EXPECT_EQ(std::get<repr::Video>(q.scenes[1].source).fichier, dossier::slashes(t / "demarrage" / "clip.mp4"));
  // The path is that of an ordinary new project, so saving does not write over the template.
  EXPECT_EQ(q.path, new_project("Premier").path);
  EXPECT_TRUE(q.modified);
  // Names taken by folders that hold no project.
  fs::create_directories(chemins::projects_dir() / "Mon premier projet");
  // The bare name and the one numbered 2 are both taken, which leaves 3. An empty folder is enough
  // to reserve a name.
  fs::create_directories(chemins::projects_dir() / "Mon premier projet 2");
  EXPECT_EQ(first_project_name(), "Mon premier projet 3");
}

// The last project and the first of the projects folder both damaged
// beyond recovery: two notices, both files kept, then a new project.
TEST(Startup, TheLastAndTheFirstProjectsDamagedGiveTwoNoticesAndANewProject) {
  NOTICES.drain();
  const fs::path last = chemins::projects_dir() / "Abime" / "Abime.kelvaro";
  const fs::path first = chemins::projects_dir() / "0 Casse" / "0 Casse.kelvaro";
  write_file(last, kGood.substr(0, 30));
  write_file(first, kGood.substr(0, 50));
  // The configuration outlives the test, so the earlier value is kept and put back at the end.
  const std::optional<std::string> before = Config::load().dernier_projet;
  Config::update([&](Config& c) { c.dernier_projet = last.string(); });
  // The argument is not a project file, so the choice falls to the last project, then to the first
  // in the folder, then to a new one. The notices come in that order.
  Project p = choose_startup_project({"notes.txt"});
  const auto n = drained();
  ASSERT_EQ(n.size(), 2u);
  EXPECT_NE(n[0].find("« Abime »"), std::string::npos) << n[0];
  EXPECT_NE(n[1].find("« 0 Casse »"), std::string::npos) << n[1];
  EXPECT_EQ(read_file(last), kGood.substr(0, 30));
  EXPECT_EQ(read_file(first), kGood.substr(0, 50));
  // Only the start of the name is checked, because its number depends on the folders other tests
  // have left.
  EXPECT_TRUE(p.name.starts_with("Mon premier projet")) << p.name;
  EXPECT_TRUE(fs::exists(p.path));
  Config::update([&](Config& c) { c.dernier_projet = before; });
  // With an error code, a removal that fails does not throw out of the test.
  std::error_code ec;
  fs::remove_all(last.parent_path(), ec);
  fs::remove_all(first.parent_path(), ec);
  fs::remove_all(p.path.parent_path(), ec);
}

TEST(Autosave, FrameTable) {
  int writes = 0;
  // Stands for a successful save: it counts the call and clears the modified mark, without which
  // the autosave would write again after the next half second.
  auto save_fn = [&](Project& p) {
    ++writes;
    p.modified = false;
    return core::Status{};
  };
  Project p = new_project("A");
  float sum = 0.0f;
  // One change at 60 fps: one write once past half a second.
  int frame_saved = -1;
  // 120 frames make two seconds, time for several writes, yet only the first finds a modified
  // project.
  for (int f = 0; f < 120; ++f)
    if (autosave_frame(p, sum, 1.0f / 60.0f, save_fn) && frame_saved < 0) frame_saved = f;
  EXPECT_EQ(writes, 1);
  EXPECT_NEAR(frame_saved, 30, 1);  // half a second of 1/60 s frames, give or take rounding
  // Ten seconds of changes: about twenty writes.
  writes = 0;
  // The project is modified again before each frame. Rounding can make a write take 30 or 31
  // frames, and 600 frames hold 20 of the first or 19 of the second.
  for (int f = 0; f < 600; ++f) {
    p.modified = true;
    autosave_frame(p, sum, 1.0f / 60.0f, save_fn);
  }
  EXPECT_GE(writes, 19);
  EXPECT_LE(writes, 20);
  // A long frame saves at once.
  writes = 0;
  p.modified = true;
  sum = 0.0f;
  // With the sum back at zero, 0.7 s passes the half second in a single frame.
  EXPECT_TRUE(autosave_frame(p, sum, 0.7f, save_fn));
  EXPECT_EQ(writes, 1);
}

// The three sides that sync_frame keeps equal. On a new fixture the first call pushes the
// project's settings to the other two; later calls bring their changes back.
struct SyncFixture {
  Project p = new_project("S");
  live::Live live;
  analysis::Settings a;
};

TEST(Sync, SettingsArePushedClampedAndCopiedBack) {
  SyncFixture f;
  f.p.settings.caler_beat = true;
  f.p.settings.comparaison = 12.0f;
  // Cleared so that the mark seen after the call can only come from the corrected settings being
  // copied back into the project.
  f.p.modified = false;
  sync_frame(f.p, f.live, f.a);
  EXPECT_FALSE(f.live.caler_beat);
  EXPECT_FALSE(f.p.settings.caler_beat);
  EXPECT_EQ(f.live.comparaison, 8.0f);
  EXPECT_EQ(f.p.settings.comparaison, 8.0f);
  EXPECT_TRUE(f.p.modified);
  // Nothing differs: nothing changes.
  f.p.modified = false;
  const SyncChanges none = sync_frame(f.p, f.live, f.a);
  EXPECT_FALSE(none.live || none.analysis || none.project || f.p.modified);
  // A live change reaches the project; a non-finite one does not.
  f.live.fade = 2.0f;
  sync_frame(f.p, f.live, f.a);
  EXPECT_EQ(f.p.settings.fade, 2.0f);
  f.p.modified = false;
  // NaN differs even from itself, so a plain comparison would find a change on each frame. The
  // last good values, 8 and 1.2, are restored instead and the project stays unmodified.
  f.live.min_gap = std::numeric_limits<float>::quiet_NaN();
  f.a.sens = std::numeric_limits<float>::infinity();
  sync_frame(f.p, f.live, f.a);
  EXPECT_EQ(f.live.min_gap, 8.0f);
  EXPECT_EQ(f.a.sens, 1.2f);
  EXPECT_FALSE(f.p.modified);
  EXPECT_FALSE(sync_frame(f.p, f.live, f.a).project);
}

TEST(Sync, StyleRequests) {
  SyncFixture f;
  sync_frame(f.p, f.live, f.a);  // the push
  const std::string a = create_style_in_playlist(f.p, "A", {});
  const std::string b = create_style_in_playlist(f.p, "B", {});
  f.p.settings.effets_ordre = Ordre::Ordre;
  f.live.fx_order = 0;
  std::vector<std::optional<std::string>> seen;
  // Each request moves one step, so the mark is raised again before each call. Three steps over
  // two styles give a, b and back to a.
  for (int i = 0; i < 3; ++i) {
    f.live.fx_change = true;
    sync_frame(f.p, f.live, f.a);
    seen.push_back(active_playlist(f.p)->style);
  }
  EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{a, b, a}));
  // Set on both sides, so that neither value is copied over the other. Having no style then
  // becomes one more step after the last: from a it goes to b, none, a.
  f.live.fx_none = true;
  f.p.settings.effets_aucun = true;
  seen.clear();
  for (int i = 0; i < 3; ++i) {
    f.live.fx_change = true;
    sync_frame(f.p, f.live, f.a);
    seen.push_back(active_playlist(f.p)->style);
  }
  EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{b, std::nullopt, a}));
  // One style: only the timer restarts.
  playlist_remove_style(f.p, b);
  f.live.fx_none = false;
  f.p.settings.effets_aucun = false;
  f.live.since_fx = 5.0f;
  f.live.fx_change_manual = true;
  sync_frame(f.p, f.live, f.a);
  // The timer restarts from 5 to 0 although there is no other style to move to.
  EXPECT_EQ(f.live.since_fx, 0.0f);
  EXPECT_EQ(active_playlist(f.p)->style, a);
  // The live mode's requested style.
  f.live.style_now = live::StyleChoice{};
  sync_frame(f.p, f.live, f.a);
  // The request held an empty choice, which asks for no style and is not the same as having no
  // request. It is cleared once applied.
  EXPECT_FALSE(active_playlist(f.p)->style);
  EXPECT_FALSE(f.live.style_now);
}

TEST(Sync, SceneListAndStartRequest) {
  SyncFixture f;
  const std::string s = add_scene(f.p, "proc:galaxie");
  // The scene belongs to the project but not yet to the playlist, so this first call leaves the
  // live list empty and the next one sees it fill.
  sync_frame(f.p, f.live, f.a);
  f.live.restart = false;
  active_playlist(f.p)->scenes.push_back(s);
  sync_frame(f.p, f.live, f.a);
  EXPECT_EQ(f.live.scenes, (std::vector<std::string>{"scene:" + s}));
  EXPECT_TRUE(f.live.restart);  // filled
  f.live.restart = false;
  // The same state a second time must not report a change, or the live mode would be disturbed on
  // each frame.
  EXPECT_FALSE(sync_frame(f.p, f.live, f.a).live);
  active_playlist(f.p)->scenes.clear();
  sync_frame(f.p, f.live, f.a);
  EXPECT_TRUE(f.live.scenes.empty());
  EXPECT_TRUE(f.live.restart);  // emptied
  EXPECT_EQ(f.live.playlist, std::optional<std::string>("p1"));
}

// Frames where nothing changed are answered from the last comparison; any
// change of the scenes, the playlist or the live list is still seen.
TEST(Sync, UnchangedFramesStillSeeEveryLaterChange) {
  SyncFixture f;
  const std::string a = add_scene(f.p, "proc:galaxie");
  const std::string b = add_scene(f.p, "proc:relief");
  active_playlist(f.p)->scenes = {a, b};
  // Takes the ids by value and returns them in the form the live list uses, with the prefix added.
  const auto listed = [&](std::vector<std::string> ids) {
    for (auto& id : ids) id = "scene:" + id;
    return ids;
  };
  sync_frame(f.p, f.live, f.a);
  EXPECT_FALSE(sync_frame(f.p, f.live, f.a).live);
  // A scene gone from the project but still listed.
  f.p.scenes.erase(f.p.scenes.begin());
  // The playlist still names both scenes, but an id with no scene behind it is left out of the
  // live list.
  EXPECT_TRUE(sync_frame(f.p, f.live, f.a).live);
  EXPECT_EQ(f.live.scenes, listed({b}));
  EXPECT_FALSE(sync_frame(f.p, f.live, f.a).live);
  // A scene id changed in place.
  f.p.scenes[0].id = "s9";
  // The playlist entry follows the renamed scene; with the old id it would be dropped like the
  // erased scene above.
  active_playlist(f.p)->scenes = {"s9"};
  EXPECT_TRUE(sync_frame(f.p, f.live, f.a).live);
  EXPECT_EQ(f.live.scenes, listed({"s9"}));
  EXPECT_FALSE(sync_frame(f.p, f.live, f.a).live);
  // The playlist reordered, then the live list changed from elsewhere.
  const std::string c = add_scene(f.p, "proc:tunnel");
  // The newest scene is put first, so the live list must follow the playlist's order and not the
  // order of creation.
  active_playlist(f.p)->scenes = {c, "s9"};
  EXPECT_TRUE(sync_frame(f.p, f.live, f.a).live);
  EXPECT_EQ(f.live.scenes, listed({c, "s9"}));
  f.live.scenes = listed({"s9"});
  // The project did not change here, only the live list, so a comparison of the project alone
  // would miss it. The playlist wins and the lost scene returns.
  EXPECT_TRUE(sync_frame(f.p, f.live, f.a).live);
  EXPECT_EQ(f.live.scenes, listed({c, "s9"}));
  EXPECT_FALSE(sync_frame(f.p, f.live, f.a).live);
}

}  // namespace
