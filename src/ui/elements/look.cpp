/*
 * Paints shared text widgets and frames, and decides who gets the Escape key. framed paints its
 * background at the height stored under its id in the frame before, and framed_in_view reads that
 * same entry to skip bodies out of sight. For Escape, dialog_escape leaves a mark,
 * carry_frame_marks turns it into a flag at the start of the next frame, and escape_back reads
 * that flag; this works only if carry_frame_marks runs once per frame, ahead of the other two.
 */
#include "ui/elements/look.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <SDL.h>

#include "gui/painter.h"
#include "gui/widgets.h"

namespace ui::elements {

namespace {

// The upper case of a text made only of ASCII and well-formed U+0080..U+00FF
// sequences whose capitals stay in that range, as the root locale gives it
// (a-z and U+00E0..U+00FE but U+00F7 move by 0x20), without the round trip
// through UTF-16; false for any other text (U+00B5, U+00DF and U+00FF have
// capitals elsewhere). Card labels are upper-cased every frame.
bool latin1_upper(std::string_view text, std::string& upper) {
  // Accepted sequences keep their length, so the output has the input's size. On false it is left
  // half written and must be dropped, as upper_case does.
  upper.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      upper[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
      continue;
    }
    if ((c != 0xc2 && c != 0xc3) || i + 1 >= text.size()) return false;
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (next < 0x80 || next > 0xbf) return false;
    if ((c == 0xc2 && next == 0xb5) || (c == 0xc3 && (next == 0x9f || next == 0xbf))) return false;
    upper[i] = static_cast<char>(c);
    // é is C3 A9 and becomes C3 89; B7 is ÷, which has no capital.
    upper[i + 1] = static_cast<char>(c == 0xc3 && next >= 0xa0 && next != 0xb7 ? next - 0x20 : next);
    ++i;
  }
  return true;
}

}  // namespace

