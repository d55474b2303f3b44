#pragma once
// Song markers ("repères"): per song, the user's added and removed section
// breaks and the timed scene and style changes of its timeline. The project
// holds them as a map from song key to Morceau under "reperes".
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json/conversions.h"
#include "core/json/record.h"

namespace project {

// A timed change of scene and/or style.
struct Declencheur {
  float t = 0.0f;                    // seconds from the start of the song
  std::optional<std::string> scene;  // scene id; none: the scene does not change
  // none: the style does not change; empty: no style; else a style id.
  std::optional<std::string> style;

  template <class R>
  static void describe(R& r) {
    namespace json = core::json;
    r.name("struct Declencheur");
    r.req("t", &Declencheur::t);
    r.opt("scene", &Declencheur::scene, json::omit_none);
    r.opt("style", &Declencheur::style, json::omit_none);
  }
  bool operator==(const Declencheur&) const = default;
  KELVARO_JSON_CONVERSIONS(Declencheur)
};

// The markers of one song. Every key is optional.
struct Morceau {
  std::string nom;                        // file name of the song
  std::vector<float> ajouts;              // breaks added by the user, seconds
  std::vector<float> retraits;            // detected breaks removed by the user, seconds
  std::vector<Declencheur> declencheurs;  // timed changes

  template <class R>
  static void describe(R& r) {
    namespace json = core::json;
    r.name("struct Morceau");
    r.opt("nom", &Morceau::nom);
    r.opt("ajouts", &Morceau::ajouts, json::omit_empty);
    r.opt("retraits", &Morceau::retraits, json::omit_empty);
    r.opt("declencheurs", &Morceau::declencheurs, json::omit_empty);
  }
  bool empty() const { return ajouts.empty() && retraits.empty() && declencheurs.empty(); }
  bool operator==(const Morceau&) const = default;
  KELVARO_JSON_CONVERSIONS(Morceau)
};

// Song key -> markers, in ascending byte order of the keys ("reperes").
using Reperes = std::map<std::string, Morceau>;

}  // namespace project
