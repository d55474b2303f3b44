// The catalogue cards' rules: size texts, the button per item state, what
// clicks do, the "Nouveau" badge and deleting a downloaded item.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "i18n/i18n.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/catalogue/cards.h"

namespace {

namespace fs = std::filesystem;
namespace cards = ui::catalogue;
using catalogue::Echec;
using catalogue::QueueState;
using testing_support::write_file;

TEST(CatalogueCards, SizeTexts) {
  struct Row {
    std::uint64_t bytes;
    std::uint8_t language;
    const char* text;
  };
  for (const Row& r : std::vector<Row>{{0, 1, "1 Mo"},
                                       {1'000'001, 1, "2 Mo"},
                                       {999'999'999, 1, "1000 Mo"},
                                       {1'000'000'000, 1, "1,0 Go"},
                                       {1'234'000'000, 1, "1,2 Go"},
                                       {1'250'000'000, 1, "1,3 Go"}}) {
    EXPECT_EQ(cards::size_text(r.bytes, r.language), r.text) << r.bytes;
  }
  i18n::LANGUE.store(0);
  EXPECT_EQ(cards::size_text(1'000'000'000, 0), "1.0 GB");
  EXPECT_EQ(cards::size_text(0, 0), "1 MB");
  i18n::LANGUE.store(1);
}

struct Shelf {
  testing_support::TempDir dir;
  catalogue::Catalogue c;
  cards::CardState s;
  catalogue::Contenu item;
  Shelf() {
    c = catalogue::Catalogue::load(catalogue::Places::below(dir.path()), {}, dir.path() / "kelvaro.json");
    item.id = "clip";
    item.famille = "video";
    item.taille = 1'000'001;
    item.sha256 = std::string(64, 'a');
    c.items = {item};
    c.next_list = c.now() + std::chrono::hours(1);
  }
  // A hashing thread the cards started ends before the test does.
  ~Shelf() {
    EXPECT_TRUE(testing_support::eventually([&] {
      c.tick();
      return c.hash_running == 0;
    }));
  }
};

TEST(CatalogueCards, TheButtonFollowsTheItemState) {
  Shelf k;
  auto b = cards::button(k.c, k.item);
  EXPECT_EQ(b.text, "T\xc3\xa9l\xc3\xa9" "charger \xc2\xb7 2 Mo");
  EXPECT_EQ(b.action, cards::Action::Queue);
  k.c.list_unavailable = true;
  b = cards::button(k.c, k.item);
  EXPECT_EQ(b.text, "Hors connexion");
  EXPECT_EQ(b.action, cards::Action::Nothing);

  // Queueing remembers the request once; a failed item still retries offline.
  cards::click(k.c, k.s, k.item, cards::Action::Queue, std::nullopt);
  cards::click(k.c, k.s, k.item, cards::Action::Queue, std::nullopt);
  EXPECT_EQ(k.s.catalogue_requested, std::vector<std::string>{"clip"});
  EXPECT_EQ(cards::button(k.c, k.item).text, "En attente \xc2\xb7 Annuler");
  const std::vector<std::pair<Echec, std::string>> hovers = {
      {Echec::Reseau, "Connexion coup\xc3\xa9" "e : le t\xc3\xa9l\xc3\xa9" "chargement reprendra o\xc3\xb9 il s'\xc3\xa9tait arr\xc3\xaat\xc3\xa9."},
      {Echec::Espace, "Pas assez de place sur le disque (il faut deux fois la taille du fichier)."},
      {Echec::Abime, "Fichier ab\xc3\xaem\xc3\xa9, r\xc3\xa9" "essayez."},
      {Echec::Serveur, "Le site a r\xc3\xa9pondu de fa\xc3\xa7on inattendue. R\xc3\xa9" "essayez plus tard."},
      {Echec::Annule, "Le site a r\xc3\xa9pondu de fa\xc3\xa7on inattendue. R\xc3\xa9" "essayez plus tard."}};
  for (const auto& [kind, hover] : hovers) {
    k.c.queue[0].state = QueueState{QueueState::Failed, kind};
    b = cards::button(k.c, k.item);
    EXPECT_EQ(b.text, "R\xc3\xa9" "essayer");
    EXPECT_EQ(b.hover, hover);
    EXPECT_EQ(b.action, cards::Action::Queue);
  }

  // The running download is cancelled through its flag and shows its
  // progress until the thread reports back.
  k.c.queue[0].state = QueueState{QueueState::Downloading};
  auto progress = std::make_shared<catalogue::Progress>();
  progress->total = 200;
  progress->done = 85;
  k.c.current = catalogue::CurrentDownload{"clip", progress};
  b = cards::button(k.c, k.item);
  EXPECT_EQ(b.text, "42 % \xc2\xb7 Annuler");
  cards::click(k.c, k.s, k.item, b.action, std::nullopt);
  EXPECT_TRUE(progress->cancel_flag.load());
  EXPECT_TRUE(k.s.catalogue_requested.empty());
  EXPECT_EQ(cards::button(k.c, k.item).text, "42 % \xc2\xb7 Annuler");

  // Downloaded: add it, or update it when the service has another version.
  k.c.current.reset();
  k.c.queue.clear();
  const fs::path file = k.c.places.content / "Videos" / "clip.mp4";
  write_file(file, "v");
  const std::string key = k.c.places.content_root_text() + "/Videos/clip.mp4";
  b = cards::button(k.c, k.item);
  EXPECT_EQ(b.text, "Ajouter");
  EXPECT_EQ(cards::click(k.c, k.s, k.item, b.action, key), key);
  k.c.hashing.clear();
  k.c.fingerprints[key] = {1, 0, std::string(64, 'b')};
  b = cards::button(k.c, k.item);
  EXPECT_EQ(b.text, "Mettre \xc3\xa0 jour");
  cards::click(k.c, k.s, k.item, b.action, key);
  EXPECT_EQ(k.c.queue.size(), 1u);
  EXPECT_TRUE(k.s.catalogue_requested.empty()) << "an update is not a new scene";
}

TEST(CatalogueCards, NewBadge) {
  cards::CardState s;
  catalogue::Contenu item;
  item.publie_le = "2026-06-01T00:00:00Z";
  EXPECT_FALSE(cards::shows_new(s, item)) << "never looked";
  s.catalogue_seen = 1780000000;  // 2026-05-28
  EXPECT_TRUE(cards::shows_new(s, item));
  s.catalogue_seen = 1790000000;
  EXPECT_FALSE(cards::shows_new(s, item));
  item.publie_le = "bientot";
  EXPECT_TRUE(cards::shows_new(s, item)) << "a malformed time counts as the latest";
}

// A card's file is asked of the disk once, then again only when the program
// moved it (a download ended, the card deleted it), the item's family
// changed, or the look-up is two seconds old (a change made outside).
TEST(CatalogueCards, AnItemsFileIsLookedUpAgainOnlyWhenItMayHaveMoved) {
  Shelf k;
  const fs::path video = k.c.places.content / "Videos" / "clip.mp4";
  const fs::path model = k.c.places.content / "3D" / "clip.glb";
  struct Step {
    const char* what;
    std::function<void()> change;
    double now;  // the GUI clock
    bool found;
  };
  const std::vector<Step> steps = {
      {"the first look", [] {}, 0.0, false},
      {"a file put there from outside", [&] { write_file(video, "v"); }, 1.0, false},
      {"two seconds on", [] {}, 2.5, true},
      {"gone from outside, then queued", [&] {
         fs::remove(video);
         k.c.queue.push_back(catalogue::QueueEntry{"clip", QueueState{QueueState::Waiting}});
       }, 2.6, false},
      {"written while queued", [&] { write_file(video, "v"); }, 2.7, false},
      {"the download ended", [&] { k.c.queue.clear(); }, 2.8, true},
      {"deleted by its card", [&] {
         fs::remove(video);
         cards::forget_local_file(k.s, "clip");
       }, 2.9, false},
      {"another family", [&] {
         k.item.famille = "3d";
         write_file(model, "g");
       }, 3.0, true},
      {"gone, and a new clock", [&] { fs::remove(model); }, 0.5, false},
      {"back, and every look-up forgotten", [&] {
         write_file(model, "g");
         cards::forget_local_files(k.s);
       }, 0.6, true},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.change();
    EXPECT_EQ(cards::card_local_file(k.c, k.s, k.item, st.now).has_value(), st.found);
  }
  // A withdrawn item is listed by its file: its first look-up and a file
  // come or gone are counted, a standing or unchanged one is not.
  k.item.retire = true;
  const std::uint64_t before = k.s.withdrawn_looked_up;
  cards::forget_local_file(k.s, "clip");
  (void)cards::card_local_file(k.c, k.s, k.item, 1.0);
  (void)cards::card_local_file(k.c, k.s, k.item, 1.5);
  (void)cards::card_local_file(k.c, k.s, k.item, 3.5);
  EXPECT_EQ(k.s.withdrawn_looked_up, before + 1);
  fs::remove(model);
  (void)cards::card_local_file(k.c, k.s, k.item, 5.5);
  EXPECT_EQ(k.s.withdrawn_looked_up, before + 2);
}

// A still picture found on disk is not looked for again, but the other one
// is once the list gives the item only that one.
TEST(CatalogueCards, AStillPictureFoundIsKeptUntilTheItemNamesAnother) {
  Shelf k;
  gui::Textures textures;
  k.item.vignette_petite = "https://exemple.invalid/clip-petite.jpg";
  const std::string small = k.c.preview_path("vignettes", "clip-petite", "jpg");
  write_file(small, "jpg");
  k.s.catalogue_images[small] = std::nullopt;  // decoded before, unreadable
  EXPECT_FALSE(cards::picture(k.c, k.s, textures, k.item));
  fs::remove(small);
  EXPECT_FALSE(cards::picture(k.c, k.s, textures, k.item));
  EXPECT_TRUE(k.c.preview_pending.empty()) << "not fetched again";
  k.item.vignette_petite.reset();
  k.item.vignette = "http://exemple.invalid/clip.jpg";  // never fetched: not HTTPS
  EXPECT_FALSE(cards::picture(k.c, k.s, textures, k.item));
  EXPECT_TRUE(k.c.preview_failed.contains(k.c.preview_path("vignettes", "clip", "jpg")));
}

TEST(CatalogueCards, DeletingADownloadedItemForgetsItsFingerprint) {
  Shelf k;
  catalogue::Contenu scene = k.item;
  scene.id = "scene";
  scene.famille = "3d";
  EXPECT_TRUE(cards::delete_needs_confirmation(k.item));
  EXPECT_FALSE(cards::delete_needs_confirmation(scene));
  const fs::path file = k.c.places.content / "3D" / "scene.glb";
  write_file(file, "glb");
  const std::string key = k.c.places.content_root_text() + "/3D/scene.glb";
  k.c.fingerprints[key] = {3, 0, std::string(64, 'a')};
  EXPECT_TRUE(cards::delete_local(k.c, scene));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(k.c.fingerprints.contains(key));
  EXPECT_TRUE(k.c.validated.contains(key));
  EXPECT_TRUE(k.c.fingerprints_dirty);
  EXPECT_FALSE(cards::delete_local(k.c, scene)) << "nothing left to delete";
}

}  // namespace
