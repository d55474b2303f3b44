#pragma once
// The active playlist's scenes as a wrapping strip of cards, in play order:
// picture, number, name and a "Modifier" strip; the scene on the output (or
// about to be) marked, a scene just added blinking.
//
//   CardRects rects;
//   playlist_scene_row(ui, ctx, req.strip, rects);   // inside the strip's scroll area
//   strip_drop(ui, area, rects, req.strip_drop);
//
// A card's position is its entry's index in the playlist: entries whose
// scene is gone get no card but still count.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/ui.h"
#include "ui/bibliotheque/requests.h"

namespace ui::bibliotheque {

// The card positions laid out: left to right from the area's left edge,
// wrapping with 10 x 10 between cards.
std::vector<gui::Rect> flow_layout(gui::Point origin, float width, std::size_t count);
// Card i's place in that layout, without laying out the others.
gui::Rect flow_rect(gui::Point origin, float width, std::size_t i);
// The cards [first, last) of that layout in the rows the current clip
// rectangle reaches (a few looks at it, whatever the count): a long list
// draws those and leaves the others alone.
std::pair<std::size_t, std::size_t> flow_in_view(const gui::Ui& ui, gui::Point origin, float width, std::size_t count);

// The position of the live card: the first entry during the warm-up tour
// (phase 0), else the entry whose "scene:" + id is the pending scene, else
// the current one; followed by id so a gone scene before it changes nothing.
std::optional<std::size_t> live_card(const project::ProjectRecord& p, const live::Live& live);

// The picture of a scene card: its own thumbnail, else the first of its
// source's keys holding a texture (failed keys passed over, missing ones asked for).
std::optional<gui::TextureRef> scene_picture(UiState& state, const std::filesystem::path& project_file,
                                             const project::SceneDef& scene);

void playlist_scene_row(gui::Ui& ui, Context& c, std::optional<StripAction>& action, CardRects& rects);

// One card; the response of its picture and whether "Modifier" was clicked.
struct FaceResult {
  gui::Response face;
  bool bar_clicked = false;
};
FaceResult playlist_scene_face(gui::Ui& ui, gui::Id card, const gui::Rect& at, const project::SceneDef& scene,
                               std::size_t position, bool live, const std::optional<gui::TextureRef>& texture,
                               bool dragged, float flash);

// A list's drop: while a payload of the kind is carried over `area`, the
// insertion line (for an empty list at `empty_x`, down to `empty_bottom`);
// on the release, the drop record in entry positions.
void list_drop(gui::Ui& ui, const gui::Rect& area, const CardRects& rects, std::optional<std::size_t> from,
               float empty_x, float empty_bottom, std::optional<Drop>& drop);
// The strip's: strip payloads only, the empty line 4 inside the left edge over the area's height.
void strip_drop(gui::Ui& ui, const gui::Rect& area, const CardRects& rects, std::optional<Drop>& drop);

}  // namespace ui::bibliotheque
