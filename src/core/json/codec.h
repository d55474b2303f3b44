#pragma once
// Codecs: how one C++ type is read from and written to JSON, once for both
// forms. `Codec<T>` has
//   static std::string expected();                       // for messages
//   template <class In>  static Status read(In&, T&);    // TextIn or TreeIn
//   template <class Out> static void write(Out&, const T&, const T* fallback);
// `read` replaces the target's value (containers are cleared first, so a
// field whose default is not empty takes exactly the list read). `fallback`
// is the field's
// default (or nullptr): a float writer puts it in place of a non-finite value.
// Records and tagged variants get their codecs from record.h; include that.
#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "core/json/number.h"
#include "core/json/text_in.h"
#include "core/json/tree_in.h"
#include "core/json/value.h"
#include "core/result.h"

namespace core::json {

template <class T>
struct Codec;

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

// ---- booleans, strings ---------------------------------------------------

template <>
struct Codec<bool> {
  static std::string expected() { return "a boolean"; }
  template <class In>
  static Status read(In& in, bool& out) {
    return in.read_bool(out);
  }
  template <class Out>
  static void write(Out& out, const bool& v, const bool*) {
    out.boolean(v);
  }
};

template <>
struct Codec<std::string> {
  static std::string expected() { return "a string"; }
  template <class In>
  static Status read(In& in, std::string& out) {
    return in.read_string(out);
  }
  template <class Out>
  static void write(Out& out, const std::string& v, const std::string*) {
    out.string(v);
  }
};

// ---- numbers -------------------------------------------------------------

namespace detail {

template <class I>
std::string int_name() {
  std::string n = std::is_signed_v<I> ? "i" : "u";
  return n + std::to_string(8 * sizeof(I));
}

}  // namespace detail

template <class I>
  requires(std::integral<I> && !std::same_as<I, bool> && !std::same_as<I, char>)
struct Codec<I> {
  static std::string expected() { return detail::int_name<I>(); }
  template <class In>
  static Status read(In& in, I& out) {
    if (in.peek() != Next::Number) return in.unexpected(expected());
    const auto m = in.mark();
    Number n;
    if (Status s = in.read_number(n); !s) return s;
    switch (n.type) {
      case Number::Type::U64:
        if (n.u > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
          return in.error_at(m, "invalid value: " + describe(n) + ", expected " + expected());
        out = static_cast<I>(n.u);
        return {};
      case Number::Type::I64:
        if constexpr (std::is_unsigned_v<I>) {
          return in.error_at(m, "invalid value: " + describe(n) + ", expected " + expected());
        } else {
          if (n.i < static_cast<std::int64_t>(std::numeric_limits<I>::min()))
            return in.error_at(m, "invalid value: " + describe(n) + ", expected " + expected());
          out = static_cast<I>(n.i);
          return {};
        }
      case Number::Type::F64:
        break;
    }
    return in.error_at(m, "invalid type: " + describe(n) + ", expected " + expected());
  }
  template <class Out>
  static void write(Out& out, const I& v, const I*) {
    if constexpr (std::is_signed_v<I>) {
      if (v < 0) {
        out.i64(static_cast<std::int64_t>(v));
        return;
      }
    }
    out.u64(static_cast<std::uint64_t>(v));
  }
};

namespace detail {

// A JSON number as a finite float. Doubles beyond the float range are
// refused rather than turned into an infinity: records hold finite numbers.
inline bool to_f32(const Number& n, float& out) {
  switch (n.type) {
    case Number::Type::U64: out = static_cast<float>(n.u); return true;
    case Number::Type::I64: out = static_cast<float>(n.i); return true;
    case Number::Type::F64: {
      const double a = std::fabs(n.d);
      // Up to half an ulp above the largest float still rounds to it.
      constexpr double limit = 0x1.ffffffp127;
      if (!(a < limit)) return false;
      const double maxf = static_cast<double>(std::numeric_limits<float>::max());
      if (a > maxf)
        out = n.d > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
      else
        out = static_cast<float>(n.d);
      return true;
    }
  }
  return false;
}

template <class Out, class F>
F finite_for_write(Out& out, F v, const F* fallback) {
  if (std::isfinite(v)) return v;
  out.note_nonfinite();
  if (fallback && std::isfinite(*fallback)) return *fallback;
  return F(0);
}

}  // namespace detail

template <>
struct Codec<float> {
  static std::string expected() { return "f32"; }
  template <class In>
  static Status read(In& in, float& out) {
    if (in.peek() != Next::Number) return in.unexpected(expected());
    const auto m = in.mark();
    Number n;
    if (Status s = in.read_number(n); !s) return s;
    if (!detail::to_f32(n, out))
      return in.error_at(m, "invalid value: " + describe(n) + ", expected " + expected());
    return {};
  }
  template <class Out>
  static void write(Out& out, const float& v, const float* fallback) {
    out.f32(detail::finite_for_write(out, v, fallback));
  }
};

template <>
struct Codec<double> {
  static std::string expected() { return "f64"; }
  template <class In>
  static Status read(In& in, double& out) {
    if (in.peek() != Next::Number) return in.unexpected(expected());
    Number n;
    if (Status s = in.read_number(n); !s) return s;
    out = n.type == Number::Type::U64   ? static_cast<double>(n.u)
          : n.type == Number::Type::I64 ? static_cast<double>(n.i)
                                        : n.d;
    return {};
  }
  template <class Out>
  static void write(Out& out, const double& v, const double* fallback) {
    out.f64(detail::finite_for_write(out, v, fallback));
  }
};

// ---- optional values, lists, sets, maps, fixed arrays ---------------------

// Null reads as nothing. Writes null for nothing; a field flag can leave the
// key out instead (record.h).
template <class T>
struct Codec<std::optional<T>> {
  static std::string expected() { return Codec<T>::expected(); }
  template <class In>
  static Status read(In& in, std::optional<T>& out) {
    if (in.peek() == Next::Null) {
      out.reset();
      return in.read_null();
    }
    T v{};
    if (Status s = Codec<T>::read(in, v); !s) return s;
    out = std::move(v);
    return {};
  }
  template <class Out>
  static void write(Out& out, const std::optional<T>& v, const std::optional<T>* fallback) {
    if (!v) {
      out.null();
      return;
    }
    Codec<T>::write(out, *v, fallback && *fallback ? &**fallback : nullptr);
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static std::string expected() { return "a sequence"; }
  template <class In>
  static Status read(In& in, std::vector<T>& out) {
    if (in.peek() != Next::Array) return in.unexpected(expected());
    out.clear();
    return in.read_array([&](std::size_t) {
      out.emplace_back();
      return Codec<T>::read(in, out.back());
    });
  }
  template <class Out>
  static void write(Out& out, const std::vector<T>& v, const std::vector<T>*) {
    out.begin_array();
    for (const T& e : v) Codec<T>::write(out, e, nullptr);
    out.end_array();
  }
};

// A set is written as an array in its order; repeated values read as one.
template <class T>
struct Codec<std::set<T>> {
  static std::string expected() { return "a sequence"; }
  template <class In>
  static Status read(In& in, std::set<T>& out) {
    if (in.peek() != Next::Array) return in.unexpected(expected());
    out.clear();
    return in.read_array([&](std::size_t) {
      T v{};
      if (Status s = Codec<T>::read(in, v); !s) return s;
      out.insert(std::move(v));
      return Status{};
    });
  }
  template <class Out>
  static void write(Out& out, const std::set<T>& v, const std::set<T>*) {
    out.begin_array();
    for (const T& e : v) Codec<T>::write(out, e, nullptr);
    out.end_array();
  }
};

// A map from a name: members in ascending byte order; on reading any order,
// and a name given twice keeps its last value (text and tree alike). A
// non-finite float value is left out when writing, so that the entry falls
// back to whatever default the name has where it is used.
template <class V>
struct Codec<std::map<std::string, V>> {
  static std::string expected() { return "a map"; }
  template <class In>
  static Status read(In& in, std::map<std::string, V>& out) {
    if (in.peek() != Next::Object) return in.unexpected(expected());
    out.clear();
    return in.read_object([&](std::string_view key) {
      V v{};
      if (Status s = Codec<V>::read(in, v); !s) return s;
      out.insert_or_assign(std::string(key), std::move(v));
      return Status{};
    });
  }
  template <class Out>
  static void write(Out& out, const std::map<std::string, V>& m, const std::map<std::string, V>*) {
    out.begin_object();
    for (const auto& [k, v] : m) {
      if constexpr (std::is_floating_point_v<V>) {
        if (!std::isfinite(v)) {
          out.note_nonfinite_at(k);
          continue;
        }
      }
      out.key(k);
      Codec<V>::write(out, v, nullptr);
    }
    out.end_object();
  }
};

// Exactly N values.
template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  static std::string expected() { return "an array of length " + std::to_string(N); }
  template <class In>
  static Status read(In& in, std::array<T, N>& out) {
    if (in.peek() != Next::Array) return in.unexpected(expected());
    std::size_t count = 0;
    Status s = in.read_array([&](std::size_t i) {
      ++count;
      if (i < N) return Codec<T>::read(in, out[i]);
      return in.skip();
    });
    if (!s) return s;
    if (count != N)
      return in.error_here("invalid length " + std::to_string(count) + ", expected " + expected());
    return {};
  }
  template <class Out>
  static void write(Out& out, const std::array<T, N>& v, const std::array<T, N>* fallback) {
    out.begin_array();
    for (std::size_t i = 0; i < N; ++i) Codec<T>::write(out, v[i], fallback ? &(*fallback)[i] : nullptr);
    out.end_array();
  }
};

// ---- raw values ----------------------------------------------------------

// Reads any value into a tree (from text: the parser's rules, last key wins).
template <class In>
Status read_value(In& in, Value& out) {
  switch (in.peek()) {
    case Next::Null:
      out = Value();
      return in.read_null();
    case Next::Bool: {
      bool b = false;
      if (Status s = in.read_bool(b); !s) return s;
      out = Value(b);
      return {};
    }
    case Next::Number: {
      Number n;
      if (Status s = in.read_number(n); !s) return s;
      if (n.type == Number::Type::U64)
        out = Value(static_cast<unsigned long long>(n.u));
      else if (n.type == Number::Type::I64)
        out = Value(static_cast<long long>(n.i));
      else
        out = Value(n.d);
      return {};
    }
    case Next::String: {
      std::string s;
      if (Status st = in.read_string(s); !st) return st;
      out = Value(std::move(s));
      return {};
    }
    case Next::Array: {
      Array& a = out.make_array();
      return in.read_array([&](std::size_t) {
        a.emplace_back();
        return read_value(in, a.back());
      });
    }
    case Next::Object: {
      Object& o = out.make_object();
      Status s = in.read_object([&](std::string_view key) {
        Value v;
        if (Status st = read_value(in, v); !st) return st;
        o.push_unsorted(std::string(key), std::move(v));
        return Status{};
      });
      o.normalize();
      return s;
    }
    case Next::Invalid:
    case Next::End:
      break;
  }
  return in.unexpected("any valid JSON value");
}

template <class Out>
void write_value(Out& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: out.null(); return;
    case Value::Kind::Bool: out.boolean(*v.if_bool()); return;
    case Value::Kind::U64: out.u64(*v.if_u64()); return;
    case Value::Kind::I64: out.i64(*v.if_i64()); return;
    case Value::Kind::F64: out.f64(detail::finite_for_write(out, *v.if_f64(), static_cast<const double*>(nullptr))); return;
    case Value::Kind::String: out.string(*v.if_string()); return;
    case Value::Kind::Array:
      out.begin_array();
      for (const Value& e : *v.if_array()) write_value(out, e);
      out.end_array();
      return;
    case Value::Kind::Object:
      out.begin_object();
      for (const Member& m : *v.if_object()) {
        out.key(m.key);
        write_value(out, m.value);
      }
      out.end_object();
      return;
  }
}

template <>
struct Codec<Value> {
  static std::string expected() { return "any valid JSON value"; }
  template <class In>
  static Status read(In& in, Value& out) {
    if constexpr (std::is_same_v<In, TreeIn>) {
      out = in.current();
      return {};
    } else {
      return read_value(in, out);
    }
  }
  template <class Out>
  static void write(Out& out, const Value& v, const Value*) {
    write_value(out, v);
  }
};

template <>
struct Codec<Object> {
  static std::string expected() { return "a map"; }
  template <class In>
  static Status read(In& in, Object& out) {
    if (in.peek() != Next::Object) return in.unexpected(expected());
    Value v;
    if (Status s = Codec<Value>::read(in, v); !s) return s;
    out = std::move(*v.if_object());
    return {};
  }
  template <class Out>
  static void write(Out& out, const Object& o, const Object*) {
    out.begin_object();
    for (const Member& m : o) {
      out.key(m.key);
      write_value(out, m.value);
    }
    out.end_object();
  }
};

}  // namespace core::json
