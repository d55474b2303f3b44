// The moving-shape and structure kinds given nonsense as a project scene:
// they build at their largest, the stored values stay as they were, and no
// vertex of any of their meshes is ever other than a number, with the wire
// flag on or off, long steps and a paused view.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "fixture.h"
#include "web/params.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// An ASSERT here returns from this helper only, so a bad vertex ends the walk over the meshes
// while the calling test goes on to its next checks.
void expect_finite_meshes(SceneFixture& f, ecs::Entity top, const std::string& what) {
  for (const ecs::Entity e : f.meshes_under(top)) {
    const gfx::Mesh* m = f.mesh_of(e);
    ASSERT_NE(m, nullptr) << what;
    const auto* p = m->values<glm::vec3>(gfx::attr::kPosition);
    // A mesh that keeps no vec3 position list is passed over rather than failed, since there is
    // nothing in it to test.
    if (!p) continue;
    for (const glm::vec3& v : *p) ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << what;
  }
}

// Returns the count that the "most" column is compared with, by trying the root's animation
// against one scene type after another. It needs a built scene, because r.anim is read straight
// away. A kind without a branch falls through to 0, which is what the gyroide and ocean rows
// expect.
std::size_t largest(SceneFixture& f, ecs::Entity top) {
  web::WebRoot& r = *f.world().get_mut<web::WebRoot>(top);
  if (auto* a = dynamic_cast<web::scenes::Averse*>(r.anim.get())) return a->drops.size();
  if (auto* l = dynamic_cast<web::scenes::Lanternes*>(r.anim.get())) return l->lanterns.size();
  if (auto* p = dynamic_cast<web::scenes::Prairie*>(r.anim.get())) return p->blades.size();
  if (auto* t = dynamic_cast<web::scenes::Tambour*>(r.anim.get())) return t->bars * t->rings;
  if (auto* c = dynamic_cast<web::scenes::Constellation*>(r.anim.get())) return c->points.size();
  if (auto* e = dynamic_cast<web::scenes::Eclats*>(r.anim.get())) return e->shards.size();
  if (auto* e = dynamic_cast<web::scenes::Essaim*>(r.anim.get())) return e->positions.size();
  if (auto* g = dynamic_cast<web::scenes::Geode*>(r.anim.get())) return g->crystals.size();
  if (auto* m = dynamic_cast<web::scenes::Mur*>(r.anim.get())) return m->cells.size();
  if (auto* s = dynamic_cast<web::scenes::Systeme*>(r.anim.get())) return s->orbits.size();
  // For this kind and the next the value is one dimension of the grid, not the number of cells:
  // relief gives 165 here, although its largest grid has 165 x 105 heights.
  if (auto* c = dynamic_cast<web::scenes::Champ*>(r.anim.get())) return c->side;
  if (auto* g = dynamic_cast<web::scenes::Relief*>(r.anim.get())) return g->m;
  if (auto* h = dynamic_cast<web::scenes::Hyperespace*>(r.anim.get())) return h->stars.size();
  if (auto* m = dynamic_cast<web::scenes::Meduse*>(r.anim.get())) return m->tentacles.size() * m->jellyfish.size();
  // No list is read for this kind. The count comes from the first mesh at four vertices to an
  // item, so the 90000 in the table stands for 360000 vertices.
  if (dynamic_cast<web::scenes::TrouNoir*>(r.anim.get())) return f.mesh_of(f.meshes_under(top)[0])->vertex_count() / 4;
  return 0;
}

