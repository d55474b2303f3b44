// The catalogue's cards as the scene library draws them: the strip per item
// state, the progress strip, the "Nouveau" pill, the star, the item menu and
// its deletions, and the hover video in place of the still picture.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "double_click.h"
#include "platform/process.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "live/live.h"
#include "overlay/overlay.h"
#include "project/scene_ops.h"
#include "ui/bibliotheque/catalogue_card.h"
#include "ui/bibliotheque/scene_library.h"
#include "ui_bibliotheque/shapes.h"

namespace {

namespace fs = std::filesystem;
namespace bib = ui::bibliotheque;
using gui::testing::Harness;
using testing_support::eventually;

constexpr gui::Point kAt{20.0f, 20.0f};  // the card's top-left corner

// A catalogue in a temporary folder with one item, and the card drawn from it frame after frame.
// The folder is declared before the catalogue, so it is destroyed after it. The bodies hold this
// object's address: it must outlive them and stay in place.
struct Shelf {
  testing_support::TempDir dir;
  catalogue::Catalogue c;
  ui::UiState state;
  catalogue::Contenu item;
  std::optional<std::string> local;  // the local file the card is told of
  // One entry per frame drawn, empty when the card asked for nothing. A click may span several
  // frames, so tests search the whole history.
  std::vector<std::optional<std::string>> added, starred;
  Shelf() {
    c = catalogue::Catalogue::load(catalogue::Places::below(dir.path()), {}, dir.path() / "kelvaro.json");
    c.next_list = c.now() + std::chrono::hours(1);
    item.id = "clip";
    item.nom = "Vagues";
    item.famille = "video";
    // One byte over a million, to show that the size is rounded up: the strip reads "2 Mo".
    item.taille = 1'000'001;
    item.sha256 = std::string(64, 'a');
    item.publie_le = "2026-06-01T00:00:00Z";
    // The catalogue holds its own copy. A test that changes the item's family has to assign this
    // list again, or the card and the catalogue would disagree.
    c.items = {item};
  }
  ~Shelf() {
    // Ticks until no hash is running. This happens before the members are destroyed, while the
    // catalogue and the folder it reads still exist.
    EXPECT_TRUE(eventually([&] {
      c.tick();
      return c.hash_running == 0;
    }));
  }
  // The item's file on disk, known to the catalogue as current.
  std::string download(const std::string& folder, const std::string& ext) {
    const fs::path file = c.places.content / folder / (item.id + "." + ext);
    testing_support::write_file(file, "v");
    // The card and the fingerprints know the file by this text, built from the content root, and
    // not by the file system path written above.
    local = c.places.content_root_text() + "/" + folder + "/" + item.id + "." + ext;
    return *local;
  }
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      gui::area(ui, gui::Id::of("page"), {0, 0}, gui::Layer::Middle, [&] {
        ui.set_cursor({0, 0});
        ui.allocate({400, 300});
        std::optional<std::string> star;
        // Rebuilt on every frame, so a change to the item or the local file shows on the next one.
        // The key is the item's id behind "cat:", the value the star hands back.
        const ui::catalogue::CardEntry e{item, item.nom, "cat:" + item.id, local};
        added.push_back(ui::catalogue::card(ui, gui::Id::of("carte"), kAt, e, c, state, star));
        starred.push_back(star);
      });
    };
  }
  bool any_added() const {
    for (const auto& a : added)
      if (a) return true;
    return false;
  }
  std::optional<std::string> last_added() const {
    // Walks backwards, because frames drawn after the click add empty entries behind the one that
    // counts.
    for (auto it = added.rbegin(); it != added.rend(); ++it)
      if (*it) return *it;
    return std::nullopt;
  }
};

// The card is 160 wide: a picture 90 high, then this strip of 26 below it, from y 110 to 136 on
// the page.
constexpr gui::Rect kStrip{kAt.x, kAt.y + 90.0f, kAt.x + 160.0f, kAt.y + 116.0f};
constexpr gui::Rect kFace{kAt.x, kAt.y, kAt.x + 160.0f, kAt.y + 90.0f};

