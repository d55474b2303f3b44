#pragma once
// What a scene shows: one of six kinds. The same variant is the stored
// record (an object tagged by "type") and the value held in memory; the key
// string of a source (see media/source_key.h) is its third form.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/json/record.h"

namespace project {

namespace repr {

// A 3D model file.
struct Blender {
  std::string fichier;
  static constexpr std::string_view json_tag = "blender";
  template <class R>
  static void describe(R& r) {
    r.name("struct variant Repr::Blender");
    r.req("fichier", &Blender::fichier);
  }
  bool operator==(const Blender&) const = default;
};

// A procedural scene kind (the galaxy or a kind of the scene library).
struct Procedurale {
  std::string nom;
  static constexpr std::string_view json_tag = "procedurale";
  template <class R>
  static void describe(R& r) {
    r.name("struct variant Repr::Procedurale");
    r.req("nom", &Procedurale::nom);
  }
  bool operator==(const Procedurale&) const = default;
};

// A video file.
struct Video {
  std::string fichier;
  static constexpr std::string_view json_tag = "video";
  template <class R>
  static void describe(R& r) {
    r.name("struct variant Repr::Video");
    r.req("fichier", &Video::fichier);
  }
  bool operator==(const Video&) const = default;
};

// A capture device, by name.
struct Camera {
  std::string nom;
  static constexpr std::string_view json_tag = "camera";
  template <class R>
  static void describe(R& r) {
    r.name("struct variant Repr::Camera");
    r.req("nom", &Camera::nom);
  }
  bool operator==(const Camera&) const = default;
};

// An area of a screen: the display's name, the left and top edges on the
// desktop and the width and height, in pixels.
struct Ecran {
  std::string nom;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t l = 0;
  std::uint32_t h = 0;
  static constexpr std::string_view json_tag = "ecran";
  template <class R>
  static void describe(R& r) {
    r.name("struct variant Repr::Ecran");
    r.req("nom", &Ecran::nom);
    r.req("x", &Ecran::x);
    r.req("y", &Ecran::y);
    r.req("l", &Ecran::l);
    r.req("h", &Ecran::h);
  }
  bool operator==(const Ecran&) const = default;
};

// A window, by title.
struct Fenetre {
  std::string titre;
  static constexpr std::string_view json_tag = "fenetre";
  template <class R>
  static void describe(R& r) {
    r.name("struct variant Repr::Fenetre");
    r.req("titre", &Fenetre::titre);
  }
  bool operator==(const Fenetre&) const = default;
};

}  // namespace repr

// The kinds in their numbered order (the number is the variant index).
using Repr = std::variant<repr::Blender, repr::Procedurale, repr::Video, repr::Camera, repr::Ecran,
                          repr::Fenetre>;
using SceneSource = Repr;

// The key string of a source and back (media::source_key and
// media::parse_source_key are the public names; the key's rules live here so
// that the scene reader can take the older text form).
std::string source_key_text(const SceneSource& s);
SceneSource source_from_key_text(std::string_view key);

// The member "source" of a scene: written as the tagged record; read from
// the record or from a key string (the older text form). Anything else is
// "data did not match any variant of untagged enum Any".
struct AnySource {
  static std::string expected() { return "untagged enum Any"; }
  template <class In>
  static core::Status read(In& in, SceneSource& out);
  template <class Out>
  static void write(Out& out, const SceneSource& v, const SceneSource*) {
    core::json::write(out, v);
  }
};

}  // namespace project

template <>
struct core::json::TaggedTraits<project::Repr> {
  static constexpr std::string_view name = "Repr";
  static constexpr bool index_tags = true;
};

namespace project {

template <class In>
core::Status AnySource::read(In& in, SceneSource& out) {
  using core::json::Next;
  const Next k = in.peek();
  const auto m = in.mark();
  if (k == Next::String) {
    std::string_view key;
    if (core::Status s = in.read_string_view(key); !s) return s;
    out = source_from_key_text(key);
    return {};
  }
  if constexpr (In::has_position) {
    // Broken syntax stays a syntax error; only a readable value that is no
    // source becomes the message of the untagged form.
    if (core::Status s = in.skip(); !s) return s;
    in.rewind(m);
  }
  Repr r;
  if (core::Status s = core::json::read(in, r); !s)
    return in.error_at(m, "data did not match any variant of untagged enum Any");
  out = std::move(r);
  return {};
}

}  // namespace project
