#pragma once
// How the text of a text layer looks. The default style is what an empty
// object reads to, and the initialisers below are that default.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/conversions.h"
#include "core/json/record.h"

namespace project {

// Red, green, blue; written as an array of three integers.
using Rgb = std::array<std::uint8_t, 3>;

struct Style {
  std::string police;  // font family; empty: the default font
  bool gras = false;
  bool italique = false;
  Rgb couleur{255, 255, 255};
  std::uint8_t alignement = 1;  // 0 left, 1 centred, 2 right
  float interligne = 1.0f;
  float interlettrage = 0.0f;
  float contour = 0.0f;
  Rgb contour_couleur{0, 0, 0};
  float ombre = 0.0f;
  float ombre_flou = 0.0f;
  Rgb ombre_couleur{0, 0, 0};
  bool bandeau = false;
  Rgb bandeau_couleur{0, 0, 0};
  float bandeau_opacite = 0.6f;
  float bandeau_marge = 0.25f;

  template <class R>
  static void describe(R& r) {
    r.name("struct Style");
    r.opt("police", &Style::police);
    r.opt("gras", &Style::gras);
    r.opt("italique", &Style::italique);
    r.opt("couleur", &Style::couleur);
    r.opt("alignement", &Style::alignement);
    r.opt("interligne", &Style::interligne);
    r.opt("interlettrage", &Style::interlettrage);
    r.opt("contour", &Style::contour);
    r.opt("contour_couleur", &Style::contour_couleur);
    r.opt("ombre", &Style::ombre);
    r.opt("ombre_flou", &Style::ombre_flou);
    r.opt("ombre_couleur", &Style::ombre_couleur);
    r.opt("bandeau", &Style::bandeau);
    r.opt("bandeau_couleur", &Style::bandeau_couleur);
    r.opt("bandeau_opacite", &Style::bandeau_opacite);
    r.opt("bandeau_marge", &Style::bandeau_marge);
  }

  // Position of a key in the record (0 "police" .. 15 "bandeau_marge"), 16
  // for a key the style does not have.
  static int field_index(std::string_view key);

  bool operator==(const Style&) const = default;
  KELVARO_JSON_CONVERSIONS(Style)
};

}  // namespace project
