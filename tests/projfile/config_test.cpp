// The settings file: reading rules, the text written, recovery of damaged
// files, unknown members, recent projects and concurrent changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <regex>
#include <set>
#include <thread>
#include <unistd.h>

#include "log_capture.h"
#include "project/config.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using project::Config;
using projfile_test::LogCapture;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// Checks the settings store from outside, with text handed to the parser or with a real
// kelvaro.json on disk. A disk test works in a directory of its own, plants files there, calls
// Config, then compares the returned values, the files left behind and the captured log lines. A
// LogCapture has to be alive before the call whose lines it counts. The listing helper sorts names
// because directory iteration has no set order; tests rely on this to find kelvaro.json first, its
// .bak second and the set-aside copy third.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The two texts name different projects, so the path that comes back tells which file was used.
// The 60 shows through stream_fps() and the 144 through frame_cap().
const std::string kGood = R"({"dernier_projet": "/p/a.kelvaro", "flux_fps": 60, "spout": true})";
const std::string kBak = R"({"dernier_projet": "/p/bak.kelvaro", "cadence": 144})";

}  // namespace

// Reading and interpreting are separate steps: from_json accepts numbers outside the supported
// choices, and the accessors turn them into usable ones.
TEST(ConfigRead, ValuesAsTheReadingPartsTakeThem) {
  struct Case {
    std::string text;
    std::uint32_t fps;
    float definition;
    std::uint64_t format;
    std::uint64_t filter;
  };
  // A frame rate of 45 falls back to 30. Definitions go to the nearest of 50, 75 and 100 percent:
  // 62 lies under the midpoint 62.5 and gives 0.5, 88 lies over 87.5 and gives 1.0, and 0 and
  // 4000000000 end at the two extremes. Format 9 and filter 77 come down to 3 and 4.
  const Case cases[] = {
      {"{}", 30, 1.0f, 0, 0},
      {R"({"flux_fps": 45})", 30, 1.0f, 0, 0},
      {R"({"flux_fps": 60})", 60, 1.0f, 0, 0},
      {R"({"flux_fps": null, "flux_format": 9})", 30, 1.0f, 3, 0},
      {R"({"definition_sortie": 80})", 30, 0.75f, 0, 0},
      {R"({"definition_sortie": 62})", 30, 0.5f, 0, 0},
      {R"({"definition_sortie": 88})", 30, 1.0f, 0, 0},
      {R"({"definition_sortie": 0, "filtre_bibliotheque": 77})", 30, 0.5f, 0, 4},
      {R"({"definition_sortie": 4000000000})", 30, 1.0f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = Config::from_json(c.text);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->stream_fps(), c.fps);
    EXPECT_EQ(r->output_definition(), c.definition);
    EXPECT_EQ(r->stream_format(), c.format);
    EXPECT_EQ(r->library_filter(), c.filter);
  }
  // A Config built without any text must answer like one read from {}, so the accessors supply
  // these values for settings that were never stored.
  const Config d;
  EXPECT_TRUE(d.rec_at_sound());
  EXPECT_TRUE(d.rec_stop_on_silence());
  EXPECT_FALSE(d.rec_analysis());
  EXPECT_TRUE(d.light_fade());
  EXPECT_EQ(d.frame_cap(), 60u);
  EXPECT_TRUE(d.statistics_allowed());
  EXPECT_EQ(d.library_origin(), 0u);
  EXPECT_EQ(d.effects_origin(), 0u);
}

TEST(ConfigRead, RefusedForms) {
  // Refusal covers well-formed JSON too. A repeated key is an error here, though project files
  // accept one. 60.0 and 6e1 are whole in value but not written as integers. 5000000000 exceeds
  // the 32-bit maximum 4294967295, while the 4000000000 accepted above still fits. Null is refused
  // for these members although flux_fps takes it, and panneaux needs exactly three numbers.
  const char* bad[] = {
      "",
      "\xEF\xBB\xBF{}",
      R"({"spout": true, "spout": false})",
      R"({"favoris": null})",
      R"({"projets_recents": null})",
      R"({"entrees_midi_coupees": null})",
      R"({"palettes": null})",
      R"({"spout": null})",
      R"({"enr_mode": null})",
      R"({"cadence": -1})",
      R"({"cadence": 60.0})",
      R"({"cadence": 6e1})",
      R"({"flux_fps": 5000000000})",
      R"({"panneaux": [1, 2]})",
      R"({"panneaux": [1, 2, 3, 4]})",
      R"({"colonnes_bas": [1, 2, 3]})",
      R"({} x)",
      R"({"dernier_projet": "a")",
      R"({"palettes": [{"id": "x"}]})",
  };
  for (const char* t : bad) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(Config::from_json(t).ok());
  }
}

