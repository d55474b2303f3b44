/*
 * Reads the summary pictures of a folder, draws them as rows with tick boxes and stacks two ticked
 * ones into a new picture. recordings_window draws its content while the recorder holds a tick
 * list, and hands that list down through recordings_list to the rows and the actions row. The
 * listing and a running comparison stay in the toolkit's memory between frames. A comparison
 * starts on a detached thread in one frame; a later frame takes its answer, which goes back up
 * through RecordingsResult.
 */
#include "ui/panneau_live/recordings.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "core/channel.h"

#include "core/utf8.h"
#include "gfx/image.h"
#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "liens/liens.h"
#include "record/leftovers.h"
#include "record/panel.h"
#include "record/record.h"
#include "ui/elements/buttons.h"
#include "ui/elements/look.h"
#include "ui/panneau_live/parts.h"

namespace ui::panneau_live {

namespace fs = std::filesystem;

namespace {

namespace el = ui::elements;

// Red, green and blue of the comparison's background. It shows in the gap, beside the narrower
// picture and through transparent pixels.
constexpr std::uint8_t kGap[3] = {60, 62, 68};

// The listing kept while the window is drawn, with the frame it was last used in.
// A comparison on its worker: the slot it answers in, while it runs.
struct CompareJob {
  using Slot = core::ResultSlot<core::Result<fs::path>>;
  // Shared with the worker's thread, so the slot lives until both sides have let go of it. Null
  // means that no comparison is waiting for its answer.
  std::shared_ptr<Slot> slot;
};

// The folder's pictures as last read, kept so that a steadily drawn window doesn't read the folder
// again.
struct Listing {
  std::vector<fs::path> paths;
  std::uint64_t frame = 0;
  bool read = false;
};

// A file name may hold bytes that are not valid UTF-8, so the stem is sanitized before it is drawn
// as text.
std::string stem_text(const fs::path& p) { return core::utf8::sanitize(p.stem().string()); }

// `src` drawn over `dst` at row `y0`, blended by the source's alpha.
void blend_at(gfx::Image& dst, const gfx::Image& src, std::uint32_t y0) {
  // `dst` must be at least as wide as `src` and hold y0 + src.height rows; compare_recordings
  // sizes its picture that way.
  for (std::uint32_t y = 0; y < src.height; ++y) {
    const std::uint8_t* s = src.pixel(0, y);
    std::uint8_t* d = dst.pixel(0, y0 + y);
    for (std::uint32_t x = 0; x < src.width; ++x, s += 4, d += 4) {
      const unsigned a = s[3];
      if (a == 255) {
        std::copy(s, s + 4, d);
        continue;
      }
      // The 127 rounds the division to the nearest value: source 200 at alpha 128 over 60 gives
      // (25600 + 7620 + 127) / 255 = 130.
      for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>((s[c] * a + d[c] * (255u - a) + 127u) / 255u);
      // Over an opaque pixel this gives a + (255 - a) = 255, so the comparison stays opaque
      // whatever the alpha of its sources.
      d[3] = static_cast<std::uint8_t>(a + (d[3] * (255u - a) + 127u) / 255u);
    }
  }
}

}  // namespace

std::vector<fs::path> list_recordings(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  while (std::optional<fs::path> p = record::next_timeline_png(it)) out.push_back(std::move(*p));
  // Paths are sorted as text and then reversed, so "newest first" holds as long as the file names
  // sort by date.
  std::sort(out.begin(), out.end());
  std::reverse(out.begin(), out.end());
  return out;
}

void set_ticked(Ticked& ticked, const fs::path& p, bool on) {
  const auto at = std::find(ticked.begin(), ticked.end(), p);
  if (!on) {
    if (at != ticked.end()) ticked.erase(at);
    return;
  }
  if (at != ticked.end()) return;
  ticked.push_back(p);
  // The list keeps the order of ticking: with A and B ticked, ticking C leaves B and C.
  if (ticked.size() > 2) ticked.erase(ticked.begin(), ticked.end() - 2);
}

core::Result<fs::path> compare_recordings(const fs::path& a, const fs::path& b, const fs::path& folder) {
  fs::path first = a, second = b;
  // Ordering the paths makes the result independent of the order of ticking: the same pair gives
  // the same layout and the same file name.
  if (second < first) std::swap(first, second);
  core::Result<gfx::Image> top = gfx::read_image(first);
  if (!top) return core::err(top.error());
  core::Result<gfx::Image> bottom = gfx::read_image(second);
  if (!bottom) return core::err(bottom.error());
  // The stacked size in 64 bits, checked before anything is allocated.
  const gfx::ImageSize size{std::max<std::uint64_t>(top->width, bottom->width),
                            std::uint64_t{top->height} + 8u + bottom->height};
  // This check must come before the casts to 32 bits below. Pictures of 1920 x 300 and 1280 x 200
  // give 1920 x 508, with the second starting at row 308.
  if (!gfx::within_limits(size)) return core::err(std::string(i18n::tr("Image de comparaison trop grande")));
  gfx::Image out(static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height));
  for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
    out.rgba[i] = kGap[0];
    out.rgba[i + 1] = kGap[1];
    out.rgba[i + 2] = kGap[2];
    out.rgba[i + 3] = 255;
  }
  blend_at(out, *top, 0);
  blend_at(out, *bottom, top->height + 8u);
  const fs::path file = folder / fs::path("comparaison " + first.stem().string() + " + " + second.stem().string() + ".png");
  if (core::Status w = gfx::write_png(file, out); !w) return core::err(w.error());
  return file;
}

