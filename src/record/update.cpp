/*
 * Carries a recording from request to result as a state machine: Idle, Armed, Capturing,
 * Finishing, then Idle again. update steps it once per frame; start spawns ffmpeg and the two
 * writer workers, capture_frame feeds them, and stop hands everything to a finaliser worker whose
 * result later frames poll. The count of sound frames is the master clock: elapsed time and the
 * number of pictures due are derived from it, which keeps video and sound in step. The audio tap
 * is read and changed under its mutex.
 */
#include "record/update.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "chemins/chemins.h"
#include "i18n/i18n.h"
#include "record/text.h"
#include "live/live.h"
#include "project/project.h"
#include "record/encoder.h"
#include "record/finalise.h"
#include "record/report.h"
#include "record/writers.h"
#include "journal/plantage.h"
#include "project/config.h"

namespace record {

namespace fs = std::filesystem;

// std::tm counts years from 1900 and months from 0, hence the offsets: tm_year 125 and tm_mon 2
// give "2025-03". The zero padding makes names sort by time.
std::string stem_name(const std::tm& t) {
  return fmt::format("{:04}-{:02}-{:02} {:02}-{:02}-{:02}", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                     t.tm_min, t.tm_sec);
}

// Appends to the path's text, so a stem that contains a dot stays whole, where replace_extension
// would cut it.
fs::path stem_file(const fs::path& stem, std::string_view ext) {
  fs::path p = stem;
  p += ".";
  p += std::string(ext);
  return p;
}

// A stem is free only when none of the listed files exists, so a leftover of one kind is enough to
// move on to the next number. The search is bounded: number 10000 is returned whatever exists.
fs::path unique_stem(const fs::path& dir, const std::tm& t) {
  static const char* const exts[] = {"video.mp4", "mp4", "wav", "json.part", "ffmpeg.log", "json", "png", "tmp"};
  const std::string base = stem_name(t);
  for (unsigned n = 1;; ++n) {
    const fs::path stem = dir / (n == 1 ? base : fmt::format("{} ({})", base, n));
    bool taken = false;
    for (const char* e : exts) {
      std::error_code ec;
      // symlink_status does not follow links, so a dangling link counts as taken, and so does a
      // path whose status cannot be read.
      if (fs::symlink_status(stem_file(stem, e), ec).type() != fs::file_type::not_found) taken = true;
    }
    if (!taken || n == 10000) return stem;
  }
}

std::pair<std::string, std::string> local_date_time(const std::tm& t) {
  char date[80];
  char time[80];
  const std::size_t d = std::strftime(date, sizeof date, "%x", &t);
  const std::size_t h = std::strftime(time, sizeof time, "%H:%M", &t);
  // strftime returns 0 when the text is empty or does not fit, and the buffer is then unusable.
  // Both texts fall back together, so the two styles are not mixed.
  if (d == 0 || h == 0)
    return {fmt::format("{:02}/{:02}/{:04}", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900),
            fmt::format("{:02}:{:02}", t.tm_hour, t.tm_min)};
  return {std::string(date, d), std::string(time, h)};
}

std::tm local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

std::vector<std::string> capture_args(std::uint32_t width, std::uint32_t height, std::uint32_t fps,
                                      const Encoder& encoder, const fs::path& raw_video) {
  // ffmpeg applies options to the next file named, so the pixel format, size and rate must precede
  // "-i", and the encoder's options must follow it. Raw video has no header: a size differing from
  // the pictures sent would garble them.
  std::vector<std::string> a = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "rawvideo",
                                "-pix_fmt", "rgba", "-s", fmt::format("{}x{}", width, height),
                                "-r", std::to_string(fps), "-i", "-"};
  a.insert(a.end(), encoder.args.begin(), encoder.args.end());
  // Each packet reaches the file at once: what a crash leaves behind is
  // every fragment written so far, not what ffmpeg's buffer held.
  a.insert(a.end(), {"-g", std::to_string(2ull * fps), "-flush_packets", "1", "-movflags",
                     "+frag_keyframe+empty_moov+default_base_moof", ffmpeg_file(raw_video)});
  return a;
}

