/*
 * Carries pictures from wanted keys to layers of the effect image array, one assign_slots call per
 * frame. Loads begin in start, which hands a shared SlotLoad to the body that does the work and
 * keeps it in `loading`. Step 4 polls each one with take and moves the outcome to `ready` or
 * `failed`; step 6 gives ready pictures a layer and queues the upload. The load bodies see only
 * their SlotLoad, not the maps.
 */
#include "effects/slots.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <spdlog/spdlog.h>

#include "journal/plantage.h"
#include "texte/key.h"
#include "texte/texts.h"

namespace effects {

std::optional<std::uint32_t> FxImageSlots::index_of(std::string_view key) const {
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i] && texte::same_key(slots[i]->key, key)) return static_cast<std::uint32_t>(i);
  return std::nullopt;
}

bool FxImageSlots::holds(std::string_view key) const {
  if (index_of(key)) return true;
  // The maps compare keys byte for byte, so the key must be canonical first; index_of compares
  // with same_key instead.
  const std::string k = texte::canonical_key(key);
  return loading.count(k) != 0 || ready.count(k) != 0;
}

namespace {

void start(FxImageSlots& s, const std::string& key, std::function<void(const std::shared_ptr<SlotLoad>&)> body) {
  auto load = std::make_shared<SlotLoad>();
  // Recorded before the body is started, because `spawn` may run it at once; step 4 of the same
  // call can then collect the result.
  s.loading[key] = load;
  auto run = [load, body = std::move(body)] { body(load); };
  if (s.spawn) {
    s.spawn("image", std::move(run));
    return;
  }
  // A refused thread is finished with a message, so step 4 files the key under `failed` instead of
  // polling it for ever.
  if (!journal::spawn_detached("image", run)) load->finish(std::string("fil de chargement refusé par le système"));
}

void start_file(FxImageSlots& s, const std::string& key) {
  start(s, key, [path = key](const std::shared_ptr<SlotLoad>& load) { load_slot_file(path, load); });
}

// Whether a file's stamp moved away from the one remembered.
bool changed(const std::string& key, const std::optional<Stamp>& known) {
  const std::optional<Stamp> now = file_stamp(key);
  // A file that was missing and still is counts as unchanged; one that has disappeared counts as
  // changed.
  if (!now) return known.has_value();
  return !known || *known != *now;
}

}  // namespace

void assign_slots(FxImageSlots& s, texte::Texts* texts, std::span<const std::string> wanted_in, float dt, bool warn) {
  // 1. Finished texts become picture loads.
  if (texts) {
    texts->take_finished([&](const std::string& key, texte::TextImage&& pic) {
      gfx::Image img;
      img.width = pic.width;
      img.height = pic.height;
      img.rgba = std::move(pic.pixels);
      // The body moves the pixels out of its capture, so it can deliver them only once.
      start(s, texte::canonical_key(key), [img = std::move(img)](const std::shared_ptr<SlotLoad>& load) mutable {
        load_slot_image(std::move(img), load);
      });
    });
  }

  // 2. Eight slots, the frame counter, the check timer.
  s.slots.resize(kImageLayers);
  ++s.frame;
  bool check = false;
  s.recheck += std::max(dt, 0.0f);  // a NaN dt adds nothing
  if (s.recheck > 1.0f) {
    s.recheck = 0.0f;
    check = true;
  }

  // The wanted keys, canonical, in order, each once.
  std::vector<std::string> wanted;
  wanted.reserve(wanted_in.size());
  for (const std::string& k : wanted_in) {
    std::string c = texte::canonical_key(k);
    if (std::find(wanted.begin(), wanted.end(), c) == wanted.end()) wanted.push_back(std::move(c));
  }

  // 3. Loads to start.
  for (const std::string& key : wanted) {
    const bool text = texte::is_text_key(key);
    bool load = false;
    if (auto i = s.index_of(key)) {
      Slot& slot = *s.slots[*i];
      slot.last_used = s.frame;
      load = check && !text && changed(key, slot.stamp);
    } else if (auto f = s.failed.find(key); f != s.failed.end()) {
      load = check && !text && changed(key, f->second);
    } else if (s.ready.count(key)) {
      load = false;  // waits for a layer
    } else {
      load = true;
    }
    if (!load || s.loading.count(key)) continue;
    if (text) continue;  // texts come from the text worker only
    start_file(s, key);
  }

  // 4. Finished loads.
  for (auto it = s.loading.begin(); it != s.loading.end();) {
    std::optional<SlotLoad::Outcome> outcome = it->second->take();
    if (!outcome) {
      ++it;
      continue;
    }
    // Copied before the erase, which destroys the node that owns the key.
    const std::string key = it->first;
    it = s.loading.erase(it);
    if (auto* message = std::get_if<std::string>(&*outcome)) {
      if (warn) spdlog::warn("image illisible ({}) : {}", key, *message);
      s.failed[key] = texte::is_text_key(key) ? std::nullopt : file_stamp(key);
    } else {
      s.failed.erase(key);
      s.ready[key] = std::move(std::get<PreparedImage>(*outcome));
    }
  }

  // 5. Prepared pictures nobody wants any more.
  std::erase_if(s.ready, [&](const auto& r) { return std::find(wanted.begin(), wanted.end(), r.first) == wanted.end(); });

  // 6. Placement, in the order the keys are wanted.
  for (const std::string& key : wanted) {
    auto r = s.ready.find(key);
    if (r == s.ready.end()) continue;
    std::optional<std::uint32_t> layer = s.index_of(key);
    // A key that already has a layer keeps it, so a reloaded file replaces its own picture;
    // otherwise the first empty layer is taken.
    if (!layer)
      for (std::size_t i = 0; i < s.slots.size() && !layer; ++i)
        if (!s.slots[i]) layer = static_cast<std::uint32_t>(i);
    // Reached only when no layer is empty, so the slots are read without a test. With frame 9 and
    // last uses 9, 4 and 6, the layer last used at 4 goes. Step 3 and the placements below stamp
    // the current frame, which protects those slots.
    if (!layer) {
      std::uint64_t oldest = std::numeric_limits<std::uint64_t>::max();
      for (std::size_t i = 0; i < s.slots.size(); ++i)
        if (s.slots[i]->last_used < s.frame && s.slots[i]->last_used < oldest) {
          oldest = s.slots[i]->last_used;
          layer = static_cast<std::uint32_t>(i);
        }
    }
    if (!layer) continue;  // every layer is drawn this frame: later
    PreparedImage pic = std::move(r->second);
    s.ready.erase(r);
    queue_upload(*layer, std::move(pic.bytes));
    s.slots[*layer] = Slot{key, s.frame, pic.stamp, pic.aspect};
  }
}

}  // namespace effects
