// The card and chip menus on the composed interface: the main window's
// frame (ui::ui over its own small world) with the live panel at the
// bottom, pressed through the harness where the panel's layout puts the
// cards. KELVARO_GARDER_CAPTURE=<folder> keeps each picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gfx/image.h"
#include "i18n/i18n.h"
#include "live/live.h"
#include "project/playlist.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "ui/panneau_live/panel.h"
#include "ui_mod/window.h"
#include "ui_bibliotheque_e2e/library_run.h"

namespace {

using ui_mod_testing::Window;

using library_run::kCardsBelowHeader;

struct LiveWindow : Window {
  LiveWindow() {
    ecs::World& w = h.app().world();
    project::Project& p = *w.res_mut<project::Project>();
    p.scenes.clear();
    for (const char* id : {"s1", "s2", "s3"}) {
      project::SceneDef s;
      s.id = id;
      s.name = std::string("Scène ") + id;
      s.source = project::repr::Procedurale{"galaxie"};
      p.scenes.push_back(s);
    }
    p.styles[0].name = "Grain doux";
    project::PlaylistDef a;
    a.id = "p1";
    a.name = "Principale";
    a.scenes = {"s1", "s2", "s3"};
    a.styles = {"st1"};
    project::PlaylistDef b;
    b.id = "p2";
    b.name = "Concert";
    p.playlists = {a, b};
    p.active = 0;
    live::Live live;
    live::set_scenes(live, project::playlist_entries(p));
    w.insert_resource(std::move(live));
  }
  ui::panneau_live::Geometry panel() { return ui::panneau_live::geometry(layout().bottom, false); }
  bool menu_shows(const std::string& label) {
    for (const auto& w : h.record().widgets())
      if (w.kind == "menu_item" && w.label == label) return true;
    return false;
  }
  void keep(const std::string& name) {
    if (const char* dir = std::getenv("KELVARO_GARDER_CAPTURE"))
      (void)gfx::write_png(std::filesystem::path(dir) / (name + ".png"), h.picture());
  }
};

TEST(MenusOnTheInterface, TheActiveChipsOptionsOpenItsMenu) {
  LiveWindow win;
  win.frame();
  win.frame();
  const gui::Rect band = win.panel().band_content;
  // The active chip is the orange run along the band; its options button
  // is the last 24 points of it.
  const float y = band.cy() - 9.0f;
  std::optional<float> end;
  for (float x = band.x0; x < band.x1; x += 1.0f)
    if (win.pixel_near(x, y, 255, 154, 31)) end = x;
  ASSERT_TRUE(end);
  win.h.click_at(*end - 14.0f, band.cy());
  win.frame();
  for (const char* e : {"Renommer…", "Dupliquer", "Vider…", "Supprimer…"}) EXPECT_TRUE(win.menu_shows(e)) << e;
  win.keep("menu-playlist");
}

TEST(MenusOnTheInterface, ARightClickOnTheFirstSceneCardOpensItsMenu) {
  LiveWindow win;
  win.frame();
  win.frame();
  const gui::Rect c = win.panel().column_content[0];
  win.h.click_at(c.x0 + 60.0f, c.y0 + kCardsBelowHeader + 50.0f, 1);
  win.frame();
  for (const char* e : {"Afficher à l'écran", "Modifier…", "Renommer…", "Dupliquer", "Copier",
                        "Retirer de la playlist"})
    EXPECT_TRUE(win.menu_shows(e)) << e;
  win.keep("menu-scene");
}

TEST(MenusOnTheInterface, ARightClickOnAStyleCardOpensItsMenu) {
  LiveWindow win;
  win.frame();
  win.frame();
  // The first style card, beside "Aucun style".
  const gui::Rect c = win.panel().column_content[1];
  win.h.click_at(c.x0 + 170.0f + 60.0f, c.y0 + kCardsBelowHeader + 50.0f, 1);
  win.frame();
  EXPECT_TRUE(win.menu_shows("Enregistrer comme modèle…"));
  EXPECT_TRUE(win.menu_shows("Retirer de la playlist"));
  EXPECT_FALSE(win.menu_shows("Copier"));
  win.keep("menu-style");
}

}  // namespace

