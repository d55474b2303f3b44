/*
 * Walks an existing value tree through a single cursor, `cur_`, which points at the value the next
 * read looks at. Scalar reads check the kind and leave the cursor in place; the object and array
 * loops move it to each child before the callback and put it back afterwards. A kind mismatch ends
 * in `unexpected`, which describes the value under the cursor.
 */
#pragma once
// Pull reader over a value tree, with the same calls as TextIn so that one
// record reader serves both. Errors carry no position.
#include <string>
#include <string_view>

#include "core/json/number.h"
#include "core/json/value.h"
#include "core/result.h"

namespace core::json {

class TreeIn {
public:
  static constexpr bool has_position = false;
  using Mark = const Value*;

  // Only the address is kept: the tree must outlive the reader and must not be changed while it is
  // being read.
  explicit TreeIn(const Value& v) : cur_(&v) {}

  // There is no End result, since the cursor stands on a value even after that value was read.
  Next peek() const {
    switch (cur_->kind()) {
      case Value::Kind::Null: return Next::Null;
      case Value::Kind::Bool: return Next::Bool;
      case Value::Kind::U64:
      case Value::Kind::I64:
      case Value::Kind::F64: return Next::Number;
      case Value::Kind::String: return Next::String;
      case Value::Kind::Array: return Next::Array;
      case Value::Kind::Object: return Next::Object;
    }
    return Next::Invalid;
  }

  Mark mark() const { return cur_; }
  void rewind(Mark m) { cur_ = m; }
  const Value& current() const { return *cur_; }

  Status read_null() {
    if (!cur_->is_null()) return unexpected("unit");
    return {};
  }
  Status read_bool(bool& out) {
    const bool* b = cur_->if_bool();
    if (!b) return unexpected("a boolean");
    out = *b;
    return {};
  }
  Status read_number(Number& out) {
    // At most one of the three tests matches; `type` tells the caller which field of `out` was
    // filled.
    if (auto* u = cur_->if_u64()) {
      out.type = Number::Type::U64;
      out.u = *u;
    } else if (auto* i = cur_->if_i64()) {
      out.type = Number::Type::I64;
      out.i = *i;
    } else if (auto* d = cur_->if_f64()) {
      out.type = Number::Type::F64;
      out.d = *d;
    } else {
      return unexpected("a number");
    }
    return {};
  }
  Status read_string(std::string& out) {
    const std::string* s = cur_->if_string();
    if (!s) return unexpected("a string");
    out = *s;
    return {};
  }
  Status read_string_view(std::string_view& out) {
    const std::string* s = cur_->if_string();
    if (!s) return unexpected("a string");
    // The view points into the tree's own string, so unlike the text reader's it survives further
    // reads.
    out = *s;
    return {};
  }

  template <class F>
  Status read_object(F&& member) {
    const Object* o = cur_->if_object();
    if (!o) return unexpected("a map");
    // Restored on failure as well, so after an error the cursor is back on the object and not on
    // the member that failed.
    const Value* saved = cur_;
    for (const Member& m : *o) {
      cur_ = &m.value;
      // A callback that reads nothing does no harm here: the loop, not the read, moves on to the
      // next member.
      Status s = member(std::string_view(m.key));
      if (!s) {
        cur_ = saved;
        return s;
      }
    }
    cur_ = saved;
    return {};
  }

  template <class F>
  Status read_array(F&& element) {
    const Array* a = cur_->if_array();
    if (!a) return unexpected("a sequence");
    const Value* saved = cur_;
    // Nested arrays share this one field, so the outer length is put back afterwards. If an
    // element of a 3-element array is itself an array of 2, the length is 2 during the inner loop
    // and 3 again after it.
    const std::size_t saved_len = array_len_;
    array_len_ = a->size();
    for (std::size_t i = 0; i < a->size(); ++i) {
      cur_ = &(*a)[i];
      Status s = element(i);
      if (!s) {
        cur_ = saved;
        array_len_ = saved_len;
        return s;
      }
    }
    cur_ = saved;
    array_len_ = saved_len;
    return {};
  }

  // Nothing has to be consumed or checked: the loops step past a value by themselves, and a tree
  // has no text after its top-level value.
  Status skip() { return {}; }
  Status finish() { return {}; }

  Status unexpected(std::string_view expected) const;
  Status error_at(Mark, std::string message) const { return err(std::move(message)); }
  Status error_here(std::string message) const { return err(std::move(message)); }
  // A positional array longer than the record: names the whole length.
  Status too_many(std::size_t) const {
    // The length is that of the innermost array being read, so this belongs inside a `read_array`
    // callback. The count passed in is ignored: for 5 values and a record of 3 fields the message
    // says 5.
    return err("invalid length " + std::to_string(array_len_) +
               ", expected fewer elements in array");
  }

private:
  const Value* cur_;
  std::size_t array_len_ = 0;
};

}  // namespace core::json
