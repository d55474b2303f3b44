// The effect table's rows, the look-ups, the pickers' order, style summaries
// and the cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "effects/cards.h"
#include "effects/table.h"
#include "gui/icons.h"
#include "i18n/i18n.h"

namespace {

using effects::EffectKind;
using effects::KindClass;
using effects::KINDS;

// Restores the interface language at the end of a test.
struct Language {
  // Member initialisers run before the constructor's body, so this reads the language in force
  // before the body changes it.
  std::uint8_t before = i18n::LANGUE.load();
  explicit Language(std::uint8_t l) { i18n::LANGUE = l; }
  // Two of these may be alive at once, as in the style summary test: they are destroyed in reverse
  // order, so the inner one puts back the outer one's language and the outer one the original.
  ~Language() { i18n::LANGUE = before; }
};

TEST(EffectTable, RowsAreWellFormed) {
  EXPECT_EQ(KINDS.size(), 117u);
  std::map<KindClass, int> classes;
  std::set<std::string_view> ids;
  std::set<std::uint32_t> shader_kinds;
  int temporal = 0;
  for (const EffectKind& k : KINDS) {
    SCOPED_TRACE(std::string(k.id));
    ++classes[k.klass];
    EXPECT_TRUE(ids.insert(k.id).second) << "ids are unique";
    EXPECT_TRUE(shader_kinds.insert(k.shader_kind).second) << "shader kinds are unique";
    // The class is stored in the row and also looked up from the shader kind; both must agree,
    // whichever of the two a caller uses.
    EXPECT_EQ(effects::class_of(k.shader_kind), k.klass);
    if (effects::reads_history(k.shader_kind)) ++temporal;
    EXPECT_FALSE(k.id.empty());
    EXPECT_TRUE(std::all_of(k.id.begin(), k.id.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_' || (c >= '0' && c <= '9'); }));
    EXPECT_FALSE(k.label.empty());
    EXPECT_FALSE(k.icon.empty());
    EXPECT_GE(k.shader_kind, 1u);
    // The numbers go up to 136 for 117 rows, so there are gaps: a shader kind is not a row index.
    EXPECT_LE(k.shader_kind, 136u);
    EXPECT_GE(k.params.size(), 1u);
    EXPECT_LE(k.params.size(), effects::kMaxParams);
    std::set<std::string_view> names;
    for (const effects::ParamDef& p : k.params) {
      SCOPED_TRACE(std::string(p.name));
      EXPECT_TRUE(names.insert(p.name).second) << "parameter names are unique in a row";
      EXPECT_LE(p.min, p.max);
      EXPECT_GE(p.def, p.min);
      EXPECT_LE(p.def, p.max);
      EXPECT_LE(p.decimals, 3);
      if (!p.choices.empty()) {
        EXPECT_EQ(p.min, 0.0f);
        // A choice is stored as its index, so the range runs from 0 to the last one: six choices
        // give 0 to 5, in whole steps.
        EXPECT_EQ(p.max, static_cast<float>(p.choices.size() - 1));
        EXPECT_EQ(p.decimals, 0);
        EXPECT_EQ(p.def, std::floor(p.def));
        EXPECT_FALSE(p.colour);
      }
      if (p.colour) {
        EXPECT_EQ(p.min, 0.0f);
        // 0xFFFFFF, the largest 24-bit colour, which a float still holds exactly.
        EXPECT_EQ(p.max, 16777215.0f);
        EXPECT_EQ(p.decimals, 0);
      }
      if (p.decimals == 0) {
        EXPECT_EQ(p.def, std::floor(p.def));
      }
    }
    if (k.reaction) {
      // names still holds this row's parameters here, so the check has to stay inside the loop
      // over the kinds.
      EXPECT_TRUE(names.count(k.reaction->param)) << "the default reaction drives a parameter of its row";
      EXPECT_TRUE(std::set<std::string_view>({"bass", "mid", "high", "beat"}).count(k.reaction->src));
      // The amount may be negative (hexagones has -6) but not 0, which would make a reaction
      // without effect.
      EXPECT_NE(k.reaction->amt, 0.0f);
    }
    // The image kind is exempt: it has neither category nor description, and the library list
    // leaves it out.
    if (k.id != "image") {
      EXPECT_TRUE(std::set<std::string_view>({"Couleur", "Espace", "Glitch", "Mouvement", "Temps", "Texture", "Habillage"})
                      .count(k.category));
      EXPECT_FALSE(k.description.empty());
    }
  }
  // The four class counts add up to the 117 rows: 32 + 13 + 18 + 54. A new row changes one of them
  // and the total above.
  EXPECT_EQ(classes[KindClass::Warp], 32);
  EXPECT_EQ(classes[KindClass::Sampling], 13);
  EXPECT_EQ(classes[KindClass::Heavy], 18);
  EXPECT_EQ(classes[KindClass::Plain], 54);
  EXPECT_EQ(temporal, 9) << "every kind that reads history is in the table";
  // The other direction of the count above: each kind listed as reading history must also have a
  // row.
  for (std::uint32_t k : effects::kTemporalKinds) EXPECT_TRUE(shader_kinds.count(k)) << k;
}

TEST(EffectTable, SampleRowsAsTheLibraryShowsThem) {
  // A few rows checked field by field, one of each parameter form.
  const EffectKind* k = effects::find_effect("kaleidoscope");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->label, "Kaléidoscope");
  EXPECT_EQ(k->shader_kind, 1u);
  EXPECT_EQ(k->klass, KindClass::Warp);
  EXPECT_EQ(k->category, "Espace");
  EXPECT_EQ(k->icon, "flower");
  ASSERT_EQ(k->params.size(), 4u);
  EXPECT_EQ(k->params[2].name, "vitesse");
  EXPECT_EQ(k->params[2].min, -1.0f);
  EXPECT_EQ(k->params[2].def, 0.03f);
  EXPECT_EQ(k->params[2].decimals, 2);

  const EffectKind* eq = effects::find_effect("egaliseur");
  ASSERT_TRUE(eq);
  EXPECT_EQ(eq->shader_kind, 97u);
  ASSERT_EQ(eq->params.size(), 5u);
  EXPECT_EQ(eq->params[1].choices.size(), 6u);
  EXPECT_EQ(eq->params[1].choices[5], "En cercle");
  EXPECT_TRUE(eq->params[4].colour);
  EXPECT_EQ(eq->params[4].def, static_cast<float>(0xD4FF3A));

  const EffectKind* img = effects::find_effect("image");
  ASSERT_TRUE(img);
  // Compares addresses: find_effect returns a pointer into KINDS, not a copy, and the image kind
  // is the last row.
  EXPECT_EQ(&KINDS.back(), img);
  EXPECT_EQ(img->params.size(), 8u);
  EXPECT_EQ(img->params[7].name, "animation");

  // The palettes of `tramage` are named by what they show; indices stay.
  const EffectKind* tr = effects::find_effect("tramage");
  ASSERT_TRUE(tr);
  const auto& palette = tr->params[2].choices;
  ASSERT_EQ(palette.size(), 3u);
  EXPECT_EQ(palette[0], "Noir et blanc");
  EXPECT_EQ(palette[1], "Vert rétro (4 tons)");
  EXPECT_EQ(palette[2], "PC rétro (4 couleurs)");
}

TEST(EffectTable, LookUps) {
  // The look-up takes the whole id exactly: no folding of case, no trimming of spaces, no match on
  // a prefix.
  for (const char* unknown : {"", "Zoom", "zoom ", " zoom", "zoo", "inconnu"}) {
    EXPECT_EQ(effects::find_effect(unknown), nullptr) << '"' << unknown << '"';
    EXPECT_FALSE(effects::is_heavy(unknown)) << unknown;
  }
  // Ties zoom to the fourth row; the order of the table also decides between equal labels in the
  // library list.
  EXPECT_EQ(effects::find_effect("zoom"), &KINDS[3]);
  EXPECT_TRUE(effects::is_heavy("neon"));
  EXPECT_FALSE(effects::is_heavy("inversion"));
  int heavy = 0;
  for (const EffectKind& k : KINDS) heavy += effects::is_heavy(k.id);
  EXPECT_EQ(heavy, 18);
}

TEST(EffectTable, NewEffects) {
  struct Row {
    const char* kind;
    const char* src;  // null: no reaction
    const char* param;
    float amt;
  };
  // The reaction comes from the kind's row. An unknown or empty kind still gives an enabled effect
  // that keeps the name it was given, but without a reaction.
  const Row rows[] = {
      {"zoom", "bass", "zoom", 0.12f},
      {"kaleidoscope", nullptr, nullptr, 0.0f},
      {"hexagones", "bass", "taille", -6.0f},
      {"flash", "beat", "intensite", 0.6f},
      {"inconnu", nullptr, nullptr, 0.0f},
      {"", nullptr, nullptr, 0.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    const project::EffectDef fx = effects::new_effect(r.kind);
    EXPECT_EQ(fx.kind, r.kind);
    EXPECT_TRUE(fx.enabled);
    EXPECT_FALSE(fx.id);
    EXPECT_FALSE(fx.image);
    EXPECT_TRUE(fx.params.empty());
    if (!r.src) {
      EXPECT_TRUE(fx.react.empty());
      continue;
    }
    ASSERT_EQ(fx.react.size(), 1u);
    EXPECT_EQ(fx.react[0].src, r.src);
    EXPECT_EQ(fx.react[0].param, r.param);
    EXPECT_EQ(fx.react[0].amt, r.amt);
    // The same start values for each kind with a reaction: smooth 0.5 and floor 0 are not in the
    // rows above.
    EXPECT_EQ(fx.react[0].smooth, 0.5f);
    EXPECT_EQ(fx.react[0].floor, 0.0f);
  }
}

std::vector<std::string_view> labels(const std::vector<const EffectKind*>& rows) {
  std::vector<std::string_view> out;
  for (const EffectKind* k : rows) out.push_back(k->label);
  return out;
}

// Every text the table gives the interface (labels, parameter and choice
// labels, categories, card texts) has its own entry in each other language:
// a missing one falls back to French in the middle of English, German,
// Italian or Spanish screens. The look-up hands back the French text itself
// (the same characters) only when it has no entry of that language.
TEST(EffectTable, EveryTextIsTranslated) {
  const auto& tables = i18n::detail::tables();
  // A set, so a text shared by several rows, such as a category, is listed once per language.
  std::set<std::string> missing;
  auto check = [&](std::string_view fr) {
    // Empty texts have nothing to translate; the image kind has an empty category.
    if (fr.empty()) return;
    for (std::uint8_t l : {i18n::EN, i18n::DE, i18n::IT, i18n::ES})
      if (tables.lookup(fr, l).data() == fr.data()) missing.insert(std::string(i18n::language_code(l)) + ": " + std::string(fr));
  };
  for (const EffectKind& k : KINDS) {
    check(k.label);
    check(k.category);
    check(k.description);
    for (const effects::ParamDef& p : k.params) {
      check(p.label);
      for (std::string_view c : p.choices) check(c);
    }
  }
  // The message is only built when the check fails, so begin() is not dereferenced on an empty
  // set.
  EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first: " << *missing.begin();
}

TEST(EffectLibrary, SortedByFoldedFrenchLabel) {
  Language fr(i18n::FR);
  const auto rows = effects::library_list();
  // The 117 rows without the image kind.
  ASSERT_EQ(rows.size(), 116u);
  for (const EffectKind* k : rows) EXPECT_NE(k->id, "image");
  const auto l = labels(rows);
  // Case is ignored: "Arc-en-ciel" comes before "ASCII", whereas by plain character codes the
  // capital S would put "ASCII" first.
  EXPECT_EQ(std::vector<std::string_view>(l.begin(), l.begin() + 6),
            (std::vector<std::string_view>{"Aberration chromatique", "Anneau audio", "Aquarelle", "Arc-en-ciel", "ASCII",
                                           "Balancier"}));
  EXPECT_EQ(std::vector<std::string_view>(l.end() - 4, l.end()),
            (std::vector<std::string_view>{"Vitrail", "VU-mètres", "Zoom", "Zoom pulsé"}));
  // "Écho" sorts among the E.
  const auto echo = std::find(l.begin(), l.end(), "Écho") - l.begin();
  // The names do not match the labels: ecran is the place of "Échange de canaux", and dessin that
  // of "Délavé". Folded, the order is delave, echange, echo, ecran, fantome; by raw bytes "É"
  // would sort behind "Zoom".
  const auto ecran = std::find(l.begin(), l.end(), "Échange de canaux") - l.begin();
  const auto ecran_crt = std::find(l.begin(), l.end(), "Écran CRT") - l.begin();
  const auto dessin = std::find(l.begin(), l.end(), "Délavé") - l.begin();
  const auto fantome = std::find(l.begin(), l.end(), "Fantôme RVB") - l.begin();
  EXPECT_LT(dessin, ecran);
  EXPECT_LT(ecran, echo);
  EXPECT_LT(echo, ecran_crt);
  EXPECT_LT(ecran_crt, fantome);
}

TEST(EffectLibrary, ResortedUnderAnotherLanguageAndStableOnEqualKeys) {
  // A made-up language: "Zoom", "Noir" and "Grain" all read "Aa"; "Vitrail"
  // reads "ÂB"; every other label reads as its French text behind "z".
  std::vector<std::string> backing;
  // The views returned below point into these strings. Growing the vector would move them and
  // leave earlier views dangling, so the room is reserved up front; one call for each of the 116
  // labels stays within 200.
  backing.reserve(200);
  const auto translate = [&](std::string_view fr) -> std::string_view {
    if (fr == "Zoom" || fr == "Noir" || fr == "Grain") return "Aa";
    if (fr == "Vitrail") return "ÂB";
    backing.push_back("z" + std::string(fr));
    return backing.back();
  };
  // The translation only serves as sort key: the rows still carry their French labels, which is
  // what labels() reads.
  const auto l = labels(effects::library_list_with(translate));
  ASSERT_EQ(l.size(), 116u);
  // Equal keys keep table order: zoom (row 4), grain (17), noir (18).
  EXPECT_EQ(std::vector<std::string_view>(l.begin(), l.begin() + 4),
            (std::vector<std::string_view>{"Zoom", "Grain", "Noir", "Vitrail"}));
  // Folded, "ÂB" is "ab": behind the three "aa" and ahead of the labels that start with "z", which
  // keep their French order among themselves.
  EXPECT_EQ(l[4], "Aberration chromatique");
  EXPECT_EQ(l.back(), "Zoom pulsé");
}

TEST(StyleSummary, LabelsOfEnabledKnownEffectsOrEmpty) {
  Language fr(i18n::FR);
  using project::EffectDef;
  EffectDef zoom = effects::new_effect("zoom");
  EffectDef noir = effects::new_effect("noir");
  noir.enabled = false;
  EffectDef glitch = effects::new_effect("glitch");
  EffectDef unknown = effects::new_effect("inconnu");
  EXPECT_EQ(effects::style_summary({}), "vide");
  EXPECT_EQ(effects::style_summary(std::vector<EffectDef>{noir}), "vide");
  EXPECT_EQ(effects::style_summary(std::vector<EffectDef>{unknown, unknown}), "vide");
  // The disabled and the unknown effect are skipped without leaving a separator behind.
  EXPECT_EQ(effects::style_summary(std::vector<EffectDef>{zoom, noir, unknown, glitch}), "Zoom · Glitch");
  // Declared while the French one is still alive; the summary follows the language in force at the
  // call.
  Language en(i18n::EN);
  EXPECT_EQ(effects::style_summary({}), "empty");
  EXPECT_EQ(std::string(i18n::tr("vide")), "empty");
}

TEST(EffectCards, EffectAndStyleCards) {
  Language fr(i18n::FR);
  const effects::LibraryCard zoom = effects::effect_card(*effects::find_effect("zoom"));
  // The prefix tells the sorts of card apart: fxe for an effect, fxs for a style, fxm for a style
  // model. A style and a model made from the same id thus have different keys.
  EXPECT_EQ(zoom.key, "fxe:zoom");
  EXPECT_EQ(zoom.title, "Zoom");
  EXPECT_EQ(zoom.text, "Agrandit ou réduit l'image depuis le centre.");
  EXPECT_EQ(zoom.category, "Espace");
  EXPECT_FALSE(zoom.style_id);
  ASSERT_EQ(zoom.chain.size(), 1u);
  // The card carries the effect as new_effect makes it, default reaction included.
  EXPECT_EQ(zoom.chain[0], effects::new_effect("zoom"));
  ASSERT_EQ(zoom.chain[0].react.size(), 1u);
  EXPECT_EQ(zoom.chain[0].react[0].amt, 0.12f);

  const effects::LibraryCard image = effects::effect_card(*effects::find_effect("image"));
  EXPECT_EQ(image.key, "fxe:image");
  EXPECT_TRUE(image.category.empty());
  EXPECT_TRUE(image.text.empty());

  project::StyleDef style;
  style.id = "st4";
  style.name = "Nuit";
  style.effects = {effects::new_effect("noir"), effects::new_effect("zoom")};
  for (auto& fx : style.effects) fx.enabled = false;
  style.effects[1].id = "e2";
  const effects::LibraryCard own = effects::style_card(style);
  EXPECT_EQ(own.key, "fxs:st4");
  EXPECT_EQ(own.title, "Nuit");
  // The text names enabled effects only, so it reads "vide" here although the chain holds two.
  EXPECT_EQ(own.text, "vide");
  EXPECT_EQ(own.chain, style.effects) << "disabled effects are kept, in order";
  EXPECT_EQ(own.style_id, std::optional<std::string>("st4"));
  EXPECT_TRUE(own.category.empty());

  // Now noir alone is enabled: the text names just that one, while the chain still holds both.
  style.effects[0].enabled = true;
  const effects::LibraryCard model = effects::style_model_card(style);
  EXPECT_EQ(model.key, "fxm:st4");
  // Only the card of a style carries the style's id; a model's card leaves it empty, although both
  // are built from the same StyleDef.
  EXPECT_FALSE(model.style_id);
  EXPECT_EQ(model.title, "Nuit");
  EXPECT_EQ(model.text, "Noir");
  EXPECT_EQ(model.chain, style.effects);
}

TEST(EffectCards, IconsComeFromTheIconFont) {
  auto table = gui::IconTable::load(gui::icon_font_dir() / "codepoints.txt");
  ASSERT_TRUE(table.ok()) << table.error();
  const std::uint32_t sparkles = table->code("sparkles");
  // The fallback for unknown kinds; checked first, so the comparisons further down are made
  // against a real code.
  ASSERT_NE(sparkles, 0u);
  for (const EffectKind& k : KINDS) {
    const std::uint32_t cp = table->code(k.icon);
    ASSERT_NE(cp, 0u) << k.id << ": " << k.icon;
    EXPECT_EQ(static_cast<std::uint32_t>(effects::icon_index(k.id)), cp) << k.id;
  }
  EXPECT_EQ(static_cast<std::uint32_t>(effects::icon_index("inconnu")), sparkles);
  EXPECT_EQ(static_cast<std::uint32_t>(effects::icon_index("")), sparkles);
  EXPECT_EQ(static_cast<std::uint32_t>(effects::icon_index("zoom")), table->code("zoom-in"));
  // Rules out that zoom's icon is merely the fallback.
  EXPECT_NE(static_cast<std::uint32_t>(effects::icon_index("zoom")), sparkles);
  // The interface bakes only the icons it lists: every kind's icon is among them.
  const auto used = gui::used_icons();
  for (const EffectKind& k : KINDS)
    EXPECT_NE(std::find(used.begin(), used.end(), k.icon), used.end()) << k.id << ": " << k.icon << " is not baked";
}

}  // namespace
