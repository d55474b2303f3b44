// Writing project files: the text form, stored paths, save failures, random
// projects through both forms, and every truncation of a golden file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <thread>

#include "core/rng.h"
#include "log_capture.h"
#include "project/config.h"
#include "project/ids.h"
#include "project/notices.h"
#include "project/project_io.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace project;
using projfile_test::LogCapture;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// ---- random projects --------------------------------------------------------

struct Gen {
  // All random choices below draw from this one generator, so a failing seed can be replayed by
  // number. Adding, removing or moving a draw shifts what the later fields of the same seed
  // receive.
  core::XorShift32 rng;
  explicit Gen(std::uint32_t seed) : rng(seed) {}
  // Gives 0 to n - 1 by remainder. n must not be zero, so callers drawing from a container's size
  // first make sure it holds something.
  std::uint32_t below(std::uint32_t n) { return rng.next() % n; }
  bool coin() { return (rng.next() & 1) != 0; }
  // Half of the calls give a bit pattern from the whole finite range, including denormals, huge
  // values and negative zero. A quarter give multiples of 1/8 from -100 to 149.875, and the last
  // quarter whatever next_f32 returns.
  float f32() {
    switch (below(4)) {
      case 0: return static_cast<float>(below(2000)) / 8.0f - 100.0f;
      case 1: return rng.next_f32();
      default: {
        float f;
        // Redraws when the pattern is a NaN or an infinity. A NaN differs from itself, so one in a
        // record would make the equality checks of the round trip fail even with correct code.
        do {
          const std::uint32_t bits = rng.next();
          // Copying the bytes reinterprets the integer as a float without breaking the aliasing
          // rules. Both are four bytes wide.
          std::memcpy(&f, &bits, 4);
        } while (!std::isfinite(f));
        return f;
      }
    }
  }
  // Joins none to four pieces, so the empty string turns up too. The pieces need care in JSON:
  // quotes, backslashes, control characters and multi-byte UTF-8.
  std::string text() {
    static const char* parts[] = {"a", "Fête", "\"", "\\", "\n", "\t", "\x01", "é", "日本", "/", " ", "z9", "\x7f"};
    std::string s;
    const std::uint32_t n = below(5);
    // The bound 13 is the number of entries in parts. Change both together, or a new piece is
    // never drawn, or a removed one is read past the end of the array.
    for (std::uint32_t i = 0; i < n; ++i) s += parts[below(13)];
    return s;
  }
  // Absent and present but empty are different results here, and the round trip has to keep them
  // apart.
  std::optional<std::string> maybe_text() {
    if (coin()) return std::nullopt;
    return text();
  }
  std::string colour() {
    static const char hex[] = "0123456789abcdef";
    std::string s = "#";
    for (int i = 0; i < 6; ++i) s += hex[below(16)];
    return s;
  }
  std::map<std::string, float> params() {
    std::map<std::string, float> m;
    // The count is drawn once, in the loop's initialiser. Two equal keys fall on one entry, so the
    // map can end up smaller than the count.
    for (std::uint32_t i = below(4); i > 0; --i) m[text()] = f32();
    return m;
  }

  EffectDef effect(int index) {
    EffectDef e;
    e.kind = text();
    e.enabled = coin();
    e.params = params();
    for (std::uint32_t i = below(3); i > 0; --i)
      e.react.push_back(FxReact{text(), text(), f32(), f32(), f32()});
    e.image = maybe_text();
    // The id comes from the caller's index, not from a draw, so effects built with different
    // indices have different ids.
    e.id = "e" + std::to_string(index);
    return e;
  }

