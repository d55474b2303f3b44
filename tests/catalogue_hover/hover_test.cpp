// The hover preview of catalogue cards: the 0.3 s delay on the harness's
// stepped clock, one real ffmpeg child per preview (seen in /proc), frames
// that reach the texture, the spinner while the file downloads, and the
// still picture when there is no preview or no decoder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "gui/painter.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "platform/process.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/catalogue/hover.h"

namespace {

namespace fs = std::filesystem;
namespace cards = ui::catalogue;
using testing_support::eventually;

// A short looping clip of one colour, made by lavfi.
void make_clip(const fs::path& file, const std::string& colour) {
  fs::create_directories(file.parent_path());
  auto made = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "color=c=" + colour + ":s=64x36:r=25", "-t", "1", "-pix_fmt", "yuv420p", file.string()},
                            std::chrono::minutes(2));
  ASSERT_TRUE(made.ok() && fs::exists(file)) << file;
}

std::string cmdline(int pid) {
  std::string s = testing_support::read_file("/proc/" + std::to_string(pid) + "/cmdline");
  for (char& ch : s)
    if (ch == '\0') ch = ' ';
  return s;
}

constexpr gui::Rect kStill{0, 0, 160, 90};       // where a card shows its video
constexpr gui::Point kCentre{240.0f, 140.0f};    // the centre of a card's picture

struct Shelf {
  testing_support::TempDir dir;
  catalogue::Catalogue c;
  cards::HoverState h;
  gui::testing::Harness harness{{320, 200}};
  std::vector<catalogue::Contenu> items;
  int over = -1;  // the card under the pointer (-1: none)
  double drawn_at = 0.0;
  std::vector<std::shared_ptr<cards::FrameSlot>> slots;  // every player's, to see their readers end

  Shelf() {
    c = catalogue::Catalogue::load(catalogue::Places::below(dir.path()), {}, dir.path() / "kelvaro.json");
    c.next_list = c.now() + std::chrono::hours(1);
  }
  ~Shelf() {
    cards::stop_player(h, harness.ui().textures());
    for (const auto& s : slots) EXPECT_TRUE(eventually([&] { return s->reader_done.load(); })) << "a reader never ended";
  }
  catalogue::Contenu& add(const std::string& id, bool with_address = true) {
    catalogue::Contenu item;
    item.id = id;
    item.famille = "video";
    if (with_address) item.apercu = "https://127.0.0.1:9/apercus/" + id + ".mp4";
    items.push_back(item);
    return items.back();
  }
  fs::path preview(const std::string& id) const { return c.preview_path("apercus", id, "mp4"); }

