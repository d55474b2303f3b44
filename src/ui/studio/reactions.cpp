/*
 * Draws the sound reactions of the selected object and edits them directly in its model::Reactive
 * component. object_reactions resolves the selection, fetches the component through the `reactive`
 * callback and draws one card per reaction. The helpers report through `changed` and `remove`
 * flags that they raise but never lower, so edits from nested widgets add up over the frame.
 * Removing, adding and restoring happen after the cards are drawn, and an object without a
 * component receives its first one through `give`.
 */
#include "ui/studio/reactions.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "model/reactions.h"
#include "project/scene_ops.h"
#include "ui/apprentissage/widgets.h"
#include "ui/elements/buttons.h"
#include "ui/elements/lists.h"
#include "ui/elements/look.h"
#include "ui/studio/render.h"
#include "ui/studio/section.h"
#include "ui/styles/reactions.h"

namespace ui::studio {

namespace {

namespace el = ui::elements;
namespace ap = ui::apprentissage;

constexpr gui::Colour kBar{38, 38, 42};
constexpr gui::Colour kRemove{255, 61, 46};
constexpr gui::Colour kRemoveFill{38, 9, 7, 38};

std::string morph_label(std::string_view name) {
  return i18n::tr_args("Shape key « {nom} »", {{"nom", std::string(name)}});
}

// The "×" of a card: grey, red over a translucent red while hovered.
bool remove_button(gui::Ui& ui, std::size_t i) {
  const gui::Id id = gui::Id::of("studio::reaction_retirer", i);
  const gui::Rect r = ui.allocate({22.0f, 22.0f}, id);
  const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
  gui::Painter p = ui.painter();
  if (resp.hovered) p.rect_filled(r, kRemoveFill, gui::Rounding::all(5.0f));
  const gui::TextStyle style{gui::Family::Ui, 16.0f, resp.hovered ? kRemove : el::kHint};
  const gui::Vec2 s = ui.text_size(style, "\u00d7");
  p.text({r.cx() - s.x * 0.5f, r.cy() - s.y * 0.5f}, "\u00d7", style);
  // The button is painted by hand, so it files its own widget record, including the hover and
  // click state.
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.id = id.value;
    w.kind = "button";
    w.label = "\u00d7";
    w.rect = r;
    w.hovered = resp.hovered;
    w.clicked = resp.clicked;
    ui.record().widget(std::move(w));
  }
  ui.hover_text(i18n::tr("Retirer cette réaction"));
  return resp.clicked;
}

// A slider of a card, bound to no control path.
bool card_slider(gui::Ui& ui, std::string_view label, float& value, float lo, float hi, int decimals) {
  // The slider works on a copy, so merely showing a value does not rewrite the reaction; the copy
  // goes back only when the slider reports a change.
  float v = ui::styles::shown_value(value, lo);
  if (!ap::slider_widget(ui, label, v, {lo, hi}, decimals)) return false;
  value = v;
  return true;
}

void level_bar(gui::Ui& ui, float state) {
  // The floor of 1 keeps the bar's width positive when the row has no room left.
  const gui::Rect bar = ui.allocate({std::fmax(ui.available().x, 1.0f), 3.0f});
  gui::Painter p = ui.painter();
  p.rect_filled(bar, kBar, gui::Rounding::all(2.0f));
  const float f = level_fraction(state);
  // A state of 0.5 gives a fraction of 0.4, so a 200-point bar is filled over 80 points. An empty
  // level draws no rectangle at all.
  if (f > 0.0f) p.rect_filled({bar.x0, bar.y0, bar.x0 + bar.width() * f, bar.y1}, el::kAccent, gui::Rounding::all(2.0f));
  ui.space(4.0f);
}

// One reaction's card; `remove` raised by its "×".
void reaction_card(gui::Ui& ui, model::Reaction& r, const model::ObjectEntry& object, std::string_view accent,
                   std::size_t i, bool& changed, bool& remove) {
  // Scopes the card's widgets by its index, since every card repeats the same slider labels. It
  // must stay paired with the pop_id at the end.
  ui.push_id(gui::Id::of("studio::reaction", i));
  const gui::Rect card = gui::inset(ui, {10.0f, 10.0f}, {10.0f, 10.0f}, [&] {
    // The drop-downs of this row can rewrite both source and target, so the lines below are chosen
    // from the strings as the row leaves them.
    reaction_row(ui, r.source, r.target, object.shape_keys, i, changed, remove);
    if (r.source.starts_with("spec:")) {
      float band = ui::styles::spectrum_band(r.source);
      if (ap::slider_widget(ui, i18n::tr("Bande (0 grave → 63 aigu)"), band, {0.0f, 63.0f}, 0)) {
        // The finite test comes before lround, whose result for NaN or infinity is unspecified;
        // such a band becomes 8. Otherwise 12.6 rounds to 13 and the source becomes "spec:13".
        const long b = std::isfinite(band) ? std::clamp(std::lround(band), 0L, 255L) : 8L;
        r.source = fmt::format("spec:{}", b);
        changed = true;
      }
    }
    level_bar(ui, r.state);
    if (r.target != "show" && card_slider(ui, i18n::tr("Quantité"), r.amount, 0.0f, 10.0f, 2)) changed = true;
    if (card_slider(ui, i18n::tr("Lissage"), r.smooth, 0.0f, 0.95f, 2)) changed = true;
    float threshold = ui::styles::shown_value(r.threshold, 0.0f);
    if (ui::styles::reaction_thresholds(ui, threshold, r.target == "show")) {
      r.threshold = threshold;
      changed = true;
    }
    if (r.target == "color") reaction_colour(ui, r.colour, accent, i, changed);
  });
  ui.painter().rect_stroke(card, {1.0f, el::kOutline}, gui::Rounding::all(6.0f), true);
  ui.pop_id();
}

}  // namespace

