#pragma once
// What the live columns' cards and menus ask, as one-frame slots the live
// panel hands them, and the rules that carry the requests out on the
// project, the live mode and the interface state.
//
//   ui::bibliotheque::ColumnRequests req;                   // empty each frame
//   scenes_column_body(ui, ctx, req);                       // cards fill the slots
//   ui::bibliotheque::apply_strip_action(ctx, req.strip);   // then the panel applies them
//
// Every position a request carries is checked against the current list; a
// request that no longer fits is dropped without a message.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/record.h"
#include "project/project.h"
#include "ui/elements/card_drag.h"
#include "ui/state/ui_state.h"

namespace live {
struct Live;
}
namespace overlay {
struct Overlay;
}

namespace ui::bibliotheque {

// A request of a scene card of the strip: its position in the active playlist.
struct StripAction {
  enum Kind : std::uint8_t { StoreTemplate, Show, Edit, Duplicate, Remove, Copy };
  Kind kind = Show;
  std::size_t position = 0;
  friend bool operator==(const StripAction&, const StripAction&) = default;
};

// A request of a live style card (none: the card without style).
struct StyleAction {
  enum Kind : std::uint8_t { Select, Edit, Rename, Duplicate, Remove, StoreTemplate };
  Kind kind = Select;
  std::optional<std::string> id;
  friend bool operator==(const StyleAction&, const StyleAction&) = default;
};

// A request of a live dressing card (none: "Aucun habillage").
struct HabillageAction {
  enum Kind : std::uint8_t { Select, Edit, Rename, Duplicate, Remove };
  Kind kind = Select;
  std::optional<std::string> id;
  friend bool operator==(const HabillageAction&, const HabillageAction&) = default;
};

// A released drag over a list: where it was taken from and the insertion
// position under the pointer.
struct Drop {
  std::size_t from = 0;
  std::size_t at = 0;
  friend bool operator==(const Drop&, const Drop&) = default;
};

// The slots of one frame of the live panel, all empty at its start.
struct ColumnRequests {
  std::optional<std::size_t> duplicate_playlist;
  std::optional<StripAction> strip;
  std::optional<Drop> strip_drop;
  std::optional<StyleAction> style;
  std::optional<Drop> style_drop;
  std::optional<std::string> favourite;
  std::optional<HabillageAction> habillage;
  std::optional<Drop> habillage_drop;
};

// What the columns change, borrowed from the live panel for one frame.
struct Context {
  project::Project& project;
  live::Live& live;
  UiState& state;
  overlay::Overlay& overlay;
  double now = 0.0;  // the GUI clock (seconds), for the card flash
};

// The cards a list drew, in order, with the entry position each stands for
// in the playlist's list (entries without a record draw no card).
struct CardRects {
  std::vector<gui::Rect> rects;
  std::vector<std::size_t> positions;
  std::size_t list_length = 0;
  void add(const gui::Rect& r, std::size_t position) {
    rects.push_back(r);
    positions.push_back(position);
  }
  // The entry position a drop before card k means (the list's length past the last).
  std::size_t entry_at(std::size_t k) const { return k < positions.size() ? positions[k] : list_length; }
};

// --- pure rules ----------------------------------------------------------------------
// The insertion position under the pointer among card rectangles in order:
// the first card wholly below it, or the first on its row whose centre lies
// right of it; the list's length past the last.
std::size_t drop_position(const std::vector<gui::Rect>& cards, gui::Point pointer);
// The insertion line (x, top, bottom) for that position; for an empty list
// `empty_x`, `area_top` and `empty_bottom` give it.
struct InsertLine {
  float x = 0.0f, top = 0.0f, bottom = 0.0f;
};
InsertLine insert_line(const std::vector<gui::Rect>& cards, std::size_t at, float empty_x, float area_top,
                       float empty_bottom);
// Moves the entry at `from` to insertion position `at` (taken out first,
// then put at at - 1 when from < at, else at, limited to the length).
// False, nothing changed, when `from` is outside the list.
bool reorder(std::vector<std::string>& list, std::size_t from, std::size_t at);
// The live list's first entry "scene:" + id: what showing that scene asks
// for (the learn path "scene/{id}/lancer" does the same).
std::optional<std::size_t> live_entry_of(const live::Live& live, std::string_view scene_id);
// "{n} scène" for 0 and 1, "{n} scènes" from 2 on, translated.
std::string scene_count_text(std::size_t n);
// The flash ring's strength t seconds after it was set (0 once 1.2 s passed).
float flash_strength(double elapsed);

// --- carried out after each column ---------------------------------------------------
// A copy of the playlist at that position, just after it and active, its
// scenes copied under their own names; the live mode's current scene cleared.
void apply_playlist_duplicate(Context& c, std::optional<std::size_t> position);
// A drop into the active playlist's scenes, styles or dressings.
enum class ListKind : std::uint8_t { Scenes, Styles, Habillages };
void apply_drop(Context& c, ListKind list, const std::optional<Drop>& drop);
void apply_strip_action(Context& c, const std::optional<StripAction>& action);
void apply_style_action(Context& c, const std::optional<StyleAction>& action);
void apply_habillage_action(Context& c, const std::optional<HabillageAction>& action);
void apply_favourite(Context& c, const std::optional<std::string>& key);

}  // namespace ui::bibliotheque
