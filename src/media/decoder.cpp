#include "media/decoder.h"

#include <charconv>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#ifdef __linux__
#include <fcntl.h>
#endif

#include <spdlog/spdlog.h>

#include "core/ascii.h"
#include "core/number_text.h"
#include "core/utf8.h"
#include "journal/plantage.h"
#include "media/capture_lists.h"
#include "media/duration.h"
#include "media/ffmpeg_path.h"
#include "media/source_key.h"

namespace media {

namespace fs = std::filesystem;

namespace {

// Pieces of a text split at spaces and commas (empty pieces dropped).
std::vector<std::string_view> pieces(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == ',')) ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != ',') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

std::optional<std::uint32_t> u32_of(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

constexpr std::size_t kLogBuffer = 8192;
// A line longer than this is cut (the rest until its line feed is skipped):
// ffmpeg's own lines are short, a long one comes from a file name.
constexpr std::size_t kMaxLine = 64 * 1024;

}  // namespace

// ---- Decoder -----------------------------------------------------------

namespace {

// What a dropped decoder leaves: its process, and its shared state with the
// pictures still queued or given back (megabytes each, whose freeing is not
// for the frame that swaps a loop's decoders either).
struct Dropped {
  std::optional<platform::Child> child;
  std::shared_ptr<DecoderState> state;
};

// One thread for the whole program kills and reaps the processes of dropped
// decoders and lets go of their states, in the order they come. Its state is
// never freed: the thread outlives every static destructor.
struct Reaper {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Dropped> queue;
  bool running = false;
};

Reaper& reaper() {
  static Reaper* r = new Reaper;
  return *r;
}

}  // namespace

namespace {

void drop_later(Dropped dropped) {
  Reaper& r = reaper();
  {
    std::lock_guard lock(r.mutex);
    if (!r.running) {
      r.running = journal::spawn_detached("ffmpeg-fin", [&r] {
        for (;;) {
          std::unique_lock lock(r.mutex);
          r.wake.wait(lock, [&] { return !r.queue.empty(); });
          Dropped d = std::move(r.queue.front());
          r.queue.pop_front();
          lock.unlock();
          if (d.child) d.child->kill();
        }
      });
    }
    if (r.running) {
      r.queue.push_back(std::move(dropped));
      r.wake.notify_one();
      return;
    }
  }
  if (dropped.child) dropped.child->kill();  // no thread: here
}

}  // namespace

void reap_later(platform::Child child) { drop_later({std::move(child), nullptr}); }

Decoder::Decoder() : state(std::make_shared<DecoderState>()) {}

Decoder& Decoder::operator=(Decoder&& o) noexcept {
  if (this != &o) {
    end();
    state = std::move(o.state);
    process = std::move(o.process);
    first_time = o.first_time;
    direction = o.direction;
    start = o.start;
  }
  return *this;
}

Decoder::~Decoder() { end(); }

void Decoder::end() {
  if (state) state->stop.store(true);
  if (!process && !state) return;
  // The whole group is killed, then reaped: no zombie, no orphan. Reaping
  // waits for the kernel to tear the process down (milliseconds for a big
  // decoder), so it happens on a thread of its own rather than in the frame
  // that drops the decoder, with the pictures; without a thread, here.
  Dropped dropped{std::move(process), std::move(state)};
  process.reset();
  state.reset();
  drop_later(std::move(dropped));
}

Decoder Decoder::ended_with(std::string error) {
  Decoder d;
  {
    std::lock_guard lock(d.state->error_mutex);
    d.state->error = std::move(error);
  }
  d.state->ended.store(true);
  return d;
}

std::optional<StreamInfo> Decoder::info() const {
  if (!state) return std::nullopt;
  std::lock_guard lock(state->info_mutex);
  return state->info;
}

std::optional<std::string> Decoder::take_error() {
  if (!state) return std::nullopt;
  std::lock_guard lock(state->error_mutex);
  std::optional<std::string> e = std::move(state->error);
  state->error.reset();
  return e;
}