using bibliotheque_testing::text_shown;

// First filled rectangle of exactly this colour, taken from its two recorded corners. Tests rely
// on the colour being used for one thing on the card.
std::optional<gui::Rect> filled(const Harness& h, gui::Colour colour) {
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::RectFilled && s.colour == colour && s.points.size() == 2)
      return gui::Rect{s.points[0].x, s.points[0].y, s.points[1].x, s.points[1].y};
  return std::nullopt;
}

// One shelf goes through the states in turn: offline, reachable, waiting, downloading, cancelled,
// on disk. Each step starts from what the one before left, so their order matters.
TEST(CatalogueCard, TheStripActsByTheItemState) {
  Harness h({400, 300});
  ASSERT_TRUE(h.ok());
  Shelf k;
  auto body = k.body();
  // Offline and not on disk: the strip says so and a click does nothing.
  k.c.list_unavailable = true;
  h.frames(2, body);
  EXPECT_TRUE(text_shown(h, "Hors connexion"));
  h.click(kStrip);
  EXPECT_TRUE(k.c.queue.empty());
  EXPECT_FALSE(k.any_added());
  // Reachable: queued once, and asked for as a scene.
  k.c.list_unavailable = false;
  h.frame(body);
  EXPECT_TRUE(text_shown(h, "Télécharger · 2 Mo"));
  h.click(kStrip);
  h.frame(body);
  ASSERT_EQ(k.c.queue.size(), 1u);
  // The wish to add the item is kept in the interface's state, apart from the catalogue's download
  // queue. The click must fill both.
  EXPECT_EQ(bib::catalogue_cards(k.state).cards.catalogue_requested, std::vector<std::string>{"clip"});
  EXPECT_TRUE(text_shown(h, "En attente · Annuler"));
  // Downloading at 0.42: its text and a 3-point orange strip over 42 % of the width.
  k.c.queue[0].state = catalogue::QueueState{catalogue::QueueState::Downloading};
  // Shared with the catalogue, so the test can still read the cancel flag after the card has set
  // it.
  auto progress = std::make_shared<catalogue::Progress>();
  progress->total = 100;
  progress->done = 42;
  k.c.current = catalogue::CurrentDownload{"clip", progress};
  h.frame(body);
  EXPECT_TRUE(text_shown(h, "42 % · Annuler"));
  const auto bar = filled(h, gui::Colour(255, 154, 31));
  ASSERT_TRUE(bar);
  EXPECT_FLOAT_EQ(bar->x0, kAt.x);
  // 42 of 100 done over 160 points gives a bar of 67.2.
  EXPECT_NEAR(bar->width(), 0.42f * 160.0f, 0.01f);
  // The bar lies along the bottom of the strip: it ends at y 136 and, being 3 high, starts at 133.
  EXPECT_FLOAT_EQ(bar->y1, kStrip.y1);
  EXPECT_FLOAT_EQ(bar->height(), 3.0f);
  // Cancelled: the request goes with it.
  h.click(kStrip);
  EXPECT_TRUE(progress->cancel_flag.load());
  EXPECT_TRUE(bib::catalogue_cards(k.state).cards.catalogue_requested.empty());
  // Cancelling only raises the flag. With no download at work to end itself, the test clears the
  // current one and the queue.
  k.c.current.reset();
  k.c.queue.clear();
  // On disk and current: the strip or a double click hands back the local file.
  const std::string file = k.download("Videos", "mp4");
  h.frame(body);
  EXPECT_TRUE(text_shown(h, "Ajouter"));
  EXPECT_FALSE(filled(h, gui::Colour(255, 154, 31))) << "no progress strip";
  h.click(kStrip);
  EXPECT_EQ(k.last_added(), file);
  // Forgets the strip's result, so that the next check can only be met by the double click.
  k.added.clear();
  bibliotheque_testing::double_click(h, {kFace.cx(), kFace.cy()}, body);
  EXPECT_EQ(k.last_added(), file);
}

