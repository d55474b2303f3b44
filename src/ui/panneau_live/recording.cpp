/*
 * Draws the recording controls: the button that asks for the recording mode, the broadcast badge,
 * and the row shown in that mode. In the row, an icon button's response first toggles its pop-up,
 * then the pop-up's body is called with the button's rectangle as anchor. Choices go to the
 * Recorder through the record functions, or to the Stream once a changed copy has been detected.
 * Nothing is kept here between frames; whether a pop-up is open is asked of the toolkit.
 */
#include "ui/panneau_live/recording.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "record/panel.h"
#include "record/record.h"
#include "stream/stream.h"
#include "ui/apprentissage/widgets.h"
#include "ui/elements/lists.h"
#include "ui/panneau_live/parts.h"
#include "ui/elements/look.h"

namespace ui::panneau_live {

namespace {

namespace el = ui::elements;

constexpr gui::Colour kOrange{255, 170, 70};
constexpr gui::Colour kHighlight = gui::Colour::white(14);

// The ring of radius 7.5 (1.3 stroke) and the disc of radius 4.5.
void ring_and_dot(gui::Painter& p, gui::Point c, gui::Colour ring, gui::Colour dot) {
  p.circle_stroke(c, 7.5f, gui::Stroke{1.3f, ring});
  p.circle_filled(c, 4.5f, dot);
}

// A 34 x 28 (or given) icon button with the faint highlight; its response.
gui::Response icon_button(gui::Ui& ui, const char* id, const char* icon, float size, float dy, float width,
                          gui::Colour colour, bool enabled, bool highlight) {
  // The id names the button within the row, and callers derive their pop-up's id from it, so
  // renaming one changes both.
  const gui::Id gid = gui::Id::of("record::mode_panel", id);
  const gui::Rect r = ui.allocate({width, 28.0f}, gid);
  // A disabled button still senses hover, so its tooltip can explain why it is off, but it doesn't
  // ask for clicks.
  const gui::Response resp = enabled ? ui.interact(r, gid, gui::Sense::Click) : ui.interact(r, gid, gui::Sense::Hover);
  gui::Painter p = ui.painter();
  if (highlight && enabled && resp.hovered) p.rect_filled(r, kHighlight, gui::Rounding::all(14.0f));
  // dy moves the glyph down from the centre. Callers pass 0.12 of the size: 1.92 for 16, 1.8 for
  // 15, 1.68 for 14.
  p.text_centred({r.cx(), r.cy() + dy}, glyph(ui, icon), gui::TextStyle{gui::Family::Ui, size, colour});
  record_widget(ui, resp, id, "button", enabled);
  return resp;
}

void toggle_popup(gui::Ui& ui, const gui::Response& r, gui::Id popup) {
  if (!r.clicked) return;
  if (gui::is_popup_open(ui, popup)) gui::close_popup(ui, popup);
  else gui::open_popup(ui, popup);
}

bool list_row(gui::Ui& ui, std::string_view label, bool selected) { return el::list_row(ui, label, selected).clicked; }

// Works on two copies of the stream's settings: the rows edit one, the other stays as it was, and
// the stream is written only if they differ at the end. While the formats are locked the rows
// remain visible but their clicks are dropped.
void camera_popup(gui::Ui& ui, record::Recorder& rec, stream::Stream& s, gui::Rect anchor, gui::Id popup) {
  record::StreamChoice current{s.format, s.fps, s.crop_x, s.crop_y, s.crop_zoom};
  record::StreamChoice chosen = current;
  const bool locked = record::formats_locked(rec.state);
  gui::popup_below(ui, popup, anchor, 260.0f, [&] {
    el::hint(ui, i18n::tr("Format"));
    for (std::size_t i = 0; i < stream::FORMATS.size(); ++i) {
      const stream::Format& f = stream::FORMATS[i];
      // Two numbers of at most ten digits, the four bytes of the separator and the final zero need
      // 25 bytes, so 48 is enough.
      char size[48];
      std::snprintf(size, sizeof size, "%u × %u", static_cast<unsigned>(f.width), static_cast<unsigned>(f.height));
      const std::string label = std::string(i18n::tr(f.name)) + "   ·  " + size;
      // An index above 3 marks row 3. The clamp only affects the mark; the stream's own value is
      // left alone until a row is clicked.
      if (list_row(ui, label, i == std::min<std::uint64_t>(s.format, 3)) && !locked) chosen.format = i;
    }
    el::hint(ui, i18n::tr("Images par seconde"));
    // A stream at another rate marks neither row.
    for (std::uint32_t n : {30u, 60u}) {
      if (list_row(ui, i18n::tr_args("{n} images/s", {{"n", n}}), n == s.fps) && !locked) chosen.fps = n;
    }
    gui::ButtonLook look;
    look.enabled = !locked;
    // Starts from the edited copy, so a format or rate picked earlier in the same pass is kept.
    if (gui::button(ui, i18n::tr("Recentrer le cadre"), look).clicked) chosen = record::recentred(chosen);
    ui.hover_text(i18n::tr("Ou double-clic dans le cadre"));
    if (locked) el::hint(ui, i18n::tr("Modifiable après l'enregistrement."));
  });
  // Leaving here keeps the choice from being saved again on each frame without a change.
  if (!record::differs(chosen, current)) return;
  s.format = chosen.format;
  s.fps = chosen.fps;
  s.crop_x = chosen.crop_x;
  s.crop_y = chosen.crop_y;
  s.crop_zoom = chosen.crop_zoom;
  record::save_stream_choice(chosen, s.spout);
}

// The start and stop settings each show one boolean as two rows. A click sets a fixed value, so
// clicking the marked row again changes nothing.
void options_popup(gui::Ui& ui, record::Recorder& rec, gui::Rect anchor, gui::Id popup) {
  gui::popup_below(ui, popup, anchor, 260.0f, [&] {
    using record::Option;
    el::hint(ui, i18n::tr("Démarrer"));
    if (list_row(ui, i18n::tr("Au premier son"), rec.on_first_sound)) record::set_option(rec, Option::OnFirstSound, true);
    if (list_row(ui, i18n::tr("Dès le clic"), !rec.on_first_sound)) record::set_option(rec, Option::OnFirstSound, false);
    el::hint(ui, i18n::tr("Arrêter"));
    // The 5 is fixed text for the label; it isn't read from the recorder.
    if (list_row(ui, i18n::tr_args("Au clic, ou après {s} s de silence", {{"s", std::string("5")}}), rec.stop_on_silence))
      record::set_option(rec, Option::StopOnSilence, true);
    if (list_row(ui, i18n::tr("Au clic seulement"), !rec.stop_on_silence)) record::set_option(rec, Option::StopOnSilence, false);
    el::hint(ui, i18n::tr("Fichiers"));
    // A single row for its boolean, so unlike the pairs above a click inverts it.
    if (list_row(ui, i18n::tr("Garder aussi l'analyse (timeline et données)"), rec.keep_analysis))
      record::set_option(rec, Option::KeepAnalysis, !rec.keep_analysis);
    ui.hover_text(i18n::tr("À côté de la vidéo : une image de la timeline (PNG) et ses données (JSON), pour comparer des "
                           "réglages de l'enchaînement."));
    // The test comes first, so the row takes no space when no comparison is offered.
    if (record::comparison_offered(rec) && list_row(ui, i18n::tr("Comparer des enregistrements…"), false))
      record::open_comparison(rec);
  });
}

}  // namespace

// Only reports the click; entering the mode is left to the caller, and the recorder isn't used.
bool recording_prep(gui::Ui& ui, const record::Recorder&, gui::Colour red) {
  const gui::Id id = gui::Id::of("panneau_live", "preparer_enregistrement");
  const gui::Rect r = ui.allocate({140.0f, 28.0f}, id);
  const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
  gui::Painter p = ui.painter();
  if (resp.hovered) p.rect_filled(r, kHighlight, gui::Rounding::all(14.0f));
  ring_and_dot(p, {r.x0 + 16.0f, r.cy()}, el::kHint, red.scaled(0.7f));
  const gui::TextStyle style{gui::Family::Ui, 12.5f, el::kText};
  const std::string_view label = i18n::tr("Enregistrement");
  p.text({r.x0 + 30.0f, r.cy() - ui.text_size(style, label).y * 0.5f}, label, style);
  record_widget(ui, resp, std::string(label));
  tip(ui, resp, i18n::tr("Préparer un enregistrement"));
  return resp.clicked;
}

// The given width is a minimum; a longer translation widens the badge rather than being cut.
void broadcast_badge(gui::Ui& ui, float width) {
  const gui::TextStyle style{gui::Family::Ui, 11.5f, el::kAccent};
  const std::string_view text = i18n::tr("Diffusion en cours");
  const gui::Rect r = ui.allocate({std::max(width, ui.text_size(style, text).x), 18.0f});
  ui.painter().text({r.x0, r.cy() - ui.text_size(style, text).y * 0.5f}, text, style);
  // The badge has no response, so it fills its entry by hand instead of going through
  // record_widget.
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.kind = "label";
    w.label = std::string(text);
    w.rect = r;
    ui.record().widget(std::move(w));
  }
}

}  // namespace ui::panneau_live

