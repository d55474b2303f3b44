#pragma once
// A dressing's names and its card: the name a layer goes by in the layer
// list and in undo descriptions, the 160 x 90 card that stands for a
// dressing in the library's columns and panels, and what its miniature
// shows of each layer (bottom layer first).
//
//   std::string n = ui::habillage::layer_name(calque);
//   gui::Response r = ui::habillage::card(ui, dressing.id, dressing, project_folder, badge, selected);
//   gui::Response f = ui::habillage::card_at(ui, face, live_key, dressing, project_folder, badge, selected);
//   auto items = ui::habillage::miniature(dressing, preview_area, base, thumbnail_aspect);
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.h"
#include "project/habillage.h"
#include "ui/habillage/geometry.h"

namespace ui::habillage {

// The default name of a new text layer (French; also matched translated).
inline constexpr std::string_view kNewTextName = "Votre texte";

// A text layer still under the default name goes by its first ten
// characters of words (joined by single spaces); any other layer, or a text
// without words, by its `nom`.
std::string layer_name(const project::Calque& layer);

// What the miniature draws for one layer.
struct MiniItem {
  enum class Kind { Image, Text } kind = Kind::Image;
  LayerBox box;
  std::string image;             // image layers: the path asked of the thumbnails
  std::uint8_t tint = 255;       // image layers: (A, A, A, A)
  std::string text;              // text layers: the first line as typed
  float text_size = 5.0f;        // points
  project::Rgb colour{255, 255, 255};
};

// The aspect (width / max(height, 1)) of an image's thumbnail once it is
// loaded; nothing while it loads.
using ThumbnailAspect = std::function<std::optional<float>(const std::string& path)>;

// The miniature's items in drawing order (the bottom layer first): hidden
// layers, image layers without a path or whose thumbnail is not ready, and
// unknown kinds left out. Image paths are joined to `base` when relative.
// Text layers are placed with the aspect 3.
std::vector<MiniItem> miniature(const project::Habillage& dressing, const gui::Rect& area,
                                const std::optional<std::string>& base, const ThumbnailAspect& aspect);
// The same into `items`, whose entries (and their texts' storage) are
// reused from one call to the next; `items` ends as long as what is shown.
void miniature_into(std::vector<MiniItem>& items, const project::Habillage& dressing, const gui::Rect& area,
                    const std::optional<std::string>& base, const ThumbnailAspect& aspect);

// The card: black, its top corners rounded 6 (orange at alpha 20 over it
// when selected), the miniature above the 26-point bottom band ("vide" for
// a dressing without layers), the badge when given, the name cut with "…".
// It senses clicks and drags under ("carte_habillage", key); what they do
// is the caller's. Thumbnails come from ui::image_vignette: a layer whose
// picture is still loading is left out of that frame. The textures found,
// the miniature's items and the name as cut are kept under the key for the
// next frames (the layers read again when their revision, the folder or the
// card's rectangle changes or a picture was not ready, a name cut again when
// it or the width changes), and so is what the card painted: a card made from the same rectangle, state, badge,
// name, miniature items, textures, fonts and clip copies its last paint's
// vertices (never while the frame's shapes are recorded). Nothing is
// painted outside the clip rectangle.
gui::Response card(gui::Ui& ui, std::string_view key, const project::Habillage& dressing,
                   const std::optional<std::string>& base, std::optional<std::uint32_t> badge, bool selected);
// The same over a rectangle the caller laid out (a live card's face, whose
// key names the live card); allocates nothing once its paint is kept. A
// rectangle of another size keeps the band 26 high and the miniature above
// it.
gui::Response card_at(gui::Ui& ui, const gui::Rect& r, std::string_view key, const project::Habillage& dressing,
                      const std::optional<std::string>& base, std::optional<std::uint32_t> badge, bool selected);

// The tint of an image layer of opacity `opacite` (absent or not finite: 1):
// clamped to 0.2 .. 1, times 255, plus 0.5, truncated.
std::uint8_t miniature_tint(std::optional<float> opacite);

// The first line of a text: up to the first line feed, without a carriage
// return before it.
std::string_view first_line(std::string_view text);

}  // namespace ui::habillage
