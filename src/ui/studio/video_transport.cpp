/*
 * Draws the row of controls over the timeline and turns clicks into edits of the pause flag, the
 * timeline's view, the scene's clip and its framing. The helpers before the speed field work on
 * plain numbers and clips; video_transport calls them with the frame's inputs and stores what they
 * return. Only clip and framing edits raise `changed`, which is not cleared here, so the caller
 * starts it at false. The speed field's typing and drag states live in the interface's memory
 * under ids derived from the field's own, and the field first checks for typing to decide which of
 * its two forms to draw.
 */
#include "ui/studio/video_transport.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "gui/input.h"
#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/elements/look.h"
#include "ui/panneau_live/waveform.h"
#include "ui/studio/section.h"

namespace ui::studio {

namespace {

namespace el = ui::elements;

constexpr float kRowHeight = 26.0f;
constexpr float kMinSpeed = 0.25f;
constexpr float kMaxSpeed = 3.0f;
constexpr float kSpeedPerPoint = 0.05f;
constexpr gui::Vec2 kSpeedFieldSize{64.0f, 22.0f};
constexpr gui::Colour kFieldFill{22, 22, 25};

// Durations pass through this test before they limit anything: NaN, infinity, 0 and negative
// values all mean that the length is not known yet.
bool known(float d) { return std::isfinite(d) && d > 0.0f; }
// A NaN would pass through std::clamp unchanged and spoil every bound computed from it, so
// positions are replaced by 0 first.
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

gui::ButtonLook transport_look(bool selected = false) {
  gui::ButtonLook look;
  look.text = {gui::Family::Ui, 12.0f, el::kText};
  look.min_size = {22.0f, 22.0f};
  if (selected) {
    look.fill = el::kAccent;
    look.text_colour = el::kInk;
    look.text.colour = el::kInk;
  }
  return look;
}

const gui::TextStyle kLabelStyle{gui::Family::Ui, 12.5f, el::kText};

// The play disc: a triangle when paused, two bars when playing.
void play_button(gui::Ui& ui, bool& paused) {
  const gui::Id id = gui::Id::of("studio::transport_lecture");
  const gui::Rect r = ui.allocate({26.0f, 26.0f}, id);
  const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
  ui.hover_text(paused ? i18n::tr("Lecture (P)") : i18n::tr("Pause (P)"));
  // The flip comes before the painting, so the disc and the record below show the new state in the
  // frame of the click.
  if (resp.clicked) paused = !paused;
  gui::Painter p = ui.painter();
  const gui::Point c{r.cx(), r.cy()};
  p.circle_filled(c, 13.0f, resp.hovered ? el::kWhite : el::kText);
  if (paused) {
    // The corners' x offsets average to zero, (-3 + 6 - 3) / 3, which balances the triangle on the
    // disc's centre although its box runs from -3 to 6.
    p.triangle_filled({c.x - 3.0f, c.y - 5.5f}, {c.x + 6.0f, c.y}, {c.x - 3.0f, c.y + 5.5f}, el::kInk);
  } else {
    for (float dx : {-3.0f, 3.0f})
      p.rect_filled({c.x + dx - 1.4f, c.y - 5.0f, c.x + dx + 1.4f, c.y + 5.0f}, el::kInk, gui::Rounding::all(1.0f));
  }
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.id = id.value;
    w.kind = "play";
    w.label = paused ? "Lecture (P)" : "Pause (P)";
    w.rect = r;
    w.hovered = resp.hovered;
    w.clicked = resp.clicked;
    w.on = !paused;
    ui.record().widget(std::move(w));
  }
}

// The 28 x 16 switch of the looped extract; true when clicked.
bool loop_switch(gui::Ui& ui, bool on) {
  const gui::Id id = gui::Id::of("studio::transport_boucle");
  const gui::Rect r = ui.allocate({28.0f, 16.0f}, id);
  const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
  const float t = ui.animate_bool(id.with("bouton"), on, ui.style().animation_time);
  // The knob's centre keeps 8 points from either end, which leaves 12 points of travel in a width
  // of 28. It follows the animated t, while the colours follow `on` at once.
  const float x = (1.0f - t) * (r.x0 + 8.0f) + t * (r.x1 - 8.0f);
  gui::Painter p = ui.painter();
  p.rect_filled(r, on ? el::kAccent : el::kOutline, gui::Rounding::all(8.0f));
  p.circle_filled({x, r.cy()}, 5.5f, on ? el::kInk : el::kText);
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.id = id.value;
    w.kind = "switch";
    w.label = "boucle";
    w.rect = r;
    w.clicked = resp.clicked;
    w.on = on;
    w.value = t;
    ui.record().widget(std::move(w));
  }
  // Nothing is flipped here: the caller changes the clip, and the switch receives the new `on` at
  // its next call.
  return resp.clicked;
}