  SceneDef scene(int index) {
    SceneDef s;
    s.id = "s" + std::to_string(index);
    s.name = text();
    switch (below(6)) {
      // The leading /m/ puts the path outside /nowhere, the folder the round-trip test writes for,
      // so there is no folder prefix to cut from it.
      case 0: s.source = repr::Blender{"/m/" + text() + ".glb"}; break;
      case 1: s.source = repr::Procedurale{text()}; break;
      case 2: s.source = repr::Video{text()}; break;
      case 3: s.source = repr::Camera{text()}; break;
      // The cast comes before the minus sign so that the negation is done on a signed number. The
      // field then ranges from -98 to 0, which makes the text form carry negative integers.
      case 4: s.source = repr::Ecran{text(), -static_cast<std::int32_t>(below(99)), 5, below(4000), 7}; break;
      default: s.source = repr::Fenetre{text()}; break;
    }
    for (std::uint32_t i = below(3); i > 0; --i) s.reactions[text()] = text();
    s.style = maybe_text();
    s.look.palette = {colour(), colour(), colour()};
    s.look.speed = f32();
    s.look.intensity = f32();
    s.look.rotation = f32();
    s.look.pulse = f32();
    s.look.wire = coin();
    s.look.params = params();
    for (std::uint32_t i = below(3); i > 0; --i) s.look.texts[text()] = text();
    if (coin()) s.camera = CamPose{{f32(), f32(), f32()}, {f32(), f32(), f32(), f32()}, {f32(), f32(), f32()}};
    // The cast accepts 0, 1 and 2. The golden file stores the same field as a number, where 2
    // reads as AllerRetour.
    if (coin()) s.clip = Clip{coin(), f32(), f32(), static_cast<PlayMode>(below(3)), f32()};
    if (coin()) s.cadrage = Cadrage{coin(), f32(), f32(), f32()};
    s.render = Render{f32(), f32()};
    if (coin()) s.accent = colour();
    for (std::uint32_t i = below(3); i > 0; --i) s.hidden.insert(text());
    s.contenu = maybe_text();
    return s;
  }

  Calque layer(int index) {
    Calque c;
    c.id = "c" + std::to_string(index);
    c.nom = text();
    c.visible = coin();
    // A third of the layers are images, a third texts, and the rest have a made-up type that must
    // come back with its members unchanged.
    switch (below(3)) {
      case 0: c.sorte = sorte::Image{effect(1)}; break;
      case 1: {
        sorte::Texte t;
        t.texte = text();
        t.style.police = text();
        t.style.gras = coin();
        t.style.interligne = f32();
        t.effet = effect(2);
        c.sorte = t;
        break;
      }
      default: {
        sorte::Inconnu u;
        // The type is Futur0 to Futur8, standing for a kind of layer this program does not know.
        // One number and one string among the members check that both sorts of value are kept.
        u.type = "Futur" + std::to_string(below(9));
        u.members.set("angle", core::json::Value(static_cast<unsigned>(below(360))));
        u.members.set("nom", core::json::Value(text()));
        c.sorte = u;
        break;
      }
    }
    return c;
  }