TEST(CatalogueCard, TheNewPillFollowsThePreviousLook) {
  struct Row {
    // Seconds since 1970, to compare with the publication date: 2026-06-01 at midnight UTC is
    // 1780272000, after the second row's look and before the third's. Empty means the catalogue
    // was never looked at, and then nothing is marked new.
    std::optional<std::uint64_t> seen;
    std::string published;
    bool shown;
  };
  const std::vector<Row> rows = {
      {std::nullopt, "2026-06-01T00:00:00Z", false},
      {1780000000, "2026-06-01T00:00:00Z", true},   // looked on 2026-05-28
      {1790000000, "2026-06-01T00:00:00Z", false},
      {1790000000, "bientôt", true},                 // malformed: the latest possible
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.published + (r.seen ? std::to_string(*r.seen) : " never"));
    Harness h({400, 300});
    ASSERT_TRUE(h.ok());
    Shelf k;
    k.item.publie_le = r.published;
    bib::catalogue_cards(k.state).cards.catalogue_seen = r.seen;
    auto body = k.body();
    h.frames(2, body);
    const auto pill = filled(h, gui::Colour(198, 241, 79));
    EXPECT_EQ(pill.has_value(), r.shown);
    EXPECT_EQ(text_shown(h, "Nouveau"), r.shown);
    if (!pill) continue;
    // Starts at x 54, to the right of the star, which the next test clicks between 28 and 42.
    EXPECT_FLOAT_EQ(pill->x0, kAt.x + 34.0f);
    EXPECT_FLOAT_EQ(pill->y0, kAt.y + 6.0f);
    EXPECT_FLOAT_EQ(pill->height(), 17.0f);
  }
}

TEST(CatalogueCard, TheStarWritesTheCardKey) {
  Harness h({400, 300});
  ASSERT_TRUE(h.ok());
  Shelf k;
  auto body = k.body();
  h.move(kFace.cx(), kFace.cy());
  h.frames(2, body);
  h.click({kAt.x + 8.0f, kAt.y + 8.0f, kAt.x + 22.0f, kAt.y + 22.0f});
  bool starred = false;
  // The key comes out in a single frame of the click, so one match in the history is enough.
  for (const auto& s : k.starred) starred = starred || s == "cat:clip";
  EXPECT_TRUE(starred);
  // The star lies over the picture, and a click on it must not count as adding the item.
  EXPECT_FALSE(k.any_added());
}

// Opens the card's menu from its dots.
void open_menu(Harness& h, const Harness::Body& body) {
  h.move(kFace.cx(), kFace.cy());
  h.frame(body);
  // The pointer spends a frame on the picture first, then clicks the dots, a 16 by 12 area near
  // the top right corner. The last frame lets the menu be drawn.
  h.click({kAt.x + 160.0f - 24.0f, kAt.y + 8.0f, kAt.x + 160.0f - 8.0f, kAt.y + 20.0f});
  h.frame(body);
}

