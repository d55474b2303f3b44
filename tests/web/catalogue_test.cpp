// The parameter catalogue of every kind: its shape as a whole, the order of
// the joined lists, the lookup rules and bad kind ids.
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "web/catalogue.h"
#include "web/kinds.h"
#include "web/params.h"

namespace {

// The views point into the catalogue's own records, so they are good only while those records
// live. Their order is that of param_specs, which the order tests rely on.
std::vector<std::string_view> keys(std::string_view kind) {
  std::vector<std::string_view> out;
  for (const web::ParamSpec& p : web::param_specs(kind)) out.push_back(p.key);
  return out;
}

// Walks both KINDS tables plus one extra id, checks the fields of each record against one another,
// then pins totals for the whole catalogue. Adding or removing a kind or a parameter means
// changing the numbers at the end.
TEST(Catalogue, EveryKindHasItsListsAndEveryRecordIsSound) {
  std::size_t records = 0, kinds = 0;
  std::map<std::uint8_t, std::vector<std::string>> widgets;
  std::vector<std::string_view> all;
  for (const web::SceneKind& k : web::scenes::KINDS) all.push_back(k.id);
  for (const web::SceneKind& k : web::lot2::KINDS) all.push_back(k.id);
  // kind_info answers null for this id although it has parameters, so it is added by hand.
  all.push_back("galaxie");
  for (std::string_view kind : all) {
    SCOPED_TRACE(std::string(kind));
    const auto specs = web::param_specs(kind);
    EXPECT_FALSE(specs.empty());
    ++kinds;
    std::set<std::string_view> seen;
    for (const web::ParamSpec& p : specs) {
      SCOPED_TRACE(std::string(p.key));
      ++records;
      // insert().second is false when the key was already in the set, which is how a repeat within
      // one kind is caught.
      EXPECT_TRUE(seen.insert(p.key).second) << "key twice";
      EXPECT_FALSE(p.label.empty());
      EXPECT_TRUE(p.decimals == 0 || p.decimals == 2 || p.decimals == 3);
      EXPECT_LE(p.min, p.default_value);
      EXPECT_LE(p.default_value, p.max);
      EXPECT_LT(p.min, p.max);
      // A parameter with choices stores the index of the chosen one. With 6 choices the range must
      // be 0 to 5, with no decimals and a whole default, or a value could point between or past
      // the entries.
      if (!p.choices.empty()) {
        EXPECT_EQ(p.min, 0.0f);
        EXPECT_EQ(p.max, static_cast<float>(p.choices.size() - 1));
        EXPECT_EQ(p.decimals, 0u);
        EXPECT_EQ(p.default_value, std::round(p.default_value));
      }
      // Collects the non-zero widgets as "kind/key", so the comparison with the full map below
      // also fails when a widget turns up on a record where none is expected.
      if (p.widget != 0) widgets[p.widget].push_back(std::string(kind) + "/" + std::string(p.key));
    }
  }
  EXPECT_EQ(kinds, 75u);
  EXPECT_EQ(records, 431u);
  const std::map<std::uint8_t, std::vector<std::string>> want{
      {1, {"fibonacci/angle"}}, {2, {"rayons/centre"}}, {3, {"typo/texte"}}, {4, {"nuage/image"}}};
  EXPECT_EQ(widgets, want);
  // The lists of the catalogue name each kind once, and only kinds.
  std::set<std::string_view> listed;
  for (const web::catalogue::KindParams& k : web::catalogue::lists()) {
    EXPECT_TRUE(listed.insert(k.kind).second) << k.kind;
    EXPECT_TRUE(web::kind_info(k.kind) || k.kind == "galaxie") << k.kind;
  }
  // Repeats and unknown names were refused in the loop, so a kind left out of the lists shows here
  // as a total below the 75 walked above.
  EXPECT_EQ(listed.size(), 75u);
}

TEST(Catalogue, OwnListThenSecondList) {
  // Vector equality pins the order as well as the content, so moving a key within a list fails
  // here too.
  EXPECT_EQ(keys("mur"), (std::vector<std::string_view>{"grille", "profondeur", "ondulation", "onde", "forme", "origine"}));
  EXPECT_EQ(keys("galaxie"),
            (std::vector<std::string_view>{"bras", "n", "torsion", "taille", "bulbe", "poussiere", "collision"}));
  EXPECT_EQ(keys("tunnel"),
            (std::vector<std::string_view>{"forme", "n", "epaisseur", "torsion", "virages", "acceleration", "diametre"}));
  EXPECT_EQ(keys("esp-rubans"),
            (std::vector<std::string_view>{"avance", "virages", "lumiere", "epaisseur", "densite", "eclats"}));
}

TEST(Catalogue, RecordsAsTranscribed) {
  struct Row {
    const char* kind;
    const char* key;
    const char* label;
    std::size_t choices;
    std::uint32_t decimals;
    // These are compared exactly, without a tolerance, so each literal has to give the same float
    // as the catalogue's own value.
    float min, max, def;
    bool rebuild;
  };
  const Row rows[] = {
      {"tunnel", "forme", "Forme des anneaux", 6, 0, 0, 5, 2, true},
      {"tunnel", "epaisseur", "Épaisseur", 0, 3, 0.01f, 0.15f, 0.03f, true},
      {"averse", "vent", "Vent", 0, 2, -1, 1, 0, false},
      {"cretes", "inclinaison", "Inclinaison", 0, 2, -0.5f, 0.8f, 0, false},
      {"meteores", "direction", "Direction", 6, 0, 0, 5, 0, false},
      {"fibonacci", "angle", "Angle (degrés)", 0, 2, 120, 150, 137.5f, false},
      {"nuage", "image", "Image", 0, 2, 0, 1, 0, true},
      {"trou-noir", "inclinaison", "Inclinaison du disque", 0, 2, 0, 1.5f, 0.38f, false},
      {"lasers", "vitesse", "Vitesse", 0, 2, 0.2f, 3, 1, false},
      {"prairie", "n", "Densité d'herbe", 0, 0, 1000, 15000, 6000, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.kind) + "/" + r.key);
    const web::ParamSpec* p = web::param_spec(r.kind, r.key);
    // The record is dereferenced below, so a missing one must end the test here; the rows after it
    // are then not checked.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->label, r.label);
    EXPECT_EQ(p->choices.size(), r.choices);
    EXPECT_EQ(p->decimals, r.decimals);
    EXPECT_EQ(p->min, r.min);
    EXPECT_EQ(p->max, r.max);
    EXPECT_EQ(p->default_value, r.def);
    EXPECT_EQ(p->rebuild, r.rebuild);
  }
  // Needs no null check: the first row of the table already asserted that this record exists. Its
  // choices run from index 0, "Triangle", to index 5, "Cœur".
  const web::ParamSpec* forme = web::param_spec("tunnel", "forme");
  EXPECT_EQ(forme->choices.front(), "Triangle");
  EXPECT_EQ(forme->choices.back(), "Cœur");
}

