/*
 * Runs the audio engine: one thread that opens a source, keeps it going and reopens it when its
 * device goes away. create_engine builds the shared objects and starts the thread; set_source
 * sends a source through a channel and wakes it. The thread's loop gives new sources to select and
 * otherwise calls periodic about every 20 ms for seeks, loops, lost streams and retries. Both open
 * sources through the same function, which returns either a complete set of parts or a failure
 * that says whether retrying makes sense. Stream, decoder and retry state belong to the thread;
 * the rest is shared through atomics and mutexes.
 */
#include "audio/engine.h"

#include "journal/plantage.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>
#include <variant>

#include "audio/engine_probe.h"
#include "core/num.h"
#include "i18n/i18n.h"

namespace audio {

namespace pa = platform::audio;
using Instant = EngineClock::Instant;
using namespace std::chrono_literals;

void AudioEngine::set_source(Source s) {
  if (auto* f = std::get_if<File>(&s))
    status->set(i18n::tr_args("Ouverture de {nom}…", {{"nom", file_display_name(f->path)}}));
  // Copied before the move below empties s. The opening message was set before the send, so it
  // cannot overwrite the status the thread sets for this source.
  source = s;
  (void)commands.send(std::move(s));
  // Wakes after sending, so the thread finds the source when it looks.
  if (clock) clock->wake();
}

AudioEngine create_engine(EngineConfig config) {
  auto [tx, rx] = core::make_channel<Source>();
  AudioEngine e;
  e.commands = std::move(tx);
  e.tap = std::make_shared<Tap>();
  e.status = std::make_shared<StatusText>();
  e.status->set(std::string(i18n::tr("Signal de démo")));
  e.transport = std::make_shared<Transport>();
  e.live = std::make_shared<std::atomic<bool>>(false);
  // Filled in before it is handed out, so that the handle, the tap and the thread all read the
  // same clock.
  if (!config.clock) config.clock = EngineClock::real();
  e.clock = config.clock;
  e.backend = config.backend;
  e.tap->clock = config.clock;
  EngineShared shared{std::move(rx), e.tap, e.status, e.transport, e.live, config.clock};
  // The thread owns the move-only receiver; std::function wants a copyable body.
  auto args = std::make_shared<std::pair<EngineShared, EngineConfig>>(std::move(shared), std::move(config));
  if (!journal::spawn_detached("audio", [args] { engine_thread(std::move(args->first), std::move(args->second)); }))
    journal::panic("audio : fil audio impossible à créer");
  return e;
}

void autoplay_demo(AutoplayDemo& state, const AudioEngine& engine, bool effects_ready) {
  if (state.done || !effects_ready || !engine.live->load(std::memory_order_relaxed)) return;
  // Spent the first time everything is ready, even when the source is not the demo track; choosing
  // that track later does not start it by itself.
  state.done = true;
  if (auto* f = std::get_if<File>(&engine.source); f && f->path == demo_track_path())
    engine.transport->playing.store(true);
}

namespace {

struct Loop {
  bool valid = false;
  double start = 0.0;
  double end = 0.0;
};

Loop loop_of(const Transport& t) {
  auto a = t.loop_start.load();
  auto z = t.loop_end.load();
  // A loop needs both points and an end after its start; equal or reversed points count as no
  // loop.
  if (a && z && *z > *a) return Loop{true, *a, *z};
  return Loop{};
}

class Engine {
public:
  Engine(EngineShared s, EngineConfig c) : s_(std::move(s)), c_(std::move(c)) {
    if (!s_.clock) s_.clock = c_.clock ? c_.clock : EngineClock::real();
    clock_ = s_.clock.get();
    playback_ = std::make_shared<Playback>();
    lost_ = std::make_shared<std::atomic<bool>>(false);
    // The first look at the default output therefore comes one second after the start, not on the
    // first pass.
    output_check_ = now();
  }

