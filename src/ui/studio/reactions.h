#pragma once
// The sound reactions of the object selected in the studio (a named node, a
// lamp or a camera of a model; the first object of a live media source):
// one card per reaction of its reaction component — source, target, level
// bar, amount, smoothing, threshold, the colour of a "color" reaction — then
// "+ Ajouter une réaction" and "Valeur d'origine". The component is edited
// in place, so the reaction system shows every change at once; the project
// is written later, by the studio's save of the edited objects.
//
//   ui::studio::ReactionsInputs in{project, edit, state, live_media, reactive_of, give_reactive};
//   if (ui::studio::object_reactions(ui, in)) ...   // edit.edited is raised
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ecs/entity.h"
#include "gui/ui.h"
#include "model/view.h"
#include "project/project.h"
#include "ui/state/ui_state.h"

namespace ui::studio {

// The component of an entity for editing, or null (despawned, or none).
using ReactiveEdit = std::function<model::Reactive*(ecs::Entity)>;
// Gives an object its first component (through the frame's command queue).
using GiveReactive = std::function<void(ecs::Entity, model::Reactive)>;

struct ReactionsInputs {
  const project::Project& project;
  model::Edit& edit;
  UiState& state;
  bool live_media = false;  // a camera, screen or window source
  ReactiveEdit reactive;
  GiveReactive give;
};

// Draws the section; true when a reaction changed (edit.edited is then
// raised and the studio's save text emptied).
bool object_reactions(gui::Ui& ui, ReactionsInputs& in);

// One card's first line: source combo, arrow, target combo, "×".
void reaction_row(gui::Ui& ui, std::string& source, std::string& target, const std::vector<std::string>& morphs,
                  std::size_t i, bool& changed, bool& remove);
// The target combo's list: the eighteen targets, then the morph targets.
void target_choices(gui::Ui& ui, std::string& target, const std::vector<std::string>& morphs, bool& changed);
// The colour line of a "color" reaction.
void reaction_colour(gui::Ui& ui, std::optional<std::string>& colour, std::string_view accent, std::size_t i,
                     bool& changed);

// --- pieces, for the section and its tests -------------------------------------------------
struct TargetEntry {
  std::string_view word;
  std::string_view label;  // French, translated where drawn
};
extern const std::array<TargetEntry, 18> kTargets;

// The target combo's face: the table's label, "Shape key « nom »", or the word.
std::string target_label(std::string_view target);
// A new reaction for an object: "light" for a lamp, its first morph target,
// else "scale" (amount 0.3; 1 otherwise), source "bass", smoothing 0.5.
model::Reaction new_reaction(const model::ObjectEntry& object);
// A first component for an object: its prepared transform, its morph
// targets' indices, the reactions, fresh.
model::Reactive first_component(const model::ObjectEntry& object, std::vector<model::Reaction> reactions);
// The level bar's filled fraction: 0.8 × state within 0 … 1 (NaN as 0).
float level_fraction(float state);
// The scene's accent text: its `accent`, or "#ff4d2e".
std::string scene_accent(const project::Project& project, const std::optional<std::string>& scene_id);
// Whether a source key is a live media source (camera, screen, window).
bool live_media_source(std::string_view key);

}  // namespace ui::studio
