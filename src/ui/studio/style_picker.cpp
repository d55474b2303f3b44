/*
 * Lets the user give a scene a style by stepping through a list or searching it in a pop-up.
 * style_choices builds the sorted list, and the other functions exchange indices into it; index 0
 * is always "no style". While drawing, a choice is only noted in `chosen`; style_picker applies it
 * to the scene afterwards. The search text and the strip's measured width are kept in the
 * interface memory between frames. The edit buttons only leave requests in UiState.
 */
#include "ui/studio/style_picker.h"

#include <algorithm>
#include <cmath>

#include "gui/icons.h"
#include "gui/input.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "ui/elements/lists.h"
#include "ui/elements/look.h"
#include "ui/elements/search_key.h"
#include "ui/studio/section.h"

namespace ui::studio {

namespace {

namespace el = ui::elements;

constexpr std::uint32_t kEditGlyph = 0xE1F9;

const gui::Id kSearchId = gui::Id::of("studio::style_recherche");
const gui::Id kStripWidthId = gui::Id::of("studio::bandeau_style_largeur");
const gui::Id kComboId = gui::Id::of("studio::style_nom");

gui::ButtonLook button_look() {
  gui::ButtonLook look;
  look.text = {gui::Family::Ui, 12.5f, el::kText};
  look.min_size = {26.0f, 26.0f};
  return look;
}

}  // namespace

std::vector<StyleChoice> style_choices(const std::vector<project::StyleDef>& styles) {
  std::vector<std::pair<std::string, StyleChoice>> keyed;
  keyed.reserve(styles.size());
  // The key is computed once per style, not in each comparison, and the stable sort keeps styles
  // with equal keys in project order.
  for (const project::StyleDef& s : styles) keyed.push_back({el::search_key(s.name), StyleChoice{s.id, s.name}});
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<StyleChoice> out;
  out.reserve(keyed.size() + 1);
  // This entry makes the list never empty, which style_picker relies on for choices[current] and
  // style_search for choices.front().
  out.push_back(StyleChoice{std::nullopt, std::string(i18n::tr("Aucun"))});
  for (auto& [key, c] : keyed) out.push_back(std::move(c));
  return out;
}

// An id that is not in the list gives 0 as well, so the scene is shown as "Aucun" while its stored
// id stays untouched.
std::size_t choice_index(const std::vector<StyleChoice>& choices, const std::optional<std::string>& id) {
  if (!id) return 0;
  for (std::size_t i = 1; i < choices.size(); ++i)
    if (choices[i].id == id) return i;
  return 0;
}

bool step_button(gui::Ui& ui, std::size_t count, std::string_view glyph, std::string_view hover) {
  gui::ButtonLook look = button_look();
  look.exact_size = gui::Vec2{26.0f, 26.0f};  // the name box leaves 34 points for the "›"
  look.enabled = count >= 2;
  const bool clicked = gui::button(ui, glyph, look, ui.id(hover).with("studio::fleche")).clicked;
  ui.hover_text(hover);
  return clicked && count >= 2;
}

void style_search(gui::Ui& ui, std::string& search, const std::vector<StyleChoice>& choices, std::size_t current,
                  std::optional<std::size_t>& chosen) {
  gui::TextFieldOptions o;
  o.hint = std::string(i18n::tr("Chercher un style…"));
  o.margin_min = {8.0f, 5.0f};
  o.margin_max = {8.0f, 5.0f};
  o.keep_focus = search.empty();  // typing starts at once when the pop-up opens
  o.enter_returns = true;
  const gui::Response field = gui::text_field(ui, kSearchId.with("champ"), search, o);
  const std::string key = el::search_key(search);
  std::vector<std::size_t> matches;
  // Starts at 1: "Aucun" is offered only while nothing is typed. Matches hold indices into the
  // full list, so they can go to `chosen` directly.
  for (std::size_t i = 1; i < choices.size(); ++i)
    if (key.empty() || el::search_key(choices[i].name).find(key) != std::string::npos) matches.push_back(i);
  // Enter while typing: the field gives up the keyboard in that frame.
  const bool enter = field.clicked || ui.input().key_pressed(SDLK_RETURN) || ui.input().key_pressed(SDLK_KP_ENTER);
  // Enter takes the first match in sorted order; with nothing typed that is the first style, not
  // "Aucun".
  if (enter && !matches.empty()) {
    chosen = matches.front();
    gui::close_current_popup(ui);
    return;
  }
  if (!search.empty() && matches.empty()) {
    el::hint(ui, i18n::tr("Aucun style ne correspond."));
    return;
  }
  if (search.empty() && el::list_row(ui, choices.front().name, current == 0).clicked) chosen = 0;
  for (std::size_t i : matches) {
    ui.push_id(gui::Id::of("style", i));
    if (el::list_row(ui, choices[i].name, i == current).clicked) chosen = i;
    ui.pop_id();
  }
  if (chosen) gui::close_current_popup(ui);
}

void style_stepper(gui::Ui& ui, std::string_view current_name, const std::vector<StyleChoice>& choices,
                   std::size_t current, bool one_row, std::optional<std::size_t>& chosen) {
  const std::size_t n = std::max<std::size_t>(choices.size(), 1);
  // Adding n - 1 steps back without going below zero in an unsigned type: with 5 entries, 0 goes
  // to 4. n is at least 1, so the modulo never divides by zero.
  if (step_button(ui, choices.size(), "\u2039", i18n::tr("Style précédent"))) chosen = (current + n - 1) % n;
  std::string* stored = ui.memory().get<std::string>(kSearchId);
  std::string search = stored ? *stored : std::string();
  gui::DropDownLook look;
  // With 300 points free the box takes 266. In one row the width is fixed, so the width
  // style_column measures does not depend on the room it gave.
  look.width = one_row ? 240.0f : std::fmax(ui.available().x - 34.0f, 80.0f);
  look.height = 26.0f;
  look.text = {gui::Family::Ui, 12.5f, el::kText};
  look.max_height = 320.0f;
  bool open = false;
  gui::drop_down(ui, kComboId, current_name, look, [&] {
    open = true;
    style_search(ui, search, choices, current, chosen);
  });
  // The text survives only while the pop-up stays open without a choice; otherwise the next
  // opening starts with an empty search.
  ui.memory().insert_temp(kSearchId, open && !chosen ? search : std::string());
  if (step_button(ui, choices.size(), "\u203a", i18n::tr("Style suivant"))) chosen = (current + 1) % n;
}

void style_edit_buttons(gui::Ui& ui, UiState& state, const StyleChoice& current, const project::Project& project,
                        const std::string& scene_id) {
  const std::string edit = gui::icon_text(kEditGlyph) + "  " + std::string(i18n::tr("Modifier"));
  if (gui::button(ui, edit, button_look()).clicked) state.styles_workshop_request = current.id.value_or(std::string());
  ui.hover_text(i18n::tr("Modifier ce style dans l'atelier des styles"));
  if (gui::button(ui, "+ " + std::string(i18n::tr("Nouveau")), button_look()).clicked) {
    const project::SceneDef* scene = project::find_scene(project.scenes, scene_id);
    const std::string name = scene ? scene->name : std::string();
    // No style is created here: the prompt carries the scene id and a proposed name, in French
    // "Effet scène Intro" for a scene called "Intro".
    state.name_prompt = NamePrompt{prompt::NewSceneStyle{scene_id}, i18n::tr_args("Effet scène {scene}", {{"scene", name}})};
  }
  ui.hover_text(i18n::tr("Nouveau style, appliqué à cette scène et ouvert dans l'atelier"));
}

void style_picker(gui::Ui& ui, project::Project& project, UiState& state, const std::string& scene_id, bool one_row) {
  project::SceneDef* scene = project::find_scene(project.scenes, scene_id);
  const std::vector<StyleChoice> choices = style_choices(project.styles);
  const std::size_t current = scene ? choice_index(choices, scene->style) : 0;
  const std::string name = choices[current].name;
  std::optional<std::size_t> chosen;
  // The row's items 4 points apart.
  ui.with_spacing({4.0f, ui.style().item_spacing.y}, [&] {
    ui.row(26.0f, false, [&] {
      style_stepper(ui, name, choices, current, one_row, chosen);
      if (one_row) {
        ui.space(6.0f);
        style_edit_buttons(ui, state, choices[current], project, scene_id);
      }
    });
  });
  if (!one_row) {
    ui.space(4.0f);
    ui.row(26.0f, false, [&] { style_edit_buttons(ui, state, choices[current], project, scene_id); });
  }
  // Applied after drawing, so the whole frame uses one list and one index. Entry 0 has no id, so
  // choosing it clears the scene's style.
  if (chosen && scene && *chosen < choices.size()) {
    scene->style = choices[*chosen].id;
    state.selected_effect.reset();
    project.modified = true;
  }
}

void style_column(gui::Ui& ui, project::Project& project, UiState& state, const std::optional<std::string>& scene_id) {
  if (!scene_id) return;
  const float* stored = ui.memory().get<float>(kStripWidthId);
  const float width = stored && std::isfinite(*stored) ? *stored : 480.0f;
  const gui::Vec2 at = ui.cursor();
  const gui::Vec2 room = ui.available();
  // Centres the strip: 1000 points of room and a width of 480 leave 260 on the left. A strip wider
  // than the room starts at the left edge.
  const float x0 = at.x + std::fmax((room.x - width) * 0.5f, 0.0f);
  float used = width;
  ui.child(gui::Id::of("studio::bandeau_style"), {x0, at.y, x0 + width, at.y + std::fmax(room.y, 26.0f)}, [&] {
    const float left = ui.cursor().x;
    ui.row(std::fmax(room.y, 26.0f), false, [&] {
      inline_title(ui, i18n::tr("Style"), 26.0f);
      ui.space(10.0f);
      style_picker(ui, project, state, *scene_id, true);
      used = ui.last_rect().x1 - left;
    });
  });
  // Differences up to half a point are ignored, so rounding does not rewrite the stored width. A
  // new width takes effect in the next frame.
  if (std::fabs(used - width) > 0.5f && std::isfinite(used)) ui.memory().insert_temp(kStripWidthId, std::fmax(used, 1.0f));
}

}  // namespace ui::studio
