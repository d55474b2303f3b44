#pragma once
// The one picture of a style and of an effect that every panel shows: the
// style card (160 x 90: the icons of its first effects, its name, a number
// badge, the selected look), an effect kind's icon (its picture from the
// assets, else its glyph of the icon font) and the icons standing for a
// whole style (its first three enabled effects of known kinds, and how many
// others follow).
//
//   ui::styles::EffectIcons ic = ui::styles::effect_icons(ui, state, style.effects);
//   gui::Response r = ui::styles::style_card(ui, style.id, style.name, ic.icons, ic.further, 1, selected);
//   ui::styles::EffectIcon one = ui::styles::effect_icon(ui, state, "zoom");
//   ui::styles::draw_icon(painter, one, square, tint, 20.0f);
//
// Each caller draws its own strip of controls under the card; the card
// itself changes no data.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/painter.h"
#include "gui/ui.h"
#include "project/style.h"
#include "thumbs/cards.h"
#include "ui/state/ui_state.h"

namespace ui::styles {

inline constexpr float kCardWidth = 160.0f;
inline constexpr float kCardHeight = 90.0f;

struct EffectIcon {
  enum class Kind : std::uint8_t { Texture, Glyph };
  Kind kind = Kind::Glyph;
  gui::TextureRef texture;  // Texture: the kind's picture
  std::string glyph;        // Glyph: one character of the icon font (UTF-8)
  bool operator==(const EffectIcon& o) const {
    return kind == o.kind && texture.gl == o.texture.gl && glyph == o.glyph;
  }
};

struct EffectIcons {
  std::vector<EffectIcon> icons;  // at most 3, in chain order
  unsigned further = 0;           // the other counted effects
};

// The key of a kind's icon in UiState::texture_cache ("icone:" + kind).
std::string icon_key(std::string_view kind);

// The icon of an effect kind. The first call for a kind of the effect table
// reads "icons/effets/<kind>.png" under the assets folder, through the
// picture decoder, into a premultiplied texture named by the key; a failed
// read is remembered too, so a kind's file is tried once a run. Any other
// text (a project file can hold "../x") answers the default glyph without
// touching the disk.
EffectIcon effect_icon(gui::Ui& ui, UiState& state, std::string_view kind);
// The same over a given map and icon folder (the one above passes the
// interface's map and the assets' "icons/effets").
EffectIcon effect_icon_in(gui::Ui& ui, thumbs::TextureMap& cache, const std::filesystem::path& folder,
                          std::string_view kind);

// The icons of the first three enabled effects of known kinds, and the
// count of the others (disabled and unknown ones are not counted).
EffectIcons effect_icons(gui::Ui& ui, UiState& state, std::span<const project::EffectDef> effects);

// An icon over a square: a picture stretched over it and tinted, or the
// glyph in the proportional font at `glyph_size`, centred `glyph_drop`
// points below the square's centre, in the tint.
void draw_icon(gui::Painter& p, const EffectIcon& icon, gui::Rect square, gui::Colour tint, float glyph_size,
               float glyph_drop);

// A style card taking the next 160 x 90 points (identity ("carte_style",
// id)); senses hover, clicks and drags.
gui::Response style_card(gui::Ui& ui, std::string_view id, std::string_view name, std::span<const EffectIcon> icons,
                         unsigned further, std::optional<unsigned> badge, bool selected);
// The same over a given rectangle (the caller laid it out).
gui::Response style_card_at(gui::Ui& ui, gui::Rect r, std::string_view id, std::string_view name,
                            std::span<const EffectIcon> icons, unsigned further, std::optional<unsigned> badge,
                            bool selected);

// A badge number written with at least two digits ("01", "12", "123").
std::string badge_text(unsigned n);

}  // namespace ui::styles
