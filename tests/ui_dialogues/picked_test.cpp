// The picked-file slot: a widget gets the file of its own request, once; a
// later pick replaces one nobody claimed; a cancelled pick leaves nothing.
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ui/dialogues/picked.h"

namespace {

using ui::dialogues::PendingPick;

TEST(PickedFile, ClaimedOnceByTheWidgetThatAsked) {
  gui::Memory memory;
  const gui::Id mine = gui::Id::of("calque", 1), other = gui::Id::of("calque", 2);
  EXPECT_FALSE(ui::vignette_of(memory, mine)) << "no picker opened";
  const std::uint64_t n = ui::dialogues::next_pick_number();
  const std::uint64_t m = ui::dialogues::next_pick_number();
  EXPECT_EQ(m, n + 1);
  memory.insert_temp(mine, PendingPick{n});
  memory.insert_temp(other, PendingPick{m});
  EXPECT_FALSE(ui::vignette_of(memory, mine)) << "nothing picked yet";
  std::thread([n] { ui::dialogues::store_picked(n, "/images/a.png"); }).join();
  EXPECT_FALSE(ui::vignette_of(memory, other)) << "another request's file";
  EXPECT_EQ(ui::vignette_of(memory, mine), "/images/a.png");
  EXPECT_FALSE(ui::vignette_of(memory, mine)) << "claimed once";

  // The other widget's pick is replaced by a newer one before it is claimed.
  ui::dialogues::store_picked(m, "/images/b.png");
  ui::dialogues::store_picked(ui::dialogues::next_pick_number(), "/images/c.png");
  EXPECT_FALSE(ui::vignette_of(memory, other));
  EXPECT_NE(memory.get<PendingPick>(other), nullptr) << "still waiting";
}

}  // namespace
