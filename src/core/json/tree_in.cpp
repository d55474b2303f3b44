/*
 * Builds the type mismatch error of the tree reader from the value under the cursor. Strings and
 * numbers are described with their content by the shared helpers, the other kinds by a fixed word,
 * and the cursor is left where it was.
 */
#include "core/json/tree_in.h"

namespace core::json {

Status TreeIn::unexpected(std::string_view expected) const {
  std::string found;
  switch (cur_->kind()) {
    case Value::Kind::Null: found = "null"; break;
    case Value::Kind::Bool: found = *cur_->if_bool() ? "boolean `true`" : "boolean `false`"; break;
    case Value::Kind::U64:
    case Value::Kind::I64:
    case Value::Kind::F64: {
      // The stored number is copied back into a `Number`, the form `describe` takes, with the tag
      // matching the field that is filled. The case labels leave only F64 for the last branch, so
      // its pointer is not null.
      Number n;
      if (auto* u = cur_->if_u64()) {
        n.type = Number::Type::U64;
        n.u = *u;
      } else if (auto* i = cur_->if_i64()) {
        n.type = Number::Type::I64;
        n.i = *i;
      } else {
        n.type = Number::Type::F64;
        n.d = *cur_->if_f64();
      }
      found = describe(n);
      break;
    }
    case Value::Kind::String: found = describe_string(*cur_->if_string()); break;
    case Value::Kind::Array: found = "sequence"; break;
    case Value::Kind::Object: found = "map"; break;
  }
  return err("invalid type: " + found + ", expected " + std::string(expected));
}

}  // namespace core::json
