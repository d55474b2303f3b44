#pragma once
// Records: one description of a record's keys serves the five conversions
// (text writer, tree writer, text reader, tree reader, and the reading of a
// tagged variant's members wherever "type" stands).
//
// Describing a record
// -------------------
// A record is a struct whose member initialisers are its defaults, with a
// static template `describe` that lists its keys in writing order:
//
//   struct Render {
//     float bloom = 0.25f;
//     float lamps = 1.0f;
//     template <class R> static void describe(R& r) {
//       r.name("struct Render");            // name in "invalid type" errors
//       r.req("bloom", &Render::bloom);     // required: missing is an error
//       r.req("lamps", &Render::lamps);
//     }
//   };
//
//   r.req(key, &T::m, ...)   required key ("missing field `key`")
//   r.opt(key, &T::m, ...)   optional key: missing keeps the initialiser
//   r.rest(&T::extra)        a json::Object member that keeps every unknown
//                            key on reading and writes them back last
// Extra arguments after the member, in any order:
//   json::omit_none          a std::optional left out of the output when empty
//                            (without it nothing is written as null)
//   json::omit_empty         a container left out of the output when empty
//   json::read_only          an older key: read into the member, never written
//   json::omit_default       left out of the output when equal to the default
//   json::with<C>            read and write the member with codec C instead
//                            of Codec<M> (a second JSON form of one C++ type)
//
// The rules this gives every record: keys are matched exactly; unknown keys
// are skipped (or kept by `rest`); a known key given twice in text is
// "duplicate field `key`" (a tree cannot hold one); the positional form, an
// array of the values in field order, is read too (missing trailing values
// take their defaults, or "invalid length N, expected struct X with K
// elements" for a required one; extra values are "trailing characters" in
// text and "invalid length N, expected fewer elements in array" in a tree);
// a failed read yields nothing. Writers emit the pretty text form in field
// order, or a tree (keys in byte order); a non-finite float is written as
// the field's default (the initialiser) and one warning is logged per write.
//
// Tagged variants
// ---------------
// A std::variant whose alternatives are records with a `json_tag`:
//
//   struct Video { std::string fichier;
//     static constexpr std::string_view json_tag = "video";
//     template <class R> static void describe(R& r) {
//       r.name("struct variant Repr::Video");
//       r.req("fichier", &Video::fichier); } };
//   using Repr = std::variant<Blender, Video, ...>;
//   template <> struct core::json::TaggedTraits<Repr> {
//     static constexpr std::string_view name = "Repr";
//     static constexpr bool index_tags = true;   // "type": 2 selects Video
//   };
//
// is written as an object whose "type" comes first; on reading "type" may
// stand anywhere ("missing field `type`", "duplicate field `type`", a
// non-string tag is "invalid type: ..., expected variant identifier", an
// unlisted one "unknown variant `x`, expected one of `a`, `b`"). An
// alternative with `static constexpr bool json_catch_all = true` and a
// member `std::string type` takes every unlisted tag (with a `rest` member
// it keeps and writes back the other keys). The positional form is the tag
// followed by the alternative's values.
//
// Conversions
// -----------
//   json::from_text<T>(text) -> Result<T>    errors end " at line L column C"
//   json::from_tree<T>(value) -> Result<T>   errors without a position
//   json::write_text(buffer, v, indent)      appends the pretty form
//   json::to_text(v) -> std::string
//   json::to_tree(v) -> Value
//   json::parse(text) -> Result<Value>       strict syntax, last key wins
//   json::read<T>(in, out) / json::write(out, v)   inside a custom codec
// and, per record, KELVARO_JSON_CONVERSIONS (conversions.h) for the named
// members to_json / to_value / from_value / from_json.
//
// Value codecs (codec.h)
// ----------------------
// bool, std::string, float ("f32": any JSON number, refused beyond the
// float range), double, every integer type ("u8", "i32", ...: only numbers
// without fraction or exponent, within range), std::optional (null is
// nothing), std::vector and std::set ("a sequence"), std::map from text
// ("a map", keys in byte order, a repeated key keeps its last value),
// std::array<T, N> ("an array of length N", exactly N), Value and Object
// (any JSON kept as a tree), records and tagged variants. A custom codec is
// a struct with `expected()`, `read(In&, T&)` and `write(Out&, const T&,
// const T* fallback)` (see PlayModeCodec in project/scene.h, NamedCodec in
// project/named.h), used through json::with<C>.
#include <bit>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/codec.h"
#include "core/json/text_in.h"
#include "core/json/text_out.h"
#include "core/json/tree_in.h"
#include "core/json/tree_out.h"
#include "core/json/value.h"
#include "core/result.h"

