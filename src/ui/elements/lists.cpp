/*
 * Draws selectable rows, cards, a filter field, a combo box and a list header in immediate mode: a
 * call lays out, hit-tests and paints for the current frame, then returns what the pointer did.
 * Selection, filter text and flags belong to the caller. This code itself keeps two things between
 * frames: the mark row_press leaves at a double click, and the rectangle search_field needs before
 * it draws. choice_combo builds its list from list_row, and filter_bar stacks combo, toggle and
 * search field, writing their results through its references.
 */
#include "ui/elements/lists.h"

#include <cmath>
#include <string>

#include "gui/fonts.h"
#include "gui/icons.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/elements/buttons.h"
#include "ui/elements/look.h"

namespace ui::elements {

namespace {

// A one-line text cut to `width` with "…" (a width of 0 or below keeps only "…").
gui::TextRun one_line(gui::TextStyle style, float width) {
  gui::TextRun run{style};
  // An infinite or NaN width also becomes 0.5, so infinity does not mean unlimited here. A row 10
  // wide asks for 10 - 16 = -6 and gets 0.5 as well.
  run.max_width = std::isfinite(width) ? std::fmax(width, 0.5f) : 0.5f;
  return run;
}

float line_height(gui::Ui& ui, const gui::TextStyle& style) { return ui.text_size(style, "Ag").y; }

// A selectable row or card in the test record.
void record_entry(gui::Ui& ui, const char* kind, gui::Id id, std::string_view label, const gui::Rect& r,
                  const gui::Response& resp, bool selected) {
  if (!ui.record().enabled()) return;
  gui::WidgetRecord w;
  w.id = id.value;
  w.kind = kind;
  w.label = std::string(label);
  w.rect = r;
  w.hovered = resp.hovered;
  w.clicked = resp.clicked;
  w.on = selected;
  ui.record().widget(std::move(w));
}

}  // namespace

gui::Response list_row(gui::Ui& ui, std::string_view text, bool selected) {
  // The id comes from the text: rows with equal texts need an id scope of their own around them,
  // as choice_combo gives its options.
  const gui::Id id = ui.id(text).with("ui::list_row");
  const gui::Rect r = ui.allocate({std::fmax(ui.available().x, 0.0f), 28.0f}, id);
  gui::Response resp = ui.interact(r, id, gui::Sense::Click);
  gui::Painter p = ui.painter();
  if (selected)
    p.rect_filled(r, kOrangeTintRow, gui::Rounding::all(5.0f));
  else if (resp.hovered)
    p.rect_filled(r, kVeil12, gui::Rounding::all(5.0f));
  const gui::TextStyle st{gui::Family::Ui, 13.0f, selected ? kAccent : kText};
  p.text({r.x0 + 8.0f, r.cy() - line_height(ui, st) * 0.5f}, text, one_line(st, r.width() - 16.0f));
  record_entry(ui, "list_row", id, text, r, resp, selected);
  return resp;
}

gui::Response list_card(gui::Ui& ui, std::string_view title, std::string_view subtitle, bool selected,
                        unsigned buttons) {
  const gui::Id id = ui.id(title).with("ui::list_card", subtitle);
  const gui::Rect r = ui.allocate({std::fmax(ui.available().x, 0.0f), 50.0f}, id);
  gui::Response resp = ui.interact(r, id, gui::Sense::Click);
  gui::Painter p = ui.painter();
  const gui::Rounding round = gui::Rounding::all(8.0f);
  p.rect_filled(r, selected ? kOrangeTintCard : resp.hovered ? kVeil5 : kInk, round);
  p.rect_stroke(r, selected ? gui::Stroke{1.5f, kAccent} : gui::Stroke{1.0f, kOutline}, round, true);
  // For a card 300 wide with 2 buttons, 300 - 20 - 56 leaves 224 for each text; a negative result
  // on a narrow card is raised by one_line.
  const float limit = r.width() - 20.0f - 28.0f * static_cast<float>(buttons);
  p.text({r.x0 + 12.0f, r.y0 + 8.0f}, title, one_line({gui::Family::Ui, 13.0f, selected ? kAccent : kText}, limit));
  p.text({r.x0 + 12.0f, r.y0 + 30.0f}, subtitle, one_line({gui::Family::Mono, 9.5f, kHint}, limit));
  record_entry(ui, "list_card", id, title, r, resp, selected);
  return resp;
}

void paint_card(gui::Ui& ui, gui::Painter& p, gui::Rect r, const CardFace& f) {
  // A card a scroll area hides paints nothing: a library of a thousand shows a few dozen.
  if (!ui.rect_visible(r)) return;
  const float dim = f.dimmed ? 0.35f : 1.0f;
  const gui::Rounding corners = f.square_bottom ? gui::Rounding::top(6.0f) : gui::Rounding::all(6.0f);
  p.rect_filled(r, kInk, corners);
  const bool picture = f.picture && *f.picture;
  if (picture) {
    p.image(*f.picture, r, {0.0f, 0.0f}, {1.0f, 1.0f}, gui::Colour(255, 255, 255).scaled(dim), corners);
    const gui::Rect band{r.x0, std::fmax(r.y1 - 34.0f, r.y0), r.x1, r.y1};
    p.rect_filled(band, kShade170, f.square_bottom ? gui::Rounding{} : gui::Rounding::bottom(6.0f));
  }
  // Painted after the picture and its band, which would otherwise cover the tint.
  if (f.selected) p.rect_filled(r, kOrangeTintCard, corners);
  if (!f.square_bottom) {
    const gui::Stroke s = f.selected ? gui::Stroke{1.5f, kAccent} : f.hovered ? gui::Stroke{1.0f, kHint} : gui::Stroke{1.0f, kOutline};
    p.rect_stroke(r, s, corners, true);
  }
  if (f.number) {
    const gui::Rect badge{r.x0 + 6.0f, r.y0 + 6.0f, r.x0 + 28.0f, r.y0 + 22.0f};
    p.rect_filled(badge, f.selected ? kAccent : kShade190, gui::Rounding::all(4.0f));
    p.text_centred({badge.cx(), badge.cy()}, std::to_string(*f.number),
                   gui::TextStyle{gui::Family::Mono, 10.0f, f.selected ? kInk : kHint});
  }
  const gui::TextStyle title{gui::Family::Ui, 12.5f, kText.scaled(dim)};
  // Without a picture the title shares the top line with the badge, which ends at 28, so it starts
  // at 35. Over a picture it sits near the bottom and keeps the left of 9.
  const bool shifted = f.number && !picture;
  const float left = r.x0 + (shifted ? 35.0f : 9.0f);
  // On a card 200 wide, a number without a picture leaves 200 - 35 - 8 - 56 = 101 for the title;
  // with a picture it is 200 - 9 - 8 = 183.
  const float limit = r.x1 - left - 8.0f - (shifted ? 56.0f : 0.0f);
  const float centre = picture ? r.y1 - 24.0f : r.y0 + 15.0f;
  p.text({left, centre - line_height(ui, title) * 0.5f}, f.title, one_line(title, limit));
  if (!f.kind.empty()) {
    gui::TextRun kind = one_line({gui::Family::Mono, 8.5f, kHint}, r.width() - 18.0f);
    kind.letter_spacing = 0.8f;
    kind.align_bottom = true;
    p.text({r.x0 + 9.0f, r.y1 - 7.0f}, upper_case(f.kind), kind);
  }
}

// Two quick clicks give Click at the first release, DoubleClick when the second is recognised, and
// None at the release that follows.
RowPress row_press(gui::Ui& ui, const gui::Response& row) {
  const gui::Id second = row.id.with("ui::double_clic");
  if (row.double_clicked) {
    ui.memory().insert_temp(second, true);
    return RowPress::DoubleClick;
  }
  // The mark is removed only when a click arrives, since && stops before remove otherwise; it thus
  // survives the frames between the double press and its release. Its presence counts, not its
  // value.
  if (row.clicked && !ui.memory().remove<bool>(second)) return RowPress::Click;
  return RowPress::None;
}

bool matches(std::string_view name, std::string_view filter) {
  if (filter.empty()) return true;
  // Finds the folded filter anywhere in the folded name: "echo" matches "Mon Écho". Spaces are not
  // trimmed, so they have to match too.
  return search_key(name).find(search_key(filter)) != std::string::npos;
}

gui::Response search_field(gui::Ui& ui, std::string& text, std::string_view hint, float width) {
  const gui::Id id = ui.id(hint).with("ui::search_field");
  const gui::Id clear_id = id.with("ui::effacer");
  const gui::Id rect_id = id.with("ui::rect");
  gui::TextFieldOptions o;
  o.hint = std::string(hint);
  // 0 stands for the available width, so a finite width is kept at 1 or more and cannot turn into
  // it.
  o.width = std::isfinite(width) ? std::fmax(width, 1.0f) : 0.0f;
  o.margin_min = {8.0f, 5.0f};
  // The glyph's area reaches 13 + 9 = 22 from the right edge; a margin of 24 keeps the text clear
  // of it.
  o.margin_max = {24.0f, 5.0f};
  // The glyph's area is registered before the field, at the field's place of
  // the last frame, so that a press on it never reaches the field; a click
  // empties the text and asks for the keyboard before the field is drawn.
  const bool shown = !text.empty();
  // Stays at its defaults while the text is empty or no rectangle is stored yet, so the glyph
  // cannot be pressed in the field's very first frame.
  gui::Response clear;
  if (shown)
    if (const gui::Rect* last = ui.memory().get<gui::Rect>(rect_id)) {
      const gui::Point c{last->x1 - 13.0f, last->cy()};
      clear = ui.interact({c.x - 9.0f, c.y - 9.0f, c.x + 9.0f, c.y + 9.0f}, clear_id, gui::Sense::Click);
    }
  if (clear.clicked) {
    text.clear();
    o.take_focus = true;
  }
  gui::Response r = gui::text_field(ui, id, text, o);
  // The text was emptied outside the field, so the change is reported here for callers that watch
  // this flag.
  if (clear.clicked) r.changed = true;
  ui.memory().insert_temp(rect_id, r.rect);
  // The glyph needs text both before and after the field ran: it appears one frame after the first
  // character, once its area can be registered, and goes at once when the text is emptied.
  if (!shown || text.empty()) return r;
  const gui::Point c{r.rect.x1 - 13.0f, r.rect.cy()};
  const gui::Rect area{c.x - 9.0f, c.y - 9.0f, c.x + 9.0f, c.y + 9.0f};
  gui::Painter p = ui.painter();
  if (clear.hovered) p.rect_filled(area, kVeil14, gui::Rounding::all(4.0f));
  const std::string glyph = gui::icon_text(ui.fonts().icon_table().code("x"));
  p.text_centred({area.cx(), area.cy() + 1.56f}, glyph, gui::TextStyle{gui::Family::Ui, 13.0f, clear.hovered ? kText : kHint});
  if (clear.hovered) {
    gui::tooltip(ui, [&] { gui::label(ui, i18n::tr("Effacer"), gui::TextStyle{gui::Family::Ui, 12.5f, kText}); });
  }
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.id = clear_id.value;
    w.kind = "clear";
    w.rect = area;
    w.hovered = clear.hovered;
    w.clicked = clear.clicked;
    ui.record().widget(std::move(w));
  }
  return r;
}

