// Reading project files: defaults, older forms, repairs and bad input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits>
#include <unistd.h>

#include "log_capture.h"
#include "project/project_io.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace project;
using projfile_test::LogCapture;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// Feeds project texts and files to the reader and checks what it fills in, upgrades, repairs or
// refuses. Texts that should open go through parse_ok, which records a failure with its message
// and returns an empty Project, so the calling test carries on. Most tests then inspect fields,
// and several use the modified flag to tell a repair that must be saved from one that need not be.
// The load tests work on real files and also check what is logged. A text without playlist ids
// sets modified by itself, so tests of that flag supply them.
Project parse_ok(const std::string& text) {
  auto r = parse(text);
  EXPECT_TRUE(r.ok()) << text << "\n" << (r.ok() ? "" : r.error());
  return r.ok() ? std::move(r.value()) : Project{};
}

}  // namespace

TEST(ProjectRead, OnlyNameGivesTheDefaults) {
  const Project p = parse_ok(R"({"name": "Soirée"})");
  EXPECT_EQ(p.version, 0u);
  EXPECT_EQ(p.name, "Soirée");
  EXPECT_TRUE(p.scenes.empty());
  EXPECT_TRUE(p.styles.empty());
  EXPECT_TRUE(p.habillages.empty());
  EXPECT_TRUE(p.midi.empty());
  EXPECT_TRUE(p.favoris.empty());
  EXPECT_TRUE(p.reperes.empty());
  EXPECT_FALSE(p.ancien_habillage);
  EXPECT_TRUE(p.habillage_on);
  EXPECT_EQ(p.active, 0u);
  EXPECT_EQ(p.settings, ShowSettings{});
  EXPECT_EQ(p.palettes, default_palettes());
  // A project without playlists is given one, so index 0 of active points at something.
  ASSERT_EQ(p.playlists.size(), 1u);
  EXPECT_EQ(p.playlists[0].name, "Principale");
  EXPECT_EQ(p.playlists[0].id.substr(0, 1), "p");
  EXPECT_GT(p.playlists[0].id.size(), 1u);
  EXPECT_TRUE(p.playlists[0].scenes.empty());
  EXPECT_FALSE(p.playlists[0].style);
  EXPECT_TRUE(p.push);
  EXPECT_TRUE(p.path.empty());
  // The playlist's id is new at every read, so the project asks to be saved
  // with it before anything comes to point at it.
  EXPECT_TRUE(p.modified);
  // Reading the same text twice gives two different playlist ids, so the id cannot be derived from
  // the content.
  EXPECT_NE(parse_ok(R"({"name": "Soirée"})").playlists[0].id, p.playlists[0].id);
}

TEST(ProjectRead, DefaultPalettes) {
  const auto d = default_palettes();
  ASSERT_EQ(d.size(), 10u);
  // The ids follow the position, defaut-0 to defaut-9, and are therefore the same at every call,
  // unlike the generated playlist ids.
  EXPECT_EQ(d[0].id, "defaut-0");
  EXPECT_EQ(d[0].nom, "Braise");
  EXPECT_EQ(d[0].couleurs, (std::array<std::string, 3>{"#0b0b0c", "#ff9a1f", "#ff3d2e"}));
  EXPECT_EQ(d[3].couleurs, (std::array<std::string, 3>{"#05080f", "#7fb2ff", "#ffffff"}));
  EXPECT_EQ(d[9].id, "defaut-9");
  EXPECT_EQ(d[9].nom, "Fournaise");
  for (const auto& p : d) EXPECT_FALSE(p.favori);
}

