#pragma once
// The named conversions of a record, declared in the record's struct and
// defined once in its .cpp (so the codec templates are instantiated in one
// place):
//
//   struct StyleDef { ...; KELVARO_JSON_CONVERSIONS(StyleDef) };
//   // style.cpp
//   KELVARO_JSON_CONVERSIONS_IMPL(project::StyleDef)
//
// gives `to_json(buffer, indent)` (pretty text appended at an indentation
// level), `to_value()` (value tree), and the static readers `from_value`
// and `from_json`.
#include <string>
#include <string_view>

#include "core/json/value.h"
#include "core/result.h"

#define KELVARO_JSON_CONVERSIONS(T)                                \
  void to_json(std::string& out, int indent = 0) const;            \
  ::core::json::Value to_value() const;                            \
  static ::core::Result<T> from_value(const ::core::json::Value& v); \
  static ::core::Result<T> from_json(std::string_view text);

#define KELVARO_JSON_CONVERSIONS_IMPL(T)                                                     \
  void T::to_json(std::string& out, int indent) const { ::core::json::write_text(out, *this, indent); } \
  ::core::json::Value T::to_value() const { return ::core::json::to_tree(*this); }          \
  ::core::Result<T> T::from_value(const ::core::json::Value& v) {                           \
    return ::core::json::from_tree<T>(v);                                                   \
  }                                                                                          \
  ::core::Result<T> T::from_json(std::string_view text) { return ::core::json::from_text<T>(text); }