TEST(CatalogueCard, ItemMenuDeletesA3DItemAtOnceAndAVideoOnlyFromItsSubmenu) {
  for (const bool video : {false, true}) {
    SCOPED_TRACE(video ? "video" : "3d");
    Harness h({400, 300});
    ASSERT_TRUE(h.ok());
    Shelf k;
    if (!video) {
      k.item.famille = "3d";
      k.c.items = {k.item};
    }
    const std::string key = video ? k.download("Videos", "mp4") : k.download("3D", "glb");
    const fs::path file = video ? k.c.places.content / "Videos" / "clip.mp4" : k.c.places.content / "3D" / "clip.glb";
    // The hash equals the item's own, so the file counts as current and the menu has no entry for
    // adding an older version.
    k.c.fingerprints[key] = {1, 0, std::string(64, 'a')};
    auto body = k.body();
    h.frames(2, body);
    open_menu(h, body);
    EXPECT_FALSE(h.record().find("Ajouter (version actuelle)")) << "only for an outdated item";
    const gui::WidgetRecord* del = h.record().find("Supprimer de l'ordinateur");
    ASSERT_TRUE(del);
    // Copied because the record changes with the click, and the video case needs the place again
    // to reach the submenu.
    const gui::Rect at = del->rect;
    h.click(at);
    h.frame(body);
    if (!video) {
      EXPECT_FALSE(fs::exists(file));
      // Deleting also forgets the fingerprint and marks the table as changed. Otherwise the
      // catalogue would go on describing a file that is gone.
      EXPECT_FALSE(k.c.fingerprints.contains(key));
      EXPECT_TRUE(k.c.fingerprints_dirty);
      EXPECT_FALSE(h.record().find("Supprimer de l'ordinateur")) << "the menu closed";
      continue;
    }
    EXPECT_TRUE(fs::exists(file)) << "a video asks first";
    // For a video the entry only leads to a submenu. The pointer is brought back onto it and a few
    // frames pass before the warning and its button are looked for.
    h.move(at.cx(), at.cy());
    h.frames(3, body);
    EXPECT_TRUE(text_shown(h, "Les projets qui utilisent cette vidéo ne la trouveront plus. Vous pourrez la télécharger à nouveau."));
    const gui::WidgetRecord* yes = h.record().find("Supprimer");
    ASSERT_TRUE(yes);
    h.click(yes->rect);
    h.frame(body);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(k.c.fingerprints.contains(key));
  }
}

TEST(CatalogueCard, AnOutdatedItemAddsTheFileOnDiskAndAFailedDeletionKeepsTheMenu) {
  Harness h({400, 300});
  ASSERT_TRUE(h.ok());
  Shelf k;
  k.item.famille = "3d";
  k.c.items = {k.item};
  const std::string key = k.download("3D", "glb");
  // The item's hash is all "a" and this one all "b": the difference makes the card offer an
  // update.
  k.c.fingerprints[key] = {1, 0, std::string(64, 'b')};  // another version on the service
  k.c.validated.insert(key);
  auto body = k.body();
  h.frames(2, body);
  EXPECT_TRUE(text_shown(h, "Mettre à jour"));
  open_menu(h, body);
  const gui::WidgetRecord* add = h.record().find("Ajouter (version actuelle)");
  ASSERT_TRUE(add);
  h.click(add->rect);
  // The file on disk is handed back as it is, although a newer version exists.
  EXPECT_EQ(k.last_added(), key);
  // The file went away behind the card's back: nothing to delete, the menu stays.
  open_menu(h, body);
  // Removed only once the menu is open, so the entry is still there to click and the deletion
  // itself has to fail.
  fs::remove(k.c.places.content / "3D" / "clip.glb");
  const gui::WidgetRecord* del = h.record().find("Supprimer de l'ordinateur");
  ASSERT_TRUE(del);
  h.click(del->rect);
  h.frame(body);
  // A failed deletion changes nothing: the fingerprint stays and the menu remains open.
  EXPECT_TRUE(k.c.fingerprints.contains(key));
  EXPECT_TRUE(h.record().find("Supprimer de l'ordinateur")) << "the menu stays";
}