TEST(ProjectRead, EmptyPaletteListStaysEmpty) {
  Project p = parse_ok(R"({"name": "x", "palettes": []})");
  // A missing key brings the ten default palettes, an empty list means none. The writer must keep
  // the key with [], or the defaults would return at the next read.
  EXPECT_TRUE(p.palettes.empty());
  EXPECT_NE(file_text(p, "/p/x.kelvaro").find("\"palettes\": []"), std::string::npos);
  p = parse_ok(R"({"name": "x", "palettes": [{"id": "pal1", "nom": "A", "couleurs": ["#000000", "#111111", "#222222"]}]})");
  ASSERT_EQ(p.palettes.size(), 1u);
  EXPECT_EQ(p.palettes[0].id, "pal1");
}

TEST(ProjectRead, OlderForms) {
  // The oldest form: the dressing named by text.
  Project p = parse_ok(R"({"name": "x", "habillage": "Cadre doré", "ancien_habillage": "autre",
                            "playlists": [{"id": "p1", "name": "A"}]})");
  // The text under habillage wins over the ancien_habillage given beside it. Taking over the name
  // does not mark the project as modified; the playlist has its id, so nothing else does either.
  EXPECT_EQ(p.ancien_habillage, "Cadre doré");
  EXPECT_FALSE(p.modified);
  p = parse_ok(R"({"name": "x", "habillage": null})");
  EXPECT_FALSE(p.ancien_habillage);

  // Render strengths of the whole project go into the scenes without their own.
  const std::string scenes =
      R"("scenes": [{"id": "s1", "name": "a", "source": "proc:galaxie"},
                    {"id": "s2", "name": "b", "source": "proc:galaxie", "render": {"bloom": 0.1, "lamps": 0.2}}, 7])";
  // A scene that is not an object is left alone by the upgrade, and the
  // scene reader then refuses it.
  auto r = parse(R"({"name": "x", "settings": {"bloom": 0.6}, )" + scenes + "}");
  ASSERT_FALSE(r.ok());
  // The message quotes the 7, which shows that the upgrade passed over that element without
  // failing first.
  EXPECT_EQ(r.error(), "invalid type: integer `7`, expected struct SceneDef");
}

TEST(ProjectRead, RenderStrengthsMoveIntoTheScenes) {
  const std::string scenes =
      R"("scenes": [{"id": "s1", "name": "a", "source": "proc:galaxie"},
                    {"id": "s2", "name": "b", "source": "proc:galaxie", "render": {"bloom": 0.1, "lamps": 0.2}}])";
  // The scene without a render block takes the project's bloom of 0.6, and lamps, which the
  // settings do not give, becomes 1.0. The second scene has its own block and keeps both values.
  Project p = parse_ok(R"({"name": "x", "settings": {"bloom": 0.6}, )" + scenes + "}");
  ASSERT_EQ(p.scenes.size(), 2u);
  EXPECT_EQ(p.scenes[0].render.bloom, 0.6f);
  EXPECT_EQ(p.scenes[0].render.lamps, 1.0f);
  EXPECT_EQ(p.scenes[1].render.bloom, 0.1f);
  EXPECT_EQ(p.scenes[1].render.lamps, 0.2f);
  // With no strengths in the settings, the scene defaults apply: 0.25 and 1.0.
  p = parse_ok(R"({"name": "x", )" + scenes + "}");
  EXPECT_EQ(p.scenes[0].render.bloom, 0.25f);
  EXPECT_EQ(p.scenes[0].render.lamps, 1.0f);
  // The same rule the other way round: lamps alone is moved, and bloom stays at its default.
  p = parse_ok(R"({"name": "x", "settings": {"lamps": 3}, )" + scenes + "}");
  EXPECT_EQ(p.scenes[0].render.bloom, 0.25f);
  EXPECT_EQ(p.scenes[0].render.lamps, 3.0f);
}