namespace {

// The dressings library opened on the composed interface: its panel over
// the Habillages column, a project dressing's card whose dots open its
// menu and whose strip appends it to the active playlist.
TEST(MenusOnTheInterface, TheDressingsLibraryShowsAProjectDressingItsMenuAndItsStripAdds) {
  LiveWindow win;
  project::Project& p = *win.h.app().world().res_mut<project::Project>();
  const std::string id = project::add_habillage(p, "Cadre doré", {});
  win.state().habillages_library_open = true;
  win.h.set_dt(0.5);  // past the panel's slide
  for (int i = 0; i < 3; ++i) win.frame();
  const gui::Rect column = win.panel().columns[2];
  const float left = column.x1 - std::round(column.width() * 2.0f / 3.0f);
  EXPECT_TRUE(win.pixel_near(column.x1 - 8.0f, column.y1 - 8.0f, 18, 18, 20)) << "the panel's fill";
  EXPECT_NE(win.h.record().find("Gérer"), nullptr) << "the dressings header";
  std::optional<gui::Rect> title, strip;
  const auto find_card = [&] {
    title.reset();
    strip.reset();
    for (const auto& sh : win.h.record().shapes()) {
      if (sh.kind != gui::ShapeRecord::Kind::Text || sh.rect.x0 < left) continue;
      if (sh.text == "Cadre doré") title = sh.rect;
      if (sh.text == "Ajouter") strip = sh.rect;
    }
  };
  find_card();
  ASSERT_TRUE(title && strip);
  win.keep("dressings-library");
  // The wrapped header leaves the card's strip under the panel's bottom at
  // this size: the wheel over the cards brings it up.
  const auto wheel = [&](float notches) {
    win.h.move(title->cx(), title->cy());
    win.frame();
    win.h.wheel(0.0f, notches);
    win.frame();
    win.frame();
    find_card();
  };
  int notches = 0;
  for (; notches < 6 && strip->y1 > column.y1 - 10.0f; ++notches) {
    wheel(-1.0f);
    ASSERT_TRUE(title && strip);
  }
  ASSERT_LE(strip->y1, column.y1 - 10.0f) << "the strip scrolled into the panel";
  win.h.click_at(strip->cx(), strip->cy());
  win.frame();
  const project::Project& after = *win.h.app().world().res<project::Project>();
  ASSERT_EQ(after.playlists[0].habillages, std::vector<std::string>{id});
  ASSERT_TRUE(win.state().flash);
  EXPECT_EQ(win.state().flash->key, "habillage:" + id);
  for (int i = 0; i < notches; ++i) wheel(1.0f);  // the card's top back in view
  ASSERT_TRUE(title && strip);
  // The card's dots, 16 left of its right edge and 14 below its top.
  const float card_x0 = strip->cx() - 80.0f, card_y0 = strip->cy() - 13.0f - 90.0f;
  win.h.move(card_x0 + 80.0f, card_y0 + 40.0f);
  win.frame();
  win.h.click_at(card_x0 + 160.0f - 16.0f, card_y0 + 14.0f);
  win.frame();
  for (const char* e : {"Modifier dans l'atelier…", "Dupliquer", "Supprimer du projet…"})
    EXPECT_TRUE(win.menu_shows(e)) << e;
  win.keep("menu-dressing-library");
}

}  // namespace

namespace {

// A strip scene card dragged on the composed interface: the small card with
// "déplacer" (in capitals) follows 10 right of and below the pointer, gone at the release.
TEST(MenusOnTheInterface, ADraggedStripCardHasItsPictureBesideThePointerUntilTheRelease) {
  LiveWindow win;
  win.frame();
  win.frame();
  const gui::Rect c = win.panel().column_content[0];
  const gui::Point from{c.x0 + 60.0f, c.y0 + kCardsBelowHeader + 50.0f};
  const gui::Point to{from.x + 120.0f, from.y - 20.0f};
  const auto picture_at = [&](gui::Point p) {
    for (const auto& sh : win.h.record().shapes())
      if (sh.kind == gui::ShapeRecord::Kind::Text && (sh.text == "déplacer" || sh.text == "DÉPLACER") && sh.rect.x0 >= p.x + 10.0f &&
          sh.rect.x1 <= p.x + 150.0f && sh.rect.y0 >= p.y + 10.0f && sh.rect.y1 <= p.y + 50.0f)
        return true;
    return false;
  };
  win.h.move(from.x, from.y);
  win.frame();
  win.h.press();
  win.frame();
  for (int i = 1; i <= 4; ++i) {
    win.h.move(from.x + (to.x - from.x) * static_cast<float>(i) / 4.0f, from.y + (to.y - from.y) * static_cast<float>(i) / 4.0f);
    win.frame();
  }
  EXPECT_TRUE(picture_at(to)) << "while carried";
  win.keep("drag-picture");
  win.h.release();
  win.frame();
  win.frame();
  EXPECT_FALSE(picture_at(to)) << "after the release";
}

}  // namespace