// A JSON array is also accepted, its elements filling the members in declaration order. Reordering
// the members of Config would therefore change what such a text means. Members past the end of the
// array keep their defaults, as spout does here.
TEST(ConfigRead, PositionalForm) {
  auto r = Config::from_json(R"(["/p/x.kelvaro", ["/p/x.kelvaro"], null, [1, 2, 3]])");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->dernier_projet, "/p/x.kelvaro");
  ASSERT_EQ(r->projets_recents.size(), 1u);
  ASSERT_TRUE(r->panneaux);
  EXPECT_EQ((*r->panneaux)[2], 3.0f);
  EXPECT_FALSE(r->spout);
}

TEST(ConfigWrite, KeyOrderOmissionsAndForm) {
  Config c;
  // The 26 characters are the brace, the newline and two spaces (4), the quoted key (16), the
  // colon and space (2) and null (4). An unset project is thus written as null, while the members
  // checked next are left out when unset.
  EXPECT_EQ(c.to_json().substr(0, 26), "{\n  \"dernier_projet\": null");
  EXPECT_EQ(c.to_json().find("catalogue_vu"), std::string::npos);
  EXPECT_EQ(c.to_json().find("statistiques"), std::string::npos);
  EXPECT_EQ(c.to_json().find("installation"), std::string::npos);
  EXPECT_EQ(c.to_json().find("palettes"), std::string::npos);
  EXPECT_NE(c.to_json().find("\"projets_recents\": []"), std::string::npos);
  // The text ends at the brace, with no newline after it.
  EXPECT_EQ(c.to_json().back(), '}');
  c.catalogue_vu = 1700000000;
  c.statistiques = false;
  // All three numbers are exact in binary, so their printed form is predictable, and 240 must keep
  // its ".0" to stay a decimal number in the text.
  c.panneaux = std::array<float, 3>{240.0f, 0.5f, 1.25f};
  const std::string t = c.to_json();
  EXPECT_NE(t.find("\"catalogue_vu\": 1700000000"), std::string::npos);
  EXPECT_NE(t.find("\"statistiques\": false"), std::string::npos);
  EXPECT_NE(t.find("\"panneaux\": [\n    240.0,\n    0.5,\n    1.25\n  ]"), std::string::npos);
  // A missing key makes find return npos, the largest value, so this comparison also fails if
  // langue is left out. It has to be written although nothing set it here.
  EXPECT_LT(t.find("\"langue\""), t.rfind('}'));
  auto back = Config::from_json(t);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, c);
}

// Members this program does not know must pass through a read and a write as raw text, so that a
// file holding them loses nothing when one known setting changes.
TEST(ConfigWrite, UnknownMembersSurviveByteForByte) {
  TempDir d;
  const fs::path f = d / "kelvaro.json";
  // The values are picked to betray any reparse: 1.50 could come back as 1.5, 0.10000 as 0.1, the
  // two spaces as one and the escape as the letter itself.
  write_file(f, "{\n  \"zz_futur\": {\"a\": 1.50, \"b\":[1e3,  \"\\u00e9\"]},\n  \"spout\": false,\n"
                "  \"autre\": 0.10000\n}");
  Config::update(f, [](Config& c) { c.spout = true; });
  const std::string t = read_file(f);
  EXPECT_NE(t.find("\"zz_futur\": {\"a\": 1.50, \"b\":[1e3,  \"\\u00e9\"]}"), std::string::npos) << t;
  EXPECT_NE(t.find("\"autre\": 0.10000"), std::string::npos) << t;
  EXPECT_NE(t.find("\"spout\": true"), std::string::npos);
  auto again = Config::parse(f);
  ASSERT_TRUE(again);
  // Unknown members are kept as pairs of key and raw text, in file order; spout stood between them
  // and is not among them.
  ASSERT_EQ(again->unknown.size(), 2u);
  EXPECT_EQ(again->unknown[0].first, "zz_futur");
  EXPECT_EQ(again->unknown[1].second, "0.10000");
}

