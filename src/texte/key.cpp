/*
 * Makes the names of text pictures and compares picture keys as paths. For a text layer, text_hash
 * runs over the text and the style's JSON, which a small per-thread cache keeps between calls, and
 * image_key_into writes the 64 bits as hex after the prefix. For keys in general, canonical_key,
 * same_key and KeyHash walk the same Components, so two spellings that compare equal also hash
 * equal. The JSON's bytes feed the hash: a change of field order, escaping or number form renames
 * the text pictures.
 */
#include "texte/key.h"

#include <array>
#include <charconv>
#include <cstring>
#include <cmath>
#include <system_error>

#include "core/siphash.h"

namespace texte {

namespace {

constexpr bool is_sep(char c) { return c == '/' || c == '\\'; }

// Walks the components of a key: the root flag, then one component at a
// time with the separators skipped.
struct Components {
  std::string_view s;
  std::size_t pos = 0;
  explicit Components(std::string_view key) : s(key) {}
  bool rooted() const { return !s.empty() && is_sep(s[0]); }
  // Gives views into the key, which must outlive them; `part` is left as it was when nothing
  // remains. "a//b/" gives "a", "b", then false.
  bool next(std::string_view& part) {
    while (pos < s.size() && is_sep(s[pos])) ++pos;
    if (pos >= s.size()) return false;
    const std::size_t start = pos;
    while (pos < s.size() && !is_sep(s[pos])) ++pos;
    part = s.substr(start, pos - start);
    return true;
  }
};

// True when the key is spelt canonically already (the common case: text keys
// and clean paths), so no copy is needed to compare or hash it.
bool plain(std::string_view key) {
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    if (c == '\\') return false;
    // A "/" is refused before another "/" or at the end, except as the whole key: "a/" is not
    // plain, "/" is.
    if (c == '/' && (i + 1 == key.size() ? i != 0 : key[i + 1] == '/')) return false;
  }
  return true;
}

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

// FNV-1a taking its state as an argument, so hashing "a", "/" and "b" in turn gives the value of
// "a/b" in one go. KeyHash relies on this.
inline std::uint64_t fnv(std::uint64_t h, std::string_view bytes) {
  for (unsigned char c : bytes) h = (h ^ c) * kFnvPrime;
  return h;
}

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes copied unchanged
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Unsigned, so that bytes from 0x80 up (UTF-8 sequences) are not taken for control characters
    // and are copied unchanged.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    out.push_back('\\');
    switch (c) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '\b': out.push_back('b'); break;
      case '\t': out.push_back('t'); break;
      case '\n': out.push_back('n'); break;
      case '\f': out.push_back('f'); break;
      case '\r': out.push_back('r'); break;
      default:
        out.append("u00");
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
}

void append_uint(std::string& out, unsigned v) {
  // Room for eight digits: v must not exceed 99999999.
  char buf[8];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void append_colour(std::string& out, const project::Rgb& c) {
  out.push_back('[');
  append_uint(out, c[0]);
  out.push_back(',');
  append_uint(out, c[1]);
  out.push_back(',');
  append_uint(out, c[2]);
  out.push_back(']');
}

void append_bool(std::string& out, bool b) { out.append(b ? "true" : "false"); }

}  // namespace

std::string canonical_key(std::string_view key) {
  if (plain(key)) return std::string(key);
  std::string out;
  out.reserve(key.size());
  Components c(key);
  if (c.rooted()) out.push_back('/');
  std::string_view part;
  bool first = true;
  while (c.next(part)) {
    // No separator before the first component, since a root has already written its own: "\a\\b/"
    // becomes "/a/b".
    if (!first) out.push_back('/');
    out.append(part);
    first = false;
  }
  return out;
}