namespace {

// The brightest channel sum of the picture inside a rectangle (text or glyph ink).
int ink_in(const gfx::Image& img, const gui::Rect& r) {
  int best = 0;
  for (float y = std::ceil(r.y0); y < r.y1; y += 1.0f)
    for (float x = std::ceil(r.x0); x < r.x1; x += 1.0f) {
      const std::uint8_t* p = img.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      best = std::max(best, p[0] + p[1] + p[2]);
    }
  return best;
}

// The styles and the dressings panels on the composed interface at 1280 x
// 720, where the panel is at its narrowest (284): every control of the
// header inside the panel and apart from the others, and the picture shows
// each one (the combo's label and its unfilled inside, the glyph, "Gérer",
// the field's own fill), in French and in English.
TEST(MenusOnTheInterface, BothLibraryHeadersFitThePanelAtItsNarrowest) {
  const std::uint8_t language = i18n::LANGUE;
  for (const std::uint8_t lang : {i18n::FR, i18n::EN}) {
    i18n::LANGUE = lang;
    for (const bool styles : {true, false}) {
      LiveWindow win;
      (styles ? win.state().styles_library_open : win.state().habillages_library_open) = true;
      win.h.set_dt(0.5);  // past the panel's slide
      for (int i = 0; i < 3; ++i) win.frame();
      const std::string where = std::string(i18n::language_code(lang)) + (styles ? " styles" : " dressings");
      const gui::Rect column = win.panel().columns[styles ? 1 : 2];
      const float width = std::round(column.width() * 2.0f / 3.0f);
      ASSERT_NEAR(width, 284.0f, 1.0f) << "the panel's width at this window size";
      const gui::Rect inside{column.x1 - width + 14.0f, column.y0 + 10.0f, column.x1 - 14.0f, column.y1 - 10.0f};
      std::vector<std::pair<std::string, gui::Rect>> controls;
      const std::string favourites = "\u2605 " + std::string(i18n::tr("Favoris")) + "  0";
      for (const auto& w : win.h.record().widgets()) {
        if (w.rect.x0 < inside.x0 - 1.0f || w.rect.y0 > inside.y0 + 120.0f) continue;
        if ((w.kind == "button" && (w.label == i18n::tr("Projet") || w.label == favourites ||
                                    w.label == i18n::tr("Gérer"))) ||
            (w.kind == "icon_button" && w.label == i18n::tr("Fermer la bibliothèque (Échap)")) ||
            w.kind == "text_field")
          controls.emplace_back(w.kind == "text_field" ? "filter" : w.label, w.rect);
      }
      ASSERT_EQ(controls.size(), 5u) << where;
      for (std::size_t i = 0; i < controls.size(); ++i) {
        const gui::Rect& r = controls[i].second;
        EXPECT_GE(r.x0, inside.x0 - 0.5f) << where << ": " << controls[i].first;
        EXPECT_LE(r.x1, inside.x1 + 0.5f) << where << ": " << controls[i].first;
        for (std::size_t j = 0; j < i; ++j) {
          const gui::Rect& o = controls[j].second;
          const bool apart = std::fmin(r.x1, o.x1) - std::fmax(r.x0, o.x0) <= 0.5f ||
                             std::fmin(r.y1, o.y1) - std::fmax(r.y0, o.y0) <= 0.5f;
          EXPECT_TRUE(apart) << where << ": " << controls[j].first << " under " << controls[i].first;
        }
      }
      const gfx::Image& img = win.h.picture();
      const auto rect_of = [&](const std::string& name) {
        for (const auto& [n, r] : controls)
          if (n == name) return r;
        return gui::Rect{};
      };
      const gui::Rect combo = rect_of(std::string(i18n::tr("Projet")));
      const gui::Rect filter = rect_of("filter");
      // Light ink where each label or glyph stands.
      for (const gui::Rect& r : {combo, rect_of(std::string(i18n::tr("Gérer"))),
                                 rect_of(std::string(i18n::tr("Fermer la bibliothèque (Échap)")))})
        EXPECT_GT(ink_in(img, {r.x0 + 3.0f, r.y0 + 3.0f, r.x1 - 3.0f, r.y1 - 3.0f}), 500) << where;
      // The field's own fill along its left end, found nowhere inside the
      // other controls (a field laid over one shows there).
      const std::uint8_t* f = img.pixel(static_cast<std::uint32_t>(filter.x0 + 4.0f), static_cast<std::uint32_t>(filter.cy()));
      const int fr = f[0], fg = f[1], fb = f[2];
      ASSERT_FALSE(win.pixel_near(filter.x0 + 4.0f, filter.cy(), 18, 18, 20)) << where << ": the field's fill";
      for (const auto& [name, r] : controls) {
        if (name == "filter") continue;
        int covered = 0;
        for (float x = std::ceil(r.x0 + 2.0f); x < r.x1 - 2.0f; x += 1.0f)
          if (win.pixel_near(x, r.cy(), fr, fg, fb)) ++covered;
        EXPECT_LT(covered, 3) << where << ": the field's fill over " << name;
      }
      win.keep(std::string("library-header-") + (styles ? "styles" : "dressings") +
               (lang == i18n::FR ? "" : "-" + std::string(i18n::language_code(lang))));
    }
  }
  i18n::LANGUE = language;
}

}  // namespace