  Project project() {
    Project p;
    // Any 32-bit number may appear as the version, so the round trip also covers values other than
    // the 3 of a new project.
    p.version = rng.next();
    p.name = text();
    // The index counts down: a draw of 3 yields s3, s2, s1. The ids are distinct but not in
    // ascending order, so a reader that sorted scenes would be caught.
    for (std::uint32_t i = below(4); i > 0; --i) p.scenes.push_back(scene(static_cast<int>(i)));
    // The + 1 guarantees at least one playlist. The draw of the active index below takes a
    // remainder by their number, which would otherwise divide by zero.
    for (std::uint32_t i = below(3) + 1; i > 0; --i) {
      PlaylistDef pl;
      pl.id = "p" + std::to_string(i);
      pl.name = text();
      // Each scene enters the playlist on a coin toss, so the list can be empty but names no scene
      // that does not exist.
      for (const SceneDef& s : p.scenes)
        if (coin()) pl.scenes.push_back(s.id);
      pl.styles = {text()};
      pl.style = maybe_text();
      if (coin()) pl.habillages = {text()};
      pl.habillage = maybe_text();
      p.playlists.push_back(pl);
    }
    p.active = below(static_cast<std::uint32_t>(p.playlists.size()));
    p.settings.sens = f32();
    p.settings.auto_ = coin();
    // Covers the whole range of the byte, 0 to 255, both ends included.
    p.settings.reactivite = static_cast<std::uint8_t>(below(256));
    p.settings.silence = static_cast<Silence>(below(3));
    p.settings.transition = static_cast<Transition>(below(2));
    p.settings.effets_auto = static_cast<EffetsAuto>(below(3));
    p.settings.effets_ecart = f32();
    for (std::uint32_t i = below(3); i > 0; --i) {
      StyleDef st;
      st.id = "st" + std::to_string(i);
      st.name = text();
      for (std::uint32_t k = below(3); k > 0; --k) st.effects.push_back(effect(static_cast<int>(k)));
      p.styles.push_back(st);
    }
    for (std::uint32_t i = below(3); i > 0; --i) {
      Habillage h;
      h.id = "h" + std::to_string(i);
      h.name = text();
      for (std::uint32_t k = below(3); k > 0; --k) h.calques.push_back(layer(static_cast<int>(k)));
      p.habillages.push_back(h);
    }
    p.ancien_habillage = maybe_text();
    p.habillage_on = coin();
    for (std::uint32_t i = below(3); i > 0; --i) {
      Assoc a;
      switch (below(3)) {
        // The first number runs from 1 to 16 and the second from 0 to 127, the ranges of MIDI
        // channels as users count them and of controller numbers.
        case 0: a.ctl = ctl::Cc{static_cast<std::uint8_t>(below(16) + 1), static_cast<std::uint8_t>(below(128)), text()}; break;
        case 1: a.ctl = ctl::Note{static_cast<std::uint8_t>(below(16) + 1), static_cast<std::uint8_t>(below(128)), text()}; break;
        default: a.ctl = ctl::Touche{text()}; break;
      }
      a.chemin = text();
      a.min = f32();
      a.max = f32();
      a.tenu = coin();
      a.relatif = coin();
      p.midi.push_back(a);
    }
    // On the other side of the coin the palettes stay as a fresh Project has them. When cleared,
    // the draw can leave none at all, so an empty list is tried as well.
    if (coin()) {
      p.palettes.clear();
      for (std::uint32_t i = below(3); i > 0; --i)
        p.palettes.push_back(PaletteDef{"pal" + std::to_string(i), text(), {colour(), colour(), colour()}, coin()});
    }
    for (std::uint32_t i = below(3); i > 0; --i) p.favoris.push_back(text());
    for (std::uint32_t i = below(3); i > 0; --i) {
      Morceau m;
      m.nom = text();
      m.ajouts = {f32()};
      // The scene index is drawn by the number of scenes, so an empty project must skip this
      // block.
      if (!p.scenes.empty() && coin()) {
        float t = -10.0f;
        for (int k = 0; k < 3; ++k) {
          // Each step adds 0 to 24.75, so times start at -10 at the lowest and never decrease,
          // though two may be equal. A reader that keeps them in time order has nothing to move.
          t += static_cast<float>(below(100)) / 4.0f;
          m.declencheurs.push_back(Declencheur{t, p.scenes[below(static_cast<std::uint32_t>(p.scenes.size()))].id,
                                               coin() ? std::optional<std::string>("") : std::nullopt});
        }
      }
      // The number after the k keeps the keys apart even when both texts are equal, since no piece
      // of text starts with a digit.
      p.reperes["k" + std::to_string(i) + text()] = m;
    }
    return p;
  }
};

