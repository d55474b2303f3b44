#include "ui/mod/style.h"

#include "i18n/i18n.h"
#include "ui/elements/look.h"

namespace ui {

namespace {

namespace el = ui::elements;

constexpr gui::Colour kHintGrey{133, 131, 140};
constexpr gui::Colour kBorder{52, 52, 58};
constexpr gui::Colour kBarStroke{38, 38, 42};
constexpr gui::Colour kFill{18, 18, 20};
constexpr float kRadius = 6.0f;

gui::StateLook look(gui::Stroke bg, gui::Colour fill, gui::Colour weak) {
  return gui::StateLook{bg, {1.0f, el::kText}, fill, weak, kRadius, 0.0f};
}

}  // namespace

void setup_style(gui::Style& s) {
  s.text.heading = {gui::Family::Semi, 18.0f};
  s.text.body = {gui::Family::Ui, 13.5f};
  s.text.button = {gui::Family::Ui, 13.0f};
  s.text.small = {gui::Family::Ui, 11.0f};
  s.text.monospace = {gui::Family::Mono, 11.5f};

  // Text is the light grey in every state; buttons have no fill at rest; the
  // fill of controls at rest (check boxes, slider rails) is the light grey.
  s.not_interactive = look({1.0f, kBarStroke}, gui::Colour(27, 27, 27), gui::Colour(27, 27, 27));
  s.at_rest = look({1.0f, kBorder}, el::kText, gui::Colour::transparent());
  s.hovered = look({1.0f, kHintGrey}, gui::Colour::white(255), gui::Colour::white(8));
  s.pressed = look({1.0f, el::kText}, gui::Colour::white(255), gui::Colour::white(14));
  s.open = s.pressed;

  s.panel_fill = kFill;
  s.window_fill = kFill;
  s.faint_bg = gui::Colour(23, 23, 26);
  s.extreme_bg = gui::Colour(11, 11, 12);
  s.window_stroke = {1.0f, kBorder};
  s.window_rounding = kRadius;
  s.menu_rounding = kRadius;
  s.window_shadow = gui::Shadow{{10.0f, 20.0f}, 15.0f, gui::Colour(0, 0, 0, 96)};
  // Menus, pop-ups and tooltips share the window's fill and stroke; their
  // shadow is a smaller one, chosen here.
  s.popup_shadow = gui::Shadow{{4.0f, 8.0f}, 8.0f, gui::Colour(0, 0, 0, 96)};

  s.selection_fill = gui::Colour(224, 130, 26);
  s.selection_stroke = {1.0f, gui::Colour::white(255)};
  s.slider_trailing_fill = true;
  s.slider_rail_height = 5.0f;

  s.item_spacing = {8.0f, 8.0f};
  s.button_padding = {10.0f, 5.0f};
  s.interact_size = {40.0f, 22.0f};
}

void dialog_window(gui::Ui& ui, std::string_view title, const std::function<void()>& body) {
  dialogues::dialog_frame(ui, title, dialogues::Raise::Information, body);
}

void modal_window(gui::Ui& ui, std::string_view french_title, dialogues::Raise raise, bool* open,
                  const std::function<void()>& body) {
  dialogues::dialog_frame(ui, i18n::tr(french_title), raise, body, open);
}

}  // namespace ui
