/*
 * Checks item ids and turns the catalogue's records into JSON text and back. The records describe
 * their own fields, so the text functions mostly just name the type to convert. The id and digest
 * rules run inside those reads, so one bad item makes a whole list fail.
 */
#include "catalogue/contenu.h"

namespace catalogue {

bool valid_id(std::string_view id) {
  if (id.empty() || id.size() > 128) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // '_' and '-' are refused in first place only: "a-1" passes, "-a1" does not. With '.' and '/'
    // refused everywhere, an id stays a single path component.
    if (!alnum && (i == 0 || (c != '_' && c != '-'))) return false;
  }
  return true;
}

std::string IdCodec::printable(std::string_view text) {
  // The error text lands in a log line: no control characters, not too long.
  std::string out;
  // substr stops at the end of a shorter text; 70 bytes give 64 and then "...".
  for (const char c : text.substr(0, 64)) {
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f || c == '"' || c == '\\') ? '?' : c;
  }
  if (text.size() > 64) out += "...";
  return out;
}

const char* echec_name(Echec e) {
  switch (e) {
    case Echec::Reseau: return "Reseau";
    case Echec::Espace: return "Espace";
    case Echec::Abime: return "Abime";
    case Echec::Serveur: return "Serveur";
    case Echec::Annule: return "Annule";
  }
  return "Serveur";
}

std::string list_text(const std::vector<Contenu>& items) { return core::json::to_text(items); }

std::string fingerprints_text(const Fingerprints& prints) { return core::json::to_text(prints); }

core::Result<std::vector<Contenu>> read_list_text(std::string_view text) {
  return core::json::from_text<std::vector<Contenu>>(text);
}

core::Result<Fingerprints> read_fingerprints_text(std::string_view text) {
  return core::json::from_text<Fingerprints>(text);
}

core::Result<std::vector<Contenu>> read_answer_text(std::string_view text) {
  auto l = core::json::from_text<Liste>(text);
  if (!l) return core::err(l.error());
  return std::move(l->contenus);
}

KELVARO_JSON_CONVERSIONS_IMPL(catalogue::Contenu)

}  // namespace catalogue
