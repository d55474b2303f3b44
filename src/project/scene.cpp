/*
 * Supplies the conversion code of the scene records and an upgrade step for older project trees.
 * The upgrade edits the JSON tree in place, so it has to run before SceneDef is read from that
 * tree.
 */
#include "project/scene.h"

namespace project {

KELVARO_JSON_CONVERSIONS_IMPL(Look)
KELVARO_JSON_CONVERSIONS_IMPL(Render)
KELVARO_JSON_CONVERSIONS_IMPL(CamPose)
KELVARO_JSON_CONVERSIONS_IMPL(Clip)
KELVARO_JSON_CONVERSIONS_IMPL(Cadrage)
KELVARO_JSON_CONVERSIONS_IMPL(SceneDef)

void lift_render_settings(core::json::Value& project) {
  using core::json::Value;
  core::json::Object* root = project.if_object();
  if (!root) return;
  double bloom = 0.25, lamps = 1.0;
  if (const Value* settings = root->find("settings")) {
    if (const Value* b = settings->find("bloom")) b->number(bloom);
    if (const Value* l = settings->find("lamps")) l->number(lamps);
  }
  Value* scenes = root->find("scenes");
  core::json::Array* list = scenes ? scenes->if_array() : nullptr;
  if (!list) return;
  for (Value& scene : *list) {
    core::json::Object* o = scene.if_object();
    if (!o || o->contains("render")) continue;
    // Render requires both keys, so both are written even if the settings gave one: a bloom of 0.5
    // alone yields 0.5 and 1.0.
    core::json::Object render;
    render.set("bloom", Value(bloom));
    render.set("lamps", Value(lamps));
    o->set("render", Value(std::move(render)));
  }
}

}  // namespace project
