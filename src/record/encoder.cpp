#include "record/encoder.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <mutex>

#include "journal/plantage.h"
#include "media/ffmpeg_path.h"
#include "platform/process.h"

namespace record {

namespace {
constexpr std::chrono::milliseconds kRowLimit{20000};
// How often a row's wait looks whether the process is exiting.
constexpr std::chrono::milliseconds kExitPoll{50};

// Waits for a row's trial up to the limit, giving up as soon as the process
// exits: the exit waits only a few seconds for detached workers before the
// loggers are destroyed, and a busy machine runs six trials slowly.
std::optional<int> wait_row(platform::Child& child, std::chrono::milliseconds limit) {
  for (std::chrono::milliseconds waited{0}; waited < limit; waited += kExitPoll) {
    if (journal::exiting()) return std::nullopt;
    if (auto code = child.wait_for(std::min(kExitPoll, limit - waited))) return code;
  }
  return std::nullopt;
}
}  // namespace

std::span<const Encoder> encoders() {
  // Never destroyed: the probe reads it on a detached worker, which may
  // still run while the process exits and destroys its statics.
  static const auto* rows = new std::array<Encoder, 6>{{
      {"h264_nvenc",
       {"-c:v", "h264_nvenc", "-preset", "p4", "-rc", "vbr", "-cq", "19", "-b:v", "0", "-pix_fmt", "nv12"}},
      {"h264_qsv", {"-c:v", "h264_qsv", "-global_quality", "20", "-pix_fmt", "nv12"}},
      {"h264_vaapi",
       {"-vaapi_device", "/dev/dri/renderD128", "-vf", "format=nv12,hwupload", "-c:v", "h264_vaapi", "-qp", "20"}},
      {"h264_v4l2m2m", {"-c:v", "h264_v4l2m2m", "-b:v", "16M", "-pix_fmt", "yuv420p"}},
      {"libx264", {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p"}},
      {"mpeg4", {"-c:v", "mpeg4", "-q:v", "3", "-pix_fmt", "yuv420p"}},
  }};
  return *rows;
}

const Encoder* probe_with(const std::filesystem::path& ffmpeg, std::span<const Encoder> rows,
                          std::chrono::milliseconds row_limit) {
  for (const Encoder& row : rows) {
    if (journal::exiting()) return nullptr;
    platform::SpawnOptions opt;
    opt.argv = {ffmpeg.string(), "-hide_banner", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                "color=c=black:s=320x240:r=30", "-frames:v", "5"};
    opt.argv.insert(opt.argv.end(), row.args.begin(), row.args.end());
    opt.argv.insert(opt.argv.end(), {"-f", "null", "-"});
    opt.pipe_stdout = false;
    opt.pipe_stderr = false;
    auto child = platform::Child::spawn(opt);
    if (!child) continue;
    std::optional<int> code = wait_row(*child, row_limit);
    if (journal::exiting()) {  // nothing logged: the loggers may be gone
      child->kill();
      return nullptr;
    }
    if (!code) {
      spdlog::warn("enregistrement : l'essai de l'encodeur {} ne finit pas ; il est arrêté", row.name);
      child->kill();
      continue;
    }
    if (*code == 0) {
      spdlog::info("enregistrement : encodeur {}", row.name);
      return &row;
    }
  }
  spdlog::warn("enregistrement : aucun encodeur vidéo ne marche");
  return nullptr;
}

const Encoder* probe_encoder() {
  static std::once_flag once;
  static const Encoder* found = nullptr;
  std::call_once(once, [] { found = probe_with(media::ffmpeg_path(), encoders(), kRowLimit); });
  return found;
}

void probe_thread() { (void)probe_encoder(); }

void start_probe_thread() { journal::spawn_detached("sonde encodeur", probe_thread); }

}  // namespace record
