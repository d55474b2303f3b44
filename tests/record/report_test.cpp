// The recording report: both encodings pinned by golden texts, the strict
// reader, and the two descriptive texts.
#include <gtest/gtest.h>

#include <cmath>

#include "live/live.h"
#include "project/config.h"
#include "record/report.h"
#include "support/temp_dir.h"

namespace {

// Pins the text of the recording report and what its reader accepts. One journal, built here with
// escapes, a NaN, a missing bpm and a field that is not written, feeds both golden tests, the
// round trip and the snapshot test. The reader is also tried on small texts that it must take or
// refuse. The remaining tests cover the settings and source texts. A change of field order or
// number format shows in the goldens first.
record::Journal fixed_journal() {
  record::Journal j;
  j.debut = "05/03/2025 12:03";
  j.source = "entrée : Micro \"USB\"";
  j.reglages = {{0.0f, "réactivité normale"}, {12.0f, "durée auto"}};
  // The first measure has no bpm and a value small enough for an exponent; the second has a NaN,
  // which JSON cannot express.
  j.mesures = {{0.1f, 12.0f, 1e-7f, 2, std::nullopt, false}, {0.2f, std::nanf(""), 4.0f, 3, 128.5f, true}};
  j.changements = {{1.5f, "drop", "Aurore\n"}};
  j.source_affichee = "jamais écrit";
  j.duree = 12.0f;
  return j;
}

TEST(ReportEncoding, CompactGolden) {
  // Key order is fixed. Whole floats keep their .0 while moment is a plain integer. The NaN
  // becomes 0.0, the missing bpm null, and the empty list is written as [] instead of being left
  // out.
  EXPECT_EQ(record::encode_compact(fixed_journal()),
            R"({"debut":"05/03/2025 12:03","source":"entrée : Micro \"USB\"","reglages":[[0.0,"réactivité normale"],)"
            R"([12.0,"durée auto"]],"mesures":[{"t":0.1,"jauge":12.0,"repere":1e-7,"moment":2,"bpm":null,)"
            R"("tempo_fiable":false},{"t":0.2,"jauge":0.0,"repere":4.0,"moment":3,"bpm":128.5,"tempo_fiable":true}],)"
            R"("changements":[{"t":1.5,"raison":"drop","scene":"Aurore\n"}],"non_suivies":[],"duree":12.0,)"
            R"("decalage_video":0.0,"images_sautees":0.0})");
}

TEST(ReportEncoding, IndentedGolden) {
  record::Journal j = fixed_journal();
  j.mesures.resize(1);
  // Each level adds two spaces, and the items of a pair get a line each. An empty list stays on
  // one line, and no line break ends the text.
  EXPECT_EQ(record::encode_indented(j), R"({
  "debut": "05/03/2025 12:03",
  "source": "entrée : Micro \"USB\"",
  "reglages": [
    [
      0.0,
      "réactivité normale"
    ],
    [
      12.0,
      "durée auto"
    ]
  ],
  "mesures": [
    {
      "t": 0.1,
      "jauge": 12.0,
      "repere": 1e-7,
      "moment": 2,
      "bpm": null,
      "tempo_fiable": false
    }
  ],
  "changements": [
    {
      "t": 1.5,
      "raison": "drop",
      "scene": "Aurore\n"
    }
  ],
  "non_suivies": [],
  "duree": 12.0,
  "decalage_video": 0.0,
  "images_sautees": 0.0
})");
}

TEST(ReportEncoding, BothFormsReadBackWithoutTheDisplayTexts) {
  record::Journal want = fixed_journal();
  // A NaN left in here would also make the comparison fail, being unequal to itself.
  want.mesures[1].jauge = 0.0f;  // the NaN was written as its default
  want.source_affichee.clear();
  for (const std::string& text : {record::encode_compact(fixed_journal()), record::encode_indented(fixed_journal())}) {
    auto got = record::read_journal(text);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, want);
  }
}

