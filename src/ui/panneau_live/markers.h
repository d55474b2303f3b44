#pragma once
// The scene row above the song's waveform and the style row below it: from
// each section break that carries a trigger, the block of the scene or style
// the live mode switches to there; a click on a part of the song opens the
// row's menu, a dropped scene or style card sets the nearest break, Ctrl and
// a click loops the part, a double click seeks. Steps of waveform (drawn
// after the rows' backgrounds, handled after the band's own gestures).
//
//   for (const Marker& m : marker_list(w.markers.declencheurs, w.ruptures, wave::Side::Scene)) ...
//   if (auto tex = marker_thumbnail(state, project, scene_id)) ...
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "gui/textures.h"
#include "gui/ui.h"
#include "project/markers.h"
#include "project/project.h"
#include "ui/panneau_live/timeline_edit.h"
#include "ui/state/ui_state.h"
#include "wave/wave.h"

namespace ui::panneau_live {

// A trigger shown on a row: its time and the scene or style id it sets.
struct Marker {
  float time = 0.0f;
  std::string id;
  friend bool operator==(const Marker&, const Marker&) = default;
};

// Every trigger, in list order, lying within 0.3 s (strictly) of a break and
// carrying a value of the kind (an empty style id is one). `breaks` is
// expected ascending; an unsorted list (an older file) is sorted first.
std::vector<Marker> marker_list(std::span<const project::Declencheur> triggers, std::span<const float> breaks,
                                wave::Side kind);

// The scene's thumbnail: the project's own picture of it, else the first of
// its source's keys with a texture; none for an unknown id or while nothing
// is loaded (the missing pictures are asked for).
std::optional<gui::TextureRef> marker_thumbnail(UiState& state, const project::Project& project,
                                                std::string_view scene_id);

// The rows of a part's scene menu (the part starting at `start`): the active
// playlist's scenes that exist, thumbnail and name; a click sets the scene
// there and closes the menu. True when a row was chosen.
bool marker_scene_menu(gui::Ui& ui, std::vector<std::string> scene_ids, project::Project& project,
                       const std::optional<std::string>& current, UiState& state, wave::Wave& w, float start);
// The rows of a part's style menu from (id, name) pairs (the empty id is
// "Aucun style"); a click sets the style there and closes the menu.
bool marker_style_menu(gui::Ui& ui, std::span<const std::pair<std::string, std::string>> styles,
                       const std::optional<std::string>& current, wave::Wave& w, project::Project& project,
                       float start);

// Step 7: the scene blocks, then the style blocks. Each row keeps what it
// painted under its id and copies it in the next frames while its blocks
// (their edges and faces: names, pictures, icons, playlist membership), the
// row, the fonts and the paint list's clip are the same (never while the
// frame's shapes are recorded).
void draw_markers(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl);
// Step 14: the scene row, then the style row (hover, clicks, drops, menus).
void marker_rows(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl);

// The part of the song holding `t`: from the last break at or before it to
// the next one (the last part ends at `song_end`); none before the first break.
std::optional<wave::Range> part_at(std::span<const float> breaks, float t, float song_end);

}  // namespace ui::panneau_live