namespace core::json {

// ---- field options -------------------------------------------------------

struct Flags {
  unsigned bits = 0;
  constexpr bool has(Flags f) const { return (bits & f.bits) != 0; }
};
constexpr Flags operator|(Flags a, Flags b) { return Flags{a.bits | b.bits}; }
inline constexpr Flags omit_none{1};
inline constexpr Flags omit_empty{2};
inline constexpr Flags read_only{4};
inline constexpr Flags omit_default{8};

template <class C>
struct Using {
  using type = C;
};
template <class C>
inline constexpr Using<C> with{};

namespace detail {

constexpr Flags flag_of(Flags f) { return f; }
template <class C>
constexpr Flags flag_of(Using<C>) {
  return Flags{};
}

template <class M, class... A>
struct PickCodec {
  using type = Codec<M>;
};
template <class M, class C, class... A>
struct PickCodec<M, Using<C>, A...> {
  using type = C;
};
template <class M, class F, class... A>
struct PickCodec<M, F, A...> : PickCodec<M, A...> {};

// Gives every visitor the same `req`, `opt`, `rest` and `name`; the visitor
// implements `on_field<Codec>(key, member, required, flags)` and `on_rest`.
template <class D>
struct Visitor {
  void name(std::string_view) {}
  template <class T, class M, class... A>
  void req(std::string_view key, M T::*m, A... a) {
    static_cast<D*>(this)->template on_field<typename PickCodec<M, A...>::type>(
        key, m, true, (Flags{} | ... | flag_of(a)));
  }
  template <class T, class M, class... A>
  void opt(std::string_view key, M T::*m, A... a) {
    static_cast<D*>(this)->template on_field<typename PickCodec<M, A...>::type>(
        key, m, false, (Flags{} | ... | flag_of(a)));
  }
  template <class T>
  void rest(Object T::*m) {
    static_cast<D*>(this)->on_rest(m);
  }
};

struct InfoVisitor : Visitor<InfoVisitor> {
  std::string_view record_name;
  std::size_t count = 0;
  std::uint64_t required = 0;
  bool has_rest = false;
  void name(std::string_view n) { record_name = n; }
  template <class C, class T, class M>
  void on_field(std::string_view, M T::*, bool req, Flags) {
    if (req) required |= std::uint64_t{1} << count;
    ++count;
  }
  template <class T>
  void on_rest(Object T::*) {
    has_rest = true;
  }
};

}  // namespace detail

template <class T>
concept Described = requires(detail::InfoVisitor& v) { T::describe(v); };

struct RecordInfo {
  std::string name;        // "struct Render"
  std::string positional;  // "struct Render with 2 elements"
  std::size_t count = 0;
  std::uint64_t required = 0;
  bool has_rest = false;
};

template <Described T>
const RecordInfo& record_info() {
  static const RecordInfo info = [] {
    detail::InfoVisitor v;
    T::describe(v);
    // Fields are tracked in 64-bit masks.
    if (v.count > 64) std::abort();
    RecordInfo i;
    i.name = std::string(v.record_name);
    i.count = v.count;
    i.required = v.required;
    i.has_rest = v.has_rest;
    i.positional = i.name + " with " + std::to_string(v.count) +
                   (v.count == 1 ? " element" : " elements");
    return i;
  }();
  return info;
}

// ---- reading records -----------------------------------------------------

namespace detail {

template <class In, class T>
struct ReadMatch : Visitor<ReadMatch<In, T>> {
  In& in;
  T& obj;
  std::string_view key;
  std::uint64_t& seen;
  std::size_t index = 0;
  bool found = false;
  Status status;
  ReadMatch(In& i, T& o, std::string_view k, std::uint64_t& s) : in(i), obj(o), key(k), seen(s) {}

