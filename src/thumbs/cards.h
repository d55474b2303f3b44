#pragma once
// Card pictures: one background thread, the card worker, reads and decodes
// thumbnail files asked for by key and sends the premultiplied pictures
// back; the interface turns each answer into a texture kept under its key.
// The interface never waits on the disk.
//
//   thumbs::request_card(loader, key, false);        // once per key until answered
//   thumbs::take_card_answers(loader, map, gui.textures());  // once a frame
//   if (auto it = map.find(key); it != map.end() && it->second) draw(*it->second);
//
// The worker starts with the first request and ends when the loader goes.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "core/channel.h"
#include "gfx/image.h"
#include "gui/textures.h"

namespace thumbs {

// The worker's answer: the key and its picture (premultiplied RGBA8), none
// when the file could not be read or decoded.
struct CardAnswer {
  std::string key;
  std::optional<gfx::Image> picture;
};

// The worker's ends and its thread, held by the loader; dropping it closes
// the key channel and waits for the thread (which then ends its loop).
struct CardChannels {
  core::Sender<std::string> requests;
  std::mutex results_lock;  // held only while draining
  core::Receiver<CardAnswer> results;
  std::thread worker;
  CardChannels() = default;
  CardChannels(const CardChannels&) = delete;
  CardChannels& operator=(const CardChannels&) = delete;
  ~CardChannels();
};

struct CardLoader {
  std::shared_ptr<CardChannels> channels;  // none until the first request
  std::set<std::string> requested;         // sent and not yet answered
};

// Card pictures by key: a texture, or none for a key whose file failed
// (asked again only by a forced reload). Effect icons share the map under
// keys beginning "icone:".
using TextureMap = std::map<std::string, std::optional<gui::TextureRef>>;

// Asks for the picture of a key: nothing when it is already on its way
// (unless forced). Starts the worker on first use.
void request_card(CardLoader& loader, const std::string& key, bool force);

// The worker's loop: each key's file (thumb_path) decoded at its own size,
// premultiplied; ends when every sender is gone.
void card_worker(core::Receiver<std::string> keys, core::Sender<CardAnswer> answers);

// Colour times alpha / 255, rounded; transparent pixels become zero.
void premultiply(gfx::Image& image);

// The answers waiting, taken without blocking, in arrival order: each key
// leaves `requested` and is stored with a texture named by the key (the
// older one replaced) or without one (an older one released).
void take_card_answers(CardLoader& loader, TextureMap& map, gui::Textures& textures);

}  // namespace thumbs