TEST(ReportReader, Rows) {
  struct Row {
    const char* text;
    bool ok;
  };
  // An entry may be an object or an array in field order; an array of the wrong length is refused,
  // as the changements rows show. moment stops below 256. A repeated known key is refused, while
  // an unknown one is skipped with its whole value. A missing closing brace is refused too, which
  // is how a snapshot cut by a crash is recognised.
  const Row rows[] = {
      {R"({})", true},
      {R"({"mesures":[{"t":1,"jauge":2,"repere":3,"moment":0,"tempo_fiable":true}]})", true},  // bpm missing
      {R"({"mesures":[[1,2,3,0,null,true]]})", true},
      {R"({"mesures":[{"t":1,"jauge":2,"repere":3,"moment":0,"bpm":90}]})", false},  // no tempo_fiable
      {R"({"mesures":[{"t":1,"jauge":2,"repere":3,"moment":256,"tempo_fiable":true}]})", false},
      {R"({"duree":1.0,"duree":2.0})", false},
      {R"({"inconnu":{"a":[1,2]},"duree":3})", true},
      {R"({"duree":3} x)", false},
      {R"({"changements":[[1.0,"drop","a"]]})", true},
      {R"({"changements":[[1.0,"drop"]]})", false},
      {R"({"changements":[[1.0,"drop","a","b"]]})", false},
      {R"({"changements":[{"t":1,"raison":"drop","scene":"a","scene":"b"}]})", false},
      {R"({"non_suivies":[{"raison":"écart minimum","t":2,"rupture":"drop","x":1}]})", true},
      {R"({"reglages":[[0,"a"]]})", true},
      {R"({"reglages":[[0]]})", false},
      {R"({"duree":null})", false},
      {R"({"debut":5})", false},
      {R"([])", false},
      {R"({"duree":1)", false},
  };
  for (const Row& r : rows) {
    auto got = record::read_journal(r.text);
    EXPECT_EQ(got.ok(), r.ok) << r.text << (got.ok() ? "" : " : " + got.error());
  }
  // Array items go by position: the null leaves bpm empty, and the three items of the change
  // become its time, reason and scene.
  auto j = record::read_journal(R"({"mesures":[[1,2,3,0,null,true]],"changements":[[1.0,"drop","a"]]})");
  ASSERT_TRUE(j.ok());
  EXPECT_FALSE(j->mesures[0].bpm);
  EXPECT_EQ(j->changements[0], (record::Change{1.0f, "drop", "a"}));
}

TEST(ReportTexts, SettingsDescriptions) {
  live::Live live{project::Config{}};
  live.reactivity = 5;
  live.auto_length = false;
  // The lower limit is shown with one decimal, 2.3, and the upper one, 29.6 below, as a whole
  // number, 30.
  live.min_gap = 2.26f;
  live.timer = true;
  live.max_gap = 29.6f;
  live.random = false;
  live.fx_auto = 0;
  EXPECT_EQ(record::describe_settings(live, false),
            "réactivité élevée · au moins 2.3 s · au plus 30 s · dans l'ordre · effets fixes");
  live.reactivity = 1;
  live.min_gap = 4.0f;
  // With the timer off the upper limit leaves the text, although max_gap still holds 29.6.
  live.timer = false;
  live.random = true;
  live.fx_auto = 2;
  EXPECT_EQ(record::describe_settings(live, false), "réactivité normale · au moins 4.0 s · aléatoire · effets seuls");
  // The automatic length replaces both limits: min_gap is 4.0 and the timer is on, yet neither
  // shows.
  live.auto_length = true;
  live.timer = true;
  live.fx_auto = 1;
  EXPECT_EQ(record::describe_settings(live, false), "réactivité normale · durée auto · aléatoire · effets avec la scène");
}

TEST(ReportTexts, SourceDescriptions) {
  EXPECT_EQ(record::describe_source(audio::Demo{}, false), "démo");
  EXPECT_EQ(record::describe_source(audio::PcSound{}, false), "son du PC");
  EXPECT_EQ(record::describe_source(audio::Input{"Micro"}, false), "entrée : Micro");
  EXPECT_EQ(record::describe_source(audio::File{"/musique/Le titre.mp3"}, false), "Le titre.mp3");
  // The root has no file name, so the text is empty.
  EXPECT_EQ(record::describe_source(audio::File{"/"}, false), "");
}

TEST(ReportSnapshot, WrittenWhileTheRawVideoExistsAndSkippedAfter) {
  testing_support::TempDir dir;
  const auto raw = dir / "s.video.mp4";
  testing_support::write_file(raw, "x");
  record::write_measures(fixed_journal(), dir / "s.json.part", raw);
  EXPECT_EQ(testing_support::read_file(dir / "s.json.part"), record::encode_compact(fixed_journal()));
  std::filesystem::remove(raw);
  // With the first snapshot removed, a file found afterwards could come from the second call
  // alone. That call must write nothing, or a late snapshot would reappear after the raw files
  // were deleted.
  std::filesystem::remove(dir / "s.json.part");
  record::write_measures(fixed_journal(), dir / "s.json.part", raw);
  EXPECT_FALSE(std::filesystem::exists(dir / "s.json.part"));
}

}  // namespace
