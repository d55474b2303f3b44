/*
 * Exercises an entity and resource store, its deferred command queue and its message buffer
 * through small GoogleTest cases. Each case builds its own world or buffer and follows values from
 * the call that stores them to the lookup, query, observer or destructor that shows them again. In
 * the command cases, component changes are recorded first and reach the world only at apply(),
 * while an entity spawned through a queue has its id at once.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ecs/app.h"

namespace {

struct Pos {
  float x = 0, y = 0;
  friend bool operator==(const Pos&, const Pos&) = default;
};
struct Vel {
  float x = 0, y = 0;
};
struct Tag {};

TEST(World, StaleEntityIdDoesNotResolveAfterSlotReuse) {
  ecs::World w;
  const ecs::Entity a = w.spawn(Pos{1, 2});
  ASSERT_TRUE(w.despawn(a));
  const ecs::Entity b = w.spawn(Pos{3, 4});
  EXPECT_EQ(a.index, b.index) << "slot reused";
  EXPECT_NE(a.generation, b.generation);
  EXPECT_FALSE(w.alive(a));
  EXPECT_TRUE(w.alive(b));
  EXPECT_EQ(w.get<Pos>(a), nullptr);
  EXPECT_FALSE(w.insert(a, Vel{}));
  EXPECT_FALSE(w.despawn(a));
  // A check on the index alone would have let the refused insert put its Vel on b, which sits in
  // the same slot.
  EXPECT_FALSE(w.has<Vel>(b));
  EXPECT_EQ(w.get<Pos>(b)->x, 3);
  EXPECT_EQ(w.entity_count(), 1u);
}

TEST(World, InsertReplaceRemoveTake) {
  ecs::World w;
  const ecs::Entity e = w.spawn();
  w.insert(e, Pos{1, 1}, Tag{});
  // Pos is already held, so its value is overwritten; Tag must stay.
  w.insert(e, Pos{2, 2});
  EXPECT_EQ(*w.get<Pos>(e), (Pos{2, 2}));
  EXPECT_TRUE(w.has<Tag>(e));
  EXPECT_EQ(w.take<Pos>(e), (Pos{2, 2}));
  EXPECT_FALSE(w.has<Pos>(e));
  EXPECT_TRUE(w.remove<Tag>(e));
  EXPECT_FALSE(w.remove<Tag>(e));
  EXPECT_TRUE(w.alive(e));
}

TEST(World, SwapRemoveKeepsOtherEntitiesValues) {
  ecs::World w;
  std::vector<ecs::Entity> es;
  // x holds the spawn number, so a value that ends up with the wrong entity shows.
  for (int i = 0; i < 2000; ++i) es.push_back(w.spawn(Pos{float(i), 0}));
  // Removes 0, 3, ..., 1998, which is 667 entities, and leaves 1333 whose values must still be
  // found.
  for (int i = 0; i < 2000; i += 3) w.despawn(es[i]);
  for (int i = 0; i < 2000; ++i) {
    if (i % 3 == 0) {
      EXPECT_FALSE(w.alive(es[i]));
    } else {
      ASSERT_NE(w.get<Pos>(es[i]), nullptr) << i;
      EXPECT_EQ(w.get<Pos>(es[i])->x, float(i));
    }
  }
}

TEST(World, InitResourceKeepsHeldValueInsertReplaces) {
  struct Counter {
    int n = 7;
  };
  ecs::World w;
  w.init_resource<Counter>().n = 42;
  EXPECT_EQ(w.init_resource<Counter>().n, 42) << "held value not rebuilt";
  w.insert_resource(Counter{1});
  EXPECT_EQ(w.res<Counter>()->n, 1);
  EXPECT_EQ(w.take_resource<Counter>()->n, 1);
  EXPECT_FALSE(w.has_resource<Counter>());
  // Nothing is held after the take, so a fresh Counter is built and the default 7 returns.
  EXPECT_EQ(w.init_resource<Counter>().n, 7);
}

TEST(World, NonMovableResourceBuiltInPlace) {
  struct Pinned {
    explicit Pinned(int v) : value(v) {}
    Pinned(const Pinned&) = delete;
    Pinned& operator=(const Pinned&) = delete;
    int value;
  };
  ecs::World w;
  // The deleted copy constructor also suppresses the implicit move, so the value can only be
  // constructed from its argument.
  w.emplace_resource<Pinned>(5);
  EXPECT_EQ(w.res<Pinned>()->value, 5);
  EXPECT_TRUE(w.remove_resource<Pinned>());
  EXPECT_EQ(w.res<Pinned>(), nullptr);
}

TEST(World, ResourcesDroppedInReverseInsertionOrder) {
  // Members of a local struct can't use the function's automatic variables, so the destructors
  // reach the log through a static pointer.
  static std::vector<std::string>* log = nullptr;
  std::vector<std::string> order;
  log = &order;
  struct A {
    ~A() {
      if (armed) log->push_back("A");
    }
    // Stays false in any temporary, so only the held object writes to the log.
    bool armed = false;
  };
  struct B {
    ~B() {
      if (armed) log->push_back("B");
    }
    bool armed = false;
  };
  struct C {
    ~C() {
      if (armed) log->push_back("C");
    }
    bool armed = false;
  };
  {
    // The scope destroys the world while the log is still there. Insertion order B, A, C gives C,
    // A, B, which is neither alphabetical nor its reverse.
    ecs::World w;
    w.init_resource<B>().armed = true;
    w.init_resource<A>().armed = true;
    w.init_resource<C>().armed = true;
    w.init_resource<A>();  // already held: keeps its place
  }
  EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "B"}));
  log = nullptr;
}

TEST(World, ObserversRunWithWholeWorldInOrder) {
  struct Ping {
    int n;
  };
  ecs::World w;
  std::vector<int> seen;
  w.add_observer<Ping>([&](ecs::World& world, const Ping& p) {
    seen.push_back(p.n);
    world.spawn(Pos{float(p.n), 0});
  });
  w.add_observer<Ping>([&](ecs::World&, const Ping& p) { seen.push_back(p.n * 10); });
  // Both observers finish before this returns, in the order they were added: 3, then 3 * 10.
  w.trigger(Ping{3});
  EXPECT_EQ(seen, (std::vector<int>{3, 30}));
  EXPECT_EQ(w.query<const Pos>().count(), 1u);
}

TEST(World, CommandsMayCarryMoveOnlyValues) {
  struct Owned {
    std::unique_ptr<int> p;
  };
  ecs::World w;
  ecs::Commands cmd(w);
  const ecs::Entity e = cmd.spawn(Owned{std::make_unique<int>(9)});
  EXPECT_TRUE(w.alive(e)) << "id reserved at once";
  EXPECT_FALSE(w.has<Owned>(e));
  cmd.apply();
  ASSERT_TRUE(w.has<Owned>(e));
  EXPECT_EQ(*w.get<Owned>(e)->p, 9);
}

TEST(World, CommandsOnDespawnedEntityAreIgnored) {
  ecs::World w;
  ecs::Commands cmd(w);
  const ecs::Entity e = w.spawn();
  cmd.despawn(e);
  // Recorded while e is alive, but applied after the despawn, so it must neither fail nor leave a
  // Pos behind.
  cmd.insert(e, Pos{});
  cmd.apply();
  EXPECT_FALSE(w.alive(e));
  EXPECT_EQ(w.query<const Pos>().count(), 0u);
}

TEST(Messages, KeptTwoFramesThenDropped) {
  ecs::Messages<int> m;
  m.send(1);
  m.update();
  m.send(2);
  std::vector<int> all(m.since(0).begin(), m.since(0).end());
  EXPECT_EQ(all, (std::vector<int>{1, 2}));
  // 1 has now passed two updates and goes; 2 was sent after the first and has passed one.
  m.update();
  std::vector<int> left(m.since(0).begin(), m.since(0).end());
  EXPECT_EQ(left, (std::vector<int>{2}));
  m.update();
  EXPECT_TRUE(m.since(0).empty());
}

}  // namespace

namespace {

TEST(World, ResourceMutStaysValidWhenOtherResourcesArrive) {
  struct First {
    int v = 0;
  };
  ecs::World w;
  w.init_resource<First>();
  // Moves past the tick of the insertion, so the final tick check can only be met by the later
  // mutable access.
  w.increment_change_tick();
  auto m = w.res_mut<First>();
  // Enough new resource types to grow the type map several times.
  w.init_resource<std::vector<int>>();
  w.init_resource<std::vector<float>>();
  w.init_resource<std::vector<double>>();
  w.init_resource<std::vector<char>>();
  w.init_resource<std::string>();
  m->v = 3;
  EXPECT_EQ(w.res<First>()->v, 3);
  EXPECT_EQ(w.resource_ticks<First>()->changed, w.change_tick());
}

}  // namespace

namespace {

TEST(Commands, ManyLargeAndUnappliedCommandsKeepOrderAndFreeTheirValues) {
  struct Big {
    std::array<char, 9000> bytes{};  // larger than a queue block
    int n = 0;
  };
  struct Tracked {
    std::shared_ptr<int> p;
  };
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watch = alive;
  ecs::World w;
  std::vector<int> order;
  {
    ecs::Commands cmd(w);
    for (int i = 0; i < 5000; ++i) {
      // The large command is queued just before number 2500, so it lands at index 2500 and shifts
      // the later ones by one, 5001 in all.
      if (i == 2500) {
        Big big;
        big.n = -1;
        cmd.queue([big, &order](ecs::World&) { order.push_back(big.n); });
      }
      cmd.queue([i, &order, t = Tracked{alive}](ecs::World&) { order.push_back(i); });
    }
    cmd.apply();
    EXPECT_TRUE(cmd.empty());
  }
  ASSERT_EQ(order.size(), 5001u);
  EXPECT_EQ(order[2500], -1);
  EXPECT_EQ(order[2501], 2500);
  EXPECT_EQ(order.back(), 4999);
  {
    ecs::Commands never(w);
    never.insert(w.spawn(), Tracked{alive});
    EXPECT_FALSE(never.empty());
  }  // dropped without apply: its values are destroyed
  // With the test's own reference gone, expiry proves that neither the applied closures nor the
  // dropped queue kept a copy.
  alive.reset();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
