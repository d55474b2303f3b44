/*
 * Puts path texts into one spelling and compares them as text, without asking the disk whether
 * anything exists. Backslashes become slashes first, a folder gets exactly one trailing slash, and
 * the prefix match then ends on a whole component. Rebasing chains the two directions: it takes
 * the part below the old folder, then joins that to the new one. Dot parts are not resolved, so
 * /p/a/../x counts as below /p/a.
 */
#include "dossier/chemin.h"

#include <algorithm>
#include <system_error>

#include "core/utf8.h"

namespace fs = std::filesystem;

namespace dossier {

char32_t fold_case(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  // 0xD7 is the multiplication sign, which has no case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130) return U'i';
    if (c == 0x178) return 0xFF;
    // In these two runs the capitals have odd code points, elsewhere in the block even ones: 0x139
    // goes to 0x13A, 0x100 to 0x101.
    bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // Must come before the parity rule, which would turn the small letter 0x138, being even, into
    // 0x139.
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (odd_upper) return (c % 2 == 1) ? c + 1 : c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 63;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

bool is_absolute_text(std::string_view p) {
  if (p.empty()) return false;
  if (p[0] == '/') return true;
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') return true;
  if (p.size() >= 3 && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z')) && p[1] == ':' &&
      (p[2] == '/' || p[2] == '\\')) {
    return true;
  }
#ifdef _WIN32
  return fs::path(p).is_absolute();
#else
  return false;
#endif
}

fs::path absolute(const fs::path& path) {
  if (is_absolute_text(path.string())) return path;
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) return path;
  return cwd / path;
}

std::string slashes(const fs::path& path) { return slashes_text(path.string()); }

std::string slashes_text(std::string_view native) {
  // Most paths are valid text already: checked, not rebuilt.
  std::string text = core::utf8::is_valid(native) ? std::string(native) : core::utf8::sanitize(native);
  // The byte 0x5C never occurs inside a multi-byte UTF-8 sequence, so a bytewise replace cannot
  // damage a character.
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::string resolve(const fs::path& base, std::string_view stored) {
  if (stored.empty()) return {};
  if (is_absolute_text(stored)) return std::string(stored);
  return slashes(base / fs::path(std::string(stored)));
}

namespace {

// Length of the prefix of `text` that matches `prefix` character by
// character under the rule, or npos when it does not match all of it.
std::size_t match_prefix(std::string_view prefix, std::string_view text, Case rule) {
  if (rule == Case::Sensitive) {
    // A text shorter than the prefix gives a shorter substr, which cannot be equal.
    return text.substr(0, prefix.size()) == prefix ? prefix.size() : std::string_view::npos;
  }
  // Two indexes, because letters that fold alike can differ in byte length: U+0130 takes two bytes
  // and folds to the one-byte i.
  std::size_t i = 0, j = 0;
  while (i < prefix.size()) {
    if (j >= text.size()) return std::string_view::npos;
    auto a = core::utf8::decode(prefix, i);
    auto b = core::utf8::decode(text, j);
    // Damaged bytes have no case and are compared as they stand.
    bool same = (a.valid && b.valid) ? fold_case(a.code_point) == fold_case(b.code_point)
                                     : prefix.substr(i, a.length) == text.substr(j, b.length);
    if (!same) return std::string_view::npos;
    i += a.length;
    j += b.length;
  }
  return j;
}

std::string forward(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// The closing slash keeps /p from matching /pq. Both / and an empty text come out as /.
std::string folder_prefix(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  text += '/';
  return text;
}

}  // namespace

std::optional<std::string> relative_to(const fs::path& folder, std::string_view file, Case rule) {
  std::string prefix = folder_prefix(slashes(folder));
  std::string text = forward(file);
  std::size_t matched = match_prefix(prefix, text, rule);
  if (matched == std::string_view::npos) return std::nullopt;
  // A doubled separator after the folder must not turn the rest into an
  // absolute path ("/p//x" lies in /p as "x").
  while (matched < text.size() && text[matched] == '/') ++matched;
  // Nothing left means the file is the folder itself, as with /p/ against /p.
  if (matched >= text.size()) return std::nullopt;
  return text.substr(matched);
}

bool same_path_text(std::string_view a, std::string_view b, Case rule) {
  std::string x = folder_prefix(forward(a)), y = folder_prefix(forward(b));
  std::size_t m = match_prefix(x, y, rule);
  // A mismatch gives npos, which equals no size here; a match shorter than y means y lies deeper
  // than x.
  return m == y.size();
}

std::optional<std::string> rebase_path(std::string_view stored, std::string_view old_folder,
                                       std::string_view new_folder, Case rule) {
  auto rest = relative_to(fs::path(std::string(old_folder)), stored, rule);
  if (!rest) return std::nullopt;
  // With old folder /a and new folder /b, /a/x leaves x and gives /b/x.
  return resolve(fs::path(std::string(new_folder)), *rest);
}

}  // namespace dossier
