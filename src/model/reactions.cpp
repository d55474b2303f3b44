/*
 * Converts between reaction texts and Reaction values, and reads the hex colours that go with
 * them. A text is cut at semicolons; each piece is split into words, its colour is set aside, and
 * the remaining words are read by position as source, target, amount, smooth and threshold. A
 * piece that does not read is dropped without affecting its neighbours. The writer follows the
 * same word order, and its number format is one that the number reader accepts. The colour
 * functions are a separate path, from hex text to a linear colour scaled to full brightness. No
 * state is kept between calls.
 */
#include "model/reactions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include <spdlog/spdlog.h>

#include "core/colour.h"
#include "core/utf8.h"
#include "project/project.h"

namespace model {

namespace {

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Expects a character that is_hex accepts; anything else gives a meaningless value. 'c' and 'C'
// both give 12.
unsigned hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

// Only a is lowered, so b must be given in lower case. The folding covers ASCII letters alone.
bool equals_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

// Words of a piece, cut at runs of Unicode white space. Invalid bytes are
// not white space and stay inside their word.
std::vector<std::string_view> split_words(std::string_view piece) {
  // The words are views into piece, which must outlive them.
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  std::size_t start = std::string_view::npos;
  while (pos < piece.size()) {
    const core::utf8::Decoded d = core::utf8::decode(piece, pos);
    // An undecodable position still advances by one byte, otherwise the loop would never end.
    const std::size_t len = d.length == 0 ? 1 : d.length;
    const bool space = d.valid && core::is_unicode_space(d.code_point);
    if (space) {
      if (start != std::string_view::npos) {
        words.push_back(piece.substr(start, pos - start));
        start = std::string_view::npos;
      }
    } else if (start == std::string_view::npos) {
      start = pos;
    }
    pos += len;
  }
  // The last word has no white space after it to close it.
  if (start != std::string_view::npos) words.push_back(piece.substr(start));
  return words;
}

bool is_colour_token(std::string_view w) {
  if (w.empty() || w.front() != '#') return false;
  const std::string_view digits = w.substr(1);
  const std::size_t n = digits.size();
  // The digit counts of #rgb, #rgba, #rrggbb and #rrggbbaa, the same that parse_hex_rgba reads.
  if (n != 3 && n != 4 && n != 6 && n != 8) return false;
  return std::all_of(digits.begin(), digits.end(), is_hex);
}

// A band number from 0 to 255 with an optional plus sign: "+007" passes, while "256", "-1" and a
// lone "+" do not.
bool valid_band(std::string_view rest) {
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return false;
  unsigned value = 0;
  for (const char c : rest) {
    if (!is_digit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Stopping at the first value over 255 also keeps the sum from overflowing on long digit
    // strings.
    if (value > 255) return false;  // leading zeros never push it back below
  }
  return true;
}

// The decimal float syntax without its sign: digits with an optional point
// and fraction (at least one digit), then an optional exponent.
bool decimal_syntax(std::string_view s) {
  std::size_t i = 0;
  std::size_t mantissa_digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++mantissa_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++mantissa_digits;
  }
  // "5." and ".5" each have one mantissa digit and pass; a lone "." has none and fails.
  if (mantissa_digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  // Any leftover character, as in "1.5x", refuses the whole word.
  return i == s.size();
}

// For a decimal text (syntax checked) that a float cannot hold: whether it
// overflows (true) or underflows (false). Decided by the decimal exponent of
// its first significant digit.
bool out_of_range_is_large(std::string_view s) {
  long long int_digits = 0;  // significant digits before the point
  long long lead_zeros = 0;  // zeros after the point before the first significant digit
  bool seen = false;
  std::size_t i = 0;
  for (; i < s.size() && is_digit(s[i]); ++i) {
    // Zeros before the first significant digit do not count: "00123" has three integer digits.
    if (s[i] != '0') seen = true;
    if (seen) ++int_digits;
  }
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && is_digit(s[i]); ++i) {
      if (seen) continue;
      if (s[i] != '0') seen = true;
      else ++lead_zeros;
    }
  }
  long long exp = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    // The cap keeps a very long exponent from overflowing; at that size the sign of the result is
    // settled for any ordinary mantissa.
    for (; i < s.size(); ++i) exp = std::min(exp * 10 + (s[i] - '0'), 1000000000LL);
    if (neg) exp = -exp;
  }
  // "12e40" has two integer digits, so 40 + 2 - 1 = 41, which is large. "0.001e-50" has two
  // leading zeros, so -50 - 2 - 1 = -53, which is small. Comparing with zero is enough, because a
  // value that a float cannot hold lies far from 1 on either side.
  const long long magnitude = int_digits > 0 ? exp + int_digits - 1 : exp - lead_zeros - 1;
  return magnitude > 0;
}

}  // namespace