TEST(ProjectRead, SingleDressingOfOlderFiles) {
  // The old single dressing sits under habillage next to a list that already has one of the same
  // name. Its layers cover a repeated id, an unknown kind and a missing id, and the bindings cover
  // the path forms that may need the new dressing's id.
  const std::string text = R"({
    "name": "x",
    "playlists": [{"id": "p1", "name": "A", "habillage": "h9"}, {"id": "p2", "name": "B"}],
    "habillages": [{"id": "h9", "name": "Habillage", "calques": []}],
    "midi": [{"ctl": {"type": "Cc", "canal": 1, "num": 7}, "chemin": "hab/on"},
             {"ctl": {"type": "Cc", "canal": 1, "num": 8}, "chemin": "hab/c1/visible"},
             {"ctl": {"type": "Cc", "canal": 1, "num": 9}, "chemin": "hab/"},
             {"ctl": {"type": "Cc", "canal": 1, "num": 10}, "chemin": "scene/s1"}],
    "habillage": {"calques": [
      {"id": "c1", "nom": "Logo", "sorte": {"type": "Image", "effet": {"kind": "image", "image": "logo.png"}}},
      {"id": "c1", "nom": "Futur", "sorte": {"type": "Hologramme", "angle": 30}},
      {"nom": "Titre", "sorte": {"type": "Texte", "texte": "{titre}", "style": {}, "effet": {"kind": "texte"}}}
    ]}
  })";
  const Project p = parse_ok(text);
  ASSERT_EQ(p.habillages.size(), 2u);
  const Habillage& h = p.habillages[1];
  // The name "Habillage" is taken by h9, so the converted dressing is numbered 2 and appended
  // after it.
  EXPECT_EQ(h.name, "Habillage 2");
  EXPECT_TRUE(h.id.starts_with("h"));
  ASSERT_EQ(h.calques.size(), 3u);  // the layer of an unknown kind is kept
  EXPECT_EQ(h.calques[0].id, "c1");
  // The first layer keeps c1, because the binding hab/c1/visible refers to it; the repeat gets a
  // new id, and the layer without one gets one too.
  EXPECT_NE(h.calques[1].id, "c1");
  EXPECT_FALSE(h.calques[2].id.empty());
  const auto* unknown = std::get_if<sorte::Inconnu>(&h.calques[1].sorte);
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->type, "Hologramme");
  // Both playlists are switched to the converted dressing, including p1, which pointed at h9. It
  // is also added at the end of each playlist's own list.
  for (const PlaylistDef& pl : p.playlists) {
    EXPECT_EQ(pl.habillage, h.id);
    ASSERT_FALSE(pl.habillages.empty());
    EXPECT_EQ(pl.habillages.back(), h.id);
  }
  // hab/on names no layer and stays as it is. Other paths under hab/ get the dressing's id after
  // the prefix, even the bare hab/, and paths outside it are untouched.
  EXPECT_EQ(p.midi[0].chemin, "hab/on");
  EXPECT_EQ(p.midi[1].chemin, "hab/" + h.id + "/c1/visible");
  EXPECT_EQ(p.midi[2].chemin, "hab/" + h.id + "/");
  EXPECT_EQ(p.midi[3].chemin, "scene/s1");
  EXPECT_TRUE(p.modified);
  // An unreadable old dressing is dropped; the rest opens.
  const Project q = parse_ok(R"({"name": "x", "habillage": {"calques": 5}})");
  EXPECT_TRUE(q.habillages.empty());
  EXPECT_FALSE(q.ancien_habillage);
}

