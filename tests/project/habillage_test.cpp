/*
 * Pins the JSON form of text styles and dressings, and the revision number their list of layers
 * carries. sample() builds the small dressing, one image layer and one text layer, that the
 * revision and round-trip tests start from. Reading is lenient about absent style members and
 * unknown layer kinds, but strict about value types, repeated tags and required members. Goldens
 * fix the text, where the tag of a layer kind comes first, while the tree is checked apart because
 * its keys are in byte order.
 */
#include "project/habillage.h"

#include <gtest/gtest.h>

#include <functional>

#include "support.h"

namespace json = core::json;
using namespace project;

namespace {

TEST(TextStyle, DefaultsGoldenAndRefusals) {
  // Every style member has a default, so an empty object is a complete style.
  const Style d = ptest::read_ok<Style>("{}");
  EXPECT_EQ(d, Style{});
  // All sixteen members are written even at their defaults, and 0.6, which has no exact binary
  // form, comes out in its short decimal form.
  EXPECT_EQ(json::to_text(d),
            "{\n  \"police\": \"\",\n  \"gras\": false,\n  \"italique\": false,\n  \"couleur\": [\n    255,\n"
            "    255,\n    255\n  ],\n  \"alignement\": 1,\n  \"interligne\": 1.0,\n  \"interlettrage\": 0.0,\n"
            "  \"contour\": 0.0,\n  \"contour_couleur\": [\n    0,\n    0,\n    0\n  ],\n  \"ombre\": 0.0,\n"
            "  \"ombre_flou\": 0.0,\n  \"ombre_couleur\": [\n    0,\n    0,\n    0\n  ],\n  \"bandeau\": false,\n"
            "  \"bandeau_couleur\": [\n    0,\n    0,\n    0\n  ],\n  \"bandeau_opacite\": 0.6,\n"
            "  \"bandeau_marge\": 0.25\n}");
  Style gras;
  gras.gras = true;
  // An unknown member is skipped together with its nested value, and the known one beside it still
  // counts.
  EXPECT_EQ(ptest::read_ok<Style>(R"({"gras":true,"inconnu":{"x":[1]}})"), gras);
  // An integer is accepted where a float is expected; the next case shows that the reverse is
  // refused.
  EXPECT_EQ(ptest::read_ok<Style>(R"({"interligne":2})").interligne, 2.0f);
  ptest::read_fails<Style>(R"({"alignement":1.0})", "invalid type: floating point `1.0`, expected u8");
  ptest::read_fails<Style>(R"({"alignement":300})", "invalid value: integer `300`, expected u8");
  // A colour is exactly three integers from 0 to 255: a fourth value, a 256 or a hexadecimal text
  // fails the whole style.
  ptest::read_fails<Style>(R"({"couleur":[1,2,3,4]})", "invalid length 4, expected an array of length 3");
  ptest::read_fails<Style>(R"({"couleur":[1,256,3]})", "invalid value: integer `256`, expected u8");
  ptest::read_fails<Style>(R"({"couleur":"#ffffff"})", R"(invalid type: string "#ffffff", expected an array of length 3)");
  // The index is the member's place in the written order. An unknown name gives 16, one past the
  // last, and a capital letter is enough to make a name unknown.
  EXPECT_EQ(Style::field_index("police"), 0);
  EXPECT_EQ(Style::field_index("bandeau_marge"), 15);
  EXPECT_EQ(Style::field_index("Police"), 16);
}

Habillage sample() {
  Habillage h;
  h.id = "h1";
  h.name = "Titres";
  // The picture is set but the effect's last member is left unset.
  h.calques.push_back(Calque{"c1", "Logo", true, sorte::Image{EffectDef{"image", true, {}, {}, "logo.png", {}}}});
  // The line break and the accented letter test escaping, and the layer is hidden so that a lost
  // "visible" would not pass for the default true.
  h.calques.push_back(Calque{"c2", "Titre", false, sorte::Texte{"Bonjour\nà tous", Style{}, EffectDef{"image"}}});
  return h;
}

// The layers' revision moves with every way of reaching them to change them
// and stays through reads (const ones, writing the dressing out); two lists
// never share one, whatever their content.
TEST(Dressing, TheLayersRevisionMovesWithEveryWriteOnly) {
  Habillage h = sample();
  // The same dressing seen as const: through this name, indexing, back() and loops pick the const
  // overloads, which leave the revision alone.
  const Habillage& read = h;
  // Both helpers take the number before and after running the action, so asking for the revision
  // must not itself count as a write.
  auto same = [&](const char* what, const std::function<void()>& f) {
    const std::uint64_t before = h.calques.revision();
    f();
    EXPECT_EQ(h.calques.revision(), before) << what;
  };
  auto moves = [&](const char* what, const std::function<void()>& f) {
    const std::uint64_t before = h.calques.revision();
    f();
    EXPECT_NE(h.calques.revision(), before) << what;
  };
  same("const reads", [&] {
    std::string names = read.calques[0].nom + read.calques.back().nom;
    for (const Calque& c : read.calques) names += c.nom;
    const std::vector<Calque>& v = h.calques;  // the vector, read
    // The names are gathered twice, first by index and back(), then by the loop, and the size 2
    // follows.
    EXPECT_EQ(names + std::to_string(v.size()), "LogoTitreLogoTitre2");
  });
  same("written out", [&] { (void)json::to_text(h); });
  // The fresh sample has another revision yet compares equal: equality looks at content only.
  same("compared", [&] { EXPECT_EQ(h, sample()); });
  // Indexing a non-const list hands out a reference, and the list cannot see what is then assigned
  // through it. The revision therefore has to move on access, before the write.
  moves("an element", [&] { h.calques[0].visible = false; });
  moves("an iterator", [&] { h.calques.begin()->nom = "x"; });
  // The actions run in turn on the same dressing, so each relies on what the last left: from two
  // layers this leaves one, push_back makes two, insert three, and erase brings it back to two.
  // Reordering them can leave pop_back or erase with an empty list.
  moves("edit()", [&] { h.calques.edit().pop_back(); });
  moves("push_back", [&] { h.calques.push_back(Calque{}); });
  moves("insert", [&] { h.calques.insert(h.calques.view().begin(), Calque{}); });
  moves("erase", [&] { h.calques.erase(h.calques.view().begin()); });
  moves("assigned a vector", [&] { h.calques = std::vector<Calque>(3); });
  moves("assigned a copy", [&] { h = sample(); });
  moves("read into", [&] { h = ptest::read_ok<Habillage>(R"({"calques":[]})"); });
  const Habillage a = sample(), b = sample(), c = a;
  // Equal content is no reason to share a number, so an equal revision can stand for the same
  // unchanged list.
  EXPECT_NE(a.calques.revision(), b.calques.revision());
  EXPECT_NE(a.calques.revision(), c.calques.revision()) << "a copy takes its own";
  Habillage from = sample();
  // Noted before the move, because the list moved from changes its number as well.
  const std::uint64_t source = from.calques.revision();
  const Habillage to = std::move(from);
  EXPECT_NE(to.calques.revision(), source);
  // Reading the moved-from dressing is deliberate: its layers have gone, so its old number must no
  // longer describe it.
  EXPECT_NE(from.calques.revision(), source) << "the list moved from is another";
}

TEST(Dressing, GoldenAndRoundTrip) {
  const std::string text = json::to_text(sample());
  // rfind limited to position 0 tests that the text starts with this piece; a match further on
  // would not count.
  EXPECT_EQ(text.rfind("{\n  \"id\": \"h1\",\n  \"name\": \"Titres\",\n  \"calques\": [\n    {\n      \"id\": \"c1\",\n"
            "      \"nom\": \"Logo\",\n      \"visible\": true,\n      \"sorte\": {\n        \"type\": \"Image\",\n"
            "        \"effet\": {\n", 0), 0u) << text;
  EXPECT_NE(text.find("\"sorte\": {\n        \"type\": \"Texte\",\n        \"texte\": \"Bonjour\\nà tous\",\n"
                      "        \"style\": {\n          \"police\": \"\","),
            std::string::npos);
  ptest::round_trips(sample());
  const Habillage empty = ptest::read_ok<Habillage>("{}");
  EXPECT_EQ(empty, Habillage{});
  // A dressing without id or name leaves both keys out, but its list of layers is written even
  // when empty.
  EXPECT_EQ(json::to_text(empty), "{\n  \"calques\": []\n}");
  // A layer differs from the dressing here: with no id given it still writes "id" as an empty
  // text. A missing "visible" reads as true.
  const Habillage anon = ptest::read_ok<Habillage>(R"({"calques":[{"nom":"n","sorte":{"type":"Image","effet":{"kind":"image"}}}]})");
  EXPECT_TRUE(anon.calques[0].visible);
  EXPECT_NE(json::to_text(anon).find("\"id\": \"\""), std::string::npos);
}

TEST(Dressing, LayerKinds) {
  // "type" after the other members reads like "type" first.
  const Calque late = ptest::read_ok<Calque>(
      R"({"nom":"t","sorte":{"texte":"x","style":{},"effet":{"kind":"image"},"type":"Texte"}})");
  // The members read before the tag have to be held until the tag says which kind they belong to.
  ASSERT_TRUE(std::holds_alternative<sorte::Texte>(late.sorte));
  EXPECT_EQ(std::get<sorte::Texte>(late.sorte).style, Style{});
  // Unknown kinds keep their name and members and write them back after "type".
  for (const char* kind : {"Video", "image", "", "Inconnu"}) {
    SCOPED_TRACE(kind);
    // One member stands before the tag and one after it, to show that both are kept.
    const std::string in = std::string(R"({"id":"c9","nom":"n","visible":false,"sorte":{"z":1,"type":")") + kind +
                           R"(","a":{"b":[true]}}})";
    const Calque c = ptest::read_ok<Calque>(in);
    const auto* u = std::get_if<sorte::Inconnu>(&c.sorte);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->type, kind);
    // The tag is held apart, so only "z" and "a" are counted.
    EXPECT_EQ(u->members.size(), 2u);
    EXPECT_FALSE(c.visible);
    // The kept members come out sorted by key: read as z then a, they are written as a then z.
    EXPECT_NE(json::to_text(c).find(std::string("\"sorte\": {\n    \"type\": \"") + kind +
                                    "\",\n    \"a\": {\n      \"b\": [\n        true\n      ]\n    },\n    \"z\": 1\n  }"),
              std::string::npos)
        << json::to_text(c);
    ptest::round_trips(c);
  }
  // Tolerance covers unknown names only: a tag must be present and be a string, and a known kind
  // must have all its required members.
  ptest::read_fails<Calque>(R"({"nom":"n","sorte":{"effet":{"kind":"image"}}})", "missing field `type`");
  ptest::read_fails<Calque>(R"({"nom":"n","sorte":{"type":1}})", "invalid type: integer `1`, expected variant identifier");
  ptest::read_fails<Calque>(R"({"nom":"n","sorte":{"type":"Image"}})", "missing field `effet`");
  ptest::read_fails<Calque>(R"({"nom":"n","sorte":{"type":"Texte","texte":"x","effet":{"kind":"image"}}})",
                            "missing field `style`");
  ptest::read_fails<Calque>(R"({"nom":"n"})", "missing field `sorte`");
  ptest::read_fails<Calque>(R"({"sorte":{"type":"Image","effet":{"kind":"i"}}})", "missing field `nom`");
  // The wrong type sits four levels down, in the style of a layer, and still fails the reading of
  // the dressing with its own message.
  ptest::read_fails<Habillage>(R"({"calques":[{"nom":"n","sorte":{"type":"Texte","texte":"x","style":{"gras":1},"effet":{"kind":"i"}}}]})",
                               "invalid type: integer `1`, expected a boolean");
  // "effet" is missing too, but the repeated tag is what gets reported.
  auto dup = Calque::from_json(R"({"nom":"n","sorte":{"type":"Image","type":"Texte"}})");
  ASSERT_FALSE(dup.ok());
  EXPECT_EQ(ptest::strip_position(dup.error()), "duplicate field `type`");
}

}  // namespace

