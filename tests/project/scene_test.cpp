// The scene record and its parts: golden texts, tree order, defaults,
// omissions and the readers' refusals, from text and from a tree.
#include <gtest/gtest.h>

#include <regex>

#include "core/json/record.h"
#include "project/scene.h"
#include "support.h"

namespace json = core::json;
using project::SceneDef;

namespace {

using ptest::strip_position;

// Reads a scene from text and from a tree of the same text; both must agree.
struct Both {
  core::Result<SceneDef> text;
  // Errors from this path carry no position, and a repeated key has already collapsed to its last
  // value in the tree, so some rows in Refusals expect a different outcome here.
  core::Result<SceneDef> tree;
};
// The text is parsed a second time to get the tree. If that parse fails there is no value to read,
// so its error is wrapped as a failed SceneDef result and callers can check both members alike.
Both read_both(const std::string& text) {
  auto v = json::parse(text);
  return Both{SceneDef::from_json(text),
              v.ok() ? SceneDef::from_value(*v) : core::Result<SceneDef>(core::err("(parse) " + v.error()))};
}

// Expected output, byte for byte, for a scene given only id, name and source: two-space
// indentation and no newline at the end. The empty maps reactions and params are still written as
// {}, while unset optional members leave no trace. A changed default or member order shows up
// here.
const char* const minimal_text =
    "{\n"
    "  \"id\": \"s1\",\n"
    "  \"name\": \"Galaxie\",\n"
    "  \"source\": {\n"
    "    \"type\": \"procedurale\",\n"
    "    \"nom\": \"galaxie\"\n"
    "  },\n"
    "  \"reactions\": {},\n"
    "  \"look\": {\n"
    "    \"palette\": [\n"
    "      \"#0b0b0c\",\n"
    "      \"#ff9a1f\",\n"
    "      \"#ff3d2e\"\n"
    "    ],\n"
    "    \"speed\": 1.0,\n"
    "    \"intensity\": 1.0,\n"
    "    \"rotation\": 0.15,\n"
    "    \"pulse\": 0.6,\n"
    "    \"wire\": true,\n"
    "    \"params\": {}\n"
    "  },\n"
    "  \"render\": {\n"
    "    \"bloom\": 0.25,\n"
    "    \"lamps\": 1.0\n"
    "  }\n"
    "}";

// Serves both as expected output and as input. Map keys stand in byte order, capitals first: "Z"
// before "a", then "B", "angle", "b". Floats show only the digits a float needs, such as 0.1 or
// 0.70710677, and not the longer tail of their double value.
const char* const full_text =
    "{\n"
    "  \"id\": \"s2z\",\n"
    "  \"name\": \"Écran \\\"principal\\\"\",\n"
    "  \"source\": {\n"
    "    \"type\": \"ecran\",\n"
    "    \"nom\": \"DP-1\",\n"
    "    \"x\": -1920,\n"
    "    \"y\": 0,\n"
    "    \"l\": 1920,\n"
    "    \"h\": 1080\n"
    "  },\n"
    "  \"reactions\": {\n"
    "    \"Z\": \"scale bass 0.5\",\n"
    "    \"a\": \"spin mid\"\n"
    "  },\n"
    "  \"style\": \"st4\",\n"
    "  \"look\": {\n"
    "    \"palette\": [\n"
    "      \"#000000\",\n"
    "      \"rouge\",\n"
    "      \"#ffffff\"\n"
    "    ],\n"
    "    \"speed\": 0.4,\n"
    "    \"intensity\": 2.0,\n"
    "    \"rotation\": -1.0,\n"
    "    \"pulse\": 0.0,\n"
    "    \"wire\": false,\n"
    "    \"params\": {\n"
    "      \"B\": 3.0,\n"
    "      \"angle\": 0.1,\n"
    "      \"b\": 1e-7\n"
    "    },\n"
    "    \"texts\": {\n"
    "      \"mots\": \"un\\ndeux\"\n"
    "    }\n"
    "  },\n"
    "  \"camera\": {\n"
    "    \"pos\": [\n"
    "      1.5,\n"
    "      2.0,\n"
    "      -3.25\n"
    "    ],\n"
    "    \"rot\": [\n"
    "      0.0,\n"
    "      0.70710677,\n"
    "      0.0,\n"
    "      0.70710677\n"
    "    ],\n"
    "    \"target\": [\n"
    "      0.0,\n"
    "      1.0,\n"
    "      0.0\n"
    "    ]\n"
    "  },\n"
    "  \"clip\": {\n"
    "    \"on\": true,\n"
    "    \"start\": 1.5,\n"
    "    \"end\": 12.0,\n"
    "    \"mode\": 2,\n"
    "    \"speed\": 0.25\n"
    "  },\n"
    "  \"cadrage\": {\n"
    "    \"entiere\": true,\n"
    "    \"x\": 0.5,\n"
    "    \"y\": 0.25,\n"
    "    \"zoom\": 1.5\n"
    "  },\n"
    "  \"render\": {\n"
    "    \"bloom\": 0.5,\n"
    "    \"lamps\": 2.0\n"
    "  },\n"
    "  \"accent\": \"#ff9a1f\",\n"
    "  \"hidden\": [\n"
    "    \"a\",\n"
    "    \"b\"\n"
    "  ],\n"
    "  \"contenu\": \"c42\"\n"
    "}";

// The value that full_text spells out; change the two together. The maps and the hidden set are
// filled here in another order than the text shows, so a match also proves that insertion order
// has no effect.
SceneDef full_scene() {
  SceneDef s;
  s.id = "s2z";
  // 0xC3 0x89 is É in UTF-8. The literal is cut after \x89 because the next letter, c, is a
  // hexadecimal digit and would otherwise be taken into the escape.
  s.name = "\xc3\x89" "cran \"principal\"";
  s.source = project::repr::Ecran{"DP-1", -1920, 0, 1920, 1080};
  s.reactions = {{"a", "spin mid"}, {"Z", "scale bass 0.5"}};
  s.style = "st4";
  s.look.palette = {"#000000", "rouge", "#ffffff"};
  s.look.speed = 0.4f;
  s.look.intensity = 2.0f;
  s.look.rotation = -1.0f;
  s.look.pulse = 0.0f;
  s.look.wire = false;
  s.look.params = {{"b", 1e-7f}, {"angle", 0.1f}, {"B", 3.0f}};
  s.look.texts = {{"mots", "un\ndeux"}};
  s.camera = project::CamPose{{1.5f, 2.0f, -3.25f}, {0.0f, 0.70710677f, 0.0f, 0.70710677f}, {0.0f, 1.0f, 0.0f}};
  s.clip = project::Clip{true, 1.5f, 12.0f, project::PlayMode::AllerRetour, 0.25f};
  s.cadrage = project::Cadrage{true, 0.5f, 0.25f, 1.5f};
  s.render = project::Render{0.5f, 2.0f};
  s.accent = "#ff9a1f";
  s.hidden = {"b", "a"};
  s.contenu = "c42";
  return s;
}

// The input omits what has a default, so the output is longer than the input: the reader fills in
// look, render and reactions, and the writer spells them out.
TEST(SceneRecord, GoldenMinimal) {
  const std::string in = R"({"id":"s1","name":"Galaxie","source":{"type":"procedurale","nom":"galaxie"}})";
  auto b = read_both(in);
  ASSERT_TRUE(b.text.ok()) << b.text.error();
  ASSERT_TRUE(b.tree.ok()) << b.tree.error();
  EXPECT_EQ(*b.text, *b.tree);
  const SceneDef& s = *b.text;
  EXPECT_TRUE(s.reactions.empty());
  EXPECT_FALSE(s.style || s.camera || s.clip || s.cadrage || s.accent || s.contenu);
  EXPECT_EQ(s.look, project::Look{});
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(s.render, (project::Render{0.25f, 1.0f}));
  EXPECT_TRUE(s.hidden.empty());
  std::string out;
  s.to_json(out);
  EXPECT_EQ(out, minimal_text);
}

// Writing and reading are each checked against fixed text rather than against one another, so a
// mistake shared by writer and reader, such as a misspelt key, cannot cancel itself out.
TEST(SceneRecord, GoldenFull) {
  std::string out;
  full_scene().to_json(out);
  EXPECT_EQ(out, full_text);
  auto b = read_both(full_text);
  ASSERT_TRUE(b.text.ok()) << b.text.error();
  ASSERT_TRUE(b.tree.ok()) << b.tree.error();
  EXPECT_EQ(*b.text, full_scene());
  EXPECT_EQ(*b.tree, full_scene());
}

// The tree orders members by the bytes of their keys, while the text keeps an order of its own:
// "id" comes first in full_text but seventh here.
TEST(SceneRecord, TreeKeysInByteOrderAndExactRoundTrip) {
  const json::Value v = full_scene().to_value();
  std::vector<std::string> keys;
  for (const auto& m : *v.if_object()) keys.push_back(m.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"accent", "cadrage", "camera", "clip", "contenu", "hidden", "id",
                                            "look", "name", "reactions", "render", "source", "style"}));
  std::vector<std::string> source_keys;
  for (const auto& m : *v.find("source")->if_object()) source_keys.push_back(m.key);
  EXPECT_EQ(source_keys, (std::vector<std::string>{"h", "l", "nom", "type", "x", "y"}));
  // The pose goes through the exact widening of each float and back.
  const json::Array& rot = *v.find("camera")->find("rot")->if_array();
  // The tree stores a double. The expected value is the widened float and not the double literal
  // 0.70710677, because the two differ in their low digits and the widened one narrows back to the
  // same float.
  EXPECT_EQ(*rot[1].if_f64(), static_cast<double>(0.70710677f));
  auto back = SceneDef::from_value(v);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, full_scene());
  // Integers of the tree are integers.
  EXPECT_EQ(v.find("source")->find("x")->kind(), json::Value::Kind::I64);
  // x can be negative and is held signed, whereas mode is an unsigned number, so the two integers
  // have different kinds.
  EXPECT_EQ(v.find("clip")->find("mode")->kind(), json::Value::Kind::U64);
}