TEST(ProjectRead, RepairsAndKeptValues) {
  // Index 7 is beyond two playlists and becomes 1, the last one. This correction alone does not
  // mark the project as modified.
  Project p = parse_ok(R"({"name": "x", "active": 7, "playlists": [{"id": "p1", "name": "A"}, {"id": "p2", "name": "B"}]})");
  EXPECT_EQ(p.active, 1u);
  EXPECT_FALSE(p.modified);
  // 18446744073709551615 is the largest 64-bit value, so it is read and then limited like the 7.
  // One more no longer fits and refuses the whole file, as does a negative number.
  p = parse_ok(R"({"name": "x", "active": 18446744073709551615, "playlists": [{"id": "p1", "name": "A"}, {"id": "p2", "name": "B"}]})");
  EXPECT_EQ(p.active, 1u);
  EXPECT_FALSE(parse(R"({"name": "x", "active": 18446744073709551616})").ok());
  EXPECT_FALSE(parse(R"({"name": "x", "active": -1})").ok());

  // Repeated and missing playlist ids.
  p = parse_ok(R"({"name": "x", "playlists": [{"id": "p1", "name": "A"}, {"id": "", "name": "B"}, {"id": "p1", "name": "C"}]})");
  // The first holder of an id keeps it; the empty one and the repeat get fresh ids that differ
  // from each other. Unlike the corrected index, new ids set modified, since they would otherwise
  // change at each read.
  EXPECT_EQ(p.playlists[0].id, "p1");
  EXPECT_NE(p.playlists[1].id, "p1");
  EXPECT_NE(p.playlists[2].id, "p1");
  EXPECT_NE(p.playlists[1].id, p.playlists[2].id);
  EXPECT_TRUE(p.playlists[1].id.starts_with("p"));
  EXPECT_TRUE(p.modified);

  // Duplicate scene and style ids are left as they are.
  p = parse_ok(R"({"name": "x", "scenes": [{"id": "s1", "name": "a", "source": "proc:a"}, {"id": "s1", "name": "b", "source": "proc:b"}],
                  "styles": [{"id": "st1", "name": "A"}, {"id": "st1", "name": "B"}]})");
  // Playlist ids are repaired, but these are not: both scenes and both styles keep the id they
  // came with.
  EXPECT_EQ(p.scenes[1].id, "s1");
  EXPECT_EQ(p.styles[1].id, "st1");

  // MIDI bindings keep their input names, keyboard bindings their key.
  p = parse_ok(R"({"name": "x", "midi": [{"ctl": {"type": "Cc", "canal": 2, "num": 7, "appareil": "Table de mixage"}, "chemin": "live/auto"},
                                         {"ctl": {"type": "Touche", "nom": "KeyA"}, "chemin": "live/suivante"},
                                         {"ctl": {"type": "Note", "canal": 10, "num": 36, "appareil": "Pads"}, "chemin": "live/suivante"}],
                  "playlists": [{"id": "p1", "name": "A"}]})");
  // Comparing the whole value includes the input's name, so a binding that lost it would fail
  // here.
  EXPECT_EQ(std::get<ctl::Cc>(p.midi[0].ctl), (ctl::Cc{2, 7, "Table de mixage"}));
  EXPECT_EQ(std::get<ctl::Touche>(p.midi[1].ctl).nom, "KeyA");
  EXPECT_EQ(std::get<ctl::Note>(p.midi[2].ctl), (ctl::Note{10, 36, "Pads"}));
  EXPECT_FALSE(p.modified);
  EXPECT_NE(file_text(p, "/p/x.kelvaro").find("\"appareil\": \"Pads\""), std::string::npos);

  // A key given twice keeps its last value (the file is read through a tree).
  p = parse_ok(R"({"name": "a", "name": "b"})");
  // The settings reader refuses a repeated key, so the two file formats must not be assumed to
  // share this rule.
  EXPECT_EQ(p.name, "b");

  // Unknown keys are skipped and gone after the next save.
  p = parse_ok(R"({"name": "x", "futur": {"a": [1, 2]}})");
  EXPECT_EQ(file_text(p, "/p/x.kelvaro").find("futur"), std::string::npos);
}

TEST(ProjectRead, SongMarkersAreCleaned) {
  // The known ids are s1 and st1. Song aaa mixes valid and stale references with times out of
  // order, bbb has only a stale one, and ccc has no triggers but an added mark.
  const Project p = parse_ok(R"({
    "name": "x",
    "scenes": [{"id": "s1", "name": "a", "source": "proc:a"}],
    "styles": [{"id": "st1", "name": "A"}],
    "reperes": {
      "aaa": {"nom": "a.mp3", "declencheurs": [{"t": 3.0, "scene": "s1"}, {"t": 1.0, "style": "st9"},
                                               {"t": 2.0, "scene": "s9", "style": ""}, {"t": -0.5, "scene": "s9", "style": "st1"}]},
      "bbb": {"nom": "b.mp3", "declencheurs": [{"t": 1.0, "scene": "s7"}]},
      "ccc": {"nom": "c.mp3", "ajouts": [12.5]}
    }
  })");
  // bbb loses its only trigger and, with nothing left in it, its entry as well. ccc stays because
  // its ajouts list is not empty.
  ASSERT_EQ(p.reperes.size(), 2u);
  const auto& d = p.reperes.at("aaa").declencheurs;
  // The trigger at 1.0 named only the unknown style st9 and is gone. The others are sorted by
  // time, and a negative time is allowed: -0.5, 2.0, 3.0.
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].t, -0.5f);
  EXPECT_FALSE(d[0].scene);
  EXPECT_EQ(d[0].style, "st1");
  EXPECT_EQ(d[1].t, 2.0f);
  EXPECT_FALSE(d[1].scene);
  // An empty style is a value of its own, not a stale reference. It is kept, and it keeps this
  // trigger alive after its unknown scene was removed.
  EXPECT_EQ(d[1].style, "");
  EXPECT_EQ(d[2].t, 3.0f);
  EXPECT_EQ(d[2].scene, "s1");
  EXPECT_EQ(p.reperes.at("ccc").ajouts, std::vector<float>{12.5f});
}

