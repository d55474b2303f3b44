#pragma once
// A back end without sound hardware, driven by the test that owns it:
// devices come and go, the default output changes, streams get their
// buffers from pump() (or from a clock thread that pumps in real time), what
// output streams write is kept, and errors can be raised on any stream.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/device.h"

namespace platform::audio {

class FakeBackend final : public Backend, public std::enable_shared_from_this<FakeBackend> {
public:
  FakeBackend() = default;
  ~FakeBackend() override;
  FakeBackend(const FakeBackend&) = delete;
  FakeBackend& operator=(const FakeBackend&) = delete;

  // --- The test's side.
  void add_output(const std::string& name, StreamConfig config);
  void add_input(const std::string& name, StreamConfig config);
  // Removes a device; its streams report DeviceNotAvailable and stop receiving buffers.
  void remove(const std::string& name);
  void set_default_output(std::optional<std::string> name);
  // Every call fails as if no sound server were reachable.
  void set_unreachable(bool unreachable);
  // The next opens (of any stream) fail with this text, `count` times.
  void fail_opens(std::string text, int count = 1);
  // Makes opening a stream on this device wait until release_opens() (a
  // device vanishing while it opens: the test removes it meanwhile).
  void hold_opens(bool hold);
  // Makes opening a stream wait once the stream runs (it already gets its
  // buffers from the clock) and before the open returns, until
  // release_opens(): what a caller does while a device starts.
  void hold_opened(bool hold);
  void release_opens();
  bool open_waiting() const;
  // When each open of a stream was asked for, successful or not, on the
  // clock set_clock() gave (steady_clock by default).
  std::vector<std::chrono::steady_clock::time_point> open_attempts() const;
  void set_clock(std::function<std::chrono::steady_clock::time_point()> now);

  // What an input stream on a capture device reads: sample for (frame, channel).
  void set_input_signal(std::function<float(std::uint64_t frame, unsigned channel)> f);
  // Gives every running stream `frames` frames: inputs (loopbacks of outputs
  // too) read the signal, outputs fill their buffer.
  void pump(std::size_t frames);
  // Gives every running stream what `d` holds at its own rate (the
  // fractions of a frame carried to the next call).
  void pump_for(std::chrono::nanoseconds d);
  // A thread that pumps (rate × period) frames every period; stop_clock() or the destructor ends it.
  void start_clock(std::chrono::milliseconds period = std::chrono::milliseconds(10));
  void stop_clock();
  // Pauses delivery without stopping the clock (a stalled device).
  void set_stalled(bool stalled);

  void raise_error(const std::string& device, StreamError e);

  // Output samples written so far on a device, converted to f32 (interleaved), then cleared.
  std::vector<float> take_output(const std::string& device);
  std::size_t running_streams() const;
  std::size_t opens() const;  // streams opened so far

  // --- Backend.
  core::Result<std::optional<Device>> default_output() override;
  core::Result<std::vector<Device>> inputs() override;
  core::Result<StreamConfig> default_output_config(const Device& d) override;
  core::Result<StreamConfig> default_input_config(const Device& d) override;
  core::Result<std::unique_ptr<Stream>> open_output(const Device& d, const StreamConfig& c, OutputCallback data,
                                                    ErrorCallback error) override;
  core::Result<std::unique_ptr<Stream>> open_input(const Device& d, const StreamConfig& c, InputCallback data,
                                                   ErrorCallback error) override;

  struct StreamState;

private:
  struct FakeDevice {
    Device device;
    StreamConfig config;
  };
  core::Result<std::unique_ptr<Stream>> open(const Device& d, const StreamConfig& c, OutputCallback out,
                                             InputCallback in, ErrorCallback error);
  void pump_locked(std::size_t frames);
  void pump_stream(StreamState& s, std::size_t frames);

  mutable std::mutex m_;
  std::condition_variable cv_;
  std::map<std::string, FakeDevice> devices_;
  std::optional<std::string> default_output_;
  bool unreachable_ = false;
  std::string fail_text_;
  int fail_count_ = 0;
  bool hold_ = false;
  bool hold_opened_ = false;
  bool waiting_ = false;
  std::vector<std::chrono::steady_clock::time_point> attempts_;
  std::function<std::chrono::steady_clock::time_point()> now_;
  std::function<float(std::uint64_t, unsigned)> signal_;
  std::vector<std::shared_ptr<StreamState>> streams_;
  std::map<std::string, std::vector<float>> written_;
  std::size_t opens_ = 0;
  bool stalled_ = false;

  std::atomic<bool> clock_run_{false};
  std::thread clock_;
};

}  // namespace platform::audio
