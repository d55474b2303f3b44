/*
 * Draws the live block and gathers in one report which resources it wrote. live_section rebuilds
 * the screen list, brings the chosen screen back to a listed one, and only then looks up its entry
 * for the output row. The show, the stream and the recorder may each be null, and the blocks that
 * need them are then left out. Edits go straight into those objects, while the full-screen button
 * only queues an action for the caller's state.
 */
#include "ui/panneau_live/live_section.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "live/live.h"
#include "record/panel.h"
#include "record/record.h"
#include "stream/stream.h"
#include "ui/apprentissage/widgets.h"
#include "ui/elements/look.h"
#include "ui/elements/lists.h"
#include "ui/panneau_live/parts.h"
#include "ui/panneau_live/recordings.h"
#include "ui/panneau_live/sequencing.h"
#include "ui/state/action.h"

namespace ui::panneau_live {

namespace {

namespace el = ui::elements;
namespace ap = ui::apprentissage;

// The bytes are the UTF-8 multiplication sign, between two spaces.
std::string size_text(std::uint32_t w, std::uint32_t h) { return std::to_string(w) + " \xc3\x97 " + std::to_string(h); }

// The screen card: the screen icon, and the chosen screen's name and size.
gui::Response screen_card(gui::Ui& ui, gui::Id id, float width, const ScreenEntry* chosen) {
  const gui::Rect r = ui.allocate({width, 52.0f}, id);
  const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
  gui::Painter p = ui.painter();
  p.rect_filled(r, resp.hovered ? el::kVeil12 : el::kVeil5, gui::Rounding::all(8.0f));
  p.rect_stroke(r, {1.0f, el::kOutline}, gui::Rounding::all(8.0f), true);
  p.text_centred({r.x0 + 24.0f, r.cy()}, glyph(ui, "monitor"), {gui::Family::Ui, 22.0f, el::kText});
  std::string label;
  if (chosen) {
    // Room for both texts: they start 46 points in, past the icon, and stop 6 before the right
    // edge. The floor of 1 keeps the width positive on a very narrow card.
    const float room = std::fmax(r.x1 - (r.x0 + 46.0f) - 6.0f, 1.0f);
    const gui::TextStyle name{gui::Family::Semi, 13.0f, el::kText};
    const gui::TextStyle size{gui::Family::Ui, 11.5f, el::kHint};
    // Heights come from a fixed sample, so the lines stay put whatever letters the name holds.
    const float hn = ui.text_size(name, "Ag").y, hs = ui.text_size(size, "Ag").y;
    p.text({r.x0 + 46.0f, r.cy() - 8.0f - hn * 0.5f}, chosen->name, gui::TextRun{name, 0.0f, room});
    p.text({r.x0 + 46.0f, r.cy() + 10.0f - hs * 0.5f}, chosen->size, gui::TextRun{size, 0.0f, room});
    label = chosen->name;
  }
  // Recorded even with no screen chosen, with an empty label.
  record_widget(ui, resp, label, "screen_card");
  return resp;
}

// The full-screen button: "Fermer" on red while the window is open, else
// "Plein écran" on the accent; the icon and label centred as one group.
gui::Response fullscreen_button(gui::Ui& ui, gui::Id id, float width, bool open) {
  const gui::Rect r = ui.allocate({width, 52.0f}, id);
  const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
  gui::Colour fill = open ? el::kRed : el::kAccent;
  if (resp.hovered) fill = gui::brightened(fill);
  const gui::Colour ink = open ? gui::Colour(255, 255, 255) : el::kInk;
  const std::string_view label = open ? i18n::tr("Fermer") : i18n::tr("Plein écran");
  gui::Painter p = ui.painter();
  p.rect_filled(r, fill, gui::Rounding::all(8.0f));
  const gui::TextStyle text{gui::Family::Semi, 14.0f, ink};
  const gui::Vec2 ts = ui.text_size(text, label);
  // The icon and its gap take 28 points. A label 72 wide makes a group of 100, which starts 50
  // left of the centre.
  const float group = ts.x + 28.0f;
  const float x0 = r.cx() - group * 0.5f;
  p.text_centred({x0 + 9.0f, r.cy() + 2.0f}, glyph(ui, "app-window"), {gui::Family::Ui, 17.0f, ink});
  p.text({x0 + 28.0f, r.cy() - ts.y * 0.5f}, label, text);
  record_widget(ui, resp, label);
  return resp;
}

// The switch "Diffuser": the settings written at each change, the record
// mode closed when the share goes off while no recording runs.
void share_block(gui::Ui& ui, stream::Stream& s, record::Recorder* rec, SectionReport& report) {
  // The switch edits s.spout in place, so the old value is kept to tell whether this frame changed
  // it.
  const bool before = s.spout;
  ap::set_current_str("");
  ap::learnable_switch(ui, i18n::tr("Diffuser"),
                       i18n::tr("Les programmes de cet ordinateur lisent l'image en mémoire partagée sous le nom "
                                "« kelvaro » (outil spout_reader, ou un greffon qui lit ce format)."),
                       s.spout);
  if (s.spout != before) {
    report.stream = true;
    // The format, rate and crop are saved along with the switch, as the call takes the whole
    // choice.
    record::save_stream_choice({s.format, s.fps, s.crop_x, s.crop_y, s.crop_zoom}, s.spout);
    // A running recording keeps its mode. Otherwise the mode is saved at once and reported, as the
    // recorder is then written too.
    if (!s.spout && rec && rec->state == record::RecState::Idle && rec->record_mode) {
      rec->record_mode = false;
      record::save_options(*rec);
      report.recorder = true;
    }
  }
  // Set by share_status, and used only to pick the line's colour.
  bool failed = false;
  if (const std::optional<std::string> line = share_status(s, failed))
    gui::label(ui, *line, {gui::Family::Mono, 10.5f, failed ? el::kWarning : el::kAccent});
  // The click leaves a request in the toolkit's memory under a shared id; nothing is opened here.
  if (s.spout && gui::link(ui, i18n::tr("Diffuser vers OBS : comment faire ?"), {gui::Family::Ui, 11.5f, el::kText}).clicked)
    ui.memory().insert_temp(el::obs_help_request_id(), true);
}

}  // namespace

std::vector<ScreenEntry> screen_names(std::span<const gfx::Monitor> monitors) {
  std::vector<ScreenEntry> out;
  out.reserve(monitors.size());
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    ScreenEntry e;
    // The entity is the display's own index, while the name counts places in the list: the second
    // display is "Écran 2" whatever its index. Picks are stored and compared by entity, not by
    // that number.
    e.entity = monitors[i].index;
    e.name = i == 0 ? std::string(i18n::tr("Écran principal"))
                    : i18n::tr_args("Écran {n}", {{"n", std::to_string(i + 1)}});
    e.size = size_text(monitors[i].size.width, monitors[i].size.height);
    out.push_back(std::move(e));
  }
  return out;
}

