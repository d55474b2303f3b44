#pragma once
// Which picture sits in which of the 8 layers of the effect image array.
//
// Each frame the effects update hands over the picture keys its dressing
// layers want (file paths, or "texte:" keys of rendered texts):
//
//   effects::assign_slots(slots, &texts, wanted, dt);
//   if (auto i = slots.index_of(key)) ...  // drawable: layer *i, aspect slots.slots[*i]->aspect
//
// A key goes wanted -> loading (a loader thread) -> ready -> in a slot
// (its upload queued for the effects pass), or loading -> failed (one
// warning "image illisible (…) : …", tried again only once its file
// changes). Texts only come from the text worker. A slot keeps its picture
// until another picture needs a layer; then the slot used longest ago goes,
// never one used in this frame. Files in slots are checked for changes about
// once a second and reloaded into the same layer.
//
// Keys are compared as paths ("/" and "\" alike, repeated separators
// folded): every key is kept in its canonical form.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "effects/images.h"

namespace texte {
class Texts;
}

namespace effects {

struct Slot {
  std::string key;
  std::uint64_t last_used = 0;  // frame
  std::optional<Stamp> stamp;
  float aspect = 1.0f;
};

struct FxImageSlots {
  std::vector<std::optional<Slot>> slots = std::vector<std::optional<Slot>>(kImageLayers);
  std::map<std::string, std::shared_ptr<SlotLoad>> loading;
  std::map<std::string, PreparedImage> ready;
  std::map<std::string, std::optional<Stamp>> failed;  // the file's stamp when it failed
  std::uint64_t frame = 0;
  float recheck = 0.0f;  // seconds since the last check of the files' stamps

  // How a load is started; empty: on a detached thread of its own. Tests
  // run loads at once.
  std::function<void(std::string name, std::function<void()> body)> spawn;

  // The layer holding a key, if any.
  std::optional<std::uint32_t> index_of(std::string_view key) const;
  // Whether the key is in a slot, loading, or prepared and waiting for a
  // layer: a text the slots hold in any of these ways is not rendered again.
  bool holds(std::string_view key) const;
};

// The frame's share of the slots, in this order: finished texts become
// picture loads; loads start for wanted files (and for files in slots or
// failed whose stamp changed, checked once a second); finished loads are
// collected (failures logged when `warn`); prepared pictures no longer
// wanted are dropped; the others are given layers in the order they are
// wanted and their uploads queued.
void assign_slots(FxImageSlots& slots, texte::Texts* texts, std::span<const std::string> wanted, float dt,
                  bool warn = true);

}  // namespace effects
