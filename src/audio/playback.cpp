/*
 * Plays a music file through a chain of three parties. An ffmpeg child writes stereo float samples
 * to a pipe, a reader thread moves them into the ring of a Playback, and the device callback takes
 * them out, advancing the transport position by one per frame. The Playback's mutex guards what
 * they share, and its generation number decides which reader may write: whoever raises it retires
 * the readers started before. Loops are made seamless by decoding their start ahead of time, with
 * a seek as the fallback.
 */
#include "audio/playback.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <thread>

#include "core/num.h"
#include "i18n/i18n.h"
#include "journal/plantage.h"
#include "media/ffmpeg_path.h"
#include "platform/process.h"

namespace audio {

namespace {

constexpr std::size_t kReaderBlock = 16384;  // bytes: 4096 samples

// Independent of the C locale (a French locale would write "12,500").
std::string three_decimals(double v) {
  // The largest double has 309 digits before the point; with a sign, the point and three decimals
  // that is 314 characters, so the conversion fits.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  return std::string(buf, r.ptr);
}

// A start time ffmpeg can take: finite and not negative.
double clean_start(double s) { return std::isfinite(s) ? std::fmax(s, 0.0) : 0.0; }

std::string file_url(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(file, ec);
  if (ec) abs = file;
  return "file:" + abs.lexically_normal().string();
}

}  // namespace

// Only ever grows. The samples are copied out in playing order, oldest first, which is why the
// head can restart at 0 afterwards.
void SampleRing::reserve(std::size_t n) {
  if (n <= buf_.size()) return;
  std::vector<float> fresh(n);
  for (std::size_t i = 0; i < size_; ++i) fresh[i] = (*this)[i];
  buf_.swap(fresh);
  head_ = 0;
}

// Samples that do not fit are dropped, never written over older ones: with room for 2, pushing 4
// stores the first 2 and returns 2.
std::size_t SampleRing::push(const float* data, std::size_t n) {
  const std::size_t cap = buf_.size();
  n = std::min(n, cap - size_);
  std::size_t tail = cap == 0 ? 0 : (head_ + size_) % cap;
  for (std::size_t i = 0; i < n; ++i) {
    buf_[tail] = data[i];
    tail = tail + 1 == cap ? 0 : tail + 1;
  }
  size_ += n;
  return n;
}

std::size_t ring_room(std::uint32_t rate) {
  // At 48000 Hz this gives 192000 + 4096 + 4096 = 200192 samples, a little over two seconds of
  // stereo.
  const std::size_t r = std::max<std::uint32_t>(rate, 1);
  // Reader bound 4 r, one reader block beyond it; a pre-decoded loop start
  // holds up to 4 r samples plus ffmpeg's rounding.
  return 4 * r + kReaderBlock / 4 + 4096;
}

std::vector<std::string> decoder_args(const std::filesystem::path& exe, const std::filesystem::path& file,
                                      double start, std::optional<double> length, std::uint32_t rate) {
  // The order matters to ffmpeg: -ss and -t stand before -i and so apply to the input, while the
  // options after it describe the raw stereo floats written to stdout.
  std::vector<std::string> a{exe.string(), "-hide_banner", "-loglevel", "error", "-nostdin",
                             "-ss", three_decimals(clean_start(start))};
  if (length) {
    a.push_back("-t");
    a.push_back(three_decimals(clean_start(*length)));
  }
  a.push_back("-i");
  a.push_back(file_url(file));
  for (const char* s : {"-vn", "-f", "f32le", "-ac", "2", "-ar"}) a.push_back(s);
  a.push_back(std::to_string(rate));
  a.push_back("-");
  return a;
}

// ---------------------------------------------------------------- decoder

Decoder::Decoder(std::shared_ptr<platform::Child> child, std::shared_ptr<Playback> playback)
    : child_(std::move(child)), playback_(std::move(playback)) {}

// drop() raises the generation of the Playback held so far. A successor on the same Playback must
// therefore be spawned after the old decoder is dropped, or its reader would be retired too.
Decoder& Decoder::operator=(Decoder&& o) noexcept {
  if (this != &o) {
    drop();
    child_ = std::move(o.child_);
    playback_ = std::move(o.playback_);
  }
  return *this;
}

Decoder::~Decoder() { drop(); }

void Decoder::drop() {
  if (playback_) {
    std::lock_guard lock(playback_->mutex);
    // Raised before the kill, so a reader woken by the closing pipe already finds itself outdated
    // and neither sets `finished` nor reports an interruption.
    ++playback_->generation;
  }
  // SIGKILL and reap; the reader sees the end of the pipe and, finding the
  // generation moved on, stops without touching the ring.
  if (child_) child_->kill();
  child_.reset();
  playback_.reset();
}

// The caller holds the Playback's mutex. Non-finite samples become silence, and up to three
// trailing bytes are ignored, so the caller must carry them over itself.
void push_pcm(SampleRing& ring, const unsigned char* bytes, std::size_t n) {
  float chunk[256];
  std::size_t filled = 0;
  for (std::size_t i = 0; i + 4 <= n; i += 4) {
    const std::uint32_t u = static_cast<std::uint32_t>(bytes[i]) | static_cast<std::uint32_t>(bytes[i + 1]) << 8 |
                            static_cast<std::uint32_t>(bytes[i + 2]) << 16 |
                            static_cast<std::uint32_t>(bytes[i + 3]) << 24;
    float v;
    std::memcpy(&v, &u, sizeof v);
    chunk[filled++] = std::isfinite(v) ? v : 0.0f;
    if (filled == std::size(chunk)) {
      ring.push(chunk, filled);
      filled = 0;
    }
  }
  if (filled) ring.push(chunk, filled);
}

void pcm_reader_thread(std::shared_ptr<Playback> playback, std::shared_ptr<platform::Child> child,
                       std::uint64_t g, std::size_t bound) {
  try {
    std::vector<unsigned char> buf(kReaderBlock);
    std::size_t k = 0;
    for (;;) {
      // A read may end inside a sample. With 10 bytes, 8 are pushed and 2 move to the front of the
      // buffer, where the next read continues after them.
      const std::ptrdiff_t got = child->read_stdout(buf.data() + k, kReaderBlock - k);
      if (got <= 0) break;
      const std::size_t t = k + static_cast<std::size_t>(got);
      const std::size_t w = t - t % 4;
      {
        std::unique_lock lock(playback->mutex);
        for (;;) {
          if (playback->generation != g) return;  // a newer decoder owns the ring
          // The bound is tested before a push, so the ring exceeds it by at most one block. While
          // the reader waits, the pipe fills and ffmpeg is held back; the lock is released during
          // the sleep so the device callback can drain the ring.
          if (playback->ring.size() < bound) break;
          lock.unlock();
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          lock.lock();
        }
        push_pcm(playback->ring, buf.data(), w);
      }
      std::memmove(buf.data(), buf.data() + w, t % 4);
      k = t % 4;
    }
    // A normal end (or ffmpeg giving up on a bad file) lets the buffer play
    // out and the track end. An ffmpeg killed from outside is a stall, not
    // the end of the song: silence with the position standing, as when it
    // stops sending.
    const auto code = child->wait_for(std::chrono::seconds(2));
    const bool killed = code && *code >= 128;
    std::lock_guard lock(playback->mutex);
    // Checked again because the lock was not held during the wait, and a newer decoder may have
    // started meanwhile.
    if (playback->generation != g) return;
    if (killed) {
      spdlog::warn("audio : décodage interrompu (code {})", *code);
      return;
    }
    playback->finished = true;
  } catch (const std::exception& e) {
    spdlog::error("audio : lecteur du décodeur arrêté ({})", e.what());
  } catch (...) {
    spdlog::error("audio : lecteur du décodeur arrêté (erreur inconnue)");
  }
}

core::Result<Decoder> spawn_decoder(const std::filesystem::path& file, double start, std::uint32_t rate,
                                    const std::shared_ptr<Playback>& playback, bool reset) {
  const double s = clean_start(start);
  platform::SpawnOptions opt;
  opt.argv = decoder_args(media::ffmpeg_path(), file, s, std::nullopt, rate);
  opt.pipe_stdin = false;
  opt.pipe_stdout = true;
  opt.pipe_stderr = false;
  // Spawning comes first: if it fails, the generation, ring and position are still untouched.
  auto spawned = platform::Child::spawn(opt);
  if (!spawned) return core::err(std::string(i18n::tr("ffmpeg introuvable")));
  auto child = std::make_shared<platform::Child>(std::move(*spawned));

  std::uint64_t g = 0;
  {
    std::lock_guard lock(playback->mutex);
    g = ++playback->generation;
    playback->finished = false;
    // Sized here, off the device thread, so the callback never allocates.
    playback->ring.reserve(ring_room(rate));
    // With `reset` the ring is emptied and the position, in frames, is handed to the callback: 1.5
    // s at 48000 Hz is 72000. Without it, the new samples follow those already in the ring.
    if (reset) {
      playback->ring.clear();
      playback->pending_position = static_cast<double>(rate) * s;
    }
  }
  const std::size_t bound = 4 * static_cast<std::size_t>(rate);
  if (!journal::spawn_detached("audio-lecteur", [playback, child, g, bound] { pcm_reader_thread(playback, child, g, bound); }))
    return core::err(std::string("audio : lecteur impossible"));
  return Decoder(std::move(child), playback);
}

// ---------------------------------------------------------------- loop pre-decode

void loop_predecode(const std::filesystem::path& file, const std::shared_ptr<Playback>& playback,
                    double loop_end, double loop_start, std::uint64_t request, std::uint32_t rate,
                    std::chrono::milliseconds limit) {
  // At most two seconds are decoded, which fits the ring: a loop from 10 s to 30 s gives 2.0, one
  // from 10 s to 10.5 s gives 0.5.
  const double d = std::fmin(loop_end - loop_start, 2.0);
  if (!(d > 0.0)) return;
  auto out = platform::run(decoder_args(media::ffmpeg_path(), file, loop_start, d, rate), limit);
  if (!out) return;
  if (out->timed_out) {
    spdlog::warn("audio : boucle, pré-lecture trop longue ({})", file.string());
    return;
  }
  const std::string& bytes = out->out;
  std::vector<float> samples;
  samples.reserve(bytes.size() / 4);
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    float v;
    std::memcpy(&v, bytes.data() + i, sizeof v);  // little-endian host
    samples.push_back(std::isfinite(v) ? v : 0.0f);
  }
  std::lock_guard lock(playback->mutex);
  // A result for an outdated request is discarded, as is one without a single stereo frame.
  if (playback->loop_request == request && samples.size() >= 2) {
    playback->loop_audio = std::move(samples);
    playback->loop_audio_start = static_cast<double>(rate) * clean_start(loop_start);
  }
}

