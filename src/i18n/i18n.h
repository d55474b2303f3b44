#pragma once
// Translation of the interface texts. Every text is written in French in the
// code and looked up at display time in the tables compiled into the program
// (assets/i18n), keyed by the French text.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <spdlog/fmt/fmt.h>

namespace i18n {

// The current language: 0 English, 1 French, 2 German, 3 Italian, 4 Spanish.
// Read at every lookup; texts already built keep the language they had.
inline std::atomic<std::uint8_t> LANGUE{1};

inline constexpr std::uint8_t EN = 0, FR = 1, DE = 2, IT = 3, ES = 4;
inline constexpr std::uint8_t LANGUAGE_COUNT = 5;

// "en", "fr", "de", "it", "es" (English for an index out of range).
std::string_view language_code(std::uint8_t index);
// The index of one of those codes, none for anything else.
std::optional<std::uint8_t> language_from_code(std::string_view code);

// The text to show for a French text in the current language: a view of the
// table's text, or of the argument itself when it is not translated. Never
// allocates after the first call (which loads the tables).
std::string_view tr(std::string_view french);

// One placeholder value: tr_args("Ouverture de {nom}…", {{"nom", name}}).
struct Arg {
  std::string_view name;
  std::string value;

  template <typename T>
  Arg(std::string_view n, const T& v) : name(n), value(text_of(v)) {}

private:
  template <typename T>
  static std::string text_of(const T& v) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) return std::string(std::string_view(v));
    else if constexpr (std::is_same_v<T, std::filesystem::path>) return v.string();
    else return fmt::format("{}", v);
  }
};

// tr(french) with each "{name}" replaced by its value, pair by pair in order
// over the current result (a value holding a later pair's placeholder is
// filled by that pair). A placeholder with no pair stays as it is.
std::string tr_args(std::string_view french, std::initializer_list<Arg> args);
// With `translate`, tr_args; without, the French text with the placeholder
// filled (texts that must stay in French, such as parts of the recording report).
std::string tr_args_maybe(bool translate, std::string_view french, const Arg& arg);

// A multiplier field: "× 1.50" in English, "× 1,50" in the other languages.
std::string format_decimal(double x);
// The inverse of format_decimal, either separator; leading blanks, "x" and "×"
// are skipped. None for text that is not a number.
std::optional<double> parse_decimal(std::string_view text);

// Forces the tables to load now (the first lookup does it otherwise).
void load_tables();

namespace detail {

struct Entry {
  std::string texts[LANGUAGE_COUNT];  // by language index; empty when missing
  bool any = false;                   // the entry has at least one language text
};

// A merged set of tables: the program's one is built once from the embedded
// tables; tests build their own.
class Tables {
public:
  Tables();
  ~Tables();
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;

  // Reads one table (an object of objects of texts) and merges its entries,
  // a later entry replacing an earlier one. An unreadable table is logged
  // ("traduction : NAME illisible (ERROR)") and contributes nothing; false then.
  bool add(std::string_view name, std::string_view json);
  // The text for `language`, or `french` itself.
  std::string_view lookup(std::string_view french, std::uint8_t language) const;
  std::size_t size() const;

private:
  struct Map;
  std::unique_ptr<Map> map_;
};

const Tables& tables();

}  // namespace detail

}  // namespace i18n
