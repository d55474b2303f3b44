#pragma once
// The pretty writer: each member or element on a line of its own, indented
// by two spaces per level, "{}" and "[]" for empty containers, strings with
// the escapes of the file format (quote, backslash, \b \f \n \r \t, other
// control characters as \u00xx, everything else unchanged), integers in
// decimal and 32-bit floats as their shortest text (integral values keep
// ".0"). Callers never pass a non-finite float (the codecs replace it).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core::json {

class TextOut {
public:
  // Appends to `out`; `indent` is the nesting level at which the caller
  // stands (the first line is not indented, as it follows the caller's text).
  explicit TextOut(std::string& out, int indent = 0) : out_(out), base_(indent) {}

  void null() {
    before_value();
    out_ += "null";
  }
  void boolean(bool b) {
    before_value();
    out_ += b ? "true" : "false";
  }
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  void f32(float v);
  void f64(double v);
  void string(std::string_view s) {
    before_value();
    append_quoted(out_, s);
  }

  void begin_object() { open('{'); }
  void key(std::string_view k);
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // A non-finite float met under the current key was replaced.
  void note_nonfinite();
  void note_nonfinite_at(std::string_view key) {
    if (nonfinite_++ == 0) nonfinite_key_ = std::string(key);
  }
  int nonfinite_count() const { return nonfinite_; }
  const std::string& nonfinite_key() const { return nonfinite_key_; }

  static void append_quoted(std::string& out, std::string_view s);

private:
  struct Level {
    bool array;
    bool empty;
  };
  void before_value() {
    if (!levels_.empty() && levels_.back().array) {
      if (!levels_.back().empty) out_ += ',';
      levels_.back().empty = false;
      newline();
    }
  }
  void newline() {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(2 * (base_ + static_cast<int>(levels_.size()))), ' ');
  }
  void open(char c) {
    before_value();
    out_ += c;
    levels_.push_back(Level{c == '[', true});
  }
  void close(char c) {
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) newline();
    out_ += c;
  }

  std::string& out_;
  int base_;
  std::vector<Level> levels_;
  std::string_view key_;
  int nonfinite_ = 0;
  std::string nonfinite_key_;
};

}  // namespace core::json
