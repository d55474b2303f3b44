/*
 * Reads JSON straight from a text without building a tree: pos_ moves over the bytes, and peek()
 * classifies the next value before a typed reader consumes it. A reader that meets another kind
 * hands over to unexpected(), which still parses scalars, so a malformed literal is reported as a
 * syntax error and not as a wrong type. Errors all pass through syntax(), which appends the line
 * and column. A string without escapes is a view of the input, while one with escapes is decoded
 * into scratch_, which the string readers share. Once the value is read, finish() rejects
 * leftovers.
 */
#include "core/json/text_in.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/number_text.h"
#include "core/utf8.h"

namespace core::json {

std::string describe(const Number& n) {
  std::string s;
  // The longest 64-bit integers take 20 characters, sign included, so to_chars cannot run out of
  // room and its error code is not looked at.
  char buf[32];
  switch (n.type) {
    case Number::Type::U64: {
      auto r = std::to_chars(buf, buf + sizeof buf, n.u);
      s = "integer `" + std::string(buf, r.ptr) + "`";
      break;
    }
    case Number::Type::I64: {
      auto r = std::to_chars(buf, buf + sizeof buf, n.i);
      s = "integer `" + std::string(buf, r.ptr) + "`";
      break;
    }
    case Number::Type::F64:
      s = "floating point `" + f64_text(n.d) + "`";
      break;
  }
  return s;
}

std::string describe_string(std::string_view text) {
  std::string s = "string \"";
  for (char c : text) {
    switch (c) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static const char hex[] = "0123456789abcdef";
          s += "\\u{";
          s += hex[(c >> 4) & 0xF];
          s += hex[c & 0xF];
          s += '}';
        } else {
          s += c;
        }
    }
  }
  s += '"';
  return s;
}

// Only the first byte decides, so `tru` counts as Bool here and fails later in expect_literal().
Next TextIn::kind_of(unsigned char c) {
  switch (c) {
    case 'n': return Next::Null;
    case 't': case 'f': return Next::Bool;
    case '"': return Next::String;
    case '[': return Next::Array;
    case '{': return Next::Object;
    case '-': case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': return Next::Number;
    default: return Next::Invalid;
  }
}

std::string TextIn::position_text(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  std::size_t line = 1, line_start = 0;
  const char* base = text_.data();
  const char* p = base;
  const char* end = base + offset;
  while (true) {
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (!nl) break;
    ++line;
    p = static_cast<const char*>(nl) + 1;
    line_start = static_cast<std::size_t>(p - base);
  }
  const std::size_t column = offset - line_start + 1;
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

Status TextIn::syntax(std::string message, std::size_t at) const {
  return err(std::move(message) + position_text(at));
}

Status TextIn::error_at(Mark m, std::string message) const { return syntax(std::move(message), m); }

// Points at the byte before pos_, the last one consumed; at the start of the text it stays on
// offset 0 instead of wrapping around.
Status TextIn::error_here(std::string message) const {
  return syntax(std::move(message), pos_ > 0 ? pos_ - 1 : 0);
}

Status TextIn::too_many(std::size_t) { return syntax("trailing characters", mark()); }

// Raises depth_ to max_depth at most: 127 to 128 passes, while 128 to 129 is refused and undone,
// so a failed call leaves the count as it was.
Status TextIn::enter(std::size_t at) {
  if (++depth_ > max_depth) {
    --depth_;
    return syntax("recursion limit exceeded", at);
  }
  return {};
}

// Compares byte by byte so that the error names the first wrong one: `nulx` fails at the x. pos_
// moves only on a full match, and what follows the word is left to the next read, so `nullx`
// passes here.
Status TextIn::expect_literal(std::string_view word) {
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (pos_ + k >= text_.size()) return syntax("EOF while parsing a value", text_.size());
    if (text_[pos_ + k] != word[k]) return syntax("expected ident", pos_ + k);
  }
  pos_ += word.size();
  return {};
}

Status TextIn::read_null() {
  if (peek() != Next::Null) return unexpected("unit");
  return expect_literal("null");
}

Status TextIn::read_bool(bool& out) {
  if (peek() != Next::Bool) return unexpected("a boolean");
  if (text_[pos_] == 't') {
    // Set before the rest of the word is checked, so the output means something only when the
    // returned status is good.
    out = true;
    return expect_literal("true");
  }
  out = false;
  return expect_literal("false");
}