namespace {

// Seconds of sound the device callbacks can keep between two frames: they
// never allocate, so a frame loop stalled longer than this loses sound (made
// up for by silence, see make_up_dropped). A heavily loaded machine stalls
// for seconds at times; 8 s of stereo at 48 kHz is about 3 MB.
constexpr double kCaptureRoom = 8.0;

// The live mode's readiness ratio is above zero: its level history has an entry.
bool live_ready(const live::Live& live) { return !live.levels.empty(); }

// The steps that can fail come first and return to Idle with an outcome. The recorder's capture
// fields are filled after ffmpeg has started, and Capturing is set last.
void start(Recorder& r, live::Live& live, const FrameInput& in) {
  const fs::path dir = r.tools.recordings.empty() ? chemins::recordings_dir() : r.tools.recordings;
  std::error_code ec;
  fs::create_directories(dir, ec);  // a failure shows as ffmpeg failing to write

  const Encoder* enc = r.tools.encoder ? r.tools.encoder() : probe_encoder();
  if (!enc) {
    r.state = RecState::Idle;
    r.outcome = Outcome::failed(std::string(i18n::tr("aucun encodeur vidéo ne marche sur cet ordinateur (ffmpeg introuvable ?)")));
    return;
  }
  const std::tm now = r.tools.local_time ? r.tools.local_time() : local_now();
  const fs::path stem = unique_stem(dir, now);
  const auto [date, time] = local_date_time(now);

  // At least 1, since ffmpeg needs a positive rate.
  const std::uint32_t fps = std::max<std::uint32_t>(in.fps, 1);
  platform::SpawnOptions opt;
  opt.argv.push_back(ffmpeg_or_default(r.tools.ffmpeg).string());
  for (std::string& a : capture_args(in.width, in.height, fps, *enc, stem_file(stem, "video.mp4")))
    opt.argv.push_back(std::move(a));
  // Only stdin is a pipe, for the pictures. Errors go to a file, so ffmpeg cannot block on a pipe
  // that nobody reads.
  opt.pipe_stdin = true;
  opt.pipe_stdout = false;
  opt.pipe_stderr = false;
  opt.stderr_file = stem_file(stem, "ffmpeg.log");
  auto child = platform::Child::spawn(opt);
  if (!child) {
    spdlog::warn("enregistrement : {}", child.error());
    // A start that failed leaves no log behind.
    fs::remove(*opt.stderr_file, ec);
    r.state = RecState::Idle;
    r.outcome = Outcome::failed(std::string(i18n::tr("ffmpeg introuvable")));
    return;
  }
  r.stem = stem;
  r.journal = Journal{};
  r.journal.debut = date + " " + time;

  r.frames = std::make_shared<FrameQueue>();
  const int fd = child->take_stdin();
  r.frame_writer = start_worker("enregistrement images", [q = r.frames, fd] { frame_writer_thread(q, fd); });
  // The descriptor was taken out of the child for the worker. When the worker could not start, it
  // is closed here, or ffmpeg would keep waiting for the end of its input.
  if (!r.frame_writer && fd >= 0) ::close(fd);
  r.frames_sent = 0;
  r.frames_skipped = 0;
  r.fps = fps;

  std::uint32_t rate = 48000;
  if (in.tap) {
    std::lock_guard l(in.tap->mutex);
    rate = in.tap->rate;
  }
  // A device that reports no rate still gets a playable file.
  r.rate = rate == 0 ? 48000 : rate;
  if (in.tap) {
    std::lock_guard l(in.tap->mutex);
    // The capture starts and the level position is read under one lock, so the kept samples and
    // levels begin at the same moment.
    in.tap->start_capture(kCaptureRoom);
    r.levels_seen = in.tap->levels_count;
    r.capture_dropped_seen = 0;
  }
  auto [tx, rx] = core::make_channel<SampleBlock>();
  r.sound_tx = std::move(tx);
  // Held through a shared_ptr, the receiver can sit in a copyable closure.
  r.wav_writer = start_worker("enregistrement son", [rx = std::make_shared<core::Receiver<SampleBlock>>(std::move(rx)),
                                                     path = stem_file(stem, "wav"), rate = r.rate]() mutable {
    wav_writer_thread(std::move(*rx), path, rate);
  });

  r.silence_frac = 0.0;
  r.levels.clear();
  r.sound_frames = 0;
  r.resample_pos = 0.0;
  r.last_pair = {0.0f, 0.0f};

  r.journal.source = describe_source(in.source, false);
  r.journal.source_affichee = describe_source(in.source, true);
  r.journal.reglages_affiches = describe_settings(live, true);
  // The first entry is the settings at time 0; capture_frame then adds one only when the text
  // changes.
  r.journal.reglages = {{0.0f, describe_settings(live, false)}};

  r.child = std::move(*child);
  r.elapsed = 0.0f;
  r.measure_clock = 0.0f;
  r.snapshot_clock = 0.0f;
  // Starts from the current count, so changes made before the recording are not journalled.
  r.scene_changes_seen = live.changes;
  r.heard = false;
  r.state = RecState::Capturing;
}

// Moves one batch of captured samples onto the sound clock: converted to
// the recording's rate when the device runs at another one (the fraction
// and the last pair carry over, so blocks join without a gap or a repeat),
// counted, and sent to the WAV writer.
void take_sound(Recorder& r, const std::vector<float>& samples, std::uint32_t device_rate) {
  // Samples are interleaved left and right, so two floats make one frame.
  const std::size_t n = samples.size() / 2;
  SampleBlock block;
  if (n >= 1 && device_rate != 0 && r.rate != 0 && device_rate != r.rate) {
    // Device frames advanced per output frame: 96000 to 48000 gives 2, 44100 to 48000 gives
    // 0.91875.
    const double step = static_cast<double>(device_rate) / static_cast<double>(r.rate);
    double pos = r.resample_pos;
    block.reserve(static_cast<std::size_t>(static_cast<double>(n) / step + 2.0) * 2);
    auto frame = [&](std::ptrdiff_t i) -> std::pair<float, float> {
      // Index -1 stands for the last frame of the previous block, needed when the position carried
      // over is negative.
      if (i < 0) return r.last_pair;
      return {samples[2 * static_cast<std::size_t>(i)], samples[2 * static_cast<std::size_t>(i) + 1]};
    };
    std::uint64_t out = 0;
    // With step 2 and n = 5, the positions are 0, 2 and 4; the loop stops at 6 and 6 - 5 = 1 is
    // carried, so the next block starts at its frame 1. With step 0.91875 and n = 3, it stops at
    // 2.75625 and carries -0.24375, which interpolates between last_pair and the next block's
    // frame 0.
    while (pos <= static_cast<double>(n) - 1.0) {
      const double fi = std::floor(pos);
      const auto i = static_cast<std::ptrdiff_t>(fi);
      const auto t = static_cast<float>(pos - fi);
      const auto [al, ar] = frame(i);
      // On a whole position the next frame is not read. This matters at pos = n - 1, where frame(i
      // + 1) would lie past the end of the samples.
      if (t == 0.0f) {
        block.push_back(al);
        block.push_back(ar);
      } else {
        const auto [bl, br] = frame(i + 1);
        block.push_back((bl - al) * t + al);
        block.push_back((br - ar) * t + ar);
      }
      ++out;
      pos += step;
    }
    r.resample_pos = pos - static_cast<double>(n);
    // Must come after the loop, which still reads the previous block's last pair.
    r.last_pair = frame(static_cast<std::ptrdiff_t>(n) - 1);
    r.sound_frames += out;
  } else {
    block.assign(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(2 * n));
    r.resample_pos = 0.0;
    r.sound_frames += n;
  }
  if (!block.empty() && r.sound_tx) (void)r.sound_tx->send(std::move(block));
}

// Silence for the real time that passed, with one zero level record per
// 20 ms so the levels keep time with the sound.
// Sound frames the device callbacks could not keep (the frame loop took the
// capture later than its reserved room lasts) are lost, but their time is
// not: as many silent frames follow the kept ones, so the sound clock, and
// with it every later picture and sound, stays in step with the show.
void make_up_dropped(Recorder& r, const audio::Tap& tap, std::vector<float>& samples) {
  // capture_dropped is a running total, so only the part above the last seen value is new. Both
  // callers hold the tap's mutex here.
  if (tap.capture_dropped <= r.capture_dropped_seen) return;
  const std::uint64_t lost = tap.capture_dropped - r.capture_dropped_seen;
  r.capture_dropped_seen = tap.capture_dropped;
  spdlog::warn("enregistrement : {} trames de son perdues (image en retard de plus de {} s), remplacées par du silence",
               lost, kCaptureRoom);
  // The silence is counted at the device's rate and added before take_sound, so it is converted
  // along with the kept samples. 100 lost frames add 200 zeros.
  samples.resize(samples.size() + 2 * static_cast<std::size_t>(lost), 0.0f);
}

// The fraction of a frame is carried to the next call, so rounding does not build up: at 48000 Hz,
// 0.0167 s is 801.6 frames, of which 801 are written and 0.6 is kept.
void take_silence(Recorder& r, double real_dt) {
  const double x = static_cast<double>(r.rate) * real_dt + r.silence_frac;
  const double m_f = x > 0.0 ? std::floor(x) : 0.0;
  const auto m = static_cast<std::uint64_t>(m_f);
  r.silence_frac = x - m_f;
  // Sound frames per level record, 960 at 48000 Hz; at least 1 because it is a divisor.
  const auto p = std::max<std::uint64_t>(
      static_cast<std::uint64_t>(static_cast<float>(r.rate) * 0.02f), 1);
  // Counts the record boundaries crossed, so it must run before sound_frames grows. From 900
  // frames, adding 800 gives 1700 / 960 - 900 / 960 = 1 record.
  const std::uint64_t zeros = (r.sound_frames + m) / p - r.sound_frames / p;
  r.levels.insert(r.levels.end(), zeros, audio::LevelFrame{});
  r.sound_frames += m;
  if (m > 0 && r.sound_tx) (void)r.sound_tx->send(SampleBlock(2 * m, 0.0f));
}

// Empty when there is no current scene, its index is out of range, there is no project, the key
// lacks the "scene:" prefix, or no scene of the project has that id. The key "scene:abc" looks up
// "abc".
std::string scene_name(const live::Live& live, const project::Project* project) {
  if (!live.current || *live.current >= live.scenes.size() || !project) return {};
  const std::string& key = live.scenes[*live.current];
  if (key.size() < 6 || key.compare(0, 6, "scene:") != 0) return {};
  const std::string_view id = std::string_view(key).substr(6);
  for (const auto& s : project->scenes)
    if (s.id == id) return s.name;
  return {};
}

void capture_frame(Recorder& r, live::Live& live, const FrameInput& in) {
  // 1. Sound intake.
  std::vector<float> samples;
  // Without a tap the two rates are equal, so nothing is converted.
  std::uint32_t device_rate = r.rate;
  // The tap is drained even while the sound is not live, so old samples do not turn up in the file
  // later. Only the taking happens under the lock; conversion and sending follow after its
  // release.
  if (in.tap) {
    std::lock_guard l(in.tap->mutex);
    std::vector<audio::LevelFrame> fresh;
    in.tap->levels_since(r.levels_seen, fresh);
    r.levels.insert(r.levels.end(), fresh.begin(), fresh.end());
    samples = in.tap->take_capture();
    device_rate = in.tap->rate;
    make_up_dropped(r, *in.tap, samples);
  }
  // 2, 3. The block for the WAV file.
  if (in.live_sound) take_sound(r, samples, device_rate);
  else take_silence(r, in.real_dt);
  // 4. The clock.
  r.elapsed = static_cast<float>(static_cast<double>(r.sound_frames) / std::max<std::uint32_t>(r.rate, 1));
  // 5. Pictures due on the sound clock.
  const auto due = static_cast<std::uint64_t>(
                       std::floor(static_cast<double>(r.fps) * static_cast<double>(r.sound_frames) /
                                  static_cast<double>(std::max<std::uint32_t>(r.rate, 1)))) +
                   1;
  // The count due includes the picture at time 0: at 30 fps and 48000 Hz, 4000 sound frames give
  // floor(2.5) + 1 = 3. The latest picture is repeated for each one owed. While there is no
  // picture, frames_sent stays put, and the first to arrive covers the whole gap.
  if (due > r.frames_sent && in.frame) {
    const std::uint64_t k = due - r.frames_sent;
    const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(k, 0xFFFFFFFFu));
    // Refused pictures still advance frames_sent, so they are not asked for again; stop turns
    // their number into seconds.
    if (!queue_frame(*r.frames, in.frame, count)) r.frames_skipped += k;
    r.frames_sent = due;
  }
  // 6. Measures every 0.1 s.
  r.measure_clock += in.dt;
  if (r.measure_clock >= 0.1f) {
    // Subtracting keeps the remainder, so 0.13 leaves 0.03 and the average spacing holds. A frame
    // adds at most one measure.
    r.measure_clock -= 0.1f;
    Frame f;
    f.t = r.elapsed;
    f.jauge = live.gauge;
    f.repere = live.pressure;
    // Silence takes precedence as 3; otherwise the rise state is limited to 0 to 2.
    f.moment = live.silent ? 3 : static_cast<std::uint8_t>(std::min<std::uint32_t>(live.rise_state, 2));
    f.bpm = live.tempo;
    f.tempo_fiable = live.tempo_sure;
    r.journal.mesures.push_back(f);
    std::string text = describe_settings(live, false);
    if (r.journal.reglages.empty() || r.journal.reglages.back().second != text)
      r.journal.reglages.emplace_back(r.elapsed, std::move(text));
  }
  // 7. Scene changes.
  if (live.changes != r.scene_changes_seen) {
    // The counter is compared, not each change, so several changes since the last frame give one
    // entry with the latest reason and scene.
    r.scene_changes_seen = live.changes;
    r.journal.changements.push_back(Change{r.elapsed, live.reason ? live.reason : "", scene_name(live, in.project)});
  }
  // 8. Events not followed.
  for (const auto& [rupture, why] : live.ignored)
    r.journal.non_suivies.push_back(Ignored{r.elapsed, rupture ? rupture : "", why ? why : ""});
  // Emptied once journalled, or the same events would be added again on the next frame.
  live.ignored.clear();
  // 9. The report snapshot every 30 s.
  r.snapshot_clock += in.dt;
  if (r.snapshot_clock >= 30.0f) {
    r.snapshot_clock = 0.0f;
    // The writer works on its own copy of the journal, so the capture can go on adding to the
    // original.
    journal::spawn_detached("instantané enregistrement",
                            [j = r.journal, path = stem_file(r.stem, "json.part"),
                             raw = stem_file(r.stem, "video.mp4")]() mutable { write_measures(std::move(j), path, raw); });
  }
}

}  // namespace