TEST(MotionKinds, NonsenseProjectValuesBuildTheLargestSceneAndDrawOnlyNumbers) {
  struct Kind {
    const char* id;
    std::size_t most;  // of the count the kind sizes its lists by
  };
  const Kind kinds[] = {{"averse", 4000}, {"lanternes", 800}, {"prairie", 15000},  {"tambour", 240},
                        {"constellation", 2000}, {"eclats", 600}, {"essaim", 5000}, {"geode", 3000},
                        {"mur", 4284},       {"systeme", 8},   {"gyroide", 0},      {"champ", 340},
                        {"ocean", 0},        {"relief", 165},  {"hyperespace", 4000},
                        {"trou-noir", 90000}, {"meduse", 600}};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Kind& k : kinds) {
    // 3e38 is just under the largest float, so nearly any scaling of it overflows to infinity. The
    // four values cover not-a-number, far below any range, the edge of overflow, and merely much
    // too large.
    for (const float wild : {nan, -1e30f, 3e38f, 1e9f}) {
      for (const bool wire : {true, false}) {
        const std::string what = std::string(k.id) + " " + std::to_string(wild) + (wire ? " wire" : "");
        SceneFixture f;
        project::SceneDef s;
        s.id = "s1";
        s.look.wire = wire;
        // Every parameter the kind declares gets the same wild value at once, so the keys come
        // from the specs and a new parameter is covered without touching this test.
        for (const web::ParamSpec& p : web::param_specs(k.id)) s.look.params[std::string(p.key)] = wild;
        // The scene goes into the project as well as to spawn, under the same id "s1". The
        // project's copy is the one read back at the end to see that nothing wrote limited values
        // into it.
        f.project().scenes.push_back(s);
        const ecs::Entity top = f.spawn(k.id, s.look, false, std::string("s1"));
        f.frame(0.0);
        ASSERT_TRUE(f.built(top)) << what;
        // NaN fails this comparison and -1e30 is below it, so the size is checked for 3e38 and 1e9
        // only. The other two values still have to build and to draw finite vertices.
        if (wild > 1e8f) {
          EXPECT_EQ(largest(f, top), k.most) << what;
        }
        // Full spectrum, bass and beat come together, so the terms driven by sound are at work
        // while the parameters are still nonsense.
        f.bands().spec.fill(1.0f);
        f.bands().bass = 1.0f;
        f.bands().beat = 1.0f;
        // Half a second is ten times the 0.05 step used elsewhere, and taking it twice lets a bad
        // value carried from one frame into the next show up.
        f.frame(0.5);
        f.frame(0.5);
        f.live().paused = true;
        f.frame(0.05);
        expect_finite_meshes(f, top, what);
        // NaN is unequal even to itself, so it needs its own test; the other values must come back
        // exactly as stored.
        for (const auto& [key, v] : f.project().scenes[0].look.params)
          EXPECT_TRUE(std::isnan(wild) ? std::isnan(v) : v == wild) << what << " " << key;
      }
    }
  }
}

// After the first frames every mesh keeps its storage: the batches rewrite
// their lists in place.
TEST(MotionKinds, MeshStorageIsReusedFrameAfterFrame) {
  for (const char* kind : {"averse", "lanternes", "prairie", "tambour", "constellation", "eclats", "essaim", "geode",
                           "mur", "systeme", "gyroide", "champ", "ocean", "relief", "hyperespace", "trou-noir", "meduse"}) {
    SceneFixture f;
    const ecs::Entity top = f.spawn(kind);
    // Two frames run before the addresses are taken, which leaves room for lists that only reach
    // their size on the first drawn frames.
    f.frame(0.0);
    f.frame(0.05);
    std::vector<const glm::vec3*> before;
    // Only the address of each position list is kept. If a list were reallocated or replaced by a
    // new one, its data would normally sit elsewhere and the comparison at the end would fail.
    for (const ecs::Entity e : f.meshes_under(top)) before.push_back(f.mesh_of(e)->values<glm::vec3>(gfx::attr::kPosition)->data());
    // The levels climb from 0 to 0.95 and the beat hits on frames 0, 4, 8, 12 and 16, so a list
    // whose length followed the sound would have reason to grow.
    for (int i = 0; i < 20; ++i) {
      f.bands().bass = 0.05f * static_cast<float>(i);
      f.bands().beat = (i % 4) == 0 ? 1.0f : 0.0f;
      f.bands().spec.fill(0.05f * static_cast<float>(i));
      f.frame(0.05);
    }
    std::size_t k = 0;
    // Addresses are paired by position, so this relies on meshes_under giving the same meshes in
    // the same order as before the loop.
    for (const ecs::Entity e : f.meshes_under(top))
      EXPECT_EQ(f.mesh_of(e)->values<glm::vec3>(gfx::attr::kPosition)->data(), before[k++]) << kind;
  }
}

}  // namespace
