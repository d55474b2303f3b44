// Style template files: byte-order marks, trailing text, and ids checked
// before they name a file.
#include "modeles/style_template.h"

#include <gtest/gtest.h>

#include "support.h"
#include "support/temp_dir.h"

using testing_support::TempDir;
using testing_support::write_file;

namespace {

const std::string kStyle = R"({"id":"stm1z","name":"Néon","effects":[{"kind":"flou","id":"e3"}]})";
const std::string kBom = "\xEF\xBB\xBF";

TEST(StyleTemplate, TextTable) {
  struct Row {
    std::string text;
    const char* error;  // nullptr: reads as kStyle
  };
  const Row rows[] = {
      {kStyle, nullptr},
      {kBom + kStyle, nullptr},
      {kBom + kBom + kBom + kStyle, nullptr},
      {kStyle + " \t\r\n", nullptr},
      {kBom + kStyle + "\n", nullptr},
      {kStyle + "x", "trailing characters at line 1 column 68"},
      {kStyle + "\n{}", "trailing characters at line 2 column 1"},
      {kStyle + kBom, "trailing characters at line 1 column 68"},
      // A mark is skipped only at the very start.
      {" " + kBom + kStyle, "expected value at line 1 column 2"},
      {kBom, "EOF while parsing a value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 1"},
      {R"({"id":"stm1","name":"a","name":"b"})", "duplicate field `name` at line 1 column 32"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    auto s = modeles::style_from_template_text(r.text);
    if (!r.error) {
      ASSERT_TRUE(s.ok()) << s.error();
      EXPECT_EQ(s->id, "stm1z");
      EXPECT_EQ(s->name, "Néon");
      ASSERT_EQ(s->effects.size(), 1u);
      EXPECT_EQ(s->effects[0].id, "e3");
    } else {
      ASSERT_FALSE(s.ok());
      EXPECT_EQ(s.error(), r.error);
    }
  }
}

TEST(StyleTemplate, ReadsTheFileOfAValidIdOnly) {
  TempDir dir;
  const auto styles = dir / "styles";
  write_file(styles / "stm1z.json", kBom + kStyle + "\n");
  auto ok = modeles::read_style_in(styles, "stm1z");
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok->name, "Néon");

  // A file outside the folder that a crafted id would reach.
  write_file(dir / "secret.json", kStyle);
  write_file(styles / "stmA.json", kStyle);
  for (const char* id : {"../secret", "stm../../secret", "stm1/../../secret", "/tmp/x", "st", "stmA", "",
                         "stm1\\..\\x", "stm1.json"}) {
    SCOPED_TRACE(id);
    auto r = modeles::read_style_in(styles, id);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "identifiant de modèle de style invalide (" + std::string(id) + ")");
  }

  // A project style's id (older projects name their styles so) reads too.
  write_file(styles / "st1.json", R"({"id":"st1","name":"Projet"})");
  auto project_id = modeles::read_style_in(styles, "st1");
  ASSERT_TRUE(project_id.ok()) << project_id.error();
  EXPECT_EQ(project_id->name, "Projet");

  auto missing = modeles::read_style_in(styles, "stm9");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("introuvable"), std::string::npos) << missing.error();

  write_file(styles / "stm2.json", kStyle + "\n}");
  auto trailing = modeles::read_style_in(styles, "stm2");
  ASSERT_FALSE(trailing.ok());
  EXPECT_EQ(trailing.error().rfind("trailing characters at line 2 column 1", 0), 0u) << trailing.error();

  // The id inside the file names the template from then on: it must follow
  // the same grammar.
  write_file(styles / "stm3.json", R"({"id":"../../x","name":"n"})");
  auto inner = modeles::read_style_in(styles, "stm3");
  ASSERT_FALSE(inner.ok());
  EXPECT_EQ(inner.error(), "identifiant de modèle de style invalide (../../x)");

  std::filesystem::create_directories(styles / "stm4.json");
  EXPECT_FALSE(modeles::read_style_in(styles, "stm4").ok());
}

}  // namespace
