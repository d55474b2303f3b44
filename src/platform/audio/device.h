#pragma once
// Audio devices behind one small interface: the default output and its
// name, the capture devices, default stream configurations, and input and
// output streams driven by a data callback and an error callback. An input
// stream opened on an output device captures what that device plays (its
// loopback). Two back ends: PulseAudio (pulse.h) and a fake for tests
// (fake.h).
//
// Callbacks run on a thread of the back end. Dropping a stream stops it:
// once its destructor returns, neither of its callbacks runs again.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace platform::audio {

enum class SampleFormat : std::uint8_t {
  I8, I16, I24, I32, I64, U8, U16, U24, U32, U64, F32, F64, DsdU8, DsdU16, DsdU32,
};

// "I16", "F32", "DsdU8", ... as error messages show them.
std::string_view format_name(SampleFormat f);
// Bytes of one sample in a buffer handed to a data callback (I24 and U24 are
// packed in 4 bytes, the DSD formats take their container size).
std::size_t sample_bytes(SampleFormat f);

struct StreamConfig {
  std::uint32_t rate = 48000;
  std::uint16_t channels = 2;
  SampleFormat format = SampleFormat::F32;
  friend bool operator==(const StreamConfig&, const StreamConfig&) = default;
};

// A device as the back end describes it. `name` is the stable identifier
// that selections compare byte for byte; `description` is for display.
struct Device {
  std::string name;
  std::string description;
  bool output = false;  // a playback device (its loopback is captured by an input stream)
  friend bool operator==(const Device&, const Device&) = default;
};

// What the error callback of a running stream is told.
enum class ErrorKind : std::uint8_t {
  DeviceNotAvailable,    // unplugged, removed
  HostUnavailable,       // the sound server went away
  StreamInvalidated,     // the configuration no longer holds: rebuild
  BackendError,          // unclassified error of the back end
  RouteChanged,          // rerouted by the system
  RealtimeDenied,        // real-time scheduling refused
  Xrun,                  // buffer underrun or overrun
  DeviceBusy,
  InvalidArgument,
  PermissionDenied,
  ResourceLimit,
  ConfigUnsupported,
  OperationUnsupported,
  Other,
};

struct StreamError {
  ErrorKind kind = ErrorKind::Other;
  std::string text;  // the back end's description
};

// An interleaved buffer of `samples` samples in the stream's format; an
// output callback fills it, an input callback reads it.
using OutputCallback = std::function<void(void* data, std::size_t samples)>;
using InputCallback = std::function<void(const void* data, std::size_t samples)>;
using ErrorCallback = std::function<void(const StreamError&)>;

class Stream {
public:
  virtual ~Stream() = default;
};

class Backend {
public:
  virtual ~Backend() = default;

  // The system's default output device; none when it has none. An error
  // when the back end cannot be asked (no sound server).
  virtual core::Result<std::optional<Device>> default_output() = 0;
  // The capture devices (loopbacks of outputs are not among them).
  virtual core::Result<std::vector<Device>> inputs() = 0;
  // The device's own configuration for the given direction (an output
  // device's output configuration is also what its loopback delivers).
  virtual core::Result<StreamConfig> default_output_config(const Device& d) = 0;
  virtual core::Result<StreamConfig> default_input_config(const Device& d) = 0;

  // Builds and starts a stream with the back end's default buffer size.
  virtual core::Result<std::unique_ptr<Stream>> open_output(const Device& d, const StreamConfig& c,
                                                            OutputCallback data, ErrorCallback error) = 0;
  virtual core::Result<std::unique_ptr<Stream>> open_input(const Device& d, const StreamConfig& c,
                                                           InputCallback data, ErrorCallback error) = 0;
};

}  // namespace platform::audio