// A clickable label (the switch's caption).
bool clickable_label(gui::Ui& ui, std::string_view text) {
  const gui::Id id = ui.id(text).with("studio::libelle");
  const gui::Rect r = ui.allocate(ui.text_size(kLabelStyle, text), id);
  const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
  ui.painter().text({r.x0, r.y0}, text, kLabelStyle);
  if (resp.hovered) ui.set_cursor_shape(gui::Cursor::PointingHand);
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.id = id.value;
    w.kind = "label_button";
    w.label = std::string(text);
    w.rect = r;
    w.clicked = resp.clicked;
    ui.record().widget(std::move(w));
  }
  return resp.clicked;
}

void text_item(gui::Ui& ui, std::string_view text, const gui::TextStyle& style) { gui::label(ui, text, style); }

// The starting point of a drag on the speed field, kept so that each frame computes the speed
// afresh from it.
struct SpeedDrag {
  float speed = 1.0f;  // at the press
  float x = 0.0f;      // where the press began
};

// Its presence in the interface's memory is what puts the speed field in typing mode; removing it
// brings the draggable form back at the next call.
struct SpeedTyping {
  std::string text;
  int frames = 0;  // frames the field has been shown
};

}  // namespace

std::string transport_time(float seconds) { return ui::panneau_live::time_text(seconds); }

// Example with a duration of 60: start 55 and width 10 give 50..60, since the start may not pass
// 60 - 10. With an unknown duration the result is 0..1.
std::pair<float, float> clamp_view(double start, double width, float duration) {
  // The floor of 1 keeps the limits of the width's clamp in order (1 <= most), which std::clamp
  // requires.
  const double most = std::fmax(known(duration) ? duration : 0.0, 1.0);
  if (!std::isfinite(width)) width = most;
  if (!std::isfinite(start)) start = 0.0;
  const double w = std::clamp(width, 1.0, most);
  const double s = std::clamp(start, 0.0, std::fmax(most - w, 0.0));
  return {static_cast<float>(s), static_cast<float>(s + w)};
}

std::pair<float, float> zoom_view(std::pair<float, float> view, float position, float factor, float duration) {
  const double S = view.first, E = view.second;
  const double A = std::clamp(static_cast<double>(finite_or_zero(position)), std::fmin(S, E), std::fmax(S, E));
  return clamp_view(A - (A - S) * factor, (E - S) * factor, duration);
}

// Example: an extract of 10..20 has a margin of 10 * 0.15 + 0.5 = 2, so the view is 8..22 when the
// video is long enough.
std::pair<float, float> extract_view(const project::Clip& clip, float duration) {
  const double len = static_cast<double>(clip.end) - clip.start;
  const double m = len * 0.15 + 0.5;
  return clamp_view(clip.start - m, len + 2.0 * m, duration);
}

std::pair<float, float> default_extract(float position, float duration) {
  const float P = finite_or_zero(position);
  float end = P + 10.0f;
  if (known(duration)) end = std::fmin(end, duration);
  // Near the end of the video the start moves back to leave half a second: position 59.8 in a
  // video of 60 gives 59.5..60, while position 58 gives 58..60.
  const float start = std::fmax(std::fmin(P, end - 0.5f), 0.0f);
  return {start, end};
}

// The stored speed is left as it is; only the returned value is limited.
float shown_speed(const std::optional<project::Clip>& clip) {
  if (!clip || !std::isfinite(clip->speed)) return 1.0f;
  return std::clamp(clip->speed, kMinSpeed, kMaxSpeed);
}

std::string speed_text(float speed) { return i18n::format_decimal(speed); }

void toggle_extract(std::optional<project::Clip>& clip, float position, float duration) {
  if (!clip) {
    project::Clip c;
    std::tie(c.start, c.end) = default_extract(position, duration);
    c.speed = 1.0f;
    c.mode = project::PlayMode::AllerRetour;
    c.on = true;
    clip = c;
    return;
  }
  if (clip->on) {
    // Bounds, direction and speed stay in the clip, so turning it on again within the bounds
    // brings the same loop back.
    clip->on = false;
    return;
  }
  const float P = finite_or_zero(position);
  // Example: an extract 10..20 turned on at 40 in a video of 45 keeps its length of 10 as far as
  // it can: the end is 50 cut to 45, the start 40. A position inside the bounds, ends included,
  // moves nothing.
  if (P < clip->start || P > clip->end) {
    float len = clip->end - clip->start;
    if (!std::isfinite(len)) len = 10.0f;
    float end = P + len;
    if (known(duration)) end = std::fmin(end, duration);
    clip->end = end;
    clip->start = std::fmax(std::fmin(P, end - 0.5f), 0.0f);
  }
  clip->on = true;
}