  void frame() {
    harness.frame([&](gui::Ui& ui) {
      drawn_at = ui.time();
      gui::area(ui, gui::Id::of("cartes"), {0, 0}, gui::Layer::Middle, [&] {
        ui.allocate(gui::Vec2{300.0f, 180.0f});  // the cards' room: drawing is clipped to it
        for (std::size_t i = 0; i < items.size(); ++i) {
          if (auto video = cards::hover_frame(items[i].id, h, ui)) ui.painter().image(*video, kStill);
          cards::hover_video(items[i], over == static_cast<int>(i), kCentre, c, h, ui);
        }
      });
    });
    if (h.catalogue_player && (slots.empty() || slots.back() != h.catalogue_player->slot))
      slots.push_back(h.catalogue_player->slot);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  int pid() const { return h.catalogue_player ? h.catalogue_player->process.pid() : -1; }
  const std::uint8_t* pixel(float x, float y) const {
    return harness.picture().pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
  }
};

TEST(CatalogueHover, RestingStartsOneDecoderWhoseFramesReachTheTexture) {
  Shelf s;
  ASSERT_TRUE(s.harness.ok());
  s.add("clip");
  make_clip(s.preview("clip"), "red");
  s.over = 0;
  s.frame();     // the pointer comes onto the card
  s.frames(12);  // 0.2 s
  EXPECT_FALSE(s.h.catalogue_player) << "started before 0.3 s";
  s.frames(5);   // 0.283 s
  EXPECT_FALSE(s.h.catalogue_player);
  s.frame();     // 0.3 s
  ASSERT_TRUE(s.h.catalogue_player);
  // The child may still be on its way to its program image when its number
  // is known.
  const int child = s.pid();
  std::string args;
  EXPECT_TRUE(eventually([&] {
    args = cmdline(child);
    return args.find("ffmpeg") != std::string::npos;
  })) << args;
  EXPECT_NE(args.find("-protocol_whitelist file -i file:" + fs::absolute(s.preview("clip")).string()), std::string::npos)
      << args;
  EXPECT_NE(args.find("scale=320:180,setsar=1 -f rawvideo -pix_fmt rgba pipe:1"), std::string::npos) << args;

  // The video keeps coming: several frames taken into one texture, shown red.
  ASSERT_TRUE(eventually([&] {
    s.frame();
    return s.h.catalogue_player->frames_shown >= 3;
  }));
  ASSERT_TRUE(s.h.catalogue_player->texture);
  EXPECT_EQ(s.harness.ui().textures().get(cards::kPreviewTexture)->gl, s.h.catalogue_player->texture->gl);
  s.frame();
  const std::uint8_t* px = s.pixel(80, 45);
  EXPECT_GT(px[0], 200);
  EXPECT_LT(px[1], 60);
  EXPECT_LT(px[2], 60);
  EXPECT_EQ(s.harness.ui().textures().size(), 1u);

  // The pointer leaves: the child is killed and reaped at once, the texture freed.
  const int first = s.pid();
  s.over = -1;
  s.frame();
  EXPECT_FALSE(s.h.catalogue_player);
  EXPECT_FALSE(s.h.catalogue_hover);
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(first))) << "left running or a zombie";
  EXPECT_FALSE(s.harness.ui().textures().get(cards::kPreviewTexture));
}

TEST(CatalogueHover, AnotherCardStopsTheFirstAtOnceAndStartsAfterTheDelay) {
  Shelf s;
  ASSERT_TRUE(s.harness.ok());
  s.add("rouge");
  s.add("bleu");
  make_clip(s.preview("rouge"), "red");
  make_clip(s.preview("bleu"), "blue");
  s.over = 0;
  s.frames(19);
  ASSERT_TRUE(s.h.catalogue_player);
  const int first = s.pid();
  EXPECT_EQ(s.h.catalogue_player->id, "rouge");

  s.over = 1;
  s.frame();
  EXPECT_FALSE(s.h.catalogue_player) << "the first preview outlived the move";
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(first))) << "left running or a zombie";
  ASSERT_TRUE(s.h.catalogue_hover);
  EXPECT_EQ(s.h.catalogue_hover->first, "bleu");
  s.frames(17);
  EXPECT_FALSE(s.h.catalogue_player);
  s.frame();
  ASSERT_TRUE(s.h.catalogue_player);
  EXPECT_EQ(s.h.catalogue_player->id, "bleu");
  // The child may still be on its way to its program image when its number
  // is known: its command line is the second card's once it got there.
  const int second = s.pid();
  EXPECT_TRUE(eventually([&] { return cmdline(second).find("bleu.mp4") != std::string::npos; })) << cmdline(second);
  // Only the playing card takes the texture.
  ASSERT_TRUE(eventually([&] {
    s.frame();
    return s.h.catalogue_player->texture.has_value();
  }));
  s.frame();
  const std::uint8_t* px = s.pixel(80, 45);
  EXPECT_LT(px[0], 60);
  EXPECT_GT(px[2], 200);
}

