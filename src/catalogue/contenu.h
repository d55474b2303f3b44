#pragma once
// The catalogue's records: one item (`Contenu`), the list answer (`Liste`),
// the fingerprint of a local file (`Empreinte`), the failure kinds of a
// download (`Echec`), and the two cache files' forms.
//
// The list comes from outside, so two of its texts are checked while they
// are read: an `id` must match [A-Za-z0-9][A-Za-z0-9_-]{0,127} (it becomes a
// file stem and a request path), and a `sha256` must be 64 hexadecimal
// digits (kept in lower case). Either failing makes the read fail, like a
// missing key.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/conversions.h"
#include "core/json/record.h"
#include "core/result.h"
#include "catalogue/sha256.h"

namespace catalogue {

// Whether the text may be an item id.
bool valid_id(std::string_view id);

// Reads and writes an id, refusing one outside the grammar.
struct IdCodec {
  static std::string expected() { return "an item id"; }
  template <class In>
  static core::Status read(In& in, std::string& out) {
    const auto m = in.mark();
    std::string text;
    if (core::Status s = core::json::read(in, text); !s) return s;
    if (!valid_id(text)) return in.error_at(m, "invalid value: string \"" + printable(text) + "\", expected " + expected());
    out = std::move(text);
    return {};
  }
  template <class Out>
  static void write(Out& out, const std::string& v, const std::string*) {
    out.string(v);
  }
  static std::string printable(std::string_view text);
};

// Reads and writes a SHA-256 text: 64 hexadecimal digits, stored in lower case.
struct DigestCodec {
  static std::string expected() { return "64 hexadecimal digits"; }
  template <class In>
  static core::Status read(In& in, std::string& out);
  template <class Out>
  static void write(Out& out, const std::string& v, const std::string*) {
    out.string(v);
  }
};

struct Contenu {
  std::string id;
  std::string famille;    // "video", else a 3D scene
  std::string publie_le;  // RFC 3339
  std::uint64_t taille = 0;
  std::string sha256;
  std::optional<double> duree;
  std::optional<std::string> vignette;
  std::optional<std::string> vignette_petite;
  std::optional<std::string> apercu;
  std::string nom;
  bool retire = false;

  bool is_video() const { return famille == "video"; }

  template <class R>
  static void describe(R& r) {
    namespace json = core::json;
    r.name("struct Contenu");
    r.req("id", &Contenu::id, json::with<IdCodec>);
    r.req("famille", &Contenu::famille);
    r.req("publie_le", &Contenu::publie_le);
    r.req("taille", &Contenu::taille);
    r.req("sha256", &Contenu::sha256, json::with<DigestCodec>);
    r.opt("duree", &Contenu::duree);
    r.opt("vignette", &Contenu::vignette);
    r.opt("vignette_petite", &Contenu::vignette_petite);
    r.opt("apercu", &Contenu::apercu);
    r.opt("nom", &Contenu::nom);
    r.opt("retire", &Contenu::retire);
  }
  bool operator==(const Contenu&) const = default;
  KELVARO_JSON_CONVERSIONS(Contenu)
};

struct Liste {
  std::vector<Contenu> contenus;
  template <class R>
  static void describe(R& r) {
    r.name("struct Liste");
    r.req("contenus", &Liste::contenus);
  }
};

struct Empreinte {
  std::uint64_t taille = 0;
  std::uint64_t modifie = 0;  // whole seconds since 1970-01-01 UTC
  std::string sha256;

  template <class R>
  static void describe(R& r) {
    namespace json = core::json;
    r.name("struct Empreinte");
    r.req("taille", &Empreinte::taille);
    r.req("modifie", &Empreinte::modifie);
    r.req("sha256", &Empreinte::sha256, json::with<DigestCodec>);
  }
  bool operator==(const Empreinte&) const = default;
};

enum class Echec { Reseau, Espace, Abime, Serveur, Annule };
// The kind's name as log lines print it ("Reseau", ...).
const char* echec_name(Echec e);

using Fingerprints = std::map<std::string, Empreinte>;

// The cache files' texts: "catalogue.json" is an array of items,
// "empreintes.json" an object of path -> fingerprint; both with a two-space
// indent.
std::string list_text(const std::vector<Contenu>& items);
std::string fingerprints_text(const Fingerprints& prints);
core::Result<std::vector<Contenu>> read_list_text(std::string_view text);
core::Result<Fingerprints> read_fingerprints_text(std::string_view text);
// The list answer of the service: the array under "contenus".
core::Result<std::vector<Contenu>> read_answer_text(std::string_view text);

// --- template bodies ---

template <class In>
core::Status DigestCodec::read(In& in, std::string& out) {
  const auto m = in.mark();
  std::string text;
  if (core::Status s = core::json::read(in, text); !s) return s;
  std::optional<std::string> digest = digest_text(text);
  if (!digest) return in.error_at(m, "invalid value: string \"" + IdCodec::printable(text) + "\", expected " + expected());
  out = std::move(*digest);
  return {};
}

}  // namespace catalogue