void recordings_compare(gui::Ui& ui, Ticked& ticked, const fs::path& picture, const std::string& name) {
  ui.row(28.0f, false, [&] {
    bool on = std::find(ticked.begin(), ticked.end(), picture) != ticked.end();
    const bool was = on;
    const gui::Response box = gui::checkbox(ui, "", on);
    tip(ui, box, i18n::tr("Cocher deux enregistrements pour les comparer"));
    // The list is touched only when the box changed in this frame, so an unchanged row can't drop
    // an older tick.
    if (on != was) set_ticked(ticked, picture, on);
    gui::label(ui, name, {gui::Family::Ui, 12.5f, el::kText});
    // The buttons from the right edge: "Timeline", then "Vidéo" to its left.
    const gui::ButtonLook look;
    const float right = ui.cursor().x + ui.available().x;
    const gui::Vec2 tl = ui.text_size(look.text, i18n::tr("Timeline"));
    const gui::Vec2 vd = ui.text_size(look.text, i18n::tr("Vidéo"));
    const gui::Vec2 pad = ui.style().button_padding;
    const float tw = tl.x + 2.0f * pad.x, vw = vd.x + 2.0f * pad.x, h = 24.0f;
    const float y0 = ui.cursor().y + 2.0f;
    fs::path video = picture;
    video.replace_extension(".mp4");
    std::error_code ec;
    // The video is looked for beside the picture under the same stem. With the error code, a
    // failed test gives false instead of throwing, and the button is greyed.
    const bool has_video = fs::is_regular_file(video, ec);
    gui::ButtonLook v = look;
    v.place = gui::Rect{right - tw - 6.0f - vw, y0, right - tw - 6.0f, y0 + h};
    v.enabled = has_video;
    // The id "video" is the same text in each row; the id pushed by recordings_list around the row
    // keeps the buttons apart.
    if (gui::button(ui, i18n::tr("Vidéo"), v, ui.id("video")).clicked && has_video) liens::open_folder(video);
    gui::ButtonLook t = look;
    t.place = gui::Rect{right - tw, y0, right, y0 + h};
    if (gui::button(ui, i18n::tr("Timeline"), t, ui.id("timeline")).clicked) liens::open_folder(picture);
  });
}

