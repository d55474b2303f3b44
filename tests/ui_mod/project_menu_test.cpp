// The project selector at the centre of the top bar and its "Projet" menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/panels.h"
#include "gui/testing.h"
#include "i18n/i18n.h"
#include "ui/mod/project_menu.h"
#include "window.h"

namespace {

using gui::testing::Harness;
using ui::Action;

struct ProjectMenu : ::testing::Test {
  Harness h{{1000, 700}};
  project::Project project;
  std::vector<project::ProjectEntry> folders;
  int listings = 0;
  std::vector<std::filesystem::path> opened;
  ui::ActionQueue queue;
  const gui::Rect bar{0.0f, 0.0f, 1000.0f, 48.0f};
  // In a top panel as in the program (a child area is drawn inside its window).
  const gui::PanelSpec spec{gui::Side::Top, "barre", 48.0f, 48.0f, 48.0f, false, std::nullopt, {0.0f, 0.0f}};
  void SetUp() override {
    i18n::LANGUE = i18n::FR;
    project.name = "Soir";
    project.path = "/p/Soir/Soir.kelvaro";
    folders = {{"Matin", "/p/Matin/Matin.kelvaro"}, {"Soir", "/p/Soir/Soir.kelvaro"}};
    // The group is centred at its own width from the second frame on.
    frame();
    frame();
  }
  void frame() {
    h.frame([&](gui::Ui& ui) {
      gui::panel(ui, spec, [&] {
        ui::project_selector(
            ui, queue, project, bar,
            [&] {
              ++listings;
              return folders;
            },
            [&](const std::filesystem::path& p) { opened.push_back(p); });
      });
    });
  }
  const gui::WidgetRecord* find(const std::string& label) { return h.record().find(label); }
  bool menu_open() { return find("OUVRIR") != nullptr; }
  void click(const std::string& label) {
    const gui::WidgetRecord* w = find(label);
    ASSERT_NE(w, nullptr) << label;
    h.click(w->rect);
    frame();
    frame();  // a pop-up closed by the click is gone from the record
  }
  void toggle_menu() { click("Soir   ▼"); }
};

TEST_F(ProjectMenu, TheListIsReadOnceEachTimeTheMenuOpens) {
  EXPECT_EQ(listings, 0);
  toggle_menu();
  ASSERT_TRUE(menu_open());
  EXPECT_EQ(listings, 1);
  ASSERT_NE(find("Matin"), nullptr);
  // A project made while the menu is open shows the next time it opens.
  folders.push_back({"Nuit", "/p/Nuit/Nuit.kelvaro"});
  frame();
  frame();
  EXPECT_EQ(listings, 1);
  EXPECT_EQ(find("Nuit"), nullptr);
  toggle_menu();
  EXPECT_FALSE(menu_open());
  frame();
  toggle_menu();
  ASSERT_TRUE(menu_open());
  EXPECT_EQ(listings, 2);
  EXPECT_NE(find("Nuit"), nullptr);
}

TEST_F(ProjectMenu, RowsSwitchToAnotherProjectOnly) {
  toggle_menu();
  // The open project's row is selected, and a click on it switches nothing.
  const gui::WidgetRecord* own = nullptr;
  for (const gui::WidgetRecord& w : h.record().widgets())
    if (w.label == "Soir" && w.kind != "button") own = &w;
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->on);
  click("Soir");
  EXPECT_TRUE(opened.empty());
  if (!menu_open()) toggle_menu();
  click("Matin");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], std::filesystem::path("/p/Matin/Matin.kelvaro"));
  frame();
  EXPECT_FALSE(menu_open());
}

TEST_F(ProjectMenu, EntriesQueueTheProjectCommands) {
  const std::pair<const char*, Action::Tag> rows[] = {
      {"Nouveau projet…", Action::NewProject},
      {"Renommer ce projet…", Action::RenameProject},
      {"Ouvrir…", Action::OpenProject},
      {"Ouvrir un projet partagé (.zip)…", Action::OpenSharedProject},
      {"Rassembler les fichiers…", Action::GatherFiles},
      {"Partager le projet…", Action::ShareProject},
      {"Retrouver les fichiers manquants…", Action::FindMissingFiles},
  };
  for (const auto& [label, tag] : rows) {
    queue.clear();
    if (!menu_open()) toggle_menu();
    click(label);
    EXPECT_EQ(queue, (ui::ActionQueue{Action::of(tag)})) << label;
  }
}

TEST_F(ProjectMenu, ALongNameWidensTheGroupWhichStaysCentred) {
  project.name = "Un nom de projet vraiment très long pour la barre du haut";
  const std::string label = project.name + "   ▼";
  frame();
  const float before = find(label)->rect.width();
  frame();
  frame();
  const gui::WidgetRecord* b = find(label);
  ASSERT_NE(b, nullptr);
  EXPECT_FLOAT_EQ(b->rect.width(), before);
  // The group ("Projet" and the button) is centred on the bar.
  const gui::WidgetRecord* caption = find("Projet");
  ASSERT_NE(caption, nullptr);
  EXPECT_NEAR((caption->rect.x0 + b->rect.x1) * 0.5f, bar.cx(), 1.0f);
}

TEST(ProjectSelector, ShownInTheLiveScreenOnly) {
  ui_mod_testing::Window w;
  i18n::LANGUE = i18n::FR;
  w.h.app().world().res_mut<project::Project>()->name = "Soir";
  w.frame();
  EXPECT_NE(w.h.record().find("Soir   ▼"), nullptr);
  w.open_studio();
  w.frame();
  EXPECT_EQ(w.h.record().find("Soir   ▼"), nullptr);
}

}  // namespace
