// The missing-files window's catalogue recovery against the loopback HTTPS
// service of the catalogue tests: the list comes from the service, the
// download button queues the items, the files arrive over the network and the
// next frame relinks the project; a service that fails its list disables the
// button; an item the service no longer lists leaves its pair pending.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/loopback.h"
#include "catalogue/sha256.h"
#include "dossier/chemin.h"
#include "gui/testing.h"
#include "project/project.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "ui/fichiers/fichiers.h"
#include "ui/fichiers/missing.h"
#include "ui/state/ui_state.h"

namespace {

namespace fs = std::filesystem;
namespace fi = ui::fichiers;
using catalogue_testing::Loopback;
using testing_support::eventually;
using testing_support::read_file;
using testing_support::write_file;

// Stages a project whose files are lost and recovers them through the window. offer and list write
// the service's answers as files in a folder of the loopback server, scene adds a reference tied
// to an item, and the test then fills state_.missing_files for the window to work from. Downloads
// advance through the catalogue's ticks and relinking happens in a drawn frame, so a test can look
// at each step apart. An item must be offered before it is listed, and the list fetched before the
// button is clicked.
class Recovery : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(net_.ok());
    // The loopback service is one shared instance, so each test gets a folder and URL prefix from
    // its own name; otherwise its answers and request counts would mix with another test's.
    prefix_ = std::string("recuperation-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    catalogue::Service s;
    s.api = net_.api(prefix_);
    s.ca_file = net_.ca();
    // The catalogue's data goes below the temporary folder, so each test starts with no downloads
    // from an earlier one.
    c_ = catalogue::Catalogue::load(catalogue::Places::below(tmp_ / "donnees"), std::move(s),
                                    tmp_ / "donnees" / "kelvaro.json");
    fs::create_directories(tmp_ / "projet" / "medias");
    p_.path = tmp_ / "projet" / "concert.kelvaro";
    write_file(p_.path, "{}");
    p_.serial = project::next_project_serial();
    state_.files_generation = p_.serial;  // the upkeep is not what these tests look at
  }

  // An item the service offers, its bytes served at /fichiers/.
  catalogue::Contenu offer(const std::string& id, const std::string& famille, const std::string& nom,
                           const std::string& bytes, const std::string& extension) {
    catalogue::Contenu c;
    c.id = id;
    c.famille = famille;
    c.nom = nom;
    c.publie_le = "2026-01-01T00:00:00Z";
    c.taille = bytes.size();
    // Size and hash come from the very bytes that are served, so the item's description and its
    // download agree.
    c.sha256 = catalogue::sha256_hex(bytes);
    const std::string url = net_.serve(prefix_ + "-" + id + "." + extension, bytes);
    // The answer to a download request is only a URL, kept in a file per item:
    // telecharger-clip-01.json for the path /catalogue/clip-01/telecharger.
    write_file(net_.folder(prefix_) / ("telecharger-" + id + ".json"), R"({"url":")" + url + R"("})");
    return c;
  }
  // The service's list, fetched by the catalogue's own ticks.
  void list(const std::vector<catalogue::Contenu>& items, const std::string& status = {}) {
    std::string body = R"({"contenus":[)";
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) body += ",";
      items[i].to_json(body);
    }
    write_file(net_.folder(prefix_) / "liste.json", body + "]}");
    // The status file makes the list request fail with that code. It is removed when no status is
    // given, so a failure set by an earlier call does not linger.
    if (!status.empty()) write_file(net_.folder(prefix_) / "liste.status", status);
    else fs::remove(net_.folder(prefix_) / "liste.status");
    // Clearing the planned time makes a fetch due now. The first tick has to start it before the
    // wait begins, or list_in_flight would still be false and the wait would end on the old list.
    c_.next_list.reset();
    c_.tick();
    ASSERT_TRUE(eventually([&] {
      c_.tick();
      return !c_.list_in_flight;
    }));
  }
  // Ids follow the number of scenes, s1 then s2. Any kind other than "video" becomes a Blender
  // source, and contenu ties the path to the catalogue item that can replace it.
  void scene(const std::string& kind, const std::string& path, const std::string& contenu) {
    project::SceneDef s;
    s.id = "s" + std::to_string(p_.scenes.size() + 1);
    if (kind == "video") s.source = project::repr::Video{path};
    else s.source = project::repr::Blender{path};
    s.contenu = contenu;
    p_.scenes.push_back(std::move(s));
  }
  void frame() {
    h_.frame([&](gui::Ui& ui) { (void)fi::files_window(ui, state_, p_, nullptr, &c_, &rebuilds_); });
  }
  // Three frames let the window settle before the label is looked up. Move, press and release then
  // get a frame each, since the window sees the pointer's state once per frame.
  void click(const std::string& label) {
    for (int i = 0; i < 3; ++i) frame();
    const gui::WidgetRecord* b = h_.record().find(label);
    ASSERT_TRUE(b) << label;
    h_.move(b->rect.cx(), b->rect.cy());
    frame();
    h_.press();
    frame();
    h_.release();
    frame();
  }
  // The catalogue's own ticks until its download queue is empty (no files
  // step meanwhile: the next frame finds every file at once).
  void downloaded() {
    // Both are checked: the queue for items that wait, current for the one under way.
    ASSERT_TRUE(eventually([&] {
      c_.tick();
      return c_.queue.empty() && !c_.current;
    }));
  }

  Loopback& net_ = Loopback::get();
  // Declared before c_, hence destroyed after it: the folders outlive the catalogue that uses
  // them.
  testing_support::TempDir tmp_;
  std::string prefix_;
  catalogue::Catalogue c_;
  project::Project p_;
  ui::UiState state_;
  midi::Rebuilds rebuilds_;
  gui::testing::Harness h_{{1000, 800}};
};