// With displays 0 and 1 listed, a choice of 2 becomes 1, while a choice of 0 stays.
bool keep_chosen_screen(std::optional<int>& chosen, const std::vector<ScreenEntry>& screens) {
  const bool listed =
      chosen && std::any_of(screens.begin(), screens.end(), [&](const ScreenEntry& e) { return e.entity == *chosen; });
  if (listed) return false;
  const std::optional<int> now = screens.empty() ? std::nullopt : std::optional<int>(screens.back().entity);
  // No choice and no display is already the right state. Returning false here keeps the show from
  // being reported as changed on each frame without a display.
  if (now == chosen) return false;
  chosen = now;
  return true;
}

std::optional<std::pair<int, int>> preparation(const live::Live& live) {
  if (live.phase != live::PHASE_TOUR) return std::nullopt;
  const long long n = static_cast<long long>(live.scenes.size());
  // Signed arithmetic, so a long queue goes below 0 and is clamped instead of wrapping. The 1
  // stands for a scene no longer queued but not yet counted as ready: 5 scenes with 3 queued give
  // 1/5, and 5 queued give 0/5.
  const long long k = std::max(n - (static_cast<long long>(live.warmup.size()) + 1), 0LL);
  return std::pair<int, int>{static_cast<int>(k), static_cast<int>(n)};
}

void live_header(gui::Ui& ui, std::optional<std::pair<int, int>> progress) {
  ui.row(26.0f, false, [&] {
    // "●" at 17 points, painted: the text fonts do not carry the glyph.
    const gui::Rect dot = ui.allocate({12.0f, 17.0f});
    ui.painter().circle_filled({dot.cx(), dot.cy()}, 5.5f, el::kAccent);
    gui::label(ui, "LIVE", {gui::Family::Semi, 15.5f, el::kText});
    if (progress)
      el::progress_pill(ui,
                        i18n::tr_args("Préparation {k}/{n}", {{"k", std::to_string(progress->first)},
                                                              {"n", std::to_string(progress->second)}}),
                        el::kHint);
  });
}