namespace {

inline bool digit(char c) { return c >= '0' && c <= '9'; }

// Bytes that end the fast path of a string: the quote, the backslash,
// control characters and every non-ASCII byte (checked as UTF-8).
struct StringTable {
  // Index it with an unsigned char; a plain char may be negative for bytes from 0x80 up.
  bool special[256];
  constexpr StringTable() : special() {
    for (int i = 0; i < 256; ++i) special[i] = i < 0x20 || i == '"' || i == '\\' || i >= 0x80;
  }
};
constexpr StringTable string_table;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Needs pos_ on a minus sign or a digit, as peek() reports for Number, because the first byte is
// read without a bounds check. With a null `out` only the grammar is checked and the value is
// never converted, so the range error cannot arise.
Status TextIn::parse_number(Number* out) {
  const std::size_t start = pos_;
  const std::size_t n = text_.size();
  std::size_t i = pos_;
  bool negative = false;
  if (text_[i] == '-') {
    negative = true;
    ++i;
  }
  if (i >= n) return syntax("EOF while parsing a value", n);
  if (!digit(text_[i])) return syntax("invalid number", i);
  bool integral = true;
  // A leading zero must be the whole integer part: 0 and 0.5 pass, 01 is refused at the 1.
  if (text_[i] == '0') {
    ++i;
    if (i < n && digit(text_[i])) return syntax("invalid number", i);
  } else {
    while (i < n && digit(text_[i])) ++i;
  }
  if (i < n && text_[i] == '.') {
    integral = false;
    ++i;
    if (i >= n) return syntax("EOF while parsing a value", n);
    if (!digit(text_[i])) return syntax("invalid number", i);
    while (i < n && digit(text_[i])) ++i;
  }
  if (i < n && (text_[i] == 'e' || text_[i] == 'E')) {
    integral = false;
    ++i;
    if (i < n && (text_[i] == '+' || text_[i] == '-')) ++i;
    if (i >= n) return syntax("EOF while parsing a value", n);
    if (!digit(text_[i])) return syntax("invalid number", i);
    while (i < n && digit(text_[i])) ++i;
  }
  pos_ = i;
  if (!out) return {};
  const char* first = text_.data() + start + (negative ? 1 : 0);
  const char* last = text_.data() + i;
  // Leading zeros were refused above, so a single digit 0 after the sign is enough to recognise
  // -0. It takes the float branch because an integer would lose the sign.
  if (integral && !(negative && last - first == 1 && *first == '0')) {
    std::uint64_t u = 0;
    auto r = std::from_chars(first, last, u);
    if (r.ec == std::errc() && r.ptr == last) {
      if (!negative) {
        out->type = Number::Type::U64;
        out->u = u;
        return {};
      }
      // The digits were read without their sign, so the magnitude may reach 2^63. That one value
      // has no positive int64_t to negate and maps to INT64_MIN directly; -9223372036854775809 is
      // one too far and falls through to the float.
      if (u <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
        out->type = Number::Type::I64;
        out->i = u == static_cast<std::uint64_t>(INT64_MAX) + 1
                     ? INT64_MIN
                     : -static_cast<std::int64_t>(u);
        return {};
      }
    }
    // Too large for 64 bits: read as a float, as a generic JSON reader does.
  }
  // This slice begins at `start`, so it includes the minus sign that `first` leaves out.
  auto d = parse_decimal(text_.substr(start, i - start));
  if (!d) return syntax("number out of range", start);
  out->type = Number::Type::F64;
  out->d = *d;
  return {};
}

Status TextIn::read_number(Number& out) {
  if (peek() != Next::Number) return unexpected("a number");
  return parse_number(&out);
}

// Needs pos_ on the opening quote and moves it past the closing one only on success. `out` ends up
// viewing either text_ or `buf`, so it must not outlive a change to `buf`.
Status TextIn::parse_string(std::string& buf, std::string_view& out) {
  const std::size_t n = text_.size();
  std::size_t i = pos_ + 1;
  const std::size_t begin = i;
  // Fast path: no escape, plain ASCII or valid UTF-8.
  while (true) {
    while (i < n && !string_table.special[static_cast<unsigned char>(text_[i])]) ++i;
    if (i >= n) return syntax("EOF while parsing a string", n);
    const unsigned char c = static_cast<unsigned char>(text_[i]);
    if (c == '"') {
      out = text_.substr(begin, i - begin);
      pos_ = i + 1;
      return {};
    }
    if (c >= 0x80) {
      const utf8::Decoded d = utf8::decode(text_, i);
      if (!d.valid) return syntax("invalid unicode code point", i);
      // Steps over the whole sequence at once, so that its continuation bytes are not decoded as
      // if they started a character.
      i += d.length;
      continue;
    }
    break;  // a backslash or a control character
  }
  // Slow path: copy what was read, then decode escapes.
  buf.assign(text_.data() + begin, i - begin);
  // Resumes on the byte that stopped the fast path. Each turn takes one closing quote, one UTF-8
  // sequence, one run of plain bytes or one escape; a control character that ended the fast path
  // is refused here.
  while (true) {
    if (i >= n) return syntax("EOF while parsing a string", n);
    const unsigned char c = static_cast<unsigned char>(text_[i]);
    if (c == '"') {
      pos_ = i + 1;
      out = buf;
      return {};
    }
    if (c < 0x20)
      return syntax("control character (\\u0000-\\u001F) found while parsing a string", i);
    if (c >= 0x80) {
      const utf8::Decoded d = utf8::decode(text_, i);
      if (!d.valid) return syntax("invalid unicode code point", i);
      buf.append(text_.data() + i, d.length);
      i += d.length;
      continue;
    }
    if (c != '\\') {
      const std::size_t run = i;
      while (i < n && !string_table.special[static_cast<unsigned char>(text_[i])]) ++i;
      buf.append(text_.data() + run, i - run);
      continue;
    }
    ++i;
    if (i >= n) return syntax("EOF while parsing a string", n);
    const char e = text_[i++];
    switch (e) {
      case '"': buf += '"'; break;
      case '\\': buf += '\\'; break;
      case '/': buf += '/'; break;
      case 'b': buf += '\b'; break;
      case 'f': buf += '\f'; break;
      case 'n': buf += '\n'; break;
      case 'r': buf += '\r'; break;
      case 't': buf += '\t'; break;
      case 'u': {
        // Reads four digits without moving `i`, so the caller advances it. The length is checked
        // before the digits, hence a sequence cut off by the end of the text is an EOF error and
        // not an invalid escape.
        auto hex4 = [&](std::size_t at, char32_t& v) -> Status {
          if (at + 4 > n) return syntax("EOF while parsing a string", n);
          v = 0;
          for (std::size_t k = 0; k < 4; ++k) {
            const int h = hex_value(text_[at + k]);
            if (h < 0) return syntax("invalid escape", at + k);
            v = (v << 4) | static_cast<char32_t>(h);
          }
          return {};
        };
        char32_t cp = 0;
        if (Status s = hex4(i, cp); !s) return s;
        // `i` is on the first hex digit, so this is the backslash, where the surrogate errors
        // point.
        const std::size_t esc = i - 2;
        i += 4;
        if (cp >= 0xDC00 && cp <= 0xDFFF)
          return syntax("lone leading surrogate in hex escape", esc);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          // Tested first so that text_[i + 1] below stays in bounds: it is read only after a
          // backslash that is not the last byte.
          if (i >= n || (text_[i] == '\\' && i + 1 >= n))
            return syntax("unexpected end of hex escape", n);
          if (text_[i] != '\\' || text_[i + 1] != 'u')
            return syntax("lone leading surrogate in hex escape", esc);
          char32_t lo = 0;
          if (Status s = hex4(i + 2, lo); !s) return s;
          if (lo < 0xDC00 || lo > 0xDFFF)
            return syntax("lone leading surrogate in hex escape", esc);
          i += 6;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        }
        utf8::append(buf, cp);
        break;
      }
      default:
        return syntax("invalid escape", i - 1);
    }
  }
}

