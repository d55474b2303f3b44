#pragma once
// The static parameter lists of the catalogue, one own list per kind and,
// for the kinds that have one, a second list joined behind it. Each kind's
// lists live in a file of their own (catalogue_<kind>.cpp); LISTS names
// them all.
#include <span>
#include <string_view>

#include "web/params.h"

namespace web::catalogue {

struct KindParams {
  std::string_view kind;
  std::span<const ParamSpec> own;
  std::span<const ParamSpec> second;  // empty for a kind without one
};

extern const ParamSpec GALAXIE[4];
extern const ParamSpec GALAXIE_2[3];

// Every kind that has parameters, each id once.
std::span<const KindParams> lists();

}  // namespace web::catalogue
