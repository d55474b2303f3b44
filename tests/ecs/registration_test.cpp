// The program's Update registration shape: a long main chain with nested
// chains and unordered pairs, and a free group ordered against chain
// members only through before/after. Checks the orders the rest of the
// program relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ecs/app.h"

namespace {

using ecs::Schedule;

class Registration : public ::testing::Test {
protected:
  ecs::SystemNode s(const std::string& name) {
    return ecs::system(name, [this, name] { ran.push_back(name); });
  }
  std::size_t at(const std::string& name) const {
    auto it = std::find(ran.begin(), ran.end(), name);
    EXPECT_NE(it, ran.end()) << name << " did not run";
    return static_cast<std::size_t>(it - ran.begin());
  }
  std::vector<std::string> ran;
};

TEST_F(Registration, MainChainFreeGroupAndCrossConstraints) {
  ecs::App app;
  bool adapter_known = false;
  app.add_systems(Schedule::Update, ecs::group(s("stream::manage"),
                                               s("stream::deliver").before("record::update")));
  app.add_systems(Schedule::Update, s("maj::update"));
  app.add_systems(Schedule::Update, s("gpu_name").run_if([&] { return !adapter_known; }));
  app.add_systems(
      Schedule::Update,
      ecs::chain(ecs::chain(s("project::sync"), s("project::scene_render"),
                            s("project::edit_render")),
                 s("live::startup_scene"), ecs::chain(s("analysis::analyse"), s("wave::update")),
                 s("live::preload"), s("live::tick"), s("record::update"), s("transition::begin"),
                 ecs::chain(s("model::load_model"), s("model::load_edit"), s("web::build")),
                 ecs::group(s("model::proc_ready"), s("model::check_load")),
                 s("model::start_animations"),
                 ecs::group(s("procedural::animate_galaxy"), s("web::animate")), s("orbit"),
                 ecs::chain(s("live::output_image"), s("live::sync_output"))));
  app.add_systems(Schedule::Update,
                  ecs::group(s("test_capture"), s("model::save_camera").after("orbit"),
                             s("thumbs::capture").after("model::load_model"),
                             s("catalogue::update").before("effects::update"),
                             s("midi::update").before("effects::update"), s("effects::update"),
                             s("effects::release_reserve"),
                             s("transition::run").after("model::load_model")));
  ASSERT_TRUE(app.build().ok());
  app.update();

  EXPECT_LT(at("stream::deliver"), at("record::update"));
  EXPECT_LT(at("orbit"), at("model::save_camera"));
  EXPECT_LT(at("model::load_model"), at("thumbs::capture"));
  EXPECT_LT(at("model::load_model"), at("transition::run"));
  EXPECT_LT(at("transition::begin"), at("transition::run"));
  EXPECT_LT(at("catalogue::update"), at("effects::update"));
  EXPECT_LT(at("midi::update"), at("effects::update"));
  EXPECT_LT(at("live::tick"), at("model::load_model"));
  EXPECT_LT(at("project::edit_render"), at("live::startup_scene"));
  EXPECT_LT(at("web::build"), at("model::proc_ready"));
  EXPECT_LT(at("web::build"), at("model::check_load"));
  EXPECT_LT(at("model::check_load"), at("model::start_animations"));
  EXPECT_LT(at("web::animate"), at("orbit"));
  EXPECT_LT(at("live::output_image"), at("live::sync_output"));
  EXPECT_EQ(ran, app.system_order(Schedule::Update));

  // The run condition turns false: gpu_name stops, the rest goes on.
  adapter_known = true;
  ran.clear();
  app.update();
  EXPECT_EQ(std::count(ran.begin(), ran.end(), "gpu_name"), 0);
  EXPECT_EQ(ran.size(), app.system_order(Schedule::Update).size() - 1);
}

}  // namespace
