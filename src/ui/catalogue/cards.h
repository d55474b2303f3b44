#pragma once
// What a catalogue card shows and does, as data, for the library's card
// body to draw:
//
//   ui::catalogue::CardState& s = ...;             // held by ui::UiState
//   ui::catalogue::Button b = ui::catalogue::button(cat, item);
//   if (strip_clicked) added = ui::catalogue::click(cat, s, item, b.action, local_file);
//   bool badge = ui::catalogue::shows_new(s, item);
//   auto picture = ui::catalogue::picture(cat, s, textures, item);  // loads off-thread
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "gfx/image.h"
#include "gui/textures.h"

namespace ui::catalogue {

// The finished picture loads, shared with their threads.
struct ImageResults {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::optional<gfx::Image>>> entries;
};

// The cards' fields of the interface state.
struct CardState {
  std::optional<std::uint64_t> catalogue_seen;  // Unix time of the previous look
  std::vector<std::string> catalogue_requested;  // ids queued from a card
  std::map<std::string, std::optional<gui::TextureRef>> catalogue_images;  // none: unreadable
  std::set<std::string> catalogue_loading;
  std::shared_ptr<ImageResults> catalogue_image_results = std::make_shared<ImageResults>();
};

// "{n} Mo" (rounded up, at least 1) below 1000 Mo, else "{n} Go" with one
// decimal ("," except in English), translated.
std::string size_text(std::uint64_t bytes, std::uint8_t language);

enum class Action { Queue, Cancel, Add, Update, Nothing };

struct Button {
  std::string text;   // translated
  std::string hover;  // translated
  Action action = Action::Nothing;
  ::catalogue::ItemState state;
};
// The state button of an item (may start a hashing thread through item_state).
Button button(::catalogue::Catalogue& cat, const ::catalogue::Contenu& item);

// A click of the button strip: queue, cancel, update, or the local file to
// add as a scene (the answer).
std::optional<std::string> click(::catalogue::Catalogue& cat, CardState& s, const ::catalogue::Contenu& item,
                                 Action action, const std::optional<std::string>& local_file);

// The "Nouveau" badge: the previous look is known and is earlier than the
// publication time (a malformed time counts as the latest possible).
bool shows_new(const CardState& s, const ::catalogue::Contenu& item);

// The item menu's deletion of the downloaded file: its fingerprint is
// forgotten so the cache is written again without it; a failure is logged
// and changes nothing. True when deleted.
bool delete_local(::catalogue::Catalogue& cat, const ::catalogue::Contenu& item);
// Deleting a video asks first; a 3D item goes at once.
inline bool delete_needs_confirmation(const ::catalogue::Contenu& item) { return item.is_video(); }

// The card's still picture: finished loads are taken first (by whichever
// card is drawn); the small picture is preferred; a picture on disk is
// decoded once on a thread of its own. None while loading or without one.
std::optional<gui::TextureRef> picture(::catalogue::Catalogue& cat, CardState& s, gui::Textures& textures,
                                       const ::catalogue::Contenu& item);
// Takes the finished loads into textures named "vignette:" and the path.
void take_images(CardState& s, gui::Textures& textures);
// Thread body: the picture read through the capped decoder, premultiplied.
void load_preview_image(const std::string& path, std::shared_ptr<ImageResults> results);

}  // namespace ui::catalogue
