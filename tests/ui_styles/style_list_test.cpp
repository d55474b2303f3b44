// The styles workshop's style list and the styles side panel's header:
// summaries and filters, row clicks and glyph buttons as requests, usage
// tooltips, hints of empty lists, the origin saved in the settings file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "gui/widgets.h"
#include "project/config.h"
#include "ui/styles/style_list.h"
#include "support.h"

namespace {

namespace st = ui::styles;
using gui::testing::Harness;
using styles_test::fx;

project::StyleDef style(std::string id, std::string name, std::vector<project::EffectDef> effects) {
  project::StyleDef s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.effects = std::move(effects);
  return s;
}

struct List {
  project::Project project;
  ui::UiState state;
  st::StyleListRequests r;
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      // The requests are emptied at the start of each frame, so r tells what the latest drawn
      // frame asked and nothing older.
      r = {};
      styles_test::page(ui, {10, 10}, 400, [&] { st::style_list(ui, project, state, r); });
    };
  }
  std::vector<gui::WidgetRecord> rows(const Harness& h) const {
    std::vector<gui::WidgetRecord> out;
    for (const auto& w : h.record().widgets())
      if (w.kind == "list_card") out.push_back(w);
    return out;
  }
};

TEST(StyleList, UsagesAndTooltips) {
  project::ProjectRecord p;
  // st1 is worn by two scenes and offered by the playlist, st2 has one scene, st3 the playlist
  // alone and st4 nothing: the plural, singular, joined and empty wordings each get a case.
  p.scenes.resize(3);
  p.scenes[0].style = "st1";
  p.scenes[1].style = "st1";
  p.scenes[2].style = "st2";
  p.playlists.resize(1);
  p.playlists[0].styles = {"st1", "st3"};
  struct Case {
    const char* id;
    const char* tooltip;
  };
  for (const Case& c : {Case{"st1", "Utilisé par : 2 scènes, le live"}, Case{"st2", "Utilisé par : 1 scène"},
                        Case{"st3", "Utilisé par : le live"}, Case{"st4", "Utilisé nulle part dans ce projet"}})
    EXPECT_EQ(st::usage_tooltip(p, c.id), c.tooltip) << c.id;
}

TEST(StyleList, SummariesFilterAndHints) {
  Harness h({440, 700});
  ASSERT_TRUE(h.ok());
  List l;
  // Three of the four summaries come out as "vide": switched-off effects and unknown kinds are
  // left out, which leaves st1, st2 and st4 with nothing to name.
  l.project.styles = {style("st1", "Éteint", {fx("zoom", false)}), style("st2", "Inconnu", {fx("pas_un_effet")}),
                      style("st3", "Nuit", {fx("zoom"), fx("echo")}), style("st4", "Coupé", {fx("echo", false)})};
  h.frames(2, l.body());
  auto rows = l.rows(h);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(styles_test::texts(h.record(), "vide").size(), 3u) << "all off, unknown kinds only, Écho off";
  EXPECT_EQ(styles_test::texts(h.record(), "Zoom · Écho").size(), 1u);
  // Case and accents do not count: the three spellings find "Écho" in the summary of st3, whose
  // name holds no such letters. The summary of st4 is "vide", so one row is left.
  for (const char* filter : {"echo", "ECHO", "écho"}) {
    l.state.workshop_list_filter = filter;
    h.frames(2, l.body());
    rows = l.rows(h);
    ASSERT_EQ(rows.size(), 1u) << filter;
    EXPECT_EQ(rows[0].label, "Nuit") << "found by its summary, the switched-off Écho not";
  }
  l.state.workshop_list_filter = "zzz";
  h.frames(2, l.body());
  EXPECT_TRUE(l.rows(h).empty());
  EXPECT_NE(h.record().find("Aucun style pour l'instant."), nullptr);
  l.state.workshop_list_filter.clear();
  // Origin 1 lists the templates, of which this state has none. The filter is emptied first, so
  // the list is empty for want of templates alone.
  l.state.workshop_list_origin = 1;
  h.frames(2, l.body());
  EXPECT_NE(h.record().find("Aucun modèle : « Enregistrer comme modèle » sur un style en range un ici."), nullptr);
  l.state.workshop_list_favourites_only = true;
  h.frames(2, l.body());
  EXPECT_NE(h.record().find("Aucun favori : cliquez l'étoile d'une ligne."), nullptr);
  l.state.workshop_list_origin = 0;
  // A project style is starred as "fxs:" followed by its id; template rows use "fxm:", so both
  // kinds can share one collection.
  l.state.favourites = {"fxs:st3"};
  h.frames(2, l.body());
  rows = l.rows(h);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].label, "Nuit");
}