namespace record {

// Lays the controls out from left to right in one row 28 high. The stream may be null: the camera
// button is then left out, and the quit rules are asked as if spout were off.
void mode_panel(gui::Ui& ui, Recorder& rec, stream::Stream* stream, gui::Colour red) {
  namespace el = ui::elements;
  using ui::panneau_live::tip;
  const bool spout = stream && stream->spout;
  ui.row(28.0f, false, [&] {
    // 1. The record button.
    const gui::Id rid = gui::Id::of("record::mode_panel", "enregistrer");
    const gui::Rect rr = ui.allocate({122.0f, 28.0f}, rid);
    const gui::Response r = ui.interact(rr, rid, gui::Sense::Click);
    ui::apprentissage::mark(ui, rr, "action/enregistrer");
    // Mark, label, tooltip and highlight are all taken before the click is handled, so this frame
    // shows one consistent state even if the click changes the recorder.
    const ButtonLook look = record_button(rec);
    gui::Painter p = ui.painter();
    if (look.highlight && r.hovered) p.rect_filled(rr, gui::Colour::white(14), gui::Rounding::all(14.0f));
    const gui::Point c{rr.x0 + 16.0f, rr.cy()};
    gui::TextStyle text{gui::Family::Ui, 12.5f, el::kText};
    switch (look.mark) {
      case Mark::RingRed: ui::panneau_live::ring_and_dot(p, c, red, red); break;
      case Mark::RingOrange:
        ui::panneau_live::ring_and_dot(p, c, ui::panneau_live::kOrange, ui::panneau_live::kOrange);
        text.colour = ui::panneau_live::kOrange;
        break;
      case Mark::RingGrey:
        ui::panneau_live::ring_and_dot(p, c, el::kHint, el::kHint);
        text.colour = el::kHint;
        break;
      case Mark::SquareRed:
        // A square of side 9 about the same centre, as wide as the disc of radius 4.5 it replaces.
        p.rect_filled({c.x - 4.5f, c.y - 4.5f, c.x + 4.5f, c.y + 4.5f}, red, gui::Rounding::all(2.0f));
        text = gui::TextStyle{gui::Family::Mono, 12.0f, red};
        break;
    }
    p.text({rr.x0 + 30.0f, rr.cy() - ui.text_size(text, look.label).y * 0.5f}, look.label, text);
    ui::panneau_live::record_widget(ui, r, look.label);
    tip(ui, r, look.tooltip);
    // Called whatever the mark; what a click means in the current state is decided by the
    // recorder's code, not here.
    if (r.clicked) click_record(rec);
    // 2. The separator.
    const gui::Rect sep = ui.allocate({1.0f, 28.0f});
    // Half a point in, the line runs through the middle of its one-point cell; 5 points are left
    // free above and below, 18 of 28 drawn.
    ui.painter().line({sep.x0 + 0.5f, sep.y0 + 5.0f}, {sep.x0 + 0.5f, sep.y1 - 5.0f}, gui::Stroke{1.0f, el::kOutline});
    // 3. The camera pop-up.
    if (stream) {
      const gui::Response cam =
          ui::panneau_live::icon_button(ui, "camera", "video", 16.0f, 1.92f, 34.0f, el::kText, true, true);
      tip(ui, cam, i18n::tr("Caméra"));
      const gui::Id popup = cam.id.with("popup");
      // The toggle comes before the pop-up's call, so the click has already been handled when the
      // body is asked for.
      ui::panneau_live::toggle_popup(ui, cam, popup);
      ui::panneau_live::camera_popup(ui, rec, *stream, cam.rect, popup);
    }
    // 4. The folder.
    const gui::Response folder =
        ui::panneau_live::icon_button(ui, "dossier", "folder", 16.0f, 1.92f, 34.0f, el::kText, true, true);
    tip(ui, folder, i18n::tr("Ouvrir le dossier des enregistrements"));
    if (folder.clicked) open_recordings_folder(rec);
    // 5. The options.
    const gui::Response opts =
        ui::panneau_live::icon_button(ui, "options", "settings", 15.0f, 1.8f, 34.0f, el::kText, true, true);
    tip(ui, opts, i18n::tr("Options de l'enregistrement"));
    const gui::Id opopup = opts.id.with("popup");
    ui::panneau_live::toggle_popup(ui, opts, opopup);
    ui::panneau_live::options_popup(ui, rec, opts.rect, opopup);
    // 6. Quit.
    const bool locked = quit_locked(rec.state, spout);
    const gui::Response quit = ui::panneau_live::icon_button(ui, "quitter", "x", 14.0f, 1.68f, 30.0f,
                                                             locked ? el::kOutline : el::kHint, !locked, true);
    tip(ui, quit, quit_tooltip(rec.state, spout));
    if (!locked && quit.clicked) quit_mode(rec);
  });
}

}  // namespace record