  void run() {
    auto deadline = now() + 20ms;
    for (;;) {
      // A burst of commands: only the newest one is opened, the ones it
      // replaces would be closed at once anyway.
      std::optional<Source> next;
      while (auto s = s_.commands.try_recv()) next = std::move(s);
      if (next) {
        guarded([&] { select(std::move(*next)); });
        // Counted from the end of the opening, which may have taken far longer than 20 ms.
        deadline = now() + 20ms;
        continue;
      }
      if (s_.commands.closed()) break;
      if (now() >= deadline) {
        // The demo has no stream, so it needs no upkeep.
        if (current_ && !std::holds_alternative<Demo>(*current_)) guarded([&] { periodic(); });
        deadline = now() + 20ms;
        continue;
      }
      // Ends at the deadline or when set_source wakes it; the resource's
      // drop (the channel closing) is seen at the next deadline.
      clock_->wait_until(deadline);
    }
    // The resource is gone: stop ffmpeg and the stream before the thread ends.
    stream_.reset();
    decoder_.reset();
    playback_.reset();
  }

private:
  Instant now() const { return clock_->now(); }

  // An exception from one step is logged and ends only that step; the thread goes on with the next
  // command or tick.
  template <typename F>
  void guarded(F f) {
    try {
      f();
    } catch (const std::exception& e) {
      spdlog::error("audio : erreur du fil audio ({})", e.what());
    } catch (...) {
      spdlog::error("audio : erreur du fil audio (inconnue)");
    }
  }

  void drop_stream_and_decoder() {
    stream_.reset();
    decoder_.reset();
  }

  void select(Source src) {
    drop_stream_and_decoder();
    {
      std::lock_guard l(playback_->mutex);
      playback_->loop_audio.reset();
      playback_->continue_at.reset();
      // A loop predecode is started with the number current at that time, so raising it marks
      // earlier ones as outdated.
      ++playback_->loop_request;
      // What the dropped decoder left is not the new source's: a file that
      // plays from its stream's first buffer on (set before the stream
      // starts) would otherwise hear the old tail, or find the old end
      // reached and stop at once.
      playback_->ring.clear();
      playback_->finished = false;
      playback_->pending_position.reset();
    }
    s_.transport->ended.store(false);
    s_.live->store(false);
    {
      std::lock_guard l(s_.tap->mutex);
      // Without a last feed silence_fill does nothing, so the gap while the new source opens is
      // not filled with silence.
      s_.tap->last_feed.reset();
    }
    // Cleared after the old stream is gone and before the new one opens, so a loss reported by the
    // old stream is not blamed on the new.
    lost_->store(false);
    auto opened = open(src, false);
    if (opened) {
      keep(std::move(*opened));
      retry_.reset();
    } else if (!opened.error().refused &&
               (std::holds_alternative<PcSound>(src) || std::holds_alternative<Input>(src))) {
      s_.status->set(reconnect_status(src));
      // A missing capture device may come back, so periodic tries again after a second. A refused
      // format or a file that does not open shows its error instead.
      retry_ = now() + 1s;
    } else {
      show_error(opened.error().text);
      retry_.reset();
    }
    // Kept after a failure too: periodic needs to know which source to retry.
    current_ = std::move(src);
    // Forgetting the loop makes the next loop_step see any loop points as new and predecode them
    // for this file.
    loop_ = Loop{};
  }

  // "Erreur : {e}", and the reason in the log.
  void show_error(const std::string& e) {
    spdlog::warn("audio : ouverture impossible ({})", e);
    s_.status->set(i18n::tr_args("Erreur : {e}", {{"e", e}}));
  }

  void keep(OpenedSource o) {
    stream_ = std::move(o.stream);
    device_name_ = std::move(o.device_name);
    decoder_ = std::move(o.decoder);
    // Only files carry a rate; for other sources 0 leaves the last one in place.
    if (o.rate) rate_ = o.rate;
    s_.status->set(std::move(o.status));
  }

  // The open of a source, as a value or a failure.
  class OpenResult {
  public:
    OpenResult(OpenedSource o) : v_(std::move(o)) {}
    OpenResult(OpenFailure f) : v_(std::move(f)) {}
    // Test this first: operator* is valid only on success and error() only on failure, and
    // std::get throws on the wrong one.
    explicit operator bool() const { return v_.index() == 0; }
    OpenedSource& operator*() { return std::get<0>(v_); }
    const OpenFailure& error() const { return std::get<1>(v_); }

  private:
    std::variant<OpenedSource, OpenFailure> v_;
  };

