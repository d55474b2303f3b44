#pragma once
// Saving the studio's edits of sound reactions into the project: only the
// objects whose reaction text differs from the one they came with are kept
// in the scene's `reactions`, then the project file is written.
//
//   auto saved = model::save_edits(view, model::reaction_entries(world, true), project);
//   if (saved) status = *saved; else ...
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "ecs/app.h"
#include "ecs/world.h"
#include "model/view.h"

namespace project {
struct Project;
}  // namespace project

// save_edits and its helpers are available (callers built before them test it).
#define KELVARO_MODEL_SAVE_EDITS 1

namespace model {

// One of ReactionEntries (model/view.h): (object name, canonical reaction
// text; empty for an object without any).
using ReactionEntry = ReactionEntries::value_type;

// The entries of the reactive nodes (name + model::Reactive) of the studio
// (studio true: those with model::InEdit) or of the live view (without).
ReactionEntries reaction_entries(ecs::World& world, bool studio);

// Stores the entries that differ from the objects' starting texts as the
// scene's `reactions`, replaces the view's `reactions`, clears `edited` and
// writes the project file. The message for the user on success. Fails, with
// the error text (translated):
// - without a scene id, or when the scene is not in the project: nothing
//   changes, `edited` stays set, and a notice tells the user the edits were
//   not stored;
// - when the project file could not be written: the scene record in memory
//   is updated and `edited` cleared, the project stays modified (the
//   autosave tries again); project::save has told the user.
core::Result<std::string> save_edits(ModelState& view, ReactionEntries entries, project::Project& project);

// The studio's save: the studio's entries saved into the project; `status`
// (the studio status text) becomes the message, or "Échec de
// l'enregistrement : {erreur}".
void save_studio_edits(Edit& edit, ReactionEntries studio_entries, std::string& status, project::Project& project);
// The same, collecting the studio's entries from the world.
void save_studio_edits(ecs::World& world, std::string& status);

// Saves a view's pending edits when entries are given and the view is
// edited; the outcome is logged (a failure also reaches the user through
// save_edits' notice).
void save_pending_edits(ModelState& view, std::optional<ReactionEntries> entries, project::Project& project);

// The Last system: at application exit, the live view's then the studio's
// pending edits, then the project file written whatever happened.
void save_on_exit(ecs::SystemContext& ctx);
inline constexpr const char* kSaveOnExit = "model::save_on_exit";

}  // namespace model