// A hand-written file that mixes the forms the reader accepts: one source is tagged by name and
// the other by number, the clip is a bare array, and the second scene omits most fields. The
// literal must end right at the closing brace. With a trailing newline, the longest truncation
// would be a complete document and the truncation test would fail.
const char kGolden[] = R"({
  "version": 3,
  "name": "Soirée \"club\"",
  "scenes": [
    {
      "id": "s1a",
      "name": "Robot",
      "source": {
        "type": "blender",
        "fichier": "medias/robot.glb"
      },
      "reactions": {
        "Bras": "bass:scale"
      },
      "style": "st2",
      "look": {
        "palette": [
          "#0b0b0c",
          "#ff9a1f",
          "#ff3d2e"
        ],
        "speed": 1.0,
        "intensity": 0.5,
        "rotation": 0.15,
        "pulse": 0.6,
        "wire": true,
        "params": {
          "densite": 1e-7
        }
      },
      "camera": {
        "pos": [0.0, 1.5, -3.0],
        "rot": [0.0, 0.0, 0.0, 1.0],
        "target": [0.0, 0.0, 0.0]
      },
      "clip": [true, 1.0, 4.5, 2, 1.0],
      "render": {
        "bloom": 0.25,
        "lamps": 1.0
      },
      "hidden": [
        "Sol"
      ]
    },
    {
      "id": "s1b",
      "name": "Écran",
      "source": {"type": 4, "nom": "HDMI-1", "x": -1920, "y": 0, "l": 1920, "h": 1080},
      "render": {"bloom": 0.5, "lamps": 0.0}
    }
  ],
  "playlists": [
    {
      "id": "p1",
      "name": "Principale",
      "scenes": ["s1a", "s1b", "s1a"],
      "styles": ["st2"],
      "style": null,
      "habillages": ["h1"],
      "habillage": "h1"
    }
  ],
  "active": 0,
  "settings": {
    "sens": 1.2,
    "smooth": 0.55,
    "amp": 1.0,
    "auto": true,
    "silence": "assombrir",
    "ordre": "ordre",
    "transition": "noir"
  },
  "styles": [
    {
      "id": "st2",
      "name": "Chaud",
      "effects": [
        {
          "kind": "bloom",
          "enabled": true,
          "params": {"force": 0.8},
          "react": [{"src": "bass", "param": "force", "amt": 0.5}],
          "id": "e1"
        }
      ]
    }
  ],
  "habillages": [
    {
      "id": "h1",
      "name": "Cadre",
      "calques": [
        {"id": "c1", "nom": "Logo", "visible": true, "sorte": {"type": "Image", "effet": {"kind": "image", "image": "D:\\logos\\x.png"}}},
        {"id": "c2", "nom": "Titre", "sorte": {"type": "Texte", "texte": "{titre}", "style": {"gras": true}, "effet": {"kind": "texte"}}}
      ]
    }
  ],
  "habillage_on": false,
  "midi": [
    {"ctl": {"type": "Note", "canal": 10, "num": 36, "appareil": "Pads"}, "chemin": "live/suivante", "min": 0.0, "max": 1.0, "tenu": true, "relatif": false}
  ],
  "palettes": [
    {"id": "defaut-0", "nom": "Braise", "couleurs": ["#0b0b0c", "#ff9a1f", "#ff3d2e"], "favori": true}
  ],
  "favoris": ["scn:s1a"],
  "reperes": {
    "0123456789abcdef01234567": {"nom": "morceau.mp3", "ajouts": [12.5, 30.25], "retraits": [44.0], "declencheurs": [{"t": 8.0, "scene": "s1b", "style": ""}]}
  }
})";

}  // namespace

// Each seed's project goes to text and back, and the stored record is compared, which leaves out
// run-time state such as modified. The record is then rebuilt directly from the text and from the
// value tree, so a difference between the two readers shows even when each looks plausible alone.
TEST(ProjectWrite, RandomProjectsSurviveBothForms) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    Gen g(seed);
    const Project p = g.project();
    // The folder need not exist: the path only tells the writer which folder stored paths are
    // relative to.
    const std::string text = file_text(p, "/nowhere/x.kelvaro");
    auto back = parse(text);
    ASSERT_TRUE(back.ok()) << back.error() << "\n" << text;
    // Compared as a record because the Project read back has no reason to share the path or flags
    // of the one written.
    const ProjectRecord& expected = p.stored();
    ASSERT_TRUE(back->stored() == expected) << text;
    EXPECT_FALSE(back->modified);
    // Straight from text and from the tree: the same record.
    auto from_text = ProjectRecord::from_json(text);
    ASSERT_TRUE(from_text.ok()) << from_text.error();
    auto from_tree = ProjectRecord::from_value(p.to_value());
    ASSERT_TRUE(from_tree.ok()) << from_tree.error();
    EXPECT_TRUE(*from_text == *from_tree);
    EXPECT_TRUE(*from_text == p.stored());
    // And the tree of what was read equals the tree of what was written.
    EXPECT_EQ(back->to_value(), expected.to_value());
  }
}

