/*
 * Checks parent and child links between entities and the values that flow down them: world
 * transforms, visibility and propagated components. The link tests work on a bare World, where a
 * change shows at once or after Commands::apply. The propagation tests build an App instead, edit
 * local components, call update() and then read the derived components, which that call brings up
 * to date. Expected numbers are worked out by hand from small trees.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "ecs/app.h"

namespace {

using ecs::Schedule;

struct Layers {
  unsigned mask = 1;
  friend bool operator==(const Layers&, const Layers&) = default;
};
// No data and no equality operator: the tests look at its presence, so add_propagate has to accept
// a type that cannot be compared.
struct InEdit {};

// Compares axis by axis with an absolute tolerance, since a quarter turn in floats leaves a tiny
// remainder where the exact result is 0.
void expect_near(glm::vec3 a, glm::vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(Hierarchy, TransformsThroughThreeLevels) {
  ecs::App app;
  ecs::World& w = app.world();
  ecs::Transform root_t = ecs::Transform::from_translation({10, 0, 0});
  // The scale of 2 also stretches the children's offsets: mid lands at 10 + 2 * 1 = 12 on X.
  root_t.scale = glm::vec3(2.0f);
  const auto root = w.spawn(root_t);
  // Quarter turn about +Z: local +X becomes +Y.
  const auto mid = w.spawn(ecs::Transform{
      {1, 0, 0}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)), glm::vec3(1.0f)});
  const auto leaf = w.spawn(ecs::Transform::from_translation({1, 0, 0}));
  w.add_child(root, mid);
  w.add_child(mid, leaf);
  app.update();
  expect_near(w.get<ecs::GlobalTransform>(root)->translation(), {10, 0, 0});
  expect_near(w.get<ecs::GlobalTransform>(mid)->translation(), {12, 0, 0});
  // The leaf's offset (1, 0, 0) is turned by mid to (0, 1, 0), doubled by root to (0, 2, 0), then
  // added to mid's (12, 0, 0).
  expect_near(w.get<ecs::GlobalTransform>(leaf)->translation(), {12, 2, 0});

  // Moving the root moves the subtree; unchanged globals keep their tick.
  const auto before = w.ticks<ecs::GlobalTransform>(leaf)->changed;
  app.update();
  EXPECT_EQ(w.ticks<ecs::GlobalTransform>(leaf)->changed, before);
  w.get_mut<ecs::Transform>(root)->translation = {0, 0, 5};
  app.update();
  // The root keeps its scale, so mid goes to (2, 0, 5) and the leaf adds (0, 2, 0).
  expect_near(w.get<ecs::GlobalTransform>(leaf)->translation(), {2, 2, 5});
}

TEST(Hierarchy, TransformMatrixIsTranslateRotateScale) {
  ecs::Transform t;
  t.translation = {1, -2, 3};
  t.rotation = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
  // Uneven scale with a mirrored axis makes a swapped order of rotation and scale show up; a
  // uniform scale would hide it.
  t.scale = {2, 0.5f, -1};
  const glm::mat4 expected = glm::translate(glm::mat4(1.0f), t.translation) *
                             glm::mat4_cast(t.rotation) * glm::scale(glm::mat4(1.0f), t.scale);
  const glm::mat4 got = t.matrix();
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(got[c][r], expected[c][r], 1e-6f) << c << "," << r;
}

TEST(Hierarchy, AddChildKeepsOrderMovesAndRefusesCycles) {
  ecs::World w;
  const auto p = w.spawn(), q = w.spawn(), a = w.spawn(), b = w.spawn(), c = w.spawn();
  EXPECT_TRUE(w.add_child(p, a));
  EXPECT_TRUE(w.add_child(p, b));
  EXPECT_TRUE(w.add_child(p, c));
  EXPECT_EQ(std::vector<ecs::Entity>(w.children_of(p).begin(), w.children_of(p).end()),
            (std::vector<ecs::Entity>{a, b, c}));
  // b already has a parent, so this moves it: it leaves p's list and the others keep their order.
  EXPECT_TRUE(w.add_child(q, b));
  EXPECT_EQ(std::vector<ecs::Entity>(w.children_of(p).begin(), w.children_of(p).end()),
            (std::vector<ecs::Entity>{a, c}));
  EXPECT_EQ(w.parent_of(b), q);
  EXPECT_FALSE(w.add_child(b, q)) << "q is b's ancestor";
  EXPECT_FALSE(w.add_child(a, a));
  // Builds p -> a -> q -> b, so the next refusal has to look three levels up, not just at the
  // direct parent.
  w.add_child(a, q);
  EXPECT_FALSE(w.add_child(b, p)) << "p is above b through a and q";
  w.remove_parent(a);
  EXPECT_FALSE(w.parent_of(a).has_value());
  EXPECT_EQ(w.children_of(p).size(), 1u);
}

TEST(Hierarchy, DespawnIsRecursiveAndLeavesTheParent) {
  ecs::World w;
  const auto top = w.spawn(), keep = w.spawn(), mid = w.spawn(), leaf1 = w.spawn(),
             leaf2 = w.spawn(), deep = w.spawn();
  w.add_child(top, keep);
  w.add_child(top, mid);
  w.add_child(mid, leaf1);
  w.add_child(mid, leaf2);
  w.add_child(leaf2, deep);
  ecs::Commands cmd(w);
  // Queued here; the subtree goes when apply() runs.
  cmd.despawn(mid);
  cmd.apply();
  for (auto e : {mid, leaf1, leaf2, deep}) EXPECT_FALSE(w.alive(e));
  EXPECT_TRUE(w.alive(top));
  EXPECT_TRUE(w.alive(keep));
  EXPECT_EQ(std::vector<ecs::Entity>(w.children_of(top).begin(), w.children_of(top).end()),
            (std::vector<ecs::Entity>{keep}));
  EXPECT_EQ(w.entity_count(), 2u);
  // keep is the last entity with a parent: top has none and the other four are gone.
  EXPECT_EQ(w.query<const ecs::Parent>().count(), 1u);
}

TEST(Hierarchy, VisibilityInheritance) {
  ecs::App app;
  ecs::World& w = app.world();
  const auto root = w.spawn(ecs::Visibility::Inherited);
  const auto hidden = w.spawn(ecs::Visibility::Hidden);
  const auto under_hidden = w.spawn(ecs::Visibility::Inherited);
  const auto forced = w.spawn(ecs::Visibility::Visible);
  const auto plain = w.spawn();  // no Visibility: passes the state through
  const auto under_plain = w.spawn(ecs::Visibility::Inherited);
  w.add_child(root, hidden);
  w.add_child(hidden, under_hidden);
  w.add_child(hidden, forced);
  w.add_child(hidden, plain);
  w.add_child(plain, under_plain);
  app.update();
  // Reads the computed result, not the Visibility setting, and needs an entity that already has
  // InheritedVisible.
  auto vis = [&](ecs::Entity e) { return w.get<ecs::InheritedVisible>(e)->visible; };
  EXPECT_TRUE(vis(root));
  EXPECT_FALSE(vis(hidden));
  EXPECT_FALSE(vis(under_hidden));
  EXPECT_TRUE(vis(forced));
  EXPECT_FALSE(vis(plain)) << "no Visibility of its own: follows its parent";
  EXPECT_FALSE(vis(under_plain));
  // Replaces Hidden on one entity; the change must travel through plain, which has no setting, to
  // reach under_plain.
  w.insert(hidden, ecs::Visibility::Inherited);
  app.update();
  EXPECT_TRUE(vis(under_hidden));
  EXPECT_TRUE(vis(plain));
  EXPECT_TRUE(vis(under_plain));
  const auto loose = w.spawn();  // no Visibility anywhere above: untouched
  w.add_child(w.spawn(), loose);
  app.update();
  EXPECT_FALSE(w.has<ecs::InheritedVisible>(loose));
}

TEST(Hierarchy, PropagateReachesChildrenSpawnedLaterAndLeavesWithThem) {
  ecs::App app;
  app.add_propagate<Layers>("propagate_layers");
  app.add_propagate<InEdit>("propagate_in_edit");
  ecs::World& w = app.world();
  const auto root = w.spawn(ecs::Propagate<Layers>{Layers{4}}, ecs::Propagate<InEdit>{});
  const auto child = w.spawn();
  w.add_child(root, child);
  app.update();
  EXPECT_EQ(*w.get<Layers>(root), Layers{4});
  EXPECT_EQ(*w.get<Layers>(child), Layers{4});
  EXPECT_TRUE(w.has<InEdit>(child));

  // A grandchild spawned during Update has the component before the end of
  // PostUpdate of the same frame.
  ecs::Entity late;
  bool checked = false;
  app.add_systems(Schedule::Update, ecs::system("spawn_late", [&](ecs::SystemContext& ctx) {
                    // A default Entity is null, so this spawns on the first run and does nothing
                    // on later frames.
                    if (!late.is_null()) return;
                    late = ctx.commands().spawn_child(child);
                  }));
  // Last comes after PostUpdate, so the propagated components can be checked in the frame of the
  // spawn.
  app.add_systems(Schedule::Last, ecs::system("check", [&](ecs::World& world) {
                    if (!checked && !late.is_null()) {
                      checked = true;
                      EXPECT_TRUE(world.has<Layers>(late));
                      EXPECT_TRUE(world.has<InEdit>(late));
                    }
                  }));
  app.update();
  // Without this the test would pass even if the check had not run.
  EXPECT_TRUE(checked);

  // A sub-root with its own Propagate wins for its subtree.
  const auto sub = w.spawn(ecs::Propagate<Layers>{Layers{8}});
  const auto sub_child = w.spawn();
  w.add_child(sub, sub_child);
  // sub hangs below child, so it lies between root's value 4 and sub_child.
  w.add_child(child, sub);
  app.update();
  EXPECT_EQ(*w.get<Layers>(sub_child), Layers{8});
  EXPECT_EQ(*w.get<Layers>(late), Layers{4});

  // Leaving the subtree takes the propagated component away.
  w.remove_parent(late);
  app.update();
  EXPECT_FALSE(w.has<Layers>(late));
  EXPECT_FALSE(w.has<InEdit>(late));
  // sub overrides Layers but has no Propagate<InEdit>, so sub_child still gets InEdit from root.
  EXPECT_TRUE(w.has<InEdit>(sub_child));

  // Changing the root's value reaches everyone; equal values are not
  // rewritten.
  const auto tick = w.ticks<Layers>(child)->changed;
  app.update();
  EXPECT_EQ(w.ticks<Layers>(child)->changed, tick);
  w.get_mut<ecs::Propagate<Layers>>(root)->value = Layers{2};
  app.update();
  EXPECT_EQ(*w.get<Layers>(child), Layers{2});
}

}  // namespace