TEST(ProjectRead, SerialsDiffer) {
  const Project a = parse_ok(R"({"name": "x"})");
  const Project b = parse_ok(R"({"name": "x"})");
  // Zero is not given to a project that was read. Serials rise from one project to the next, and
  // new_project draws from the same sequence as parse.
  EXPECT_NE(a.serial, 0u);
  EXPECT_GT(b.serial, a.serial);
  EXPECT_GT(new_project("y").serial, b.serial);
}

TEST(ProjectRead, BadInput) {
  struct Case {
    std::string text;
    std::string error_start;
  };
  // An empty error_start matches any message, so those rows check the refusal alone. In the scenes
  // row the project has its name, so the missing one is the scene's. The 200 nested brackets must
  // end in an error and not exhaust the stack.
  const Case cases[] = {
      {"", ""},
      {"\xEF\xBB\xBF{\"name\": \"x\"}", ""},
      {"{\"name\": \"\xC3\x28\"}", ""},
      {"{\"name\": \"x\"} {}", "trailing characters"},
      {"{}", "missing field `name`"},
      {"{\"name\": 5}", "invalid type: integer `5`, expected a string"},
      {"[]", "invalid length 0, expected struct Project with 14 elements"},
      {"null", "invalid type: null, expected struct Project"},
      {"{\"name\": \"x\", \"scenes\": [{\"id\": \"s\"}]}", "missing field `name`"},
      {std::string(200, '[') + std::string(200, ']'), "recursion limit exceeded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    auto r = parse(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().starts_with(c.error_start)) << r.error();
  }
  auto bom = parse("\xEF\xBB\xBF{\"name\": \"x\"}");
  ASSERT_FALSE(bom.ok());
  // The error has to point at the very start of the text, where the byte order mark stands.
  EXPECT_NE(bom.error().find("line 1 column 1"), std::string::npos) << bom.error();
}

TEST(ProjectRead, PositionalRoot) {
  // An array fills version, name, scenes and playlists in that order; whatever follows takes its
  // default, such as the ten palettes.
  const Project p = parse_ok(R"([3, "x", [], [{"id": "p4", "name": "A"}]])");
  EXPECT_EQ(p.version, 3u);
  EXPECT_EQ(p.playlists[0].id, "p4");
  EXPECT_EQ(p.palettes.size(), 10u);
}

TEST(ProjectLoad, FilesThatCannotBeRead) {
  TempDir d;
  LogCapture log;
  // A missing file and a directory both give no project and no log line. An empty file can be read
  // but not parsed, and that is what gets logged.
  EXPECT_FALSE(load(d / "none.kelvaro"));
  fs::create_directories(d / "dir.kelvaro");
  EXPECT_FALSE(load(d / "dir.kelvaro"));
  EXPECT_TRUE(log.lines().empty());

  write_file(d / "empty.kelvaro", "");
  EXPECT_FALSE(load(d / "empty.kelvaro"));
  EXPECT_EQ(log.count_containing("projet illisible " + (d / "empty.kelvaro").string() + " : "), 1u);
}

TEST(ProjectLoad, LargeFiles) {
  TempDir d;
  // ftruncate sets the length without writing data, so even 300 MiB costs little. The checks are
  // EXPECT because ASSERT returns without a value, which a lambda returning a path cannot do.
  auto sparse = [&](const std::string& name, off_t size) {
    const fs::path f = d / name;
    const int fd = ::open(f.c_str(), O_WRONLY | O_CREAT, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    return f;
  };
  LogCapture log;
  // Within the bound: read, and refused by the parser.
  EXPECT_FALSE(load(sparse("big.kelvaro", off_t{100} << 20)));
  // 100 << 20 bytes is accepted here, though the settings file stops at 16 << 20. The content is
  // all zero bytes, which is not JSON.
  EXPECT_EQ(log.count_containing("projet illisible"), 1u);
  // Beyond it: refused before anything is read.
  const fs::path huge = sparse("huge.kelvaro", off_t{300} << 20);
  auto r = read_project_file(huge);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("trop gros"), std::string::npos) << r.error();
  EXPECT_FALSE(load(huge));
  // Two calls were refused but one line was logged: read_project_file hands its error back to the
  // caller, and load is the one that writes it to the log.
  EXPECT_EQ(log.count_containing("trop gros"), 1u);
}