// Three steps in order: the stored value, else the default of the record (1 for this key), else 0
// when the kind has no such record.
TEST(Catalogue, ParamReadsStoredValueThenDefaultThenZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(web::param({{"vitesse", 2.5f}}, "lasers", "vitesse"), 2.5f);
  EXPECT_EQ(web::param({}, "lasers", "vitesse"), 1.0f);
  EXPECT_EQ(web::param({}, "lasers", "inconnu"), 0.0f);
  // Stored values come back as stored: outside the range, not finite, huge.
  for (const float v : {40.0f, -3.0f, inf, -inf, 1e30f, -1e30f})
    EXPECT_EQ(web::param({{"vitesse", v}}, "lasers", "vitesse"), v) << v;
  // NaN differs from itself, so EXPECT_EQ could not confirm it and it is left out of the loop
  // above.
  EXPECT_TRUE(std::isnan(web::param({{"vitesse", nan}}, "lasers", "vitesse")));
  // The stored value is found before any record is looked for, so even a key unknown to the kind
  // gives its 7 back.
  EXPECT_EQ(web::param({{"inconnu", 7.0f}}, "lasers", "inconnu"), 7.0f);
}

TEST(Catalogue, BadKindIdsHaveNoKindAndNoParameters) {
  const std::string huge(100000, 'a');
  // Near misses of real ids: a capital, an underscore for the hyphen, a trailing space. The last
  // one is built with its length, 9, because a plain literal would stop at the zero byte and
  // become the valid "galaxie".
  for (const std::string& id : {huge, std::string("Relief"), std::string(""), std::string("../x"),
                                std::string("tr\xC3\xA9sor"), std::string("trou_noir"), std::string("averse "),
                                std::string("galaxie\0x", 9)}) {
    EXPECT_EQ(web::kind_info(id), nullptr);
    EXPECT_TRUE(web::param_specs(id).empty());
    EXPECT_EQ(web::param({}, id, "n"), 0.0f);
  }
  EXPECT_EQ(web::kind_info("galaxie"), nullptr);
  // The cache hands back the list it built the first time.
  EXPECT_EQ(web::param_specs("xyz").data(), web::param_specs("xyz").data());
  // This list has entries, so equal pointers mean shared storage and not merely two null pointers.
  EXPECT_EQ(web::param_specs("mur").data(), web::param_specs("mur").data());
}

// Each thread writes only its own slot of a vector sized beforehand, so the results need no lock;
// they are read after all the joins.
TEST(Catalogue, ConcurrentFirstLookupsShareOneList) {
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::vector<const web::ParamSpec*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      // The counter works as a starting gate: no thread goes on before all 8 have arrived, which
      // brings the lookups close together in time.
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      seen[i] = web::param_specs("verre").data();
    });
  for (std::thread& t : threads) t.join();
  for (const web::ParamSpec* p : seen) EXPECT_EQ(p, seen[0]);
  // Without this, eight null pointers would pass the comparison above.
  EXPECT_NE(seen[0], nullptr);
}

// Having a special widget is not enough: "typo" has one on "texte" and still gives no path. An
// unknown kind gives an empty list, not an error.
TEST(Catalogue, PathParametersAreTheImageRecords) {
  EXPECT_EQ(web::path_params("nuage"), std::vector<std::string>{"image"});
  EXPECT_TRUE(web::path_params("typo").empty());
  EXPECT_TRUE(web::path_params("xyz").empty());
}

}  // namespace
