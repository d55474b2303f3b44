/*
 * Maps the playlist enums to their stored names and back, for NamedCodec to use when show settings
 * are read and written. Both directions must list the same spellings, or a setting would not
 * survive a save and reload.
 */
#include "project/playlist.h"

namespace project {

std::string_view name_of(Transition v) { return v == Transition::Noir ? "noir" : "fondu"; }
std::string_view name_of(Ordre v) { return v == Ordre::Ordre ? "ordre" : "aleatoire"; }
std::string_view name_of(Silence v) {
  switch (v) {
    case Silence::Assombrir: return "assombrir";
    case Silence::Noir: return "noir";
    // Also takes any value without a case, so a new enumerator added without one would be saved as
    // "garder".
    default: return "garder";
  }
}
std::string_view name_of(EffetsAuto v) {
  switch (v) {
    case EffetsAuto::Scene: return "scene";
    case EffetsAuto::Seul: return "seul";
    default: return "non";
  }
}

// The match is exact: "Noir" with a capital reads as Fondu.
void parse_name(std::string_view s, Transition& out) { out = s == "noir" ? Transition::Noir : Transition::Fondu; }
void parse_name(std::string_view s, Ordre& out) { out = s == "ordre" ? Ordre::Ordre : Ordre::Aleatoire; }
void parse_name(std::string_view s, Silence& out) {
  out = s == "assombrir" ? Silence::Assombrir : s == "noir" ? Silence::Noir : Silence::Garder;
}
void parse_name(std::string_view s, EffetsAuto& out) {
  out = s == "scene" ? EffetsAuto::Scene : s == "seul" ? EffetsAuto::Seul : EffetsAuto::Non;
}

KELVARO_JSON_CONVERSIONS_IMPL(PlaylistDef)
KELVARO_JSON_CONVERSIONS_IMPL(ShowSettings)

}  // namespace project
