/*
 * Plays and captures sound through a PulseAudio server, turning libpulse's asynchronous requests
 * into blocking calls. A single Core owns the event thread and the server context; a back end call
 * takes the mainloop lock, connects if needed, sends its request and sleeps in wait_until() until
 * a callback on the event thread signals it. An opened stream shares ownership of the Core and is
 * then driven from the event thread, where on_write and on_read hand buffers to the caller's
 * callbacks. Losses, moves and xruns reach the caller through the stream's error callback on that
 * same thread.
 */
#include "platform/audio/pulse.h"

#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <utility>

#include <spdlog/spdlog.h>

namespace platform::audio {
namespace {

using namespace std::chrono;

// A format without a counterpart gives nullopt, and PulseStream::connect() then refuses it before
// any stream exists.
std::optional<pa_sample_format_t> to_pulse(SampleFormat f) {
  switch (f) {
    case SampleFormat::U8: return PA_SAMPLE_U8;
    case SampleFormat::I16: return PA_SAMPLE_S16LE;
    case SampleFormat::I32: return PA_SAMPLE_S32LE;
    case SampleFormat::F32: return PA_SAMPLE_FLOAT32LE;
    case SampleFormat::I24: return PA_SAMPLE_S24_32LE;
    default: return std::nullopt;
  }
}

// The mainloop and its context, shared by the back end and its streams (a
// stream outlives nothing it needs). Every member is touched with the
// mainloop lock held.
struct Core {
  pa_threaded_mainloop* ml = nullptr;
  pa_context* ctx = nullptr;
  PulseOptions options;
  std::string default_sink;  // from the server info, kept fresh by subscription events
  bool have_server_info = false;

  // A loop that cannot be created or started leaves ml null instead of throwing. Lock then does
  // nothing and connect() returns an error, so the back end object stays usable and each call
  // reports the failure.
  explicit Core(PulseOptions o) : options(std::move(o)) {
    ml = pa_threaded_mainloop_new();
    if (ml) pa_threaded_mainloop_set_name(ml, "kelvaro-pulse");
    if (ml && pa_threaded_mainloop_start(ml) < 0) {
      pa_threaded_mainloop_free(ml);
      ml = nullptr;
    }
  }
  ~Core() {
    if (!ml) return;
    pa_threaded_mainloop_lock(ml);
    drop_context();
    pa_threaded_mainloop_unlock(ml);
    // Stopping joins the event thread, which needs the lock to finish its current round, so the
    // lock must be released first. For the same reason the last owner of a Core must not let go of
    // it on the event thread.
    pa_threaded_mainloop_stop(ml);
    pa_threaded_mainloop_free(ml);
  }
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // Called with the lock held. The callbacks are cleared before the disconnect, which would
  // otherwise call back into this object, and the cached server facts go too, so that the next
  // connect() cannot take an old answer for a new one.
  void drop_context() {
    if (!ctx) return;
    pa_context_set_state_callback(ctx, nullptr, nullptr);
    pa_context_set_subscribe_callback(ctx, nullptr, nullptr);
    pa_context_disconnect(ctx);
    pa_context_unref(ctx);
    ctx = nullptr;
    have_server_info = false;
    default_sink.clear();
  }

  std::string error_text() const {
    return ctx ? std::string(pa_strerror(pa_context_errno(ctx))) : std::string("contexte absent");
  }

  static void wake(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* ud) {
    pa_threaded_mainloop_signal(static_cast<Core*>(ud)->ml, 0);
  }

  // Waits (lock held) until done() or the time limit, waking on every signal
  // of the mainloop and on a timer of our own at the limit.
  template <typename F>
  bool wait_until(F done) {
    if (done()) return true;
    const auto deadline = steady_clock::now() + options.limit;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(ml);
    struct timeval tv;
    pa_gettimeofday(&tv);
    // The timer fires 1 ms after the limit: 3000 ms becomes 3,001,000 µs. When it wakes the loop
    // below, the deadline has then passed and the wait ends; a timer firing just before it would
    // put the caller back to sleep with nothing left to wake it.
    pa_timeval_add(&tv, static_cast<pa_usec_t>(duration_cast<microseconds>(options.limit).count()) + 1000);
    pa_time_event* timer = api->time_new(api, &tv, &Core::wake, this);
    bool ok = true;
    while (!done()) {
      if (steady_clock::now() >= deadline) { ok = false; break; }
      // The wait gives up the lock while it sleeps, which lets the event thread run the callbacks
      // that make done() true. A wake-up proves nothing by itself, since any signal causes one, so
      // done() is tested again each time.
      pa_threaded_mainloop_wait(ml);
    }
    if (timer) api->time_free(timer);
    return ok;
  }