std::size_t Decoder::queued() const {
  if (!state) return 0;
  std::lock_guard lock(state->frames_mutex);
  return state->frames.size();
}

std::optional<std::vector<std::uint8_t>> Decoder::take_newest() {
  if (!state) return std::nullopt;
  std::lock_guard lock(state->frames_mutex);
  if (state->frames.empty()) return std::nullopt;
  std::vector<std::uint8_t> newest = std::move(state->frames.back());
  state->frames.pop_back();
  while (!state->frames.empty() && state->spare.size() < kSpareLength) {
    state->spare.push_back(std::move(state->frames.back()));
    state->frames.pop_back();
  }
  state->frames.clear();
  return newest;
}

void Decoder::give_back(std::vector<std::uint8_t> picture) {
  if (!state || picture.empty()) return;
  std::lock_guard lock(state->frames_mutex);
  if (state->spare.size() < kSpareLength) state->spare.push_back(std::move(picture));
}

// ---- the command -------------------------------------------------------

LiveEnv LiveEnv::system() {
  LiveEnv env;
  if (const char* d = std::getenv("DISPLAY")) env.display = d;
  env.camera_node = [](std::string_view name) { return camera_device(name); };
  const std::string display = env.display;
  env.windows = [display] { return platform::list_windows(display); };
  return env;
}

std::string seconds_text(float seconds) {
  if (!std::isfinite(seconds)) seconds = 0.0f;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(seconds));
  return buf;
}

std::string decoder_filter(bool backwards) {
  std::string f = "scale=w=" + std::to_string(kMaxWidth) + ":h=" + std::to_string(kMaxHeight) +
                  ":force_original_aspect_ratio=decrease:force_divisible_by=2,";
  if (backwards) f += "reverse,";
  f += "format=rgba";
  return f;
}

