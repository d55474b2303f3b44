#pragma once
// The device streams of the audio engine: the output stream that plays a
// music file (its data callbacks are those of playback.h) and the input
// streams that feed the analysis tap from a capture device or from the
// loopback of the default output. Built on the engine thread over the
// device layer of platform/audio; their callbacks run on its threads.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/playback.h"
#include "audio/tap.h"
#include "audio/transport.h"
#include "core/result.h"
#include "platform/audio/device.h"

namespace audio {

namespace pa = platform::audio;

// What an input data callback holds.
struct InputFeed {
  std::shared_ptr<Tap> tap;
  std::shared_ptr<std::atomic<bool>> live;
  unsigned channels = 2;
};

// One buffer of `samples` interleaved samples: the mean of each complete
// frame goes into the tap (and its first two channels into the capture);
// an incomplete last frame is dropped; `live` is raised.
void input_callback_f32(const InputFeed& f, const float* data, std::size_t samples);
void input_callback_i32(const InputFeed& f, const std::int32_t* data, std::size_t samples);
void input_callback_i16(const InputFeed& f, const std::int16_t* data, std::size_t samples);

// The error callback: logs "audio : " and the text, and raises `lost` for
// errors that end the stream; route changes, real-time refusals and xruns
// are ignored.
void stream_error(const pa::StreamError& e, std::atomic<bool>& lost);
// Whether an error kind ends the stream (raises the device-lost flag).
bool ends_stream(pa::ErrorKind kind);

// The sample formats each builder accepts; the others are refused by name.
bool output_format_accepted(pa::SampleFormat f);
bool input_format_accepted(pa::SampleFormat f);

struct OutputStream {
  std::unique_ptr<pa::Stream> stream;
  std::string device_name;
  std::uint32_t rate = 0;
};

// Opens the default output device with its own configuration and the
// output callback of its format. The tap's rate is set before the format
// is examined.
core::Result<OutputStream> open_output_stream(pa::Backend& backend, const std::shared_ptr<Playback>& playback,
                                              const std::shared_ptr<Tap>& tap,
                                              const std::shared_ptr<Transport>& transport,
                                              const std::shared_ptr<std::atomic<bool>>& live,
                                              const std::shared_ptr<std::atomic<bool>>& lost);

// Opens a capture device (or the loopback of an output device) with the
// given configuration, feeding the tap.
core::Result<std::unique_ptr<pa::Stream>> open_input_stream(pa::Backend& backend, const pa::Device& device,
                                                            const pa::StreamConfig& config,
                                                            const std::shared_ptr<Tap>& tap,
                                                            const std::shared_ptr<std::atomic<bool>>& live,
                                                            const std::shared_ptr<std::atomic<bool>>& lost);

}  // namespace audio