namespace {

TEST(Dressing, GoldenFull) {
  Habillage h;
  h.id = "h2";
  h.name = "Soirée";
  // The parameters are given as y then x and appear in the golden as x then y, so they are written
  // in key order and not in the order given.
  EffectDef fx{"image", true, {{"y", 0.25f}, {"x", -0.5f}}, {FxReact{"beat", "taille", 0.3f, 0.5f, 0.1f}}, "logo.png", "e1"};
  h.calques.push_back(Calque{"c1", "Logo", true, sorte::Image{fx}});
  Style st;
  st.police = "Inter";
  st.gras = true;
  st.couleur = {255, 154, 31};
  st.alignement = 2;
  // The quotes and the tab must be escaped. This effect sets neither picture nor id, and the
  // golden shows both keys left out, unlike those of the first layer.
  h.calques.push_back(Calque{"", "Titre", false, sorte::Texte{"Un \"deux\"\ttrois", st, EffectDef{"image"}}});
  // Built by hand as a reader would leave an unknown kind: the tag in type, the rest in members.
  sorte::Inconnu later;
  later.type = "Video";
  later.members.set("fichier", core::json::Value(std::string("clip.mp4")));
  h.calques.push_back(Calque{"c3", "Plus tard", true, later});
  // An unknown kind that was given no name is written with "Inconnu" as its tag.
  h.calques.push_back(Calque{"c4", "Vide", true, sorte::Inconnu{}});
  // A raw string, so the backslashes in it are the characters of the JSON escapes themselves.
  const std::string golden = R"({
  "id": "h2",
  "name": "Soirée",
  "calques": [
    {
      "id": "c1",
      "nom": "Logo",
      "visible": true,
      "sorte": {
        "type": "Image",
        "effet": {
          "kind": "image",
          "enabled": true,
          "params": {
            "x": -0.5,
            "y": 0.25
          },
          "react": [
            {
              "src": "beat",
              "param": "taille",
              "amt": 0.3,
              "smooth": 0.5,
              "floor": 0.1
            }
          ],
          "image": "logo.png",
          "id": "e1"
        }
      }
    },
    {
      "id": "",
      "nom": "Titre",
      "visible": false,
      "sorte": {
        "type": "Texte",
        "texte": "Un \"deux\"\ttrois",
        "style": {
          "police": "Inter",
          "gras": true,
          "italique": false,
          "couleur": [
            255,
            154,
            31
          ],
          "alignement": 2,
          "interligne": 1.0,
          "interlettrage": 0.0,
          "contour": 0.0,
          "contour_couleur": [
            0,
            0,
            0
          ],
          "ombre": 0.0,
          "ombre_flou": 0.0,
          "ombre_couleur": [
            0,
            0,
            0
          ],
          "bandeau": false,
          "bandeau_couleur": [
            0,
            0,
            0
          ],
          "bandeau_opacite": 0.6,
          "bandeau_marge": 0.25
        },
        "effet": {
          "kind": "image",
          "enabled": true,
          "params": {},
          "react": []
        }
      }
    },
    {
      "id": "c3",
      "nom": "Plus tard",
      "visible": true,
      "sorte": {
        "type": "Video",
        "fichier": "clip.mp4"
      }
    },
    {
      "id": "c4",
      "nom": "Vide",
      "visible": true,
      "sorte": {
        "type": "Inconnu"
      }
    }
  ]
})";
  EXPECT_EQ(json::to_text(h), golden);
  // Reading the golden back is checked apart from the round trip, so a writer and a reader that
  // change together cannot hide a new format.
  EXPECT_EQ(ptest::read_ok<Habillage>(golden), h);
  ptest::round_trips(h);
  // Written at an indentation level, as inside the project's "habillages".
  std::string nested;
  // The level counts steps of two spaces: at level 2 the members stand one step deeper, at six.
  // The opening brace gets no indentation, since it follows whatever the caller has already
  // written.
  h.to_json(nested, 2);
  EXPECT_EQ(nested.substr(0, 17), "{\n      \"id\": \"h2");
  // The tree holds the same keys, in byte order.
  const core::json::Value tree = h.to_value();
  const auto& layer = tree.find("calques")->if_array()->at(1);
  // The "?" stands in for a value that is not a string, so that it cannot be mistaken for the
  // empty id expected.
  EXPECT_EQ(layer.find("id")->if_string() ? *layer.find("id")->if_string() : "?", "");
  std::vector<std::string> keys;
  for (const auto& m : *layer.find("sorte")->if_object()) keys.push_back(m.key);
  // In the text this layer's order is type, texte, style, effet; the tree does not keep it, so
  // code walking the tree must not expect the tag first.
  EXPECT_EQ(keys, (std::vector<std::string>{"effet", "style", "texte", "type"}));
}

