/*
 * Builds picker cards from effect kinds and styles, and finds the glyph for an effect's icon. The
 * key prefixes keep the three sorts of card apart even when their ids are equal.
 */
#include "effects/cards.h"

#include "gui/icons.h"
#include "i18n/i18n.h"

namespace effects {

LibraryCard effect_card(const EffectKind& kind) {
  LibraryCard c;
  c.key = "fxe:" + std::string(kind.id);
  c.title = std::string(i18n::tr(kind.label));
  if (!kind.description.empty()) c.text = std::string(i18n::tr(kind.description));
  c.chain.push_back(new_effect(kind.id));
  c.category = std::string(kind.category);
  return c;
}

namespace {

LibraryCard card_of_style(std::string key, const project::StyleDef& style) {
  LibraryCard c;
  c.key = std::move(key);
  c.title = style.name;
  c.text = style_summary(style.effects);
  c.chain = style.effects;
  return c;
}

}  // namespace

LibraryCard style_card(const project::StyleDef& style) {
  LibraryCard c = card_of_style("fxs:" + style.id, style);
  // Only this path sets style_id; a template card leaves it empty, which tells the two apart
  // beyond the key.
  c.style_id = style.id;
  return c;
}

LibraryCard style_model_card(const project::StyleDef& style) { return card_of_style("fxm:" + style.id, style); }

char32_t icon_index(std::string_view id) {
  // The icon font's table, read once.
  static const gui::IconTable table = [] {
    // A failed load leaves an empty table for the rest of the run, since the static is initialized
    // once.
    auto t = gui::IconTable::load(gui::icon_font_dir() / "codepoints.txt");
    return t ? std::move(*t) : gui::IconTable{};
  }();
  const EffectKind* k = find_effect(id);
  // A known kind whose icon has no code point falls through to "sparkles" as well.
  if (k)
    if (const std::uint32_t cp = table.code(k->icon)) return static_cast<char32_t>(cp);
  // Every icon of the table is in the font (a test checks it).
  return static_cast<char32_t>(table.code("sparkles"));
}

}  // namespace effects
