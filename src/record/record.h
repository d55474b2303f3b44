#pragma once
// The recorder's phase and its start/stop request.
//
//   record::Recorder& rec = ...;
//   rec.toggle = true;                        // ask to start or stop (never set `state`)
//   if (rec.state == record::RecState::Capturing) ...;
//   if (record::wants_picture(rec.state)) ...;  // keep a picture ready: armed or capturing
//
// Only the recorder's own update changes `state`; it clears `toggle` in the
// next frame and acts on it according to the phase.
#include <cstdint>

namespace record {

enum class RecState : std::uint8_t {
  Idle,       // no recording; waiting for a request
  Armed,      // asked for, waiting for its start condition (the first sound)
  Capturing,  // encoding pictures and writing sound
  Finishing,  // the capture ended; the final files are being assembled
};

// A recording may start any frame now, or is running: the picture it will
// record must be there.
inline bool wants_picture(RecState s) { return s == RecState::Armed || s == RecState::Capturing; }

struct Recorder {
  RecState state = RecState::Idle;
  bool toggle = false;  // start/stop request, cleared by the recorder's update
};

}  // namespace record
