// The reserve entities: twelve all-zero chunks from start-up to the tenth frame.
#include <gtest/gtest.h>

#include "ecs/app.h"
#include "effects/reserve.h"
#include "effects/uniform.h"

namespace {

TEST(Reserve, TwelveZeroChunksUntilTheTenthFrame) {
  ecs::App app;
  app.add_systems(ecs::Schedule::Startup, ecs::system(effects::kReserveName, effects::reserve));
  app.add_systems(ecs::Schedule::Update, ecs::system(effects::kReleaseReserveName, effects::release_reserve));
  effects::FxUniform camera_chunk;
  camera_chunk.count = 3;
  // This entity has the same component as the reserve but not the FxReserve mark. The release must
  // go by the mark, or it would take the camera's chunk too.
  const ecs::Entity camera = app.world().spawn(camera_chunk);
  const ecs::Entity other = app.world().spawn(effects::FxExtra{});
  ASSERT_TRUE(app.build().ok());
  // Each call also checks that the marked chunks are still all zero, besides counting them.
  auto reserved = [&] {
    std::size_t n = 0;
    app.world().query<const effects::FxUniform, ecs::With<effects::FxReserve>>().each([&](const effects::FxUniform& u) {
      EXPECT_EQ(u, effects::FxUniform{});
      ++n;
    });
    return n;
  };
  for (int frame = 1; frame <= 9; ++frame) {
    app.update();
    EXPECT_EQ(reserved(), effects::kReserveCount) << "frame " << frame;
  }
  // The tenth update runs the release, so the count is already 0 when it returns.
  app.update();
  EXPECT_EQ(reserved(), 0u) << "gone after the tenth frame";
  // Further frames must neither bring the reserve back nor touch the two other entities.
  for (int frame = 0; frame < 12; ++frame) app.update();
  EXPECT_EQ(reserved(), 0u);
  EXPECT_TRUE(app.world().alive(camera));
  EXPECT_TRUE(app.world().alive(other));
  ASSERT_TRUE(app.world().get<effects::FxUniform>(camera));
  EXPECT_EQ(app.world().get<effects::FxUniform>(camera)->count, 3u);
}

}  // namespace
