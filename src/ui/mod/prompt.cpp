/*
 * Shows the modal that asks for a name and carries out what the name was asked for.
 * name_prompt_window takes the prompt out of the UI state, checks that its target still exists,
 * draws it, and then either puts it back for the next frame or closes it and hands the trimmed
 * name to carry_out. carry_out picks the operation from the prompt's kind and returns true when
 * the open project was changed or replaced. A memo in the toolkit's memory links the frames of one
 * opening.
 */
#include "ui/mod/prompt.h"

#include <spdlog/spdlog.h>

#include "core/utf8.h"
#include "i18n/i18n.h"
#include "modeles/store.h"
#include "project/folders.h"
#include "project/ids.h"
#include "project/project_io.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "ui/dialogues/name_prompt.h"
#include "ui/elements/favourites.h"
#include "ui/habillage/list_state.h"
#include "ui/mod/style.h"

namespace ui {

namespace {

// What the prompt remembers while it stays open: the prompt as put back
// last frame (another value in the slot means it was replaced by a new
// one, which starts selected again) and the names it is checked against.
struct PromptMemo {
  NamePrompt shown;
  dialogues::PromptChecks checks;
  std::uint64_t opening = 0;
};

gui::Id memo_id() { return gui::Id::of("ui::name_prompt"); }

// Gives the first match, or null. The pointer type is taken from the list, so a const list gives a
// const pointer; decltype does not evaluate begin(), so an empty list is fine. Adding to the list
// may invalidate the result.
template <class List>
auto* find_by_id(List& list, std::string_view id) {
  decltype(&*list.begin()) found = nullptr;
  for (auto& item : list)
    if (!found && item.id == id) found = &item;
  return found;
}

// A new project replaces the open one only once the open one is safe.
bool new_project(const std::string& name, PromptTargets& t) {
  // Read before the save, so the test concerns the state the user left. A failed save stops the
  // switch only when there were changes to lose.
  const bool had_changes = t.project.modified;
  if (!project::save(t.project) && had_changes) return false;  // the save's notice says why
  t.project = project::new_project(name);
  (void)project::save(t.project);
  if (t.live) {
    // The live state still refers to the project just replaced, so its current item is dropped and
    // a restart requested.
    t.live->current.reset();
    t.live->restart = true;
  }
  return true;
}

bool rename_project(const std::string& name, PromptTargets& t) {
  // Copied before the rename, because the project's path is read again afterwards as the new
  // folder.
  const std::string old_folder = t.project.path.parent_path().generic_string();
  if (const std::optional<std::string> refused = project::rename(t.project, name)) {
    t.state.show_notice(*refused);
    return false;
  }
  // The undo steps keep the paths of the folder they were taken in.
  t.state.history.rebase_paths(old_folder, t.project.path.parent_path().generic_string());
  return true;
}

}  // namespace

bool prompt_target_exists(const PromptKind& kind, const project::Project& p) {
  return std::visit(
      [&](const auto& k) -> bool {
        using K = std::decay_t<decltype(k)>;
        // The index alone could point at another playlist after the list has changed, so the id
        // must match too when the prompt carries one: index 2 with id "b" fails once that place
        // holds "c".
        if constexpr (std::is_same_v<K, prompt::RenamePlaylist>) {
          return k.index < p.playlists.size() && (k.id.empty() || p.playlists[k.index].id == k.id);
        } else if constexpr (std::is_same_v<K, prompt::RenameScene> || std::is_same_v<K, prompt::NewSceneStyle>) {
          return project::find_scene(p.scenes, k.scene) != nullptr;
        } else if constexpr (std::is_same_v<K, prompt::RenameStyle> || std::is_same_v<K, prompt::StyleAsTemplate>) {
          return project::find_style(p.styles, k.style) != nullptr;
        } else if constexpr (std::is_same_v<K, prompt::RenameHabillage> ||
                             std::is_same_v<K, prompt::HabillageAsTemplate>) {
          return find_by_id(p.habillages, k.habillage) != nullptr;
        } else if constexpr (std::is_same_v<K, prompt::RenameLayer>) {
          const project::Habillage* h = find_by_id(p.habillages, k.habillage);
          return h && k.layer < h->calques.size();
        } else {
          return true;
        }
      },
      kind);
}

bool carry_out(const PromptKind& kind, const std::string& name, PromptTargets& t) {
  project::Project& p = t.project;
  UiState& st = t.state;
  // This check is what allows the branches below to index lists and follow find results without
  // testing them again.
  if (!prompt_target_exists(kind, p)) return false;
  return std::visit(
      [&](const auto& k) -> bool {
        using K = std::decay_t<decltype(k)>;
        // Branches that return by themselves skip the `modified` mark at the end; the others fall
        // through to it.
        if constexpr (std::is_same_v<K, prompt::NewProject>) {
          return new_project(name, t);
        } else if constexpr (std::is_same_v<K, prompt::RenameProject>) {
          return rename_project(name, t);
        } else if constexpr (std::is_same_v<K, prompt::NewPlaylist>) {
          project::PlaylistDef list;
          list.id = project::new_playlist_id(p.playlists);
          list.name = name;
          p.playlists.push_back(std::move(list));
          // The new playlist was added last, so this makes it the active one.
          p.active = p.playlists.size() - 1;
        } else if constexpr (std::is_same_v<K, prompt::RenamePlaylist>) {
          p.playlists[k.index].name = name;
        } else if constexpr (std::is_same_v<K, prompt::RenameScene>) {
          project::find_scene(p.scenes, k.scene)->name = name;
          // The screen shown names it at once.
          model::ModelState* view = st.live_shown ? t.live_view : static_cast<model::ModelState*>(t.studio);
          // Only a view of that very scene takes the name; the one on screen may show another
          // scene, or be absent.
          if (view && view->scene_id == k.scene) view->name = name;
        } else if constexpr (std::is_same_v<K, prompt::NewStyle>) {
          const std::string id = project::create_style_in_playlist(p, name, {});
          project::set_playlist_style(p, id);
          st.styles_workshop_request = id;
        } else if constexpr (std::is_same_v<K, prompt::NewSceneStyle>) {
          const std::string id = project::new_style(p, name, {});
          project::find_scene(p.scenes, k.scene)->style = id;
          // A new workshop style starts with no effect selected and its preview on.
          st.selected_effect.reset();
          st.style_cut = false;
          st.styles_workshop_request = id;
        } else if constexpr (std::is_same_v<K, prompt::RenameStyle>) {
          project::find_style(p.styles, k.style)->name = name;
        } else if constexpr (std::is_same_v<K, prompt::HabillageAsTemplate>) {
          const project::Habillage* h = find_by_id(p.habillages, k.habillage);
          const core::Status stored = modeles::store_habillage(name, h->calques);
          st.show_notice(stored ? i18n::tr_args("Habillage enregistré dans la bibliothèque : {nom}", {{"nom", name}})
                            : i18n::tr_args("Modèle non enregistré : {erreur}", {{"erreur", stored.error()}}));
          if (t.ui) habillage::reset_list_state(*t.ui);
          // False even when the template was stored: it goes to the library and the project itself
          // has not changed.
          return false;
        } else if constexpr (std::is_same_v<K, prompt::StyleAsTemplate>) {
          const project::StyleDef* s = project::find_style(p.styles, k.style);
          const core::Status stored = modeles::store_style(s->effects, name);
          st.show_notice(stored ? i18n::tr_args("Style enregistré dans la bibliothèque : {nom}", {{"nom", name}})
                            : i18n::tr_args("Modèle non enregistré : {erreur}", {{"erreur", stored.error()}}));
          // The lists are reset whether or not the store succeeded, but only for a caller that
          // supplied a Ui.
          if (t.ui) reset_style_template_lists(*t.ui);
          return false;
        } else if constexpr (std::is_same_v<K, prompt::RenameHabillage>) {
          find_by_id(p.habillages, k.habillage)->name = name;
        } else if constexpr (std::is_same_v<K, prompt::RenameLayer>) {
          find_by_id(p.habillages, k.habillage)->calques[k.layer].nom = name;
        }
        p.modified = true;
        return true;
      },
      kind);
}

bool name_prompt_window(gui::Ui& ui, PromptTargets& t) {
  UiState& st = t.state;
  if (!st.name_prompt) {
    // Without this, a later prompt equal to the last one shown would pass for its continuation and
    // not start selected.
    ui.memory().forget(memo_id());
    return false;
  }
  // The state holds no prompt while it is handled.
  NamePrompt prompt = std::move(*st.name_prompt);
  // From here every return closes the prompt unless it is put back at the end. A new prompt set
  // while the name is carried out is therefore not overwritten.
  st.name_prompt.reset();
  // The target can vanish while the window is open, for instance a deleted layer; the prompt then
  // closes without a message.
  if (!prompt_target_exists(prompt.kind, t.project)) {
    ui.memory().forget(memo_id());
    return false;
  }
  PromptMemo* memo = ui.memory().get<PromptMemo>(memo_id());
  const bool first_frame = !memo || !(memo->shown == prompt);
  if (first_frame) {
    // The counter has its own slot because the memo is forgotten at each close; it keeps rising,
    // so two openings in a row get different numbers.
    std::uint64_t& openings = ui.memory().get_or_insert_temp(gui::Id::of("ui::name_prompt", "ouvertures"), std::uint64_t{0});
    ui.memory().insert_temp(memo_id(), PromptMemo{prompt, dialogues::checks_for(prompt.kind), ++openings});
    memo = ui.memory().get<PromptMemo>(memo_id());
  }
  std::optional<std::string> clash;
  bool validate = false, cancel = false;
  modal_window(ui, dialogues::prompt_title(prompt.kind), dialogues::Raise::Question, nullptr, [&] {
    dialogues::name_prompt(ui, prompt.text, prompt.kind, first_frame, memo->opening, memo->checks, clash, validate,
                           cancel);
  });
  // Only this copy is trimmed, the typed text stays as it is: "  Intro " gives "Intro", and blanks
  // alone give an empty name, which does not validate.
  const std::string name(core::trim_unicode(prompt.text));
  // Cancel wins when both flags are set. An empty name or a clash leaves the window open.
  if (cancel || (validate && !name.empty() && !clash)) {
    ui.memory().forget(memo_id());
    if (cancel) return false;
    // Set before carry_out, whose template branches use it to reset the library lists.
    t.ui = &ui;
    return carry_out(prompt.kind, name, t);
  }
  // Saved after drawing, with this frame's typing included; otherwise each keystroke would look
  // like a new prompt and select the text again. The copy must also precede the move below.
  memo->shown = prompt;
  st.name_prompt = std::move(prompt);
  return false;
}

}  // namespace ui