  // Neither a file fault nor a refusal, which is the one kind of failure periodic keeps retrying.
  static OpenFailure device_fault(std::string t) { return OpenFailure{std::move(t), false, false}; }
  // A stream builder's failure: a refused format is not a missing device.
  static OpenFailure stream_fault(std::string t, bool format_accepted) {
    return OpenFailure{std::move(t), false, !format_accepted};
  }

  // Returns the new parts without touching stream_ or decoder_; the caller installs them through
  // keep. With resume set, a file continues from the transport's position and its paused or
  // playing state is left alone.
  OpenResult open(const Source& src, bool resume) {
    pa::Backend& backend = *c_.backend;
    if (std::holds_alternative<Demo>(src)) {
      OpenedSource o;
      o.status = std::string(i18n::tr("Signal de démo"));
      return o;
    }
    if (std::holds_alternative<PcSound>(src)) {
      auto dev = backend.default_output();
      if (!dev) return device_fault(dev.error());
      // Two different outcomes: the query itself failed above, or it worked and there is no output
      // device here.
      if (!dev->has_value()) return device_fault(std::string(i18n::tr("aucune sortie audio")));
      const pa::Device d = **dev;
      auto cfg = backend.default_output_config(d);
      if (!cfg) return device_fault(cfg.error());
      // The default output is opened as an input stream, so the tap receives what the machine
      // plays.
      auto stream = open_input_stream(backend, d, *cfg, s_.tap, s_.live, lost_);
      if (!stream) return stream_fault(stream.error(), input_format_accepted(cfg->format));
      OpenedSource o;
      o.stream = std::move(*stream);
      o.device_name = d.name;
      o.status = i18n::tr_args("En direct : son du PC ({nom})", {{"nom", d.description.empty() ? d.name : d.description}});
      return o;
    }
    if (auto* in = std::get_if<Input>(&src)) {
      auto devs = backend.inputs();
      if (!devs) return device_fault(devs.error());
      const pa::Device* found = nullptr;
      for (const auto& d : *devs)
        if (d.name == in->name) {
          found = &d;
          break;
        }
      if (!found) return device_fault(std::string(i18n::tr("aucune entrée audio")));
      const pa::Device d = *found;
      auto cfg = backend.default_input_config(d);
      if (!cfg) return device_fault(cfg.error());
      auto stream = open_input_stream(backend, d, *cfg, s_.tap, s_.live, lost_);
      if (!stream) return stream_fault(stream.error(), input_format_accepted(cfg->format));
      OpenedSource o;
      o.stream = std::move(*stream);
      o.device_name = d.name;
      o.status = i18n::tr_args("En direct : {nom}", {{"nom", in->name}});
      return o;
    }
    const auto& file = std::get<File>(src);
    double start = 0.0;
    if (resume) {
      const double r = static_cast<double>(s_.transport->rate.load());
      // Position is in samples at the old rate: 96000 at 48 kHz resumes at 2.0 s. It has to be
      // worked out before the new stream's rate is stored below, as the new device may run at
      // another one. A rate of 0 is read as 1 to avoid dividing by zero.
      start = s_.transport->position.load() / (r == 0.0 ? 1.0 : r);
    }
    // Probed before any device is opened, so a bad file is reported as a file fault and not as a
    // missing output.
    auto probe = probe_file(file.path, c_.probe_limit);
    if (!probe)
      return OpenFailure{i18n::tr_args("Fichier illisible : {e}", {{"e", probe.error()}}), true};
    // Paused or playing is decided before the stream starts: its first
    // callback raises `live`, and the demo's autoplay may act on it at once.
    if (!resume) s_.transport->playing.store(files_autoplay());
    auto out = open_output_stream(backend, playback_, s_.tap, s_.transport, s_.live, lost_);
    if (!out) return output_fault(out.error());
    const std::uint32_t r = out->rate;
    // Comes after the stream because it needs the stream's rate. If it fails, the local stream is
    // closed on return.
    auto dec = spawn_decoder(file.path, start, r, playback_, true);
    if (!dec) return device_fault(dec.error());
    s_.transport->rate.store(r);
    // Seconds turned into samples: 3.5 s at 48 kHz is 168000.
    s_.transport->duration.store(core::sat_cast<std::uint64_t>(*probe * static_cast<double>(r)));
    OpenedSource o;
    o.stream = std::move(out->stream);
    o.device_name = out->device_name;
    o.decoder = std::move(*dec);
    o.rate = r;
    o.status = "▶ " + file_display_name(file.path);
    return o;
  }

