#pragma once
// Dressings ("habillages"): named stacks of image and text layers drawn over
// the picture, the first layer on top.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/conversions.h"
#include "core/json/record.h"
#include "project/style.h"
#include "project/text_style.h"

namespace project {

namespace sorte {

// A picture: the file named by the effect's image.
struct Image {
  EffectDef effet;
  static constexpr std::string_view json_tag = "Image";
  template <class R>
  static void describe(R& r) {
    r.name("struct variant Sorte::Image");
    r.req("effet", &Image::effet);
  }
  bool operator==(const Image&) const = default;
};

// One or more lines of text in a text style.
struct Texte {
  std::string texte;
  Style style;
  EffectDef effet;
  static constexpr std::string_view json_tag = "Texte";
  template <class R>
  static void describe(R& r) {
    r.name("struct variant Sorte::Texte");
    r.req("texte", &Texte::texte);
    r.req("style", &Texte::style);
    r.req("effet", &Texte::effet);
  }
  bool operator==(const Texte&) const = default;
};

// A layer of a kind this version does not know: its kind name and members
// are kept, and written back after "type", so that a newer file survives a
// save by this version.
struct Inconnu {
  std::string type = "Inconnu";
  core::json::Object members;
  static constexpr bool json_catch_all = true;
  template <class R>
  static void describe(R& r) {
    r.name("struct variant Sorte::Inconnu");
    r.rest(&Inconnu::members);
  }
  bool operator==(const Inconnu&) const = default;
};

}  // namespace sorte

using Sorte = std::variant<sorte::Image, sorte::Texte, sorte::Inconnu>;

}  // namespace project

template <>
struct core::json::TaggedTraits<project::Sorte> {
  static constexpr std::string_view name = "Sorte";
  static constexpr bool index_tags = false;
};

namespace project {

struct Calque {
  std::string id;  // "c" and a base-36 number; always written, also empty
  std::string nom;
  bool visible = true;
  Sorte sorte;

  template <class R>
  static void describe(R& r) {
    r.name("struct Calque");
    r.opt("id", &Calque::id);
    r.req("nom", &Calque::nom);
    r.opt("visible", &Calque::visible);
    r.req("sorte", &Calque::sorte);
  }
  bool operator==(const Calque&) const = default;
  KELVARO_JSON_CONVERSIONS(Calque)
};

// Every key is optional.
struct Habillage {
  std::string id;  // "h" and a base-36 number; left out when empty
  std::string name;
  std::vector<Calque> calques;  // top layer first

  template <class R>
  static void describe(R& r) {
    namespace json = core::json;
    r.name("struct Habillage");
    r.opt("id", &Habillage::id, json::omit_empty);
    r.opt("name", &Habillage::name, json::omit_empty);
    r.opt("calques", &Habillage::calques);
  }
  bool operator==(const Habillage&) const = default;
  KELVARO_JSON_CONVERSIONS(Habillage)
};

}  // namespace project