bool same_key(std::string_view a, std::string_view b) noexcept {
  if (a == b) return true;
  Components ca(a), cb(b);
  if (ca.rooted() != cb.rooted()) return false;
  std::string_view pa, pb;
  for (;;) {
    // Both sides advance before either is tested, so a key that runs out first, such as "a"
    // against "a/b", is unequal.
    const bool ha = ca.next(pa), hb = cb.next(pb);
    if (ha != hb) return false;
    if (!ha) return true;
    if (pa != pb) return false;
  }
}

std::size_t KeyHash::operator()(std::string_view key) const noexcept {
  // Must agree with the walk below, or a lookup of "a\b" would miss a stored "a/b".
  if (plain(key)) return static_cast<std::size_t>(fnv(kFnvOffset, key));
  // The same bytes as the canonical spelling, without making it.
  std::uint64_t h = kFnvOffset;
  Components c(key);
  if (c.rooted()) h = fnv(h, "/");
  std::string_view part;
  bool first = true;
  while (c.next(part)) {
    if (!first) h = fnv(h, "/");
    h = fnv(h, part);
    first = false;
  }
  return static_cast<std::size_t>(h);
}

void append_key_number(std::string& out, float value) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  // Shortest round-trip digits in scientific form, such as "1.5e-07",
  // "-0e+00" or "2.5e+01".
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  std::size_t i = 0;
  // The sign is written apart, which keeps negative zero distinct: it comes out as "-0.0".
  if (sci[0] == '-') {
    out.push_back('-');
    i = 1;
  }
  const std::size_t e = sci.find('e');
  // A float's shortest form has at most nine significant digits.
  char digits[16];
  std::size_t nd = 0;
  // Drops the point, leaving the digits with an implied point after the first: "2.5e+01" gives
  // "25" and exponent 1.
  for (std::size_t k = i; k < e; ++k)
    if (sci[k] != '.') digits[nd++] = sci[k];
  int exp = 0;
  // from_chars accepts a minus but no plus, so a plus is skipped.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);

  if (exp >= 13 || exp <= -7) {
    out.push_back(digits[0]);
    if (nd > 1) {
      out.push_back('.');
      out.append(digits + 1, nd - 1);
    }
    out.push_back('e');
    char eb[8];
    // Written back from the integer, the exponent loses its plus and its padding: "1.5e-07"
    // becomes "1.5e-7".
    auto er = std::to_chars(eb, eb + sizeof eb, exp);
    out.append(eb, er.ptr);
    return;
  }
  if (exp < 0) {
    out.append("0.");
    // For 0.015 the digits are "15" and the exponent -2, so one zero goes in after "0.".
    out.append(static_cast<std::size_t>(-exp - 1), '0');
    out.append(digits, nd);
    return;
  }
  // Digits before the point. 1200 has digits "12" and exponent 3, so two zeros fill the four
  // places: "1200.0". 12.5 has digits "125" and exponent 1, so it splits after two: "12.5".
  const std::size_t whole = static_cast<std::size_t>(exp) + 1;
  if (nd <= whole) {
    out.append(digits, nd);
    out.append(whole - nd, '0');
    out.append(".0");
  } else {
    out.append(digits, whole);
    out.push_back('.');
    out.append(digits + whole, nd - whole);
  }
}

std::string key_number(float value) {
  std::string s;
  append_key_number(s, value);
  return s;
}

// A field written here must also be compared in same_style, or the cache would return the JSON of
// a style that differs in it.
void append_style_json(std::string& out, const project::Style& s) {
  out.append("{\"police\":");
  append_json_string(out, s.police);
  out.append(",\"gras\":");
  append_bool(out, s.gras);
  out.append(",\"italique\":");
  append_bool(out, s.italique);
  out.append(",\"couleur\":");
  append_colour(out, s.couleur);
  out.append(",\"alignement\":");
  append_uint(out, s.alignement);
  out.append(",\"interligne\":");
  append_key_number(out, s.interligne);
  out.append(",\"interlettrage\":");
  append_key_number(out, s.interlettrage);
  out.append(",\"contour\":");
  append_key_number(out, s.contour);
  out.append(",\"contour_couleur\":");
  append_colour(out, s.contour_couleur);
  out.append(",\"ombre\":");
  append_key_number(out, s.ombre);
  out.append(",\"ombre_flou\":");
  append_key_number(out, s.ombre_flou);
  out.append(",\"ombre_couleur\":");
  append_colour(out, s.ombre_couleur);
  out.append(",\"bandeau\":");
  append_bool(out, s.bandeau);
  out.append(",\"bandeau_couleur\":");
  append_colour(out, s.bandeau_couleur);
  out.append(",\"bandeau_opacite\":");
  append_key_number(out, s.bandeau_opacite);
  out.append(",\"bandeau_marge\":");
  append_key_number(out, s.bandeau_marge);
  out.push_back('}');
}

