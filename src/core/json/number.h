#pragma once
// What the readers know of the next value, and a JSON number as read.
#include <cstdint>
#include <string>

namespace core::json {

// The kind of the next value. `Invalid` is a byte that starts no value and
// `End` the end of the text (text reading only).
enum class Next : std::uint8_t { Null, Bool, Number, String, Array, Object, Invalid, End };

// A number as the parser classifies it: a number without fraction or
// exponent is an unsigned integer when it is not negative, a signed one when
// it is; everything else (and integers beyond 64 bits) is a float. "-0" is
// the float -0.0.
struct Number {
  enum class Type : std::uint8_t { U64, I64, F64 };
  Type type = Type::U64;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double d = 0.0;
};

// "integer `5`" or "floating point `1.5`", as error messages show a number.
std::string describe(const Number& n);
// `string "text"`, as error messages show a string.
std::string describe_string(std::string_view s);

// Nesting limit of arrays and objects.
inline constexpr int max_depth = 128;

}  // namespace core::json
