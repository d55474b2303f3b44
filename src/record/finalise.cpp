#include "record/finalise.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>

#include "audio/engine_probe.h"
#include "dossier/fichier.h"
#include "i18n/i18n.h"
#include "record/text.h"
#include "media/duration.h"
#include "media/ffmpeg_path.h"
#include "platform/process.h"
#include "record/summary.h"
#include "record/update.h"

namespace record {

namespace fs = std::filesystem;

namespace {
constexpr std::chrono::milliseconds kProbeLimit{30000};
}  // namespace

std::string ffmpeg_file(const fs::path& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) abs = p;
  return "file:" + abs.string();
}

fs::path ffmpeg_or_default(const fs::path& ffmpeg) { return ffmpeg.empty() ? media::ffmpeg_path() : ffmpeg; }

std::vector<fs::path> raw_files(const fs::path& stem) {
  return {stem_file(stem, "video.mp4"), stem_file(stem, "wav"), stem_file(stem, "json.part"),
          stem_file(stem, "ffmpeg.log")};
}

std::optional<double> media_duration(const fs::path& file, const fs::path& ffmpeg) {
  auto out = platform::run({ffmpeg_or_default(ffmpeg).string(), "-hide_banner", "-nostdin", "-i", ffmpeg_file(file)},
                           kProbeLimit);
  if (!out || out->timed_out) return std::nullopt;
  std::string_view err = out->err;
  while (!err.empty()) {
    const std::size_t nl = err.find('\n');
    const std::string_view line = err.substr(0, nl);
    if (auto d = media::parse_duration(line)) return static_cast<double>(*d);
    if (nl == std::string_view::npos) break;
    err.remove_prefix(nl + 1);
  }
  return std::nullopt;
}

Finish finalise(const fs::path& stem, std::vector<audio::LevelFrame> levels, Journal journal, bool keep_analysis,
                const fs::path& ffmpeg) {
  const fs::path raw = stem_file(stem, "video.mp4");
  const fs::path wav = stem_file(stem, "wav");
  std::error_code ec;
  if (!fs::is_regular_file(raw, ec) || !media_duration(raw, ffmpeg))
    return {Outcome::failed(std::string(i18n::tr("l'encodage de la vidéo a échoué"))), std::nullopt};

  const fs::path final_video = stem_file(stem, "mp4");
  const std::uintmax_t wav_size = fs::file_size(wav, ec);
  const bool sound = !ec && wav_size > 44;

  std::vector<std::string> args = {ffmpeg_or_default(ffmpeg).string(), "-hide_banner", "-nostdin", "-loglevel",
                                   "error", "-y", "-i", ffmpeg_file(raw)};
  if (sound) {
    // A WAV past 4 GiB has a saturated header: its length is read from the file.
    args.insert(args.end(), {"-ignore_length", "1", "-i", ffmpeg_file(wav), "-map", "0:v", "-map", "1:a", "-c:a",
                             "aac", "-b:a", "256k", "-shortest"});
  }
  args.insert(args.end(), {"-c:v", "copy", "-movflags", "+faststart", ffmpeg_file(final_video)});
  // The mux copies the picture and encodes the sound: a few seconds per hour
  // of recording; the limit leaves a wide margin and still ends a stuck run.
  const double length = std::isfinite(journal.duree) ? std::max(0.0f, journal.duree) : 0.0;
  const auto limit = std::chrono::milliseconds(120000 + static_cast<long long>(length * 1000.0));
  auto run = platform::run(args, limit);
  const bool muxed = run && !run->timed_out && run->exit_code == 0;
  std::optional<std::string> warning;
  if (!sound) warning = std::string(i18n::tr("le son de cette capture est perdu : la vidéo est gardée seule"));

  std::optional<double> final_length;
  if (muxed) final_length = media_duration(final_video, ffmpeg);
  if (!muxed || !final_length) {
    if (run && run->timed_out) spdlog::warn("enregistrement : l'assemblage ne finissait pas ; il est arrêté");
    else if (run && !run->err.empty()) spdlog::warn("enregistrement : assemblage impossible ({})", run->err);
    // A partial output would hide the leftover at the next start.
    fs::remove(final_video, ec);
    return {Outcome::failed(std::string(i18n::tr("l'assemblage du son et de l'image a échoué (les fichiers bruts sont gardés dans le dossier des "
                "enregistrements)"))),
            warning};
  }
  for (const fs::path& p : raw_files(stem)) fs::remove(p, ec);
  if (!keep_analysis) return {Outcome::done(final_video), warning};

  journal.decalage_video = 0.0f;
  journal.duree = static_cast<float>(*final_length);
  normalise_levels(levels);
  (void)dossier::write_atomic(stem_file(stem, "json"), encode_indented(journal));
  const fs::path png = stem_file(stem, "png");
  if (auto error = summary_picture(png, journal, levels, ffmpeg)) return {Outcome::failed(*error), std::nullopt};
  return {Outcome::done(png), warning};
}

void normalise_levels(std::vector<audio::LevelFrame>& levels) {
  float m = 0.000001f;
  for (const auto& l : levels)
    if (!std::isnan(l.total)) m = std::fmax(m, l.total);
  for (auto& l : levels) l.total /= m;
}

bool wait_for_encoder(platform::Child& child, const FrameQueue* frames, const fs::path& raw_video,
                      std::chrono::milliseconds grace) {
  const auto progress = [&] {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(raw_video, ec);
    return (frames ? frames->written.load(std::memory_order_relaxed) : 0) + (ec ? 0 : size);
  };
  // Looked at once a second at most, so a short grace is kept to closely.
  const auto look = std::clamp(grace, std::chrono::milliseconds(1), std::chrono::milliseconds(1000));
  std::uint64_t seen = progress();
  auto moved_at = std::chrono::steady_clock::now();
  for (;;) {
    if (child.wait_for(look)) return true;
    const auto now = std::chrono::steady_clock::now();
    if (const std::uint64_t p = progress(); p != seen) {
      seen = p;
      moved_at = now;
    } else if (now - moved_at >= grace) {
      child.kill();
      return false;
    }
  }
}

void finalise_thread(std::optional<platform::Child> child, std::shared_ptr<const FrameQueue> frames,
                     std::optional<Worker> frame_writer, std::optional<Worker> wav_writer, fs::path stem,
                     std::vector<audio::LevelFrame> levels, Journal journal, bool keep_analysis,
                     std::shared_ptr<FinishSlot> slot, fs::path ffmpeg, std::chrono::milliseconds grace) {
  // ffmpeg first. On a busy machine it may be far behind the stop, still
  // encoding the pictures queued for it: it is waited for as long as it
  // moves, since a limit counted from the stop cut such a recording to what
  // had been encoded by then, while reporting success. A stuck one is
  // killed, which also ends a frame writer blocked on its pipe (the
  // fragmented raw video keeps what it wrote).
  bool cut = false;
  if (child) {
    if (!wait_for_encoder(*child, frames.get(), stem_file(stem, "video.mp4"), grace)) {
      spdlog::warn("enregistrement : ffmpeg n'avançait plus dans la vidéo ; il est arrêté");
      cut = true;
    }
    child.reset();
  }
  if (frame_writer) frame_writer->join();
  if (wav_writer) wav_writer->join();
  Finish f = finalise(stem, std::move(levels), std::move(journal), keep_analysis, ffmpeg);
  if (cut && !f.warning)
    f.warning = encoder_stopped_text();
  slot->put(std::move(f));
}

}  // namespace record