std::string style_json(const project::Style& style) {
  std::string s;
  append_style_json(s, style);
  return s;
}

namespace {

// With ==, 0.0 would find the text of -0.0, and a style holding a NaN would never be found in the
// cache.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Equal styles in the key's sense: the same written text (0.0 and -0.0
// differ, a NaN matches its own bits).
bool same_style(const project::Style& a, const project::Style& b) {
  return a.police == b.police && a.gras == b.gras && a.italique == b.italique && a.couleur == b.couleur &&
         a.alignement == b.alignement && same_bits(a.interligne, b.interligne) &&
         same_bits(a.interlettrage, b.interlettrage) && same_bits(a.contour, b.contour) &&
         a.contour_couleur == b.contour_couleur && same_bits(a.ombre, b.ombre) &&
         same_bits(a.ombre_flou, b.ombre_flou) && a.ombre_couleur == b.ombre_couleur && a.bandeau == b.bandeau &&
         a.bandeau_couleur == b.bandeau_couleur && same_bits(a.bandeau_opacite, b.bandeau_opacite) &&
         same_bits(a.bandeau_marge, b.bandeau_marge);
}

// The styles of the last few layers keyed on this thread and their texts:
// the walk keys the same styles every frame, and writing the numbers is
// most of a key's cost.
const std::string& cached_style_json(const project::Style& style) {
  // `used` keeps a style from matching a slot not yet filled, whose JSON is empty.
  struct Entry {
    project::Style style;
    std::string json;
    bool used = false;
  };
  thread_local std::array<Entry, 16> cache;
  thread_local std::size_t next = 0;
  for (const Entry& e : cache)
    if (e.used && same_style(e.style, style)) return e.json;
  // Slots are replaced in turn, whether or not they were found lately. The returned reference
  // therefore holds only until later misses on this thread come round to its slot.
  Entry& e = cache[next];
  next = (next + 1) % cache.size();
  e.style = style;
  e.json.clear();
  append_style_json(e.json, style);
  e.used = true;
  return e.json;
}

}  // namespace

std::uint64_t text_hash(std::string_view text, const project::Style& style) {
  const std::string& json = cached_style_json(style);
  core::SipHasher13 h;
  h.write(text);
  // 0xFF occurs in no UTF-8 sequence, so it marks where the text ends: bytes cannot move between
  // text and JSON and give the same input.
  h.write_u8(0xFF);
  h.write(json);
  h.write_u8(0xFF);
  return h.finish();
}

void image_key_into(std::string& out, std::string_view text, const project::Style& style) {
  static constexpr char hex[] = "0123456789abcdef";
  // Hashed before `out` is replaced, so `text` may point into `out`.
  const std::uint64_t v = text_hash(text, style);
  out.assign(kTextKeyPrefix);
  // Highest four bits first, leading zeros kept, so the key has a fixed length: 0x2f ends in "2f"
  // after fourteen zeros.
  for (int shift = 60; shift >= 0; shift -= 4) out.push_back(hex[(v >> shift) & 15]);
}

std::string image_key(std::string_view text, const project::Style& style) {
  std::string out;
  image_key_into(out, text, style);
  return out;
}

}  // namespace texte
