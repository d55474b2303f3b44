/*
 * Turns version texts into comparable number lists, and derives from an installer address whether
 * it suits a platform and which file name it gets. The functions keep no state, so their results
 * depend on their arguments alone. Both address rules cut the query off first, so text after "?"
 * can neither supply the suffix nor enter the file name.
 */
#include "maj/version.h"

#include <algorithm>
#include <limits>

namespace maj {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view before_query(std::string_view url) { return url.substr(0, url.find('?')); }

}  // namespace

KELVARO_JSON_CONVERSIONS_IMPL(maj::Version)

const char* platform_name(Platform p) { return p == Platform::Windows ? "windows" : "linux"; }
const char* installer_suffix(Platform p) { return p == Platform::Windows ? ".exe" : ".tar.gz"; }

std::vector<std::uint64_t> parse_version(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  std::vector<std::uint64_t> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t dot = text.find('.', at);
    const std::string_view piece = text.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at);
    std::uint64_t n = 0;
    bool overflow = false;
    for (const char c : piece) {
      if (!is_digit(c)) break;
      const auto d = static_cast<std::uint64_t>(c - '0');
      // Tested before multiplying, since unsigned arithmetic would wrap silently:
      // 18446744073709551615 still passes, while a last digit of 6 stops the piece.
      if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
        overflow = true;
        break;
      }
      n = n * 10 + d;
    }
    out.push_back(overflow ? 0 : n);
    // The last piece is stored before leaving, so an empty text yields a single 0, which the
    // trimming below turns into an empty list.
    if (dot == std::string_view::npos) break;
    at = dot + 1;
  }
  while (!out.empty() && out.back() == 0) out.pop_back();
  return out;
}

bool version_le(std::string_view a, std::string_view b) {
  const auto x = parse_version(a), y = parse_version(b);
  const std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return x[i] < y[i];
  // Equal so far, so length decides: "1.2" is below "1.2.1", while "1.2" and "1.2.0" both give 1,
  // 2 and are each lower than or equal to the other.
  return x.size() <= y.size();
}

bool installer_url_ok(std::string_view url, Platform p) { return before_query(url).ends_with(installer_suffix(p)); }

std::string installer_name(std::string_view url, std::string_view version, Platform p) {
  const std::string_view path = before_query(url);
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) { return is_alnum(c) || c == '.' || c == '_' || c == '-'; });
  // The empty test comes before front(), which needs a character. Requiring a letter or digit
  // first rejects a bare ".tar.gz" and names starting with "-".
  if (!name.empty() && name.size() <= 100 && plain && is_alnum(name.front()) && name.ends_with(installer_suffix(p)))
    return std::string(name);
  std::string v;
  // Dropping other characters keeps path separators out of the name: "1.0/2" becomes "1.02".
  for (const char c : version)
    if (is_alnum(c) || c == '.' || c == '-') v += c;
  return "kelvaro-" + v + "-" + platform_name(p) + installer_suffix(p);
}

bool same_digest(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace maj
