/*
 * Carries either a success value or an error message in one object, so a caller tests it before
 * reading a side. The general form keeps both in a variant whose index tells them apart. The void
 * form keeps just an optional message, whose absence means success.
 */
#pragma once
// A value or a French error text: how failures cross module boundaries.
#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace core {

struct Error {
  std::string message;
};

inline Error err(std::string message) { return Error{std::move(message)}; }

template <typename T>
class [[nodiscard]] Result {
public:
  // Construction by index fixes the side whatever conversions T allows.
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error e) : v_(std::in_place_index<1>, std::move(e)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(v_); }
  const T& value() const& { assert(ok()); return std::get<0>(v_); }
  // On an expiring Result the value can be moved out rather than copied.
  T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { assert(!ok()); return std::get<1>(v_).message; }
  T value_or(T other) const& { return ok() ? std::get<0>(v_) : std::move(other); }

private:
  std::variant<T, Error> v_;
};

// Result<void>: success or an error text.
template <>
class [[nodiscard]] Result<void> {
public:
  Result() = default;
  Result(Error e) : e_(std::move(e.message)) {}
  bool ok() const { return !e_.has_value(); }
  explicit operator bool() const { return ok(); }
  // With assertions off, the general form's std::get still throws on the wrong side, but
  // dereferencing an empty optional is undefined: test ok() first.
  const std::string& error() const { assert(!ok()); return *e_; }

private:
  std::optional<std::string> e_;
};

using Status = Result<void>;

}  // namespace core