  static void on_context_state(pa_context*, void* ud) { pa_threaded_mainloop_signal(static_cast<Core*>(ud)->ml, 0); }

  static void on_server_info(pa_context*, const pa_server_info* info, void* ud) {
    auto* self = static_cast<Core*>(ud);
    if (info) {
      // A server without a default sink leaves the name empty, while have_server_info records that
      // it did answer.
      self->default_sink = info->default_sink_name ? info->default_sink_name : "";
      self->have_server_info = true;
    }
    pa_threaded_mainloop_signal(self->ml, 0);
  }

  static void on_event(pa_context* c, pa_subscription_event_type_t t, uint32_t, void* ud) {
    auto* self = static_cast<Core*>(ud);
    const auto facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    // The default sink changes with a server event; a removed or added sink
    // can change it too, without one on some servers.
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER || facility == PA_SUBSCRIPTION_EVENT_SINK) {
      // This runs on the event thread, which must not wait, so the answer arrives later in
      // on_server_info. Dropping the reference at once does not cancel the request.
      if (pa_operation* op = pa_context_get_server_info(c, &Core::on_server_info, self)) pa_operation_unref(op);
    }
  }

  bool ready() const { return ctx && pa_context_get_state(ctx) == PA_CONTEXT_READY; }

  // Connects when not connected (lock held); a dead context is replaced.
  core::Status connect() {
    if (!ml) return core::err("PulseAudio : boucle d'événements indisponible");
    // A live context is reused, so only the first call, or one after the connection was lost, pays
    // for a new connection.
    if (ready()) return {};
    drop_context();
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "kelvaro");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "kelvaro");
    ctx = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(ml), "kelvaro", props);
    pa_proplist_free(props);
    if (!ctx) return core::err("PulseAudio : contexte impossible");
    pa_context_set_state_callback(ctx, &Core::on_context_state, this);
    const char* server = options.server ? options.server->c_str() : nullptr;
    // With NOAUTOSPAWN a missing server is an error here; libpulse does not start one.
    if (pa_context_connect(ctx, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      // The text must be read before drop_context(): afterwards ctx is null and error_text() could
      // only say that there is no context.
      std::string e = error_text();
      drop_context();
      return core::err("serveur PulseAudio injoignable (" + e + ")");
    }
    const bool settled = wait_until([&] {
      const auto s = pa_context_get_state(ctx);
      // The wait ends on failure as well as on success, so a refused connection is reported at
      // once rather than after the whole time limit.
      return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    if (!settled || !ready()) {
      std::string e = settled ? error_text() : std::string("délai dépassé");
      drop_context();
      return core::err("serveur PulseAudio injoignable (" + e + ")");
    }
    pa_context_set_subscribe_callback(ctx, &Core::on_event, this);
    // Subscribing comes before the first query, so a default sink that changes between the two
    // still brings an event and a fresh query.
    if (pa_operation* op = pa_context_subscribe(
            ctx, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK),
            nullptr, nullptr))
      pa_operation_unref(op);
    if (pa_operation* op = pa_context_get_server_info(ctx, &Core::on_server_info, this)) {
      wait_until([&] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING || !ready(); });
      pa_operation_unref(op);
    }
    // Tests whether a reply came, not whether the name is filled in: a server with no default sink
    // is still a working connection. Without a reply the context is dropped, so the next call
    // starts afresh.
    if (!have_server_info) {
      drop_context();
      return core::err("serveur PulseAudio muet");
    }
    return {};
  }

  // Runs one request (lock held) and waits for its end.
  core::Status finish(pa_operation* op) {
    // libpulse returns a null operation when it could not send the request; the context then holds
    // the reason.
    if (!op) return core::err("PulseAudio : " + error_text());
    const bool ok = wait_until([&] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING || !ready(); });
    const auto state = pa_operation_get_state(op);
    // A request that timed out must be cancelled: its callback writes into a query object on the
    // caller's stack, which is gone once the caller returns.
    if (state == PA_OPERATION_RUNNING) pa_operation_cancel(op);
    pa_operation_unref(op);
    if (!ok) return core::err("PulseAudio : délai dépassé");
    if (state != PA_OPERATION_DONE) return core::err("PulseAudio : " + error_text());
    return {};
  }
};