  // The output stream's failure: a refused format of the default output is
  // told apart from a missing device by asking for its configuration again.
  OpenFailure output_fault(std::string t) {
    auto dev = c_.backend->default_output();
    if (dev && dev->has_value()) {
      auto cfg = c_.backend->default_output_config(**dev);
      if (cfg && !output_format_accepted(cfg->format)) return OpenFailure{std::move(t), false, true};
    }
    return device_fault(std::move(t));
  }

  // Feeds the tap silence for the time no device delivered any sound, so its sample count keeps up
  // with the clock. At 48 kHz a gap of 250 ms is 12000 samples, pushed as 4800, 4800 and 2400.
  void silence_fill() {
    const auto now = this->now();
    std::uint64_t n = 0;
    std::uint64_t chunk = 0;
    {
      std::lock_guard l(s_.tap->mutex);
      auto& lf = s_.tap->last_feed;
      if (!lf || now - *lf < 100ms) return;
      const double elapsed = std::chrono::duration<double>(now - *lf).count();
      const double rate = static_cast<double>(s_.tap->rate);
      n = core::sat_cast<std::uint64_t>(elapsed * rate);
      const auto cap = core::sat_cast<std::uint64_t>(std::chrono::duration<double>(c_.silence_cap).count() * rate);
      n = std::min(n, cap);
      // At least 1, since a chunk of 0 would keep the loop below from ending.
      chunk = std::max<std::uint64_t>(1, s_.tap->rate / 10);
      // Set under the same lock as the reading, so the next call measures from here; time beyond
      // the cap is dropped, not made up later.
      lf = now;
    }
    // In chunks of 100 ms with the lock released between them, so device
    // callbacks and readers never wait for a long fill.
    while (n > 0) {
      const std::uint64_t k = std::min(n, chunk);
      {
        std::lock_guard l(s_.tap->mutex);
        s_.tap->push_silence(k);
      }
      n -= k;
    }
  }

  void seek_step(const Source& src) {
    Transport& t = *s_.transport;
    // The exchange takes the request and clears it in one step, so a seek is acted on once.
    std::optional<double> target = t.seek.exchange(std::nullopt);
    // Playing while at the end means start over: from the loop's start if there is one, else from
    // 0.
    if (!target && t.playing.load() && t.ended.load()) {
      const Loop l = loop_of(t);
      target = l.valid ? l.start : 0.0;
    }
    if (!target) return;
    const auto* file = std::get_if<File>(&src);
    if (!file || !stream_) return;
    double at = *target;
    const double r = static_cast<double>(t.rate.load());
    const double limit = static_cast<double>(t.duration.load()) / std::fmax(r, 1.0);
    // Duration over rate gives the length in seconds. A length of 0 sets no limit, so the target
    // passes unchanged.
    if (limit > 0.0) at = std::fmin(at, limit);
    // The old decoder goes first, so that two of them do not feed the same playback.
    decoder_.reset();
    auto dec = spawn_decoder(file->path, at, rate_, playback_, true);
    if (dec) {
      decoder_ = std::move(*dec);
    } else {
      spdlog::warn("audio : saut impossible ({})", dec.error());
      s_.status->set(i18n::tr_args("Fichier illisible : {e}", {{"e", dec.error()}}));
    }
    // Cleared even when the decoder failed; otherwise the restart above would be tried again on
    // every tick.
    t.ended.store(false);
  }

