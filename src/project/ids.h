#pragma once
// Ids of the records that other records point to: a kind prefix followed by
// a lower-case base-36 number ("s1z", "st4", "p2", "h3", "c5", "e6"). Every
// number comes from one process-wide counter that never goes back: one more
// than the larger of the last number handed out and the current time in
// milliseconds, so ids made in one run never repeat, whatever their kind.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "project/habillage.h"
#include "project/playlist.h"
#include "project/scene.h"
#include "project/style.h"

namespace project {

// The last number handed out (or the clock reading that raised it).
inline std::atomic<std::uint64_t> ID_COUNTER{0};

// Lower-case base-36 digits of a number, most significant first ("0" for 0).
std::string base36(std::uint64_t n);

// The current time in whole milliseconds since 1970 (1 before 1970).
std::uint64_t clock_millis();

// Raises the counter to `now_ms`, then hands out the next number.
std::uint64_t next_number(std::uint64_t now_ms);
std::uint64_t next_number();

// A new id of the prefix that `taken` does not hold (numbers are drawn
// again while it does).
std::string new_id(std::string_view prefix, const std::vector<std::string>& taken);

std::string new_scene_id(const std::vector<SceneDef>& scenes);
std::string new_style_id(const std::vector<StyleDef>& styles);
std::string new_playlist_id(const std::vector<PlaylistDef>& playlists);
std::string new_habillage_id(const std::vector<Habillage>& habillages);

// Every layer whose id is empty or repeats an earlier layer's id gets a new
// "c" id that no layer of the list uses; true when any id changed.
bool ensure_layer_ids(std::vector<Calque>& calques);

// Every effect without an id, or whose id an earlier effect of the same
// style carries, gets a new "e" id unused in that style; true on a change.
bool ensure_effect_ids(std::vector<EffectDef>& effects);

}  // namespace project