TEST(ProjectWrite, GoldenFileAndEveryTruncation) {
  const std::string golden = kGolden;
  auto full = parse(golden);
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(full->scenes.size(), 2u);
  // This scene's source has the number 4 as its type, so the check also proves that numeric tags
  // select the right kind.
  EXPECT_EQ(std::get<repr::Ecran>(full->scenes[1].source).x, -1920);
  EXPECT_EQ(full->scenes[0].clip->mode, PlayMode::AllerRetour);
  EXPECT_EQ(full->settings.silence, Silence::Assombrir);
  EXPECT_FALSE(full->habillage_on);
  EXPECT_EQ(full->reperes.size(), 1u);
  // Runs from the empty text to the file less its last brace. Every one must fail with a message,
  // so a file cut short by an interrupted write is not taken for a smaller project.
  for (std::size_t n = 0; n < golden.size(); ++n) {
    auto r = parse(std::string_view(golden).substr(0, n));
    ASSERT_FALSE(r.ok()) << n;
    ASSERT_FALSE(r.error().empty()) << n;
  }
  // What the writer makes of it reads back the same.
  auto again = parse(file_text(*full, "/p/x.kelvaro"));
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(again->stored() == full->stored());
}

TEST(ProjectWrite, KeysAndOmissions) {
  Project p = new_project("Soirée");
  const std::string t = file_text(p, p.path);
  EXPECT_TRUE(t.starts_with("{\n  \"version\": 3,\n  \"name\": \"Soirée\",\n  \"scenes\": [],\n  \"playlists\": [\n"));
  EXPECT_EQ(t.back(), '}');
  // The closing quote in each pattern matters: "habillage" with its quote does not match
  // "habillages" or "habillage_on", which are expected in the same text.
  for (const char* absent : {"\"midi\"", "\"favoris\"", "\"reperes\"", "\"ancien_habillage\"", "\"habillage\":"})
    EXPECT_EQ(t.find(absent), std::string::npos) << absent;
  // An empty list is written here, and so is a null style, while the keys above are left out
  // altogether. The two groups follow different rules and must not be merged.
  for (const char* present : {"\"styles\": []", "\"habillages\": []", "\"palettes\": [\n", "\"habillage_on\": true",
                              "\"style\": null", "\"active\": 0", "\"settings\": {\n    \"sens\": 1.2,"})
    EXPECT_NE(t.find(present), std::string::npos) << present;
  // Keys in the order of the record.
  const char* order[] = {"\"version\"", "\"name\"", "\"scenes\"", "\"playlists\"", "\"active\"", "\"settings\"",
                         "\"styles\"", "\"habillages\"", "\"habillage_on\"", "\"palettes\""};
  std::size_t at = 0;
  for (const char* k : order) {
    // A line break and exactly two spaces pick out the top level, so the "name" or "style" of a
    // playlist, indented further, cannot match. The first key is found at offset 1, just after the
    // brace, which is why starting from 0 satisfies the strict comparison.
    const std::size_t f = t.find(std::string("\n  ") + k);
    ASSERT_NE(f, std::string::npos) << k;
    EXPECT_GT(f, at) << k;
    at = f;
  }
  // Older show-settings keys are read but never written.
  EXPECT_EQ(t.find("\"bloom\""), std::string::npos);
  EXPECT_EQ(t.find("\"exposure\""), std::string::npos);
}

TEST(ProjectWrite, NewProject) {
  const Project p = new_project("Soirée");
  EXPECT_EQ(p.version, 3u);
  EXPECT_EQ(p.path.filename(), "Soirée.kelvaro");
  EXPECT_EQ(p.path.parent_path().filename(), "Soirée");
  EXPECT_TRUE(p.modified);
  EXPECT_TRUE(p.push);
  EXPECT_FALSE(p.save_failed);
  ASSERT_EQ(p.playlists.size(), 1u);
  EXPECT_EQ(p.playlists[0].id, "p1");
  EXPECT_EQ(p.playlists[0].name, "Principale");
  EXPECT_EQ(p.palettes.size(), 10u);
  // Creating a project touches no disk; the folder and file appear with the first save, which is
  // why it starts out modified.
  EXPECT_FALSE(fs::exists(p.path));
  // Each forbidden character becomes one underscore, so the length stays the same.
  EXPECT_EQ(safe_file_name("a/b:c*"), "a_b_c_");
  // Outer spaces go first, then the part before the dot is compared with the Windows device names
  // regardless of case. The underscore goes after the whole name, extension included.
  EXPECT_EQ(safe_file_name("  con.txt  "), "con.txt_");
  EXPECT_EQ(safe_file_name("COM3"), "COM3_");
  EXPECT_EQ(safe_file_name("COM"), "COM");
  // Trailing dots and spaces are stripped together, however they alternate. A name with nothing
  // left, such as "..", falls back to "projet".
  EXPECT_EQ(safe_file_name("fin. . "), "fin");
  EXPECT_EQ(safe_file_name(".."), "projet");
  EXPECT_EQ(safe_file_name(""), "projet");
}