TEST(ConfigLoad, NoFileGivesDefaultsSilently) {
  TempDir d;
  LogCapture log;
  const fs::path f = d / "kelvaro.json";
  // Loading twice shows that the first call left nothing behind that would change the second.
  EXPECT_EQ(Config::load(f), Config{});
  EXPECT_EQ(Config::load(f), Config{});
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(entries(d.path()).empty());
}

TEST(ConfigLoad, DamagedFileWithGoodBackup) {
  // In turn: an empty file, a text cut short, a byte order mark before valid JSON, a broken UTF-8
  // sequence (C3 must be followed by a continuation byte, and 28 is none), and sound JSON with a
  // number where a boolean belongs. All five take the same recovery path.
  const std::string damaged[] = {"", "{\"spout\": tr", "\xEF\xBB\xBF{}", "{\"audio\": \"\xC3\x28\"}",
                                 "{\"spout\": 1}"};
  for (const std::string& bad : damaged) {
    SCOPED_TRACE(bad);
    TempDir d;
    const fs::path f = d / "kelvaro.json";
    write_file(f, bad);
    write_file(d / "kelvaro.json.bak", kBak);
    LogCapture log;
    const Config c = Config::load(f);
    EXPECT_EQ(c.dernier_projet, "/p/bak.kelvaro");
    EXPECT_EQ(c.frame_cap(), 144u);
    const auto names = entries(d.path());
    ASSERT_EQ(names.size(), 3u);
    // The plain name is a prefix of the others and so sorts first; .bak comes before .illisible
    // because b precedes i.
    EXPECT_EQ(names[0], "kelvaro.json");
    EXPECT_EQ(names[1], "kelvaro.json.bak");
    // The time stamp uses dashes where a clock would have colons, which some file systems refuse
    // in names. The match covers the whole name, so no suffix may follow.
    EXPECT_TRUE(std::regex_match(
        names[2], std::regex(R"(kelvaro\.json\.illisible \d{4}-\d\d-\d\d \d\d-\d\d-\d\d)")))
        << names[2];
    EXPECT_EQ(read_file(d / names[2]), bad);
    // The backup is still the good one: the damaged file never went over it.
    EXPECT_EQ(read_file(d / "kelvaro.json.bak"), kBak);
    // Recovery also writes the backup's settings to the main path, so the next load reads a good
    // file and has nothing to recover.
    auto now = Config::parse(f);
    ASSERT_TRUE(now);
    EXPECT_EQ(*now, c);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "réglages illisibles, mis de côté (" + (d / names[2]).string() +
                            ") : version précédente reprise");
  }
}

TEST(ConfigLoad, SetAsideNeverReplacesAnEarlierOne) {
  TempDir d;
  const fs::path f = d / "kelvaro.json";
  // Both loads can fall within the same second, when the time stamp alone would give the same name
  // twice. The second copy then needs another name, or x1 would be lost. Without a backup nothing
  // is written to the main path, hence two entries and not three.
  write_file(f, "x1");
  (void)Config::load(f);
  write_file(f, "x2");
  (void)Config::load(f);
  const auto names = entries(d.path());
  ASSERT_EQ(names.size(), 2u);
  // A set, because the names do not have to sort in the order the copies were made.
  std::set<std::string> kept{read_file(d / names[0]), read_file(d / names[1])};
  EXPECT_EQ(kept, (std::set<std::string>{"x1", "x2"}));
}

TEST(ConfigLoad, BothDamagedGivesDefaultsAndWritesNothing) {
  TempDir d;
  const fs::path f = d / "kelvaro.json";
  write_file(f, "{");
  write_file(d / "kelvaro.json.bak", "[1,");
  LogCapture log;
  EXPECT_EQ(Config::load(f), Config{});
  // The damaged file has been moved away and no defaults were saved in its place; the damaged
  // backup stays where it was, byte for byte.
  EXPECT_FALSE(fs::exists(f));
  EXPECT_EQ(read_file(d / "kelvaro.json.bak"), "[1,");
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with("réglages par défaut")) << lines[0];
  EXPECT_TRUE(lines[0].starts_with("réglages illisibles, mis de côté (" + f.string() + ".illisible "));
  // The next load finds no file: defaults, silently.
  LogCapture later;
  EXPECT_EQ(Config::load(f), Config{});
  EXPECT_TRUE(later.lines().empty());
}