void loop_predecode_thread(std::filesystem::path file, std::shared_ptr<Playback> playback, double loop_end,
                           double loop_start, std::uint64_t request, std::uint32_t rate) {
  // A failure inside is logged with a crash report by spawn_detached; a
  // refused thread only means the loop falls back to a seek.
  journal::spawn_detached("audio-boucle", [file = std::move(file), playback = std::move(playback), loop_end,
                                           loop_start, request, rate] {
    loop_predecode(file, playback, loop_end, loop_start, request, rate);
  });
}

// ---------------------------------------------------------------- output callbacks

std::int32_t to_i32(float x) { return core::sat_cast<std::int32_t>(x * 2147483648.0f); }
std::int16_t to_i16(float x) { return core::sat_cast<std::int16_t>(x * 32768.0f); }
// Shifts the signed range up by half: -1.0 gives 0, and 0.0 gives 32768, the silence value of this
// format.
std::uint16_t to_u16(float x) { return static_cast<std::uint16_t>(static_cast<std::int32_t>(to_i16(x)) + 32768); }

namespace {

struct F32 {
  using T = float;
  static T conv(float x) { return x; }
  static constexpr T silence = 0.0f;
};
struct I32 {
  using T = std::int32_t;
  static T conv(float x) { return to_i32(x); }
  static constexpr T silence = 0;
};
struct I16 {
  using T = std::int16_t;
  static T conv(float x) { return to_i16(x); }
  static constexpr T silence = 0;
};
struct U16 {
  using T = std::uint16_t;
  static T conv(float x) { return to_u16(x); }
  static constexpr T silence = 32768;
};

// Fills one device buffer frame by frame. `p`, `J` and `Z` are the position, loop start and loop
// end in frames. What is played also goes to the tap, silence included, so the analysis keeps
// receiving samples during a pause.
template <typename Fmt>
void fill(const Output& o, typename Fmt::T* data, std::size_t samples) {
  Transport& tr = *o.transport;
  Tap& tap = *o.tap;
  const bool playing = tr.playing.load();
  double p = tr.position.load();

  // The tap's mutex is taken before the Playback's; code that needs both must keep this order to
  // avoid a deadlock.
  std::lock_guard tap_lock(tap.mutex);
  tap.last_feed = tap.now();

  Playback* pb = o.playback.get();
  std::unique_lock<std::mutex> pb_lock;
  if (pb) {
    pb_lock = std::unique_lock(pb->mutex);
    // Replaces the position once after a decoder reset; the transport's own value still belongs to
    // the old place.
    if (pb->pending_position) p = *pb->pending_position;
    pb->pending_position.reset();
  }

  const double F = static_cast<double>(tr.rate.load());
  const std::optional<double> a = tr.loop_start.load();
  const std::optional<double> z = tr.loop_end.load();
  const bool loop_valid = a && z && *z > *a;
  const double J = loop_valid ? F * *a : 0.0;
  const double Z = loop_valid ? F * *z : 0.0;
  const double K = std::fmax(F, 1.0);

  const std::size_t c = std::max(1u, o.channels);
  bool ran_out = false;
  for (std::size_t i = 0; i < samples; i += c) {
    const std::size_t m = std::min(c, samples - i);
    float L = 0.0f, R = 0.0f;
    bool taken = false;
    if (playing && pb) {
      if (loop_valid && J <= p && p < Z) {
        const bool dry = pb->finished && pb->ring.size() < 2;
        // For a loop from 1 s to 2 s at 48000 Hz, J is 48000 and Z is 96000, so the turn falls due
        // at p = 95999. A track that ends before Z turns as soon as its ring is dry.
        const bool due = p + 1.0 >= Z || dry;
        if (due) {
          if (pb->loop_audio && std::fabs(pb->loop_audio_start - J) < 1.0) {
            // Seamless: the pre-decoded loop start plays in this very buffer
            // and the engine continues decoding right after it. The frame at
            // p is still inside the loop: it plays first, so a turn lasts
            // exactly the loop's length and does not drift against the beat.
            if (!dry && pb->ring.size() >= 2) {
              L = pb->ring.pop();
              R = pb->ring.pop();
              taken = true;
            }
            pb->ring.clear();
            pb->ring.push(pb->loop_audio->data(), pb->loop_audio->size());
            ++pb->generation;
            pb->finished = false;
            const double n = static_cast<double>(pb->loop_audio->size() / 2);
            // Seconds at which decoding must resume: a loop start at 10 s with 96000 frames
            // pre-decoded at 48000 Hz gives 12.0.
            pb->continue_at = (n + J) / K;
            p = J;
          } else {
            // Nothing pre-decoded: ask for a seek and stay silent until the
            // new position arrives.
            pb->ring.clear();
            // Cleared so that the emptied ring is not taken for the end of the track below.
            pb->finished = false;
            tr.seek.store(std::fmax(J / K, 0.0));
          }
        }
      }
      if (taken) {
        // The last frame of the turn; the loop start follows it at J.
      } else if (pb->ring.size() < 2) {
        // An empty ring ends the track only once the decoder has finished; otherwise the frame is
        // silent and `p` stands still, keeping the position in step with the sound.
        if (pb->finished) ran_out = true;
      } else {
        L = pb->ring.pop();
        R = pb->ring.pop();
        p += 1.0;
      }
    }
    if (!std::isfinite(L)) L = 0.0f;
    if (!std::isfinite(R)) R = 0.0f;
    typename Fmt::T* out = data + i;
    if (c == 1) {
      out[0] = Fmt::conv((L + R) * 0.5f);
    } else {
      out[0] = Fmt::conv(L);
      if (m > 1) out[1] = Fmt::conv(R);
      for (std::size_t ch = 2; ch < m; ++ch) out[ch] = Fmt::silence;
    }
    tap.push((L + R) * 0.5f);
    tap.capture_frame(L, R);
  }
  if (ran_out && !tr.ended.load()) {
    tr.playing.store(false);
    tr.ended.store(true);
  }
  // Overwrites whatever was stored in the position during this fill, so a jump has to arrive
  // through `pending_position`.
  tr.position.store(p);
  if (o.live) o.live->store(true);
}

}  // namespace

// `samples` counts single values over all channels: 1024 on a stereo device are 512 frames.
void output_callback_f32(const Output& o, float* data, std::size_t samples) { fill<F32>(o, data, samples); }
void output_callback_i32(const Output& o, std::int32_t* data, std::size_t samples) { fill<I32>(o, data, samples); }
void output_callback_i16(const Output& o, std::int16_t* data, std::size_t samples) { fill<I16>(o, data, samples); }
void output_callback_u16(const Output& o, std::uint16_t* data, std::size_t samples) { fill<U16>(o, data, samples); }

}  // namespace audio