TEST(ProjectFiles, StoredPathsAreRelativeInsideTheFolder) {
  TempDir d;
  const fs::path dir = d / "Fête";
  const fs::path file = dir / "Fête.kelvaro";
  const std::string base = dir.string();
  Project p = new_project("Fête");
  p.path = file;
  SceneDef robot;
  robot.id = "s1";
  robot.name = "Robot";
  // Backslashes are used on purpose: the file must hold medias/robot.glb, and loading joins it to
  // the folder with forward slashes, so the path comes back spelt differently from this one.
  robot.source = repr::Blender{base + "\\medias\\robot.glb"};
  SceneDef other = robot;
  other.id = "s2";
  other.source = repr::Video{"D:\\x.png"};
  SceneDef self = robot;
  self.id = "s3";
  // A path equal to the project folder has no relative part to store, and must still come back as
  // the folder itself.
  self.source = repr::Video{base};
  SceneDef elsewhere = robot;
  elsewhere.id = "s4";
  elsewhere.source = repr::Blender{"/srv/model.glb"};
  p.scenes = {robot, other, self, elsewhere};
  Habillage h;
  h.id = "h1";
  Calque c;
  c.id = "c1";
  c.nom = "Logo";
  sorte::Image img;
  img.effet.kind = "image";
  img.effet.image = base + "/medias/logo.png";
  c.sorte = img;
  h.calques = {c};
  Calque t = c;
  t.id = "c2";
  // A text layer has no image, so it must add nothing to the list of referenced paths: four scenes
  // and one image layer give five.
  t.sorte = sorte::Texte{};
  h.calques.push_back(t);
  p.habillages = {h};

  // Scenes come first in their own order, then layers, each path exactly as held in memory.
  EXPECT_EQ(referenced_paths(p), (std::vector<std::string>{base + "\\medias\\robot.glb", "D:\\x.png", base,
                                                            "/srv/model.glb", base + "/medias/logo.png"}));
  EXPECT_TRUE(save(p, d / "kelvaro.json"));
  EXPECT_FALSE(p.modified);
  // The project in memory keeps its paths.
  EXPECT_EQ(std::get<repr::Blender>(p.scenes[0].source).fichier, base + "\\medias\\robot.glb");
  const std::string text = read_file(file);
  EXPECT_NE(text.find("\"fichier\": \"medias/robot.glb\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"fichier\": \"D:\\\\x.png\""), std::string::npos);
  EXPECT_NE(text.find("\"image\": \"medias/logo.png\""), std::string::npos);
  EXPECT_NE(text.find("\"fichier\": \"/srv/model.glb\""), std::string::npos);

  auto back = load(file);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->path, file);
  EXPECT_EQ(std::get<repr::Blender>(back->scenes[0].source).fichier, base + "/medias/robot.glb");
  EXPECT_EQ(std::get<repr::Video>(back->scenes[1].source).fichier, "D:\\x.png");
  EXPECT_EQ(std::get<repr::Video>(back->scenes[2].source).fichier, base);
  EXPECT_EQ(*std::get<sorte::Image>(back->habillages[0].calques[0].sorte).effet.image, base + "/medias/logo.png");
  // Saving also records the project in the settings file as the last one opened.
  EXPECT_EQ(Config::load(d / "kelvaro.json").dernier_projet, file.string());

  // A second save keeps the first file as the backup.
  p.name = "Fête 2";
  EXPECT_TRUE(save(p, d / "kelvaro.json"));
  // The backup equals the text read after the first save, so it holds the state before the latest
  // save, not a copy of the new one.
  EXPECT_EQ(read_file(dir / "Fête.kelvaro.bak"), text);
}

