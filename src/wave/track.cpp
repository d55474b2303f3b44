/*
 * Analyses a song into band levels, an onset curve and ranked section changes, and measures finer
 * levels for a stretch of it. analysis_thread goes from the file's key to the cache; on a miss it
 * takes a turn at the gate, lets ffmpeg decode, derives the curves from the frames and stores the
 * result. timeline_wave_thread decodes one stretch without gate or cache. Both publish through a
 * slot guarded by its mutex, and a generation counter keeps superseded analyses out of theirs.
 */
#include "wave/track.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <system_error>
#include <thread>

#include <spdlog/spdlog.h>

#include "core/num.h"
#include "core/utf8.h"
#include "journal/plantage.h"
#include "media/ffmpeg_path.h"
#include "platform/process.h"
#include "wave/cache.h"

namespace wave {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- song key

namespace {

constexpr std::size_t KEY_BLOCK = 65536;

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

struct Digest {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~Digest() { EVP_MD_CTX_free(ctx); }
};

// Reads up to `n` bytes from the current offset, until the end of the file.
bool read_block(int fd, unsigned char* buf, std::size_t n, std::size_t& got) {
  got = 0;
  // read may return less than asked, so the loop goes on; on success, got below n means that the
  // end of the file was reached.
  while (got < n) {
    const ssize_t r = ::read(fd, buf + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

std::optional<std::string> hash_file(const fs::path& path) {
  Fd f;
  // Non-blocking open so that a FIFO named as a song cannot hang the thread;
  // only regular files are hashed.
  f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (f.fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
  const int flags = ::fcntl(f.fd, F_GETFL);
  if (flags >= 0) ::fcntl(f.fd, F_SETFL, flags & ~O_NONBLOCK);
  const auto size = static_cast<std::uint64_t>(st.st_size);

  Digest d;
  if (!d.ctx || EVP_DigestInit_ex(d.ctx, EVP_sha256(), nullptr) != 1) return std::nullopt;
  // The length goes in first, lowest byte first, so files that agree in the sampled blocks but
  // differ in size are still told apart.
  unsigned char le[8];
  for (int i = 0; i < 8; ++i) le[i] = static_cast<unsigned char>(size >> (8 * i));
  if (EVP_DigestUpdate(d.ctx, le, 8) != 1) return std::nullopt;

  // Start, middle and end are sampled: a file of 200000 bytes is read at 0, 67232 and 134464. One
  // under 65536 bytes is read whole three times from 0, and that repetition is part of its key.
  std::uint64_t offsets[3] = {0, 0, 0};
  if (size >= KEY_BLOCK) {
    offsets[1] = size / 2 - 32768;
    offsets[2] = size - KEY_BLOCK;
  }
  std::vector<unsigned char> buf(KEY_BLOCK);
  for (std::uint64_t off : offsets) {
    if (::lseek(f.fd, static_cast<off_t>(off), SEEK_SET) == static_cast<off_t>(-1)) return std::nullopt;
    std::size_t got = 0;
    if (!read_block(f.fd, buf.data(), KEY_BLOCK, got)) return std::nullopt;
    if (got > 0 && EVP_DigestUpdate(d.ctx, buf.data(), got) != 1) return std::nullopt;
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(d.ctx, md, &len) != 1 || len < 12) return std::nullopt;
  static const char* hex = "0123456789abcdef";
  std::string key;
  key.reserve(24);
  for (int i = 0; i < 12; ++i) {
    key.push_back(hex[md[i] >> 4]);
    key.push_back(hex[md[i] & 15]);
  }
  return key;
}

}  // namespace

// A file that cannot be hashed is known by its path text, which cache_file_name then hashes to get
// a file name.
std::string song_key(const fs::path& path) {
  if (auto k = hash_file(path)) return *k;
  return core::utf8::sanitize(path.string());
}

// ---------------------------------------------------------------- decoding

std::uint64_t frame_samples(float hop) {
  const float n = 32000.0f * hop;
  const auto samples = core::sat_cast<std::uint64_t>(n);
  // At least one, as BandMeter divides by this count; a hop of 0.25 s gives 8000.
  return samples < 1 ? 1 : samples;
}

// Splits the signal with two one-pole low-pass filters and adds up the squares of each band.
// Filters, sums and count are members, so a frame may span several calls; samples that do not fill
// a frame produce none.
void BandMeter::push(const float* samples, std::size_t count, std::vector<Frame>& out) {
  constexpr float HI = 0.324768126f;   // 1 - e^(-2π·2000/32000)
  constexpr float LO = 0.0290229321f;  // 1 - e^(-2π·150/32000)
  const float nf = static_cast<float>(n_);
  for (std::size_t i = 0; i < count; ++i) {
    const float x = samples[i];
    hi_ = hi_ + HI * (x - hi_);
    lo_ = lo_ + LO * (x - lo_);
    const float low = lo_;
    const float mid = hi_ - lo_;
    const float high = x - hi_;
    sum_low_ += low * low;
    sum_mid_ += mid * mid;
    sum_high_ += high * high;
    if (++count_ >= n_) {
      Frame f;
      f.low = std::sqrt(sum_low_ / nf);
      f.mid = std::sqrt(sum_mid_ / nf);
      f.high = std::sqrt(sum_high_ / nf);
      // Root of the added band energies, not the level of x itself: bands at 0.3, 0.4 and 0 give
      // 0.5.
      f.total = std::sqrt((sum_low_ + sum_mid_ + sum_high_) / nf);
      out.push_back(f);
      sum_low_ = sum_mid_ = sum_high_ = 0.0f;
      count_ = 0;
    }
  }
}

namespace {

// Always with a decimal point, whatever locale a library may have set.
std::string three_decimals(float v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 3);
  if (r.ec != std::errc()) return "0.000";
  return std::string(buf, r.ptr);
}

std::string file_input(const std::string& path) {
  // ffmpeg reads its input as a file, whatever the name looks like ("-x",
  // "http:…", "concat:…").
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(path), ec);
  if (ec) p = fs::path(path);
  return "file:" + p.string();
}

}  // namespace

// Measures ffmpeg's output as it arrives, so the samples are never held all at once. The result is
// empty when the process cannot start or no full frame came out.
std::optional<Decoded> decode_mono(const std::string& path, float start, std::optional<float> duration,
                                   float hop, const Options& options) {
  platform::SpawnOptions so;
  const fs::path exe = options.ffmpeg.empty() ? media::ffmpeg_path() : options.ffmpeg;
  so.argv = {exe.string(), "-hide_banner", "-loglevel", "error", "-nostdin"};
  // Placed before -i, -ss and -t act on the input: ffmpeg seeks there first instead of decoding
  // from the beginning.
  if (start > 0.0f) {
    so.argv.push_back("-ss");
    so.argv.push_back(three_decimals(start));
  }
  if (duration) {
    so.argv.push_back("-t");
    so.argv.push_back(three_decimals(*duration));
  }
  for (const char* a : {"-i"}) so.argv.push_back(a);
  so.argv.push_back(file_input(path));
  // Mono 32-bit floats at 32 kHz without a header: four bytes per sample below, and the rate that
  // frame_samples and the BandMeter constants count on.
  for (const char* a : {"-vn", "-f", "f32le", "-ac", "1", "-ar", "32000", "-"}) so.argv.push_back(a);
  so.pipe_stdin = false;
  so.pipe_stdout = true;
  so.pipe_stderr = false;

  auto child = platform::Child::spawn(so);
  if (!child) return std::nullopt;

  BandMeter meter(frame_samples(hop));
  Decoded out;
  std::vector<unsigned char> buf(65536);
  std::size_t carry = 0;  // bytes of an incomplete sample kept at the front
  std::vector<float> samples(65536 / 4);
  const int fd = child->stdout_fd();
  // An endless input (a device or a pipe given as a song) must not grow the
  // frames without bound: a day of sound is the most that is measured.
  constexpr std::uint64_t MAX_SAMPLES = 24ull * 3600ull * 32000ull;
  std::uint64_t taken = 0;
  // A deeper pipe lets ffmpeg run ahead while a block is being measured
  // (the default 64 KiB makes the two take turns).
  (void)::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The limit is on each wait for data, not on the whole decoding.
    const int pr = ::poll(&p, 1, options.stall_limit_ms);
    if (pr < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (pr == 0) {
      spdlog::warn("analyse du morceau : ffmpeg ne répond plus, arrêté ({})", path);
      child->kill();
      break;
    }
    const std::ptrdiff_t r = child->read_stdout(buf.data() + carry, buf.size() - carry);
    if (r <= 0) break;
    // ffmpeg writes one small audio frame at a time; reading each as it
    // comes costs a wake-up per frame on both sides. After a short read,
    // let the pipe fill for a moment so that the next reads take whole blocks.
    const bool short_read = static_cast<std::size_t>(r) < buf.size() - carry;
    const std::size_t have = carry + static_cast<std::size_t>(r);
    // A read can end inside a sample: 3 bytes carried and 10 read make 13, that is 3 samples and 1
    // byte to carry.
    const std::size_t whole = have / 4;
    std::memcpy(samples.data(), buf.data(), whole * 4);
    meter.push(samples.data(), whole, out.frames);
    taken += whole;
    if (taken >= MAX_SAMPLES) {
      spdlog::warn("analyse du morceau : plus de 24 h de son, analyse arrêtée ({})", path);
      child->kill();
      break;
    }
    carry = have - whole * 4;
    if (carry > 0) std::memmove(buf.data(), buf.data() + whole * 4, carry);
    if (short_read) std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  if (child->wait_for(std::chrono::milliseconds(5000)) == std::nullopt) child->kill();
  if (out.frames.empty()) return std::nullopt;
  // Starting at 1e-6 gives silence a level that can be divided by and that decode_cache accepts.
  float level = 1e-6f;
  for (const Frame& f : out.frames) level = std::fmax(level, f.total);
  out.level = level;
  return out;
}

// ---------------------------------------------------------------- curves

LogCurves log_curves(const std::vector<Frame>& frames) {
  LogCurves c;
  auto curve = [&](float Frame::*band, std::vector<float>& x) {
    float m = 0.0f;
    for (const Frame& f : frames) m = std::fmax(m, f.*band);
    // One hundredth of the band's peak limits the swings of near-silence, and 1e-6 keeps log10
    // finite for a silent band. With a peak of 1, values run from about -2 to 0.
    const float floor = 0.01f * m + 1e-6f;
    x.resize(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) x[i] = std::log10(frames[i].*band + floor);
  };
  curve(&Frame::low, c.low);
  curve(&Frame::mid, c.mid);
  curve(&Frame::high, c.high);
  return c;
}

std::vector<float> onset_curve(const LogCurves& c) {
  const std::size_t n = c.low.size();
  std::vector<float> onset(n, 0.0f);
  for (std::size_t i = 1; i < n; ++i) {
    // Only rises count, those of the mid band by half: low up by 0.4 and mid up by 0.2 give 0.5,
    // while a fall adds nothing.
    onset[i] = std::fmax(c.low[i] - c.low[i - 1], 0.0f) + 0.5f * std::fmax(c.mid[i] - c.mid[i - 1], 0.0f);
  }
  return onset;
}

// Compares, in each band, the mean of the 200 frames before a position with that of the 200 from
// it on. Prefix sums make each mean one subtraction, in double because the difference of two large
// sums loses precision.
std::vector<float> section_contrast(const LogCurves& c) {
  const std::size_t n = c.low.size();
  std::vector<float> out(n, 0.0f);
  // Both windows fit only from i = 200 up to n - 201, so 401 frames leave a single position;
  // shorter songs keep a flat zero curve.
  if (n < 401) return out;
  std::vector<double> p(n + 1);
  for (const std::vector<float>* x : {&c.low, &c.mid, &c.high}) {
    p[0] = 0.0;
    for (std::size_t k = 0; k < n; ++k) p[k + 1] = p[k] + static_cast<double>((*x)[k]);
    const double mean = p[n] / static_cast<double>(n);
    double var = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
      const double d = static_cast<double>((*x)[k]) - mean;
      var += d * d;
    }
    double sigma = std::sqrt(var / static_cast<double>(n));
    // A constant band has no deviation to divide by; written this way the test also catches NaN.
    if (!(sigma > 1e-6)) sigma = 1e-6;
    for (std::size_t i = 200; i + 201 <= n; ++i) {
      const double after = (p[i + 200] - p[i]) / 200.0;
      const double before = (p[i] - p[i - 200]) / 200.0;
      // Dividing by the band's own deviation puts the three bands on one scale before they are
      // added.
      out[i] += static_cast<float>(std::fabs(after - before) / sigma);
    }
  }
  return out;
}

std::vector<float> smooth_contrast(const std::vector<float>& contrast) {
  const std::size_t n = contrast.size();
  std::vector<float> q(n + 1, 0.0f);
  for (std::size_t k = 0; k < n; ++k) q[k + 1] = q[k] + contrast[k];
  std::vector<float> s(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Sums frames i - 12 to i + 12. The divisor stays 25 at the ends, where fewer values exist: a
    // constant 1 gives 13 / 25 = 0.52 at i = 0.
    s[i] = (q[std::min(n, i + 13)] - q[i - std::min<std::size_t>(i, 12)]) / 25.0f;
  }
  return s;
}

// Maps a float to an integer that sorts in the same order and gives NaN a place too, which sorting
// with a plain < would not. -2.0 maps below -1.0, and -0.0 to -1, just below 0.0.
std::int32_t total_order_key(float v) {
  std::int32_t k;
  std::memcpy(&k, &v, 4);
  // Negative values: flip every bit but the sign so that they order backwards.
  return k ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(k >> 31) >> 1);
}

// Keeps each value that is the largest within 50 frames on either side, so two results are always
// more than 50 frames apart. Of two equal peaks at 10 and 11, only 10 stays.
std::vector<Candidate> find_candidates(const std::vector<float>& s) {
  const std::size_t n = s.size();
  std::vector<Candidate> out;
  for (std::size_t j = 0; j < n; ++j) {
    const float v = s[j];
    if (!(v > 0.0f)) continue;
    const std::size_t lo = j >= 50 ? j - 50 : 0;
    const std::size_t hi = std::min(n - 1, j + 50);
    bool best = true;
    for (std::size_t l = lo; l <= hi && best; ++l) {
      if (l == j) continue;
      const float w = s[l];
      if (w < v) continue;
      if (w == v && l > j) continue;
      best = false;  // larger, an equal earlier one, or NaN
    }
    if (best) out.push_back({j, v});
  }
  std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
    return total_order_key(a.strength) > total_order_key(b.strength);
  });
  return out;
}