TEST(ConfigLoad, ReadErrorMovesNothing) {
  TempDir d;
  const fs::path f = d / "kelvaro.json";
  // Reading a directory as a file fails even for root, which a file without read permission would
  // not guarantee. A failed read says nothing about the content, so nothing may be set aside.
  fs::create_directories(f / "inside");
  {
    LogCapture log;
    EXPECT_EQ(Config::load(f), Config{});
    EXPECT_EQ(log.count_containing("réglages par défaut"), 1u);
  }
  write_file(d / "kelvaro.json.bak", kBak);
  LogCapture log;
  // With a backup present its values are returned, but the main path is neither moved nor
  // rewritten. This differs from the damaged case, where the backup's settings replace the file.
  EXPECT_EQ(Config::load(f).dernier_projet, "/p/bak.kelvaro");
  EXPECT_EQ(log.count_containing("version précédente reprise"), 1u);
  EXPECT_TRUE(fs::is_directory(f / "inside"));
  EXPECT_EQ(entries(d.path()), (std::vector<std::string>{"kelvaro.json", "kelvaro.json.bak"}));
  EXPECT_EQ(read_file(d / "kelvaro.json.bak"), kBak);
}

TEST(ConfigLoad, HugeFileIsRefusedUnread) {
  TempDir d;
  const fs::path f = d / "kelvaro.json";
  {
    const int fd = ::open(f.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // 100 << 20 is 104857600 bytes, well over the limit of 16777216 (16 << 20) quoted in the log
    // line below.
    ASSERT_EQ(::ftruncate(fd, 100 << 20), 0);  // sparse: quick to make
    ::close(fd);
  }
  write_file(d / "kelvaro.json.bak", kBak);
  LogCapture log;
  EXPECT_EQ(Config::load(f).dernier_projet, "/p/bak.kelvaro");
  const auto names = entries(d.path());
  ASSERT_EQ(names.size(), 3u);
  // The oversized file is set aside at its full length, and the main path then holds the backup's
  // settings.
  EXPECT_EQ(fs::file_size(d / names[2]), std::uintmax_t{100} << 20);
  EXPECT_EQ(read_file(d / "kelvaro.json.bak"), kBak);
  EXPECT_EQ(read_file(f).find("/p/bak.kelvaro") != std::string::npos, true);
  // The reason is told, then the recovery as for any damaged file.
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "réglages non lus (" + f.string() + " : fichier trop gros (104857600 octets, au plus 16777216))");
  EXPECT_EQ(lines[1], "réglages illisibles, mis de côté (" + (d / names[2]).string() + ") : version précédente reprise");
}

TEST(ConfigSave, SavesKeepThePreviousFileAsBackup) {
  TempDir d;
  const fs::path f = d / "kelvaro.json";
  write_file(f, kGood);
  Config::update(f, [](Config& c) { c.langue = "de"; });
  // The backup is the earlier file's own bytes, on one line as planted, not a fresh rendering of
  // its settings.
  EXPECT_EQ(read_file(d / "kelvaro.json.bak"), kGood);
  EXPECT_EQ(Config::load(f).langue, "de");
  EXPECT_EQ(Config::load(f).stream_fps(), 60u);
  // A change that changes nothing writes nothing.
  const std::string before = read_file(f);
  // A write here would have moved the "de" text into the backup, so finding kGood there still
  // proves that the file was not written again.
  Config::update(f, [](Config& c) { c.langue = "de"; });
  EXPECT_EQ(read_file(d / "kelvaro.json.bak"), kGood);
  EXPECT_EQ(read_file(f), before);
}

TEST(ConfigSave, FailureIsLogged) {
  TempDir d;
  write_file(d / "plain", "x");
  LogCapture log;
  // The parent of the target is a regular file, so the save must fail whoever runs the test. It
  // has to return without throwing and leave one line in the log.
  Config::save(Config{}, d / "plain" / "kelvaro.json");
  EXPECT_EQ(log.count_containing("réglages non enregistrés : "), 1u);
}

TEST(ConfigSave, InvalidTextStaysReadable) {
  TempDir d;
  const fs::path f = d / "kelvaro.json";
  Config c;
  // FF and FE can never occur in UTF-8. Each is written as U+FFFD (EF BF BD); left raw, they would
  // make the file unreadable at the next load, like the broken sequence in the damaged cases.
  c.dernier_projet = std::string("/p/\xFF\xFE.kelvaro");
  Config::save(c, f);
  auto back = Config::parse(f);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->dernier_projet, "/p/\xEF\xBF\xBD\xEF\xBF\xBD.kelvaro");
}

