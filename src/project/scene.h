#pragma once
// One scene of a project: its source, the sound reactions of its objects, its
// style, look, stored camera, video clip and framing, render strengths,
// accent colour, hidden objects and the catalogue item its file came from.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/json/conversions.h"
#include "core/json/record.h"
#include "project/scene_source.h"

namespace project {

// Appearance of a procedural scene. Every key is optional; the initialisers
// are the default look.
struct Look {
  std::array<std::string, 3> palette{"#0b0b0c", "#ff9a1f", "#ff3d2e"};
  float speed = 1.0f;
  float intensity = 1.0f;
  float rotation = 0.15f;
  float pulse = 0.6f;
  bool wire = true;
  std::map<std::string, float> params;       // named parameter values of the scene kind
  std::map<std::string, std::string> texts;  // text values, keyed like params

  template <class R>
  static void describe(R& r) {
    namespace json = core::json;
    r.name("struct Look");
    r.opt("palette", &Look::palette);
    r.opt("speed", &Look::speed);
    r.opt("intensity", &Look::intensity);
    r.opt("rotation", &Look::rotation);
    r.opt("pulse", &Look::pulse);
    r.opt("wire", &Look::wire);
    r.opt("params", &Look::params);
    r.opt("texts", &Look::texts, json::omit_empty);
  }
  bool operator==(const Look&) const = default;
  KELVARO_JSON_CONVERSIONS(Look)
};

// Halo and lamp strengths. Both keys are required inside the object; the
// initialisers are what a scene without render settings takes.
struct Render {
  float bloom = 0.25f;
  float lamps = 1.0f;

  template <class R>
  static void describe(R& r) {
    r.name("struct Render");
    r.req("bloom", &Render::bloom);
    r.req("lamps", &Render::lamps);
  }
  bool operator==(const Render&) const = default;
  KELVARO_JSON_CONVERSIONS(Render)
};

// The stored camera: position, orientation (unit quaternion x, y, z, w) and
// the orbited point.
struct CamPose {
  std::array<float, 3> pos{0.0f, 0.0f, 0.0f};
  std::array<float, 4> rot{0.0f, 0.0f, 0.0f, 1.0f};
  std::array<float, 3> target{0.0f, 0.0f, 0.0f};

  template <class R>
  static void describe(R& r) {
    r.name("struct CamPose");
    r.req("pos", &CamPose::pos);
    r.req("rot", &CamPose::rot);
    r.req("target", &CamPose::target);
  }
  bool operator==(const CamPose&) const = default;
  KELVARO_JSON_CONVERSIONS(CamPose)
};

// Play direction of a video clip, stored as its number.
enum class PlayMode : std::uint8_t { Avant = 0, Arriere = 1, AllerRetour = 2 };

// Reads any u8: 1 is backward, 2 back and forth, every other value forward.
struct PlayModeCodec {
  static std::string expected() { return "u8"; }
  template <class In>
  static core::Status read(In& in, PlayMode& out) {
    std::uint8_t n = 0;
    if (core::Status s = core::json::read(in, n); !s) return s;
    out = n == 1 ? PlayMode::Arriere : n == 2 ? PlayMode::AllerRetour : PlayMode::Avant;
    return {};
  }
  template <class Out>
  static void write(Out& out, const PlayMode& v, const PlayMode*) {
    out.u64(static_cast<std::uint64_t>(v));
  }
};

// The played part of a video source.
struct Clip {
  bool on = false;  // loop the extract from start to end
  float start = 0.0f;
  float end = 0.0f;
  PlayMode mode = PlayMode::Avant;
  float speed = 1.0f;

  template <class R>
  static void describe(R& r) {
    namespace json = core::json;
    r.name("struct Clip");
    r.req("on", &Clip::on);
    r.req("start", &Clip::start);
    r.req("end", &Clip::end);
    r.opt("mode", &Clip::mode, json::with<PlayModeCodec>);
    r.opt("speed", &Clip::speed);
  }
  bool operator==(const Clip&) const = default;
  KELVARO_JSON_CONVERSIONS(Clip)
};

// Framing of a video or picture source: whole with bars, or filling the
// picture with the part at (x, y) shown and a zoom.
struct Cadrage {
  bool entiere = false;
  float x = 0.5f;
  float y = 0.5f;
  float zoom = 1.0f;

  template <class R>
  static void describe(R& r) {
    r.name("struct Cadrage");
    r.opt("entiere", &Cadrage::entiere);
    r.req("x", &Cadrage::x);
    r.req("y", &Cadrage::y);
    r.req("zoom", &Cadrage::zoom);
  }
  bool operator==(const Cadrage&) const = default;
  KELVARO_JSON_CONVERSIONS(Cadrage)
};

struct SceneDef {
  std::string id;    // "s" and a base-36 number
  std::string name;  // shown to the user
  SceneSource source;
  std::map<std::string, std::string> reactions;  // object name -> reaction text
  std::optional<std::string> style;              // id of a style of the project
  Look look;
  std::optional<CamPose> camera;
  std::optional<Clip> clip;
  std::optional<Cadrage> cadrage;
  Render render;
  std::optional<std::string> accent;  // "#rrggbb"
  std::set<std::string> hidden;       // objects not drawn
  std::optional<std::string> contenu;  // catalogue item the file came from

  template <class R>
  static void describe(R& r) {
    namespace json = core::json;
    r.name("struct SceneDef");
    r.req("id", &SceneDef::id);
    r.req("name", &SceneDef::name);
    r.req("source", &SceneDef::source, json::with<AnySource>);
    r.opt("reactions", &SceneDef::reactions);
    r.opt("style", &SceneDef::style, json::omit_none);
    r.opt("look", &SceneDef::look);
    r.opt("camera", &SceneDef::camera, json::omit_none);
    r.opt("clip", &SceneDef::clip, json::omit_none);
    r.opt("cadrage", &SceneDef::cadrage, json::omit_none);
    r.opt("render", &SceneDef::render);
    r.opt("accent", &SceneDef::accent, json::omit_none);
    r.opt("hidden", &SceneDef::hidden, json::omit_empty);
    r.opt("contenu", &SceneDef::contenu, json::omit_none);
  }
  bool operator==(const SceneDef&) const = default;
  KELVARO_JSON_CONVERSIONS(SceneDef)
};

// Older project files kept "bloom" and "lamps" in the project's "settings":
// gives every scene of "scenes" that has no "render" a render object made of
// those numbers (0.25 and 1.0 where missing or not numbers). Applied to the
// project's tree before any record is read; scenes with "render" keep it.
void lift_render_settings(core::json::Value& project);

}  // namespace project