// The workers, the child, the journal and the levels are moved out of the recorder, leaving it
// empty for the next recording while the finaliser owns them.
void stop(Recorder& r, audio::Tap* tap) {
  r.state = RecState::Finishing;
  stop_capture(*r.frames);
  std::optional<Worker> frame_writer = std::exchange(r.frame_writer, std::nullopt);
  std::optional<platform::Child> child = std::exchange(r.child, std::nullopt);
  std::vector<float> last;
  std::uint32_t device_rate = r.rate;
  if (tap) {
    std::lock_guard l(tap->mutex);
    // The remaining samples and the drop count are taken before the tap's capture is stopped,
    // under the same lock.
    if (tap->capture) last = std::move(*tap->capture);
    make_up_dropped(r, *tap, last);
    tap->stop_capture();
    device_rate = tap->rate;
  }
  // The last samples go the same way as every frame's: converted, counted
  // (so the length below includes them), sent.
  if (r.sound_tx && !last.empty()) take_sound(r, last, device_rate);
  // Dropping the sender closes the channel, which tells the WAV writer that no more sound will
  // come. It must follow the last take_sound.
  r.sound_tx.reset();
  r.elapsed = static_cast<float>(static_cast<double>(r.sound_frames) / std::max<std::uint32_t>(r.rate, 1));

  std::optional<Worker> wav_writer = std::exchange(r.wav_writer, std::nullopt);
  Journal j = std::exchange(r.journal, Journal{});
  j.duree = r.elapsed;
  // Skipped pictures as seconds of video: 45 at 30 fps make 1.5.
  j.images_sautees = static_cast<float>(static_cast<double>(r.frames_skipped) / std::max<std::uint32_t>(r.fps, 1));
  if (j.images_sautees >= 0.5f)
    r.warning = i18n::tr_args(
        "{s} s d'images sautées : l'encodage ne suivait pas (baisser la résolution ou les images par seconde)",
        {{"s", fmt::format("{:.0f}", j.images_sautees)}});
  std::vector<audio::LevelFrame> levels = std::exchange(r.levels, {});
  // Waiting for ffmpeg and the writers happens on this worker, not in the frame loop; update polls
  // finish_slot for the result.
  r.finaliser = start_worker(
      "finalisation",
      [child = std::make_shared<std::optional<platform::Child>>(std::move(child)),
       fw = std::make_shared<std::optional<Worker>>(std::move(frame_writer)),
       ww = std::make_shared<std::optional<Worker>>(std::move(wav_writer)), stem = r.stem,
       levels = std::move(levels), j = std::move(j), keep = r.keep_analysis, slot = r.finish_slot,
       ffmpeg = r.tools.ffmpeg, grace = r.tools.capture_grace, frames = r.frames]() mutable {
        finalise_thread(std::move(*child), frames, std::move(*fw), std::move(*ww), stem, std::move(levels),
                        std::move(j), keep, slot, ffmpeg, grace);
      });
}

