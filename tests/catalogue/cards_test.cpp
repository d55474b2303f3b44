// The catalogue cards' rules: size texts, the button per item state, what
// clicks do, the "Nouveau" badge and deleting a downloaded item.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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
