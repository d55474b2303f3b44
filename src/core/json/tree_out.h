/*
 * Each value call asks `slot` for the place where the next value belongs and assigns to it. That
 * place is the root when no container is open, a new last element of an open array, or the member
 * named by the last `key` of an open object. Begin and end calls must pair up, as they push and
 * pop the stack that `slot` consults.
 */
#pragma once
// Builds a value tree with the same calls as TextOut. Floats are stored as
// the exact 64-bit widening of the 32-bit value; integers that are not
// negative as unsigned.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"

namespace core::json {

class TreeOut {
public:
  void null() { slot() = Value(); }
  void boolean(bool b) { slot() = Value(b); }
  void u64(std::uint64_t v) { slot() = Value(static_cast<unsigned long long>(v)); }
  void i64(std::int64_t v) { slot() = Value(static_cast<long long>(v)); }
  void f32(float v) { slot() = Value(static_cast<double>(v)); }
  void f64(double v) { slot() = Value(v); }
  void string(std::string_view s) { slot() = Value(std::string(s)); }
  void value(Value v) { slot() = std::move(v); }

  void begin_object() {
    Value& v = slot();
    v.make_object();
    // The stack holds pointers into the tree. They stay good because only the innermost container
    // grows while it is open; the vectors that hold the outer ones do not move until it is closed.
    stack_.push_back(&v);
  }
  // Copied, so the caller's text may go away. A nested object overwrites it, so each member needs
  // its own call just before its value.
  void key(std::string_view k) { key_.assign(k); }
  void end_object() { stack_.pop_back(); }
  void begin_array() {
    Value& v = slot();
    v.make_array();
    stack_.push_back(&v);
  }
  void end_array() { stack_.pop_back(); }

  void note_nonfinite() {
    if (nonfinite_++ == 0) nonfinite_key_ = key_;
  }
  void note_nonfinite_at(std::string_view key) {
    if (nonfinite_++ == 0) nonfinite_key_ = std::string(key);
  }
  int nonfinite_count() const { return nonfinite_; }
  const std::string& nonfinite_key() const { return nonfinite_key_; }

  // Call it once all containers are closed: the root is moved out, and open levels would still
  // point into it.
  Value take() { return std::move(root_); }

private:
  Value& slot() {
    if (stack_.empty()) return root_;
    Value* top = stack_.back();
    if (Array* a = top->if_array()) {
      a->emplace_back();
      return a->back();
    }
    // Only arrays and objects are pushed, so this is an object. A repeated key gets its old value
    // replaced.
    return top->if_object()->set(key_, Value());
  }

  Value root_;
  std::vector<Value*> stack_;
  std::string key_;
  int nonfinite_ = 0;
  std::string nonfinite_key_;
};

}  // namespace core::json