TEST(CatalogueCard, ThePointerRestingOnTheCardShowsThePreviewVideo) {
  Harness h({400, 300});
  ASSERT_TRUE(h.ok());
  // Needed for h.picture(): this test looks at pixels, not only at recorded shapes.
  h.set_read_back(true);
  Shelf k;
  k.item.apercu = "https://127.0.0.1:9/apercus/clip.mp4";
  k.c.items = {k.item};
  // The clip is placed beforehand where the catalogue looks for this item's preview, under the
  // folder, name and extension of its address, so nothing has to be fetched.
  const fs::path clip = k.c.preview_path("apercus", "clip", "mp4");
  fs::create_directories(clip.parent_path());
  // Makes one second of plain red, 25 frames of 64 by 36, the same 16:9 shape as the picture area.
  // The ffmpeg program must be installed for the test to pass.
  auto made = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "color=c=red:s=64x36:r=25", "-t", "1", "-pix_fmt", "yuv420p", clip.string()},
                            std::chrono::minutes(2));
  ASSERT_TRUE(made.ok() && fs::exists(clip));
  auto body = k.body();
  h.frames(2, body);
  const std::uint8_t* still = h.picture().pixel(static_cast<std::uint32_t>(kFace.cx()), static_cast<std::uint32_t>(kFace.cy()));
  EXPECT_LT(still[0], 120) << "no picture before the pointer rests";
  h.move(kFace.cx(), kFace.cy());
  ui::CatalogueCardsState& own = bib::catalogue_cards(k.state);
  // Each try draws a frame, since the player only starts and advances while the card is being
  // drawn under the pointer.
  ASSERT_TRUE(eventually([&] {
    h.frame(body);
    return own.hover.catalogue_player && own.hover.catalogue_player->frames_shown >= 2;
  }));
  h.frame(body);
  const std::uint8_t* px = h.picture().pixel(static_cast<std::uint32_t>(kFace.cx()), static_cast<std::uint32_t>(kFace.cy()));
  // Wide margins on red and green, because the conversion to yuv420p and back does not return the
  // exact colour.
  EXPECT_GT(px[0], 180);
  EXPECT_LT(px[1], 80);
  // The pointer leaves: the player stops.
  h.move(390, 290);
  h.frame(body);
  EXPECT_FALSE(own.hover.catalogue_player);
}

}  // namespace

namespace {

// The items asked for from a card, added once downloaded.
TEST(CatalogueQueue, AnItemIsAddedTheFrameItIsCurrentAVanishedOneIsDropped) {
  // Used here for its catalogue and state only: no card is drawn, and process_catalogue_queue is
  // called directly, once for each frame imagined.
  Shelf k;
  project::Project project;
  project.path = k.dir / "Soir" / "Soir.kelvaro";
  project::PlaylistDef pl;
  pl.id = "p1";
  pl.name = "Une";
  project.playlists = {pl};
  live::Live live;
  overlay::Overlay overlay;
  bib::Context c{project, live, k.state, overlay, 2.0};
  // A reference to the list the queue works on, so the test both fills it and sees what each call
  // leaves.
  std::vector<std::string>& asked = bib::catalogue_cards(k.state).cards.catalogue_requested;
  // Queued while downloading, and twice: kept until current.
  asked = {"clip", "clip"};
  // While the item is still in the download queue the requests must survive the call, as nothing
  // can be added yet.
  k.c.queue.push_back(catalogue::QueueEntry{"clip", catalogue::QueueState{catalogue::QueueState::Downloading}});
  bib::process_catalogue_queue(c, &k.c);
  EXPECT_EQ(asked, (std::vector<std::string>{"clip", "clip"}));
  EXPECT_TRUE(project.playlists[0].scenes.empty());
  // Downloaded: added the first frame it is current, named after the item; the second keeps the default name.
  k.c.queue.clear();
  // Out of the queue and on disk: both requests are met in the same call, one scene each.
  k.download("Videos", "mp4");
  bib::process_catalogue_queue(c, &k.c);
  EXPECT_TRUE(asked.empty());
  ASSERT_EQ(project.playlists[0].scenes.size(), 2u);
  EXPECT_EQ(project::find_scene(project.scenes, project.playlists[0].scenes[0])->name, "Vagues");
  EXPECT_NE(project::find_scene(project.scenes, project.playlists[0].scenes[1])->name, "Vagues");
  EXPECT_EQ(project::find_scene(project.scenes, project.playlists[0].scenes[0])->contenu, "clip");
  // A vanished item, and one whose file went though it was asked for: dropped, nothing added.
  asked = {"parti", "clip"};
  fs::remove(k.c.places.content / "Videos" / "clip.mp4");
  bib::process_catalogue_queue(c, &k.c);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(project.playlists[0].scenes.size(), 2u);
}

}  // namespace