// Has two forms: a text field while a SpeedTyping record exists, otherwise a box that senses drags
// and clicks. A plain click in the box creates the record, so the text field appears at the next
// call.
bool speed_field(gui::Ui& ui, gui::Id id, float& speed) {
  const gui::Id typing_id = id.with("saisie");
  const gui::Vec2 at = ui.input().pointer();
  bool changed = false;
  if (SpeedTyping* typing = ui.memory().get<SpeedTyping>(typing_id)) {
    gui::TextFieldOptions o;
    o.width = kSpeedFieldSize.x;
    // The focus is requested on the first frame only; asking on each frame would make the field
    // impossible to leave.
    o.take_focus = typing->frames == 0;
    o.select_all = true;
    o.enter_returns = true;
    const gui::Response f = gui::text_field(ui, id.with("champ"), typing->text, o);
    // Not being held counts as leaving only from the third frame shown, which gives the focus
    // requested on the first one time to settle.
    const bool left = typing->frames > 1 && !f.held;
    ++typing->frames;
    if (f.rect.contains(at.x, at.y) && ui.input().double_clicked(0)) {
      // A double click resets the speed wherever the field stands.
      ui.memory().remove<SpeedTyping>(typing_id);
      speed = 1.0f;
      return true;
    }
    // Enter while typing: the field gives up the keyboard in that frame.
    const bool enter = f.clicked || ui.input().key_pressed(SDLK_RETURN) || ui.input().key_pressed(SDLK_KP_ENTER);
    if (enter || left) {
      // Only a finite number counts ("nan", "inf" and "1e999" change nothing).
      const std::optional<double> v = i18n::parse_decimal(typing->text);
      if (v && std::isfinite(*v)) {
        speed = std::clamp(static_cast<float>(*v), kMinSpeed, kMaxSpeed);
        // Set even when the typed number equals the old speed; video_transport compares the two
        // before it touches the clip.
        changed = true;
      }
      ui.memory().remove<SpeedTyping>(typing_id);
    }
    return changed;
  }
  const gui::Rect r = ui.allocate(kSpeedFieldSize, id);
  const gui::Response resp = ui.interact(r, id, gui::Sense::ClickAndDrag);
  ui.hover_text(i18n::tr("Vitesse de lecture de la vidéo, de × 0,25 à × 3 (double-clic : vitesse normale)"));
  const gui::Id reset_id = id.with("remis");
  if (resp.double_clicked || (r.contains(at.x, at.y) && ui.input().double_clicked(0))) {
    ui.memory().remove<SpeedTyping>(typing_id);
    // The release of this press is no click that starts typing.
    ui.memory().insert_temp(reset_id, true);
    speed = 1.0f;
    changed = true;
  } else if (resp.dragging) {
    // From where the press began: the movement under the drag threshold counts too.
    if (resp.drag_started) {
      const std::optional<gui::Vec2> origin = ui.input().press_origin(0);
      // Both the speed and the pointer's x are saved once, at the start of the drag, and stay
      // fixed until the next drag.
      ui.memory().insert_temp(id.with("depart"), SpeedDrag{speed, origin ? origin->x : at.x});
      ui.memory().remove<bool>(reset_id);
    }
    if (const SpeedDrag* d = ui.memory().get<SpeedDrag>(id.with("depart")); d && std::isfinite(at.x)) {
      // Example: from speed 1, 20 points to the right give 1 + 20 * 0.05 = 2, and 60 points give
      // 4, limited to 3. As nothing accumulates, bringing the pointer back retraces the same
      // speeds.
      const float v = std::clamp(d->speed + (at.x - d->x) * kSpeedPerPoint, kMinSpeed, kMaxSpeed);
      if (std::isfinite(v) && v != speed) {
        speed = v;
        changed = true;
      }
    }
  } else if (resp.clicked) {
    // The removal both tests and clears the mark left by a double click, so that click is
    // swallowed once and the next one opens the typing.
    if (!ui.memory().remove<bool>(reset_id)) ui.memory().insert_temp(typing_id, SpeedTyping{speed_text(speed), 0});
  } else if (!resp.held) {
    ui.memory().remove<bool>(reset_id);  // released elsewhere
  }
  if (resp.hovered || resp.dragging) ui.set_cursor_shape(gui::Cursor::ResizeHorizontal);
  gui::Painter p = ui.painter();
  p.rect_filled(r, kFieldFill, gui::Rounding::all(4.0f));
  p.rect_stroke(r, {1.0f, resp.hovered || resp.dragging ? el::kHint : el::kOutline}, gui::Rounding::all(4.0f), true);
  const std::string text = speed_text(speed);
  p.text_centred({r.cx(), r.cy()}, text, gui::TextStyle{gui::Family::Mono, 11.5f, el::kText});
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.id = id.value;
    w.kind = "speed_field";
    w.label = text;
    w.rect = r;
    w.hovered = resp.hovered;
    w.changed = changed;
    w.value = speed;
    ui.record().widget(std::move(w));
  }
  return changed;
}

