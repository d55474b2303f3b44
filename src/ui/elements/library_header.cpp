#include "ui/elements/library_header.h"

#include <array>
#include <cmath>

#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/elements/buttons.h"
#include "ui/elements/lists.h"

namespace ui::elements {

namespace {

// The filter's width beside the close glyph, and the glyph's.
constexpr float kHeaderFilter = 160.0f;
constexpr float kHeaderGlyph = 26.0f;
// The search field's inner margins (left and right) around its hint.
constexpr float kFieldMargins = 8.0f + 24.0f;
// Between two lines of a wrapped header.
constexpr float kHeaderLineGap = 4.0f;

}  // namespace

HeaderLines header_lines(float width, const HeaderWidths& w) {
  const float all = std::isfinite(width) ? std::fmax(width, 0.0f) : 0.0f;
  HeaderLines out;
  const std::array<float, 3> left = {w.origin, w.favourites, w.manage};
  const std::array<unsigned*, 3> line_of = {&out.origin, &out.favourites, &out.manage};
  unsigned line = 0;
  float used = 0.0f;  // by the left controls of the current line
  bool any = false;   // a left control on the current line
  for (std::size_t i = 0; i < left.size(); ++i) {
    // The first line keeps the close glyph's room at its right end.
    const float room = line == 0 ? all - w.close - w.gap : all;
    if ((any || line == 0) && (any ? used + w.gap : 0.0f) + left[i] > room) {
      ++line;
      used = 0.0f;
      any = false;
    }
    used = (any ? used + w.gap : 0.0f) + left[i];
    any = true;
    *line_of[i] = line;
  }
  if (line == 0 && used + w.gap + w.filter + w.gap + w.close <= all) {
    out.filter = 0;
    out.filter_width = w.filter;
  } else if (line > 0 && all - used - w.gap >= w.filter_least) {
    out.filter = line;
    out.filter_width = all - used - w.gap;
  } else {
    out.filter = line + 1;
    out.filter_width = all;
  }
  out.count = out.filter + 1;
  return out;
}

HeaderClicks library_header(gui::Ui& ui, const LibraryHeader& h) {
  const std::string_view manage = i18n::tr("Gérer");
  const std::string_view hint = i18n::tr("Filtrer…");
  const gui::ButtonLook manage_look;
  const gui::Style& st = ui.style();
  HeaderWidths w;
  w.origin = kComboWidth;
  w.favourites = favourites_toggle_width(ui, h.favourites);
  w.manage = ui.text_size(manage_look.text, manage).x + st.button_padding.x * 2.0f;
  w.close = kHeaderGlyph;
  w.filter = kHeaderFilter;
  w.filter_least = ui.text_size(gui::TextStyle{st.text.body.family, st.text.body.size}, hint).x + kFieldMargins;
  w.gap = st.item_spacing.x;
  const HeaderLines lines = header_lines(ui.available().x, w);
  // Every line as tall as the glyph, so a wrapped line never meets it.
  const float height = std::fmax(st.interact_size.y, kHeaderGlyph);
  HeaderClicks out;
  const auto controls_of = [&](unsigned line) {
    if (lines.origin == line) out.picked = choice_combo(ui, h.origin_id, h.origins, h.origin);
    if (lines.favourites == line) favourites_toggle(ui, h.favourites_only, h.favourites);
    if (lines.manage == line) {
      if (gui::button(ui, manage, manage_look).clicked) out.manage = true;
      ui.hover_text(h.manage_hover);
    }
    if (line != 0 && lines.filter != line) return;
    ui.row(0.0f, true, [&] {
      if (line == 0 && icon_button(ui, ui.fonts().icon("x"), i18n::tr("Fermer la bibliothèque (Échap)")).clicked)
        out.close = true;
      if (lines.filter == line) search_field(ui, h.filter, hint, lines.filter_width);
    });
  };
  for (unsigned line = 0; line < lines.count; ++line) {
    const gui::Vec2 at = ui.cursor();
    ui.row(height, false, [&] { controls_of(line); });
    // A wrapped line follows the one above it by the line gap; what comes
    // under the last one keeps the layout's spacing.
    if (line + 1 < lines.count) ui.set_cursor({at.x, at.y + height + kHeaderLineGap});
  }
  return out;
}

}  // namespace ui::elements
