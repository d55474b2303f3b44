/*
 * Plays a sound server in memory: devices, failures and the passing of time are set by calls, and
 * audio moves only when pumped, by hand or by the clock thread. open lists a StreamState and
 * returns a FakeStream sharing it; a pump runs the data callbacks of live streams, recording what
 * outputs write and feeding inputs from the signal function. Callbacks run with the backend's
 * mutex held, so one that calls back into the backend or drops its stream would deadlock.
 */
#include "platform/audio/fake.h"

#include <cmath>
#include <cstring>

namespace platform::audio {

// Shared by the backend's list and the FakeStream handle, under the backend's mutex. Once alive is
// false no callback runs, and the next pump outside a stall drops the entry from the list.
struct FakeBackend::StreamState {
  Device device;
  StreamConfig config;
  OutputCallback out;
  InputCallback in;
  ErrorCallback error;
  bool alive = true;
  std::uint64_t frames = 0;
  std::vector<unsigned char> buffer;
  std::chrono::nanoseconds carry{0};  // time not yet given as whole frames (pump_for)
};

namespace {

// Scales integer samples to the range -1 to 1: I16 -32768 gives -1.0 and U16 32768 gives 0.0. A
// format without a case reads as silence.
float to_f32(const unsigned char* p, SampleFormat f) {
  switch (f) {
    case SampleFormat::F32: { float v; std::memcpy(&v, p, 4); return v; }
    case SampleFormat::I32: { std::int32_t v; std::memcpy(&v, p, 4); return static_cast<float>(v) * 4.656613e-10f; }
    case SampleFormat::I16: { std::int16_t v; std::memcpy(&v, p, 2); return static_cast<float>(v) / 32768.0f; }
    case SampleFormat::U16: {
      std::uint16_t v; std::memcpy(&v, p, 2);
      return (static_cast<float>(v) - 32768.0f) / 32768.0f;
    }
    default: return 0.0f;
  }
}

// Clamps before the cast, since converting an out-of-range float to an integer is undefined: for
// I16, 1.0 scales to 32768 and is held at 32767.
void from_f32(float x, unsigned char* p, SampleFormat f) {
  switch (f) {
    case SampleFormat::F32: std::memcpy(p, &x, 4); break;
    case SampleFormat::I32: {
      double d = std::fmax(-2147483648.0, std::fmin(2147483647.0, static_cast<double>(x) * 2147483648.0));
      std::int32_t v = std::isnan(d) ? 0 : static_cast<std::int32_t>(d);
      std::memcpy(p, &v, 4);
      break;
    }
    case SampleFormat::I16: {
      float d = std::fmax(-32768.0f, std::fmin(32767.0f, x * 32768.0f));
      std::int16_t v = std::isnan(d) ? 0 : static_cast<std::int16_t>(d);
      std::memcpy(p, &v, 2);
      break;
    }
    default: std::memset(p, 0, sample_bytes(f)); break;
  }
}

class FakeStream final : public Stream {
public:
  FakeStream(std::shared_ptr<FakeBackend> owner, std::shared_ptr<FakeBackend::StreamState> s, std::mutex& m)
      : owner_(std::move(owner)), s_(std::move(s)), m_(m) {}
  // Taking the mutex waits for a pump in progress, so no callback runs after this returns.
  // Clearing the callbacks frees their captures even while the state is still listed.
  ~FakeStream() override {
    std::lock_guard l(m_);
    s_->alive = false;
    s_->out = nullptr;
    s_->in = nullptr;
    s_->error = nullptr;
  }

private:
  std::shared_ptr<FakeBackend> owner_;  // keeps the mutex alive
  std::shared_ptr<FakeBackend::StreamState> s_;
  std::mutex& m_;
};

}  // namespace

FakeBackend::~FakeBackend() { stop_clock(); }

void FakeBackend::add_output(const std::string& name, StreamConfig config) {
  std::lock_guard l(m_);
  devices_[name] = FakeDevice{Device{name, "Sortie " + name, true}, config};
}

void FakeBackend::add_input(const std::string& name, StreamConfig config) {
  std::lock_guard l(m_);
  devices_[name] = FakeDevice{Device{name, "Entrée " + name, false}, config};
}

// Marks each stream dead before telling it, so the error comes once and no data follows. The
// entries stay listed until a pump removes them.
void FakeBackend::remove(const std::string& name) {
  std::lock_guard l(m_);
  devices_.erase(name);
  if (default_output_ == name) default_output_.reset();
  for (auto& s : streams_) {
    if (!s->alive || s->device.name != name) continue;
    s->alive = false;
    if (s->error) s->error(StreamError{ErrorKind::DeviceNotAvailable, "périphérique retiré (" + name + ")"});
  }
}

void FakeBackend::set_default_output(std::optional<std::string> name) {
  std::lock_guard l(m_);
  default_output_ = std::move(name);
}

// Becoming reachable again revives no stream: those lost with the server stay dead and have to be
// reopened.
void FakeBackend::set_unreachable(bool unreachable) {
  std::lock_guard l(m_);
  unreachable_ = unreachable;
  if (!unreachable) return;
  for (auto& s : streams_) {
    if (!s->alive) continue;
    s->alive = false;
    if (s->error) s->error(StreamError{ErrorKind::HostUnavailable, "serveur de son perdu"});
  }
}

void FakeBackend::fail_opens(std::string text, int count) {
  std::lock_guard l(m_);
  fail_text_ = std::move(text);
  fail_count_ = count;
}

void FakeBackend::hold_opens(bool hold) {
  std::lock_guard l(m_);
  hold_ = hold;
  cv_.notify_all();
}

void FakeBackend::hold_opened(bool hold) {
  std::lock_guard l(m_);
  hold_opened_ = hold;
  cv_.notify_all();
}

void FakeBackend::release_opens() {
  std::lock_guard l(m_);
  hold_ = false;
  hold_opened_ = false;
  cv_.notify_all();
}

void FakeBackend::set_clock(std::function<std::chrono::steady_clock::time_point()> now) {
  std::lock_guard l(m_);
  now_ = std::move(now);
}

std::vector<std::chrono::steady_clock::time_point> FakeBackend::open_attempts() const {
  std::lock_guard l(m_);
  return attempts_;
}

bool FakeBackend::open_waiting() const {
  std::lock_guard l(m_);
  return waiting_;
}

void FakeBackend::set_input_signal(std::function<float(std::uint64_t, unsigned)> f) {
  std::lock_guard l(m_);
  signal_ = std::move(f);
}

void FakeBackend::pump(std::size_t frames) {
  std::lock_guard l(m_);
  pump_locked(frames);
}

// Gives each stream the whole frames due at its own rate and carries the remaining time. At 44100
// Hz, 1 ms yields 44 frames, worth 997732 ns, and 2268 ns are carried; the tenth such call yields
// 45, so 10 ms make 441 frames.
void FakeBackend::pump_for(std::chrono::nanoseconds d) {
  std::lock_guard l(m_);
  // Time passed during a stall is dropped, not carried, so no burst follows it.
  if (stalled_) return;
  for (auto& s : streams_) {
    if (!s->alive) continue;
    s->carry += d;
    const auto rate = static_cast<std::int64_t>(s->config.rate);
    const std::int64_t frames = s->carry.count() * rate / 1'000'000'000;
    s->carry -= std::chrono::nanoseconds(frames * 1'000'000'000 / (rate == 0 ? 1 : rate));
    if (frames > 0) pump_stream(*s, static_cast<std::size_t>(frames));
  }
  std::erase_if(streams_, [](const auto& s) { return !s->alive; });
}

void FakeBackend::pump_locked(std::size_t frames) {
  if (stalled_) return;
  for (auto& s : streams_) {
    if (!s->alive) continue;
    pump_stream(*s, frames);
  }
  std::erase_if(streams_, [](const auto& s) { return !s->alive; });
}

void FakeBackend::pump_stream(StreamState& st, std::size_t frames) {
  StreamState* s = &st;
  {
    const std::size_t ch = s->config.channels;
    const std::size_t bytes = sample_bytes(s->config.format);
    const std::size_t n = frames * ch;
    s->buffer.assign(n * bytes, 0);
    if (s->out) {
      s->out(s->buffer.data(), n);
      // Kept by device name, not by stream: successive streams on one device add to the same
      // record until take_output empties it.
      auto& w = written_[s->device.name];
      for (std::size_t i = 0; i < n; ++i) w.push_back(to_f32(s->buffer.data() + i * bytes, s->config.format));
      // Bound what a test that never looks would keep.
      if (w.size() > (1u << 24)) w.erase(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(w.size() / 2));
    } else if (s->in) {
      for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < ch; ++c) {
          float v = signal_ ? signal_(s->frames + f, static_cast<unsigned>(c)) : 0.0f;
          // Interleaved position: in stereo F32, frame 3 of channel 1 starts at byte (3 * 2 + 1) *
          // 4 = 28.
          from_f32(v, s->buffer.data() + (f * ch + c) * bytes, s->config.format);
        }
      s->in(s->buffer.data(), n);
    }
    s->frames += frames;
  }
}

void FakeBackend::start_clock(std::chrono::milliseconds period) {
  stop_clock();
  clock_run_ = true;
  clock_ = std::thread([this, period] {
    auto next = std::chrono::steady_clock::now();
    while (clock_run_) {
      // Counts from the planned time, not the current one, so time spent pumping does not build up
      // as drift.
      next += period;
      {
        std::lock_guard l(m_);
        std::uint32_t rate = 48000;
        for (auto& s : streams_)
          if (s->alive) { rate = s->config.rate; break; }
        pump_locked(static_cast<std::size_t>(rate) * static_cast<std::size_t>(period.count()) / 1000);
      }
      std::this_thread::sleep_until(next);
    }
  });
}

// Call it without holding the mutex: the clock thread may be waiting for that mutex, and the join
// would never end.
void FakeBackend::stop_clock() {
  clock_run_ = false;
  if (clock_.joinable()) clock_.join();
}

void FakeBackend::set_stalled(bool stalled) {
  std::lock_guard l(m_);
  stalled_ = stalled;
}

// Unlike remove, this leaves the stream alive, and its data callbacks go on.
void FakeBackend::raise_error(const std::string& device, StreamError e) {
  std::lock_guard l(m_);
  for (auto& s : streams_)
    if (s->alive && s->device.name == device && s->error) s->error(e);
}

std::vector<float> FakeBackend::take_output(const std::string& device) {
  std::lock_guard l(m_);
  auto out = std::move(written_[device]);
  written_[device].clear();
  return out;
}

std::size_t FakeBackend::running_streams() const {
  std::lock_guard l(m_);
  std::size_t n = 0;
  for (auto& s : streams_) n += s->alive ? 1 : 0;
  return n;
}

std::size_t FakeBackend::opens() const {
  std::lock_guard l(m_);
  return opens_;
}

core::Result<std::optional<Device>> FakeBackend::default_output() {
  std::lock_guard l(m_);
  if (unreachable_) return core::err("serveur de son injoignable");
  if (!default_output_) return std::optional<Device>{};
  // A default that names no known device reads as none, not as an error.
  auto it = devices_.find(*default_output_);
  if (it == devices_.end()) return std::optional<Device>{};
  return std::optional<Device>{it->second.device};
}

core::Result<std::vector<Device>> FakeBackend::inputs() {
  std::lock_guard l(m_);
  if (unreachable_) return core::err("serveur de son injoignable");
  std::vector<Device> out;
  for (auto& [name, d] : devices_)
    if (!d.device.output) out.push_back(d.device);
  return out;
}

core::Result<StreamConfig> FakeBackend::default_output_config(const Device& d) {
  std::lock_guard l(m_);
  if (unreachable_) return core::err("serveur de son injoignable");
  auto it = devices_.find(d.name);
  if (it == devices_.end() || !it->second.device.output) return core::err("périphérique introuvable (" + d.name + ")");
  return it->second.config;
}

core::Result<StreamConfig> FakeBackend::default_input_config(const Device& d) {
  std::lock_guard l(m_);
  if (unreachable_) return core::err("serveur de son injoignable");
  auto it = devices_.find(d.name);
  // An output device is accepted here, unlike an input in default_output_config, because its
  // loopback is opened as an input stream.
  if (it == devices_.end()) return core::err("périphérique introuvable (" + d.name + ")");
  return it->second.config;
}

core::Result<std::unique_ptr<Stream>> FakeBackend::open_output(const Device& d, const StreamConfig& c,
                                                               OutputCallback data, ErrorCallback error) {
  return open(d, c, std::move(data), InputCallback{}, std::move(error));
}

core::Result<std::unique_ptr<Stream>> FakeBackend::open_input(const Device& d, const StreamConfig& c,
                                                              InputCallback data, ErrorCallback error) {
  return open(d, c, OutputCallback{}, std::move(data), std::move(error));
}

core::Result<std::unique_ptr<Stream>> FakeBackend::open(const Device& d, const StreamConfig& c, OutputCallback out,
                                                        InputCallback in, ErrorCallback error) {
  std::unique_lock l(m_);
  // Noted before any hold or failure, so refused opens are listed too, while opens_ counts
  // successes.
  attempts_.push_back(now_ ? now_() : std::chrono::steady_clock::now());
  if (hold_) {
    waiting_ = true;
    // Waiting releases the mutex, so a test can change the backend meanwhile. The checks come
    // afterwards and see those changes, such as a device removed during the hold.
    cv_.wait(l, [&] { return !hold_; });
    waiting_ = false;
  }
  if (unreachable_) return core::err("serveur de son injoignable");
  if (fail_count_ > 0) {
    --fail_count_;
    return core::err(fail_text_);
  }
  if (!devices_.count(d.name)) return core::err("périphérique introuvable (" + d.name + ")");
  auto s = std::make_shared<StreamState>();
  s->device = d;
  s->config = c;
  s->out = std::move(out);
  s->in = std::move(in);
  s->error = std::move(error);
  streams_.push_back(s);
  ++opens_;
  // The stream is already listed here, so it can be pumped or lose its device before the caller
  // receives its handle.
  if (hold_opened_) {
    waiting_ = true;
    cv_.wait(l, [&] { return !hold_opened_; });
    waiting_ = false;
  }
  // shared_from_this requires the backend itself to be owned by a shared_ptr; the handle then
  // keeps it alive.
  return std::unique_ptr<Stream>(std::make_unique<FakeStream>(shared_from_this(), s, m_));
}

}  // namespace platform::audio