TrackAnalysis analyse_frames(std::string path, std::string key, std::vector<Frame> frames, float level) {
  TrackAnalysis a;
  a.path = std::move(path);
  a.key = std::move(key);
  // The curves must be taken before frames is moved away. They have one value per frame, so a
  // candidate's index is a frame index.
  const LogCurves curves = log_curves(frames);
  a.onset = onset_curve(curves);
  a.candidates = find_candidates(smooth_contrast(section_contrast(curves)));
  a.frames = std::move(frames);
  a.level = level;
  return a;
}

// ---------------------------------------------------------------- threads

namespace {

// Whole-song decodings are heavy (one ffmpeg each): at most two run at once.
// Later requests wait in arrival order; one that has been superseded while
// waiting gives up, since its result would be dropped anyway.
class DecodeGate {
public:
  // Tells whether a turn was granted; a granted one must be given back with leave. Only the front
  // of the queue may start, which keeps arrival order.
  bool enter(const std::atomic<std::uint64_t>& generation, std::uint64_t gen) {
    std::unique_lock lock(mu_);
    const std::uint64_t ticket = next_ticket_++;
    queue_.push_back(ticket);
    for (;;) {
      // A free turn is taken even by a superseded request (its result is
      // still cached); only one that would have to wait gives up.
      if (running_ < LIMIT && queue_.front() == ticket) {
        queue_.pop_front();
        ++running_;
        cv_.notify_all();
        return true;
      }
      if (generation.load() != gen) {
        // A ticket left behind would block the front of the queue for good.
        queue_.erase(std::find(queue_.begin(), queue_.end(), ticket));
        cv_.notify_all();
        return false;
      }
      // The generation is raised without telling the gate: look again soon.
      cv_.wait_for(lock, std::chrono::milliseconds(50));
    }
  }
  void leave() {
    std::lock_guard lock(mu_);
    --running_;
    cv_.notify_all();
  }
  int running() {
    std::lock_guard lock(mu_);
    return running_;
  }

private:
  static constexpr int LIMIT = 2;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::uint64_t> queue_;
  std::uint64_t next_ticket_ = 0;
  int running_ = 0;
};

DecodeGate& gate() {
  static DecodeGate* g = new DecodeGate();  // never destroyed: detached threads use it
  return *g;
}

// Gives the turn back when the scope ends, by return or exception; a refused turn has nothing to
// give back.
struct GateTurn {
  bool inside;
  ~GateTurn() {
    if (inside) gate().leave();
  }
};

void debug_candidates(const std::vector<Candidate>& candidates) {
  const char* v = std::getenv("TIRLUNE_DEBUG_RUPT");
  if (v == nullptr || !core::utf8::is_valid(v)) return;
  const std::size_t count = std::min<std::size_t>(15, candidates.size());
  for (std::size_t i = 0; i < count; ++i) {
    const float t = static_cast<float>(candidates[i].frame) * FRAME_SECONDS;
    std::fprintf(stderr, "rupture candidate %.1fs %.2f\n", static_cast<double>(t),
                 static_cast<double>(candidates[i].strength));
  }
}

}  // namespace