void recording_actions(gui::Ui& ui, const fs::path& folder, Ticked& ticked, RecordingsResult& result) {
  // Stacking and writing two pictures takes longer than a frame: a worker
  // does it and leaves its answer in the job's slot, taken here.
  CompareJob& job = ui.memory().get_or_insert_temp(gui::Id::of("panneau_live", "comparaison"), CompareJob{});
  if (job.slot) {
    if (std::optional<core::Result<fs::path>> done = job.slot->take()) {
      // The slot is dropped once its answer is taken, which lets the button start another
      // comparison.
      job.slot.reset();
      if (*done) {
        liens::open_folder(**done);
        result = **done;
      } else {
        result = done->error();
      }
    }
  }
  ui.row(28.0f, false, [&] {
    const float w = std::fmax((ui.available().x - 8.0f) * 0.5f, 1.0f);
    gui::ButtonLook look;
    look.exact_size = gui::Vec2{w, 28.0f};
    look.text = {gui::Family::Ui, 12.5f, el::kText};
    // Exactly two ticks are needed because the worker reads ticked[0] and ticked[1]; a slot still
    // held blocks a second start.
    look.enabled = ticked.size() == 2 && !job.slot;
    if (gui::button(ui, i18n::tr("Comparer les deux cochés"), look, ui.id("comparer")).clicked && look.enabled) {
      job.slot = std::make_shared<CompareJob::Slot>();
      // The paths and the folder are captured by copy, since the thread may outlast this call and
      // the tick list may change meanwhile.
      std::thread([slot = job.slot, a = ticked[0], b = ticked[1], folder] {
        // An exception leaving a thread ends the whole program, so both handlers turn it into an
        // error answer. That answer also frees the button again.
        try {
          slot->put(compare_recordings(a, b, folder));
        } catch (const std::exception& e) {
          slot->put(core::err(e.what()));
        } catch (...) {
          slot->put(core::err(std::string(i18n::tr("Comparaison impossible"))));
        }
      }).detach();
    }
    if (el::wide_button(ui, i18n::tr("Ouvrir le dossier"), w)) {
      std::error_code ec;
      fs::create_directories(folder, ec);
      liens::open_folder(folder);
    }
  });
}

void recordings_list(gui::Ui& ui, const fs::path& folder, Ticked& ticked, RecordingsResult& result) {
  Listing& l = ui.memory().get_or_insert_temp(gui::Id::of("lu_a_l_ouverture", "enregistrements"), Listing{});
  const std::uint64_t frame = ui.frame();
  // A gap in the frame numbers means the window was not drawn in between: last drawn in frame 10,
  // it keeps its list in frame 11 but reads again in frame 25. A second draw within the same frame
  // keeps the list too.
  if (!l.read || l.frame + 1 != frame) {
    if (!(l.read && l.frame == frame)) l.paths = list_recordings(folder);
    l.read = true;
  }
  l.frame = frame;
  if (l.paths.empty()) el::hint(ui, i18n::tr("Aucun enregistrement pour l'instant."));
  gui::scroll_area(ui, gui::Id::of("panneau_live", "enregistrements"), 360.0f, [&] {
    const float width = std::fmax(ui.available().x, 1.0f);
    for (const fs::path& p : l.paths) {
      // Only the rows in sight are drawn (and test for their video).
      const gui::Vec2 at = ui.cursor();
      if (!gui::rect_visible(ui, {at.x, at.y, at.x + width, at.y + 28.0f})) {
        // A hidden row still takes its height, so the scroll range and the positions of the other
        // rows stay right.
        ui.allocate({width, 28.0f});
        continue;
      }
      ui.push_id(gui::Id::of(p.native()));
      recordings_compare(ui, ticked, p, stem_text(p));
      ui.pop_id();
    }
  });
  ui.space(6.0f);
  recording_actions(ui, folder, ticked, result);
}

bool recordings_window(gui::Ui& ui, record::Recorder& rec) {
  if (!rec.comparison) return false;
  bool open = true;
  bool wrote = false;
  gui::WindowSpec spec;
  spec.title = std::string(i18n::tr("Enregistrements"));
  spec.open = &open;
  spec.min_width = 380.0f;
  RecordingsResult result;
  gui::window(ui, spec, [&] {
    ui.scope([&] { recordings_list(ui, record::recordings_folder(rec), *rec.comparison, result); }, std::nullopt, 380.0f);
  });
  // Only an error is passed to the recorder; a written picture was already opened by
  // recording_actions.
  if (const std::string* e = std::get_if<std::string>(&result)) {
    rec.outcome = record::Outcome::failed(*e);
    wrote = true;
  }
  if (!open || el::dialog_escape(ui)) {
    // The list is dropped only after the window is drawn, because the content works on a reference
    // to it.
    rec.comparison.reset();
    wrote = true;
  }
  return wrote;
}

}  // namespace ui::panneau_live
