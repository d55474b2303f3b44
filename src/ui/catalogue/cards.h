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

// An item's file on this computer as last looked up on disk.
struct LocalLookup {
  std::optional<std::string> file;
  std::string famille;  // the family looked up for (its folder and extensions)
  bool queued = false;  // the download queue held the item then
  double at = 0.0;      // GUI clock time of the look-up
};

// A still picture found on disk: its file, and whether it is the small one.
struct PictureFile {
  std::string path;
  bool small = false;
};

// The cards' fields of the interface state.
struct CardState {
  std::optional<std::uint64_t> catalogue_seen;  // Unix time of the previous look
  std::vector<std::string> catalogue_requested;  // ids queued from a card
  std::map<std::string, std::optional<gui::TextureRef>> catalogue_images;  // none: unreadable
  std::set<std::string> catalogue_loading;
  std::shared_ptr<ImageResults> catalogue_image_results = std::make_shared<ImageResults>();
  // The cards' files as last looked up, by item id, and a count raised each
  // time a withdrawn item's file was first looked up or found come or gone
  // (whether such an item is listed depends on its file).
  std::map<std::string, LocalLookup> local_files;
  std::uint64_t withdrawn_looked_up = 0;
  std::map<std::string, PictureFile> picture_files;  // by item id
};

// How long a look-up of an item's file stands when nothing in the program
// moved the file: a file added or removed outside it shows within that time.
inline constexpr double kLocalFileRecheck = 2.0;

// The item's downloaded file for a card drawn at GUI clock time `now`: the
// disk is asked only for an item not looked up yet, when the download queue
// took or let go of it (a download ended), when its family changed, or once
// the look-up is kLocalFileRecheck old.
std::optional<std::string> card_local_file(const ::catalogue::Catalogue& cat, CardState& s,
                                           const ::catalogue::Contenu& item, double now);
// Forgets the look-up of one item (its file was deleted), or of all of them.
void forget_local_file(CardState& s, const std::string& id);
void forget_local_files(CardState& s);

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
// The same with the item's file already looked up (none: not on this computer).
Button button(::catalogue::Catalogue& cat, const ::catalogue::Contenu& item, const std::optional<std::string>& local);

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
// decoded once on a thread of its own, and its file is not looked for again.
// None while loading or without one.
std::optional<gui::TextureRef> picture(::catalogue::Catalogue& cat, CardState& s, gui::Textures& textures,
                                       const ::catalogue::Contenu& item);
// Takes the finished loads into textures named "vignette:" and the path.
void take_images(CardState& s, gui::Textures& textures);
// Thread body: the picture read through the capped decoder, premultiplied.
void load_preview_image(const std::string& path, std::shared_ptr<ImageResults> results);

}  // namespace ui::catalogue
