/*
 * Lays out the top bar's header and its right-hand group from a read-only view of the screen
 * shown. screen_header only reports a click on the back button, leaving the change of screen to
 * its caller. The learn buttons are the one part here that changes state, through toggle_learn on
 * the MIDI object. right_group places them and adds the Studio's hint when there is room.
 */
#include "ui/mod/top_bar.h"

#include <string>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/elements/look.h"
#include "ui/mod/commands.h"

namespace ui {

namespace el = ui::elements;

namespace commandes {

namespace {

constexpr gui::Colour kKeyboardColour{92, 214, 122};
constexpr gui::Colour kMidiColour{77, 163, 255};
// A message younger than this lights the MIDI button's dot.
constexpr float kActivity = 0.15f;

// Active swaps the colours: dark text on the mode's colour instead of light text on dark. One
// stroke serves rest, hover and press, so the outline tells only whether the mode is on.
gui::Response learn_button(gui::Ui& ui, std::string_view label, bool active, gui::Colour colour) {
  gui::ButtonLook look;
  look.fill = active ? colour : el::kInk;
  const gui::Colour text = active ? el::kInk : el::kText;
  look.text = gui::TextStyle{gui::Family::Ui, 12.0f, text};
  look.text_colour = text;
  const gui::Stroke stroke{1.0f, active ? colour : el::kOutline};
  look.stroke = look.hovered_stroke = look.pressed_stroke = stroke;
  look.rounding = 12.0f;
  return gui::button(ui, label, look);
}

}  // namespace

void learn_buttons(gui::Ui& ui, midi::Midi& midi) {
  const gui::Response keys = learn_button(ui, i18n::tr("Clavier"), midi.learn == midi::Learn::Keyboard, kKeyboardColour);
  ui.hover_text(i18n::tr("Associer des touches du clavier aux réglages et aux commandes (Ctrl+K)"));
  if (keys.clicked) toggle_learn(midi, midi::Learn::Keyboard);
  const gui::Response m = learn_button(ui, "MIDI", midi.learn == midi::Learn::Midi, kMidiColour);
  ui.hover_text(i18n::tr("Associer un contrôleur MIDI aux réglages et aux commandes (Ctrl+M)"));
  if (m.clicked) toggle_learn(midi, midi::Learn::Midi);
  // Painted after the button so that it lies on top, centred 3 points inside its top-right corner.
  if (midi.since_message < kActivity)
    ui.painter().circle_filled({m.rect.x1 - 3.0f, m.rect.y0 + 3.0f}, 3.5f, kMidiColour);
}

}  // namespace commandes

namespace {

const gui::TextStyle kCaption{gui::Family::Ui, 10.5f, el::kHint};
const gui::TextStyle kName{gui::Family::Ui, 13.0f, el::kAccent};

bool back_button(gui::Ui& ui, std::string_view label) {
  gui::ButtonLook look;
  look.text = gui::TextStyle{gui::Family::Ui, 12.5f, el::kText};
  look.exact_size = gui::Vec2{150.0f, 30.0f};
  const std::string text = std::string("←  ") + std::string(label);
  return gui::button(ui, text, look).clicked;
}

// Gives an empty name both when nothing is selected and when the id is no longer in the list, so
// the header still draws.
template <class List>
std::string name_of(const List& list, const std::optional<std::string>& id) {
  if (!id) return {};
  for (const auto& item : list)
    if (item.id == *id) return item.name;
  return {};
}

}  // namespace

// The order of the tests matters: both workshops also count as the Studio side, so the plain
// Studio comes last. With both workshops open, the styles one is shown.
bool screen_header(gui::Ui& ui, const TopBarScreen& s) {
  bool back = false;
  if (s.styles_workshop_open()) {
    back = back_button(ui, s.state.return_to_scene ? i18n::tr("Retour à la scène") : i18n::tr("Retour au live"));
    ui.space(14.0f);
    gui::label(ui, i18n::tr("ATELIER DES STYLES"), kCaption);
    ui.space(6.0f);
    gui::label(ui, name_of(s.project.styles, s.state.styles_workshop), kName);
  } else if (s.dressing_workshop_open()) {
    back = back_button(ui, i18n::tr("Retour au live"));
    ui.space(14.0f);
    gui::label(ui, i18n::tr("ATELIER DES HABILLAGES"), kCaption);
    ui.space(6.0f);
    gui::label(ui, name_of(s.project.habillages, s.dressing), kName);
  } else if (s.studio_side()) {
    back = back_button(ui, i18n::tr("Retour au live"));
    ui.space(14.0f);
    gui::label(ui, s.edit.name, kName);
    ui.space(10.0f);
    // A source opened alone keeps its settings nowhere: say so.
    if (!s.edit.scene_id)
      el::hint_string(ui, std::string("· ").append(i18n::tr("source ouverte seule, réglages non enregistrés")));
  }
  return back;
}

// The key's prefix picks the hint: "video:" gets the timeline's keys, "proc:" gets none, and any
// other key gets the object and orbit gestures.
std::string_view studio_hint(std::string_view source) {
  if (source.starts_with("video:"))
    return i18n::tr(
        "Espace : lecture / pause · timeline : Ctrl+clic : boucle ici · molette ou clic droit glissé : défiler · "
        "Ctrl+molette ou + / − : zoom · Échap : retour");
  if (source.starts_with("proc:")) return {};
  return i18n::tr(
      "clic : choisir un objet · glisser : tourner · clic droit : déplacer · molette : zoom · P : pause · Échap : "
      "retour");
}

// Items run from the right edge inwards, so the learn buttons come first and the hint ends up to
// their left.
void right_group(gui::Ui& ui, const TopBarScreen& s, midi::Midi* midi) {
  ui.row(0.0f, true, [&] {
    if (!s.studio_side()) {
      ui.space(8.0f);
      if (midi) commandes::learn_buttons(ui, *midi);
      return;
    }
    // A video source in the Studio goes without the learn buttons. A workshop keeps them whatever
    // source the edit holds, because it is ruled out first.
    const bool video_studio = !s.workshop_open() && s.edit.source.starts_with("video:");
    if (midi && !video_studio) commandes::learn_buttons(ui, *midi);
    if (s.workshop_open()) return;
    ui.space(14.0f);
    const std::string text(studio_hint(s.edit.source));
    if (text.empty()) return;
    // One line or nothing: a narrow window keeps the header and the buttons.
    const float width = ui.text_size(gui::TextStyle{gui::Family::Mono, 10.5f, el::kHint}, text).x;
    // The 8 points are a margin: a hint 400 wide shows only when more than 408 are available.
    if (width < ui.available().x - 8.0f) el::hint_string(ui, text);
  });
}

}  // namespace ui