TEST(ProjectFiles, ProcedurePathParameters) {
  set_source_param_paths([](const SceneSource& s) {
    // std::get throws for any other kind of source, so while this hook is installed the test
    // passes scene_paths nothing but Procedurale scenes.
    if (std::get<repr::Procedurale>(s).nom == "affiche") return std::vector<std::string>{"image", "fond"};
    return std::vector<std::string>{};
  });
  SceneDef s;
  s.source = repr::Procedurale{"affiche"};
  s.look.texts = {{"fond", "/f/b.png"}, {"image", "/f/a.png"}, {"titre", "x"}, {"vide", ""}};
  // The pointers lead into the scene's own texts, so they hold only while those entries exist. The
  // order is fond, image although the hook lists image first, and titre and vide are left out
  // because the hook does not name them.
  std::vector<std::string*> refs = scene_paths(s);
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(*refs[0], "/f/b.png");
  EXPECT_EQ(*refs[1], "/f/a.png");
  s.source = repr::Procedurale{"autre"};
  EXPECT_TRUE(scene_paths(s).empty());
  // The hook outlives the test, so it is cleared here; otherwise later tests in the same process
  // would still get these parameters.
  set_source_param_paths({});
  s.source = repr::Procedurale{"affiche"};
  EXPECT_TRUE(scene_paths(s).empty());
}

TEST(ProjectFiles, SaveFailuresAreReportedOncePerRun) {
  TempDir d;
  // A regular file sits where the project's folder should be, so the folder cannot be created and
  // the save fails whatever the user's rights.
  write_file(d / "plain", "x");
  const fs::path settings = d / "kelvaro.json";
  (void)NOTICES.drain();
  Project p = new_project("x");
  p.path = d / "plain" / "x.kelvaro";
  LogCapture log;
  EXPECT_FALSE(save(p, settings));
  EXPECT_FALSE(save(p, settings));
  EXPECT_TRUE(p.modified);
  EXPECT_TRUE(p.save_failed);
  auto notices = NOTICES.drain();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].starts_with("Le projet n'est pas enregistré : ")) << notices[0];
  EXPECT_EQ(log.count_containing("projet non enregistré : "), 1u);
  // The settings name the project even though its own file could not be written.
  EXPECT_EQ(Config::load(settings).dernier_projet, p.path.string());

  const fs::path bad = p.path;
  p.path = d / "ok" / "x.kelvaro";
  // A success clears save_failed and ends the run of failures, so the next failure is announced
  // again.
  EXPECT_TRUE(save(p, settings));
  EXPECT_FALSE(p.modified);
  EXPECT_FALSE(p.save_failed);
  p.modified = true;
  p.path = bad;
  EXPECT_FALSE(save(p, settings));
  EXPECT_EQ(NOTICES.drain().size(), 1u);
  // The log capture counts from the start of the test, one line per run of failures, hence 2. The
  // notices were drained after the first run, hence 1.
  EXPECT_EQ(log.count_containing("projet non enregistré : "), 2u);
}

TEST(ProjectFiles, NonFiniteValueSetJustBeforeASave) {
  TempDir d;
  Project p = new_project("x");
  p.path = d / "x" / "x.kelvaro";
  SceneDef s;
  s.id = "s1";
  s.name = "a";
  s.source = repr::Procedurale{"galaxie"};
  // Four values are made non-finite: a look field, a map entry, a render field and a setting. JSON
  // has no way to write any of them, yet the save must succeed and log a single line for all four.
  s.look.speed = std::nanf("");
  s.look.params["densite"] = INFINITY;
  s.render.bloom = -INFINITY;
  p.scenes = {s};
  p.settings.fade = std::nanf("");
  LogCapture log;
  EXPECT_TRUE(save(p, d / "kelvaro.json"));
  EXPECT_EQ(log.count_containing("non finie"), 1u);
  auto back = load(p.path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->scenes[0].look.speed, 1.0f);
  EXPECT_EQ(back->scenes[0].render.bloom, 0.25f);
  // Fields come back with a finite value, but a map entry has none to fall back on, so it
  // disappears.
  EXPECT_TRUE(back->scenes[0].look.params.empty());
  EXPECT_EQ(back->settings.fade, 0.8f);
}