std::optional<DecoderPlan> plan_decoder(const std::string& ffmpeg, std::string_view key, float start,
                                        std::optional<float> length, bool backwards, const LiveEnv& env) {
  const project::SceneSource src = parse_source_key(key);
  DecoderPlan plan;
  std::vector<std::string> input;
  namespace repr = project::repr;
  if (const auto* v = std::get_if<repr::Video>(&src)) {
    plan.is_file = true;
    // The file goes as "file:" and its absolute path, and only the file
    // protocol is allowed: "http://…", "concat:a|b" or "-x" stay file names.
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(v->fichier), ec);
    if (ec) abs = fs::path(v->fichier);
    input = {"-ss", seconds_text(start)};
    if (length) {
      input.push_back("-t");
      input.push_back(seconds_text(*length));
    }
    input.insert(input.end(), {"-protocol_whitelist", "file", "-i", "file:" + abs.string()});
  } else if (const auto* c = std::get_if<repr::Camera>(&src)) {
    // Our own list resolves the name: it never reaches ffmpeg.
    const std::optional<fs::path> node = env.camera_node ? env.camera_node(c->nom) : std::nullopt;
    if (!node) {
      plan.failure = "caméra introuvable : " + c->nom;
      return plan;
    }
    input = {"-f", "v4l2", "-i", node->string()};
  } else if (const auto* s = std::get_if<repr::Ecran>(&src)) {
    if (env.display.empty()) {
      plan.failure = "aucun affichage X";
      return plan;
    }
    std::int32_t x = s->x, y = s->y;
    if (x < 0 || y < 0) {
      // x11grab refuses negative offsets.
      spdlog::info("capture d'écran : décalage négatif ({}, {}) ramené à 0", x, y);
      x = std::max(x, 0);
      y = std::max(y, 0);
    }
    input = {"-f",          "x11grab",
             "-framerate",  "30",
             "-video_size", std::to_string(s->l) + "x" + std::to_string(s->h),
             "-i",          env.display + "+" + std::to_string(x) + "," + std::to_string(y)};
  } else if (const auto* w = std::get_if<repr::Fenetre>(&src)) {
    if (env.display.empty()) {
      plan.failure = "aucun affichage X";
      return plan;
    }
    std::optional<std::uint64_t> id;
    if (env.windows)
      if (auto wins = env.windows()) id = window_with_title(*wins, w->titre);
    if (!id) {
      plan.failure = "fenêtre introuvable : " + w->titre;
      return plan;
    }
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(*id));
    input = {"-f", "x11grab", "-framerate", "30", "-window_id", hex, "-i", env.display};
  } else {
    return std::nullopt;
  }
  plan.argv = {ffmpeg, "-hide_banner", "-nostats", "-loglevel", "info", "-nostdin"};
  plan.argv.insert(plan.argv.end(), input.begin(), input.end());
  plan.argv.insert(plan.argv.end(), {"-an", "-vf", decoder_filter(backwards), "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
  return plan;
}

// ---- the log -----------------------------------------------------------

std::optional<StreamInfo> LogScan::line(std::string_view text) {
  std::optional<StreamInfo> published;
  if (!duration_) duration_ = parse_duration(text);
  if (!output_seen_ && text.find("Video:") != std::string_view::npos) {
    const std::size_t fps_at = text.find(" fps");
    if (fps_at != std::string_view::npos) {
      const std::vector<std::string_view> ps = pieces(text.substr(0, fps_at));
      if (!ps.empty())
        if (const std::optional<double> v = core::parse_decimal(ps.back())) {
          const float f = static_cast<float>(*v);
          if (f > 1.0f && f < 240.0f) fps_ = f;
        }
    }
  }
  if (text.starts_with("Output #0")) {
    output_seen_ = true;
  } else if (output_seen_ && !sized_ && text.find("Video:") != std::string_view::npos) {
    for (std::string_view p : pieces(text)) {
      p = core::trim_ascii(p);
      const std::size_t x = p.find('x');
      if (x == std::string_view::npos) continue;
      const std::optional<std::uint32_t> w = u32_of(p.substr(0, x));
      const std::optional<std::uint32_t> h = u32_of(p.substr(x + 1));
      if (!w || !h || *w < 16 || *h < 16) continue;
      // Trusted only within the filter's bound: a crafted file name in the
      // log must not make the reader allocate more.
      if (*w > kMaxWidth || *h > kMaxHeight) continue;
      StreamInfo info;
      info.width = *w;
      info.height = *h;
      if (is_file_) {
        info.fps = fps_;
        info.duration = duration_;
      }
      sized_ = true;
      published = info;
      break;
    }
  }
  const std::string_view t = core::trim_ascii(text);
  if (!t.empty()) last_.assign(t);
  return published;
}

void video_log_reader(platform::PipeEnd err, std::shared_ptr<DecoderState> state) {
  LogScan scan(state->is_file);
  std::vector<char> buf(kLogBuffer);
  std::string line;
  bool skipping = false;  // past kMaxLine of the current line
  auto finish_line = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (std::optional<StreamInfo> info = scan.line(line)) {
      std::lock_guard lock(state->info_mutex);
      state->info = *info;
    }
    line.clear();
    skipping = false;
  };
  for (;;) {
    const std::ptrdiff_t n = err.read(buf.data(), buf.size());
    if (n <= 0) break;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      const char c = buf[static_cast<std::size_t>(i)];
      if (c == '\n') {
        finish_line();
      } else if (!skipping) {
        if (line.size() < kMaxLine) line.push_back(c);
        else skipping = true;
      }
    }
  }
  if (!line.empty()) finish_line();
  if (!scan.has_size()) {
    std::lock_guard lock(state->error_mutex);
    state->error = core::utf8::sanitize(scan.last_line());
  }
}

// ---- the pictures ------------------------------------------------------

