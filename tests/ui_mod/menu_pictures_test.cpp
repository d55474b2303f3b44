// The main window's menus as they are drawn at 1280 x 720: the main menu and
// each of its submenus, the "Projet" menu and the top bar of each screen.
// Every entry of an open menu lies inside the window and shows its ink (a
// submenu opened past the window's edge, or under another pop-up, fails);
// with KELVARO_CAPTURES_FENETRES=<folder> each picture is written there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "gui/record.h"
#include "i18n/i18n.h"
#include "midi/input.h"
#include "ui/state/action.h"
#include "window.h"

namespace {

using ui_mod_testing::Window;

using ui_mod_testing::kEm;

struct MenuPictures : ::testing::Test {
  Window w{gfx::Size{1280, 720}};
  void SetUp() override {
    i18n::LANGUE = i18n::FR;
    w.h.app().world().insert_resource(midi::Midi{});
    w.h.app().world().res_mut<project::Project>()->name = "Soir";
    w.state().gpu = ui::UiState::GpuChoice{{"Carte A", "Carte B"}, std::nullopt};
    w.state().gpu_in_use = "Carte B";
    w.state().recent_projects = {{"Concert", "/tmp/Concert/Concert.kelvaro"}};
  }
  const gui::WidgetRecord* find(const std::string& label) { return w.h.record().find(label); }
  void keep(const std::string& file) {
    if (const char* dir = std::getenv("KELVARO_CAPTURES_FENETRES"))
      (void)gfx::write_png(std::filesystem::path(dir) / file, w.h.picture());
  }
  // The brightest channel inside the rectangle.
  int brightest(const gui::Rect& r) {
    const gfx::Image& img = w.h.picture();
    int best = 0;
    for (int y = std::max(0, int(r.y0)); y < std::min(int(img.height), int(r.y1)); ++y)
      for (int x = std::max(0, int(r.x0)); x < std::min(int(img.width), int(r.x1)); ++x) {
        const std::uint8_t* p = img.pixel(x, y);
        best = std::max({best, int(p[0]), int(p[1]), int(p[2])});
      }
    return best;
  }
  // The entries of the last frame inside the window, each with text ink
  // (enabled entries only: disabled ones are drawn dim).
  void entries_inside_and_inked(const std::string& what) {
    int n = 0;
    for (const gui::WidgetRecord& r : w.h.record().widgets()) {
      if (r.kind != "menu_item" && r.kind != "menu") continue;
      ++n;
      EXPECT_GE(r.rect.x0, 0.0f) << what << ": " << r.label;
      EXPECT_GE(r.rect.y0, 0.0f) << what << ": " << r.label;
      EXPECT_LE(r.rect.x1, 1280.0f) << what << ": " << r.label;
      EXPECT_LE(r.rect.y1, 720.0f) << what << ": " << r.label;
      // A submenu's own title records no box of its own.
      if (r.enabled && r.kind == "menu_item") {
        EXPECT_GT(brightest(r.rect), 180) << what << ": " << r.label;
      }
    }
    EXPECT_GT(n, 0) << what;
  }
  void open_main_menu() {
    w.frame();
    if (find("Quitter")) return;
    const gui::WidgetRecord* b = find("menu principal");
    ASSERT_NE(b, nullptr);
    w.h.click(b->rect);
    w.frame();
    w.frame();
    ASSERT_NE(find("Quitter"), nullptr);
  }
};

TEST_F(MenuPictures, TheMainMenuAndEachSubmenu) {
  struct Row {
    std::vector<std::string> path;  // submenu titles, hovered in turn
    std::string inside;             // an entry of the deepest one
    const char* file;
  };
  const Row rows[] = {
      {{}, "Quitter", "menu-principal.png"},
      {{"Ouvrir"}, "Ouvrir un projet partagé (.zip)…", "menu-ouvrir.png"},
      {{"Fichiers du projet"}, "Partager le projet…", "menu-fichiers.png"},
      {{"Scène"}, "Copier la scène", "menu-scene.png"},
      {{"Créer"}, "Nouveau style…", "menu-creer.png"},
      {{"Live"}, "Scène suivante", "menu-live.png"},
      {{"Live", "Source audio"}, "Fichier audio…", "menu-source-audio.png"},
      {{"Affichage"}, "Atelier des styles", "menu-affichage.png"},
      {{"Langue"}, kEm + "English", "menu-langue.png"},
      {{"Performances"}, "Images par seconde", "menu-performances.png"},
      {{"Performances", "Définition de la sortie"}, kEm + "Légère (50 %)", "menu-definition.png"},
      {{"Performances", "Images par seconde"}, kEm + "30 au plus", "menu-images-par-seconde.png"},
      {{"Performances", "Carte graphique"}, "En cours : Carte B", "menu-carte-graphique.png"},
      {{"MIDI et clavier"}, "Associer un contrôleur MIDI…", "menu-midi-clavier.png"},
      {{"MIDI et clavier", "Entrées MIDI"}, "Aucune entrée MIDI", "menu-entrees-midi.png"},
      {{"Dossiers"}, "Ouvrir le dossier des projets", "menu-dossiers.png"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    open_main_menu();
    for (const std::string& title : r.path) {
      const gui::WidgetRecord* t = find(title);
      ASSERT_NE(t, nullptr) << title;
      // Along the title's row, so the pointer never crosses another submenu's title.
      w.h.move(t->rect.x0 + 20.0f, t->rect.cy());
      for (int i = 0; i < 3; ++i) w.frame();
      ASSERT_NE(find(title), nullptr) << title;
      ASSERT_TRUE(find(title)->on) << title;
    }
    ASSERT_NE(find(r.inside), nullptr) << r.inside;
    entries_inside_and_inked(r.file);
    keep(r.file);
    w.escape();
    w.frame();
    ASSERT_EQ(find("Quitter"), nullptr);
  }
}

TEST_F(MenuPictures, TheProjectMenuAndTheBarOfEachScreen) {
  w.frame();
  // The group is centred at the width it used the frame before.
  ui_mod_testing::click_settled(w.h, "Soir   ▼", [&] { w.frame(); });
  w.frame();
  w.frame();
  ASSERT_NE(find("Renommer ce projet…"), nullptr);
  entries_inside_and_inked("menu-projet.png");
  keep("menu-projet.png");
  w.escape();
  w.frame();

  struct Screen {
    const char* name;
    std::function<void()> open;
    std::string caption;  // a text the header shows
    const char* file;
  };
  const Screen screens[] = {
      {"Live", [] {}, "Projet", "barre-live.png"},
      {"Studio", [&] { w.open_studio(); }, "←  Retour au live", "barre-studio.png"},
      {"Atelier des styles", [&] { w.state().actions.push_back(ui::Action::of(ui::Action::OpenStylesWorkshop)); },
       "ATELIER DES STYLES", "barre-atelier-styles.png"},
      {"Atelier des habillages",
       [&] { w.state().actions.push_back(ui::Action::of(ui::Action::OpenHabillageWorkshop)); },
       "ATELIER DES HABILLAGES", "barre-atelier-habillages.png"},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    s.open();
    for (int i = 0; i < 3; ++i) w.frame();
    const gui::WidgetRecord* caption = find(s.caption);
    ASSERT_NE(caption, nullptr) << s.caption;
    // Within the bar's height, with its ink.
    EXPECT_LE(caption->rect.y1, w.layout().top.y1);
    EXPECT_GT(brightest(caption->rect), 90);
    const gui::WidgetRecord* menu = find("menu principal");
    ASSERT_NE(menu, nullptr);
    EXPECT_LE(menu->rect.y1, w.layout().top.y1);
    keep(s.file);
    // Back to the live before the next screen.
    w.state().actions.push_back(ui::Action::of(ui::Action::ShowLive));
    for (int i = 0; i < 3; ++i) w.frame();
  }
}

}  // namespace