std::optional<std::size_t> choice_combo(gui::Ui& ui, std::string_view id_text, std::span<const std::string> options,
                                        std::size_t current) {
  const gui::Id id = gui::Id::of("ui::choice_combo", id_text);
  const std::string_view shown = current < options.size() ? std::string_view(options[current]) : std::string_view();
  gui::ButtonLook look;
  look.text = gui::TextStyle{gui::Family::Semi, 13.0f, kText};
  look.text_colour = kText;
  look.exact_size = gui::Vec2{kComboWidth, std::fmax(ui.style().interact_size.y, 18.0f)};
  const gui::Response b = gui::button(ui, shown, look, id);
  const gui::Id popup = id.with("ui::liste");
  if (b.clicked) gui::open_popup(ui, popup);
  std::optional<std::size_t> chosen;
  gui::popup_below(ui, popup, b.rect, 150.0f, [&] {
    for (std::size_t i = 0; i < options.size(); ++i) {
      // list_row takes its id from the text; the index scope keeps options with equal texts apart.
      ui.push_id(gui::Id::of("ui::option", i));
      if (list_row(ui, options[i], i == current).clicked) {
        // Clicking the current option closes the list and leaves chosen empty, so the caller sees
        // a result only for a real change.
        if (i != current) chosen = i;
        gui::close_current_popup(ui);
      }
      ui.pop_id();
    }
  });
  return chosen;
}