// The order matters: ffmpeg is killed before its writer is joined, since a writer blocked on a
// full pipe is released only when the reading end closes. The files are deleted after both writers
// have ended, so neither is still writing them.
void abandon(Recorder& r, audio::Tap* tap) {
  if (r.state != RecState::Capturing) return;
  stop_capture(*r.frames);
  if (r.child) {
    r.child->kill();
    r.child.reset();
  }
  if (r.frame_writer) {
    r.frame_writer->join();
    r.frame_writer.reset();
  }
  if (tap) {
    std::lock_guard l(tap->mutex);
    tap->stop_capture();
  }
  // Must come before the join: the WAV writer waits for blocks as long as a sender exists.
  r.sound_tx.reset();
  if (r.wav_writer) {
    r.wav_writer->join();
    r.wav_writer.reset();
  }
  std::error_code ec;
  for (const fs::path& p : raw_files(r.stem)) fs::remove(p, ec);
  std::erase(r.leftovers, r.stem);
  r.journal = Journal{};
  r.levels.clear();
  r.state = RecState::Idle;
}

// Does not stop the capture itself: it sets the request that the next update handles like a normal
// stop.
void close_keep(Recorder& r) {
  if (r.state == RecState::Capturing) r.toggle = true;
  r.close_asked = false;
  r.quit_after = true;
}

