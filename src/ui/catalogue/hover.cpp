#include "ui/catalogue/hover.h"

#include <array>
#include <cmath>
#include <system_error>

#include <spdlog/spdlog.h>

#include "gfx/image.h"
#include "gui/painter.h"
#include "journal/plantage.h"
#include "media/ffmpeg_path.h"

namespace ui::catalogue {

namespace fs = std::filesystem;

std::vector<std::string> preview_arguments(const fs::path& ffmpeg, const fs::path& file) {
  std::error_code ec;
  fs::path absolute = fs::absolute(file, ec);
  if (ec) absolute = file;
  // "file:" and the whitelist keep a name that looks like another protocol
  // or a playlist pointing elsewhere from reaching anything but this file.
  return {ffmpeg.string(), "-v", "error", "-re", "-stream_loop", "-1", "-protocol_whitelist", "file",
          "-i", "file:" + absolute.string(), "-an", "-vf",
          "scale=" + std::to_string(kPreviewWidth) + ":" + std::to_string(kPreviewHeight) + ",setsar=1", "-f",
          "rawvideo", "-pix_fmt", "rgba", "pipe:1"};
}

void read_preview_frames(platform::PipeEnd pipe, std::shared_ptr<FrameSlot> slot) {
  struct Done {
    FrameSlot& s;
    ~Done() { s.reader_done.store(true); }
  } done{*slot};
  try {
    std::vector<std::uint8_t> buffer(kPreviewFrameBytes);
    // read_exact continues after short reads and retries interrupted ones;
    // the end of the pipe (the player was stopped) or an error ends the loop.
    while (pipe.read_exact(buffer.data(), buffer.size())) {
      std::lock_guard lock(slot->mutex);
      slot->frame = buffer;  // an older frame not yet taken is dropped
    }
  } catch (...) {
    // A frame that cannot be copied ends the preview; the card keeps what it shows.
  }
}

std::optional<gui::TextureRef> hover_frame(const std::string& id, HoverState& h, gui::Ui& ui) {
  if (!h.catalogue_player || h.catalogue_player->id != id) return std::nullopt;
  PreviewPlayer& p = *h.catalogue_player;
  std::optional<std::vector<std::uint8_t>> frame;
  {
    std::lock_guard lock(p.slot->mutex);
    frame = std::exchange(p.slot->frame, std::nullopt);
  }
  if (frame) {
    gfx::Image picture;
    picture.width = kPreviewWidth;
    picture.height = kPreviewHeight;
    // Video frames are opaque: their bytes are already premultiplied.
    picture.rgba = std::move(*frame);
    const gui::TextureRef t = ui.textures().put(kPreviewTexture, picture);
    if (t) {
      p.texture = t;
      ++p.frames_shown;
    }
  }
  return p.texture;
}

void stop_player(HoverState& h, gui::Textures& textures) {
  if (!h.catalogue_player) return;
  // Killing ends the reader too: its read fails on the closed pipe.
  h.catalogue_player->process.kill();
  if (h.catalogue_player->texture) textures.remove(kPreviewTexture);
  h.catalogue_player.reset();
}

namespace {

void start_player(HoverState& h, gui::Ui& ui, const std::string& id, const std::string& file) {
  platform::SpawnOptions o;
  o.argv = preview_arguments(h.ffmpeg.empty() ? media::ffmpeg_path() : h.ffmpeg, file);
  o.pipe_stdout = true;
  o.pipe_stderr = false;
  auto child = platform::Child::spawn(o);
  if (!child.ok()) {
    // A missing decoder leaves the still picture; later frames try again.
    spdlog::debug("apercu : ffmpeg ne d\xc3\xa9marre pas ({})", child.error());
    return;
  }
  auto pipe = std::make_shared<platform::PipeEnd>(child.value().take_stdout());
  if (!pipe->valid()) return;  // the child is killed and reaped as it goes
  auto slot = std::make_shared<FrameSlot>();
  if (!journal::spawn_detached("apercu", [pipe, slot] { read_preview_frames(std::move(*pipe), slot); })) return;
  stop_player(h, ui.textures());
  h.catalogue_player.emplace();
  h.catalogue_player->process = std::move(child.value());
  h.catalogue_player->id = id;
  h.catalogue_player->slot = std::move(slot);
}

}  // namespace

void draw_spinner(gui::Painter& p, gui::Point centre, double t) {
  p.circle_filled(centre, 14.0f, gui::Colour(0, 0, 0, 160));
  std::array<gui::Point, 17> arc;
  for (std::size_t k = 0; k < arc.size(); ++k) {
    const double a = 5.0 * t + 0.3 * static_cast<double>(k);
    arc[k] = gui::Point{centre.x + 8.0f * static_cast<float>(std::cos(a)), centre.y + 8.0f * static_cast<float>(std::sin(a))};
  }
  p.polyline(arc, gui::Stroke{2.0f, gui::Colour(255, 154, 31)});
}

void hover_video(const ::catalogue::Contenu& item, bool hovered, gui::Point picture_centre,
                 ::catalogue::Catalogue& cat, HoverState& h, gui::Ui& ui) {
  if (!hovered) {
    if (h.catalogue_hover && h.catalogue_hover->first == item.id) {
      h.catalogue_hover.reset();
      stop_player(h, ui.textures());
    }
    return;
  }
  const double now = ui.time();
  if (!h.catalogue_hover || h.catalogue_hover->first != item.id) {
    h.catalogue_hover = std::make_pair(item.id, now);
    stop_player(h, ui.textures());
  }
  // Frames keep coming while the pointer rests: the delay runs out and the video moves.
  ui.request_repaint();
  const bool playing = h.catalogue_player && h.catalogue_player->id == item.id;
  // The clock is a sum of frame times: a hair's tolerance keeps the 0.3 s frame on time.
  if (playing || now - h.catalogue_hover->second + 1e-9 < kHoverDelay) return;
  if (item.apercu) {
    if (auto file = cat.request_preview(*item.apercu, "apercus", item.id, "mp4")) {
      start_player(h, ui, item.id, *file);
      return;
    }
  }
  if (cat.preview_pending.contains(cat.preview_path("apercus", item.id, "mp4"))) {
    gui::Painter p = ui.painter(gui::Layer::Foreground);
    draw_spinner(p, picture_centre, now);
  }
}

}  // namespace ui::catalogue
