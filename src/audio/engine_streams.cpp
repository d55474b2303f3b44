/*
 * Connects device streams to the engine's shared state. For an output, the default device's own
 * format selects the playback callback that fills its buffers; for an input, the format selects a
 * converter, and the samples are mixed down into the tap. Both openers write the tap's rate before
 * the stream exists, so that no callback feeds samples under the old rate. Stream errors reach the
 * engine through the `lost` flag, and arriving buffers through `live`.
 */
#include "audio/engine_streams.h"

#include <spdlog/spdlog.h>

#include "i18n/i18n.h"

namespace audio {

namespace {

// Holds the tap's mutex for the whole buffer, so a reader that takes it sees complete buffers. A
// null `data` counts as zero frames but still refreshes `last_feed` and raises `live`: the device
// is running even though it delivered nothing. With 2 channels, 7 samples make 3 frames and the
// last sample is dropped.
template <typename T, typename Conv>
void feed(const InputFeed& f, const T* data, std::size_t samples, Conv conv) {
  std::lock_guard lock(f.tap->mutex);
  Tap& tap = *f.tap;
  tap.last_feed = tap.now();
  // A channel count of 0 is treated as mono, which keeps the divisions below defined.
  const std::size_t c = f.channels == 0 ? 1 : f.channels;
  const std::size_t frames = data ? samples / c : 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const T* frame = data + i * c;
    float sum = 0.0f;
    for (std::size_t k = 0; k < c; ++k) sum += conv(frame[k]);
    tap.push(sum / static_cast<float>(c));
    const float first = conv(frame[0]);
    // A mono source is captured with the same value on both sides.
    tap.capture_frame(first, c >= 2 ? conv(frame[1]) : first);
  }
  f.live->store(true, std::memory_order_relaxed);
}

std::function<void(const pa::StreamError&)> error_callback(const std::shared_ptr<std::atomic<bool>>& lost) {
  return [lost](const pa::StreamError& e) { stream_error(e, *lost); };
}

}  // namespace

void input_callback_f32(const InputFeed& f, const float* data, std::size_t samples) {
  feed(f, data, samples, [](float x) { return x; });
}
void input_callback_i32(const InputFeed& f, const std::int32_t* data, std::size_t samples) {
  // The factor is 1/2^31 rounded, so the full integer range maps to about -1 to 1.
  feed(f, data, samples, [](std::int32_t x) { return static_cast<float>(x) * 4.656613e-10f; });
}
void input_callback_i16(const InputFeed& f, const std::int16_t* data, std::size_t samples) {
  feed(f, data, samples, [](std::int16_t x) { return static_cast<float>(x) * (1.0f / 32768.0f); });
}

bool output_format_accepted(pa::SampleFormat f) {
  return f == pa::SampleFormat::F32 || f == pa::SampleFormat::I32 || f == pa::SampleFormat::I16 ||
         f == pa::SampleFormat::U16;
}
bool input_format_accepted(pa::SampleFormat f) {
  return f == pa::SampleFormat::F32 || f == pa::SampleFormat::I32 || f == pa::SampleFormat::I16;
}

// Kinds not listed here leave the stream in use: stream_error logs them, apart from the three it
// ignores, without raising `lost`.
bool ends_stream(pa::ErrorKind kind) {
  switch (kind) {
    case pa::ErrorKind::DeviceNotAvailable:
    case pa::ErrorKind::HostUnavailable:
    case pa::ErrorKind::StreamInvalidated:
    case pa::ErrorKind::BackendError: return true;
    default: return false;
  }
}

void stream_error(const pa::StreamError& e, std::atomic<bool>& lost) {
  switch (e.kind) {
    case pa::ErrorKind::RouteChanged:
    case pa::ErrorKind::RealtimeDenied:
    case pa::ErrorKind::Xrun: return;
    default: break;
  }
  // This runs on a thread of the device layer, so the loss is only flagged here and the stream is
  // not touched.
  spdlog::warn("audio : {}", e.text);
  if (ends_stream(e.kind)) lost.store(true, std::memory_order_relaxed);
}