// Joins raw JSON without escaping: source must be a complete JSON value, quotes included, and more
// must be empty or start with a comma. with_source("3") gives {"id":"s1","name":"n","source":3}.
std::string with_source(const std::string& source, const std::string& more = "") {
  return R"({"id":"s1","name":"n","source":)" + source + more + "}";
}

// Rows read the same from text and from a tree, and compare the scene
// written back (as text) with `expected_out` members when given.
TEST(SceneRecord, EdgeCases) {
  struct Row {
    std::string in;
    std::function<void(const SceneDef&)> check;
  };
  // A source string is sorted by its prefix, and case counts: "PROC:x" has no known prefix and
  // becomes a Blender source, as does the empty string. Backslashes turn into slashes for Blender
  // but stay as they are after "video:". Numbers missing from a screen string become 0, so "a|1|2"
  // yields x 1, y 2, l 0, h 0. The object form also takes a number as its tag, 2 for Video and 5
  // for Fenetre.
  const Row rows[] = {
      {with_source(R"("proc:anneaux")"),
       [](const SceneDef& s) { EXPECT_EQ(s.source, project::SceneSource(project::repr::Procedurale{"anneaux"})); }},
      {with_source(R"("C:\\Musique\\clip.glb")"),
       [](const SceneDef& s) { EXPECT_EQ(s.source, project::SceneSource(project::repr::Blender{"C:/Musique/clip.glb"})); }},
      {with_source(R"("video:C:\\v.mp4")"),
       [](const SceneDef& s) { EXPECT_EQ(s.source, project::SceneSource(project::repr::Video{"C:\\v.mp4"})); }},
      {with_source(R"("screen:a|1|2")"),
       [](const SceneDef& s) { EXPECT_EQ(s.source, project::SceneSource(project::repr::Ecran{"a", 1, 2, 0, 0})); }},
      {with_source(R"("PROC:x")"),
       [](const SceneDef& s) { EXPECT_EQ(s.source, project::SceneSource(project::repr::Blender{"PROC:x"})); }},
      {with_source(R"("")"),
       [](const SceneDef& s) { EXPECT_EQ(s.source, project::SceneSource(project::repr::Blender{""})); }},
      {with_source(R"({"fichier":"v.mp4","nom":"skip","type":"video"})"),
       [](const SceneDef& s) { EXPECT_EQ(s.source, project::SceneSource(project::repr::Video{"v.mp4"})); }},
      {with_source(R"({"type":2,"fichier":"v.mp4"})"),
       [](const SceneDef& s) { EXPECT_EQ(s.source, project::SceneSource(project::repr::Video{"v.mp4"})); }},
      {with_source(R"({"type":5,"titre":"OBS"})"),
       [](const SceneDef& s) { EXPECT_EQ(s.source, project::SceneSource(project::repr::Fenetre{"OBS"})); }},
      {with_source(R"(["camera","Webcam"])"),
       [](const SceneDef& s) { EXPECT_EQ(s.source, project::SceneSource(project::repr::Camera{"Webcam"})); }},
      {with_source(R"("p")", R"(,"style":null,"camera":null,"clip":null,"cadrage":null,"accent":null,"contenu":null)"),
       [](const SceneDef& s) { EXPECT_FALSE(s.style || s.camera || s.clip || s.cadrage || s.accent || s.contenu); }},
      {with_source(R"("p")", R"(,"notes":[1,{"a":null}],"Name":"x")"),
       [](const SceneDef& s) { EXPECT_EQ(s.name, "n"); }},
      {with_source(R"("p")", R"(,"hidden":["b","a","a"])"),
       [](const SceneDef& s) { EXPECT_EQ(s.hidden, (std::set<std::string>{"a", "b"})); }},
      {with_source(R"("p")", R"(,"look":{})"),
       [](const SceneDef& s) { EXPECT_EQ(s.look, project::Look{}); }},
      {with_source(R"("p")", R"(,"look":{"speed":2,"params":{"b":1,"B":2},"texts":{}})"),
       [](const SceneDef& s) {
         EXPECT_EQ(s.look.speed, 2.0f);
         // b comes first in the input, yet the map starts with B because 0x42 sorts before 0x62.
         EXPECT_EQ(s.look.params.begin()->first, "B");
       }},
      {with_source(R"("p")", R"(,"look":[["#1","#2","#3"],2.0])"),
       [](const SceneDef& s) {
         // An array is read by position: element 0 is the palette and element 1 the speed. Members
         // past the end of the array take their defaults, hence pulse 0.6.
         EXPECT_EQ(s.look.palette[0], "#1");
         EXPECT_EQ(s.look.speed, 2.0f);
         EXPECT_EQ(s.look.pulse, 0.6f);
       }},
      {with_source(R"("p")", R"(,"clip":{"on":true,"start":1,"end":2})"),
       [](const SceneDef& s) { EXPECT_EQ(*s.clip, (project::Clip{true, 1.0f, 2.0f, project::PlayMode::Avant, 1.0f})); }},
      {with_source(R"("p")", R"(,"clip":{"on":false,"start":0,"end":2,"mode":7})"),
       [](const SceneDef& s) { EXPECT_EQ(s.clip->mode, project::PlayMode::Avant); }},
      {with_source(R"("p")", R"(,"clip":{"on":false,"start":0,"end":2,"mode":1})"),
       [](const SceneDef& s) { EXPECT_EQ(s.clip->mode, project::PlayMode::Arriere); }},
      {with_source(R"("p")", R"(,"clip":[true,0,2])"),
       [](const SceneDef& s) { EXPECT_EQ(s.clip->speed, 1.0f); }},
      {with_source(R"("p")", R"(,"cadrage":{"x":0.1,"y":0.2,"zoom":3})"),
       [](const SceneDef& s) { EXPECT_FALSE(s.cadrage->entiere); }},
      {with_source(R"("p")", R"(,"camera":[[1,2,3],[0,0,0,1],[4,5,6]])"),
       [](const SceneDef& s) { EXPECT_EQ(s.camera->target[2], 6.0f); }},
      {R"(["s1","n","proc:x"])", [](const SceneDef& s) { EXPECT_EQ(s.render.bloom, 0.25f); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    auto b = read_both(r.in);
    ASSERT_TRUE(b.text.ok()) << b.text.error();
    ASSERT_TRUE(b.tree.ok()) << b.tree.error();
    EXPECT_EQ(*b.text, *b.tree);
    r.check(*b.text);
    // Written back and read again, nothing changes.
    std::string out;
    b.text->to_json(out);
    // Values are compared, not the text with r.in, since short forms are written back in full:
    // "proc:anneaux" returns as a tagged object, and mode 7, read as Avant, returns as 0.
    auto again = SceneDef::from_json(out);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again, *b.text);
  }
}

TEST(SceneRecord, WritingLeavesOutWhatIsAbsent) {
  // Three members vanish for different reasons: style is null and so unset, notes is unknown to
  // the record, and texts is an empty map.
  auto s = SceneDef::from_json(with_source(R"("proc:x")", R"(,"style":null,"notes":1,"look":{"texts":{}})"));
  ASSERT_TRUE(s.ok());
  std::string out;
  s->to_json(out);
  for (const char* key : {"\"style\"", "\"notes\"", "\"texts\"", "\"camera\"", "\"clip\"", "\"cadrage\"",
                          "\"hidden\"", "\"accent\"", "\"contenu\""})
    EXPECT_EQ(out.find(key), std::string::npos) << key;
  EXPECT_NE(out.find("\"params\": {}"), std::string::npos);
  // "mode" 7 is written back as 0, and a text-form source as the tagged object.
  auto c = SceneDef::from_json(with_source(R"("proc:x")", R"(,"clip":{"on":true,"start":0,"end":1,"mode":7})"));
  ASSERT_TRUE(c.ok());
  out.clear();
  c->to_json(out);
  EXPECT_NE(out.find("\"mode\": 0,"), std::string::npos);
  EXPECT_NE(out.find("\"type\": \"procedurale\",\n    \"nom\": \"x\""), std::string::npos);
  // Looks with texts write them last.
  project::Look look;
  // Written on its own, a Look starts at indentation zero, so its members sit at two spaces here
  // and at four inside a scene. The final brace in the pattern proves that nothing follows texts.
  look.texts = {{"t", "v"}};
  std::string lt;
  look.to_json(lt);
  EXPECT_NE(lt.find("\"params\": {},\n  \"texts\": {\n    \"t\": \"v\"\n  }\n}"), std::string::npos);
}

TEST(SceneRecord, Refusals) {
  // Whatever is wrong with a source, be it null, an unknown tag or a missing member, the reader
  // gives this one message and not the detail.
  const std::string any = "data did not match any variant of untagged enum Any";
  struct Row {
    std::string in;
    std::string message;  // without position, the same from a tree unless tree_message is set
    // Empty means that the tree gives the same message. "(ok)" and "(parse)" are markers rather
    // than messages: for both, the loop expects the tree to be read without error.
    std::string tree_message = "";
  };
  // Several rows sit at a limit. 2147483648 is one more than a signed 32-bit integer holds, and
  // mode 300 exceeds the 255 of a u8, whereas 7 in EdgeCases fits and falls back to Avant. Length
  // errors name the full number of elements, not the least accepted: [true,0] fails with "5
  // elements" although [true,0,2] is a valid clip. Null unsets an optional member but is refused
  // for look and render.
  const Row rows[] = {
      {with_source("null"), any},
      {with_source("3"), any},
      {with_source("{}"), any},
      {with_source("true"), any},
      {with_source(R"({"type":"Video","fichier":"v"})"), any},
      {with_source(R"({"type":"video"})"), any},
      {with_source(R"({"type":"ecran","nom":"a","x":0,"y":0,"l":10})"), any},
      {with_source(R"({"type":"ecran","nom":"a","x":0,"y":0,"l":-10,"h":5})"), any},
      {with_source(R"({"type":"ecran","nom":"a","x":10.0,"y":0,"l":1,"h":5})"), any},
      {with_source(R"({"type":"ecran","nom":"a","x":2147483648,"y":0,"l":1,"h":5})"), any},
      {with_source(R"({"type":6,"nom":"a"})"), any},
      {with_source(R"({"type":"video","type":"video","fichier":"v"})"), any, "(ok)"},
      {R"({"name":"n","source":"p"})", "missing field `id`"},
      {R"({"id":"s","source":"p"})", "missing field `name`"},
      {R"({"id":"s","name":"n"})", "missing field `source`"},
      {R"({"id":"s","Name":"n","source":"p"})", "missing field `name`"},
      {R"({"id":3,"name":"n","source":"p"})", "invalid type: integer `3`, expected a string"},
      {with_source(R"("p")", R"(,"id":"again")"), "duplicate field `id`", "(parse)"},
      {with_source(R"("p")", R"(,"render":{})"), "missing field `bloom`"},
      {with_source(R"("p")", R"(,"render":{"bloom":1})"), "missing field `lamps`"},
      {with_source(R"("p")", R"(,"render":null)"), "invalid type: null, expected struct Render"},
      {with_source(R"("p")", R"(,"render":[1])"), "invalid length 1, expected struct Render with 2 elements"},
      {with_source(R"("p")", R"(,"look":null)"), "invalid type: null, expected struct Look"},
      {with_source(R"("p")", R"(,"look":{"palette":["#1","#2"]})"),
       "invalid length 2, expected an array of length 3"},
      {with_source(R"("p")", R"(,"look":{"palette":["#1","#2","#3","#4"]})"),
       "invalid length 4, expected an array of length 3"},
      {with_source(R"("p")", R"(,"look":{"palette":"#123456"})"),
       R"(invalid type: string "#123456", expected an array of length 3)"},
      {with_source(R"("p")", R"(,"look":{"palette":["#1",2,"#3"]})"), "invalid type: integer `2`, expected a string"},
      {with_source(R"("p")", R"(,"look":{"wire":1})"), "invalid type: integer `1`, expected a boolean"},
      {with_source(R"("p")", R"(,"look":{"speed":"1"})"), R"(invalid type: string "1", expected f32)"},
      {with_source(R"("p")", R"(,"look":{"params":{"a":"b"}})"), R"(invalid type: string "b", expected f32)"},
      {with_source(R"("p")", R"(,"look":{"texts":{"a":1}})"), "invalid type: integer `1`, expected a string"},
      {with_source(R"("p")", R"(,"reactions":{"a":1})"), "invalid type: integer `1`, expected a string"},
      {with_source(R"("p")", R"(,"hidden":"a")"), R"(invalid type: string "a", expected a sequence)"},
      {with_source(R"("p")", R"(,"clip":{"on":true,"start":0,"end":1,"mode":1.0})"),
       "invalid type: floating point `1.0`, expected u8"},
      {with_source(R"("p")", R"(,"clip":{"on":true,"start":0,"end":1,"mode":300})"),
       "invalid value: integer `300`, expected u8"},
      {with_source(R"("p")", R"(,"clip":{"on":true,"start":0,"end":1,"mode":-1})"),
       "invalid value: integer `-1`, expected u8"},
      {with_source(R"("p")", R"(,"clip":{"on":true,"start":0})"), "missing field `end`"},
      {with_source(R"("p")", R"(,"clip":[true,0])"), "invalid length 2, expected struct Clip with 5 elements"},
      {with_source(R"("p")", R"(,"cadrage":{"x":0.5,"y":0.5})"), "missing field `zoom`"},
      {with_source(R"("p")", R"(,"camera":{"pos":[0,0,0],"rot":[0,0,1],"target":[0,0,0]})"),
       "invalid length 3, expected an array of length 4"},
      {with_source(R"("p")", R"(,"camera":{"pos":[0,0],"rot":[0,0,0,1],"target":[0,0,0]})"),
       "invalid length 2, expected an array of length 3"},
      {with_source(R"("p")", R"(,"camera":{"pos":5,"rot":[0,0,0,1],"target":[0,0,0]})"),
       "invalid type: integer `5`, expected an array of length 3"},
      {with_source(R"("p")", R"(,"camera":{"pos":[0,0,0],"rot":[0,0,0,1]})"), "missing field `target`"},
      {with_source(R"("p")", R"(,"camera":{"pos":[0,0,null],"rot":[0,0,0,1],"target":[0,0,0]})"),
       "invalid type: null, expected f32"},
      {with_source(R"("p")", R"(,"accent":5)"), "invalid type: integer `5`, expected a string"},
      {"[]", "invalid length 0, expected struct SceneDef with 13 elements"},
      {R"(["s","n"])", "invalid length 2, expected struct SceneDef with 13 elements"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    auto b = read_both(r.in);
    ASSERT_FALSE(b.text.ok());
    EXPECT_EQ(strip_position(b.text.error()), r.message);
    // The raw error must differ from the bare message, which shows that strip_position had
    // something to remove.
    EXPECT_NE(b.text.error(), r.message) << "a text error carries its position";
    const std::string tree = r.tree_message.empty() ? r.message : r.tree_message;
    // Text that repeats a key is refused, but the tree has one entry left for that key, so reading
    // it succeeds.
    if (tree == "(ok)") {
      EXPECT_TRUE(b.tree.ok());
    } else if (tree == "(parse)") {
      EXPECT_TRUE(b.tree.ok()) << "a tree keeps the last of a repeated key";
    } else {
      ASSERT_FALSE(b.tree.ok());
      // Compared without strip_position: an error from a tree has to be the bare message, with no
      // position added.
      EXPECT_EQ(b.tree.error(), tree);
    }
  }
}

}  // namespace

namespace {

// Bloom and lamps may stand once under "settings" instead of in the scenes. lift_render_settings
// passes them to a scene that has no render of its own and leaves a scene that has one as it was.
TEST(SceneRecord, OlderRenderSettingsMoveIntoScenes) {
  struct Row {
    const char* settings;  // the "settings" member, or "" for none
    float bloom, lamps;
  };
  // A bloom of the wrong type, "x", is no error: the scene then gets the defaults 0.25 and 1.0,
  // just as when the settings are empty or absent.
  const Row rows[] = {
      {R"(,"settings":{"bloom":0.5,"lamps":2})", 0.5f, 2.0f},
      {R"(,"settings":{"bloom":"x"})", 0.25f, 1.0f},
      {R"(,"settings":{})", 0.25f, 1.0f},
      {"", 0.25f, 1.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.settings);
    // s1 has no render and takes the settings, while s2 brings its own. The settings member, with
    // its leading comma, goes between the closing bracket of scenes and the last brace.
    auto v = json::parse(std::string(R"({"scenes":[{"id":"s1","name":"a","source":"p"},)"
                                     R"({"id":"s2","name":"b","source":"p","render":{"bloom":3,"lamps":4}}])") +
                         r.settings + "}");
    ASSERT_TRUE(v.ok()) << v.error();
    // Changes the tree in place, so it has to run before the scenes are read from it.
    project::lift_render_settings(*v);
    const json::Array& scenes = *v->find("scenes")->if_array();
    auto a = SceneDef::from_value(scenes[0]);
    auto b = SceneDef::from_value(scenes[1]);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a->render, (project::Render{r.bloom, r.lamps}));
    EXPECT_EQ(b->render, (project::Render{3.0f, 4.0f}));
  }
}

TEST(SceneRecord, ByteOrderMarksSkippedOnlyWhenAsked) {
  // Two marks of three bytes each: skip_byte_order_marks must remove both to reach the opening
  // brace, while from_json by itself refuses the text.
  const std::string text = "\xEF\xBB\xBF\xEF\xBB\xBF{\"id\":\"s\",\"name\":\"n\",\"source\":\"p\"}";
  EXPECT_FALSE(SceneDef::from_json(text).ok());
  EXPECT_TRUE(SceneDef::from_json(json::skip_byte_order_marks(text)).ok());
}

}  // namespace