TEST(ConfigRecent, RulesOfTheList) {
  TempDir d;
  const fs::path f = d / "kelvaro.json";
  // The first note creates the file. There is no earlier version to keep, so a backup could only
  // come from a second write.
  Config::note_recent_project(f, "/home/u/Projects/A/A.kelvaro");
  EXPECT_TRUE(fs::exists(f));
  Config::note_recent_project(f, "/home/u/Projects/A/A.kelvaro");
  // The second note of the same project wrote nothing (no backup made).
  EXPECT_FALSE(fs::exists(d / "kelvaro.json.bak"));

  Config::note_recent_project(f, "/home/u/Projects/B/B.kelvaro");
  // Separators are ignored in the comparison even where case counts, so this is project A again.
  // It moves to the front in its new spelling instead of becoming a third entry.
  Config::note_recent_project(f, "\\home\\u\\Projects\\A\\A.kelvaro");
  Config c = Config::load(f);
  EXPECT_EQ(c.dernier_projet, "\\home\\u\\Projects\\A\\A.kelvaro");
  EXPECT_EQ(c.projets_recents,
            (std::vector<std::string>{"\\home\\u\\Projects\\A\\A.kelvaro", "/home/u/Projects/B/B.kelvaro"}));
  if constexpr (dossier::kNativeCase == dossier::Case::Sensitive) {
    // Names that differ only in case are two projects here: the one saved
    // last is the one reopened.
    Config::note_recent_project(f, "/home/u/Projects/a/a.kelvaro");
    c = Config::load(f);
    EXPECT_EQ(c.dernier_projet, "/home/u/Projects/a/a.kelvaro");
    EXPECT_EQ(c.projets_recents.size(), 3u);
  }
  // Where case is ignored, a path that differs in case and separators
  // leaves one entry, in the form just given, first.
  Config w;
  EXPECT_TRUE(w.note_recent("C:/Shows/A/A.kelvaro", dossier::Case::Insensitive));
  EXPECT_TRUE(w.note_recent("C:/Shows/B/B.kelvaro", dossier::Case::Insensitive));
  EXPECT_TRUE(w.note_recent("c:\\shows\\a\\a.KELVARO", dossier::Case::Insensitive));
  // This project is already first, so nothing changes and the call returns false, even though the
  // spelling differs; the form given in the call before stays.
  EXPECT_FALSE(w.note_recent("C:/Shows/A/A.kelvaro", dossier::Case::Insensitive));
  EXPECT_EQ(w.dernier_projet, "c:\\shows\\a\\a.KELVARO");
  EXPECT_EQ(w.projets_recents, (std::vector<std::string>{"c:\\shows\\a\\a.KELVARO", "C:/Shows/B/B.kelvaro"}));

  // Ten new paths push out the entries noted earlier. The list stops at ten with the newest first,
  // so /p/9 leads and /p/0 closes it.
  for (int i = 0; i < 10; ++i) Config::note_recent_project(f, "/p/" + std::to_string(i) + ".kelvaro");
  c = Config::load(f);
  ASSERT_EQ(c.projets_recents.size(), 10u);
  EXPECT_EQ(c.projets_recents.front(), "/p/9.kelvaro");
  EXPECT_EQ(c.projets_recents.back(), "/p/0.kelvaro");
}

// While TIRLUNE_CAPTURE is set, noting a project must not even create the file. The variable
// belongs to the whole process and is cleared right after the call, or notes in later tests would
// be skipped as well.
TEST(ConfigRecent, UntouchedUnderCapture) {
  TempDir d;
  const fs::path f = d / "kelvaro.json";
  ::setenv("TIRLUNE_CAPTURE", "1", 1);
  Config::note_recent_project(f, "/p/a.kelvaro");
  ::unsetenv("TIRLUNE_CAPTURE");
  EXPECT_FALSE(fs::exists(f));
}

TEST(ConfigRecent, ListingKeepsExistingFilesOnly) {
  TempDir d;
  const fs::path f = d / "kelvaro.json";
  // Two dots in the name: only the last extension is removed for display, which leaves
  // "Soirée.v2".
  write_file(d / "one" / "Soirée.v2.kelvaro", "{}");
  fs::create_directories(d / "folder.kelvaro");
  Config::note_recent_project(f, d / "gone.kelvaro");
  Config::note_recent_project(f, d / "folder.kelvaro");
  Config::note_recent_project(f, d / "one" / "Soirée.v2.kelvaro");
  const auto list = Config::recent_projects(f);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].first, "Soirée.v2");
  EXPECT_EQ(list[0].second, d / "one" / "Soirée.v2.kelvaro");
  // The listing filters what it returns and leaves the stored list alone, so the missing file and
  // the folder are still among the three entries.
  EXPECT_EQ(Config::load(f).projets_recents.size(), 3u);
}