  template <class C, class M>
  void on_field(std::string_view k, M T::*m, bool, Flags) {
    const std::size_t i = index++;
    if (found || k != key) return;
    found = true;
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (seen & bit) {
      status = in.error_at(in.mark(), "duplicate field `" + std::string(k) + "`");
      return;
    }
    seen |= bit;
    status = C::read(in, obj.*m);
  }
  void on_rest(Object T::*) {}
};

template <class In, class T>
struct ReadAt : Visitor<ReadAt<In, T>> {
  In& in;
  T& obj;
  std::size_t target;
  std::size_t index = 0;
  Status status;
  ReadAt(In& i, T& o, std::size_t t) : in(i), obj(o), target(t) {}
  template <class C, class M>
  void on_field(std::string_view, M T::*m, bool, Flags) {
    if (index++ == target) status = C::read(in, obj.*m);
  }
  void on_rest(Object T::*) {}
};

template <class T>
struct KeyAt : Visitor<KeyAt<T>> {
  std::size_t target;
  std::size_t index = 0;
  std::string_view key;
  explicit KeyAt(std::size_t t) : target(t) {}
  template <class C, class M>
  void on_field(std::string_view k, M T::*, bool, Flags) {
    if (index++ == target) key = k;
  }
  void on_rest(Object T::*) {}
};

template <class T>
struct RestOf : Visitor<RestOf<T>> {
  T& obj;
  Object* found = nullptr;
  explicit RestOf(T& o) : obj(o) {}
  template <class C, class M>
  void on_field(std::string_view, M T::*, bool, Flags) {}
  void on_rest(Object T::*m) { found = &(obj.*m); }
};

}  // namespace detail

// Reads the members of an object into `out`. `skip_key` (the tag of a
// variant) is passed over.
template <Described T, class In>
Status read_members(In& in, T& out, std::string_view skip_key = {}) {
  const RecordInfo& info = record_info<T>();
  std::uint64_t seen = 0;
  Object* rest = nullptr;
  if (info.has_rest) {
    detail::RestOf<T> r(out);
    T::describe(r);
    rest = r.found;
  }
  Status st = in.read_object([&](std::string_view key) -> Status {
    if (!skip_key.empty() && key == skip_key) return in.skip();
    detail::ReadMatch<In, T> v(in, out, key, seen);
    T::describe(v);
    if (v.found) return std::move(v.status);
    if (rest) {
      Value val;
      if (Status s = Codec<Value>::read(in, val); !s) return s;
      rest->set(std::string(key), std::move(val));
      return {};
    }
    return in.skip();
  });
  if (!st) return st;
  const std::uint64_t missing = info.required & ~seen;
  if (missing) {
    detail::KeyAt<T> k(static_cast<std::size_t>(std::countr_zero(missing)));
    T::describe(k);
    return in.error_here("missing field `" + std::string(k.key) + "`");
  }
  return {};
}

// Reads the positional form: `first` values of the array were already
// consumed by the caller (the tag of a variant), and the rest are fields.
template <Described T, class In>
Status read_positional(In& in, T& out, std::size_t first, std::size_t index) {
  const RecordInfo& info = record_info<T>();
  const std::size_t i = index - first;
  if (i >= info.count) return in.too_many(index);
  detail::ReadAt<In, T> v(in, out, i);
  T::describe(v);
  return std::move(v.status);
}

// After a positional array of `n` field values: required fields beyond it.
template <Described T, class In>
Status check_positional_length(In& in, std::size_t n, std::size_t /*first*/) {
  const RecordInfo& info = record_info<T>();
  if (n < info.count && (info.required >> n) != 0)
    return in.error_here("invalid length " + std::to_string(n) + ", expected " + info.positional);
  return {};
}

template <Described T>
struct Codec<T> {
  static std::string expected() { return record_info<T>().name; }
  template <class In>
  static Status read(In& in, T& out) {
    switch (in.peek()) {
      case Next::Object:
        return read_members(in, out);
      case Next::Array: {
        std::size_t n = 0;
        Status s = in.read_array([&](std::size_t index) {
          ++n;
          return read_positional(in, out, 0, index);
        });
        if (!s) return s;
        return check_positional_length<T>(in, n, 0);
      }
      default:
        return in.unexpected(expected());
    }
  }
  template <class Out>
  static void write(Out& out, const T& v, const T*);
};

// ---- writing records -----------------------------------------------------

namespace detail {

template <class Out, class T>
struct WriteFields : Visitor<WriteFields<Out, T>> {
  Out& out;
  const T& obj;
  const T& defaults;
  WriteFields(Out& o, const T& v, const T& d) : out(o), obj(v), defaults(d) {}

