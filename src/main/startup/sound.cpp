#include "main/startup/sound.h"

#include <utility>

#include "analysis/analysis.h"
#include "audio/engine.h"
#include "audio/engine_plugin.h"
#include "ecs/app.h"
#include "i18n/i18n.h"
#include "live/live.h"
#include "project/config.h"
#include "project/project.h"
#include "wave/wave.h"

namespace startup {

namespace {

void analyse(ecs::SystemContext& ctx) {
  auto an = ctx.res_mut<analysis::Analyzer>();
  auto bands = ctx.res_mut<analysis::Bands>();
  const analysis::Settings* settings = ctx.res<analysis::Settings>();
  const audio::AudioEngine* engine = ctx.res<audio::AudioEngine>();
  if (!an || !bands || !settings || !engine) return;
  const bool live = engine->live->load(std::memory_order_relaxed);
  analysis::analyse(*an, *bands, *settings, *engine->tap, live, ctx.time().elapsed(), ctx.time().delta());
}

void update_wave(ecs::SystemContext& ctx) {
  auto w = ctx.res_mut<wave::Wave>();
  auto live = ctx.res_mut<live::Live>();
  auto project = ctx.res_mut<project::Project>();
  const analysis::Bands* bands = ctx.res<analysis::Bands>();
  const audio::AudioEngine* engine = ctx.res<audio::AudioEngine>();
  if (!w || !live || !project || !bands || !engine) return;
  wave::update(*w, *live, *bands, *engine, *project, {ctx.time().delta(), ctx.time().elapsed()});
}

}  // namespace

void add_sound(ecs::App& app) {
  app.add_plugin(audio::AudioPlugin{
      .audio_setting = [] { return project::Config::load().audio; },
  });
  ecs::World& world = app.world();
  world.init_resource<analysis::Analyzer>();
  world.init_resource<analysis::Bands>();
  world.init_resource<analysis::Settings>();
  world.init_resource<live::Live>();
  world.init_resource<wave::Wave>();
  // Until the project operations open the user's last project, the timeline
  // works on a new, unsaved one.
  if (!world.res<project::Project>())
    world.insert_resource(project::new_project(std::string(i18n::tr("Mon premier projet"))));
  app.add_systems(ecs::Schedule::Update, ecs::chain(ecs::system("analysis::analyse", analyse),
                                                    ecs::system("wave::update", update_wave)));
}

}  // namespace startup