void video_transport(gui::Ui& ui, UiState& state, bool& paused, const TransportInputs& in, bool& changed) {
  auto body = [&] {
    play_button(ui, paused);
    ui.space(4.0f);
    inline_title(ui, i18n::tr("Lecture"), kRowHeight);
    ui.space(8.0f);
    const std::string time = transport_time(in.shown) + " / " +
                             (known(in.duration) ? transport_time(in.duration) : std::string("\u2026"));
    text_item(ui, time, {gui::Family::Mono, 11.0f, el::kAccent});
    ui.space(12.0f);

    // Zoom of the timeline's view.
    const std::pair<float, float> view = in.view;
    // Zooming starts from the view in use, not from state.clip_view, which can be empty. Factor 2
    // doubles the width and 0.5 below halves it, both around the time shown.
    if (gui::button(ui, "\u2212", transport_look()).clicked) state.clip_view = zoom_view(view, in.shown, 2.0f, in.duration);
    ui.hover_text(i18n::tr("Dézoomer"));
    ui.space(4.0f);
    if (gui::button(ui, "+", transport_look()).clicked) state.clip_view = zoom_view(view, in.shown, 0.5f, in.duration);
    ui.hover_text(i18n::tr("Zoomer (ou molette sur la timeline)"));
    ui.space(4.0f);
    if (gui::button(ui, i18n::tr("Tout"), transport_look()).clicked) state.clip_view.reset();
    ui.hover_text(i18n::tr("Voir toute la vidéo"));
    ui.space(12.0f);

    // Guards the dereferences of the clip and the framing below. The return leaves only the
    // lambda, so the enclosing row still closes normally.
    if (!in.in_project || !in.clip || !in.cadrage) {
      ui.column([&] {
        ui.space(6.0f);
        el::hint(ui, i18n::tr("Ajoutez la vidéo à une playlist pour boucler un extrait."));
      });
      return;
    }
    std::optional<project::Clip>& clip = *in.clip;
    // Extract edits use the video's own time, whereas the zoom buttons use the shown time, which
    // follows the scrubbing.
    const float P = in.position;
    // Lets a direction or a speed be stored before any loop is wanted: the clip gets valid bounds
    // but may stay off.
    auto new_clip = [&](project::PlayMode mode, float speed, bool on) {
      project::Clip c;
      std::tie(c.start, c.end) = default_extract(P, in.duration);
      c.mode = mode;
      c.speed = speed;
      c.on = on;
      clip = c;
    };

    // Direction.
    const project::PlayMode mode = clip ? clip->mode : project::PlayMode::Avant;
    const std::pair<project::PlayMode, std::string_view> modes[] = {{project::PlayMode::Avant, "Avant"},
                                                                    {project::PlayMode::Arriere, "Arrière"},
                                                                    {project::PlayMode::AllerRetour, "Aller-retour"}};
    for (const auto& [m, label] : modes) {
      if (gui::button(ui, i18n::tr(label), transport_look(m == mode)).clicked && m != mode) {
        if (clip) clip->mode = m;
        else new_clip(m, 1.0f, false);
        changed = true;
      }
      ui.space(4.0f);
    }
    ui.space(8.0f);

    // Speed.
    text_item(ui, i18n::tr("Vitesse"), kLabelStyle);
    ui.space(6.0f);
    const float shown = shown_speed(clip);
    float speed = shown;
    if (speed_field(ui, gui::Id::of("studio::transport_vitesse"), speed)) {
      if (clip) {
        // Compared with the shown speed, not the stored one: a stored 10 is shown as 3 and stays
        // stored until another speed is chosen.
        if (speed != shown) {
          clip->speed = speed;
          changed = true;
        }
      } else if (speed != 1.0f) {
        new_clip(project::PlayMode::Avant, speed, false);
        changed = true;
      }
    }
    ui.space(12.0f);

    // The looped extract.
    const bool on = clip && clip->on;
    const bool label_clicked = clickable_label(ui, i18n::tr("Choisir un extrait"));
    ui.space(6.0f);
    // The switch is called on the left of || because that call also draws it; with the label's
    // result first, a click on the label would skip the drawing for that frame.
    if (loop_switch(ui, on) || label_clicked) {
      toggle_extract(clip, P, in.duration);
      changed = true;
    }
    // Tested again after the toggle, so these controls appear or vanish in the frame of the click.
    if (clip && clip->on) {
      ui.space(8.0f);
      if (gui::button(ui, i18n::tr("Extrait"), transport_look()).clicked) state.clip_view = extract_view(*clip, in.duration);
      ui.hover_text(i18n::tr("Cadrer sur l'extrait bouclé"));
      ui.space(8.0f);
      text_item(ui, transport_time(clip->start) + " \u2192 " + transport_time(clip->end),
                {gui::Family::Mono, 10.5f, el::kHint});
      ui.space(8.0f);
      // The click is ignored unless more than 0.2 s would remain: with an end of 20, position 19.5
      // is accepted and 19.9 is not. This also keeps the start before the end; the other button
      // mirrors the rule.
      if (gui::button(ui, i18n::tr("Début ici"), transport_look()).clicked &&
          static_cast<double>(clip->end) - P > 0.2) {
        clip->start = P;
        changed = true;
      }
      ui.hover_text(i18n::tr("La boucle commence à la position de lecture"));
      ui.space(4.0f);
      if (gui::button(ui, i18n::tr("Fin ici"), transport_look()).clicked && static_cast<double>(P) - clip->start > 0.2) {
        clip->end = P;
        changed = true;
      }
      ui.hover_text(i18n::tr("La boucle s'arrête à la position de lecture"));
    }

    // Framing, laid out from the right end.
    std::optional<project::Cadrage>& cadrage = *in.cadrage;
    // The controls show `was` and write to `now`, so a click does not alter what the rest of the
    // row displays in that frame.
    const project::Cadrage was = cadrage.value_or(project::Cadrage{});
    project::Cadrage now = was;
    bool acted = false;
    ui.row(kRowHeight, true, [&] {
      if (gui::button(ui, i18n::tr("Recentrer"), transport_look()).clicked) {
        now.x = 0.5f;
        now.y = 0.5f;
        now.zoom = 1.0f;
        acted = true;
      }
      ui.hover_text(i18n::tr("Vidéo au centre, sans zoom (ou double-clic dans l'aperçu)"));
      ui.space(8.0f);
      text_item(ui, fmt::format("{:.0f} %", was.zoom * 100.0f), {gui::Family::Mono, 11.0f, el::kHint});
      ui.hover_text(i18n::tr("Zoom : molette dans l'aperçu"));
      ui.space(8.0f);
      if (gui::button(ui, i18n::tr("Entière"), transport_look(was.entiere)).clicked) {
        now.entiere = true;
        acted = true;
      }
      ui.hover_text(i18n::tr("Toute la vidéo, avec des bandes noires"));
      ui.space(4.0f);
      if (gui::button(ui, i18n::tr("Remplir"), transport_look(!was.entiere)).clicked) {
        now.entiere = false;
        acted = true;
      }
      ui.hover_text(i18n::tr("La vidéo remplit l'image ; glissez dans l'aperçu pour choisir la partie gardée"));
      ui.space(6.0f);
      // Written last because the row fills from the right: the caption ends up to the left of its
      // buttons.
      text_item(ui, i18n::tr("Cadrage"), kLabelStyle);
    });
    // A click that leaves the framing as it was stores nothing, so a scene without a framing
    // record does not gain one holding the defaults.
    if (acted && !(now == was)) {
      cadrage = now;
      changed = true;
    }
  };
  // No automatic horizontal gap, so the space calls in the body set the distances between items
  // alone.
  ui.with_spacing({0.0f, ui.style().item_spacing.y}, [&] {
    // The body joins the caller's row when there is one and opens its own otherwise.
    if (ui.in_row()) body();
    else ui.row(kRowHeight, false, body);
  });
}

}  // namespace ui::studio
