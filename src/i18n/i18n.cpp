/*
 * Looks up French texts in one map, merged from the embedded JSON tables at the first lookup, and
 * formats and parses multiplier numbers. tr() reads LANGUE at each call and falls back to the
 * French text itself, so a missing translation still shows something. A returned view points into
 * the merged map, which lives as long as the process, or into the caller's argument, which must
 * then outlive the view.
 */
#include "i18n/i18n.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

#include "core/number_text.h"
#include "core/utf8.h"
#include "i18n/tables.h"
#include "journal/cible/cible.h"

namespace i18n {

namespace {

// Positions must match the EN to ES constants, since they serve as language indices.
constexpr std::string_view CODES[LANGUAGE_COUNT] = {"en", "fr", "de", "it", "es"};

}  // namespace

std::string_view language_code(std::uint8_t index) {
  return index < LANGUAGE_COUNT ? CODES[index] : CODES[EN];
}

std::optional<std::uint8_t> language_from_code(std::string_view code) {
  for (std::uint8_t i = 0; i < LANGUAGE_COUNT; ++i)
    if (CODES[i] == code) return i;
  return std::nullopt;
}

namespace detail {

// is_transparent, together with equal_to<>, lets find() take a string_view without building a
// std::string for each lookup.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct Tables::Map {
  std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> entries;
};

Tables::Tables() : map_(std::make_unique<Map>()) {}
Tables::~Tables() = default;

bool Tables::add(std::string_view name, std::string_view json) {
  // Read the whole table before merging any of it: a table with one bad
  // value contributes nothing.
  std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> parsed;
  std::string error;
  try {
    const nlohmann::json doc = nlohmann::json::parse(json.begin(), json.end());
    if (!doc.is_object()) {
      error = "la table n'est pas un objet";
    } else {
      for (const auto& [key, langs] : doc.items()) {
        if (!langs.is_object()) {
          error = "« " + key + " » n'est pas un objet";
          break;
        }
        Entry e;
        for (const auto& [code, text] : langs.items()) {
          if (!text.is_string()) {
            error = "« " + key + " » : " + code + " n'est pas un texte";
            break;
          }
          e.any = true;
          // An unknown language code is dropped, though its value must still be a text or the
          // whole table is refused.
          if (auto idx = language_from_code(code)) e.texts[*idx] = text.get<std::string>();
        }
        // The inner break leaves only the language loop; this one stops the table.
        if (!error.empty()) break;
        parsed.insert_or_assign(key, std::move(e));
      }
    }
  } catch (const nlohmann::json::exception& ex) {
    error = ex.what();
  }
  if (!error.empty()) {
    journal::target("kelvaro::i18n")->warn("traduction : {} illisible ({})", name, error);
    return false;
  }
  // Replaces whole entries: if a key had "en" and a later table gives it only "de", the "en" text
  // is gone.
  for (auto& [key, e] : parsed) map_->entries.insert_or_assign(key, std::move(e));
  return true;
}

std::string_view Tables::lookup(std::string_view french, std::uint8_t language) const {
  const auto it = map_->entries.find(french);
  if (it == map_->entries.end() || !it->second.any) return french;
  const std::string& text = it->second.texts[language < LANGUAGE_COUNT ? language : EN];
  if (text.empty()) return french;
  return text;
}

std::size_t Tables::size() const { return map_->entries.size(); }

const Tables& tables() {
  // Initialising a local static is thread-safe, so concurrent first callers wait for one complete
  // merge.
  static const Tables* merged = [] {
    auto* t = new Tables();  // kept for the life of the process (never destroyed)
    for (std::size_t i = 0; i < EMBEDDED_TABLE_COUNT; ++i) {
      const EmbeddedTable& et = EMBEDDED_TABLES[i];
      t->add(et.name, std::string_view(reinterpret_cast<const char*>(et.data), et.size));
    }
    return t;
  }();
  return *merged;
}

}  // namespace detail

void load_tables() { (void)detail::tables(); }

std::string_view tr(std::string_view french) {
  return detail::tables().lookup(french, LANGUE.load(std::memory_order_relaxed));
}

namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  // An empty pattern matches at every position, so the loop would not end.
  if (from.empty()) return;
  std::size_t at = 0;
  while ((at = s.find(from, at)) != std::string::npos) {
    s.replace(at, from.size(), to);
    // Skips the inserted text: replacing "{nom}" by a value that itself contains "{nom}" ends
    // after one pass.
    at += to.size();
  }
}

std::string fill(std::string text, std::initializer_list<Arg> args) {
  for (const Arg& a : args) {
    std::string placeholder;
    placeholder.reserve(a.name.size() + 2);
    placeholder += '{';
    placeholder += a.name;
    placeholder += '}';
    replace_all(text, placeholder, a.value);
  }
  return text;
}

}  // namespace

std::string tr_args(std::string_view french, std::initializer_list<Arg> args) {
  return fill(std::string(tr(french)), args);
}

std::string tr_args_maybe(bool translate, std::string_view french, const Arg& arg) {
  if (translate) return tr_args(french, {arg});
  return fill(std::string(french), {arg});
}

std::string format_decimal(double x) {
  std::string s = fmt::format("× {:.2f}", x);
  // fmt writes a point whatever the locale, so 1.5 gives "× 1.50" and only the point needs
  // changing.
  if (LANGUE.load(std::memory_order_relaxed) != EN) {
    for (char& c : s)
      if (c == '.') c = ',';
  }
  return s;
}

std::optional<double> parse_decimal(std::string_view text) {
  // "× 1,5" loses the two UTF-8 bytes of "×", then the blank, and becomes "1.5" for the core
  // parser.
  std::string_view rest = core::trim_unicode(text);
  // Leading blanks, "x" and "×" in any number and order.
  for (;;) {
    if (!rest.empty() && (rest.front() == ' ' || rest.front() == 'x')) rest.remove_prefix(1);
    else if (rest.substr(0, 2) == "\xc3\x97") rest.remove_prefix(2);
    else break;
  }
  std::string number(rest);
  for (char& c : number)
    if (c == ',') c = '.';
  // Reached when the text held nothing but blanks and signs, such as "x".
  if (number.empty()) return std::nullopt;
  return core::parse_decimal(number);
}

}  // namespace i18n