int decodes_running() { return gate().running(); }

void analysis_thread(std::string path, std::shared_ptr<AnalysisSlot> slot,
                     std::shared_ptr<std::atomic<std::uint64_t>> generation, std::uint64_t gen,
                     Options options) {
  // An exception leaving a thread's function would end the program, so both kinds stop here and
  // are logged.
  try {
    std::string key = song_key(fs::path(path));
    std::shared_ptr<TrackAnalysis> analysis;
    if (auto hit = read_cache(key, options.cache_dir)) {
      analysis = std::make_shared<TrackAnalysis>();
      analysis->path = path;
      analysis->key = key;
      analysis->frames = std::move(hit->frames);
      analysis->onset = std::move(hit->onset);
      analysis->candidates = std::move(hit->candidates);
      analysis->level = hit->level;
    } else {
      std::optional<Decoded> decoded;
      {
        // The turn covers the decoding alone: the block ends before the curves are computed and
        // the file written.
        GateTurn turn{gate().enter(*generation, gen)};
        if (!turn.inside) return;
        decoded = decode_mono(path, 0.0f, std::nullopt, FRAME_SECONDS, options);
      }
      // A song half decoded while the program quits is not analysed (nor cached).
      if (!decoded || journal::exiting()) return;
      analysis = std::make_shared<TrackAnalysis>(
          analyse_frames(path, key, std::move(decoded->frames), decoded->level));
      debug_candidates(analysis->candidates);
      write_cache(*analysis, options.cache_dir);
    }
    std::lock_guard lock(slot->mutex);
    // By now a superseded result is already in the cache, but it must not replace the newer
    // request's value.
    if (generation->load() == gen) slot->value = std::move(analysis);
  } catch (const std::exception& e) {
    spdlog::error("analyse du morceau : échec ({}) : {}", path, e.what());
  } catch (...) {
    spdlog::error("analyse du morceau : échec ({})", path);
  }
}

