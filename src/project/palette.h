#pragma once
// Named sets of three colours a scene can take.
#include <array>
#include <string>

#include "core/json/conversions.h"
#include "core/json/record.h"

namespace project {

struct PaletteDef {
  std::string id;  // unique in the project ("defaut-0" .. "defaut-9" for the defaults)
  std::string nom;
  std::array<std::string, 3> couleurs;  // "#rrggbb"; any text is kept
  bool favori = false;                  // written only when true

  template <class R>
  static void describe(R& r) {
    namespace json = core::json;
    r.name("struct PaletteDef");
    r.req("id", &PaletteDef::id);
    r.req("nom", &PaletteDef::nom);
    r.req("couleurs", &PaletteDef::couleurs);
    r.opt("favori", &PaletteDef::favori, json::omit_default);
  }
  bool operator==(const PaletteDef&) const = default;
  KELVARO_JSON_CONVERSIONS(PaletteDef)
};

}  // namespace project