// `word` is what a reaction stores and what the code compares against; `label` is only shown. The
// order here is the order in the drop-down. Morph targets are absent because they depend on the
// object's shape keys.
const std::array<TargetEntry, 18> kTargets{{
    {"scale", "Échelle"},
    {"scalex", "Échelle X"},
    {"scaley", "Échelle Y"},
    {"scalez", "Échelle Z (haut)"},
    {"posx", "Position X"},
    {"posy", "Position Y"},
    {"posz", "Position Z (haut)"},
    {"rotx", "Inclinaison X"},
    {"roty", "Inclinaison Y"},
    {"rotz", "Inclinaison Z"},
    {"spinx", "Rotation continue X"},
    {"spiny", "Rotation continue Y"},
    {"spinz", "Rotation continue Z"},
    {"emissive", "Lumière émise"},
    {"color", "Couleur → accent"},
    {"light", "Intensité lampe"},
    {"show", "Visible au-dessus du seuil"},
    {"anim", "Vitesse animation"},
}};

std::string target_label(std::string_view target) {
  for (const TargetEntry& t : kTargets)
    if (t.word == target) return std::string(i18n::tr(t.label));
  // "morph:" is six characters long, so "morph:Smile" is labelled with "Smile". A word that is
  // neither in the table nor a morph target is shown as it stands.
  if (target.starts_with("morph:")) return morph_label(target.substr(6));
  return std::string(target);
}

model::Reaction new_reaction(const model::ObjectEntry& object) {
  model::Reaction r;
  r.source = "bass";
  // The kind is tested first, so a lamp gets "light" even if it has shape keys. The amount below
  // depends on the target chosen here.
  if (object.kind == "lampe") r.target = "light";
  else if (!object.shape_keys.empty()) r.target = "morph:" + object.shape_keys.front();
  else r.target = "scale";
  r.amount = r.target == "scale" ? 0.3f : 1.0f;
  r.smooth = 0.5f;
  r.threshold = 0.0f;
  return r;
}

model::Reactive first_component(const model::ObjectEntry& object, std::vector<model::Reaction> reactions) {
  model::Reactive c;
  c.base = object.base;
  // Maps each shape key's name to its position: keys "Smile" and "Blink" give 0 and 1. If a name
  // occurs twice, the later position wins.
  for (std::size_t i = 0; i < object.shape_keys.size(); ++i) c.morph_index[object.shape_keys[i]] = i;
  c.reactions = std::move(reactions);
  c.fresh = true;
  return c;
}