  template <class C, class M>
  void on_field(std::string_view key, M T::*m, bool, Flags flags) {
    if (flags.has(read_only)) return;
    const M& value = obj.*m;
    if constexpr (is_optional_v<M>) {
      if (flags.has(omit_none) && !value) return;
    }
    if constexpr (requires { value.empty(); }) {
      if (flags.has(omit_empty) && value.empty()) return;
    }
    if constexpr (requires { value == value; }) {
      if (flags.has(omit_default) && value == defaults.*m) return;
    }
    out.key(key);
    C::write(out, value, &(defaults.*m));
  }
  void on_rest(Object T::*m) {
    for (const Member& mem : obj.*m) {
      out.key(mem.key);
      write_value(out, mem.value);
    }
  }
};

}  // namespace detail

template <Described T>
const T& record_defaults() {
  static const T d{};
  return d;
}

// Writes the members of a record into an object that the caller opened.
template <Described T, class Out>
void write_members(Out& out, const T& v) {
  detail::WriteFields<Out, T> w(out, v, record_defaults<T>());
  T::describe(w);
}

template <Described T>
template <class Out>
void Codec<T>::write(Out& out, const T& v, const T*) {
  out.begin_object();
  write_members(out, v);
  out.end_object();
}

// ---- tagged variants -----------------------------------------------------

template <class V>
struct TaggedTraits {
  static constexpr std::string_view name = "";
  static constexpr bool index_tags = false;
};

template <class A>
concept CatchAll = requires { requires A::json_catch_all; };

template <class A>
concept TaggedAlternative =
    Described<A> && (CatchAll<A> || requires { std::string_view(A::json_tag); });

namespace detail {

template <class A>
constexpr bool is_catch_all() {
  if constexpr (CatchAll<A>)
    return true;
  else
    return false;
}

template <class... A>
std::string_view tag_of_index(std::size_t i) {
  std::string_view tags[] = {[] {
    if constexpr (CatchAll<A>)
      return std::string_view();
    else
      return std::string_view(A::json_tag);
  }()...};
  return tags[i];
}

}  // namespace detail

template <class... A>
  requires(TaggedAlternative<A> && ...)
struct Codec<std::variant<A...>> {
  using V = std::variant<A...>;
  static constexpr std::size_t count = sizeof...(A);
  static constexpr std::size_t catch_all_index = [] {
    constexpr bool flags[] = {detail::is_catch_all<A>()...};
    for (std::size_t i = 0; i < sizeof...(A); ++i)
      if (flags[i]) return i;
    return sizeof...(A);
  }();

  static std::string expected() {
    return "internally tagged enum " + std::string(TaggedTraits<V>::name);
  }

  static std::string expected_tags() {
    std::vector<std::string_view> tags;
    for (std::size_t i = 0; i < count; ++i)
      if (i != catch_all_index) tags.push_back(detail::tag_of_index<A...>(i));
    if (tags.empty()) return "there are no variants";
    // Built by appending: GCC 12 sees a false overlap in `"`" + string`
    // chains at -O3 (-Wrestrict).
    std::string s = tags.size() == 1 ? "expected " : "expected one of ";
    for (std::size_t i = 0; i < tags.size(); ++i) {
      if (i) s.append(", ");
      s.push_back('`');
      s.append(tags[i]);
      s.push_back('`');
    }
    return s;
  }

  // Selects the alternative named by the tag value under the cursor.
  template <class In>
  static Status read_tag(In& in, std::size_t& index, std::string& tag) {
    const auto m = in.mark();
    const Next k = in.peek();
    if (k == Next::String) {
      std::string_view t;
      if (Status s = in.read_string_view(t); !s) return s;
      for (std::size_t i = 0; i < count; ++i) {
        if (i != catch_all_index && detail::tag_of_index<A...>(i) == t) {
          index = i;
          return {};
        }
      }
      if (catch_all_index < count) {
        index = catch_all_index;
        tag.assign(t);
        return {};
      }
      return in.error_at(m, "unknown variant `" + std::string(t) + "`, " + expected_tags());
    }
    if (k == Next::Number && TaggedTraits<V>::index_tags) {
      Number n;
      if (Status s = in.read_number(n); !s) return s;
      if (n.type == Number::Type::U64) {
        if (n.u < count && n.u != catch_all_index) {
          index = static_cast<std::size_t>(n.u);
          return {};
        }
        return in.error_at(m, "invalid value: " + describe(n) + ", expected variant index 0 <= i < " +
                                  std::to_string(count));
      }
      return in.error_at(m, "invalid type: " + describe(n) + ", expected variant identifier");
    }
    return in.unexpected("variant identifier");
  }