  void loop_step(const Source& src) {
    const auto* file = std::get_if<File>(&src);
    if (!file || !stream_) return;
    const Loop now = loop_of(*s_.transport);
    // The edges count only while a loop is set; without one before and after, nothing has changed.
    if (now.valid != loop_.valid || (now.valid && (now.start != loop_.start || now.end != loop_.end))) {
      std::uint64_t request = 0;
      {
        std::lock_guard l(playback_->mutex);
        playback_->loop_audio.reset();
        // The old loop audio is dropped and the number raised under one lock, so the playback is
        // not seen with one done and the other not. Removing a loop stops here; only a valid one
        // is decoded ahead.
        request = ++playback_->loop_request;
      }
      if (now.valid)
        loop_predecode_thread(file->path, playback_, now.end, now.start, request,
                              static_cast<std::uint32_t>(std::min<std::uint64_t>(s_.transport->rate.load(), UINT32_MAX)));
      loop_ = now;
    }
    std::optional<double> at;
    {
      // Taken and cleared under one lock, so a request to continue starts one decoder.
      std::lock_guard l(playback_->mutex);
      at = playback_->continue_at;
      playback_->continue_at.reset();
    }
    if (!at) return;
    decoder_.reset();
    auto dec = spawn_decoder(file->path, *at, rate_, playback_, false);
    if (dec)
      decoder_ = std::move(*dec);
    else
      spdlog::warn("audio : boucle, suite impossible ({})", dec.error());
  }

  void periodic() {
    const Source src = *current_;
    silence_fill();
    seek_step(src);
    loop_step(src);

    // The exchange consumes the report, so one loss leads to one reconnection.
    if (lost_->exchange(false) && stream_) {
      spdlog::warn("audio : flux perdu ({}), reconnexion", device_name_);
      drop_stream_and_decoder();
      s_.status->set(reconnect_status(src));
      retry_ = now() + 300ms;
    }

    if (now() - output_check_ >= 1s) {
      output_check_ = now();
      // Only these two follow the default output; an Input was chosen by name and stays on its
      // device.
      if (stream_ && (std::holds_alternative<PcSound>(src) || std::holds_alternative<File>(src))) {
        auto dev = c_.backend->default_output();
        if (dev && dev->has_value() && (*dev)->name != device_name_) {
          spdlog::info("audio : sortie par défaut changée ({} → {})", device_name_, (*dev)->name);
          drop_stream_and_decoder();
          // Already due, so the retry below reopens on the new output in this same pass.
          retry_ = now();
        }
      }
    }

    if (retry_ && now() >= *retry_) {
      auto opened = open(src, true);
      if (opened) {
        OpenedSource& o = *opened;
        spdlog::info("audio : reconnecté ({})", o.device_name);
        keep(std::move(o));
        retry_.reset();
        // Makes the next loop_step predecode the loop again, as the new output may run at another
        // rate.
        loop_ = Loop{};
      } else if (opened.error().file_fault || opened.error().refused) {
        // The file itself went bad (deleted, unreadable), or the device's
        // format is refused: waiting for a device would not help.
        show_error(opened.error().text);
        retry_.reset();
      } else {
        s_.status->set(reconnect_status(src));
        retry_ = now() + 1s;
      }
    }
  }

  EngineShared s_;
  EngineConfig c_;
  std::shared_ptr<Playback> playback_;
  std::shared_ptr<std::atomic<bool>> lost_;
  // Empty until the first source arrives; run does not call periodic before that.
  std::optional<Source> current_;
  std::unique_ptr<pa::Stream> stream_;
  std::string device_name_;
  std::optional<Decoder> decoder_;
  // Placeholder until a file opens; the steps that read it require an open file stream, whose rate
  // has replaced it by then.
  std::uint32_t rate_ = 44100;
  std::optional<Instant> retry_;
  Loop loop_;
  Instant output_check_;
  // Borrowed from s_.clock, which keeps the clock alive as long as the engine.
  EngineClock* clock_ = nullptr;
};

}  // namespace

void engine_thread(EngineShared shared, EngineConfig config) {
  // Copied out first, because config is moved into the engine.
  auto ended = config.ended;
  try {
    // Checked once here; open dereferences the backend without testing it.
    if (!config.backend) throw std::runtime_error("aucun pilote audio");
    Engine e(std::move(shared), std::move(config));
    e.run();
  } catch (const std::exception& e) {
    spdlog::error("audio : fil audio arrêté ({})", e.what());
  } catch (...) {
    spdlog::error("audio : fil audio arrêté (erreur inconnue)");
  }
  // Set after the engine has been destroyed, so whoever sees it knows that the stream and decoder
  // are gone. It is set after an error too.
  if (ended) ended->store(true);
}

}  // namespace audio
