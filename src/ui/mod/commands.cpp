/*
 * Carries out the queued menu commands with one switch over the command tag. run_commands takes
 * the queue out of the UI state, turns a quit into a flag of the report, then hands the other
 * commands one at a time to run_one. Many commands only leave a request in UiState (a name prompt,
 * an undo, a change of screen, a file dialog), while live, sound, MIDI and project changes go
 * straight through the targets. Settings such as the frame rate are written to the config in the
 * same step as the running object, so the two agree. The flags of the report are only raised
 * during a run, so one change among several commands is enough to report it.
 */
#include "ui/mod/commands.h"
#include "ui/mod/window_capture.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "chemins/chemins.h"
#include "dossier/fichier.h"
#include "i18n/i18n.h"
#include "project/config.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "live/systems/output.h"
#include "midi/input.h"
#include "modeles/store.h"
#include "project/systems/open.h"
#include "ui/dialogues/file_dialog.h"
#include "ui/fichiers/fichiers.h"

namespace ui {

namespace {

// The position of the live list the Live screen's commands apply to.
std::size_t live_position(const live::Live* live) {
  // Position 0 stands both for "no live" and for "nothing shown or pending", so callers must still
  // check it against the length of the playlist, which may be empty.
  if (!live) return 0;
  return live->shown_or_pending().value_or(0);
}

void copy_scene(CommandTargets& t, const std::optional<std::string>& id) {
  // The clipboard holds a scene by value, so a paste still works after the original was edited or
  // removed. Copying with no current scene, or with an id the project no longer has, empties the
  // clipboard rather than keeping the older copy.
  const project::SceneDef* s = id ? project::find_scene(t.project.scenes, *id) : nullptr;
  if (s)
    t.state.scene_clipboard = *s;
  else
    t.state.scene_clipboard.reset();
}

// Paste: a copy of the clipboard's scene at the end of the active playlist
// (a project without playlists gets the copy listed nowhere, so it is not made).
bool paste_scene(CommandTargets& t) {
  if (!t.state.scene_clipboard || !project::active_playlist(t.project)) return false;
  // The copy gets its own id, and that id is what the playlist must list. The playlist was checked
  // before this call because a scene made first and then listed nowhere would be left over in the
  // project.
  const std::string id = project::duplicate_scene(t.project, *t.state.scene_clipboard);
  project::active_playlist(t.project)->scenes.push_back(id);
  t.project.modified = true;
  return true;
}

// The library toggles bring the Live screen back from the Studio.
void toggle_library(CommandTargets& t, bool& open) {
  open = !open;
  if (!t.state.live_shown) t.state.studio_request = StudioRequest::go_live();
}

// Runs one command. Missing targets and indexes out of range make a command do nothing or fall
// back to a default, so a menu entry built from an older list does no harm. r.project_changed is
// raised only where the project was changed here, not where a request was merely queued.
void run_one(CommandTargets& t, const Action& a, CommandReport& r) {
  UiState& st = t.state;
  project::Project& p = t.project;
  const std::optional<std::string> scene = current_scene(st, p, t.edit, t.live);
  switch (a.tag) {
    case Action::NewProject:
      // During a show the action is held back in pending_project_action, and show_running_window
      // opens this same name prompt once the user confirms.
      if (st.show_running)
        st.pending_project_action = ProjectAction::new_project();
      else
        st.name_prompt = NamePrompt{prompt::NewProject{}, {}};
      break;
    case Action::RenameProject: st.name_prompt = NamePrompt{prompt::RenameProject{}, p.name}; break;
    case Action::RenameScene: {
      if (!scene) break;
      const project::SceneDef* s = project::find_scene(p.scenes, *scene);
      // The prompt keeps the scene's id, so the rename stays tied to this scene even if another
      // one becomes current while the prompt is open.
      st.name_prompt = NamePrompt{prompt::RenameScene{*scene}, s ? s->name : std::string()};
      break;
    }
    case Action::NewPlaylist: st.name_prompt = NamePrompt{prompt::NewPlaylist{}, {}}; break;
    case Action::NewStyle:
      // The proposed name counts the styles already there: with 3 styles it is number 4. It is a
      // starting text for the prompt, not a reserved name.
      st.name_prompt =
          NamePrompt{prompt::NewStyle{}, i18n::tr_args("Style {n}", {{"n", std::to_string(p.styles.size() + 1)}})};
      break;
    case Action::OpenRecent: {
      const auto recent = project::Config::recent_projects();
      // The index refers to the recent list as read at this moment, so it is checked against that
      // list before use. Without a live object there is nothing to switch and the command is
      // ignored.
      if (a.index < recent.size() && t.live) {
        if (project::switch_to(p, *t.live, st, recent[a.index].second)) r.project_changed = true;
      }
      break;
    }
    case Action::FindMissingFiles: {
      st.missing_files = dossier::missing_files(project::referenced_paths(p));
      break;
    }
    case Action::ShowProjectFolder:
    case Action::OpenProjectFolder: {
      std::filesystem::path folder = p.path.parent_path();
      // A project path that is empty or a bare file name has no parent, and the current directory
      // is used instead. The path is then made absolute, and if that fails the error code lets the
      // relative folder through instead of throwing.
      if (folder.empty()) folder = ".";
      std::error_code ec;
      const std::filesystem::path abs = std::filesystem::absolute(folder, ec);
      if (t.open_folder) t.open_folder(ec ? folder : abs);
      break;
    }
    case Action::OpenRecordingsFolder: {
      const std::filesystem::path folder = chemins::recordings_dir();
      std::error_code ec;
      // The folder may not exist before a first recording, so it is created before it is shown.
      // The error code keeps a failure from throwing, and the open is still attempted.
      std::filesystem::create_directories(folder, ec);
      if (t.open_folder) t.open_folder(folder);
      break;
    }
    case Action::OpenProjectsFolder:
      if (t.open_folder) t.open_folder(chemins::projects_dir());
      break;
    case Action::Quit: break;  // the close request is made before the queue runs
    // Only a flag is raised, so commands queued after an undo or a redo still run on the project
    // as it stands now.
    case Action::Undo: st.undo_requested = true; break;
    case Action::Redo: st.redo_requested = true; break;
    case Action::CopyScene: copy_scene(t, scene); break;
    case Action::PasteScene:
      if (paste_scene(t)) r.project_changed = true;
      break;
    case Action::DuplicateScene:
      if (scene && project::duplicate_in_playlist(p, *scene)) r.project_changed = true;
      break;
    case Action::RemoveSceneFromPlaylist: {
      const project::PlaylistDef* list = project::active_playlist(p);
      if (!list) break;
      // Removal goes by position because a playlist can list the same scene twice. With scenes a,
      // b, a and the live at position 2, the last a is removed; in the Studio, where only the id
      // is known, the search finds the first a, at 0. A Studio scene that the active playlist does
      // not list leaves `at` empty and nothing is removed.
      std::optional<std::size_t> at;
      if (st.live_shown) {
        if (scene) at = live_position(t.live);
      } else if (scene) {
        const auto it = std::find(list->scenes.begin(), list->scenes.end(), *scene);
        if (it != list->scenes.end()) at = static_cast<std::size_t>(it - list->scenes.begin());
      }
      if (at) {
        project::playlist_remove_scene(p, *at);
        r.project_changed = true;
      }
      break;
    }
    case Action::SaveSceneAsTemplate: {
      if (!scene) break;
      // Storing can fail, and the result carries either the name the template was stored under or
      // the error text; the notice shows whichever one applies.
      const core::Result<std::string> stored = modeles::store_scene(p, *scene);
      st.show_notice(stored ? i18n::tr_args("Scène enregistrée dans la bibliothèque : {nom}", {{"nom", *stored}})
                            : i18n::tr_args("Modèle non enregistré : {erreur}", {{"erreur", stored.error()}}));
      st.template_cache.reset();  // read again by the next list shown
      break;
    }
    case Action::ToggleAutoSequencing:
      if (t.live) live::toggle_automatic(*t.live);
      break;
    case Action::NextScene:
      if (t.live) live::step_scene(*t.live, +1);
      break;
    case Action::PreviousScene:
      if (t.live) live::step_scene(*t.live, -1);
      break;
    case Action::RandomScene:
      if (t.live) live::random_scene(*t.live, "manuel");
      break;
    case Action::RandomStyle:
      if (t.live) live::random_style(*t.live);
      break;
    case Action::RandomSceneAndStyle:
      if (t.live) live::random_scene_and_style(*t.live);
      break;
    case Action::PlayPause:
      // The transport has its own null check because an audio engine can be there without one.
      if (t.audio && t.audio->transport) t.audio->transport->playing.store(!t.audio->transport->playing.load());
      break;
    case Action::ToggleRecording: {
      record::Recorder* rec = t.recorder;
      if (!rec) break;
      // The toggle is only a request to the recorder. Asking for a recording also switches record
      // mode on when it was off, and only that switch writes the config, so later toggles leave
      // the saved settings alone.
      rec->toggle = true;
      if (!rec->record_mode) {
        rec->record_mode = true;
        // The three options are copied out first, so the config update works on plain values and
        // does not reach into the recorder.
        const bool sound = rec->on_first_sound, silence = rec->stop_on_silence, analysis = rec->keep_analysis;
        project::Config::update([&](project::Config& c) {
          c.enr_mode = true;
          c.enr_au_son = sound;
          c.enr_arret_silence = silence;
          c.enr_analyse = analysis;
        });
      }
      break;
    }
    case Action::FullscreenOutput:
      if (t.live && t.display) live::open_output_window(*t.live, *t.display);
      break;
    case Action::AudioSourceDemo:
      if (t.audio) t.audio->set_source(audio::Demo{});
      break;
    case Action::AudioSourcePc:
      if (t.audio) t.audio->set_source(audio::PcSound{});
      break;
    case Action::AudioSourceInput:
      // The index points into the device list held by the UI state; an index past its end, for
      // example after a device went away, leaves the source as it is.
      if (t.audio && a.index < st.input_devices.size()) t.audio->set_source(audio::Input{st.input_devices[a.index]});
      break;
    case Action::ToggleMidiInput: {
      if (!t.midi) break;
      // Checking and reading use the same copy, so the index stays valid even if the inputs change
      // meanwhile. The mute set is then updated by name, not by position.
      const std::vector<std::string> names = t.midi->input_names();  // copied under the list's lock
      if (a.index >= names.size()) break;
      const std::string& name = names[a.index];
      midi::set_listened(*t.midi->muted, name, !midi::is_listened(*t.midi->muted, name));
      break;
    }
    case Action::ShowLive:
      if (!st.live_shown) st.studio_request = StudioRequest::go_live();
      break;
    case Action::ShowStudio:
      // With no current scene there is nothing to open, and the Live screen stays.
      if (scene) st.studio_request = StudioRequest::open_scene(*scene);
      break;
    case Action::OpenStylesWorkshop: st.styles_workshop_request = std::string(); break;
    case Action::OpenHabillageWorkshop: t.overlay.request = std::string(); break;
    case Action::ToggleHabillage:
      p.habillage_on = !p.habillage_on;
      p.modified = true;
      r.project_changed = true;
      break;
    case Action::ToggleScenesLibrary: toggle_library(t, st.scenes_library_open); break;
    case Action::ToggleStylesLibrary: toggle_library(t, st.styles_library_open); break;
    case Action::ToggleHabillagesLibrary: toggle_library(t, st.habillages_library_open); break;
    case Action::SetLanguage: {
      // An unknown language number becomes English, so the stored value always has a code to save.
      // The new language is stored before the library is refreshed, so that the refresh runs under
      // it.
      const std::uint8_t l = a.arg < i18n::LANGUAGE_COUNT ? a.arg : i18n::EN;
      i18n::LANGUE.store(l);
      const std::string code(i18n::language_code(l));
      project::Config::update([&](project::Config& c) { c.langue = code; });
      if (t.library) project::refresh_sources(*t.library);
      break;
    }
    case Action::SetOutputDefinition: {
      static constexpr float kScales[3] = {1.0f, 0.75f, 0.5f};
      // The index is clamped to the last entry: 1 gives 0.75 and is saved as 75, while 7 is
      // treated as 2, giving 0.5 and 50. The config is written even without a live object, so the
      // choice is not lost.
      const float scale = kScales[std::min<std::uint64_t>(a.index, 2)];
      if (t.live) t.live->definition = scale;
      project::Config::update(
          [&](project::Config& c) { c.definition_sortie = static_cast<std::uint32_t>(std::lround(100.0f * scale)); });
      break;
    }
    case Action::ToggleLightCrossfade: {
      if (!t.live) break;
      t.live->light_fade = !t.live->light_fade;
      const bool v = t.live->light_fade;
      project::Config::update([&](project::Config& c) { c.fondu_allege = v; });
      break;
    }
    case Action::SetFrameRate: {
      static constexpr std::uint32_t kRates[3] = {60, 30, 0};
      const std::uint32_t rate = kRates[std::min<std::uint64_t>(a.index, 2)];
      if (t.live) t.live->frame_cap = rate;
      project::Config::update([&](project::Config& c) { c.cadence = rate; });
      break;
    }
    case Action::SetGpu: {
      // Automatic for 0, an unknown index or a list not published yet.
      std::optional<std::string> choice;
      // Menu entry 0 is the automatic choice, so the adapters start at 1: with two adapters, index
      // 2 picks adapters[1] and index 3 falls back to automatic. The test for at least 1 comes
      // first because 0 - 1 would wrap around.
      if (a.index >= 1 && st.gpu && a.index - 1 < st.gpu->adapters.size()) choice = st.gpu->adapters[a.index - 1];
      project::Config::update([&](project::Config& c) { c.carte_graphique = choice; });
      // The notice compares with the choice the program started with, not with the previous
      // setting, so going back to the one in use asks for no restart.
      if (st.gpu && choice != st.gpu->started) {
        st.show_notice(std::string(i18n::tr("Relancez kelvaro pour changer de carte graphique.")));
      }
      break;
    }
    case Action::ToggleStatistics:
      project::Config::update([](project::Config& c) { c.statistiques = !c.statistics_allowed(); });
      break;
    case Action::LearnKeyboard:
      if (t.midi) toggle_learn(*t.midi, midi::Learn::Keyboard);
      break;
    case Action::LearnMidi:
      if (t.midi) toggle_learn(*t.midi, midi::Learn::Midi);
      break;
    case Action::ShowShortcuts: st.shortcuts_open = true; break;
    case Action::ShowObsHelp: st.obs_help_open = true; break;
    case Action::ShowAbout: st.about_open = true; break;
    case Action::CaptureWindow: st.window_capture = list_open_windows(); break;
    case Action::GatherFiles: fichiers::start_gather(p, st, std::nullopt); break;
    case Action::ShareProject:
      dialogues::file_dialog(st, {FileRequest::Kind::SaveShared, p.name});
      break;
    // The chosen files are taken at step 1 of a later frame (ui/mod/file_results.h).
    case Action::OpenProject: dialogues::file_dialog(st, {FileRequest::Kind::ProjectFile, {}}); break;
    case Action::OpenSharedProject: dialogues::file_dialog(st, {FileRequest::Kind::OpenShared, {}}); break;
    case Action::AddModel: dialogues::file_dialog(st, {FileRequest::Kind::GltfScenes, {}}); break;
    case Action::AudioSourceFile: dialogues::file_dialog(st, {FileRequest::Kind::Audio, {}}); break;
  }
}

}  // namespace

std::optional<std::string> current_scene(const UiState& state, const project::Project& project,
                                         const model::Edit& edit, const live::Live* live) {
  // The Studio's scene is returned as the edit state holds it, without checking that the project
  // still has it; callers that need the scene itself look it up.
  if (!state.live_shown) return edit.scene_id;
  const project::PlaylistDef* list = project::active_playlist(project);
  const std::size_t at = live_position(live);
  // The position can lie past the end when the playlist is empty or has just been shortened, and
  // then no scene is current.
  if (!list || at >= list->scenes.size()) return std::nullopt;
  return list->scenes[at];
}

void toggle_learn(midi::Midi& midi, midi::Learn mode) {
  // Only one learn mode can be on. Asking for Midi while Keyboard is active switches straight to
  // Midi, and asking for Midi again turns learning off. The chosen path is dropped each time, so a
  // control picked under one mode is not bound under the next.
  midi.learn = midi.learn == mode ? midi::Learn::None : mode;
  midi.chosen.reset();
}

CommandReport run_commands(CommandTargets& t) {
  CommandReport r;
  // The queue is taken out before anything runs, so a command that adds an action does not disturb
  // the loop; that action waits for the next call. The clear is needed because a moved-from vector
  // has no guaranteed content.
  std::vector<Action> queue = std::move(t.state.actions);
  t.state.actions.clear();
  const bool quit = std::any_of(queue.begin(), queue.end(), [](const Action& a) { return a.tag == Action::Quit; });
  if (quit) {
    r.close = true;
  } else if (t.state.close_requested) {
    // The request is consumed here, otherwise each later call would ask to close again.
    t.state.close_requested = false;
    r.close = true;
  }
  // Commands queued next to a Quit still run, so their effects are in place when the caller
  // handles the close.
  for (const Action& a : queue)
    if (a.tag != Action::Quit) run_one(t, a, r);
  return r;
}

}  // namespace ui
