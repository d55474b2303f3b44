/*
 * Turns raw MIDI messages into events and keeps the open inputs in step with what is plugged in
 * and what the user has muted. A detached thread runs a pass, sleeps a second and starts again;
 * each input it opens parses its own messages and sends the events down a channel whose receiver
 * sits in the returned Midi. The two name lists are shared with that thread under their own
 * mutexes, while connections and remembered errors stay local to it.
 */
#include "midi/input.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <spdlog/spdlog.h>

#include "journal/cible/cible.h"
#include "journal/plantage.h"
#include "project/config.h"

namespace midi {

namespace {

std::shared_ptr<spdlog::logger> log() { return journal::target("kelvaro::midi"); }

}  // namespace

std::optional<MidiEvent> parse_message(std::string_view input, std::span<const std::uint8_t> b) {
  if (b.empty()) return std::nullopt;
  // The high four bits give the kind of message, the low four the channel, moved to 1..16: 0x91
  // 0x3C 0x40 gives channel 2, note 60, value 1. A first byte below 0x80 falls to the default case
  // and gives no event.
  const std::uint8_t status = b[0] & 0xF0;
  MidiEvent e;
  e.input = std::string(input);
  e.canal = static_cast<std::uint8_t>((b[0] & 0x0F) + 1);
  switch (status) {
    case 0x80:
      // Two bytes are enough here because the release velocity is not read.
      if (b.size() < 2) return std::nullopt;
      e.is_note = true;
      e.num = b[1];
      e.value = 0;
      return e;
    case 0x90:
      if (b.size() < 3) return std::nullopt;
      e.is_note = true;
      e.num = b[1];
      e.value = b[2] != 0 ? 1 : 0;
      return e;
    case 0xB0:
      if (b.size() < 3) return std::nullopt;
      e.num = b[1];
      e.value = b[2];
      return e;
    default:
      return std::nullopt;
  }
}

void on_message(const core::Sender<MidiEvent>& to, std::string_view input, std::span<const std::uint8_t> bytes) {
  if (auto e = parse_message(input, bytes)) (void)to.send(std::move(*e));
}

bool is_listened(const SharedNames& muted, std::string_view input) {
  std::lock_guard lock(muted.mutex);
  return std::find(muted.names.begin(), muted.names.end(), input) == muted.names.end();
}

void set_listened(SharedNames& muted, std::string_view input, bool listen) {
  std::vector<std::string> copy;
  {
    std::lock_guard lock(muted.mutex);
    std::erase(muted.names, input);
    if (!listen) muted.names.emplace_back(input);
    copy = muted.names;
  }
  // The mutex is already released, so the input thread does not wait on it while the settings are
  // written.
  project::Config::update([&](project::Config& c) { c.entrees_midi_coupees = copy; });
}

void input_pass(platform::midi::Backend& backend, Connections& c, SharedNames& inputs, const SharedNames& muted,
                const core::Sender<MidiEvent>& to) {
  auto listed = backend.list();
  std::vector<std::string> names;
  // A failed listing leaves names empty: the steps below then publish an empty list and close
  // every open input, and a later pass that succeeds opens them again.
  if (!listed) {
    if (c.last_error != listed.error()) {
      log()->warn("entrées MIDI indisponibles : {}", listed.error());
      c.last_error = listed.error();
    }
  } else {
    c.last_error.reset();
    names = std::move(*listed);
  }
  {
    std::lock_guard lock(inputs.mutex);
    // Muted inputs are published too, so they can still be shown and switched back on.
    inputs.names = names;
  }
  const std::vector<std::string> mute = muted.copy();
  auto has = [](const std::vector<std::string>& list, const std::string& n) {
    return std::find(list.begin(), list.end(), n) != list.end();
  };
  std::erase_if(c.open, [&](const auto& o) { return !has(names, o.first) || has(mute, o.first); });
  for (const std::string& name : names) {
    if (has(mute, name)) continue;
    if (std::any_of(c.open.begin(), c.open.end(), [&](const auto& o) { return o.first == name; })) continue;
    // The callback outlives this loop turn, so it holds its own copies of the sender and the name.
    auto opened = backend.open(name, [to, name](std::span<const std::uint8_t> bytes) { on_message(to, name, bytes); });
    if (opened) {
      log()->info("entrée MIDI : {}", name);
      c.open_errors.erase(name);
      c.open.emplace_back(name, std::move(*opened));
    } else {
      auto it = c.open_errors.find(name);
      if (it == c.open_errors.end() || it->second != opened.error()) {
        log()->warn("entrée MIDI {} : {}", name, opened.error());
        c.open_errors[name] = opened.error();
      }
    }
  }
}

Midi Midi::with_channel(core::Sender<MidiEvent>* sender) {
  Midi m;
  auto [tx, rx] = core::make_channel<MidiEvent>();
  m.events = std::make_shared<core::Receiver<MidiEvent>>(std::move(rx));
  if (sender != nullptr) *sender = std::move(tx);
  return m;
}

Midi Midi::start(std::shared_ptr<platform::midi::Backend> backend) {
  core::Sender<MidiEvent> tx;
  Midi m = with_channel(&tx);
  m.muted->names = project::Config::load().entrees_midi_coupees;
  if (!backend) return m;
  m.backend = backend;
  std::shared_ptr<SharedNames> inputs = m.inputs, muted = m.muted;
  // The thread keeps only a weak pointer, otherwise it would hold the back end alive and never
  // reach its own end.
  std::weak_ptr<platform::midi::Backend> weak = backend;
  journal::spawn_detached("midi", [weak, inputs, muted, tx]() {
    Connections c;
    std::string said;  // the last failure logged, said again only when it changes
    while (true) {
      std::shared_ptr<platform::midi::Backend> b = weak.lock();
      if (!b) return;
      std::string failure;
      try {
        input_pass(*b, c, *inputs, *muted, tx);
      } catch (const std::exception& e) {
        failure = e.what();
      } catch (...) {
        failure = "erreur inconnue";
      }
      if (!failure.empty() && failure != said) log()->warn("entrées MIDI : {}", failure);
      said = failure;
      // Dropped before the sleep, so the back end is not kept alive for another second.
      b.reset();
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  });
  return m;
}

}  // namespace midi