void close_discard(Recorder& r, audio::Tap* tap) {
  abandon(r, tap);
  r.close_asked = false;
  r.quit_after = true;
}

void close_cancel(Recorder& r) { r.close_asked = false; }

// A step has three parts: a finishing recording is only polled, then a pending request changes the
// state, then the resulting state does its work. A request can therefore arm and start a recording
// in the same frame.
void update(Recorder& r, live::Live& live, const FrameInput& in) {
  // 1. Finishing: wait for the finaliser's result.
  if (r.state == RecState::Finishing) {
    // A request made while finishing is dropped, not kept for later.
    r.toggle = false;
    if (std::optional<Finish> f = r.finish_slot->take()) {
      r.outcome = std::move(f->outcome);
      // The finaliser's warning replaces an earlier one, such as that for skipped pictures, only
      // when the outcome is not an error.
      if (!r.outcome.is_error() && f->warning) r.warning = std::move(f->warning);
      r.state = RecState::Idle;
      r.finaliser.reset();
      return;
    }
    // When the finaliser could not be started there is nothing to wait for, so this goes on to the
    // failure below.
    if (r.finaliser && !r.finaliser->finished()) return;
    // Looked at again after the end flag: a result put just before the end counts.
    if (std::optional<Finish> f = r.finish_slot->take()) {
      r.outcome = std::move(f->outcome);
      if (!r.outcome.is_error() && f->warning) r.warning = std::move(f->warning);
    } else {
      spdlog::warn("enregistrement : la finalisation s'est arrêtée sans résultat");
      r.outcome = Outcome::failed(
          std::string(i18n::tr("la finalisation a échoué (les fichiers bruts sont gardés dans le dossier des enregistrements)")));
    }
    r.state = RecState::Idle;
    r.finaliser.reset();
    return;
  }
  // 2. The request.
  bool stopped_now = false;
  if (r.toggle) {
    r.toggle = false;
    switch (r.state) {
      case RecState::Idle:
        r.state = RecState::Armed;
        r.outcome = Outcome::none();
        r.warning.reset();
        break;
      // A second request before the capture begins cancels it; no file has been created yet.
      case RecState::Armed: r.state = RecState::Idle; break;
      case RecState::Capturing:
        stop(r, in.tap);
        stopped_now = true;
        break;
      case RecState::Finishing: break;
    }
  }
  // 3. The state as it now stands.
  switch (r.state) {
    case RecState::Armed:
      // When waiting for the first sound, the sound must be live, the level history must have an
      // entry and the live mode must not report silence.
      if (!r.on_first_sound || (in.live_sound && live_ready(live) && !live.silent)) start(r, live, in);
      break;
    case RecState::Capturing: {
      // Tested before capture_frame, so no work is queued for an encoder that has ended. Going
      // through stop keeps what was recorded.
      if (r.child && !r.child->running()) {
        spdlog::warn("enregistrement : ffmpeg s'est arrêté en route (voir {})",
                     stem_file(r.stem, "ffmpeg.log").string());
        r.warning = encoder_stopped_text();
        stop(r, in.tap);
        break;
      }
      capture_frame(r, live, in);
      // Silence can end a recording only after something was heard, so a quiet opening does not
      // stop it.
      if (in.live_sound && !live.silent) r.heard = true;
      if (r.stop_on_silence && r.heard && live.silence_time > 5.0f) stop(r, in.tap);
      break;
    }
    case RecState::Idle: live.ignored.clear(); break;
    case RecState::Finishing:
      // Reached only in the frame of the stop, because later Finishing frames return at the top.
      // Events still listed then are dropped.
      if (stopped_now) live.ignored.clear();
      break;
  }
}

}  // namespace record
