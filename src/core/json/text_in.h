#pragma once
// Pull reader over JSON text, with the position of every error. The record
// readers (record.h) and the tree parser drive it; it is not meant to be used
// alone by subsystems.
//
// Contract of the readers: `peek` skips white space and tells what comes
// next; each `read_*` consumes one value of that kind; `read_object` and
// `read_array` call back once per member or element, and the callback must
// consume exactly one value (read it or `skip` it). Errors carry
// " at line L column C" (1-based line, 1-based byte column).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/number.h"
#include "core/result.h"

namespace core::json {

// The text without any number of leading byte-order marks (U+FEFF), for the
// files that are read after an editor may have added one. The reader itself
// refuses a mark.
inline std::string_view skip_byte_order_marks(std::string_view text) {
  while (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

class TextIn {
public:
  static constexpr bool has_position = true;
  using Mark = std::size_t;

  explicit TextIn(std::string_view text) : text_(text) {}

  Next peek() {
    skip_ws();
    if (pos_ >= text_.size()) return Next::End;
    return kind_of(static_cast<unsigned char>(text_[pos_]));
  }

  // Start of the next value (after white space), to rewind to or to report at.
  Mark mark() {
    skip_ws();
    return pos_;
  }
  void rewind(Mark m) { pos_ = m; }

  Status read_null();
  Status read_bool(bool& out);
  Status read_number(Number& out);
  Status read_string(std::string& out);
  // A view valid until the next read: into the text when the string holds no
  // escape, else into a scratch buffer.
  Status read_string_view(std::string_view& out);

  template <class F>
  Status read_object(F&& member);
  template <class F>
  Status read_array(F&& element);

  // Consumes one value of any kind, checking its syntax and nesting.
  Status skip();
  // After the top-level value: nothing but white space may follow.
  Status finish();

  // "invalid type: <what the next value is>, expected <expected>", at the
  // start of that value; a syntax error instead when the value is broken.
  Status unexpected(std::string_view expected);
  // An error at a mark, or just after the last value read.
  Status error_at(Mark m, std::string message) const;
  Status error_here(std::string message) const;
  // A positional array holds more values than the record has fields: at the
  // first extra value (`count` is the number of values read so far).
  Status too_many(std::size_t count);

  // The " at line L column C" text of an offset.
  std::string position_text(std::size_t offset) const;
  std::size_t offset() const { return pos_; }

private:
  static Next kind_of(unsigned char c);
  void skip_ws() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') break;
      ++pos_;
    }
  }
  Status syntax(std::string message, std::size_t at) const;
  // Reads the string at pos_ (which holds '"'); on success out is either a
  // view into the text or into `buf` (cleared first).
  Status parse_string(std::string& buf, std::string_view& out);
  Status parse_number(Number* out);
  Status expect_literal(std::string_view word);
  Status enter(std::size_t at);
  void leave() { --depth_; }

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::string scratch_;
  // One buffer per nesting level for keys with escapes (a member's key must
  // outlive the reading of nested values).
  std::vector<std::string> key_bufs_;
};

template <class F>
Status TextIn::read_object(F&& member) {
  const std::size_t open = pos_;
  if (Status s = enter(open); !s) return s;
  ++pos_;  // '{'
  skip_ws();
  if (pos_ < text_.size() && text_[pos_] == '}') {
    ++pos_;
    leave();
    return {};
  }
  const std::size_t level = static_cast<std::size_t>(depth_);
  // Sized once: growing later would move the buffers under live views.
  if (key_bufs_.empty()) key_bufs_.resize(max_depth + 1);
  while (true) {
    skip_ws();
    if (pos_ >= text_.size()) return syntax("EOF while parsing an object", pos_);
    if (text_[pos_] != '"') return syntax("key must be a string", pos_);
    std::string_view key;
    if (Status s = parse_string(key_bufs_[level - 1], key); !s) return s;
    skip_ws();
    if (pos_ >= text_.size()) return syntax("EOF while parsing an object", pos_);
    if (text_[pos_] != ':') return syntax("expected `:`", pos_);
    ++pos_;
    skip_ws();
    if (Status s = member(key); !s) return s;
    skip_ws();
    if (pos_ >= text_.size()) return syntax("EOF while parsing an object", pos_);
    const char c = text_[pos_];
    if (c == ',') {
      ++pos_;
      skip_ws();
      if (pos_ < text_.size() && text_[pos_] == '}') return syntax("trailing comma", pos_);
      continue;
    }
    if (c == '}') {
      ++pos_;
      leave();
      return {};
    }
    return syntax("expected `,` or `}`", pos_);
  }
}

template <class F>
Status TextIn::read_array(F&& element) {
  if (Status s = enter(pos_); !s) return s;
  ++pos_;  // '['
  skip_ws();
  if (pos_ < text_.size() && text_[pos_] == ']') {
    ++pos_;
    leave();
    return {};
  }
  std::size_t index = 0;
  while (true) {
    skip_ws();
    if (pos_ >= text_.size()) return syntax("EOF while parsing a list", pos_);
    if (Status s = element(index); !s) return s;
    ++index;
    skip_ws();
    if (pos_ >= text_.size()) return syntax("EOF while parsing a list", pos_);
    const char c = text_[pos_];
    if (c == ',') {
      ++pos_;
      skip_ws();
      if (pos_ < text_.size() && text_[pos_] == ']') return syntax("trailing comma", pos_);
      continue;
    }
    if (c == ']') {
      ++pos_;
      leave();
      return {};
    }
    return syntax("expected `,` or `]`", pos_);
  }
}

}  // namespace core::json
