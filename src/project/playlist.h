#pragma once
// Playlists and the show settings of a project (sound analysis and live mode).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/conversions.h"
#include "core/json/record.h"
#include "project/named.h"

namespace project {

struct PlaylistDef {
  std::string id;                       // "p" and a base-36 number
  std::string name;
  std::vector<std::string> scenes;      // scene ids, in playing order
  std::vector<std::string> styles;      // style ids offered
  std::optional<std::string> style;     // selected style; written as null when none
  std::vector<std::string> habillages;  // dressing ids offered
  std::optional<std::string> habillage; // selected dressing

  template <class R>
  static void describe(R& r) {
    namespace json = core::json;
    r.name("struct PlaylistDef");
    r.opt("id", &PlaylistDef::id);
    r.req("name", &PlaylistDef::name);
    r.opt("scenes", &PlaylistDef::scenes);
    r.opt("styles", &PlaylistDef::styles);
    r.opt("style", &PlaylistDef::style);
    r.opt("habillages", &PlaylistDef::habillages, json::omit_empty);
    r.opt("habillage", &PlaylistDef::habillage, json::omit_none);
  }
  bool operator==(const PlaylistDef&) const = default;
  KELVARO_JSON_CONVERSIONS(PlaylistDef)
};

// Kind of transition between scenes. Unknown names read as Fondu.
enum class Transition : std::uint8_t { Fondu = 0, Noir = 1 };
// Order of picking scenes or styles. Unknown names read as Aleatoire.
enum class Ordre : std::uint8_t { Ordre = 0, Aleatoire = 1 };
// What the live mode does in silence. Unknown names read as Garder.
enum class Silence : std::uint8_t { Garder = 0, Assombrir = 1, Noir = 2 };
// Whether and when the live mode changes the style. Unknown names read as Non.
enum class EffetsAuto : std::uint8_t { Non = 0, Scene = 1, Seul = 2 };

std::string_view name_of(Transition v);
std::string_view name_of(Ordre v);
std::string_view name_of(Silence v);
std::string_view name_of(EffetsAuto v);
void parse_name(std::string_view s, Transition& out);
void parse_name(std::string_view s, Ordre& out);
void parse_name(std::string_view s, Silence& out);
void parse_name(std::string_view s, EffetsAuto& out);

template <class E>
E from_name(std::string_view s) {
  E v{};
  parse_name(s, v);
  return v;
}

// Every key is optional; the initialisers are the settings of a new project.
struct ShowSettings {
  float sens = 1.2f;
  float smooth = 0.55f;
  float amp = 1.0f;
  float bloom = 0.25f;    // older key, read and never written
  float exposure = 0.0f;  // older key, read and never written
  float lamps = 1.0f;     // older key, read and never written
  bool auto_ = false;     // key "auto"
  float comparaison = 2.0f;
  bool caler_beat = false;
  std::uint8_t reactivite = 1;
  bool duree_auto = true;
  bool details = false;
  Silence silence = Silence::Garder;
  float min_gap = 8.0f;
  float max_gap = 40.0f;
  bool minuterie = true;
  Ordre ordre = Ordre::Aleatoire;
  float fade = 0.8f;
  Transition transition = Transition::Fondu;
  EffetsAuto effets_auto = EffetsAuto::Non;
  Ordre effets_ordre = Ordre::Aleatoire;
  bool effets_aucun = false;
  float effets_ecart = 8.0f;

  template <class R>
  static void describe(R& r) {
    namespace json = core::json;
    r.name("struct ShowSettings");
    r.opt("sens", &ShowSettings::sens);
    r.opt("smooth", &ShowSettings::smooth);
    r.opt("amp", &ShowSettings::amp);
    r.opt("bloom", &ShowSettings::bloom, json::read_only);
    r.opt("exposure", &ShowSettings::exposure, json::read_only);
    r.opt("lamps", &ShowSettings::lamps, json::read_only);
    r.opt("auto", &ShowSettings::auto_);
    r.opt("comparaison", &ShowSettings::comparaison);
    r.opt("caler_beat", &ShowSettings::caler_beat);
    r.opt("reactivite", &ShowSettings::reactivite);
    r.opt("duree_auto", &ShowSettings::duree_auto);
    r.opt("details", &ShowSettings::details);
    r.opt("silence", &ShowSettings::silence, json::with<NamedCodec<Silence>>);
    r.opt("min_gap", &ShowSettings::min_gap);
    r.opt("max_gap", &ShowSettings::max_gap);
    r.opt("minuterie", &ShowSettings::minuterie);
    r.opt("ordre", &ShowSettings::ordre, json::with<NamedCodec<Ordre>>);
    r.opt("fade", &ShowSettings::fade);
    r.opt("transition", &ShowSettings::transition, json::with<NamedCodec<Transition>>);
    r.opt("effets_auto", &ShowSettings::effets_auto, json::with<NamedCodec<EffetsAuto>>);
    r.opt("effets_ordre", &ShowSettings::effets_ordre, json::with<NamedCodec<Ordre>>);
    r.opt("effets_aucun", &ShowSettings::effets_aucun);
    r.opt("effets_ecart", &ShowSettings::effets_ecart);
  }
  bool operator==(const ShowSettings&) const = default;
  KELVARO_JSON_CONVERSIONS(ShowSettings)
};

}  // namespace project