float level_fraction(float state) {
  const float f = 0.8f * state;
  // Written as a negated comparison so that NaN lands here too. With `f <= 0` NaN would pass, and
  // fmin would then return 1, a full bar. The bar is full from a state of 1.25 upwards.
  if (!(f > 0.0f)) return 0.0f;
  return std::fmin(f, 1.0f);
}

std::string scene_accent(const project::Project& project, const std::optional<std::string>& scene_id) {
  // An unknown id and a scene without an accent both fall through to the default.
  if (scene_id)
    for (const project::SceneDef& s : project.scenes)
      if (s.id == *scene_id && s.accent) return *s.accent;
  return std::string(kDefaultAccent);
}

bool live_media_source(std::string_view key) {
  return key.starts_with("camera:") || key.starts_with("screen:") || key.starts_with("window:");
}

void target_choices(gui::Ui& ui, std::string& target, const std::vector<std::string>& morphs, bool& changed) {
  auto entry = [&](std::string_view label, const std::string& word) {
    // Clicking the row already chosen also raises `changed` and closes the popup.
    if (el::list_row(ui, label, target == word).clicked) {
      target = word;
      changed = true;
      gui::close_current_popup(ui);
    }
  };
  for (const TargetEntry& t : kTargets) entry(i18n::tr(t.label), std::string(t.word));
  for (const std::string& m : morphs) entry(morph_label(m), "morph:" + m);
}

void reaction_row(gui::Ui& ui, std::string& source, std::string& target, const std::vector<std::string>& morphs,
                  std::size_t i, bool& changed, bool& remove) {
  ui.with_spacing({6.0f, ui.style().item_spacing.y}, [&] { ui.row(24.0f, false, [&] {
    gui::DropDownLook src;
    src.width = 96.0f;
    src.text = {gui::Family::Ui, 11.0f, el::kAccent};
    gui::drop_down(ui, gui::Id::of("studio::reaction_source", i), ui::styles::reaction_source_label(source), src,
                   [&] { ui::styles::source_choices(ui, source, changed); });
    gui::label(ui, "\u2192", {gui::Family::Ui, 12.0f, el::kHint});
    gui::DropDownLook tgt;
    // The 30 points kept free hold the remove button: 22 for its width and 6 for the spacing set
    // above, with 2 to spare. The floor of 40 keeps the drop-down usable in a narrow panel.
    tgt.width = std::fmax(ui.available().x - 30.0f, 40.0f);
    tgt.text = {gui::Family::Ui, 12.5f, el::kText};
    tgt.max_height = 600.0f;  // the eighteen targets and a few morph targets unscrolled
    gui::drop_down(ui, gui::Id::of("studio::reaction_cible", i), target_label(target), tgt,
                   [&] { target_choices(ui, target, morphs, changed); });
    if (remove_button(ui, i)) remove = true;
  }); });
}

void reaction_colour(gui::Ui& ui, std::optional<std::string>& colour, std::string_view accent, std::size_t i,
                     bool& changed) {
  ui.row(24.0f, false, [&] {
    gui::label(ui, i18n::tr("Couleur"), {gui::Family::Ui, 12.0f, el::kHint});
    // Without a colour of its own the reaction shows the scene's accent, but nothing is stored
    // until the user picks one. Until then the button follows later changes of the accent.
    std::array<std::uint8_t, 3> rgb = accent_bytes(colour ? std::string_view(*colour) : accent);
    if (gui::colour_button(ui, gui::Id::of("studio::reaction_couleur", i), rgb).changed) {
      colour = hex_text(rgb);
      changed = true;
    }
    ui.hover_text(i18n::tr("Couleur que prend l'objet avec le son"));
    if (!colour) {
      gui::label(ui, i18n::tr("accent de la scène"), {gui::Family::Ui, 11.5f, el::kHint});
    } else {
      if (gui::button(ui, i18n::tr("Accent de la scène")).clicked) {
        // Clearing the optional, rather than copying the accent into it, makes the reaction follow
        // the scene again.
        colour.reset();
        changed = true;
      }
      ui.hover_text(i18n::tr("Reprendre la couleur d'accent de la scène"));
    }
  });
}