// Holds the mainloop lock for a scope. A null mainloop is accepted, so callers can take the lock
// first and let connect() report the failure.
struct Lock {
  pa_threaded_mainloop* ml;
  explicit Lock(pa_threaded_mainloop* m) : ml(m) { if (ml) pa_threaded_mainloop_lock(ml); }
  ~Lock() { if (ml) pa_threaded_mainloop_unlock(ml); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

struct SinkFacts {
  bool found = false;
  Device device;
  StreamConfig config;
  bool config_ok = false;
  std::string monitor;
};

// A device's configuration: its own rate and channels, and F32 whatever its
// native format is. The server converts every stream to the device's
// format, so a 24-bit card (or an 8-bit, a-law, ...) plays and records
// through the format the engine handles, never through one it refuses.
StreamConfig config_of(const pa_sample_spec& ss, bool& ok) {
  StreamConfig c;
  c.rate = ss.rate;
  c.channels = ss.channels;
  c.format = SampleFormat::F32;
  ok = ss.rate > 0 && ss.channels > 0;
  return c;
}

// Carries the answer from on_sink back to sink_facts(); the core is there so that the callback can
// signal the waiting thread.
struct SinkQuery {
  Core* core;
  SinkFacts facts;
};

void on_sink(pa_context*, const pa_sink_info* i, int eol, void* ud) {
  auto* q = static_cast<SinkQuery*>(ud);
  if (eol == 0 && i && !q->facts.found) {
    q->facts.found = true;
    q->facts.device.name = i->name ? i->name : "";
    q->facts.device.description = i->description ? i->description : "";
    q->facts.device.output = true;
    q->facts.config = config_of(i->sample_spec, q->facts.config_ok);
    q->facts.monitor = i->monitor_source_name ? i->monitor_source_name : "";
  }
  // The callback runs once per sink with eol at 0, then once more with a nonzero eol at the end or
  // on an error. Only that last call wakes the waiter, which resumes after the event thread has
  // released the lock.
  if (eol != 0) pa_threaded_mainloop_signal(q->core->ml, 0);
}

// The three vectors grow together in on_source, so the same index means the same source in each of
// them.
struct SourceQuery {
  Core* core;
  std::vector<Device> devices;
  std::vector<StreamConfig> configs;
  std::vector<bool> config_ok;
};

void on_source(pa_context*, const pa_source_info* i, int eol, void* ud) {
  auto* q = static_cast<SourceQuery*>(ud);
  if (eol == 0 && i) {
    // Monitor sources are left out of the capture devices: a loopback is opened through its output
    // device, and open_input() finds the monitor itself.
    if (i->monitor_of_sink == PA_INVALID_INDEX) {
      Device d;
      d.name = i->name ? i->name : "";
      d.description = i->description ? i->description : "";
      d.output = false;
      bool ok = false;
      q->devices.push_back(std::move(d));
      q->configs.push_back(config_of(i->sample_spec, ok));
      q->config_ok.push_back(ok);
    }
  }
  if (eol != 0) pa_threaded_mainloop_signal(q->core->ml, 0);
}

core::Result<SinkFacts> sink_facts(Core& core, const std::string& name) {
  SinkQuery q{&core, {}};
  auto st = core.finish(pa_context_get_sink_info_by_name(core.ctx, name.c_str(), &on_sink, &q));
  // An unknown sink ends the request with an error: that is "not found".
  if (!st && core.ready()) return q.facts;
  if (!st) return core::err(st.error());
  return q.facts;
}

// One stream with its callbacks. The callbacks run on the mainloop thread
// with its lock held, so taking the lock in the destructor waits for a
// running callback and stops every later one.
class PulseStream final : public Stream {
public:
  PulseStream(std::shared_ptr<Core> core, StreamConfig cfg, OutputCallback out, InputCallback in, ErrorCallback err)
      : core_(std::move(core)), cfg_(cfg), out_(std::move(out)), in_(std::move(in)), err_(std::move(err)),
        bytes_(sample_bytes(cfg.format)) {}

  ~PulseStream() override {
    // The lock is released at the end of this body, before the member core_ is destroyed. If this
    // stream was the last owner, ~Core therefore runs without the lock, as stopping the loop
    // requires.
    Lock l(core_->ml);
    // s_ is still null when connect() refused the configuration before creating a stream.
    if (!s_) return;
    // The callbacks go first, because disconnecting changes the stream's state and would otherwise
    // call on_state on an object being destroyed.
    pa_stream_set_state_callback(s_, nullptr, nullptr);
    pa_stream_set_write_callback(s_, nullptr, nullptr);
    pa_stream_set_read_callback(s_, nullptr, nullptr);
    pa_stream_set_underflow_callback(s_, nullptr, nullptr);
    pa_stream_set_overflow_callback(s_, nullptr, nullptr);
    pa_stream_set_moved_callback(s_, nullptr, nullptr);
    pa_stream_set_suspended_callback(s_, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(s_))) pa_stream_disconnect(s_);
    pa_stream_unref(s_);
    s_ = nullptr;
  }

  // Lock held. `device` is the sink (output) or source (input) to connect to.
  core::Status connect(const std::string& device, bool output) {
    auto fmt = to_pulse(cfg_.format);
    if (!fmt) return core::err("PulseAudio : format " + std::string(format_name(cfg_.format)) + " impossible");
    pa_sample_spec ss{*fmt, cfg_.rate, static_cast<uint8_t>(cfg_.channels)};
    if (!pa_sample_spec_valid(&ss)) return core::err("PulseAudio : configuration refusée");
    pa_channel_map map;
    // Channels beyond those the default layout covers get auxiliary positions, so unusual channel
    // counts can still be opened.
    if (!pa_channel_map_init_extend(&map, ss.channels, PA_CHANNEL_MAP_DEFAULT))
      return core::err("PulseAudio : disposition des canaux impossible");
    s_ = pa_stream_new(core_->ctx, output ? "lecture" : "capture", &ss, &map);
    if (!s_) return core::err("PulseAudio : " + core_->error_text());
    pa_stream_set_state_callback(s_, &PulseStream::on_state, this);
    pa_stream_set_moved_callback(s_, &PulseStream::on_moved, this);
    // Short buffers: positions shown to the user follow what is heard.
    pa_buffer_attr attr;
    // All bits set makes every field (uint32_t)-1, which asks the server for its own default; only
    // the field that matters for the direction is then replaced.
    std::memset(&attr, 0xff, sizeof attr);
    // ADJUST_LATENCY lets the server tune the device's own latency towards the requested size.
    // DONT_MOVE ties the stream to this device, so a new default output does not carry it along.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    int rc = 0;
    if (output) {
      // Aims at 40 ms of buffered sound: at 48000 Hz in stereo F32 that is 1920 frames of 8 bytes,
      // or 15360 bytes.
      attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(40000, &ss));
      pa_stream_set_write_callback(s_, &PulseStream::on_write, this);
      pa_stream_set_underflow_callback(s_, &PulseStream::on_underflow, this);
      rc = pa_stream_connect_playback(s_, device.c_str(), &attr, flags, nullptr, nullptr);
    } else {
      // Asks for capture fragments of 20 ms, 7680 bytes at 48000 Hz in stereo F32.
      attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(20000, &ss));
      pa_stream_set_read_callback(s_, &PulseStream::on_read, this);
      pa_stream_set_overflow_callback(s_, &PulseStream::on_overflow, this);
      rc = pa_stream_connect_record(s_, device.c_str(), &attr, flags);
    }
    if (rc < 0) return core::err("PulseAudio : " + core_->error_text());
    // The lock is given up during this wait, so the data callback can already run before the open
    // call returns.
    const bool settled = core_->wait_until([&] {
      const auto st = pa_stream_get_state(s_);
      return st == PA_STREAM_READY || !PA_STREAM_IS_GOOD(st);
    });
    if (!settled) return core::err("PulseAudio : délai dépassé à l'ouverture du flux");
    if (pa_stream_get_state(s_) != PA_STREAM_READY) return core::err("PulseAudio : " + core_->error_text());
    // From here on on_state reports a loss through the error callback; a failure before this point
    // is only returned by connect().
    started_ = true;
    return {};
  }

