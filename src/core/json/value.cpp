/*
 * Keeps an object's members in one vector sorted by key without repeats, so that lookups can use
 * binary search. `set` and `erase` hold that order at every step; bulk loading instead appends
 * with `push_unsorted` and restores it once with `normalize`. The `Value` functions on top convert
 * numbers, look up members and switch a value to a container kind.
 */
#include "core/json/value.h"

#include <algorithm>

namespace core::json {

namespace {

// Compares a member with a bare key, so a search builds no temporary string. The order is by byte
// value: Z sorts before a.
struct KeyLess {
  bool operator()(const Member& m, std::string_view k) const { return std::string_view(m.key) < k; }
};

}  // namespace

const Value* Object::find(std::string_view key) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, KeyLess{});
  // The search gives the first key that is not less than the wanted one, which may be a different
  // key or the end, so equality is still tested.
  if (it != members_.end() && it->key == key) return &it->value;
  return nullptr;
}

Value* Object::find(std::string_view key) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, KeyLess{});
  if (it != members_.end() && it->key == key) return &it->value;
  return nullptr;
}

Value& Object::set(std::string key, Value value) {
  // Writers often add keys in ascending order: append without a search.
  if (members_.empty() || members_.back().key < key) {
    members_.push_back(Member{std::move(key), std::move(value)});
    return members_.back().value;
  }
  auto it = std::lower_bound(members_.begin(), members_.end(), std::string_view(key), KeyLess{});
  if (it != members_.end() && it->key == key) {
    it->value = std::move(value);
    return it->value;
  }
  // Inserting at the found place keeps the order: with a and c present, b goes in front of c.
  // Later members shift, so references to values taken earlier may no longer hold.
  it = members_.insert(it, Member{std::move(key), std::move(value)});
  return it->value;
}

// A missing key is added with a null value; use `find` to look without changing the object.
Value& Object::operator[](std::string_view key) {
  if (Value* v = find(key)) return *v;
  return set(std::string(key), Value());
}

bool Object::erase(std::string_view key) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, KeyLess{});
  if (it == members_.end() || it->key != key) return false;
  members_.erase(it);
  return true;
}

// Neither order nor repeats are checked, so `normalize` must run before any search, `set` or
// `erase`.
void Object::push_unsorted(std::string key, Value value) {
  members_.push_back(Member{std::move(key), std::move(value)});
}

void Object::normalize() {
  if (members_.size() < 2) return;
  bool sorted = true;
  for (std::size_t i = 1; i < members_.size(); ++i) {
    // Strictly less, so two equal neighbours also count as unsorted and reach the step that drops
    // repeats.
    if (!(members_[i - 1].key < members_[i].key)) {
      sorted = false;
      break;
    }
  }
  if (sorted) return;
  // Stable, so that among repeated keys the last pushed stays last; then
  // keep only the last of each run.
  std::stable_sort(members_.begin(), members_.end(),
                   [](const Member& a, const Member& b) { return a.key < b.key; });
  // Compacts in place. For keys a, b, b, c the first b is skipped, the second moves to index 1 and
  // c to index 2, and the vector is cut to 3. The index test avoids moving a member onto itself.
  std::size_t out = 0;
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (i + 1 < members_.size() && members_[i + 1].key == members_[i].key) continue;
    if (out != i) members_[out] = std::move(members_[i]);
    ++out;
  }
  members_.resize(out);
}

// Compares members pairwise in stored order, so the order of insertion does not matter once both
// sides are sorted.
bool Object::operator==(const Object& other) const { return members_ == other.members_; }

// Integers beyond 2^53 may be rounded. For other kinds `out` is left untouched.
bool Value::number(double& out) const {
  switch (kind()) {
    case Kind::U64: out = static_cast<double>(*if_u64()); return true;
    case Kind::I64: out = static_cast<double>(*if_i64()); return true;
    case Kind::F64: out = *if_f64(); return true;
    default: return false;
  }
}

const Value* Value::find(std::string_view key) const {
  const Object* o = if_object();
  // Null means either that this is no object or that the key is absent.
  return o ? o->find(key) : nullptr;
}

// An existing object keeps its members; a value of another kind is discarded and replaced by an
// empty object.
Object& Value::make_object() {
  if (!is_object()) v_ = Object();
  return std::get<Object>(v_);
}

Array& Value::make_array() {
  if (!is_array()) v_ = Array();
  return std::get<Array>(v_);
}

std::string_view kind_name(Value::Kind k) {
  switch (k) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Bool: return "boolean";
    case Value::Kind::U64:
    case Value::Kind::I64: return "integer";
    case Value::Kind::F64: return "floating point";
    case Value::Kind::String: return "string";
    case Value::Kind::Array: return "sequence";
    case Value::Kind::Object: return "map";
  }
  return "?";
}

}  // namespace core::json
