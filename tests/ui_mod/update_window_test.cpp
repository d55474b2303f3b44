// The window "Mise à jour disponible": what each download state shows, the
// verified download against the loopback service, what its buttons, its
// close button and Escape do.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/loopback.h"
#include "catalogue/sha256.h"
#include "gfx/image.h"
#include "gui/testing.h"
#include "maj/maj.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "ui/mod/update_window.h"
#include "ui/state/ui_state.h"
#include "window.h"

namespace {

namespace fs = std::filesystem;
using catalogue_testing::Loopback;
using gui::testing::Harness;
using maj::DownloadState;
using testing_support::TempDir;

constexpr const char* kUpdateTitle = "Mise à jour disponible";
constexpr const char* kInstall = "Installer la mise à jour";
constexpr const char* kOpenFolder = "Ouvrir le dossier de la mise à jour";
constexpr const char* kWait = "Après l'enregistrement ou la sortie live.";

struct Update {
  TempDir dir;
  Harness h{{800, 600}};
  ui::UiState state;
  maj::Maj m;
  bool busy = false;
  bool service = false;  // the download's answers taken each frame
  std::vector<fs::path> opened;
  Update() {
    m.manifest = maj::Version{"0.2.0", "https://127.0.0.1:1/kelvaro-0.2.0.exe", std::nullopt, std::nullopt,
                              "Nouvelles scènes.\nCorrections."};
    m.settings.folder = dir / "updates";
    state.update_open = true;
  }
  void frame() {
    h.frame([this](gui::Ui& ui) {
      if (service) m.tick();
      ui::update_window(ui, state, &m, busy, [this](const fs::path& p) { opened.push_back(p); });
    });
  }
  bool shown() const { return ui_mod_testing::window_shown(h, kUpdateTitle); }
  bool says(const std::string& text) const { return h.record().find(text) != nullptr; }
  void click(const std::string& label) { ui_mod_testing::click_between_frames(h, label, [this] { frame(); }); }
  // The picture of the state for the closing note, when asked for.
  void keep_picture(const char* name) {
    if (const char* out = std::getenv("KELVARO_IMAGES_MAJ"))
      (void)gfx::write_png(fs::path(out) / (std::string("update-window-") + name + ".png"), h.picture());
  }
};

TEST(UpdateWindow, WhatEachDownloadStateShows) {
  struct Row {
    const char* name;
    DownloadState state;
    bool busy;
    std::vector<std::string> shown, hidden;
  };
  const Row rows[] = {
      {"idle", {}, false, {"kelvaro 0.2.0 est disponible (vous avez la version 0.1.1).", "Nouvelles scènes.\nCorrections.", kInstall, "Plus tard"}, {kOpenFolder}},
      {"downloading", {DownloadState::Downloading, 0.427f}, false, {"Téléchargement… 42 %"}, {kInstall, "Plus tard"}},
      {"ready", {DownloadState::Ready, 1.0f, "/tmp/updates/kelvaro-0.2.0.exe"}, false,
       {"La mise à jour est téléchargée et vérifiée. Son dossier va s'ouvrir : installez-la après avoir fermé kelvaro.", kOpenFolder},
       {kInstall}},
      {"ready-busy", {DownloadState::Ready, 1.0f, "/tmp/updates/kelvaro-0.2.0.exe"}, true, {kOpenFolder}, {}},
      {"failed-network", {DownloadState::Failed, 0.0f, {}, maj::FailureKind::Network}, false,
       {"Téléchargement impossible : vérifiez votre connexion à internet.", kInstall, "Plus tard"}, {}},
      {"failed-damaged", {DownloadState::Failed, 0.0f, {}, maj::FailureKind::Damaged}, false,
       {"Fichier abîmé, réessayez.", kInstall}, {}},
  };
  for (const Row& r : rows) {
    Update u;
    ASSERT_TRUE(u.h.ok());
    u.m.download = r.state;
    u.busy = r.busy;
    u.frame();
    u.frame();
    EXPECT_TRUE(u.shown()) << r.name;
    for (const std::string& t : r.shown) EXPECT_TRUE(u.says(t)) << r.name << ": " << t;
    for (const std::string& t : r.hidden) EXPECT_FALSE(u.says(t)) << r.name << ": " << t;
    if (r.state.kind == DownloadState::Ready) {
      const gui::WidgetRecord* b = u.h.record().find(kOpenFolder);
      ASSERT_TRUE(b) << r.name;
      EXPECT_EQ(b->enabled, !r.busy) << r.name;
      // A click on a disabled button opens nothing; on an enabled one the
      // installer's folder, and the program stays open.
      u.click(kOpenFolder);
      EXPECT_EQ(u.opened, r.busy ? std::vector<fs::path>{} : std::vector<fs::path>{"/tmp/updates"}) << r.name;
      EXPECT_FALSE(u.state.close_requested) << r.name;
    }
    u.frame();
    u.keep_picture(r.name);
  }
}

TEST(UpdateWindow, TheVerifiedDownloadFromTheServiceThenItsFolder) {
  Loopback& net = Loopback::get();
  const std::string bytes(300000, 'k');
  Update u;
  u.service = true;
  u.m.manifest->url = net.serve("Setup-0.2.0.exe", bytes) + "?v=2";
  u.m.manifest->taille = bytes.size();
  u.m.manifest->sha256 = catalogue::sha256_hex(bytes);
  u.m.settings.ca_file = net.ca();
  u.frame();
  u.click(kInstall);
  ASSERT_TRUE(testing_support::eventually([&] {
    u.frame();
    return u.m.download.kind != DownloadState::Downloading;
  }));
  ASSERT_EQ(u.m.download.kind, DownloadState::Ready);
  // The Linux archive's name from the address, verified into the updates folder.
  EXPECT_EQ(fs::path(u.m.download.path).parent_path(), u.m.settings.folder);
  u.frame();
  EXPECT_TRUE(u.says(kOpenFolder));
  u.click(kOpenFolder);
  EXPECT_EQ(u.opened, std::vector<fs::path>{u.m.settings.folder});
  EXPECT_EQ(testing_support::read_file(u.m.download.path), bytes);
  EXPECT_TRUE(u.shown());

  // Without a digest the file cannot be verified: "Fichier abîmé", not kept,
  // and the row starts a new download.
  Update bad;
  bad.service = true;
  bad.m.manifest->url = net.serve("Setup-0.2.1.exe", bytes);
  bad.m.settings.ca_file = net.ca();
  bad.frame();
  bad.click(kInstall);
  ASSERT_TRUE(testing_support::eventually([&] {
    bad.frame();
    return bad.m.download.kind != DownloadState::Downloading;
  }));
  EXPECT_EQ(bad.m.download.kind, DownloadState::Failed);
  bad.frame();
  EXPECT_TRUE(bad.says("Fichier abîmé, réessayez."));
  EXPECT_TRUE(fs::is_empty(bad.m.settings.folder));
  // The answer is not taken while the click's frames run: a download over
  // loopback may fail again within them, which would hide that it started.
  bad.service = false;
  bad.click(kInstall);
  EXPECT_EQ(bad.m.download.kind, DownloadState::Downloading);
  bad.service = true;
  ASSERT_TRUE(testing_support::eventually([&] {
    bad.frame();
    return bad.m.download.kind != DownloadState::Downloading;
  }));
}

TEST(UpdateWindow, ClosingKeepsTheDownloadAndPlusTardDismissesTheUpdate) {
  for (const bool by_escape : {false, true}) {
    Update u;
    u.m.download = {DownloadState::Downloading, 0.25f};
    // The notes' scroll area is measured, then the window sized, then placed.
    for (int i = 0; i < 4; ++i) u.frame();
    if (by_escape) {
      u.h.key(SDLK_ESCAPE);
      u.frame();
    } else {
      // The close button at the title bar's right end.
      const gui::Rect r = u.h.record().find(kUpdateTitle)->rect;
      u.h.click_at(r.x1 - 12, r.y0 + 9);
    }
    EXPECT_FALSE(u.state.update_open) << by_escape;
    EXPECT_FALSE(u.m.dismissed) << by_escape;
    u.frame();
    EXPECT_FALSE(u.shown()) << by_escape;
    // Opened again (the top bar's notice), the running download's progress.
    u.state.update_open = true;
    u.m.download.progress = 0.6f;
    u.frame();
    u.frame();
    EXPECT_TRUE(u.says("Téléchargement… 60 %")) << by_escape;
  }
  Update u;
  u.frame();
  u.click("Plus tard");
  EXPECT_FALSE(u.state.update_open);
  EXPECT_TRUE(u.m.dismissed);
  EXPECT_FALSE(u.shown());
  // Without a manifest nothing is drawn, whatever the flag.
  Update none;
  none.m.manifest.reset();
  none.frame();
  none.frame();
  EXPECT_FALSE(none.shown());
}

}  // namespace