// Rows where the card keeps its still picture: no player and no spinner.
TEST(CatalogueHover, StillPictureWithoutAddressDecoderOrDecodableFile) {
  struct Row {
    const char* name;
    bool address;
    bool clip;       // a real clip on disk (else garbage bytes or nothing)
    bool garbage;
    bool no_decoder;
  };
  for (const Row& r : std::vector<Row>{{"no apercu address", false, true, false, false},
                                       {"no ffmpeg", true, true, false, true},
                                       {"a file ffmpeg cannot read", true, false, true, false}}) {
    SCOPED_TRACE(r.name);
    testing_support::LogCapture log;
    Shelf s;
    ASSERT_TRUE(s.harness.ok());
    s.add("clip", r.address);
    if (r.clip) make_clip(s.preview("clip"), "red");
    if (r.garbage) testing_support::write_file(s.preview("clip"), std::string(4096, 'x'));
    if (r.no_decoder) s.h.ffmpeg = s.dir.path() / "absent" / "ffmpeg";
    s.over = 0;
    s.frame();
    const std::vector<std::uint8_t> before(s.pixel(kCentre.x, kCentre.y), s.pixel(kCentre.x, kCentre.y) + 4);
    s.frames(60);
    EXPECT_TRUE(s.c.preview_pending.empty());
    EXPECT_EQ(std::vector<std::uint8_t>(s.pixel(kCentre.x, kCentre.y), s.pixel(kCentre.x, kCentre.y) + 4), before)
        << "a spinner was drawn";
    if (r.garbage) {
      // ffmpeg starts, fails and ends; its reader ends with it and no frame comes.
      ASSERT_TRUE(s.h.catalogue_player);
      auto slot = s.h.catalogue_player->slot;
      ASSERT_TRUE(eventually([&] { return slot->reader_done.load(); }));
      s.frame();
      EXPECT_FALSE(s.h.catalogue_player->texture);
    } else {
      EXPECT_FALSE(s.h.catalogue_player);
    }
    EXPECT_FALSE(s.harness.ui().textures().get(cards::kPreviewTexture));
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
  }
}

TEST(CatalogueHover, SpinnerTurnsWhileThePreviewDownloads) {
  Shelf s;
  ASSERT_TRUE(s.harness.ok());
  s.add("clip");
  // The download is under way: the catalogue holds its target as pending.
  s.c.preview_pending.insert(s.preview("clip").string());
  s.over = 0;
  s.frames(18);  // the last one 17/60 s after the pointer came
  const auto at = [&](double angle, float radius) {
    return s.pixel(kCentre.x + radius * static_cast<float>(std::cos(angle)),
                   kCentre.y + radius * static_cast<float>(std::sin(angle)));
  };
  const std::vector<std::uint8_t> empty(s.pixel(kCentre.x, kCentre.y), s.pixel(kCentre.x, kCentre.y) + 3);
  EXPECT_EQ(std::vector<std::uint8_t>(at(5.0 * s.drawn_at + 2.4, 8.0f), at(5.0 * s.drawn_at + 2.4, 8.0f) + 3), empty)
      << "a spinner before the delay";
  for (int turn = 0; turn < 3; ++turn) {
    s.frames(turn == 0 ? 1 : 7);
    ASSERT_FALSE(s.h.catalogue_player);
    const double t = s.drawn_at;
    // On the arc: orange; in its gap: the dark disc; at the centre: the
    // disc darkens what was there.
    const std::uint8_t* arc = at(5.0 * t + 2.4, 8.0f);
    EXPECT_GT(arc[0], 180) << "turn " << turn;
    EXPECT_GT(arc[1], 80);
    EXPECT_LT(arc[2], 90);
    const std::uint8_t* gap = at(5.0 * t + 5.55, 8.0f);
    EXPECT_LT(gap[0], 120) << "turn " << turn;
    const std::uint8_t* centre = s.pixel(kCentre.x, kCentre.y);
    EXPECT_LE(centre[0], empty[0]);
    if (empty[0] + empty[1] + empty[2] > 0) {
      EXPECT_LT(centre[0] + centre[1] + centre[2], empty[0] + empty[1] + empty[2]);
    }
  }
  // The file arrives: the next frame starts the player.
  s.c.preview_pending.clear();
  make_clip(s.preview("clip"), "red");
  s.frame();
  EXPECT_TRUE(s.h.catalogue_player);
}

}  // namespace
