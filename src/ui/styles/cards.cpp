/*
 * Finds the icons of effects and paints the cards that stand for styles. effect_icons filters a
 * style's effects and asks effect_icon for each one it shows; that goes through the texture map
 * kept in UiState, so the disk is read only for a kind with no entry yet. The card functions
 * receive the finished icons and only sense and paint, leaving the caller to act on the returned
 * response.
 */
#include "ui/styles/cards.h"

#include <cmath>

#include <fmt/format.h>

#include "chemins/chemins.h"
#include "effects/cards.h"
#include "effects/table.h"
#include "gfx/image.h"
#include "gui/icons.h"
#include "i18n/i18n.h"
#include "ui/elements/look.h"

namespace ui::styles {

namespace el = ui::elements;

namespace {

std::string glyph_of(std::string_view kind) { return gui::icon_text(static_cast<std::uint32_t>(effects::icon_index(kind))); }

EffectIcon glyph_icon(std::string_view kind) { return EffectIcon{EffectIcon::Kind::Glyph, {}, glyph_of(kind)}; }

}  // namespace

std::string icon_key(std::string_view kind) { return fmt::format("icone:{}", kind); }

std::string badge_text(unsigned n) { return fmt::format("{:02}", n); }

// The map holds three answers: no entry means the kind was not tried, an empty entry means the
// glyph is to be used, and a filled one holds the picture's texture.
EffectIcon effect_icon_in(gui::Ui& ui, thumbs::TextureMap& cache, const std::filesystem::path& folder,
                          std::string_view kind) {
  const std::string key = icon_key(kind);
  if (auto it = cache.find(key); it != cache.end()) {
    if (it->second && *it->second) return EffectIcon{EffectIcon::Kind::Texture, *it->second, {}};
    return glyph_icon(kind);
  }
  // Only a kind of the table names a file: any other text stays off the disk.
  std::optional<gui::TextureRef> made;
  if (effects::find_effect(kind)) {
    if (auto img = gfx::read_image(folder / fmt::format("{}.png", kind))) {
      thumbs::premultiply(*img);
      // An upload that yields no texture leaves `made` empty and is remembered like a failed read.
      const gui::TextureRef t = ui.textures().put(key, *img);
      if (t) made = t;
    }
  }
  // Stored on failure and for unknown kinds too; without this entry each frame would repeat the
  // attempt.
  cache[key] = made;
  if (made) return EffectIcon{EffectIcon::Kind::Texture, *made, {}};
  return glyph_icon(kind);
}

EffectIcon effect_icon(gui::Ui& ui, UiState& state, std::string_view kind) {
  // The folder is asked for only when the kind's answer is not known yet.
  const std::string key = icon_key(kind);
  // With an entry present the lookup returns before it uses the folder, so an empty path is
  // enough.
  if (state.texture_cache.count(key))
    return effect_icon_in(ui, state.texture_cache, std::filesystem::path(), kind);
  return effect_icon_in(ui, state.texture_cache, chemins::assets_dir() / "icons" / "effets", kind);
}

EffectIcons effect_icons(gui::Ui& ui, UiState& state, std::span<const project::EffectDef> effects) {
  EffectIcons out;
  unsigned kept = 0;
  for (const project::EffectDef& fx : effects) {
    if (!fx.enabled || !effects::find_effect(fx.kind)) continue;
    // The count goes on past the three icons kept: five enabled effects of known kinds give three
    // icons and a `further` of 2.
    if (++kept <= 3) out.icons.push_back(effect_icon(ui, state, fx.kind));
  }
  out.further = kept > 3 ? kept - 3 : 0;
  return out;
}

void draw_icon(gui::Painter& p, const EffectIcon& icon, gui::Rect square, gui::Colour tint, float glyph_size,
               float glyph_drop) {
  if (icon.kind == EffectIcon::Kind::Texture && icon.texture) {
    p.image(icon.texture, square, {0, 0}, {1, 1}, tint);
    return;
  }
  p.text_centred({square.cx(), square.cy() + glyph_drop}, icon.glyph, gui::TextStyle{gui::Family::Ui, glyph_size, tint});
}

gui::Response style_card_at(gui::Ui& ui, gui::Rect r, std::string_view id, std::string_view name,
                            std::span<const EffectIcon> icons, unsigned further, std::optional<unsigned> badge,
                            bool selected) {
  // Sensing comes before the visibility test, so a card scrolled out of sight still returns its
  // response. The identity rests on `id` alone, so cards shown together need different ids.
  const gui::Response resp = ui.interact(r, gui::Id::of("carte_style", id), gui::Sense::ClickAndDrag);
  if (!ui.rect_visible(r)) return resp;  // hidden by a scroll area: nothing to paint
  gui::Painter p = ui.painter();
  p.rect_filled(r, gui::Colour(0, 0, 0), gui::Rounding::top(6.0f));
  if (selected) p.rect_filled(r, gui::Colour::from_straight(255, 154, 31, 20), gui::Rounding::top(6.0f));
  const gui::Colour tint = selected ? el::kAccent : el::kText;

  const float row_y = r.y0 + 36.0f;
  if (icons.empty()) {
    p.text_centred({r.cx(), row_y}, i18n::tr("sortie brute"), gui::TextStyle{gui::Family::Mono, 10.0f, el::kHint});
  } else {
    const gui::TextStyle count_style{gui::Family::Mono, 10.5f, el::kHint};
    const std::string count = further > 0 ? fmt::format("+{}", further) : std::string();
    const float count_w = further > 0 ? ui.text_size(count_style, count).x : 0.0f;
    const float n = static_cast<float>(icons.size());
    // Icons are 26 wide with 18 between them for the plus sign. Three icons take 78 + 36 = 114
    // points, and a "+2" adds 8 plus its own width; the whole group is then centred on the card.
    const float width = 26.0f * n + 18.0f * (n - 1.0f) + (further > 0 ? 8.0f + count_w : 0.0f);
    float x = r.cx() - width * 0.5f;
    for (std::size_t i = 0; i < icons.size(); ++i) {
      if (i > 0) {
        p.text_centred({x + 9.0f, row_y}, "+", gui::TextStyle{gui::Family::Ui, 13.0f, el::kHint});
        x += 18.0f;
      }
      draw_icon(p, icons[i], gui::Rect{x, row_y - 13.0f, x + 26.0f, row_y + 13.0f}, tint, 20.0f, 2.4f);
      // After the last icon, x stands at its right edge, from which the count below is placed.
      x += 26.0f;
    }
    if (further > 0) {
      const gui::Vec2 s = ui.text_size(count_style, count);
      p.text({x + 8.0f, row_y - s.y * 0.5f}, count, count_style);
    }
  }

  if (badge) {
    const gui::Rect b{r.x0 + 6.0f, r.y0 + 6.0f, r.x0 + 28.0f, r.y0 + 22.0f};
    p.rect_filled(b, selected ? el::kAccent : el::kShade190, gui::Rounding::all(4.0f));
    p.text_centred({b.cx(), b.cy()}, badge_text(*badge),
                   gui::TextStyle{gui::Family::Mono, 10.0f, selected ? el::kInk : el::kHint});
  }

  if (!name.empty()) {
    // The width limit is 160 - 18 = 142, a margin of 9 on each side. It comes from kCardWidth and
    // not from the rectangle, so a given rectangle should have the card's width.
    const gui::TextRun run{gui::TextStyle{gui::Family::Ui, 12.5f, el::kText}, 0.0f, kCardWidth - 18.0f};
    // Measured on a fixed sample rather than on the name, so names sit at the same height whatever
    // letters they contain.
    const gui::Vec2 s = ui.text_size(run.style, "Ag");
    p.text({r.x0 + 9.0f, r.y1 - 24.0f - s.y * 0.5f}, name, run);
  }
  return resp;
}

gui::Response style_card(gui::Ui& ui, std::string_view id, std::string_view name, std::span<const EffectIcon> icons,
                         unsigned further, std::optional<unsigned> badge, bool selected) {
  const gui::Rect r = ui.allocate({kCardWidth, kCardHeight});
  return style_card_at(ui, r, id, name, icons, further, badge, selected);
}

}  // namespace ui::styles