namespace {

// Shared by the drawn toggle and its measured width, so that the two cannot disagree on the text.
std::string favourites_label(std::size_t count) {
  return std::string("\u2605 ") + std::string(i18n::tr("Favoris")) + "  " + std::to_string(count);
}

constexpr gui::TextStyle kFavouritesText{gui::Family::Ui, 12.0f, kText};

}  // namespace

float favourites_toggle_width(gui::Ui& ui, std::size_t count) {
  return ui.text_size(kFavouritesText, favourites_label(count)).x + ui.style().button_padding.x * 2.0f;
}

bool favourites_toggle(gui::Ui& ui, bool& on, std::size_t count) {
  const std::string label = favourites_label(count);
  gui::ButtonLook look;
  look.text = kFavouritesText;
  if (on) {
    look.fill = ui.style().selection_fill;
    look.text_colour = kInk;
  } else {
    look.text_colour = ui.style().at_rest.fg_stroke.colour;
  }
  const gui::Response r = gui::button(ui, label, look, ui.id("ui::favourites_toggle"));
  ui.hover_text(i18n::tr("N'afficher que les favoris"));
  if (r.clicked) on = !on;
  return r.clicked;
}

bool filter_bar(gui::Ui& ui, std::string_view origin_id, std::string_view icon, std::string_view title,
                std::string_view new_hover, unsigned& origin, bool& favourites_only, std::size_t favourites,
                std::string& filter) {
  bool created = false;
  ui.row(0.0f, false, [&] {
    column_header(ui, icon, title);
    created = new_button(ui, new_hover);
  });
  ui.space(4.0f);
  ui.row(0.0f, false, [&] {
    // The index is what origin stores: 0 for the first, 1 for the second. Reordering these changes
    // the meaning of values callers hold.
    const std::string origins[] = {std::string(i18n::tr("Projet")), std::string(i18n::tr("Modèles"))};
    if (auto i = choice_combo(ui, origin_id, origins, origin)) origin = static_cast<unsigned>(*i);
    favourites_toggle(ui, favourites_only, favourites);
  });
  ui.space(2.0f);
  search_field(ui, filter, i18n::tr("Filtrer…"), INFINITY);
  ui.space(6.0f);
  return created;
}

}  // namespace ui::elements
