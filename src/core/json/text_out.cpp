/*
 * Writes scalars, keys and quoted strings of the JSON writer by appending to the caller's string.
 * Each scalar first goes through `before_value`, which puts the comma, line break and indent in
 * front of array elements; inside an object `key` does that work instead, so a key has to come
 * before its value. The key written last is also remembered, to name the place where a float was
 * replaced.
 */
#include "core/json/text_out.h"

#include <charconv>

#include "core/number_text.h"
#include "core/utf8.h"

namespace core::json {

void TextOut::u64(std::uint64_t v) {
  before_value();
  char buf[24];
  // The longest result has 20 characters (18446744073709551615), so the conversion cannot run out
  // of room and its error code is not looked at.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void TextOut::i64(std::int64_t v) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void TextOut::f32(float v) {
  before_value();
  append_f32_text(out_, v);
}

void TextOut::f64(double v) {
  before_value();
  append_f64_text(out_, v);
}

// Needs an open object, as it reads the innermost level. The view is kept without a copy, so the
// key's text must stay alive until the last `note_nonfinite` that may report it.
void TextOut::key(std::string_view k) {
  Level& l = levels_.back();
  if (!l.empty) out_ += ',';
  l.empty = false;
  newline();
  append_quoted(out_, k);
  out_ += ": ";
  key_ = k;
}

void TextOut::note_nonfinite() {
  // Each call counts, but only the first copies the key, so later ones do not change the reported
  // place.
  if (nonfinite_++ == 0) nonfinite_key_ = std::string(key_);
}

namespace {

struct EscapeTable {
  bool needs[256];
  constexpr EscapeTable() : needs() {
    // Bytes from 0x80 are checked as UTF-8.
    for (int i = 0; i < 256; ++i) needs[i] = i < 0x20 || i == '"' || i == '\\' || i >= 0x80;
  }
};
constexpr EscapeTable escape_table;

}  // namespace

// Bytes that need no escape are not copied one by one: `run` marks where the pending stretch
// starts, and it is flushed at the next escape or at the end. For a"b, the quote at index 1
// flushes a, sets `run` to 2 and writes the escape; the last append adds b.
void TextOut::append_quoted(std::string& out, std::string_view s) {
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (!escape_table.needs[c]) continue;
    if (c >= 0x80) {
      // Text that never came through the reader (a file name from the
      // system, say) may hold bytes that are not UTF-8: they are written as
      // U+FFFD, so that the file stays readable.
      const utf8::Decoded d = utf8::decode(s, i);
      if (d.valid) {
        // A valid sequence stays in the pending run. The loop's own increment takes the last byte,
        // hence the minus one: a two-byte character advances `i` by 1 here.
        i += d.length - 1;
        continue;
      }
      out.append(s.data() + run, i - run);
      out += "\xEF\xBF\xBD";
      i += d.length - 1;
      run = i + 1;
      continue;
    }
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        static const char hex[] = "0123456789abcdef";
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
      }
    }
  }
  out.append(s.data() + run, s.size() - run);
  out += '"';
}

}  // namespace core::json
