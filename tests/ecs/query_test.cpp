/*
 * Exercises World queries against small hand-built worlds: which entities match, what the callback
 * arguments hold, and whether values from two component stores stay paired. Both ways of reading a
 * query, the range loop and each(), are used, along with get() for one entity and single() for
 * exactly one match. The two tests that remove components start with equal numbers in A and B, so
 * a wrong pairing shows as a mismatch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "ecs/app.h"

namespace {

struct A {
  int v = 0;
  friend bool operator==(const A&, const A&) = default;
};
struct B {
  int v = 0;
};
struct C {};
struct Hidden {};

std::vector<int> values(ecs::World& w) {
  std::vector<int> out;
  w.query<const A>().each([&](const A& a) { out.push_back(a.v); });
  // Iteration order is not part of what is tested, so sort before comparing.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Query, RequiredOptionalAndExcluded) {
  ecs::World w;
  const auto e1 = w.spawn(A{1}, B{10});
  const auto e2 = w.spawn(A{2});
  const auto e3 = w.spawn(A{3}, B{30}, Hidden{});
  w.spawn(B{40});

  std::set<int> with_b;
  for (auto [e, a, b] : w.query<ecs::Entity, const A, const B>()) {
    with_b.insert(a.v);
    EXPECT_EQ(b.v, a.v * 10);
    EXPECT_TRUE(e == e1 || e == e3);
  }
  EXPECT_EQ(with_b, (std::set<int>{1, 3}));

  std::set<int> visible;
  // Opt<B> passes a pointer that is null when B is absent; the Without filter adds no argument. Of
  // the three entities with A, Hidden drops the third.
  w.query<const A, ecs::Opt<B>, ecs::Without<Hidden>>().each([&](const A& a, const B* b) {
    visible.insert(a.v);
    EXPECT_EQ(b != nullptr, a.v == 1);
  });
  EXPECT_EQ(visible, (std::set<int>{1, 2}));

  EXPECT_EQ((w.query<ecs::Entity, ecs::With<B>, ecs::Without<A>>().count()), 1u);
  EXPECT_EQ((w.query<const A, ecs::With<C>>().count()), 0u) << "no store of C at all";
  // A component no entity has makes With match nothing and Without exclude nothing.
  EXPECT_EQ((w.query<const A, ecs::Without<C>>().count()), 3u);
  EXPECT_FALSE((w.query<const A, const B>().get(e2).has_value()));
  auto got = w.query<const A, const B>().get(e3);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(std::get<1>(*got).v, 30);
}

TEST(Query, SingleWithZeroOneAndTwoMatches) {
  ecs::World w;
  EXPECT_FALSE(w.single<const A>().has_value());
  const auto e = w.spawn(A{5});
  auto one = w.single<ecs::Entity, const A>();
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(std::get<0>(*one), e);
  EXPECT_EQ(std::get<1>(*one).v, 5);
  w.spawn(A{6});
  EXPECT_FALSE(w.single<const A>().has_value());
  // Neither entity has B, so the filter still leaves two matches and no single one.
  EXPECT_TRUE((w.single<const A, ecs::Without<B>>().has_value()) == false);
}

TEST(Query, MutWritesThroughAndIterationSurvivesMisalignedStores) {
  // Stores whose dense orders differ (removals from one only) must still
  // pair the right values: checks both the aligned and the lookup paths.
  ecs::World w;
  std::vector<ecs::Entity> es;
  for (int i = 0; i < 100; ++i) es.push_back(w.spawn(A{i}, B{i}));
  for (int i = 0; i < 100; i += 7) w.remove<A>(es[i]);
  for (int i = 0; i < 100; i += 5) w.remove<B>(es[i]);
  w.insert(es[0], A{0});
  std::size_t n = 0;
  w.query<ecs::Mut<A>, const B>().each([&](ecs::Mut<A> a, const B& b) {
    EXPECT_EQ(a.read().v, b.v);
    // The offset lets the second loop prove the write landed once: a pair visited twice would be
    // off by 2000.
    a->v += 1000;
    ++n;
  });
  std::size_t expected = 0;
  // 80 indices keep B; of those, the 12 multiples of 7 that are not multiples of 5 have lost A, so
  // 68 match. es[0] has A back but still no B.
  for (int i = 0; i < 100; ++i) expected += (i % 7 != 0 || i == 0) && i % 5 != 0;
  EXPECT_EQ(n, expected);
  std::size_t m = 0;
  for (auto [a, b] : w.query<const A, const B>()) {
    EXPECT_EQ(a.v, b.v + 1000);
    ++m;
  }
  EXPECT_EQ(m, expected);
}

TEST(Query, AlignmentCacheFollowsStructuralChanges) {
  ecs::World w;
  std::vector<ecs::Entity> es;
  for (int i = 0; i < 10; ++i) es.push_back(w.spawn(A{i}, B{i}));
  auto sum = [&] {
    int s = 0;
    w.query<const A, const B>().each([&](const A& a, const B& b) {
      EXPECT_EQ(a.v, b.v);
      s += a.v;
    });
    return s;
  };
  EXPECT_EQ(sum(), 45);
  w.remove<B>(es[2]);  // B's order now differs from A's after position 2
  EXPECT_EQ(sum(), 43);
  w.insert(es[2], B{2});
  EXPECT_EQ(sum(), 45);
  // es[0] held 0, so the sum stays at 45; the comparison inside sum() checks that the remaining
  // pairs still line up.
  w.despawn(es[0]);
  EXPECT_EQ(sum(), 45);
}

TEST(Query, WithoutRequiredComponentIteratesAllEntities) {
  ecs::World w;
  w.spawn(A{1});
  w.spawn();
  const auto dead = w.spawn();
  w.despawn(dead);
  w.spawn(Hidden{});
  // With no required component the query walks the live entities, so the empty one counts and the
  // despawned one does not.
  EXPECT_EQ(w.query<ecs::Entity>().count(), 3u);
  EXPECT_EQ((w.query<ecs::Entity, ecs::Without<Hidden>>().count()), 2u);
  EXPECT_EQ(values(w), (std::vector<int>{1}));
}

TEST(Query, OptMutIsEmptyWhenAbsent) {
  ecs::World w;
  w.spawn(A{1}, B{1});
  w.spawn(A{2});
  int with = 0, without = 0;
  // Opt<Mut<B>> arrives by value as a Mut that tests false when B is absent; check it before using
  // the arrow.
  w.query<const A, ecs::Opt<ecs::Mut<B>>>().each([&](const A&, ecs::Mut<B> b) {
    if (b) {
      b->v = 99;
      ++with;
    } else {
      ++without;
    }
  });
  EXPECT_EQ(with, 1);
  EXPECT_EQ(without, 1);
}

}  // namespace