Status TextIn::read_string(std::string& out) {
  if (peek() != Next::String) return unexpected("a string");
  std::string_view v;
  if (Status s = parse_string(scratch_, v); !s) return s;
  // A view starting at scratch_'s own data came from the slow path. Swapping then hands the
  // decoded string over without a copy, and scratch_ keeps the old content of `out` until the next
  // slow path assigns over it.
  if (v.data() == scratch_.data())
    out.swap(scratch_);
  else
    out.assign(v);
  return {};
}

// The view may lie in scratch_, so copy what must last before reading, skipping or reporting
// another string.
Status TextIn::read_string_view(std::string_view& out) {
  if (peek() != Next::String) return unexpected("a string");
  return parse_string(scratch_, out);
}

// Checks syntax while passing over a value: strings are decoded in full, so a bad escape under an
// unknown key is still an error.
Status TextIn::skip() {
  switch (peek()) {
    case Next::Null: return expect_literal("null");
    case Next::Bool: return expect_literal(text_[pos_] == 't' ? "true" : "false");
    case Next::Number: return parse_number(nullptr);
    case Next::String: {
      std::string_view v;
      return parse_string(scratch_, v);
    }
    case Next::Array: return read_array([this](std::size_t) { return skip(); });
    case Next::Object: return read_object([this](std::string_view) { return skip(); });
    case Next::Invalid: return syntax("expected value", pos_);
    case Next::End: return syntax("EOF while parsing a value", pos_);
  }
  return {};
}

Status TextIn::finish() {
  skip_ws();
  if (pos_ < text_.size()) return syntax("trailing characters", pos_);
  return {};
}

Status TextIn::unexpected(std::string_view expected) {
  // Taken before the value is consumed, since the calls below move pos_ past it; the type error
  // then points at the start of the value.
  const std::size_t at = mark();
  std::string found;
  switch (peek()) {
    case Next::Null:
      if (Status s = expect_literal("null"); !s) return s;
      found = "null";
      break;
    case Next::Bool: {
      const bool t = text_[pos_] == 't';
      if (Status s = expect_literal(t ? "true" : "false"); !s) return s;
      found = t ? "boolean `true`" : "boolean `false`";
      break;
    }
    case Next::Number: {
      Number num;
      if (Status s = parse_number(&num); !s) return s;
      found = describe(num);
      break;
    }
    case Next::String: {
      std::string_view v;
      if (Status s = parse_string(scratch_, v); !s) return s;
      found = describe_string(v);
      break;
    }
    // Containers are named from their opening byte alone and stay unread, so a syntax error inside
    // one does not replace the type error.
    case Next::Array: found = "sequence"; break;
    case Next::Object: found = "map"; break;
    case Next::Invalid: return syntax("expected value", at);
    case Next::End: return syntax("EOF while parsing a value", at);
  }
  return syntax("invalid type: " + found + ", expected " + std::string(expected), at);
}

}  // namespace core::json
