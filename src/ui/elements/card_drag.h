#pragma once
// The payloads a dragged card carries, kept in the toolkit's drag memory
// from the start of a drag until its release. Below both the library and
// the workshops, so neither interface module depends on the other.
//
//   ui.set_payload(ui::elements::CardDrag{CardDrag::StripScene, 3, "Ville"});
//   if (const auto* d = ui.payload<ui::elements::CardDrag>(); d && d->kind == CardDrag::LiveStyle) ...
//   ui.set_payload(ui::elements::HabillageDrag{2});   // the dressing cards' own kind
//
// A drop target takes only the kinds it handles.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ui::elements {

struct CardDrag {
  enum Kind : std::uint8_t { StripScene = 0, LiveStyle = 1, ChainEffect = 2 };
  Kind kind = StripScene;
  std::size_t position = 0;  // in the list it was taken from
  std::string text;          // what the drag picture shows
  friend bool operator==(const CardDrag&, const CardDrag&) = default;
};

// A live dressing card being dragged: its entry position in the playlist's
// dressing list. A type of its own, so no other list reads it as theirs.
struct HabillageDrag {
  std::size_t position = 0;
  friend bool operator==(const HabillageDrag&, const HabillageDrag&) = default;
};

}  // namespace ui::elements