TEST(ConfigRecent, PathsDiffer) {
  constexpr auto kIgnore = dossier::Case::Insensitive;
  constexpr auto kKeep = dossier::Case::Sensitive;
  // Ignoring case has to reach beyond ASCII: ê and Ê count as the same letter.
  EXPECT_FALSE(Config::paths_differ("C:/Shows/Fête.kelvaro", "c:\\shows\\FÊTE.kelvaro", kIgnore));
  EXPECT_FALSE(Config::paths_differ("/a/b", "\\A\\B", kIgnore));
  // Apart from separators and case the text is compared as it stands, so a trailing slash makes
  // another path.
  EXPECT_TRUE(Config::paths_differ("/a/b", "/a/b/", kIgnore));
  EXPECT_TRUE(Config::paths_differ("/a/b", "/a/c", kIgnore));
  EXPECT_FALSE(Config::paths_differ("/a/b", "\\a\\b", kKeep));
  EXPECT_TRUE(Config::paths_differ("/a/b", "/A/b", kKeep));
  EXPECT_TRUE(Config::paths_differ("/Projects/Fête/Fête.kelvaro", "/Projects/FÊTE/FÊTE.kelvaro", kKeep));
  // The rule of this system by default.
  EXPECT_EQ(Config::paths_differ("/a/b", "/A/B"), dossier::kNativeCase == kKeep);
}

// Eight threads each raise a counter of their own in one shared file. An update that read the file
// before another thread's write and saved after it would erase that thread's step.
TEST(ConfigConcurrency, EightThreadsLoseNoChange) {
  // 1600 safe writes: in memory where there is a memory file system, so the
  // test measures the locking and not the disk's syncs.
  std::optional<TempDir> disk;
  fs::path dir;
  std::string shm = "/dev/shm/kelvaro-config-XXXXXX";
  // mkdtemp overwrites the X's in place, so the string must be writable, and it holds the real
  // path only after the call succeeds.
  if (fs::is_directory("/dev/shm") && ::mkdtemp(shm.data()) != nullptr) {
    dir = shm;
  } else {
    disk.emplace();
    dir = disk->path();
  }
  // Removes the directory made by mkdtemp on any way out of the test. With a TempDir in use, own
  // is false and the removal is left to it. The error_code form keeps the destructor from
  // throwing.
  struct Cleanup {
    fs::path p;
    bool own;
    ~Cleanup() {
      std::error_code ec;
      if (own) fs::remove_all(p, ec);
    }
  } cleanup{dir, !disk};
  const fs::path f = dir / "kelvaro.json";
  using U64 = std::optional<std::uint64_t> Config::*;
  using U32 = std::optional<std::uint32_t> Config::*;
  // Pointers to members give each thread one field: five 64-bit and three 32-bit ones make eight.
  const U64 wide[] = {&Config::filtre_bibliotheque, &Config::origine_bibliotheque, &Config::catalogue_vu,
                      &Config::origine_effets, &Config::flux_format};
  const U32 narrow[] = {&Config::flux_fps, &Config::definition_sortie, &Config::cadence};
  constexpr int kChanges = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value; by reference, the threads would see the loop change
    // it, or read it after it is gone.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kChanges; ++i)
        Config::update(f, [&](Config& c) {
          // Threads 0 to 4 take the wide fields, and 5 to 7 map to narrow[0] to narrow[2].
          if (t < 5) {
            auto& v = c.*wide[t];
            v = v.value_or(0) + 1;
          } else {
            auto& v = c.*narrow[t - 5];
            v = v.value_or(0) + 1;
          }
        });
    });
  }
  for (auto& th : threads) th.join();
  const Config c = Config::load(f);
  // Each field must reach exactly 200; a lower number means a lost update. The raw fields are
  // compared because an accessor would turn 200 into a supported value.
  for (U64 m : wide) EXPECT_EQ((c.*m).value_or(0), std::uint64_t{kChanges});
  for (U32 m : narrow) EXPECT_EQ((c.*m).value_or(0), std::uint32_t{kChanges});
}
