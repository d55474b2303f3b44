// The dressing list's rules: the filter, subtitles, hints, the playlist
// button and the requests carried out in order.
#include <gtest/gtest.h>

#include "project/style_ops.h"
#include "ui/elements/search_key.h"
#include "ui/habillage/dressing_list.h"

namespace {

using namespace ui::habillage;

TEST(DressingList, FilterBySearchAndFavourites) {
  // Project dressings are remembered by id under "hab:", templates by name under "habm:", so the
  // two origins can share one set.
  const std::set<std::string> favs = {"hab:h1", "habm:Générique"};
  struct Case {
    const char* search;
    bool fav_only;
    const char* name;
    const char* key;
    // Both conditions must hold: the name contains the search, ignoring case and accents, and the
    // key is a favourite when only those are wanted. An empty search matches any name.
    bool want;
  } cases[] = {
      {"GENERIQUE", false, "Générique", "habm:Générique", true},
      {"generique", false, "GÉNÉRIQUE de fin", "habm:x", true},
      {"fin", false, "Générique", "habm:Générique", false},
      {"", true, "Générique", "habm:Générique", true},
      {"", true, "Autre", "hab:h2", false},
      {"", false, "Autre", "hab:h2", true},
      {"aut", true, "Autre", "hab:h1", true},
  };
  // The search text is folded by the caller, while the name goes in as written.
  for (const Case& c : cases)
    EXPECT_EQ(list_filter(ui::elements::search_key(c.search), c.fav_only, favs, c.name, c.key), c.want)
        << c.search << " " << c.name;
  EXPECT_EQ(favourite_key(false, "h1"), "hab:h1");
  EXPECT_EQ(favourite_key(true, "Générique"), "habm:Générique");
}

TEST(DressingList, RememberedListsAndFavouriteCounts) {
  struct Case {
    std::optional<std::uint64_t> stored;
    std::uint64_t frame;
    // A list is kept if it was drawn in this frame or the one before: at frame 5, a stored 4 is
    // kept but 3 means it was off screen and is read again. Frame 0 must not wrap when compared
    // with its predecessor.
    bool read;
  } cases[] = {{std::nullopt, 5, true}, {4, 5, false}, {5, 5, false}, {3, 5, true}, {0, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(list_needs_reading(c.stored, c.frame), c.read) << c.frame;
  const std::set<std::string> favs = {"hab:h1", "habm:A"};
  // Counting goes through the listed keys, so a favourite whose dressing is not in the list adds
  // nothing.
  EXPECT_EQ(favourite_count({"hab:h1", "hab:h2", "habm:A"}, favs), 2u);
  EXPECT_EQ(favourite_count({}, favs), 0u);
}

// h1 has no layers and no playlist; h2 has one layer and is in the first two playlists. The third
// does not list h2, which the check of an active index past the end relies on.
project::Project with_playlists() {
  project::Project p = project::new_project("Essai");
  p.habillages = {{"h1", "Un", {}}, {"h2", "Deux", {}}};
  p.habillages[1].calques.resize(1);
  p.playlists.resize(3);
  p.playlists[0].name = "Première";
  p.playlists[0].habillages = {"h2"};
  p.playlists[1].habillages = {"h2"};
  p.active = 0;
  return p;
}

TEST(DressingList, Subtitles) {
  const project::Project p = with_playlists();
  // Zero takes the plural here; only 1 is singular.
  EXPECT_EQ(layer_count_text(0), "0 calques");
  EXPECT_EQ(layer_count_text(1), "1 calque");
  EXPECT_EQ(layer_count_text(12), "12 calques");
  EXPECT_EQ(project_row_subtitle(p, p.habillages[0]), "0 calques · dans aucune playlist");
  EXPECT_EQ(project_row_subtitle(p, p.habillages[1]), "1 calque · 2 playlists");
  project::Project one = p;
  one.playlists[1].habillages.clear();
  EXPECT_EQ(playlist_count_text(one, "h2"), "1 playlist");
  // The favourites hint wins over the template one when both flags are set.
  EXPECT_EQ(empty_list_hint(true, true), "Aucun favori : cliquez l'étoile d'une ligne.");
  EXPECT_EQ(empty_list_hint(false, true),
            "Aucun modèle : « Enregistrer comme modèle » dans l'atelier en range un ici.");
  EXPECT_EQ(empty_list_hint(false, false), "Aucun habillage pour l'instant.");
}

TEST(DressingList, PlaylistButton) {
  project::Project p = with_playlists();
  // Not listed by the active playlist, though shown by it: add.
  p.playlists[0].habillage = "h1";
  EXPECT_EQ(playlist_button(p, "h1"), PlaylistButton::Add);
  EXPECT_EQ(playlist_button_label(p, PlaylistButton::Add), "Ajouter à la playlist « Première »");
  press_playlist_button(p, "h1", PlaylistButton::Add);
  EXPECT_TRUE(p.modified);
  // Adding appends to the end, so the existing playlist order is kept.
  EXPECT_EQ(p.playlists[0].habillages, (std::vector<std::string>{"h2", "h1"}));
  // Listed and shown: nothing.
  EXPECT_EQ(playlist_button(p, "h1"), PlaylistButton::None);
  // Listed, not shown: show.
  EXPECT_EQ(playlist_button(p, "h2"), PlaylistButton::Show);
  EXPECT_EQ(playlist_button_label(p, PlaylistButton::Show), "Afficher dans le live");
  // Cleared so that the flag seen below can only come from the second press.
  p.modified = false;
  press_playlist_button(p, "h2", PlaylistButton::Show);
  EXPECT_EQ(p.playlists[0].habillage, "h2");
  EXPECT_TRUE(p.modified);
  EXPECT_EQ(playlist_button(p, "h2"), PlaylistButton::None);
  // An id the project lacks, or none: nothing. An active index past the end is the last playlist.
  EXPECT_EQ(playlist_button(p, "h9"), PlaylistButton::None);
  EXPECT_EQ(playlist_button(p, ""), PlaylistButton::None);
  // Index 99 falls back to the third playlist, which does not list h2, so the answer turns from
  // None to Add.
  p.active = 99;
  EXPECT_EQ(playlist_button(p, "h2"), PlaylistButton::Add);
}

TEST(DressingList, RequestsCarriedOutInOrder) {
  project::Project p = with_playlists();
  // One set can carry several requests. Creation is done on the spot, whereas a rename or removal
  // only comes back as an id for the caller to prompt with.
  ListRequests r;
  r.create = true;
  r.rename = "h1";
  r.remove = "h9";  // unknown: dropped
  r.toggle_favourite = "hab:h1";
  // No import function is needed while copy_template is unset.
  ListOutcome o = carry_out(p, r, nullptr);
  ASSERT_EQ(p.habillages.size(), 3u);
  EXPECT_EQ(p.habillages[2].name, "Habillage 3");
  EXPECT_EQ(o.edited, p.habillages[2].id);
  EXPECT_TRUE(o.origin_project);
  EXPECT_EQ(o.rename_prompt, "h1");
  EXPECT_FALSE(o.confirm_delete);
  // Favourites are not part of the project, so the key is handed back for the caller to toggle.
  EXPECT_EQ(o.toggle_favourite, "hab:h1");

  ListRequests d;
  d.duplicate = "h2";
  d.store_template = "h2";
  d.delete_template = "Générique";
  // The copy is made at once and becomes the edited dressing, while storing and deleting a
  // template come back as prompts.
  o = carry_out(p, d, nullptr);
  ASSERT_EQ(p.habillages.size(), 4u);
  EXPECT_EQ(o.edited, p.habillages[3].id);
  EXPECT_EQ(p.habillages[3].name, "Deux (copie)");
  EXPECT_EQ(o.store_prompt, "h2");
  EXPECT_EQ(o.confirm_delete_template, "Générique");
  EXPECT_FALSE(o.origin_project);

  ListRequests c;
  // The template has no id; the copy gets one when it joins the project, and that id becomes the
  // edited one.
  project::Habillage tpl{"", "Générique", {}};
  tpl.calques.resize(2);
  c.copy_template = std::make_pair(std::string("Générique"), tpl);
  bool imported = false;
  // The callback receives the template's name and dressing and returns the layers the new project
  // dressing will hold.
  o = carry_out(p, c, [&](const std::string& name, const project::Habillage& h) {
    imported = name == "Générique";
    return h.calques;
  });
  EXPECT_TRUE(imported);
  ASSERT_EQ(p.habillages.size(), 5u);
  EXPECT_EQ(p.habillages[4].name, "Générique");
  EXPECT_EQ(p.habillages[4].calques.size(), 2u);
  EXPECT_EQ(o.edited, p.habillages[4].id);
  EXPECT_TRUE(o.origin_project);

  ListRequests s;
  // Selection and removal of the same dressing do not exclude each other: it becomes the edited
  // one and its deletion waits for confirmation.
  s.select = "h1";
  s.remove = "h1";
  o = carry_out(p, s, nullptr);
  EXPECT_EQ(o.edited, "h1");
  EXPECT_EQ(o.confirm_delete, "h1");
}

}  // namespace