bool object_reactions(gui::Ui& ui, ReactionsInputs& in) {
  model::Edit& edit = in.edit;
  UiState& st = in.state;
  // Only a live media source selects its first object by itself; for other scenes an empty
  // selection leads to the hint below.
  if (in.live_media && !st.selected_object && !edit.objects.empty()) st.selected_object = edit.objects.front().entity;
  const std::string accent = scene_accent(in.project, edit.scene_id);
  // Stays null when the selected entity is not in the current list, so an outdated selection gives
  // the hint as well. The pointer refers into edit.objects, which must not be changed while the
  // section is drawn.
  const model::ObjectEntry* object = nullptr;
  if (st.selected_object)
    for (const model::ObjectEntry& o : edit.objects)
      if (o.entity == *st.selected_object) object = &o;
  if (!object) {
    section_frame(ui, [&] {
      el::section_title(ui, i18n::tr("Réactions"));
      el::hint(ui, i18n::tr("Cliquez sur un objet dans la vue 3D ou dans la liste de gauche pour régler ses réactions au son."));
    });
    return false;
  }
  bool changed = false;
  section_frame(ui, [&] {
    el::section_title(ui, i18n::tr("Réactions"), el::RichText{object->name, {gui::Family::Ui, 12.5f, el::kAccent}});
    // The loaded reactions are looked up by the object's name, whereas the component is fetched by
    // entity.
    const auto loaded_it = edit.default_reactions.find(object->name);
    const std::string loaded = loaded_it != edit.default_reactions.end() ? loaded_it->second : std::string();
    model::Reactive* component = in.reactive ? in.reactive(object->entity) : nullptr;
    std::optional<std::size_t> remove;
    if (component) {
      for (std::size_t i = 0; i < component->reactions.size(); ++i) {
        bool rm = false;
        reaction_card(ui, component->reactions[i], *object, accent, i, changed, rm);
        // Only the index is noted here. Erasing inside the loop would shift the later reactions
        // down and make the loop skip the next card.
        if (rm) remove = i;
      }
      if (remove && *remove < component->reactions.size()) {
        component->reactions.erase(component->reactions.begin() + static_cast<std::ptrdiff_t>(*remove));
        component->fresh = true;
        changed = true;
      }
    }
    const std::vector<model::Reaction> none;
    // Both operands are lvalues, so this binds to the component's own vector without copying it;
    // `none` has to outlive the reference.
    const std::vector<model::Reaction>& list = component ? component->reactions : none;
    // Taken after the cards and the removal, so it includes this frame's edits, but before the
    // append below. A reaction added now is first compared with the loaded text in the next frame.
    const std::string text = model::reactions_text(list);
    if (list.empty()) el::hint(ui, i18n::tr("Aucune réaction : cet objet ne bouge pas avec le son."));
    if (el::wide_button(ui, fmt::format("+ {}", i18n::tr("Ajouter une réaction")), INFINITY)) {
      if (component) component->reactions.push_back(new_reaction(*object));
      else if (in.give) in.give(object->entity, first_component(*object, {new_reaction(*object)}));
      changed = true;
    }
    // Compares texts instead of tracking edits, so the button disappears again when the user
    // brings the reactions back to the loaded text by hand.
    if (text != loaded) {
      ui.space(6.0f);
      if (el::wide_button(ui, i18n::tr("Valeur d'origine"), INFINITY)) {
        std::vector<model::Reaction> back = model::parse_reactions(loaded);
        if (component) {
          component->reactions = std::move(back);
          component->fresh = true;
        } else if (in.give) {
          in.give(object->entity, first_component(*object, std::move(back)));
        }
        changed = true;
      }
    }
  });
  // Single exit for every edit above: the save message is cleared because it no longer describes
  // the edited state.
  if (changed) {
    edit.edited = true;
    st.studio_save_text.clear();
  }
  return changed;
}

}  // namespace ui::studio
