#pragma once
// Named choices stored as their name: a tolerant codec for enums that read
// an unlisted name as a fixed fallback instead of failing. An enum E takes
// part by two overloads found by argument lookup:
//   std::string_view name_of(E);
//   void parse_name(std::string_view, E&);   // sets the fallback for unknown names
#include <string>
#include <string_view>

#include "core/json/record.h"

namespace project {

template <class E>
struct NamedCodec {
  static std::string expected() { return "a string"; }
  template <class In>
  static core::Status read(In& in, E& out) {
    std::string_view s;
    if (core::Status st = in.read_string_view(s); !st) return st;
    parse_name(s, out);
    return {};
  }
  template <class Out>
  static void write(Out& out, const E& v, const E*) {
    out.string(name_of(v));
  }
};

}  // namespace project