// The sign is taken off here because from_chars does not accept a leading plus, and put back at
// the end. Only one sign is removed, so "+-5" fails the syntax check.
std::optional<float> parse_number(std::string_view word) {
  bool negative = false;
  std::string_view s = word;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (equals_ignore_case(s, "inf") || equals_ignore_case(s, "infinity")) {
    const float inf = std::numeric_limits<float>::infinity();
    return negative ? -inf : inf;
  }
  if (equals_ignore_case(s, "nan")) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return negative ? -nan : nan;
  }
  // Checked on the whole word first, so from_chars only ever sees plain decimal text, and none of
  // the other spellings it knows, such as "nan(...)".
  if (!decimal_syntax(s)) return std::nullopt;
  // from_chars wants a digit before the point ("5." and ".5" are fine for
  // the general format); out-of-range values saturate to inf or zero.
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves value untouched when out of range, so the saturated result is chosen here:
    // "1e40" becomes infinity, "1e-60" zero.
    value = out_of_range_is_large(s) ? std::numeric_limits<float>::infinity() : 0.0f;
  } else if (ec != std::errc() || end != s.data() + s.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// Writes the shortest digits that read back as the same float, never with an exponent. to_chars
// supplies digits and exponent in scientific form, and the decimal point is then placed by hand.
std::string number_text(float value) {
  // These spellings are read back by parse_number, which ignores case.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  // "-d.ddde±xx" -> sign, digits, exponent
  std::string out;
  if (!sci.empty() && sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  const std::size_t epos = sci.find('e');
  const std::string_view mant = sci.substr(0, epos);
  // atoi copes with the sign and leading zero of the exponent: "-02" gives -2.
  const int exp = std::atoi(std::string(sci.substr(epos + 1)).c_str());
  std::string digits;
  for (const char c : mant)
    if (c != '.') digits.push_back(c);
  // value = 0.digits × 10^(exp + 1)
  const int point = exp + 1;  // digits before the decimal point
  std::string plain;
  // 0.05 arrives as "5e-02": digits "5", point -1, so one zero goes between "0." and the digit.
  if (point <= 0) {
    plain = "0.";
    plain.append(static_cast<std::size_t>(-point), '0');
    plain += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // 1500 arrives as "1.5e+03": digits "15", point 4, so two zeros are appended.
    plain = digits;
    plain.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    // 12.5 arrives as "1.25e+01": digits "125", point 2, so the point goes after "12".
    plain = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  // Strip trailing zeros of a fraction (shortest digits have none, but a
  // zero value writes "0e+00").
  if (plain.find('.') != std::string::npos) {
    while (!plain.empty() && plain.back() == '0') plain.pop_back();
    if (!plain.empty() && plain.back() == '.') plain.pop_back();
  }
  if (plain.empty()) plain = "0";
  return out + plain;
}

// Names are matched exactly, upper and lower case being distinct. "spec:" must be followed by a
// band that valid_band accepts, so "spec:12" passes and "spec:300" does not.
bool valid_source(std::string_view w) {
  if (w == "bass" || w == "mid" || w == "high" || w == "beat" || w == "level") return true;
  constexpr std::string_view spec = "spec:";
  return w.substr(0, spec.size()) == spec && valid_band(w.substr(spec.size()));
}

bool valid_target(std::string_view w) {
  static constexpr std::string_view kTargets[] = {
      "scale", "scalex", "scaley", "scalez", "posx", "posy", "posz", "rotx", "roty", "rotz", "spinx", "spiny",
      "spinz", "emissive", "color", "light", "show", "anim"};
  if (std::find(std::begin(kTargets), std::end(kTargets), w) != std::end(kTargets)) return true;
  // Only the prefix is checked; the text after "morph:" is taken as it stands.
  return w.size() >= 6 && w.substr(0, 6) == "morph:";
}

std::optional<Reaction> parse_reaction(std::string_view piece) {
  const std::vector<std::string_view> words = split_words(piece);
  std::optional<std::string> colour;
  std::vector<std::string_view> plain;
  for (const std::string_view w : words) {
    // Colour words are taken out before positions are counted, so a colour may stand anywhere in
    // the piece. The first well-formed one wins; any other word starting with '#' is dropped.
    if (!w.empty() && w.front() == '#') {
      if (!colour && is_colour_token(w)) colour = std::string(w);
      continue;
    }
    plain.push_back(w);
  }
  // Too few words end quietly, which covers the empty piece after a trailing semicolon; only an
  // unknown source or target is worth a warning.
  if (plain.size() < 2) return std::nullopt;
  if (!valid_source(plain[0]) || !valid_target(plain[1])) {
    spdlog::warn("réaction ignorée : « {} »", core::trim_unicode(piece));
    return std::nullopt;
  }
  Reaction r;
  r.source = std::string(plain[0]);
  r.target = std::string(plain[1]);
  r.colour = std::move(colour);
  // A word that is not a number yields nothing but keeps its place: in "bass scale x 0.3" the
  // amount stays at its default and 0.3 is still the smooth value.
  auto number_at = [&](std::size_t i) -> std::optional<float> {
    return i < plain.size() ? parse_number(plain[i]) : std::nullopt;
  };
  const std::optional<float> amount = number_at(2);
  const std::optional<float> smooth = number_at(3);
  const std::optional<float> threshold = number_at(4);
  if (amount) r.amount = *amount;
  if (smooth) r.smooth = *smooth;
  if (threshold) r.threshold = *threshold;
  // For "show" without a fifth word, the third one is the threshold: "beat show 0.4" gives
  // threshold 0.4 and amount 1. With all three numbers present they keep their usual meaning.
  if (r.target == "show" && !threshold) {
    r.threshold = amount ? *amount : 1.0f;
    r.amount = 1.0f;
  }
  return r;
}

std::vector<Reaction> parse_reactions(std::string_view text) {
  std::vector<Reaction> out;
  std::size_t start = 0;
  while (true) {
    // After a trailing semicolon start equals the text's length, which substr still accepts; the
    // piece is then empty and yields nothing.
    const std::size_t semi = text.find(';', start);
    const std::string_view piece =
        text.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
    if (auto r = parse_reaction(piece)) out.push_back(std::move(*r));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  return out;
}

std::string reactions_text(const std::vector<Reaction>& reactions) {
  std::string out;
  for (std::size_t i = 0; i < reactions.size(); ++i) {
    const Reaction& r = reactions[i];
    if (i > 0) out += "; ";
    out += r.source;
    out += ' ';
    out += r.target;
    out += ' ';
    out += number_text(r.amount);
    // Numbers are read by position, so a threshold can only be written with the smooth value
    // before it. "show" always gets all three, or parse_reaction would take its amount for the
    // threshold.
    if (r.threshold > 0.0f || r.target == "show") {
      out += ' ';
      out += number_text(r.smooth);
      out += ' ';
      out += number_text(r.threshold);
    } else if (!(r.smooth == 0.5f)) {
      out += ' ';
      out += number_text(r.smooth);
    }
    if (r.colour) {
      out += ' ';
      out += *r.colour;
    }
  }
  return out;
}

// The leading '#' is optional. The channels come back as written, in sRGB and not linear, with
// alpha 1 when the text has none.
std::optional<glm::vec4> parse_hex_rgba(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  const std::size_t n = text.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), is_hex)) return std::nullopt;
  float ch[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  if (n == 3 || n == 4) {
    // Multiplying by 17 doubles the digit: 'a' is 10, and 10 × 17 = 170 = 0xaa.
    for (std::size_t i = 0; i < n; ++i) ch[i] = static_cast<float>(hex_value(text[i]) * 17u) / 255.0f;
  } else {
    for (std::size_t i = 0; i < n / 2; ++i)
      ch[i] = static_cast<float>(hex_value(text[2 * i]) * 16u + hex_value(text[2 * i + 1])) / 255.0f;
  }
  return glm::vec4(ch[0], ch[1], ch[2], ch[3]);
}

glm::vec4 normalised_colour(std::string_view text) {
  std::optional<glm::vec4> c = parse_hex_rgba(text);
  // The fallback is dereferenced without another check, so kDefaultAccent must itself be a
  // readable hex colour.
  if (!c) c = parse_hex_rgba(kDefaultAccent);
  const float r = core::srgb_to_linear(c->r);
  const float g = core::srgb_to_linear(c->g);
  const float b = core::srgb_to_linear(c->b);
  // Dividing by the largest channel keeps the hue and brings that channel to 1: "#800000" becomes
  // (1, 0, 0). The floor of 0.0001 avoids a division by zero, so black stays black. The text's
  // alpha is not used.
  const float m = std::fmax(std::fmax(std::fmax(r, g), b), 0.0001f);
  return glm::vec4(r / m, g / m, b / m, 1.0f);
}

// Uses the accent of the first project scene whose id matches the view's. A view without a scene,
// an unknown id or a scene without an accent gets the default, and so does an unreadable accent,
// through normalised_colour.
glm::vec4 default_accent(const project::Project& project, const ModelState& view) {
  std::string_view candidate = kDefaultAccent;
  if (view.scene_id) {
    for (const project::SceneDef& s : project.scenes) {
      if (s.id == *view.scene_id) {
        if (s.accent) candidate = *s.accent;
        break;
      }
    }
  }
  return normalised_colour(candidate);
}

}  // namespace model
