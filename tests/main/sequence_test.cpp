/*
 * Checks two startup decisions against fixed tables: which language index results from an
 * environment value, a setting and the system language, tried in that order, and which folders are
 * to be created, and in what order, for a given layout.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "main/startup/sequence.h"

namespace {

using Opt = std::optional<std::string>;

TEST(StartupLanguage, FirstSourceNamingOneOfTheFiveCodesWins) {
  struct Row { Opt env; Opt setting; std::string system; int index; };
  // The indexes are en 0, fr 1, de 2, it 3 and es 4. "fra" is not cut down to "fr": it is skipped,
  // and the system's "es" gives 4.
  const Row rows[] = {
      {"de", "it", "fr", 2},
      {"FR", "it", "fr", 3},     // not exactly one of the codes: next source
      {"fra", std::nullopt, "es", 4},
      {std::nullopt, std::nullopt, "es", 4},
      {std::nullopt, std::nullopt, "pt", 0},  // every other language is English
      {std::nullopt, std::nullopt, "", 0},
      {std::nullopt, "xx", "it", 3},
      {"", "en", "de", 0},
      {std::nullopt, std::nullopt, "fr", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.env.value_or("<none>") + " / " + r.setting.value_or("<none>") + " / " + r.system);
    EXPECT_EQ(startup::choose_language(r.env, r.setting, r.system), r.index);
  }
}

TEST(StartupFolders, NoneInTheDevelopmentLayout) {
  EXPECT_TRUE(startup::folders_to_create(std::nullopt, "bibliotheque").empty());
}

TEST(StartupFolders, OrderOfCreation) {
  const chemins::Dossiers d{"/s", "/l", "/c", "/d"};
  const auto list = startup::folders_to_create(d, "/d/Library/Templates");
  const std::vector<std::filesystem::path> want = {
      "/s", "/l", "/c/catalogue", "/d/Content", "/d/Projects", "/d/Recordings",
      "/d/Library/Templates", "/c/thumbnails", "/d/Library"};
  // Comparing vectors compares positions too, so a swapped pair fails.
  EXPECT_EQ(list, want);
}

}  // namespace
