#pragma once
// The one control every numeric parameter of an effect, a dressing layer or
// a procedural scene is edited with, and the quick placement grid an image
// layer gets under its "y". The caller names the control for learn mode
// just before drawing it; the control marks its area under that path.
//
//   namespace hb = ui::habillage;
//   ap::set_current(fmt::format("scene/{}/param/{}", id, spec.key));
//   if (hb::param_control(ui, spec, value)) changed = true;          // web::ParamSpec or effects::ParamDef
//   if (hb::quick_placement(ui, effect, kind.params, aspect, "detourage", prefix)) changed = true;
//
// Which control a definition gets and the numbers behind it are
// controls.h's; these functions only draw and write. A stored value that is
// not finite is shown as the definition's default and written only once the
// user moves the control.
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "effects/table.h"
#include "gui/ui.h"
#include "project/style.h"
#include "web/params.h"

namespace ui::habillage {

// A scene parameter seen as an effect parameter (never a colour).
effects::ParamDef as_param_def(const web::ParamSpec& spec);

// A colour row (label, sRGB button at the right end), a row of choice
// buttons under the label, a switch, or a learnable slider; true when the
// user changed the value this frame.
bool param_control(gui::Ui& ui, const effects::ParamDef& def, float& value);
bool param_control(gui::Ui& ui, const web::ParamSpec& spec, float& value);

// One row: the label (12.5, light) and a 22-point colour button (sRGB, no
// alpha) at the row's right end, with its hover text; true while the user
// picks a new colour.
bool colour_row(gui::Ui& ui, std::string_view label, std::array<std::uint8_t, 3>& rgb, gui::Id id,
                std::string_view hover = {});

// The choice buttons side by side, 6 apart, each `width` by 28 (64 with the
// mirror previews); a click on a choice other than `chosen` writes its index
// into `value` and raises `changed`.
void choice_buttons(gui::Ui& ui, std::span<const std::string_view> choices, bool previews,
                    std::optional<std::size_t> chosen, float width, float& value, bool& changed);

// Every definition but `leave_out` as a parameter control learned under
// "{prefix}/{key}", an entry of `effect.params` written only on a change;
// an "image" effect gets the "Placement rapide" grid after its "y". True
// when anything changed.
bool quick_placement(gui::Ui& ui, project::EffectDef& effect, std::span<const effects::ParamDef> defs, float aspect,
                     std::optional<std::string_view> leave_out, std::string_view prefix);

// One row of the grid at height `y`: three 30 x 18 cells at the x
// positions; a click stores the cell's "x" and "y".
void position_pad(gui::Ui& ui, const std::array<float, 3>& xs, std::map<std::string, float>& params, float y,
                  bool& changed);

}  // namespace ui::habillage
