#pragma once
// MIDI and keyboard bindings: a physical control tied to a control path.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/json/conversions.h"
#include "core/json/record.h"

namespace project {

namespace ctl {

// A MIDI control change: channel 1 to 16, controller number, input name.
struct Cc {
  std::uint8_t canal = 0;
  std::uint8_t num = 0;
  std::string appareil;  // left out when empty
  static constexpr std::string_view json_tag = "Cc";
  template <class R>
  static void describe(R& r) {
    namespace json = core::json;
    r.name("struct variant Ctl::Cc");
    r.req("canal", &Cc::canal);
    r.req("num", &Cc::num);
    r.opt("appareil", &Cc::appareil, json::omit_empty);
  }
  bool operator==(const Cc&) const = default;
};

// A MIDI note: channel 1 to 16, note number, input name.
struct Note {
  std::uint8_t canal = 0;
  std::uint8_t num = 0;
  std::string appareil;
  static constexpr std::string_view json_tag = "Note";
  template <class R>
  static void describe(R& r) {
    namespace json = core::json;
    r.name("struct variant Ctl::Note");
    r.req("canal", &Note::canal);
    r.req("num", &Note::num);
    r.opt("appareil", &Note::appareil, json::omit_empty);
  }
  bool operator==(const Note&) const = default;
};

// A key of the computer keyboard, by its physical key code ("KeyA", "Space").
struct Touche {
  std::string nom;
  static constexpr std::string_view json_tag = "Touche";
  template <class R>
  static void describe(R& r) {
    r.name("struct variant Ctl::Touche");
    r.req("nom", &Touche::nom);
  }
  bool operator==(const Touche&) const = default;
};

}  // namespace ctl

// Two controls are the same control when variant and fields are equal.
using Ctl = std::variant<ctl::Cc, ctl::Note, ctl::Touche>;

}  // namespace project

template <>
struct core::json::TaggedTraits<project::Ctl> {
  static constexpr std::string_view name = "Ctl";
  static constexpr bool index_tags = false;
};

namespace project {

struct Assoc {
  Ctl ctl;
  std::string chemin;  // control path of the bound setting or command
  float min = 0.0f;    // fractions of the target's range
  float max = 1.0f;
  bool tenu = false;     // on/off targets: act while held instead of toggling
  bool relatif = false;  // controllers: an endless encoder sending steps

  template <class R>
  static void describe(R& r) {
    r.name("struct Assoc");
    r.req("ctl", &Assoc::ctl);
    r.req("chemin", &Assoc::chemin);
    r.opt("min", &Assoc::min);
    r.opt("max", &Assoc::max);
    r.opt("tenu", &Assoc::tenu);
    r.opt("relatif", &Assoc::relatif);
  }
  bool operator==(const Assoc&) const = default;
  KELVARO_JSON_CONVERSIONS(Assoc)
};

}  // namespace project