core::Result<OutputStream> open_output_stream(pa::Backend& backend, const std::shared_ptr<Playback>& playback,
                                              const std::shared_ptr<Tap>& tap,
                                              const std::shared_ptr<Transport>& transport,
                                              const std::shared_ptr<std::atomic<bool>>& live,
                                              const std::shared_ptr<std::atomic<bool>>& lost) {
  auto dev = backend.default_output();
  if (!dev) return core::err(dev.error());
  // Two different failures: the query itself may fail, or it may succeed and find no default
  // device.
  if (!dev->has_value()) return core::err(std::string(i18n::tr("aucune sortie audio")));
  const pa::Device device = **dev;
  auto cfg = backend.default_output_config(device);
  if (!cfg) return core::err(cfg.error());
  {
    std::lock_guard lock(tap->mutex);
    tap->rate = cfg->rate;
  }
  // Each callback captures a copy of this struct, so its shared pointers keep the tap, transport
  // and playback alive as long as the callback exists.
  Output o{transport, tap, playback, live, cfg->channels};
  pa::OutputCallback data;
  switch (cfg->format) {
    case pa::SampleFormat::F32:
      data = [o](void* d, std::size_t n) { output_callback_f32(o, static_cast<float*>(d), n); };
      break;
    case pa::SampleFormat::I32:
      data = [o](void* d, std::size_t n) { output_callback_i32(o, static_cast<std::int32_t*>(d), n); };
      break;
    case pa::SampleFormat::I16:
      data = [o](void* d, std::size_t n) { output_callback_i16(o, static_cast<std::int16_t*>(d), n); };
      break;
    case pa::SampleFormat::U16:
      data = [o](void* d, std::size_t n) { output_callback_u16(o, static_cast<std::uint16_t*>(d), n); };
      break;
    // A format added to this switch must be added to output_format_accepted as well, since the two
    // lists are kept separately.
    default:
      return core::err(i18n::tr_args("sortie audio en {format} non prise en charge",
                                     {{"format", pa::format_name(cfg->format)}}));
  }
  auto stream = backend.open_output(device, *cfg, std::move(data), error_callback(lost));
  if (!stream) return core::err(stream.error());
  return OutputStream{std::move(*stream), device.name, cfg->rate};
}

core::Result<std::unique_ptr<pa::Stream>> open_input_stream(pa::Backend& backend, const pa::Device& device,
                                                            const pa::StreamConfig& config,
                                                            const std::shared_ptr<Tap>& tap,
                                                            const std::shared_ptr<std::atomic<bool>>& live,
                                                            const std::shared_ptr<std::atomic<bool>>& lost) {
  {
    std::lock_guard lock(tap->mutex);
    tap->rate = config.rate;
  }
  // The channel count is fixed here for the life of the stream; feed relies on it to cut the
  // buffer into frames.
  InputFeed f{tap, live, config.channels};
  pa::InputCallback data;
  switch (config.format) {
    case pa::SampleFormat::F32:
      data = [f](const void* d, std::size_t n) { input_callback_f32(f, static_cast<const float*>(d), n); };
      break;
    case pa::SampleFormat::I32:
      data = [f](const void* d, std::size_t n) { input_callback_i32(f, static_cast<const std::int32_t*>(d), n); };
      break;
    case pa::SampleFormat::I16:
      data = [f](const void* d, std::size_t n) { input_callback_i16(f, static_cast<const std::int16_t*>(d), n); };
      break;
    default:
      return core::err(
          i18n::tr_args("format audio {format} non pris en charge", {{"format", pa::format_name(config.format)}}));
  }
  return backend.open_input(device, config, std::move(data), error_callback(lost));
}

}  // namespace audio