// An image layer's effect naming no picture reads; a project-wide list of
// dressings, empty, is "[]".
TEST(Dressing, MoreEdgeCases) {
  const Calque c = ptest::read_ok<Calque>(R"({"nom":"n","sorte":{"type":"Image","effet":{"kind":"image"}}})");
  // The picture is optional when read, even for a layer of kind Image.
  EXPECT_FALSE(std::get<sorte::Image>(c.sorte).effet.image.has_value());
  EXPECT_EQ(json::to_text(std::vector<Habillage>{}), "[]");
  // Positional forms: the tag first, then the variant's values.
  const Calque p = ptest::read_ok<Calque>(R"(["c1","n",false,["Texte","x",{},["image"]]])");
  // Object and array forms can be mixed: the style is an empty object, the effect an array holding
  // only its kind, and the false before them is "visible".
  EXPECT_EQ(std::get<sorte::Texte>(p.sorte).texte, "x");
  EXPECT_FALSE(p.visible);
  // The tag is not counted among the values, so an array holding only "Image" has length 0.
  ptest::read_fails<Calque>(R"(["c1","n",true,["Image"]])",
                            "invalid length 0, expected struct variant Sorte::Image with 1 element");
  // A broken layer fails its whole dressing.
  ptest::read_fails<Habillage>(R"({"calques":[{"nom":"a","sorte":{"type":"Image","effet":{"kind":"image"}}},)"
                               R"({"nom":"b","sorte":{"type":"Image","effet":{"kind":"image","react":[{}]}}}]})",
                               "missing field `src`");
  // An empty object is not taken for an empty list, nor is a bare id taken for a dressing.
  ptest::read_fails<Habillage>(R"({"calques":{}})", "invalid type: map, expected a sequence");
  ptest::read_fails<Habillage>(R"("h1")", R"(invalid type: string "h1", expected struct Habillage)");
}

}  // namespace
