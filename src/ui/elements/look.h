#pragma once
// The shared look of every panel: the palette and the text widgets.
//
//   namespace el = ui::elements;
//   el::section_title(ui, i18n::tr("Calques"));
//   el::hint(ui, i18n::tr("Glissez une image ici."));
//   el::progress_pill(ui, i18n::tr_args(...), el::kAccent);
//   if (el::escape_back(ui)) close_what_is_shown();
//
// Colours are premultiplied sRGB bytes (gui::Colour). Texts arrive already
// translated: these widgets translate nothing.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/colour.h"
#include "gui/ui.h"

namespace ui::elements {

// --- palette ----------------------------------------------------------------------------
inline constexpr gui::Colour kAccent{255, 154, 31};
inline constexpr gui::Colour kText{233, 231, 226};
inline constexpr gui::Colour kWhite{255, 255, 255};
inline constexpr gui::Colour kHint{133, 131, 140};
inline constexpr gui::Colour kOutline{52, 52, 58};
inline constexpr gui::Colour kInk{11, 11, 12};
inline constexpr gui::Colour kCardPanel{22, 22, 25};
inline constexpr gui::Colour kRed{255, 61, 46};
inline constexpr gui::Colour kWarning{255, 170, 70};
inline constexpr gui::Colour kShade170{0, 0, 0, 170};
inline constexpr gui::Colour kShade190{0, 0, 0, 190};
inline constexpr gui::Colour kShade230{0, 0, 0, 230};
inline constexpr gui::Colour kOrangeTintRow{36, 22, 4, 36};
inline constexpr gui::Colour kOrangeTintCard{20, 12, 2, 20};
inline constexpr gui::Colour kVeil5 = gui::Colour::white(5);
inline constexpr gui::Colour kVeil12 = gui::Colour::white(12);
inline constexpr gui::Colour kVeil14 = gui::Colour::white(14);
inline constexpr gui::Colour kVeil18 = gui::Colour::white(18);

// A colour at f times its opacity: each channel x f + 0.5, limited, truncated.
inline gui::Colour scaled(gui::Colour c, float f) { return c.scaled(f); }

// Upper case with full Unicode rules (ICU's root locale): "é" becomes "É".
std::string upper_case(std::string_view text);

// A text with its own colour, size and family (a title's suffix).
struct RichText {
  std::string text;
  gui::TextStyle style;
};

// --- text widgets --------------------------------------------------------------------
// A hint line: monospace 10.5, hint grey, wrapped to the available width.
void hint(gui::Ui& ui, std::string_view text);
void hint_string(gui::Ui& ui, const std::string& text);
// A block title: upper-cased, monospace 10.5 hint grey with 1.4 points of
// letter spacing, on its line's bottom, in a row of the full width and the
// style's interaction height; the suffix ends flush right. Then 4 points.
void section_title(gui::Ui& ui, std::string_view text, const std::optional<RichText>& suffix = std::nullopt);
// 10 points, the label in semi 13 light text, 2 points.
void semi_label(gui::Ui& ui, std::string_view text);
// A column head inside the caller's row: the icon (proportional 16), the
// title (semi 14.5), 6 points.
void column_header(gui::Ui& ui, std::string_view icon, std::string_view title);
// A status pill: text width + 34 by 26, fill colour x 0.12 rounded 13, inner
// stroke colour x 0.6, a dot of radius 4 centred 13 from the left, the text
// (proportional 12.5 in the colour) from 23. Returns its rectangle.
gui::Rect progress_pill(gui::Ui& ui, std::string_view text, gui::Colour colour);

// --- frames ------------------------------------------------------------------------------
struct Margins {
  float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
};
// A frame of the available width around `body`, drawn at the cursor: its
// fill and outline (inside, rounded) are painted under the body at the
// height the frame had in the last frame under `id` (the body's own height
// from the second frame on). Returns the frame's rectangle.
gui::Rect framed(gui::Ui& ui, gui::Id id, Margins margins, gui::Colour fill, gui::Stroke stroke, float radius,
                 const std::function<void()>& body);
// The same for a long list in a scroll area: a frame whose place (at its
// height of the last frame) lies wholly outside the clip rectangle only
// takes that place, its body not run. The first frame draws every body.
gui::Rect framed_in_view(gui::Ui& ui, gui::Id id, Margins margins, gui::Colour fill, gui::Stroke stroke, float radius,
                         const std::function<void()>& body);

// --- Escape outside dialogs ------------------------------------------------------------
// True when Escape (neither Ctrl, Alt nor Shift) was pressed to go back and
// nothing else claims it: no dialog was shown in the previous frame, no
// widget held the keyboard at the end of the previous frame nor holds it now,
// no pop-up is open. The press is then consumed: the first caller wins.
bool escape_back(gui::Ui& ui);

// Inside a dialog: sets the dialog-shown mark, then takes one Escape press
// of this frame without Ctrl (Shift and Alt do not matter).
bool dialog_escape(gui::Ui& ui);

// The marks, kept in the temporary widget memory: dialog_escape sets the
// dialog-shown mark; at the start of every frame the main window calls
// carry_frame_marks, which takes the mark out into the previous-frame dialog
// flag and records whether a widget held the keyboard at the end of the
// previous frame; escape_back reads those two.
gui::Id dialog_shown_mark_id();
gui::Id dialog_shown_last_frame_id();
gui::Id focus_last_frame_id();
void carry_frame_marks(gui::Ui& ui);

// The live panel's request for the window "Diffuser vers OBS": a temporary
// boolean under this id (only its presence counts), taken by the main
// window at its next drawing.
gui::Id obs_help_request_id();

}  // namespace ui::elements