TEST_F(Recovery, DownloadedItemsRelinkTheProjectOnTheNextFrame) {
  const std::string clip_bytes = "vidéo des vagues", model_bytes = "glTF binaire";
  const catalogue::Contenu clip = offer("clip-01", "video", "Vagues", clip_bytes, "mp4");
  const catalogue::Contenu robot = offer("robot-02", "3d", "Robot", model_bytes, "glb");
  list({clip, robot});
  ASSERT_EQ(c_.items.size(), 2u);
  const std::string lost_clip = (tmp_ / "autre-pc" / "vagues.mp4").string();
  const std::string lost_model = (tmp_ / "autre-pc" / "robot.glb").string();
  scene("video", lost_clip, "clip-01");
  scene("3d", lost_model, "robot-02");
  // Nothing is ever written under autre-pc, so both referenced paths are missing.
  state_.missing_files = dossier::missing_files(project::referenced_paths(p_));

  click("Télécharger depuis le catalogue");
  downloaded();
  frame();

  EXPECT_TRUE(state_.redownloads.empty());
  const std::string clip_now = std::get<project::repr::Video>(p_.scenes[0].source).fichier;
  // The video is used where the catalogue stored it, whereas the model is copied into the
  // project's medias folder and named after its item: robot-02.glb, not robot.glb.
  EXPECT_EQ(clip_now, *catalogue::local_file(c_.places, clip));
  EXPECT_EQ(read_file(clip_now), clip_bytes);
  const fs::path model_now = std::get<project::repr::Blender>(p_.scenes[1].source).fichier;
  EXPECT_EQ(model_now, tmp_ / "projet" / "medias" / "robot-02.glb");
  EXPECT_EQ(read_file(model_now), model_bytes);
  EXPECT_EQ(rebuilds_, (midi::Rebuilds{{"s1", 0.0f}, {"s2", 0.0f}}));
  EXPECT_EQ(state_.notice, "Contenus du catalogue retrouvés : 2");
  // The window stays, now saying nothing is missing.
  ASSERT_TRUE(state_.missing_files);
  EXPECT_TRUE(state_.missing_files->empty());
  frame();
  EXPECT_TRUE(h_.record().find("Aucun fichier ne manque."));
  // A single request shows that the frames drawn after the click did not ask for the same item
  // again.
  EXPECT_EQ(net_.requests("/" + prefix_ + "/api/v1/catalogue/clip-01/telecharger").size(), 1u);
}

TEST_F(Recovery, AListTheServiceFailsDisablesTheDownload) {
  const catalogue::Contenu clip = offer("clip-01", "video", "Vagues", "octets", "mp4");
  list({clip});
  // The first list makes the item known and the second fails, so the button is disabled although
  // the item is still there.
  list({clip}, "503");
  ASSERT_TRUE(c_.list_unavailable);
  scene("video", (tmp_ / "vagues.mp4").string(), "clip-01");
  state_.missing_files = dossier::missing_files(project::referenced_paths(p_));
  // The helper needs the label to be present, so this also shows that the disabled button is still
  // drawn.
  click("Télécharger depuis le catalogue");
  EXPECT_TRUE(c_.queue.empty());
  EXPECT_TRUE(state_.redownloads.empty());
  EXPECT_TRUE(h_.record().find("Le site est injoignable : réessayez une fois connecté."));
  EXPECT_TRUE(net_.requests("/" + prefix_ + "/api/v1/catalogue/clip-01/telecharger").empty());
}

TEST_F(Recovery, AnItemTheServiceNoLongerListsStaysPendingWithTheWindowClosed) {
  const catalogue::Contenu clip = offer("clip-01", "video", "Vagues", "octets", "mp4");
  list({clip});
  const std::string lost = (tmp_ / "autre-pc" / "vagues.mp4").string();
  scene("video", lost, "clip-01");
  state_.missing_files = dossier::missing_files(project::referenced_paths(p_));
  // Queued, then cancelled before it starts, and gone from the next list
  // (the catalogue keeps it as withdrawn, with no file).
  for (int i = 0; i < 3; ++i) frame();
  // An hour ahead, so no list fetch falls due before list({}) below clears this time.
  c_.next_list = c_.now() + std::chrono::hours(1);
  click("Télécharger depuis le catalogue");
  ASSERT_EQ(state_.redownloads, (std::vector<std::pair<std::string, std::string>>{{lost, "clip-01"}}));
  // Cancelling empties the download queue but leaves the pair in redownloads, which is what the
  // rest of the test follows.
  c_.cancel("clip-01");
  list({});
  ASSERT_EQ(c_.items.size(), 1u);
  EXPECT_TRUE(c_.items[0].retire);
  click("Fermer");
  EXPECT_FALSE(state_.missing_files);
  // Several rounds with the window closed give the relinking step its chance to drop the pair or
  // rewrite the path; neither may happen.
  for (int i = 0; i < 3; ++i) {
    c_.tick();
    frame();
  }
  EXPECT_EQ(state_.redownloads, (std::vector<std::pair<std::string, std::string>>{{lost, "clip-01"}}));
  EXPECT_EQ(std::get<project::repr::Video>(p_.scenes[0].source).fichier, lost);
  EXPECT_FALSE(h_.record().find("Retrouver les fichiers manquants"));
}

}  // namespace
