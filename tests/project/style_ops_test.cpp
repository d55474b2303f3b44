/*
 * Checks the operations that add, copy, list and select styles and habillages in a project. Each
 * is stored once in the project, and playlists refer to it by id, so an id may point at nothing;
 * the tests plant such ids and expect a null result or a skipped entry. Calls without a playlist
 * id act on the active playlist, which two_playlists makes the second one. Tests clear p.modified
 * before a call to see whether that call raises it.
 */
#include "project/style_ops.h"

#include <gtest/gtest.h>

#include "project/ids.h"
#include "project/record_ids.h"

using namespace project;

namespace {

Project two_playlists() {
  Project p = new_project("Essai");
  PlaylistDef second;
  second.id = "p2";
  second.name = "Seconde";
  p.playlists.push_back(second);
  // An index, not an id: 1 selects p2, since new_project already supplies p1.
  p.active = 1;
  p.modified = false;
  return p;
}

Calque layer(std::string id, std::string nom) {
  return Calque{std::move(id), std::move(nom), true, sorte::Image{EffectDef{"image", true, {}, {}, {}, {}}}};
}

TEST(ActivePlaylist, IndexPastTheEndMeansTheLast) {
  Project p = two_playlists();
  for (auto [active, id] : {std::pair<std::uint64_t, const char*>{0, "p1"}, {1, "p2"}, {9, "p2"}}) {
    p.active = active;
    EXPECT_EQ(active_playlist(p)->id, id);
  }
  EXPECT_EQ(playlist_by_id(p, std::string("p1"))->id, "p1");
  // An unknown id is no error: it falls back to the active playlist, as a missing id does.
  EXPECT_EQ(playlist_by_id(p, std::string("inconnue"))->id, "p2");
  EXPECT_EQ(playlist_by_id(p, std::nullopt)->id, "p2");
  p.playlists.clear();
  EXPECT_EQ(active_playlist(p), nullptr);
  EXPECT_EQ(playlist_style(p), nullptr);
  playlist_add_style(p, "st1");  // no playlist: only the flag
  EXPECT_TRUE(p.modified);
}

TEST(Styles, AddNamesAndKeepId) {
  Project p = two_playlists();
  StyleDef s{"st9", "Style", {EffectDef{"flou", true, {}, {}, {}, {}}}};
  const std::string a = add_style(p, s, false);
  const std::string b = add_style(p, s, false);
  ASSERT_EQ(p.styles.size(), 2u);
  EXPECT_EQ(p.styles[0].name, "Style");
  EXPECT_EQ(p.styles[1].name, "Style 2");
  EXPECT_NE(a, "st9");
  EXPECT_NE(a, b);
  EXPECT_TRUE(id_matches(a, "st"));
  EXPECT_EQ(p.styles[1].effects, s.effects);
  EXPECT_TRUE(p.modified);

  p.modified = false;
  StyleDef kept{a, "Autre", {}};
  // With true the id is kept, and an id already in the project means the style is there: nothing
  // is added, the name "Autre" is not used and the flag stays down.
  EXPECT_EQ(add_style(p, kept, true), a);
  EXPECT_EQ(p.styles.size(), 2u);
  EXPECT_FALSE(p.modified);
  EXPECT_EQ(add_style(p, s, true), "st9");
  ASSERT_EQ(p.styles.size(), 3u);
  EXPECT_EQ(p.styles[2], s);  // name kept as given, even when taken
  EXPECT_TRUE(p.modified);
}

TEST(Styles, UniqueNameCountsFromTheGivenName) {
  std::vector<StyleDef> list{{"st1", "Nuit", {}}, {"st2", "Nuit 3", {}}};
  // The first free number from 2 upwards is taken, so "Nuit 3" does not get in the way. Once "Nuit
  // 2" is taken too, the next free one is 4.
  EXPECT_EQ(unique_name(list, "Nuit"), "Nuit 2");
  list.push_back({"st3", "Nuit 2", {}});
  EXPECT_EQ(unique_name(list, "Nuit"), "Nuit 4");
  // The number is added to the whole given name; a number already at its end is not counted up.
  EXPECT_EQ(unique_name(list, "Nuit 2"), "Nuit 2 2");
  EXPECT_EQ(unique_name(list, "Jour"), "Jour");
}

TEST(Styles, DuplicateTwiceGivesTheSameCopyName) {
  Project p = two_playlists();
  const std::string id = new_style(p, "Nuit", {EffectDef{"flou", true, {{"force", 0.5f}}, {}, {}, "e1"}});
  const auto c1 = duplicate_style(p, id);
  const auto c2 = duplicate_style(p, id);
  ASSERT_TRUE(c1 && c2);
  EXPECT_NE(*c1, *c2);
  EXPECT_EQ(find_style(p.styles, *c1)->name, "Nuit (copie)");
  // Copies of styles may share a name, unlike copies of habillages, which are numbered.
  EXPECT_EQ(find_style(p.styles, *c2)->name, "Nuit (copie)");
  EXPECT_EQ(find_style(p.styles, *c2)->effects, find_style(p.styles, id)->effects);
  p.modified = false;
  EXPECT_FALSE(duplicate_style(p, "st-absent"));
  EXPECT_FALSE(p.modified);
  EXPECT_EQ(p.styles.size(), 3u);
}

TEST(Styles, PlaylistListsAndSelection) {
  Project p = two_playlists();
  const std::string a = new_style(p, "A", {});
  const std::string b = new_style(p, "B", {});
  const std::string c = create_style_in_playlist(p, "C", {});
  // Insertion positions: past the end appends, 0 puts first, a listed id stays.
  playlist_add_style(p, a, 10);
  // The list grows from [c] to [c, a] and then to [b, c, a].
  playlist_add_style(p, b, 0);
  p.modified = false;
  playlist_add_style(p, a, 0);
  // Adding a listed id moves nothing but still raises the flag.
  EXPECT_TRUE(p.modified);
  EXPECT_EQ(active_playlist(p)->styles, (std::vector<std::string>{b, c, a}));
  active_playlist(p)->styles.push_back("st-absent");
  std::vector<std::string> names;
  for (const StyleDef* s : playlist_styles(p)) names.push_back(s->name);
  EXPECT_EQ(names, (std::vector<std::string>{"B", "C", "A"}));

  set_playlist_style(p, c);
  EXPECT_EQ(playlist_style(p)->name, "C");
  EXPECT_EQ(playlist_style(p, std::string("p1")), nullptr);  // the other playlist selects none
  // c is now listed twice, and the removal has to take out both entries.
  active_playlist(p)->styles.push_back(c);
  playlist_remove_style(p, c);
  EXPECT_EQ(active_playlist(p)->styles, (std::vector<std::string>{b, a, "st-absent"}));
  EXPECT_FALSE(active_playlist(p)->style);  // the selection went with it
  p.modified = false;
  playlist_remove_style(p, "st-jamais");
  // The flag goes up even though the id was not in the list.
  EXPECT_TRUE(p.modified);
  set_playlist_style(p, std::string("st-absent"));
  EXPECT_EQ(playlist_style(p), nullptr);
}

TEST(Habillages, AddRepairsLayersAndMakesNamesUnique) {
  Project p = two_playlists();
  // The first "c1" keeps its id. The repeated one and the empty one get new ids, because ids must
  // differ within one habillage.
  const std::string a = add_habillage(p, "Titres", {layer("c1", "Logo"), layer("c1", "Bas"), layer("", "Haut")});
  const Habillage* h = find_habillage(p.habillages, a);
  ASSERT_TRUE(h);
  EXPECT_TRUE(id_matches(a, "h"));
  EXPECT_EQ(h->calques[0].id, "c1");
  EXPECT_TRUE(id_matches(h->calques[1].id, "c"));
  EXPECT_TRUE(id_matches(h->calques[2].id, "c"));
  EXPECT_NE(h->calques[1].id, h->calques[2].id);
  const std::string b = add_habillage(p, "Titres", {});
  EXPECT_EQ(find_habillage(p.habillages, b)->name, "Titres 2");
}

TEST(Habillages, DuplicatesKeepLayerIdsAndNumberTheirNames) {
  Project p = two_playlists();
  const std::string id = add_habillage(p, "Titres", {layer("c1", "Logo"), layer("c2", "Bas")});
  const auto d1 = duplicate_habillage(p, id);
  const auto d2 = duplicate_habillage(p, id);
  ASSERT_TRUE(d1 && d2);
  EXPECT_EQ(find_habillage(p.habillages, *d1)->name, "Titres (copie)");
  EXPECT_EQ(find_habillage(p.habillages, *d2)->name, "Titres (copie) 2");
  // Layer ids are copied as they are: they already differ within the copy, and repeating them in
  // another habillage is allowed.
  EXPECT_EQ(find_habillage(p.habillages, *d2)->calques, find_habillage(p.habillages, id)->calques);
  EXPECT_FALSE(duplicate_habillage(p, "h-absent"));
}

TEST(Habillages, PlaylistSelection) {
  Project p = two_playlists();
  const std::string a = add_habillage(p, "A", {});
  const std::string b = add_habillage(p, "B", {});
  playlist_add_habillage(p, a);
  playlist_add_habillage(p, b, 0);
  // b is already listed, so position 5 is ignored and it stays first.
  playlist_add_habillage(p, b, 5);
  EXPECT_EQ(active_playlist(p)->habillages, (std::vector<std::string>{b, a}));
  // Listing a habillage does not select it.
  EXPECT_EQ(playlist_habillage(p), nullptr);
  p.playlists[0].habillage = a;
  active_playlist(p)->habillage = b;
  EXPECT_EQ(playlist_habillage(p)->name, "B");
  EXPECT_EQ(playlist_habillage(p, std::string("p1"))->name, "A");
  p.playlists[0].habillage = "h-absent";
  EXPECT_EQ(playlist_habillage(p, std::string("p1")), nullptr);
}

TEST(Habillages, OlderSingleDressingIsAdoptedEverywhere) {
  Project p = two_playlists();
  // Takes the name "Habillage" beforehand, so the adopted one has to become "Habillage 2".
  add_habillage(p, "Habillage", {});
  p.playlists[0].habillage = "h-ancien";
  p.midi.push_back(Assoc{});
  p.midi.back().chemin = "hab/on";
  p.midi.push_back(Assoc{});
  p.midi.back().chemin = "hab/c1/opacite";
  p.midi.push_back(Assoc{});
  p.midi.back().chemin = "hab";
  p.modified = false;
  // Adoption adds the new id to both playlists, active or not, and selects it there, replacing the
  // earlier choice "h-ancien".
  adopt_legacy_habillage(p, {layer("", "Logo")});
  ASSERT_EQ(p.habillages.size(), 2u);
  const Habillage& h = p.habillages[1];
  EXPECT_EQ(h.name, "Habillage 2");
  EXPECT_FALSE(h.calques[0].id.empty());
  for (const PlaylistDef& pl : p.playlists) {
    EXPECT_EQ(pl.habillages.back(), h.id);
    EXPECT_EQ(pl.habillage, h.id);
  }
  EXPECT_EQ(p.midi[0].chemin, "hab/on");
  // Only a path that leads to a layer gets the new id inserted: "hab/c1/opacite" becomes
  // "hab/<id>/c1/opacite", while "hab/on" and "hab" stay as they are.
  EXPECT_EQ(p.midi[1].chemin, "hab/" + h.id + "/c1/opacite");
  EXPECT_EQ(p.midi[2].chemin, "hab");
  EXPECT_TRUE(p.modified);

  Project q = two_playlists();
  // Without layers there is nothing to adopt, so neither the list nor the flag changes.
  adopt_legacy_habillage(q, {});
  EXPECT_TRUE(q.habillages.empty());
  EXPECT_FALSE(q.modified);
}

}  // namespace
