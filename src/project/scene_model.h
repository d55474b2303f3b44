#pragma once
// The record of a stored scene template ("scene.json"): the scene and, when
// it had one, a copy of its style.
#include <optional>

#include "core/json/conversions.h"
#include "core/json/record.h"
#include "project/scene.h"
#include "project/style.h"

namespace project {

struct SceneModel {
  SceneDef scene;
  std::optional<StyleDef> style;  // left out when the scene had none

  template <class R>
  static void describe(R& r) {
    namespace json = core::json;
    r.name("struct SceneModel");
    r.req("scene", &SceneModel::scene);
    r.opt("style", &SceneModel::style, json::omit_none);
  }
  bool operator==(const SceneModel&) const = default;
  KELVARO_JSON_CONVERSIONS(SceneModel)
};

}  // namespace project
