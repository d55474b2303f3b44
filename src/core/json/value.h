#pragma once
// The JSON value tree: null, booleans, numbers (unsigned 64-bit, signed
// 64-bit or 64-bit float), strings, arrays and objects. An object keeps its
// members in ascending byte order of their keys and holds each key once:
// setting a key that is already there replaces its value (the last one wins).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace core::json {

class Value;
struct Member;

using Array = std::vector<Value>;

class Object {
public:
  using iterator = std::vector<Member>::iterator;
  using const_iterator = std::vector<Member>::const_iterator;

  Object() = default;

  std::size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }
  const_iterator begin() const;
  const_iterator end() const;
  iterator begin();
  iterator end();

  // The value of a key, or nullptr.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Sets a key (replacing an existing value); returns the stored value.
  Value& set(std::string key, Value value);
  // The value of a key, inserted as null when missing.
  Value& operator[](std::string_view key);
  bool erase(std::string_view key);

  // Appends without keeping order; call `normalize` once afterwards. Used by
  // the parser, which sees keys in text order.
  void push_unsorted(std::string key, Value value);
  // Sorts the members by key; for repeated keys the last pushed one stays.
  void normalize();

  const std::vector<Member>& members() const { return members_; }

  bool operator==(const Object& other) const;

private:
  std::vector<Member> members_;
};

class Value {
public:
  enum class Kind : std::uint8_t { Null, Bool, U64, I64, F64, String, Array, Object };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  // Non-negative integers are stored unsigned, negative ones signed, as the
  // parser does, so that equal numbers compare equal.
  Value(int v) { set_signed(v); }
  Value(unsigned v) : v_(static_cast<std::uint64_t>(v)) {}
  Value(long v) { set_signed(v); }
  Value(unsigned long v) : v_(static_cast<std::uint64_t>(v)) {}
  Value(long long v) { set_signed(v); }
  Value(unsigned long long v) : v_(static_cast<std::uint64_t>(v)) {}
  Value(double d) : v_(d) {}
  Value(float f) : v_(static_cast<double>(f)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_number() const { return kind() == Kind::U64 || kind() == Kind::I64 || kind() == Kind::F64; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  // Checked accessors: nullptr when the value is of another kind.
  const bool* if_bool() const { return std::get_if<bool>(&v_); }
  const std::uint64_t* if_u64() const { return std::get_if<std::uint64_t>(&v_); }
  const std::int64_t* if_i64() const { return std::get_if<std::int64_t>(&v_); }
  const double* if_f64() const { return std::get_if<double>(&v_); }
  const std::string* if_string() const { return std::get_if<std::string>(&v_); }
  const Array* if_array() const { return std::get_if<Array>(&v_); }
  const Object* if_object() const { return std::get_if<Object>(&v_); }
  std::string* if_string() { return std::get_if<std::string>(&v_); }
  Array* if_array() { return std::get_if<Array>(&v_); }
  Object* if_object() { return std::get_if<Object>(&v_); }

  // Any number as a double (integers converted); nullptr-like false otherwise.
  bool number(double& out) const;

  // Member of an object, or nullptr (also when this is not an object).
  const Value* find(std::string_view key) const;

  // Turns this value into an (empty) object or array when it is not one.
  Object& make_object();
  Array& make_array();

  bool operator==(const Value& other) const { return v_ == other.v_; }

private:
  void set_signed(long long v) {
    if (v >= 0)
      v_ = static_cast<std::uint64_t>(v);
    else
      v_ = static_cast<std::int64_t>(v);
  }
  // Order of the alternatives is the order of Kind.
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object>
      v_;
};

struct Member {
  std::string key;
  Value value;
  bool operator==(const Member& o) const { return key == o.key && value == o.value; }
};

inline Object::const_iterator Object::begin() const { return members_.begin(); }
inline Object::const_iterator Object::end() const { return members_.end(); }
inline Object::iterator Object::begin() { return members_.begin(); }
inline Object::iterator Object::end() { return members_.end(); }

// A short name of a value's kind for messages and tests ("null", "map", ...).
std::string_view kind_name(Value::Kind k);

}  // namespace core::json
