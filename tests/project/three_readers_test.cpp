// The three reading paths of the records held inside a layer's "sorte":
// straight from text, from a value tree, and from the members that the
// variant reader set aside while it looked for "type" (here standing last,
// so the members come before the tag). Each input must give the same record
// or the same error on all of them.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "core/json/record.h"
#include "project/habillage.h"
#include "support.h"

namespace json = core::json;
using namespace project;

namespace {

// The outcome of one read: the record, or the error without its position.
template <class T>
struct Outcome {
  std::optional<T> value;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

template <class T>
Outcome<T> outcome(const core::Result<T>& r) {
  if (r.ok()) return {*r, {}};
  return {std::nullopt, ptest::strip_position(r.error())};
}

// Reads `text` as T directly (text and tree), and as the member of a
// "sorte" object built by `wrap`, then picked out by `pick` (text and tree).
template <class T>
void three_ways(const std::string& text, const std::function<std::string(const std::string&)>& wrap,
                const std::function<T(const Sorte&)>& pick) {
  SCOPED_TRACE(text);
  const Outcome<T> from_text = outcome(json::from_text<T>(text));
  auto tree = json::parse(text);
  ASSERT_TRUE(tree.ok()) << tree.error();
  const Outcome<T> from_tree = outcome(json::from_tree<T>(*tree));
  // Text and tree agree, except that a positional array that is too long
  // stops the text reader at the extra value (a syntax error) while a tree
  // reports its length.
  if (from_text.error == "trailing characters")
    EXPECT_EQ(from_tree.error.rfind("invalid length ", 0), 0u) << from_tree.error;
  else
    EXPECT_EQ(from_tree, from_text) << from_tree.error << " / " << from_text.error;
  auto in_content = [&](const core::Result<Sorte>& s) -> Outcome<T> {
    if (!s.ok()) return {std::nullopt, ptest::strip_position(s.error())};
    return {pick(*s), {}};
  };
  const std::string wrapped = wrap(text);
  const auto content_text = json::from_text<Sorte>(wrapped);
  EXPECT_EQ(in_content(content_text), from_text) << wrapped;
  // An error met inside the set-aside members points into the whole text.
  if (!content_text.ok()) {
    EXPECT_NE(content_text.error().find(" at line "), std::string::npos) << content_text.error();
  }
  auto wrapped_tree = json::parse(wrapped);
  ASSERT_TRUE(wrapped_tree.ok());
  EXPECT_EQ(in_content(json::from_tree<Sorte>(*wrapped_tree)), from_tree) << wrapped;
}

const char* const effects[] = {
    R"({"kind":"image"})",
    R"({"kind":"image","enabled":false,"params":{"b":1,"a":-2.5e-3},"react":[{"src":"bass","param":"a","amt":1}],
        "image":"logo.png","id":"e1","autre":{"x":[null]}})",
    R"({"kind":"image","image":null,"id":null})",
    R"(["image",true,{"x":1},[["beat","x",2,0.1,0.2]],"i.png","e2"])",
    R"({"react":[{"src":"mid","param":"p","amt":2,"floor":0.5,"smooth":0}],"kind":"k"})",
    // Errors.
    R"({"enabled":true})",
    R"({"kind":"k","react":[{"src":"bass","param":"p"}]})",
    R"({"kind":"k","params":{"a":"1"}})",
    R"({"kind":"k","params":[1]})",
    R"({"kind":"k","enabled":null})",
    R"({"kind":"k","image":3})",
    R"({"kind":"k","react":[["bass"]]})",
    R"(["k",true,{},[],null,null,"de trop"])",
    R"(7)",
    R"({"kind":"k","react":{"src":"bass"}})",
};

const char* const styles[] = {
    "{}",
    R"({"gras":true,"couleur":[1,2,3],"interligne":2,"police":"Inter","inconnu":[{"a":1}]})",
    R"(["Inter",true,false,[0,0,0],2,1.5])",
    // Errors.
    R"({"alignement":1.0})",
    R"({"alignement":300})",
    R"({"alignement":-1})",
    R"({"couleur":[1,2,3,4]})",
    R"({"couleur":[1,256,3]})",
    R"({"couleur":[1,2]})",
    R"({"couleur":"#ffffff"})",
    R"({"police":null})",
    R"({"bandeau_opacite":"0.5"})",
    R"(["", false, false, [1,1,1], 1, 1, 0, 0, [0,0,0], 0, 0, [0,0,0], false, [0,0,0], 0.6, 0.25, 0])",
    R"(true)",
};

TEST(ThreeReaders, EffectsOfImageLayers) {
  for (const char* e : effects)
    three_ways<EffectDef>(
        e, [](const std::string& t) { return R"({"effet":)" + t + R"(,"x":1,"type":"Image"})"; },
        [](const Sorte& s) { return std::get<sorte::Image>(s).effet; });
}

TEST(ThreeReaders, StylesOfTextLayers) {
  for (const char* st : styles)
    three_ways<Style>(
        st,
        [](const std::string& t) {
          return R"({"texte":"Bonjour","style":)" + t + R"(,"effet":{"kind":"image"},"type":"Texte"})";
        },
        [](const Sorte& s) { return std::get<sorte::Texte>(s).style; });
}

TEST(ThreeReaders, ReactionsInsideEffects) {
  const char* const reactions[] = {
      R"({"src":"bass","param":"p","amt":1})",
      R"({"param":"p","amt":-1,"src":"spec:+12","smooth":0.9,"floor":0.1,"x":null})",
      R"(["beat","p",1])",
      R"({"src":"bass","param":"p"})",
      R"({"src":"bass","param":"p","amt":null})",
      R"({"src":1,"param":"p","amt":1})",
      R"(["beat","p",1,0,0,0])",
  };
  for (const char* r : reactions)
    three_ways<FxReact>(
        r,
        [](const std::string& t) { return R"({"effet":{"react":[)" + t + R"(],"kind":"image"},"type":"Image"})"; },
        [](const Sorte& s) { return std::get<sorte::Image>(s).effet.react.at(0); });
}

}  // namespace