  template <std::size_t... I>
  static void emplace(V& out, std::size_t index, std::index_sequence<I...>) {
    ((index == I ? (void)out.template emplace<I>() : (void)0), ...);
  }

  template <class In>
  static Status read(In& in, V& out) {
    const Next k = in.peek();
    std::size_t index = 0;
    std::string tag;
    if (k == Next::Object) {
      const auto start = in.mark();
      bool have = false;
      Status s = in.read_object([&](std::string_view key) -> Status {
        if (key != "type") return in.skip();
        if (have) return in.error_at(in.mark(), "duplicate field `type`");
        have = true;
        return read_tag(in, index, tag);
      });
      if (!s) return s;
      if (!have) return in.error_here("missing field `type`");
      in.rewind(start);
      emplace(out, index, std::index_sequence_for<A...>{});
      return std::visit(
          [&](auto& alt) -> Status {
            using Alt = std::decay_t<decltype(alt)>;
            if constexpr (CatchAll<Alt>) alt.type = tag;
            return read_members(in, alt, "type");
          },
          out);
    }
    if (k == Next::Array) {
      std::size_t n = 0;
      Status s = in.read_array([&](std::size_t i) -> Status {
        ++n;
        if (i == 0) {
          if (Status t = read_tag(in, index, tag); !t) return t;
          emplace(out, index, std::index_sequence_for<A...>{});
          return std::visit(
              [&](auto& alt) -> Status {
                using Alt = std::decay_t<decltype(alt)>;
                if constexpr (CatchAll<Alt>) alt.type = tag;
                return Status{};
              },
              out);
        }
        return std::visit([&](auto& alt) { return read_positional(in, alt, 1, i); }, out);
      });
      if (!s) return s;
      if (n == 0) return in.error_here("invalid length 0, expected tuple struct with 1 element");
      return std::visit(
          [&](auto& alt) { return check_positional_length<std::decay_t<decltype(alt)>>(in, n - 1, 1); },
          out);
    }
    return in.unexpected(expected());
  }

  template <class Out>
  static void write(Out& out, const V& v, const V*) {
    out.begin_object();
    std::visit(
        [&](const auto& alt) {
          using Alt = std::decay_t<decltype(alt)>;
          out.key("type");
          if constexpr (CatchAll<Alt>)
            out.string(alt.type);
          else
            out.string(Alt::json_tag);
          write_members(out, alt);
        },
        v);
    out.end_object();
  }
};

// ---- conversions ---------------------------------------------------------

namespace detail {
// One warning per write that replaced non-finite floats.
void warn_nonfinite(int count, const std::string& key);
}  // namespace detail

template <class T, class In>
Status read(In& in, T& out) {
  return Codec<T>::read(in, out);
}

template <class T, class Out>
void write(Out& out, const T& v) {
  Codec<T>::write(out, v, nullptr);
}

template <class T>
Result<T> from_text(std::string_view text) {
  TextIn in(text);
  T v{};
  if (Status s = Codec<T>::read(in, v); !s) return err(s.error());
  if (Status s = in.finish(); !s) return err(s.error());
  return v;
}

template <class T>
Result<T> from_tree(const Value& value) {
  TreeIn in(value);
  T v{};
  if (Status s = Codec<T>::read(in, v); !s) return err(s.error());
  return v;
}

template <class T>
void write_text(std::string& buffer, const T& v, int indent = 0) {
  TextOut out(buffer, indent);
  Codec<T>::write(out, v, nullptr);
  if (out.nonfinite_count()) detail::warn_nonfinite(out.nonfinite_count(), out.nonfinite_key());
}

template <class T>
std::string to_text(const T& v) {
  std::string s;
  write_text(s, v);
  return s;
}

template <class T>
Value to_tree(const T& v) {
  TreeOut out;
  Codec<T>::write(out, v, nullptr);
  if (out.nonfinite_count()) detail::warn_nonfinite(out.nonfinite_count(), out.nonfinite_key());
  return out.take();
}

// The whole text as a tree: strict syntax, nesting at most 128, nothing but
// white space after the value; a key repeated in one object keeps its last
// value.
Result<Value> parse(std::string_view text);

}  // namespace core::json
