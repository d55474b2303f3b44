/*
 * Draws the settings of the selected effect and its reactions to sound, editing the project in
 * place. settings_column finds the open style, brings the selection back into range, then draws
 * one section for the parameters and one for the reactions. Both sections raise a shared changed
 * flag, which marks the project as modified at the end. A reaction ties a sound source, stored as
 * a word or as a numbered spectrum band, to one parameter of the effect, and unusable stored
 * values are replaced for display without being written back.
 */
#include "ui/styles/reactions.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/apprentissage/rules.h"
#include "ui/apprentissage/widgets.h"
#include "ui/elements/lists.h"
#include "ui/elements/look.h"
#include "ui/elements/vignettes.h"
#include "ui/habillage/param_controls.h"
#include "ui/styles/chain.h"

namespace ui::styles {

namespace el = ui::elements;
namespace ap = ui::apprentissage;
namespace hb = ui::habillage;

namespace {

// Values stored in a reaction's source. The labels below are matched by index, so both arrays must
// keep the same order and length.
constexpr std::string_view kWords[] = {"bass", "mid", "high", "beat", "level"};
constexpr std::string_view kWordLabels[] = {"Basses", "Médiums", "Aigus", "Beat", "Niveau global"};
constexpr gui::Colour kBar{38, 38, 42};

bool is_spec(std::string_view s) { return s.rfind("spec:", 0) == 0; }

const effects::ParamDef* find_param(std::span<const effects::ParamDef> params, std::string_view name) {
  for (const auto& p : params)
    if (p.name == name) return &p;
  return nullptr;
}

// A drop-down list of at most 320 points, its face a button showing `face`.
void drop_down(gui::Ui& ui, gui::Id id, const std::string& face, float width, const gui::TextStyle& text,
               const std::function<void()>& body) {
  gui::ButtonLook look;
  look.text = text;
  look.text_colour = text.colour;
  look.exact_size = gui::Vec2{width, 22.0f};
  const gui::Response r = gui::button(ui, face, look, id);
  // The list has an id derived from the button's, so the two keep separate states. Nothing here
  // closes the list: the body does that when a choice is made.
  if (r.clicked) gui::open_popup(ui, id.with("liste"));
  gui::popup_below(ui, id.with("liste"), r.rect, std::fmin(width, 320.0f), body);
}

// A section: margins 16 / 14 / 16, its title, the body, then the line under it.
void section(gui::Ui& ui, std::string_view title, const std::function<void()>& body) {
  const float left = ui.cursor().x, width = std::fmax(ui.available().x, 1.0f);
  ui.space(14.0f);
  const gui::Vec2 c = ui.cursor();
  // The height is unknown before the body is drawn, so the child gets 4000 points to work in and
  // records where its cursor ended. The title is part of both ids, so sections shown together need
  // different titles.
  ui.child(gui::Id::of("section_reglages", title), {c.x + 16.0f, c.y, c.x + width - 16.0f, c.y + 4000.0f}, [&] {
    el::section_title(ui, title);
    body();
    ui.memory().insert_temp(gui::Id::of("section_reglages_bas", title), ui.cursor().y);
  });
  const float* bottom = ui.memory().get<float>(gui::Id::of("section_reglages_bas", title));
  const float h = bottom ? std::fmax(*bottom - c.y, 0.0f) : 0.0f;
  // Takes the measured height in the parent, plus 16 points of margin, so the next section starts
  // below. If the child starts at 100 and ends at 260, that is 160 + 16 = 176.
  ui.allocate({width, h + 16.0f});
  const float y = ui.cursor().y;
  ui.painter().line({left, y}, {left + width, y}, gui::Stroke{1.0f, kBar});
}

}  // namespace

std::string reaction_source_label(std::string_view src) {
  for (std::size_t i = 0; i < std::size(kWords); ++i)
    if (src == kWords[i]) return std::string(i18n::tr(kWordLabels[i]));
  // Any source that is not one of the words gets this label, whatever its band.
  return std::string(i18n::tr("Spectre"));
}

float spectrum_band(std::string_view src) {
  if (!is_spec(src)) return 8.0f;
  const std::string_view t = src.substr(5);
  int v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The text after the prefix must be a number to its very end. So "spec:12" gives 12, "spec:80"
  // is held to 63, and "spec:", "spec:4x" or a plain word fall back to band 8.
  if (ec != std::errc() || p != t.data() + t.size() || t.empty()) return 8.0f;
  return static_cast<float>(std::clamp(v, 0, 63));
}

// Full extent of the parameter, used as the limit of the amount slider in both directions. A
// parameter from -1 to 1 gives 2, so the amount runs from -2 to 2; an unknown name gives 1.
float amount_range(std::span<const effects::ParamDef> params, std::string_view param) {
  const effects::ParamDef* p = find_param(params, param);
  return p ? p->max - p->min : 1.0f;
}

// Keeps NaN and infinity away from the sliders. Finite values pass unchanged, even outside the
// slider's range.
float shown_value(float v, float lo) { return std::isfinite(v) ? v : lo; }

// The width over the height of the effect's picture once its preview is
// ready (1 without one, or while it loads).
float picture_aspect(gui::Ui& ui, const project::EffectDef& effect) {
  if (!effect.image || effect.image->empty()) return 1.0f;
  const auto tex = ui::image_vignette(ui.memory(), ui.textures(), *effect.image);
  // The height test also prevents a division by zero below.
  if (!tex || !*tex || tex->height == 0) return 1.0f;
  return static_cast<float>(tex->width) / static_cast<float>(tex->height);
}

void source_choices(gui::Ui& ui, std::string& src, bool& changed) {
  for (std::size_t i = 0; i < std::size(kWords); ++i)
    if (el::list_row(ui, i18n::tr(kWordLabels[i]), src == kWords[i]).clicked) {
      src = std::string(kWords[i]);
      changed = true;
      gui::close_current_popup(ui);
    }
  if (el::list_row(ui, i18n::tr("Bande du spectre"), is_spec(src)).clicked) {
    // Choosing the spectrum again keeps the current band instead of resetting it to 8, and does
    // not count as a change.
    if (!is_spec(src)) {
      src = "spec:8";
      changed = true;
    }
    gui::close_current_popup(ui);
  }
}

void param_choices(gui::Ui& ui, std::string& param, std::span<const effects::ParamDef> params, bool& changed) {
  for (const effects::ParamDef& p : params) {
    // Colour parameters are left out, as a reaction's amount is a single number.
    if (p.colour) continue;
    if (el::list_row(ui, i18n::tr(p.label), param == p.name).clicked) {
      param = std::string(p.name);
      changed = true;
      gui::close_current_popup(ui);
    }
  }
}

// Edits the source and parameter directly but only flags a removal, because the caller is still
// looping over the reactions.
void reaction_row(gui::Ui& ui, std::string& src, std::string& param, std::span<const effects::ParamDef> params,
                  std::size_t i, bool& changed, bool& remove) {
  const float spacing = ui.style().item_spacing.x;
  ui.style().item_spacing.x = 6.0f;
  ui.row(24.0f, false, [&] {
    drop_down(ui, gui::Id::of("reaction_source", i), reaction_source_label(src), 92.0f,
              gui::TextStyle{gui::Family::Ui, 11.0f, el::kAccent}, [&] { source_choices(ui, src, changed); });
    gui::label(ui, "\u2192", gui::TextStyle{gui::Family::Ui, 12.0f, el::kHint});
    // Filled from the right: the cross is placed first and the parameter list then takes the width
    // that remains, 40 points at least.
    ui.row(24.0f, true, [&] {
      gui::ButtonLook x;
      x.text = gui::TextStyle{gui::Family::Ui, 13.0f, el::kText};
      if (gui::button(ui, "\u00d7", x, gui::Id::of("reaction_retirer", i)).clicked) remove = true;
      ui.hover_text(i18n::tr("Retirer cette réaction"));
      const effects::ParamDef* p = find_param(params, param);
      // A stored name the effect does not have shows as a question mark, and the list still lets
      // the user pick a valid one.
      const std::string face = p ? std::string(i18n::tr(p->label)) : std::string("?");
      drop_down(ui, gui::Id::of("reaction_param", i), face, std::fmax(ui.available().x, 40.0f),
                gui::TextStyle{gui::Family::Ui, 12.0f, el::kText}, [&] { param_choices(ui, param, params, changed); });
    });
  });
  ui.style().item_spacing.x = spacing;
}

bool reaction_thresholds(gui::Ui& ui, float& value, bool visibility) {
  const bool changed = ap::learnable_slider(
      ui, visibility ? i18n::tr("Apparaît à partir de") : i18n::tr("Ignorer les sons faibles"), value, {0.0f, 0.95f}, 2);
  ui.hover_text(visibility ? i18n::tr("L'objet est visible quand le son dépasse ce niveau")
                           : i18n::tr("En dessous de ce niveau, rien ne bouge ; au-dessus, la réaction repart de zéro"));
  return changed;
}

bool reaction_editor(gui::Ui& ui, project::EffectDef& effect, std::span<const effects::ParamDef> params,
                     std::optional<std::span<const float>> values, std::string_view prefix) {
  bool changed = false;
  // Held until the loop is over: r refers into the vector, and erasing during the loop would shift
  // the reactions still to be drawn.
  std::optional<std::size_t> remove;
  if (effect.react.empty()) ui.space(4.0f);
  for (std::size_t i = 0; i < effect.react.size(); ++i) {
    project::FxReact& r = effect.react[i];
    // Every reaction shows sliders with the same labels, so the index keeps their ids apart. The
    // matching pop_id must be reached on each pass, so the loop body cannot leave early.
    ui.push_id(gui::Id::of("reaction", i));
    bool rm = false;
    reaction_row(ui, r.src, r.param, params, i, changed, rm);
    if (rm) remove = i;
    if (is_spec(r.src)) {
      float band = spectrum_band(r.src);
      gui::label(ui, i18n::tr("Bande (0 grave → 63 aigu)"), gui::TextStyle{gui::Family::Ui, 12.0f, el::kText});
      if (gui::slider(ui, gui::Id::of("reaction_bande", i), band, 0.0f, 63.0f, gui::SliderLook{std::fmax(ui.available().x, 40.0f)}).changed) {
        // The slider moves continuously but bands are whole, so 12.6 is stored as "spec:13". The
        // source is rewritten only when the slider moves.
        const long b = std::clamp(std::lround(band), 0L, 255L);
        r.src = fmt::format("spec:{}", b);
        changed = true;
      }
    }
    // Levels are matched to reactions by index. A reaction with no level yet, such as one just
    // added, shows an empty bar.
    const float v = values && i < values->size() ? (*values)[i] : 0.0f;
    const gui::Rect bar = ui.allocate({std::fmax(ui.available().x, 1.0f), 3.0f});
    {
      gui::Painter p = ui.painter();
      p.rect_filled(bar, kBar, gui::Rounding::all(2.0f));
      // Scaled so that a level of 0.5 fills 40% of the bar and 1.25 fills it; higher levels stay
      // full and non-finite ones leave it empty.
      const float f = std::isfinite(v) ? std::fmin(1.0f, std::fmax(0.0f, 0.8f * v)) : 0.0f;
      if (f > 0.0f) p.rect_filled({bar.x0, bar.y0, bar.x0 + bar.width() * f, bar.y1}, el::kAccent, gui::Rounding::all(2.0f));
    }
    // Computed after the row is drawn, so a parameter chosen in this frame already gives its own
    // range.
    const float w = amount_range(params, r.param);
    // Each path describes the slider drawn right after it, so the call and its slider must stay
    // together.
    ap::set_current(fmt::format("{}/react/{}/quantite", prefix, i));
    // The slider works on a copy that is stored only if the user moves it. Merely showing a
    // non-finite amount therefore leaves the project as it was.
    float amt = shown_value(r.amt, -w);
    if (ap::learnable_slider(ui, i18n::tr("Quantité"), amt, {-w, w}, 2)) r.amt = amt, changed = true;
    ap::set_current(fmt::format("{}/react/{}/lissage", prefix, i));
    float smooth = shown_value(r.smooth, 0.0f);
    if (ap::learnable_slider(ui, i18n::tr("Lissage"), smooth, {0.0f, 0.95f}, 2)) r.smooth = smooth, changed = true;
    ap::set_current(fmt::format("{}/react/{}/seuil", prefix, i));
    float floor = shown_value(r.floor, 0.0f);
    if (reaction_thresholds(ui, floor, false)) r.floor = floor, changed = true;
    ui.pop_id();
  }
  if (remove && *remove < effect.react.size()) {
    effect.react.erase(effect.react.begin() + static_cast<std::ptrdiff_t>(*remove));
    changed = true;
  }
  if (!effect.react.empty()) ui.space(4.0f);
  // An effect without parameters has nothing to drive, and the test also protects the front() call
  // below.
  if (gui::button(ui, fmt::format("+ {}", i18n::tr("Réaction au son"))).clicked && !params.empty()) {
    const effects::ParamDef& p = params.front();
    // The starting amount is three tenths of the parameter's extent, so it suits any scale: a
    // range of 0 to 10 gives 3.
    effect.react.push_back(project::FxReact{"bass", std::string(p.name), 0.3f * (p.max - p.min), 0.4f, 0.0f});
    changed = true;
  }
  return changed;
}

void effect_settings(gui::Ui& ui, project::EffectDef& effect, bool ignored, std::string_view style_path,
                     const effects::EffectKind& kind, bool& changed) {
  section(ui, i18n::tr(kind.label), [&] {
    // At most one hint is shown, and being switched off comes first. The heavy limit only matters
    // for an effect that is on.
    if (!effect.enabled) {
      el::hint(ui, i18n::tr("Effet coupé : allumez son interrupteur sur sa carte pour le voir."));
      ui.space(4.0f);
    } else if (ignored) {
      el::hint(ui, heavy_limit_text());
      ui.space(4.0f);
    }
    const std::string prefix = fmt::format("{}/fx/{}", style_path, effect.id.value_or(""));
    if (hb::quick_placement(ui, effect, kind.params, picture_aspect(ui, effect), std::nullopt, prefix)) changed = true;
  });
}

void reaction_section(gui::Ui& ui, project::EffectDef& effect, std::size_t position, std::string_view style_path,
                      const effects::EffectKind& kind, const effects::FxRuntime* runtime, bool& changed) {
  section(ui, i18n::tr("Réaction au son"), [&] {
    if (effect.react.empty()) {
      el::hint(ui, i18n::tr("Faites varier un réglage de l'effet avec la musique."));
      ui.space(4.0f);
    }
    // Borrowed from the runtime for this call only. With no runtime, no id or no entry for the
    // effect it stays empty, and the bars are drawn at zero.
    std::optional<std::span<const float>> values;
    if (runtime && effect.id)
      if (auto it = runtime->edit_state.effects.find(*effect.id); it != runtime->edit_state.effects.end())
        values = std::span<const float>(it->second.smoothing);
    // An effect without an id is named by its position instead, for example "style/a/fx/#2", so
    // the paths of two such effects in one style differ.
    const std::string prefix = effect.id ? fmt::format("{}/fx/{}", style_path, *effect.id)
                                         : fmt::format("{}/fx/#{}", style_path, position);
    if (reaction_editor(ui, effect, kind.params, values, prefix)) changed = true;
  });
}

void settings_column(gui::Ui& ui, project::Project& project, UiState& state, const effects::FxRuntime* runtime) {
  project::StyleDef* style = nullptr;
  if (state.styles_workshop)
    for (auto& s : project.styles)
      if (s.id == *state.styles_workshop) style = &s;
  if (!style) {
    section(ui, i18n::tr("Réglages"), [&] { el::hint(ui, i18n::tr("Choisissez un style à gauche, ou créez-en un.")); });
    return;
  }
  // The selection may be unset or may date from a longer chain, so it is corrected before being
  // dereferenced below. Selection 4 in a style of 3 effects becomes 0; an empty style gets none.
  if (!state.selected_effect || *state.selected_effect >= style->effects.size())
    state.selected_effect = style->effects.empty() ? std::nullopt : std::optional<std::size_t>(0);
  if (style->effects.empty()) {
    section(ui, i18n::tr("Réglages"), [&] { el::hint(ui, i18n::tr("Ajoutez un effet depuis la bibliothèque, en bas.")); });
    return;
  }
  const std::size_t pos = *state.selected_effect;
  // The whole chain is examined, since this effect is ignored only because of the heavy ones
  // before it.
  const bool ignored = ignored_effects(style->effects)[pos];
  project::EffectDef& fx = style->effects[pos];
  const effects::EffectKind* kind = effects::find_effect(fx.kind);
  // An effect of an unknown kind has no parameter list to draw from, so the column stays blank.
  if (!kind) return;
  const std::string style_path = fmt::format("style/{}", style->id);
  bool changed = false;
  effect_settings(ui, fx, ignored, style_path, *kind, changed);
  reaction_section(ui, fx, pos, style_path, *kind, runtime, changed);
  // The flag is only ever raised here, so changes made elsewhere are not forgotten.
  if (changed) project.modified = true;
}

}  // namespace ui::styles
