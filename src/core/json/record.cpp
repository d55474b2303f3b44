/*
 * Reads one value into a tree and then requires the end of the text, and logs the float
 * replacements that the writers have counted.
 */
#include "core/json/record.h"

#include <spdlog/spdlog.h>

namespace core::json {

namespace detail {

void warn_nonfinite(int count, const std::string& key) {
  spdlog::warn("json : valeur non finie remplacée par la valeur par défaut ({} valeur(s), champ « {} »)",
               count, key);
}

}  // namespace detail

Result<Value> parse(std::string_view text) {
  TextIn in(text);
  Value v;
  if (Status s = read_value(in, v); !s) return err(s.error());
  if (Status s = in.finish(); !s) return err(s.error());
  return v;
}

}  // namespace core::json
