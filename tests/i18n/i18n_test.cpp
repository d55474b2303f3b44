/*
 * Checks the translation layer: lookup of French texts in tables, filling of placeholders, reading
 * and writing of decimals, and the folded keys used for searching and sorting labels. French is
 * the source language, so a French text is its own key and also what comes back when no
 * translation is found. The chosen language is one global number, which the Langue fixture sets
 * and restores around its tests. The table tests build their own Tables from JSON text and read
 * the warnings through a sink hung on the logger.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "i18n/i18n.h"
#include "journal/cible/cible.h"
#include "ui/elements/search_key.h"

namespace {

// Sets the language for one test and puts French back afterwards.
class Langue : public ::testing::Test {
protected:
  // The language is global to the test program. TearDown also runs after a failed assertion, so a
  // failure here does not carry a foreign language into the next test.
  void TearDown() override { i18n::LANGUE = i18n::FR; }
  // Takes a plain number, not a checked language, so that a test can also set an index out of
  // range.
  static void set(std::uint8_t l) { i18n::LANGUE = l; }
};

// Collects "target|level|message" of the records logged while it lives.
class Captured {
public:
  // The logger is shared with the rest of the program, so the sink is added to those it has and
  // taken out again by the destructor.
  Captured() : sink_(std::make_shared<Sink>()) {
    auto log = journal::target("kelvaro::i18n");
    log->sinks().push_back(sink_);
  }
  ~Captured() {
    auto& sinks = journal::target("kelvaro::i18n")->sinks();
    // Takes out this sink alone, found by its pointer; sinks added by others stay in place.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  std::vector<std::string> lines() const { return sink_->lines; }

private:
  struct Sink : spdlog::sinks::base_sink<std::mutex> {
    std::vector<std::string> lines;
    void sink_it_(const spdlog::details::log_msg& m) override {
      // The name and the payload are views without a closing zero, so both are copied by pointer
      // and length.
      lines.push_back(std::string(m.logger_name.data(), m.logger_name.size()) + "|" +
                      std::string(spdlog::level::to_string_view(m.level).data()) + "|" +
                      std::string(m.payload.data(), m.payload.size()));
    }
    // base_sink requires this override, but lines kept in memory have nothing to flush.
    void flush_() override {}
  };
  std::shared_ptr<Sink> sink_;
};

TEST_F(Langue, EmbeddedTablesTellingRows) {
  struct Row {
    const char* fr;
    const char* en;
    const char* de;
    const char* it;
    const char* es;
  };
  // Some rows hold the same text in several languages. OK differs in Spanish alone, and Relief
  // stays Relief in German while English says Terrain.
  const Row rows[] = {
      {"Langue", "Language", "Sprache", "Lingua", "Idioma"},
      {"Attention", "Warning", "Achtung", "Attenzione", "Atenci\xc3\xb3n"},
      {"OK", "OK", "OK", "OK", "Aceptar"},
      {"Kal\xc3\xa9idoscope", "Kaleidoscope", "Kaleidoskop", "Caleidoscopio", "Caleidoscopio"},
      {"Relief", "Terrain", "Relief", "Rilievo", "Relieve"},
      {"Fichier illisible : {e}", "Unreadable file: {e}", "Datei nicht lesbar: {e}", "File illeggibile: {e}",
       "Archivo ilegible: {e}"},
  };
  for (const Row& r : rows) {
    set(i18n::EN);
    EXPECT_EQ(i18n::tr(r.fr), r.en);
    set(i18n::DE);
    EXPECT_EQ(i18n::tr(r.fr), r.de);
    set(i18n::IT);
    EXPECT_EQ(i18n::tr(r.fr), r.it);
    set(i18n::ES);
    EXPECT_EQ(i18n::tr(r.fr), r.es);
    set(i18n::FR);
    // In French the key comes back as it is, with no entry needed in the tables.
    EXPECT_EQ(i18n::tr(r.fr), r.fr);
  }
}

TEST_F(Langue, LookupIsExact) {
  set(i18n::EN);
  const std::string unknown = "Pas dans les tables";
  // tr gives a view. For an unknown text it points into the argument, so the argument has to
  // outlive it; that is why the text has a name here and is no temporary.
  const std::string_view got = i18n::tr(unknown);
  EXPECT_EQ(got, unknown);
  EXPECT_EQ(got.data(), unknown.data()) << "the argument itself comes back, not a copy";
  // A change of case or one trailing space already makes another key, which then comes back
  // untranslated.
  EXPECT_EQ(i18n::tr("langue"), "langue");
  EXPECT_EQ(i18n::tr("Langue "), "Langue ");
  EXPECT_EQ(i18n::tr(""), "");
  set(200);  // an index out of range reads as English
  EXPECT_EQ(i18n::tr("Langue"), "Language");
}

TEST_F(Langue, LanguageCodes) {
  EXPECT_EQ(i18n::language_code(i18n::ES), "es");
  EXPECT_EQ(i18n::language_code(1), "fr");
  EXPECT_EQ(i18n::language_from_code("it"), i18n::IT);
  // Codes are matched exactly, in lower case; unknown ones give an empty optional, not a default
  // language.
  EXPECT_FALSE(i18n::language_from_code("IT"));
  EXPECT_FALSE(i18n::language_from_code("pt"));
}

TEST_F(Langue, Placeholders) {
  set(i18n::EN);
  EXPECT_EQ(i18n::tr_args("Fichier illisible : {e}", {{"e", "x.json"}}), "Unreadable file: x.json");
  // A placeholder without a pair stays readable in the text, and a pair without a placeholder is
  // ignored; neither is an error.
  EXPECT_EQ(i18n::tr_args("Fichier illisible : {e}", {}), "Unreadable file: {e}");
  EXPECT_EQ(i18n::tr_args("Fichier illisible : {e}", {{"autre", 1}}), "Unreadable file: {e}");
  // The first pair fills every occurrence; the second finds nothing left.
  EXPECT_EQ(i18n::tr_args("{a} et {a}", {{"a", 1}, {"a", 2}}), "1 et 1");
  // A value holding a later pair's placeholder is filled by that pair.
  EXPECT_EQ(i18n::tr_args("{a} {b}", {{"a", "{b}"}, {"b", "x"}}), "x x");
  // An earlier pair's placeholder inside a later value stays.
  EXPECT_EQ(i18n::tr_args("{a} {b}", {{"a", "x"}, {"b", "{a}"}}), "x {a}");
  // Numbers go in as short plain text: 42 gets no decimals and 1.5 no padding, unlike the fixed
  // two decimals of format_decimal.
  EXPECT_EQ(i18n::tr_args("{n} / {f}", {{"n", 42}, {"f", 1.5}}), "42 / 1.5");
  EXPECT_EQ(i18n::tr_args("{nom}", {{"nom", std::string("caf\xc3\xa9")}}), "caf\xc3\xa9");
  // A path goes in bare, without the quotes that a stream would put around it.
  EXPECT_EQ(i18n::tr_args("{nom}", {{"nom", std::filesystem::path("/a/b.json")}}), "/a/b.json");
  set(i18n::DE);
  // German puts the name first, so the place of a placeholder comes from the translation. The
  // literal is split after \xb6 because a hex escape swallows the hex digits that follow, and f is
  // one.
  EXPECT_EQ(i18n::tr_args("Ouverture de {nom}\xe2\x80\xa6", {{"nom", "a.mp3"}}), "a.mp3 wird ge\xc3\xb6""ffnet\xe2\x80\xa6");
}

TEST_F(Langue, PlaceholdersWithoutTranslation) {
  set(i18n::EN);
  EXPECT_EQ(i18n::tr_args_maybe(true, "Fichier illisible : {e}", {"e", "a"}), "Unreadable file: a");
  // With false the French text stays, but its placeholder is filled all the same.
  EXPECT_EQ(i18n::tr_args_maybe(false, "Fichier illisible : {e}", {"e", "a"}), "Fichier illisible : a");
}

TEST_F(Langue, Decimals) {
  set(i18n::EN);
  EXPECT_EQ(i18n::format_decimal(1.5), "\xc3\x97 1.50");
  // Two decimals, rounded: 0.126 becomes 0.13.
  EXPECT_EQ(i18n::format_decimal(0.126), "\xc3\x97 0.13");
  set(i18n::DE);
  EXPECT_EQ(i18n::format_decimal(1.5), "\xc3\x97 1,50");
  set(i18n::FR);
  EXPECT_EQ(i18n::format_decimal(-2.0), "\xc3\x97 -2,00");

  struct Case {
    const char* text;
    std::optional<double> want;
  };
  // Blanks and multiplication signs are stripped from the front in any mix, but a capital X is
  // not. Comma and dot are both accepted, whatever the language, and the rest must be one whole
  // number: "1,5x" and "1,5,0" fail. inf and nan are refused although common number parsers take
  // them.
  const Case cases[] = {
      {"\xc3\x97 1,5", 1.5}, {"x1.5", 1.5},  {"  1,5  ", 1.5},         {"1.5", 1.5},
      {"x \xc3\x97x 2", 2.0}, {"\xc2\xa0" "3,25\xe2\x80\x83", 3.25},  // Unicode blanks are trimmed
      {"-0,5", -0.5},         {"1e2", 100.0},
      {"\xc3\x97", std::nullopt}, {"", std::nullopt}, {"1,5x", std::nullopt}, {"1,5,0", std::nullopt},
      {"inf", std::nullopt},  {"nan", std::nullopt}, {"X1.5", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(i18n::parse_decimal(c.text), c.want) << c.text;
  // What format_decimal writes reads back, in every language.
  for (std::uint8_t l = 0; l < i18n::LANGUAGE_COUNT; ++l) {
    set(l);
    // 2.25 has just two decimals and an exact binary form, so neither the rounding nor the
    // comparison can lose anything.
    EXPECT_EQ(i18n::parse_decimal(i18n::format_decimal(2.25)), 2.25);
  }
}

TEST(Tables, MergeOrderAndUnreadableTables) {
  // Has to stand before the tables are added, since it collects only what is logged while it
  // lives.
  Captured log;
  i18n::detail::Tables t;
  EXPECT_TRUE(t.add("a.json", R"({"Un": {"en": "One", "de": "Eins"}, "Vide": {}})"));
  EXPECT_TRUE(t.add("b.json", R"({"Un": {"en": "One!"}, "Fr": {"fr": "Fran\u00e7ais", "en": ""}})"));
  // The faults differ from table to table: a number as a text here, then a missing closing brace,
  // a list at the top, and an entry that is no object.
  EXPECT_FALSE(t.add("c.json", R"({"Deux": {"en": "Two"}, "Trois": {"en": 3}})"));
  EXPECT_FALSE(t.add("d.json", R"({"Quatre": {"en": "Four"})"));
  EXPECT_FALSE(t.add("e.json", R"(["Cinq"])"));
  EXPECT_FALSE(t.add("f.json", R"({"Six": "Six"})"));

  // Un, Vide and Fr. Nothing of the four refused tables is counted, not even their well-formed
  // entries such as Deux.
  EXPECT_EQ(t.size(), 3u);
  EXPECT_EQ(t.lookup("Un", i18n::EN), "One!") << "a later table wins";
  EXPECT_EQ(t.lookup("Un", i18n::DE), "Un") << "the replaced entry has no German";
  EXPECT_EQ(t.lookup("Vide", i18n::EN), "Vide");
  // French too can have a text of its own in a table, which then stands in for the key.
  EXPECT_EQ(t.lookup("Fr", i18n::FR), "Fran\xc3\xa7""ais");
  EXPECT_EQ(t.lookup("Fr", i18n::EN), "Fr") << "an empty text falls back to French";
  EXPECT_EQ(t.lookup("Deux", i18n::EN), "Deux") << "a table with one bad value contributes nothing";

  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 4u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string name = std::string(1, static_cast<char>('c' + i)) + ".json";
    // rfind with position 0 tests the beginning of the line; the reason between the parentheses is
    // left open.
    EXPECT_EQ(lines[i].rfind("kelvaro::i18n|warning|traduction : " + name + " illisible (", 0), 0u) << lines[i];
    EXPECT_EQ(lines[i].back(), ')');
  }
}

TEST(Tables, EmbeddedTablesAllRead) {
  // Every shipped table parses (none is skipped) and all keys are distinct.
  Captured log;
  EXPECT_GT(i18n::detail::tables().size(), 20u);
  EXPECT_TRUE(log.lines().empty());
}

TEST(SearchKey, FoldsCaseAndAccents) {
  struct Case {
    const char* in;
    const char* want;
  };
  // Folding covers the accents of the first rows and not every mark: ñ, å and ø keep theirs, while
  // other scripts are still put in lower case.
  const Case cases[] = {
      {"\xc3\x89""cho", "echo"},                                  // Écho
      {"\xc3\x80 \xc3\xa2 \xc3\xa4 \xc3\x87", "a a a c"},         // À â ä Ç
      {"\xc3\x88\xc3\x89\xc3\x8a\xc3\x8b", "eeee"},               // ÈÉÊË
      {"\xc3\x8e\xc3\xaf\xc3\x94\xc3\xb6\xc3\x99\xc3\xbb\xc3\x9c", "iioouuu"},
      {"\xc3\xb1 \xc3\xa5 \xc3\xb8", "\xc3\xb1 \xc3\xa5 \xc3\xb8"},  // ñ å ø unchanged
      {"STRA\xc3\x9f" "E", "stra\xc3\x9f" "e"},                   // ß stays
      {"\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91", "\xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1"},  // Greek
      {"\xc4\xb0", "i\xcc\x87"},                                  // İ: full lower-casing gives i + dot
      {"", ""},
      {"Abc-12_\xe2\x9c\x93", "abc-12_\xe2\x9c\x93"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::elements::search_key(c.in), c.want) << c.in;
}

TEST_F(Langue, CompareLabelsFoldsBeforeComparing) {
  set(i18n::FR);
  // The keys are "echo" and "eclat", and h comes before l. Comparing the raw bytes would put É
  // after every plain letter, even after Z.
  EXPECT_TRUE(ui::elements::compare_labels("\xc3\x89""cho", "Eclat"));
  EXPECT_FALSE(ui::elements::compare_labels("Eclat", "\xc3\x89""cho"));
  EXPECT_TRUE(ui::elements::compare_labels("\xc3\x89""cho", "Z"));
  EXPECT_TRUE(ui::elements::compare_labels("Echo", "Echos")) << "a prefix first";
  // Equal keys must give false both ways round, as std::sort requires of a comparison.
  EXPECT_FALSE(ui::elements::compare_labels("Echo", "\xc3\xa9""cho")) << "equal keys";
  // The translated names decide: Attention/Langue flips in English (Warning/Language).
  EXPECT_TRUE(ui::elements::compare_labels("Attention", "Langue"));
  set(i18n::EN);
  EXPECT_FALSE(ui::elements::compare_labels("Attention", "Langue"));
  EXPECT_TRUE(ui::elements::compare_labels("Langue", "Attention"));
  std::vector<std::string> names = {"Kal\xc3\xa9idoscope", "\xc3\x89""clat", "\xc3\x89""cho"};
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return ui::elements::compare_labels(a, b);
  });
  // The sort moves the names as they were given; translated and folded forms serve the comparison
  // only.
  EXPECT_EQ(names, (std::vector<std::string>{"\xc3\x89""cho", "\xc3\x89""clat", "Kal\xc3\xa9idoscope"}));
}

}  // namespace
