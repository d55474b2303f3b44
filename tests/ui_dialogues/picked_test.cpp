// The finished picks: a widget gets the file of its own request, once; the
// sixteen newest are kept, so picks for different widgets all arrive; a
// cancelled pick leaves nothing.
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ui/dialogues/picked.h"

namespace {

namespace dl = ui::dialogues;
using dl::PendingPick;

TEST(PickedFile, ClaimedOnceByTheWidgetThatAsked) {
  gui::Memory memory;
  const gui::Id mine = gui::Id::of("calque", 1), other = gui::Id::of("calque", 2);
  EXPECT_FALSE(dl::take_picked_file(memory, mine)) << "no picker opened";
  const std::uint64_t n = dl::next_pick_number();
  const std::uint64_t m = dl::next_pick_number();
  EXPECT_EQ(m, n + 1);
  memory.insert_temp(mine, PendingPick{n});
  memory.insert_temp(other, PendingPick{m});
  EXPECT_FALSE(dl::take_picked_file(memory, mine)) << "nothing picked yet";
  std::thread([n] { dl::store_picked(n, "/images/a.png"); }).join();
  EXPECT_FALSE(dl::take_picked_file(memory, other)) << "another request's file";
  EXPECT_EQ(dl::take_picked_file(memory, mine), "/images/a.png");
  EXPECT_FALSE(dl::take_picked_file(memory, mine)) << "claimed once";
  EXPECT_NE(memory.get<PendingPick>(other), nullptr) << "still waiting";
}

TEST(PickedFile, AFontPickedWhileAnImageWaitsLeavesBothAndOnlyTheSixteenNewestStay) {
  gui::Memory memory;
  const gui::Id image = gui::Id::of("image"), font = gui::Id::of("police");
  const std::uint64_t i = dl::next_pick_number(), f = dl::next_pick_number();
  memory.insert_temp(image, PendingPick{i});
  memory.insert_temp(font, PendingPick{f});
  dl::store_picked(i, "/images/a.png");
  dl::store_picked(f, "/polices/b.ttf");
  EXPECT_EQ(dl::take_picked_file(memory, font), "/polices/b.ttf");
  EXPECT_EQ(dl::take_picked_file(memory, image), "/images/a.png");

  // A pick nobody claims goes once sixteen newer ones finished.
  const std::uint64_t old = dl::next_pick_number();
  memory.insert_temp(image, PendingPick{old});
  dl::store_picked(old, "/images/vieux.png");
  for (std::size_t k = 0; k < dl::kKeptPicks; ++k) dl::store_picked(dl::next_pick_number(), "/autre.png");
  EXPECT_FALSE(dl::take_picked_file(memory, image));
}

}  // namespace