std::shared_ptr<const TrackAnalysis> shared_analysis(AnalysisSlot& slot, const std::string& path) {
  std::shared_ptr<const TrackAnalysis> a;
  {
    std::lock_guard lock(slot.mutex);
    // Copying the pointer under the lock keeps the analysis alive for the caller even if the slot
    // is given another one.
    a = slot.value;
  }
  if (!a || a->path != path) return nullptr;
  return a;
}

void timeline_wave_thread(std::string path, std::shared_ptr<DetailSlot> slot,
                          std::shared_ptr<std::atomic<bool>> busy, float start, float end, float hop,
                          float level, Options options) {
  try {
    if (auto d = decode_mono(path, start, end - start, hop, options)) {
      // The level passed in, not the stretch's own d->level, sets the scale; the floor also covers
      // 0 and NaN.
      const float div = std::fmax(level, 1e-6f);
      for (Frame& f : d->frames) {
        f.total /= div;
        f.low /= div;
        f.mid /= div;
        f.high /= div;
      }
      auto w = std::make_shared<DetailWave>();
      w->path = path;
      w->frames = std::move(d->frames);
      w->start = start;
      w->end = end;
      w->hop = hop;
      std::lock_guard lock(slot->mutex);
      slot->value = std::move(w);
    }
  } catch (const std::exception& e) {
    spdlog::error("analyse du morceau : détail impossible ({}) : {}", path, e.what());
  } catch (...) {
    spdlog::error("analyse du morceau : détail impossible ({})", path);
  }
  // Cleared last, after success or failure, so a caller that sees false finds the slot already
  // settled.
  busy->store(false);
}

}  // namespace wave