private:
  // Runs on the event thread, and an exception must not travel through libpulse's C frames, so it
  // is swallowed. Neither the error nor the data callbacks may destroy the stream or call the back
  // end: both take the mainloop lock, which libpulse forbids on this thread.
  void report(ErrorKind kind, std::string text) {
    if (!err_) return;
    try {
      err_(StreamError{kind, std::move(text)});
    } catch (...) {
    }
  }

  static void on_state(pa_stream* s, void* ud) {
    auto* self = static_cast<PulseStream*>(ud);
    // The signal precedes the early return because connect() is waiting for these same state
    // changes while started_ is still false.
    pa_threaded_mainloop_signal(self->core_->ml, 0);
    if (!self->started_ || self->lost_) return;
    const auto st = pa_stream_get_state(s);
    if (PA_STREAM_IS_GOOD(st)) return;
    // Set before reporting, so a stream that goes from one bad state to another reports its loss
    // once.
    self->lost_ = true;
    // A dead context means the whole server is gone; with a live one, only this stream's device
    // is.
    const bool host_gone = pa_context_get_state(pa_stream_get_context(s)) != PA_CONTEXT_READY;
    if (host_gone)
      self->report(ErrorKind::HostUnavailable, "serveur PulseAudio perdu (" + self->core_->error_text() + ")");
    else
      self->report(ErrorKind::DeviceNotAvailable, "périphérique perdu (" + self->core_->error_text() + ")");
  }
  static void on_moved(pa_stream*, void* ud) {
    static_cast<PulseStream*>(ud)->report(ErrorKind::RouteChanged, "flux déplacé");
  }
  static void on_underflow(pa_stream*, void* ud) {
    static_cast<PulseStream*>(ud)->report(ErrorKind::Xrun, "tampon de lecture vide");
  }
  static void on_overflow(pa_stream*, void* ud) {
    static_cast<PulseStream*>(ud)->report(ErrorKind::Xrun, "tampon de capture plein");
  }

  static void on_write(pa_stream* s, size_t nbytes, void* ud) {
    auto* self = static_cast<PulseStream*>(ud);
    const std::size_t frame = self->bytes_ * self->cfg_.channels;
    // libpulse may offer a smaller area than asked for, so the request is filled in several
    // rounds. A remainder shorter than one frame is left unwritten, since writes must hold whole
    // frames.
    while (nbytes >= frame) {
      void* data = nullptr;
      size_t n = nbytes;
      if (pa_stream_begin_write(s, &data, &n) < 0 || !data || n < frame) return;
      n -= n % frame;
      try {
        // The count passed is in samples, not frames: 15360 bytes of F32 give 3840 samples, which
        // is 1920 stereo frames.
        self->out_(data, n / self->bytes_);
      } catch (...) {
        // The area may be partly filled when the callback throws; zeroing it keeps leftovers from
        // being played, and the write below still answers the server's request.
        std::memset(data, 0, n);
      }
      if (pa_stream_write(s, data, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
      nbytes -= n;
    }
  }

  static void on_read(pa_stream* s, size_t, void* ud) {
    auto* self = static_cast<PulseStream*>(ud);
    while (pa_stream_readable_size(s) > 0) {
      const void* data = nullptr;
      size_t n = 0;
      if (pa_stream_peek(s, &data, &n) < 0) return;
      // Nothing is buffered, and libpulse does not allow a drop in that case.
      if (n == 0) return;
      // Null data with a nonzero size is a hole in the recording. It is not passed on, but it
      // still has to be dropped below, or the next peek would return it again.
      if (data) {
        try {
          self->in_(data, n / self->bytes_);
        } catch (...) {
        }
      }
      pa_stream_drop(s);
    }
  }

  std::shared_ptr<Core> core_;
  StreamConfig cfg_;
  OutputCallback out_;
  InputCallback in_;
  ErrorCallback err_;
  std::size_t bytes_;
  pa_stream* s_ = nullptr;
  bool started_ = false;
  bool lost_ = false;
};

class PulseBackend final : public Backend {
public:
  explicit PulseBackend(const PulseOptions& o) : core_(std::make_shared<Core>(o)) {}

  core::Result<std::optional<Device>> default_output() override {
    Lock l(core_->ml);
    if (auto st = core_->connect(); !st) return core::err(st.error());
    if (core_->default_sink.empty()) return std::optional<Device>{};
    auto facts = sink_facts(*core_, core_->default_sink);
    if (!facts) return core::err(facts.error());
    if (!facts->found) return std::optional<Device>{};
    return std::optional<Device>{facts->device};
  }

  core::Result<std::vector<Device>> inputs() override {
    Lock l(core_->ml);
    if (auto st = core_->connect(); !st) return core::err(st.error());
    SourceQuery q{core_.get(), {}, {}, {}};
    if (auto st = core_->finish(pa_context_get_source_info_list(core_->ctx, &on_source, &q)); !st)
      return core::err(st.error());
    return q.devices;
  }

  core::Result<StreamConfig> default_output_config(const Device& d) override {
    Lock l(core_->ml);
    if (auto st = core_->connect(); !st) return core::err(st.error());
    auto facts = sink_facts(*core_, d.name);
    if (!facts) return core::err(facts.error());
    if (!facts->found) return core::err("périphérique introuvable (" + d.name + ")");
    if (!facts->config_ok) return core::err("format de sortie inconnu (" + d.name + ")");
    return facts->config;
  }

  core::Result<StreamConfig> default_input_config(const Device& d) override {
    // Delegates before locking, because default_output_config() takes the lock itself and its
    // waits need the lock held only once to release it fully.
    if (d.output) return default_output_config(d);
    Lock l(core_->ml);
    if (auto st = core_->connect(); !st) return core::err(st.error());
    SourceQuery q{core_.get(), {}, {}, {}};
    if (auto st = core_->finish(pa_context_get_source_info_list(core_->ctx, &on_source, &q)); !st)
      return core::err(st.error());
    // The list is asked for again on each call, so a source unplugged since inputs() is reported
    // as not found.
    for (std::size_t i = 0; i < q.devices.size(); ++i) {
      if (q.devices[i].name != d.name) continue;
      if (!q.config_ok[i]) return core::err("format d'entrée inconnu (" + d.name + ")");
      return q.configs[i];
    }
    return core::err("périphérique introuvable (" + d.name + ")");
  }

  core::Result<std::unique_ptr<Stream>> open_output(const Device& d, const StreamConfig& c, OutputCallback data,
                                                    ErrorCallback error) override {
    Lock l(core_->ml);
    if (auto st = core_->connect(); !st) return core::err(st.error());
    auto s = std::make_unique<PulseStream>(core_, c, std::move(data), InputCallback{}, std::move(error));
    // On failure s is destroyed before l, so its destructor takes the lock a second time; the
    // mainloop lock is recursive and allows this.
    if (auto st = s->connect(d.name, true); !st) return core::err(st.error());
    return std::unique_ptr<Stream>(std::move(s));
  }

  core::Result<std::unique_ptr<Stream>> open_input(const Device& d, const StreamConfig& c, InputCallback data,
                                                   ErrorCallback error) override {
    Lock l(core_->ml);
    if (auto st = core_->connect(); !st) return core::err(st.error());
    std::string source = d.name;
    if (d.output) {
      // The loopback of an output is its sink's monitor source.
      auto facts = sink_facts(*core_, d.name);
      if (!facts) return core::err(facts.error());
      if (!facts->found || facts->monitor.empty()) return core::err("périphérique introuvable (" + d.name + ")");
      source = facts->monitor;
    }
    auto s = std::make_unique<PulseStream>(core_, c, OutputCallback{}, std::move(data), std::move(error));
    if (auto st = s->connect(source, false); !st) return core::err(st.error());
    return std::unique_ptr<Stream>(std::move(s));
  }

private:
  std::shared_ptr<Core> core_;
};

}  // namespace

// Starts the event thread but does not contact the server; the first call on the back end does
// that.
std::shared_ptr<Backend> make_pulse_backend(const PulseOptions& options) {
  return std::make_shared<PulseBackend>(options);
}

}  // namespace platform::audio