TEST(ProjectIds, GeneratorsAndRepairs) {
  const std::uint64_t a = next_number(1);
  const std::uint64_t b = next_number(1);
  // The argument acts as the clock. With a clock that stands still, the second number is still one
  // higher than the first.
  EXPECT_EQ(b, a + 1);
  // A clock set back does not make numbers go back.
  EXPECT_GT(next_number(5), b);
  EXPECT_EQ(base36(0), "0");
  EXPECT_EQ(base36(35), "z");
  // Digits run 0 to 9, then a to z, so 35 is the last single digit and 36 = 1 × 36 + 0 takes two.
  EXPECT_EQ(base36(36), "10");
  // A candidate already taken is skipped.
  const std::string next = "p" + base36(ID_COUNTER.load() + 1);
  const std::string got = new_id("p", {next});
  EXPECT_NE(got, next);
  EXPECT_TRUE(got.starts_with("p"));

  ProjectRecord p;
  StyleDef st;
  st.id = "st1";
  // These effects have no id at all, the second case to repair beside duplicates.
  st.effects.resize(3);
  StyleDef st2 = st;
  st2.id = "st2";
  st2.effects[0].id = "e5";
  st2.effects[1].id = "e5";
  st2.effects[2].id = "e5";
  StyleDef st3;
  st3.id = "st3";
  st3.effects.resize(1);
  st3.effects[0].id = "e5";
  p.styles = {st, st2, st3};
  Habillage h;
  h.id = "h1";
  h.calques.resize(3);
  for (auto& c : h.calques) c.id = "c7";
  p.habillages = {h, h};
  // Returns whether anything was changed. The first holder of an id keeps it and later ones are
  // renamed, so existing references still find the first.
  EXPECT_TRUE(ensure_unique_ids(p));
  std::set<std::string> ids;
  // A missing id would become the empty string and collapse with others in the set, so a size of 3
  // proves that each effect received an id of its own.
  for (const auto& e : p.styles[0].effects) ids.insert(e.id.value_or(""));
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(p.styles[1].effects[0].id, "e5");
  EXPECT_NE(p.styles[1].effects[1].id, "e5");
  EXPECT_EQ(p.styles[2].effects[0].id, "e5");  // unique within its own style
  EXPECT_EQ(p.habillages[0].id, "h1");
  EXPECT_NE(p.habillages[1].id, "h1");
  EXPECT_EQ(p.habillages[0].calques[0].id, "c7");
  EXPECT_NE(p.habillages[0].calques[1].id, "c7");
  EXPECT_NE(p.habillages[0].calques[1].id, p.habillages[0].calques[2].id);
  const ProjectRecord once = p;
  // A second pass must find nothing to do; otherwise every load would mark the project as changed.
  EXPECT_FALSE(ensure_unique_ids(p));
  EXPECT_TRUE(p == once);
}

TEST(ProjectIds, ThreadsNeverShareANumber) {
  // One list per thread, created before the threads start, so the pushes need no lock and the
  // number generator is the only thing they contend for.
  std::vector<std::vector<std::uint64_t>> got(4);
  std::vector<std::thread> th;
  for (int t = 0; t < 4; ++t)
    th.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) got[static_cast<std::size_t>(t)].push_back(next_number());
    });
  // The lists may be read only after every thread has finished.
  for (auto& x : th) x.join();
  std::set<std::uint64_t> all;
  for (const auto& v : got) all.insert(v.begin(), v.end());
  // Four threads of 2000 numbers each; the set drops repeats, so a single shared number would give
  // fewer than 8000.
  EXPECT_EQ(all.size(), 8000u);
}

TEST(ProjectNotices, KeptInOrder) {
  (void)NOTICES.drain();
  notify("un");
  notify("deux");
  EXPECT_EQ(NOTICES.drain(), (std::vector<std::string>{"un", "deux"}));
  // Draining empties the queue, so a notice is handed out once.
  EXPECT_TRUE(NOTICES.drain().empty());
}