std::string upper_case(std::string_view text) {
  // ICU takes over for the rest, where the length may change: ß becomes SS.
  if (std::string fast; latin1_upper(text, fast)) return fast;
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

void hint(gui::Ui& ui, std::string_view text) {
  gui::label(ui, text, gui::TextStyle{gui::Family::Mono, 10.5f, kHint}, true);
}

void hint_string(gui::Ui& ui, const std::string& text) { hint(ui, text); }

void section_title(gui::Ui& ui, std::string_view text, const std::optional<RichText>& suffix) {
  const std::string upper = upper_case(text);
  const float h = ui.style().interact_size.y;
  const gui::Rect row = ui.allocate({ui.available().x, h});
  gui::Painter p = ui.painter();
  // The title may run up to here: with a row 300 wide and a suffix of 60 it is limited to 240.
  float right = row.x1;
  if (suffix && !suffix->text.empty()) {
    const gui::Vec2 s = ui.text_size(suffix->style, suffix->text);
    right = row.x1 - s.x;
    p.text({right, row.cy() - s.y * 0.5f}, suffix->text, suffix->style);
  }
  gui::TextRun run{gui::TextStyle{gui::Family::Mono, 10.5f, kHint}, 1.4f, std::fmax(right - row.x0, 1.0f), true};
  p.text({row.x0, row.y1}, upper, run);
  ui.space(4.0f);
}

void semi_label(gui::Ui& ui, std::string_view text) {
  ui.space(10.0f);
  gui::label(ui, text, gui::TextStyle{gui::Family::Semi, 13.0f, kText});
  ui.space(2.0f);
}

void column_header(gui::Ui& ui, std::string_view icon, std::string_view title) {
  gui::label(ui, icon, gui::TextStyle{gui::Family::Ui, 16.0f, kText});
  gui::label(ui, title, gui::TextStyle{gui::Family::Semi, 14.5f, kText});
  ui.space(6.0f);
}

gui::Rect progress_pill(gui::Ui& ui, std::string_view text, gui::Colour colour) {
  const gui::TextStyle st{gui::Family::Ui, 12.5f, colour};
  // Without text the pill is 34 wide and holds the dot alone; a text 80 wide gives 114, with 11
  // left after it.
  const gui::Vec2 ts = text.empty() ? gui::Vec2{} : ui.text_size(st, text);
  const gui::Rect r = ui.allocate({ts.x + 34.0f, 26.0f});
  ui.interact(r, ui.id("progress_pill").with(static_cast<std::uint64_t>(r.x0 * 16.0f), static_cast<std::uint64_t>(r.y0 * 16.0f)),
              gui::Sense::Hover);
  gui::Painter p = ui.painter();
  p.rect_filled(r, colour.scaled(0.12f), gui::Rounding::all(13.0f));
  p.rect_stroke(r, gui::Stroke{1.0f, colour.scaled(0.6f)}, gui::Rounding::all(13.0f), true);
  p.circle_filled({r.x0 + 13.0f, r.cy()}, 4.0f, colour);
  if (!text.empty()) p.text({r.x0 + 23.0f, r.cy() - ts.y * 0.5f}, text, st);
  return r;
}

gui::Rect framed(gui::Ui& ui, gui::Id id, Margins m, gui::Colour fill, gui::Stroke stroke, float radius,
                 const std::function<void()>& body) {
  // The first frame under an id knows the margins alone, so its background is that low until the
  // body has been measured.
  float& height = ui.memory().get_or_insert_temp(id.with("ui::framed"), m.top + m.bottom);
  const gui::Vec2 at = ui.cursor();
  const float width = std::fmax(ui.available().x, m.left + m.right);
  gui::Painter p = ui.painter();
  const gui::Rect under{at.x, at.y, at.x + width, at.y + height};
  p.rect_filled(under, fill, gui::Rounding::all(radius));
  p.rect_stroke(under, stroke, gui::Rounding::all(radius), true);
  ui.set_cursor({at.x + m.left, at.y + m.top});
  const gui::Rect content = ui.scope(body, std::nullopt, width - m.left - m.right);
  // With the top at 100, a body ending at 160 and a bottom margin of 8 give 68. The background
  // painted above follows a changed body one frame later.
  height = std::fmax(content.y1 - at.y + m.bottom, m.top + m.bottom);
  ui.set_cursor({at.x, at.y});
  const gui::Rect r = ui.allocate({width, height});
  return r;
}

gui::Rect framed_in_view(gui::Ui& ui, gui::Id id, Margins m, gui::Colour fill, gui::Stroke stroke, float radius,
                         const std::function<void()>& body) {
  if (const float* height = ui.memory().get<float>(id.with("ui::framed"))) {
    const gui::Vec2 at = ui.cursor();
    const float width = std::fmax(ui.available().x, m.left + m.right);
    // A skipped frame keeps its stored height, even if its content has changed, until it comes
    // into view and framed measures it again.
    if (!ui.rect_visible({at.x, at.y, at.x + width, at.y + *height})) return ui.allocate({width, *height});
  }
  return framed(ui, id, m, fill, stroke, radius, body);
}

gui::Id dialog_shown_mark_id() { return gui::Id::of("ui::dialogue_affiche"); }
gui::Id dialog_shown_last_frame_id() { return gui::Id::of("ui::dialogue_affiche_image_precedente"); }
gui::Id focus_last_frame_id() { return gui::Id::of("ui::clavier_pris_image_precedente"); }
gui::Id obs_help_request_id() { return gui::Id::of("ui::demande_aide_obs"); }

void carry_frame_marks(gui::Ui& ui) {
  const bool shown = ui.memory().remove<bool>(dialog_shown_mark_id()).value_or(false);
  // Written even when false, or a true from an earlier dialog would stay.
  ui.memory().insert_temp(dialog_shown_last_frame_id(), shown);
  // The toolkit's judgement at the frame's opening is the previous frame's end.
  ui.memory().insert_temp(focus_last_frame_id(), ui.input().wants_keyboard());
}

bool dialog_escape(gui::Ui& ui) {
  // Set whether or not Escape is pressed, so a dialog has to call this in each frame it is shown.
  ui.memory().insert_temp(dialog_shown_mark_id(), true);
  return ui.input().consume_key(SDLK_ESCAPE, gui::Mods::None, gui::Mods::Shift | gui::Mods::Alt);
}

bool escape_back(gui::Ui& ui) {
  const bool* dialog = ui.memory().get<bool>(dialog_shown_last_frame_id());
  const bool* focus = ui.memory().get<bool>(focus_last_frame_id());
  // A missing flag counts as false. A dialog last shown in frame N still blocks Escape in N + 1
  // and no longer does in N + 2.
  if ((dialog && *dialog) || (focus && *focus)) return false;
  if (ui.wants_keyboard()) return false;
  if (ui.popup_open()) return false;
  // Comes last, so a refusal above leaves the press for others to take.
  return ui.input().consume_key(SDLK_ESCAPE, gui::Mods::None);
}

}  // namespace ui::elements