TEST(StyleList, ProjectRowsClicksAndButtons) {
  Harness h({440, 700});
  ASSERT_TRUE(h.ok());
  List l;
  l.project.styles = {style("st1", "Aube", {fx("zoom")}), style("st2", "Nuit", {fx("echo")})};
  l.project.scenes.resize(1);
  l.project.scenes[0].style = "st2";
  l.state.styles_workshop = "st2";
  h.frames(2, l.body());
  auto rows = l.rows(h);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0].on);
  EXPECT_TRUE(rows[1].on) << "the style open in the workshop";
  const gui::Rect row = rows[1].rect;
  // Each glyph button at its distance from the right edge.
  struct Button {
    // Measured back from row.x1: the five buttons sit 28 points apart, from 132 for the star to 20
    // for removal.
    float d;
    std::function<std::optional<std::string>(const st::StyleListRequests&)> slot;
  };
  const std::vector<Button> buttons = {
      {132.0f, [](const auto& r) { return r.favourite; }}, {104.0f, [](const auto& r) { return r.rename; }},
      {76.0f, [](const auto& r) { return r.duplicate; }},  {48.0f, [](const auto& r) { return r.store_template; }},
      {20.0f, [](const auto& r) { return r.remove; }}};
  for (const Button& b : buttons) {
    h.click_at(row.x1 - b.d, row.cy());
    // r can be read straight after click_at because the click draws its own frames. The star asks
    // with the prefixed favourite key, the other four buttons with the bare id.
    EXPECT_EQ(b.slot(l.r), b.d == 132.0f ? "fxs:st2" : "st2") << b.d;
    EXPECT_FALSE(l.r.select) << "a button is no row click, " << b.d;
    h.frame(l.body());
  }
  // A click selects; a double click renames only.
  h.click_at(row.x0 + 40, row.cy());
  EXPECT_EQ(l.r.select, "st2");
  // Press and release are drawn in separate frames: the rename must come with the second press,
  // and the release after it must not count as one more click.
  h.double_press();
  h.frame(l.body());
  EXPECT_EQ(l.r.rename, "st2");
  EXPECT_FALSE(l.r.select);
  h.release();
  h.frame(l.body());
  EXPECT_FALSE(l.r.select) << "the double click's release selects nothing";
  EXPECT_FALSE(l.r.rename);
  // The usage tooltip under the pointer.
  h.move(row.x0 + 40, row.cy());
  h.frames(3, l.body());
  EXPECT_TRUE(styles_test::has_tooltip(h.record(), "Utilisé par : 1 scène"));
  // By now each button has been clicked, removal and duplication included, so the untouched flag
  // shows that the work is left to whoever reads the requests.
  EXPECT_FALSE(l.project.modified) << "the list changes nothing itself";
}

TEST(StyleList, TemplateRowsCopyStarAndDelete) {
  Harness h({440, 700});
  ASSERT_TRUE(h.ok());
  List l;
  l.state.workshop_list_origin = 1;
  // The workshop holds the very id of the template, so a row lit by comparing ids alone would show
  // up here.
  l.state.styles_workshop = "stm1";
  l.state.style_templates = {style("stm1", "Modèle " + std::string(500, 'x'), {fx("zoom"), fx("echo")})};
  h.frames(2, l.body());
  auto rows = l.rows(h);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].on) << "template rows are never selected";
  const gui::Rect row = rows[0].rect;
  h.click_at(row.x1 - 76.0f, row.cy());
  EXPECT_EQ(l.r.favourite, "fxm:stm1");
  EXPECT_FALSE(l.r.copy_template);
  h.click_at(row.x1 - 20.0f, row.cy());
  ASSERT_TRUE(l.r.delete_template);
  EXPECT_EQ(l.r.delete_template->first, "stm1");
  EXPECT_EQ(l.r.delete_template->second, l.state.style_templates[0].name);
  // The copy button and a click on the row itself ask for the same thing, and the request carries
  // the whole style, not its id.
  for (float x : {row.x1 - 48.0f, row.x0 + 40.0f}) {
    h.click_at(x, row.cy());
    ASSERT_TRUE(l.r.copy_template) << x;
    EXPECT_EQ(*l.r.copy_template, l.state.style_templates[0]);
  }
  h.frame(l.body());
  EXPECT_EQ(h.bad_vertices(), 0u);
}