void video_reader(platform::PipeEnd out, std::shared_ptr<DecoderState> state) {
  struct EndFlag {
    DecoderState& s;
    ~EndFlag() { s.ended.store(true); }
  } flag{*state};
  using clock = std::chrono::steady_clock;
  const auto began = clock::now();
  StreamInfo info;
  for (;;) {
    {
      std::lock_guard lock(state->info_mutex);
      if (state->info) {
        info = *state->info;
        break;
      }
    }
    if (state->stop.load()) return;
    {
      std::lock_guard lock(state->error_mutex);
      if (state->error) return;
    }
    if (clock::now() - began >= state->timings.size_wait) return;
    std::this_thread::sleep_for(state->timings.size_poll);
  }
  const std::size_t size = std::size_t{info.width} * info.height * 4;
  if (size == 0) return;
#ifdef __linux__
  // A deeper pipe (1 MiB, the unprivileged limit) lets ffmpeg write a
  // picture in 4 turns instead of 57 of the default 64 KiB, each a wait for
  // this thread to be scheduled.
  (void)::fcntl(out.fd(), F_SETPIPE_SZ, 1 << 20);
#endif
  std::vector<std::uint8_t> frame;
  for (;;) {
    {
      std::lock_guard lock(state->frames_mutex);
      if (!state->spare.empty()) {
        frame = std::move(state->spare.back());
        state->spare.pop_back();
      }
    }
    frame.resize(size);
    if (!out.read_exact(frame.data(), frame.size())) return;
    if (state->is_file) {
      for (;;) {
        if (state->stop.load()) break;
        {
          std::lock_guard lock(state->frames_mutex);
          if (state->frames.size() < kQueueLength) break;
        }
        std::this_thread::sleep_for(state->timings.full_poll);
      }
    }
    if (state->stop.load()) return;
    std::lock_guard lock(state->frames_mutex);
    if (state->frames.size() >= kQueueLength) {
      if (state->spare.size() < kSpareLength) state->spare.push_back(std::move(state->frames.front()));
      state->frames.pop_front();
    }
    state->frames.push_back(std::move(frame));
    frame = {};
  }
}

std::optional<Decoder> spawn_decoder(std::string_view key, float start, std::optional<float> length, bool backwards,
                                     std::string* start_error, const LiveEnv& env, const ReaderTimings& timings) {
  std::optional<DecoderPlan> plan = plan_decoder(ffmpeg_path().string(), key, start, length, backwards, env);
  if (!plan) return std::nullopt;
  if (plan->failure) return Decoder::ended_with(std::move(*plan->failure));

  platform::SpawnOptions options;
  options.argv = std::move(plan->argv);
  options.pipe_stdin = false;
  options.pipe_stdout = true;
  options.pipe_stderr = true;
  core::Result<platform::Child> child = platform::Child::spawn(options);
  if (!child) {
    if (start_error) *start_error = child.error();
    else spdlog::warn("ffmpeg introuvable : {}", child.error());
    return std::nullopt;
  }
  platform::PipeEnd out = child->take_stdout();
  platform::PipeEnd err = child->take_stderr();
  if (!out.valid() || !err.valid()) return std::nullopt;

  Decoder d;
  d.state->is_file = plan->is_file;
  d.state->timings = timings;
  d.process = std::move(*child);
  d.start = start;
  if (backwards) {
    d.first_time = start + (length ? *length : 0.0f);
    d.direction = -1.0f;
  } else {
    d.first_time = start;
    d.direction = 1.0f;
  }
  // Each reader owns its pipe end and closes it when it ends.
  auto log_pipe = std::make_shared<platform::PipeEnd>(std::move(err));
  auto frame_pipe = std::make_shared<platform::PipeEnd>(std::move(out));
  std::shared_ptr<DecoderState> s1 = d.state, s2 = d.state;
  if (!journal::spawn_detached("ffmpeg-log", [log_pipe, s1] { video_log_reader(std::move(*log_pipe), s1); })) {
    return std::nullopt;
  }
  if (!journal::spawn_detached("ffmpeg-images", [frame_pipe, s2] { video_reader(std::move(*frame_pipe), s2); })) {
    return std::nullopt;
  }
  return d;
}

}  // namespace media
