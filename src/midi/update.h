#pragma once
// One frame of control: MIDI messages and keys applied to the project's
// bindings (values, held buttons, toggles, relative encoders, commands),
// absolute controller moves gliding to their value, scenes reloaded 0.2 s
// after a shape change, and in learn mode the first suitable control bound
// to the chosen path. Plain over its inputs, so tests drive it frame by
// frame; the system `midi::update` (systems/) fills them from the world.
//
//   midi::FrameKeys keys{{"KeyQ"}, {}, false};
//   midi::update_frame({dt, &keys, typing, keys_taken}, {midi, &project, &live, ...});
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "midi/input.h"

namespace model {
struct LoadRequest;
}
namespace record {
struct Recorder;
}

namespace midi {

enum class EventKind : std::uint8_t { Cc, Note, Key };
enum class EventState : std::uint8_t { Value, Press, Release };

struct ControlEvent {
  EventKind kind = EventKind::Cc;
  std::uint8_t canal = 0;
  std::uint8_t num = 0;
  std::string name;  // the input for MIDI, the key's name for keys
  EventState state = EventState::Value;
  std::uint8_t value = 0;  // controller values
};

// The keyboard of this frame, by key code names ("KeyA", "Digit1", "ArrowLeft").
struct FrameKeys {
  std::vector<std::string> pressed;   // went down this frame (no repeats)
  std::vector<std::string> released;  // went up this frame
  bool modifier = false;              // modifier_held of the keys held now
};

// Control, Alt or Super (left or right) among the keys held; Shift is not a
// modifier here.
bool modifier_held(const std::set<std::string, std::less<>>& held);

struct UpdateInput {
  float dt = 0.0f;
  const FrameKeys* keys = nullptr;  // none: no keyboard
  bool typing = false;              // a widget holds the keyboard focus: no key events at all
  bool keys_taken = false;          // a dialog or pop-up claims the keyboard: no key presses
};

// What a frame may change; a missing resource makes its part do nothing.
struct UpdateWorld {
  Midi& midi;
  project::Project* project = nullptr;
  live::Live* live = nullptr;
  analysis::Settings* analysis = nullptr;
  model::ModelState* view = nullptr;
  model::Edit* edit = nullptr;
  model::LoadRequest* load = nullptr;
  record::Recorder* recorder = nullptr;
};

struct UpdateResult {
  bool open_output = false;  // "action/plein_ecran" with no output window open
  std::size_t events = 0;    // control events of the frame
  bool touched = false;      // something of the world was written (values, commands, bindings, reloads)
};

UpdateResult update_frame(const UpdateInput& in, UpdateWorld& w);

}  // namespace midi
