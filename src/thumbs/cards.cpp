#include "thumbs/cards.h"

#include <spdlog/spdlog.h>

#include "journal/plantage.h"
#include "thumbs/paths.h"

namespace thumbs {

CardChannels::~CardChannels() {
  requests = core::Sender<std::string>();  // the last sender: the worker's wait ends
  if (worker.joinable()) worker.join();
}

void premultiply(gfx::Image& image) {
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    const unsigned a = image.rgba[i + 3];
    for (std::size_t c = 0; c < 3; ++c)
      // c * a / 255 rounded to the nearest integer, exactly.
      image.rgba[i + c] = static_cast<std::uint8_t>((image.rgba[i + c] * a * 2 + 255) / 510);
  }
}

void card_worker(core::Receiver<std::string> keys, core::Sender<CardAnswer> answers) {
  while (std::optional<std::string> key = keys.recv()) {
    CardAnswer answer{std::move(*key), std::nullopt};
    // One bad file must not end the loop: everything is caught per key.
    try {
      if (auto img = gfx::read_image(thumb_path(answer.key))) {
        premultiply(*img);
        answer.picture = std::move(*img);
      }
    } catch (const std::exception& e) {
      spdlog::warn("vignette illisible : {}", e.what());
    } catch (...) {
      spdlog::warn("vignette illisible");
    }
    (void)answers.send(std::move(answer));  // an interface gone: dropped, the loop goes on
  }
}

void request_card(CardLoader& loader, const std::string& key, bool force) {
  const bool inserted = loader.requested.insert(key).second;
  if (!inserted && !force) return;
  if (!loader.channels) {
    auto [key_tx, key_rx] = core::make_channel<std::string>();
    auto [answer_tx, answer_rx] = core::make_channel<CardAnswer>();
    auto channels = std::make_shared<CardChannels>();
    channels->requests = std::move(key_tx);
    channels->results = std::move(answer_rx);
    auto worker = journal::spawn_worker(
        "vignettes", [rx = std::make_shared<core::Receiver<std::string>>(std::move(key_rx)),
                      tx = std::move(answer_tx)]() mutable { card_worker(std::move(*rx), std::move(tx)); });
    if (worker) channels->worker = std::move(*worker);
    // Without a thread the keys wait in their channel for good, as if the
    // worker had gone: the cards keep their placeholder.
    loader.channels = std::move(channels);
  }
  (void)loader.channels->requests.send(key);
}

void take_card_answers(CardLoader& loader, TextureMap& map, gui::Textures& textures) {
  if (!loader.channels) return;
  std::vector<CardAnswer> answers;
  {
    std::lock_guard lock(loader.channels->results_lock);
    answers = loader.channels->results.drain();
  }
  for (CardAnswer& a : answers) {
    loader.requested.erase(a.key);
    if (a.picture && a.picture->valid()) {
      map[a.key] = textures.put(a.key, *a.picture);
    } else {
      textures.remove(a.key);
      map[a.key] = std::nullopt;
    }
  }
}

}  // namespace thumbs