bool output_window_controls(gui::Ui& ui, float width, const ScreenEntry* chosen,
                            const std::vector<ScreenEntry>& screens, live::Live& live, bool window_open,
                            UiState& state) {
  bool wrote = false;
  // The card takes 52 % of what the 8-point gap leaves, rounded down, and the button the rest: a
  // width of 308 gives 156 and 144.
  const float card_w = std::fmax(std::floor((width - 8.0f) * 0.52f), 1.0f);
  const float button_w = std::fmax(width - card_w - 8.0f, 1.0f);
  ui.row(52.0f, false, [&] {
    ui.with_spacing({8.0f, ui.style().item_spacing.y}, [&] {
      const gui::Id card = gui::Id::of("panneau_live", "ecran");
      const gui::Response r = screen_card(ui, card, card_w, chosen);
      // Derived from the card's id, so the toggle and the pop-up below speak of the same one.
      const gui::Id popup = card.with("liste");
      if (r.clicked) {
        if (gui::is_popup_open(ui, popup)) gui::close_popup(ui, popup);
        else gui::open_popup(ui, popup);
      }
      gui::popup_below(ui, popup, r.rect, 220.0f, [&] {
        ui.allocate({220.0f, 0.0f});  // the rows fill the pop-up
        for (const ScreenEntry& e : screens) {
          // Rows are identified by display index, so a row keeps its id when the list order
          // changes.
          ui.push_id(gui::Id::of("ecran", static_cast<std::uint64_t>(e.entity)));
          const bool picked = el::list_row(ui, e.name + "  \xc2\xb7  " + e.size, chosen && chosen->entity == e.entity).clicked;
          ui.pop_id();
          if (picked) {
            // chosen was looked up before this write, so the card shows the new screen from the
            // next frame.
            live.output_monitor = e.entity;
            wrote = true;
            gui::close_current_popup(ui);
          }
        }
      });
      const gui::Response b = fullscreen_button(ui, gui::Id::of("panneau_live", "plein_ecran"), button_w, window_open);
      ap::mark(ui, b.rect, "action/plein_ecran");
      tip(ui, b, i18n::tr("Sortie plein écran (F)"));
      // Only queued: window_open keeps its value for this frame, and so does the button's look.
      if (b.clicked) state.actions.push_back(Action::of(Action::FullscreenOutput));
    });
  });
  return wrote;
}

std::optional<std::string> share_status(const stream::Stream& s, bool& failed) {
  failed = false;
  // Tested before the sender, so an error wins over a sender that still exists. With the switch
  // off the error is ignored.
  if (s.spout && s.error) {
    failed = true;
    return i18n::tr_args("Flux indisponible : {erreur}", {{"erreur", *s.error}});
  }
  if (!s.sender) return std::nullopt;
  // The size shown is that of the format's row, not one read from the sender.
  const stream::Format& f = stream::format_row(s.format);
  return i18n::tr_args("Flux · « {nom} » · {l} × {h}",
                       {{"nom", s.sender_name}, {"l", std::to_string(f.width)}, {"h", std::to_string(f.height)}});
}

SectionReport live_section(gui::Ui& ui, SectionInputs& in) {
  SectionReport report;
  ui.with_spacing({ui.style().item_spacing.x, 8.0f}, [&] {
    const float width = std::fmax(ui.available().x, 1.0f);
    live_header(ui, in.live ? preparation(*in.live) : std::nullopt);
    if (in.live) {
      const std::vector<ScreenEntry> screens = screen_names(in.monitors);
      // Must come before the lookup below, which would otherwise find nothing for a display that
      // was unplugged.
      if (keep_chosen_screen(in.live->output_monitor, screens)) report.live = true;
      // Points into screens, which must stay unchanged until the output row is drawn. Null when no
      // display is listed.
      const ScreenEntry* chosen = nullptr;
      for (const ScreenEntry& e : screens)
        if (in.live->output_monitor && e.entity == *in.live->output_monitor) chosen = &e;
      if (output_window_controls(ui, width, chosen, screens, *in.live, in.live->output_window.has_value(), in.state))
        report.live = true;
    }
    if (in.stream) share_block(ui, *in.stream, in.recorder, report);
    // The window depends on the recorder's list alone, not on a show or a stream being there.
    if (in.recorder && in.recorder->comparison) {
      if (recordings_window(ui, *in.recorder)) report.recorder = true;
    }
    ui.space(14.0f);
    if (in.live) {
      if (sequencing_block(ui, *in.live, in.wave)) {
        report.live = true;
        // The sequencing block gets both the show and the wave but returns a single flag, so a
        // change marks the wave as written too when there is one.
        report.wave = in.wave != nullptr;
      }
      // Called in its own test, so the settings are drawn whether or not the sequencing block
      // changed something.
      if (advanced_settings(ui, *in.live)) report.live = true;
    }
  });
  return report;
}

}  // namespace ui::panneau_live