TEST(StyleList, AThousandStylesDrawNoNaN) {
  Harness h({440, 700});
  ASSERT_TRUE(h.ok());
  List l;
  for (int i = 0; i < 1000; ++i)
    l.project.styles.push_back(style("st" + std::to_string(i), std::string(500, 'a' + i % 26), {fx("zoom"), fx("glitch")}));
  // List::body() does not serve here, as the list has to lie inside a scroll area 600 high, which
  // a thousand rows far overflow.
  auto body = [&](gui::Ui& ui) {
    l.r = {};
    styles_test::page(ui, {10, 10}, 400, [&] {
      gui::scroll_area(ui, gui::Id::of("defile"), 600.0f, [&] { st::style_list(ui, l.project, l.state, l.r); });
    });
  };
  h.frames(2, body);
  EXPECT_EQ(h.bad_vertices(), 0u);
}

// The page starts at x = 10 and is 700 wide, hence the right end at 710 checked below. This body
// does not reset close between frames.
struct Header {
  ui::UiState state;
  bool close = false;
  Harness::Body body() {
    return [this](gui::Ui& ui) { styles_test::page(ui, {10, 10}, 700, [&] { st::style_origin(ui, state, 2, close); }); };
  }
};

TEST(StyleOrigin, PickSavesTheOriginGererAndClose) {
  // Config::load() is called without a path below, so the starting settings must be written at
  // Config::path() itself; a file already there is overwritten.
  const auto file = project::Config::path();
  std::filesystem::create_directories(file.parent_path());
  project::Config before;
  before.langue = "fr";
  // 7 is a code the header has no label for, while langue is set so that a save dropping the other
  // keys would be noticed.
  before.origine_effets = 7;
  project::Config::save(before, file);
  Harness h({760, 400});
  ASSERT_TRUE(h.ok());
  Header hd;
  hd.state.effects_origin = 7;
  h.frames(2, hd.body());
  ASSERT_NE(h.record().find("Projet"), nullptr) << "an unknown code shows Projet";
  EXPECT_EQ(project::Config::load().origine_effets, 7u) << "kept until a pick";
  struct Pick {
    const char* label;
    unsigned code;
  };
  for (const Pick& p : {Pick{"Modèles", 3}, Pick{"Projet", 1}}) {
    const gui::WidgetRecord* combo = nullptr;
    // The button is labelled with the current choice, so either name may be the right one. The
    // pointer leads into the latest record and is looked up anew on each pass.
    for (const auto& w : h.record().widgets())
      if (w.kind == "button" && (w.label == "Projet" || w.label == "Modèles")) combo = &w;
    ASSERT_NE(combo, nullptr);
    h.click(combo->rect);
    h.frames(2, hd.body());
    ASSERT_TRUE(styles_test::click_settled(h, p.label, hd.body())) << p.label;
    h.frame(hd.body());
    EXPECT_EQ(hd.state.effects_origin, p.code);
    const project::Config c = project::Config::load();
    EXPECT_EQ(c.origine_effets, p.code);
    EXPECT_EQ(c.langue, std::optional<std::string>("fr")) << "other keys kept";
    h.frames(2, hd.body());
  }
  const gui::WidgetRecord* gerer = h.record().find("Gérer");
  ASSERT_NE(gerer, nullptr);
  h.click(gerer->rect);
  // An empty string is a request too, unlike an empty optional: it asks for the workshop with no
  // style chosen.
  EXPECT_EQ(hd.state.styles_workshop_request, std::optional<std::string>(""));
  const gui::WidgetRecord* x = h.record().find("Fermer la bibliothèque (Échap)");
  ASSERT_NE(x, nullptr);
  EXPECT_NEAR(x->rect.x1, 710.0f, 1.0f) << "at the right end";
  h.click(x->rect);
  EXPECT_TRUE(hd.close);
}

TEST(StyleOrigin, TheFilterIsTheEffectsLibrarys) {
  Harness h({760, 400});
  ASSERT_TRUE(h.ok());
  Header hd;
  hd.state.effects_filter = "flou";
  h.frames(2, hd.body());
  const gui::WidgetRecord* field = nullptr;
  for (const auto& w : h.record().widgets())
    if (w.kind == "text_field") field = &w;
  ASSERT_NE(field, nullptr);
  EXPECT_NEAR(field->rect.width(), 160.0f, 1.0f);
  // The click gives the field the focus with the caret after the word, so the typed letter lands
  // at the end.
  h.click(field->rect);
  h.text("x");
  h.frames(2, hd.body());
  EXPECT_EQ(hd.state.effects_filter, "floux");
}

}  // namespace
