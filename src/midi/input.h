#pragma once
// The MIDI side of the control layer: `midi::Midi`, the resource shared
// with the MIDI input thread, and the thread itself. Once a second the
// thread lists the inputs, publishes their names, closes those gone or
// muted and opens the others; each open input turns note-on, note-off and
// control-change messages into `MidiEvent`s on a channel that `midi::update`
// drains once a frame. Every pass catches everything: a missing sequencer,
// an input vanishing between its listing and its opening or a device pulled
// out while open is logged once and tried again next second.
//
//   world.insert_resource(midi::Midi(backend));   // starts the thread
//   auto names = midi.input_names();
//   midi::set_listened(*midi.muted, "Pads", false); // muted, and saved in the settings
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/channel.h"
#include "midi/values.h"
#include "platform/midi/backend.h"

namespace midi {

struct MidiEvent {
  std::string input;
  bool is_note = false;
  std::uint8_t canal = 1;  // 1 to 16
  std::uint8_t num = 0;
  std::uint8_t value = 0;  // controller value; notes: 1 on, 0 off
  bool operator==(const MidiEvent&) const = default;
};

// The event of one message (note off, note on, control change; velocity 0
// is a note off); none for every other message, an empty or short one.
std::optional<MidiEvent> parse_message(std::string_view input, std::span<const std::uint8_t> bytes);
// Parses and sends; a gone receiver drops the event.
void on_message(const core::Sender<MidiEvent>& to, std::string_view input, std::span<const std::uint8_t> bytes);

// A list of names under its own mutex (held only to copy or replace).
struct SharedNames {
  mutable std::mutex mutex;
  std::vector<std::string> names;
  std::vector<std::string> copy() const {
    std::lock_guard lock(mutex);
    return names;
  }
};

bool is_listened(const SharedNames& muted, std::string_view input);
// Removes every occurrence of the name, appends it once when not listened,
// and writes the whole list into the settings (`entrees_midi_coupees`)
// through the settings lock.
void set_listened(SharedNames& muted, std::string_view input, bool listen);

enum class Learn : std::uint8_t { None, Midi, Keyboard };

// A MIDI controller as the control state knows it.
struct ControlKey {
  std::uint8_t canal = 0;
  std::uint8_t num = 0;
  std::string input;
  auto operator<=>(const ControlKey&) const = default;
};

// The input thread's connections, kept by the thread alone (a test runs
// passes by hand).
struct Connections {
  std::vector<std::pair<std::string, std::unique_ptr<platform::midi::Input>>> open;
  std::optional<std::string> last_error;  // said once until it changes
  std::map<std::string, std::string> open_errors;  // name -> last failure said
};

// One pass of the thread: scan, publish, close, open.
void input_pass(platform::midi::Backend& backend, Connections& c, SharedNames& inputs, const SharedNames& muted,
                const core::Sender<MidiEvent>& to);

struct Midi {
  std::optional<std::string> chosen;  // the control path picked in learn mode
  std::shared_ptr<SharedNames> inputs = std::make_shared<SharedNames>();
  std::shared_ptr<SharedNames> muted = std::make_shared<SharedNames>();
  std::map<std::string, float, std::less<>> glides;  // path -> normalised value approached
  std::map<ControlKey, std::uint8_t> controls;       // last value of each controller seen
  Rebuilds rebuilds;
  std::shared_ptr<std::mutex> events_mutex = std::make_shared<std::mutex>();
  std::shared_ptr<core::Receiver<MidiEvent>> events;
  float since_message = 99.0f;
  bool changed = false;  // a binding wrote a value; read and cleared by the interface
  Learn learn = Learn::None;
  // The back end the thread uses; the thread ends at its next pass once no
  // Midi holds it any more (the program drops its resources at exit).
  std::shared_ptr<platform::midi::Backend> backend;

  Midi() = default;  // no thread, no inputs (tests of the update)
  // Reads the muted inputs from the settings and starts the input thread
  // over the back end (never joined).
  static Midi start(std::shared_ptr<platform::midi::Backend> backend);
  // A Midi whose events come from `sender`'s channel, without a thread.
  static Midi with_channel(core::Sender<MidiEvent>* sender);

  std::vector<std::string> input_names() const { return inputs->copy(); }
};

}  // namespace midi
