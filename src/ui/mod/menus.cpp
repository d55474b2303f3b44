/*
 * Draws the menu button, its pop-up and two other items of the bar, and turns clicks into queued
 * actions. While the pop-up is drawn, `main_menu` takes one snapshot, `main_menu_entries` lays out
 * the rows and the submenu functions fill the nested ones. Every row ends in `menu_item`, the one
 * place that adds to a queue. Rows made from a list send their position in it, so the list order
 * has to match what the command step reads. `logo` and `update_notice` queue nothing and change
 * `UiState` directly.
 */
#include "ui/mod/menus.h"

#include <SDL.h>

#include <variant>

#include "gui/fonts.h"
#include "gui/icons.h"
#include "gui/painter.h"
#include "gui/widgets.h"
#include "historique/describe.h"
#include "i18n/i18n.h"
#include "ui/elements/look.h"
#include "ui/mod/commands.h"

namespace ui {

namespace {

namespace el = ui::elements;

constexpr gui::Colour kOrange(255, 154, 31);
constexpr float kButtonSide = 30.0f;
constexpr float kMenuMinWidth = 280.0f;

// Looks at the last step of the list only. A step that cannot be described gives "" and not
// nullopt, because `main_menu_entries` enables the entry by `has_value()`: the step can still be
// undone, its label is just shorter.
std::optional<std::string> step_label(const std::vector<historique::Step>& steps) {
  if (steps.empty()) return std::nullopt;
  return historique::describe(steps.back()).value_or(std::string());
}

// "Annuler" alone, or "Annuler : <what>" when the step says what it did.
std::string history_label(std::string_view french, const std::optional<std::string>& what) {
  // The action is translated first and then put into a translated pattern, so a language can
  // change the punctuation around the two parts. Only `french` is translated here; `what` is
  // inserted as it comes.
  const std::string action(i18n::tr(french));
  if (!what || what->empty()) return action;
  return i18n::tr_args("{action} : {quoi}", {{"action", action}, {"quoi", *what}});
}

// A submenu whose pop-up is at least `min_width` wide.
void submenu(gui::Ui& ui, std::string_view french, float min_width, const std::function<void()>& body,
             std::string_view hover = {}) {
  gui::menu(ui, i18n::tr(french), [&] {
    // An item of zero height asks for width without adding a visible row. With `min_width` at 0
    // nothing is asked, and the body is free to allocate its own width, as `live_menu` does with
    // 260.
    if (min_width > 0.0f) ui.allocate({min_width, 0.0f});
    body();
  }, hover);
}

// Translates `french` itself, so callers pass the source text and not the result of `i18n::tr`.
// The shortcut is passed on untouched.
void entry(gui::Ui& ui, ActionQueue& q, std::string_view french, Action a, bool enabled = true,
           std::string_view shortcut = {}) {
  menu_item(ui, q, i18n::tr(french), shortcut, enabled, a);
}

// Unlike `entry`, takes text that is ready to show: device, graphics card and language names must
// appear as they are, so callers translate the fixed labels themselves. A checked entry is always
// enabled.
void check_entry(gui::Ui& ui, ActionQueue& q, bool on, std::string_view text, Action a,
                 std::string_view shortcut = {}, std::string_view hover = {}) {
  menu_item(ui, q, checked_label(ui, on, text), shortcut, true, a, hover);
}

}  // namespace

// Copies what the entries need, so drawing them touches no resource. Fields whose source is null
// keep the defaults of `MenuState`: without `live`, for example, the definition shows as full and
// the cap as 60.
MenuState menu_state(const MenuSources& s, const project::Config& settings) {
  MenuState m;
  m.recent_projects = s.state.recent_projects;
  const audio::Source* source = s.audio ? &s.audio->source : nullptr;
  // Null when there is no audio engine and also when the source is of another kind; in both cases
  // no input gets a check mark below. The current input is recognised by its name, not by its
  // position.
  const auto* input = source ? std::get_if<audio::Input>(source) : nullptr;
  for (const std::string& name : s.state.input_devices) m.audio_inputs.emplace_back(name, input && input->name == name);
  // Both the input list and the muted list have to be there; otherwise the MIDI list stays empty
  // and `midi_inputs_menu` shows its greyed line.
  if (s.midi && s.midi->inputs && s.midi->muted) {
    for (std::string& name : s.midi->input_names()) {
      // Asked before the name is moved into the pair on the next line; the other way round, the
      // test would read a moved-from string.
      const bool listened = midi::is_listened(*s.midi->muted, name);
      m.midi_inputs.emplace_back(std::move(name), listened);
    }
  }
  // No card list while the start-up has not published one.
  if (s.state.gpu) m.gpu_adapters = s.state.gpu->adapters;
  m.gpu_in_use = s.state.gpu_in_use;
  m.undo_label = step_label(s.state.history.undo);
  m.redo_label = step_label(s.state.history.redo);
  // The choice is the saved setting, while `gpu_in_use` above comes from the running state. They
  // can differ, as a new choice takes effect at the next launch, and `gpu_menu` shows both.
  m.gpu_choice = settings.carte_graphique;
  if (s.live) {
    const float d = s.live->definition;
    // Codes follow the row order of `output_definition_menu`: 0.75 gives 1, 0.5 gives 2, and any
    // other value, 1.0 or 0.6 alike, gives 0. Comparing floats with == works here because 0.75 and
    // 0.5 are exact in binary.
    m.output_definition = d == 0.75f ? 1 : d == 0.5f ? 2 : 0;
    m.fps_cap = s.live->frame_cap;
    m.auto_sequencing = s.live->automatic;
    m.output_fullscreen = s.live->output_window.has_value();
    m.light_crossfade = s.live->light_fade;
  }
  // Decides whether the scene entries of `edit_menu` and the "Studio" entry of `view_menu` can be
  // clicked.
  m.scene_selected = current_scene(s.state, s.project, s.edit, s.live).has_value();
  m.clipboard_has_scene = s.state.scene_clipboard.has_value();
  m.habillage_shown = s.project.habillage_on;
  m.scenes_library_open = s.state.scenes_library_open;
  m.styles_library_open = s.state.styles_library_open;
  m.habillages_library_open = s.state.habillages_library_open;
  // Armed counts: the recording was asked for, and the same entry takes it back.
  m.recording = s.recorder && s.recorder->state != record::RecState::Idle;
  m.source_is_demo = source && std::holds_alternative<audio::Demo>(*source);
  m.source_is_pc_sound = source && std::holds_alternative<audio::PcSound>(*source);
  m.send_statistics = settings.statistics_allowed();
  return m;
}

std::string checked_label(gui::Ui& ui, bool on, std::string_view text) {
  std::string mark = on ? gui::icon_text(ui.fonts().icon_table().code("circle-check")) : std::string();
  // Covers the unchecked case and also an icon that yields no text, so the label starts after a
  // mark of some kind either way.
  if (mark.empty()) mark = "\u2003";
  mark += "  ";
  mark += text;
  return mark;
}

bool menu_item(gui::Ui& ui, ActionQueue& queue, std::string_view label, std::string_view shortcut, bool enabled,
               Action command, std::string_view hover) {
  const bool clicked = gui::menu_item(ui, {label, shortcut, enabled, hover});
  // `enabled` is tested again here, so a disabled row never queues its command, whatever the
  // toolkit reports. `gpu_menu` and `midi_inputs_menu` count on this for their information lines.
  if (clicked && enabled) queue.push_back(command);
  return clicked && enabled;
}

void open_menu(gui::Ui& ui, ActionQueue& q, const std::vector<std::pair<std::string, std::filesystem::path>>& recent) {
  ui.allocate({220.0f, 0.0f});
  for (std::size_t i = 0; i < recent.size(); ++i) {
    // The index in the id keeps two projects with the same name apart. The same index goes into
    // the action, so the recent list must keep its order until the command has been carried out.
    ui.push_id(gui::Id::of("recent", i));
    menu_item(ui, q, recent[i].first, {}, true, Action::at(Action::OpenRecent, i));
    ui.pop_id();
  }
  // Left out when there is no recent project, so the menu does not begin with a line.
  if (!recent.empty()) gui::menu_separator(ui);
  entry(ui, q, "Ouvrir…", Action::of(Action::OpenProject));
  entry(ui, q, "Ouvrir un projet partagé (.zip)…", Action::of(Action::OpenSharedProject));
}

void files_menu(gui::Ui& ui, ActionQueue& q) {
  entry(ui, q, "Rassembler les fichiers…", Action::of(Action::GatherFiles));
  entry(ui, q, "Partager le projet…", Action::of(Action::ShareProject));
  entry(ui, q, "Retrouver les fichiers manquants…", Action::of(Action::FindMissingFiles));
  gui::menu_separator(ui);
  entry(ui, q, "Afficher le dossier du projet", Action::of(Action::ShowProjectFolder));
}

void edit_menu(gui::Ui& ui, ActionQueue& q, bool scene_selected, bool clipboard_has_scene) {
  entry(ui, q, "Copier la scène", Action::of(Action::CopyScene), scene_selected, "Ctrl+C");
  // Pasting depends on the clipboard alone and stays possible with no scene selected; the other
  // entries of this menu need a selected scene.
  entry(ui, q, "Coller la scène", Action::of(Action::PasteScene), clipboard_has_scene, "Ctrl+V");
  entry(ui, q, "Dupliquer la scène", Action::of(Action::DuplicateScene), scene_selected);
  entry(ui, q, "Renommer la scène…", Action::of(Action::RenameScene), scene_selected);
  entry(ui, q, "Retirer la scène de la playlist", Action::of(Action::RemoveSceneFromPlaylist), scene_selected);
  gui::menu_separator(ui);
  entry(ui, q, "Enregistrer la scène comme modèle", Action::of(Action::SaveSceneAsTemplate), scene_selected);
}

void create_menu(gui::Ui& ui, ActionQueue& q) {
  entry(ui, q, "Nouvelle playlist…", Action::of(Action::NewPlaylist));
  entry(ui, q, "Ajouter un modèle 3D…", Action::of(Action::AddModel));
  entry(ui, q, "Capturer une fenêtre…", Action::of(Action::CaptureWindow));
  entry(ui, q, "Nouveau style…", Action::of(Action::NewStyle));
}

void live_menu(gui::Ui& ui, ActionQueue& q, const MenuState& m) {
  ui.allocate({260.0f, 0.0f});
  check_entry(ui, q, m.auto_sequencing, i18n::tr("Enchaînement automatique"), Action::of(Action::ToggleAutoSequencing),
              "A");
  gui::menu_separator(ui);
  entry(ui, q, "Scène suivante", Action::of(Action::NextScene), true, "→");
  entry(ui, q, "Scène précédente", Action::of(Action::PreviousScene), true, "←");
  entry(ui, q, "Scène au hasard", Action::of(Action::RandomScene), true, "1");
  entry(ui, q, "Style au hasard", Action::of(Action::RandomStyle), true, "2");
  entry(ui, q, "Scène et style au hasard", Action::of(Action::RandomSceneAndStyle), true, "0");
  gui::menu_separator(ui);
  // `entry` translates its label but not its shortcut, so a shortcut that is a word, unlike "A" or
  // "F", is translated by the caller.
  entry(ui, q, "Lecture / pause du morceau", Action::of(Action::PlayPause), true, i18n::tr("Espace"));
  submenu(ui, "Source audio", 0.0f, [&] { audio_source_menu(ui, q, m); });
  gui::menu_separator(ui);
  // Only the label follows the state; the same toggle action starts and stops. `recording` is
  // already true while the recorder is armed, so the entry then offers to stop.
  entry(ui, q, m.recording ? "Arrêter l'enregistrement" : "Enregistrer", Action::of(Action::ToggleRecording), true, "E");
  check_entry(ui, q, m.output_fullscreen, i18n::tr("Sortie plein écran"), Action::of(Action::FullscreenOutput), "F");
}

void audio_source_menu(gui::Ui& ui, ActionQueue& q, const MenuState& m) {
  check_entry(ui, q, m.source_is_pc_sound, i18n::tr("Son du PC"), Action::of(Action::AudioSourcePc));
  // Position i is the one the name has in `UiState::input_devices`, since `menu_state` copies that
  // list in order without skipping anything. Filtering names here would make the action point at
  // another device.
  for (std::size_t i = 0; i < m.audio_inputs.size(); ++i) {
    ui.push_id(gui::Id::of("entree", i));
    check_entry(ui, q, m.audio_inputs[i].second, m.audio_inputs[i].first, Action::at(Action::AudioSourceInput, i));
    ui.pop_id();
  }
  check_entry(ui, q, m.source_is_demo, i18n::tr("Signal de démonstration"), Action::of(Action::AudioSourceDemo));
  gui::menu_separator(ui);
  entry(ui, q, "Fichier audio…", Action::of(Action::AudioSourceFile));
}

void view_menu(gui::Ui& ui, ActionQueue& q, const MenuState& m) {
  ui.allocate({260.0f, 0.0f});
  entry(ui, q, "Live", Action::of(Action::ShowLive));
  entry(ui, q, "Studio", Action::of(Action::ShowStudio), m.scene_selected);
  entry(ui, q, "Atelier des styles", Action::of(Action::OpenStylesWorkshop));
  entry(ui, q, "Atelier des habillages", Action::of(Action::OpenHabillageWorkshop));
  gui::menu_separator(ui);
  check_entry(ui, q, m.habillage_shown, i18n::tr("Afficher l'habillage"), Action::of(Action::ToggleHabillage), "H");
  gui::menu_separator(ui);
  check_entry(ui, q, m.scenes_library_open, i18n::tr("Bibliothèque de scènes"),
              Action::of(Action::ToggleScenesLibrary));
  check_entry(ui, q, m.styles_library_open, i18n::tr("Bibliothèque de styles"),
              Action::of(Action::ToggleStylesLibrary));
  check_entry(ui, q, m.habillages_library_open, i18n::tr("Bibliothèque d'habillages"),
              Action::of(Action::ToggleHabillagesLibrary));
}

void language_menu(gui::Ui& ui, ActionQueue& q) {
  // Each language under its own name, in the languages' index order.
  static constexpr std::string_view kNames[i18n::LANGUAGE_COUNT] = {"English", "Français", "Deutsch", "Italiano",
                                                                    "Español"};
  // Read once before the loop, so all rows are compared with the same value and at most one is
  // checked.
  const std::uint8_t current = i18n::LANGUE.load();
  for (std::uint8_t i = 0; i < i18n::LANGUAGE_COUNT; ++i)
    check_entry(ui, q, current == i, kNames[i], Action::language(i));
}

void performance_menu(gui::Ui& ui, ActionQueue& q, const MenuState& m) {
  submenu(ui, "Définition de la sortie", 0.0f, [&] { output_definition_menu(ui, q, m.output_definition); },
          i18n::tr("La scène est dessinée moins finement, puis agrandie à la taille de l'écran : plus fluide sur un "
                   "petit ordinateur."));
  check_entry(ui, q, m.light_crossfade, i18n::tr("Fondu enchaîné allégé"), Action::of(Action::ToggleLightCrossfade), {},
              i18n::tr("Pendant un fondu, l'ancienne scène est dessinée moins finement : elle s'efface, ça ne se voit "
                       "presque pas."));
  submenu(ui, "Images par seconde", 0.0f, [&] { fps_menu(ui, q, m.fps_cap); },
          i18n::tr("Au-delà de 60, l'ordinateur chauffe sans que ça se voie."));
  // With a single card there is nothing to choose, so the submenu appears from two adapters on.
  // Before the card list is published it is empty, which hides the submenu as well.
  if (m.gpu_adapters.size() >= 2)
    submenu(ui, "Carte graphique", 0.0f, [&] { gpu_menu(ui, q, m); },
            i18n::tr("La carte qui dessine les images. Prend effet au prochain lancement. Pour diffuser vers OBS, "
                     "choisissez la même carte que lui."));
}

void output_definition_menu(gui::Ui& ui, ActionQueue& q, std::uint8_t definition) {
  // Row order is shared with the codes set in `menu_state` and with the index sent by the action:
  // row 1 is checked for code 1 and sends 1. Reordering the labels means changing all three.
  static constexpr std::string_view kLabels[3] = {"Pleine (100 %)", "Équilibrée (75 %)", "Légère (50 %)"};
  for (std::uint8_t i = 0; i < 3; ++i)
    check_entry(ui, q, definition == i, i18n::tr(kLabels[i]), Action::at(Action::SetOutputDefinition, i));
}

void fps_menu(gui::Ui& ui, ActionQueue& q, std::uint32_t cap) {
  // 0 stands for no cap, shown as the screen's own rate. The action carries the row and not the
  // rate: choosing 30 sends 1, choosing the screen's rate sends 2. A cap that is not in this
  // table, such as 50, leaves all rows unchecked.
  static constexpr std::uint32_t kRates[3] = {60, 30, 0};
  for (std::uint8_t i = 0; i < 3; ++i) {
    const std::uint32_t v = kRates[i];
    const std::string label =
        v ? i18n::tr_args("{n} au plus", {{"n", std::to_string(v)}}) : std::string(i18n::tr("Celle de l'écran"));
    check_entry(ui, q, cap == v, label, Action::at(Action::SetFrameRate, i));
  }
}

void gpu_menu(gui::Ui& ui, ActionQueue& q, const MenuState& m) {
  ui.allocate({300.0f, 0.0f});
  // Index 0 is kept for the automatic choice, so the cards are shifted by one: the second adapter,
  // i = 1, sends 2. A saved choice that names a card not in the list checks no row, not even this
  // one.
  check_entry(ui, q, !m.gpu_choice, i18n::tr("Automatique (la plus puissante)"), Action::at(Action::SetGpu, 0));
  for (std::size_t i = 0; i < m.gpu_adapters.size(); ++i) {
    ui.push_id(gui::Id::of("carte", i));
    check_entry(ui, q, m.gpu_choice && *m.gpu_choice == m.gpu_adapters[i], m.gpu_adapters[i],
                Action::at(Action::SetGpu, i + 1));
    ui.pop_id();
  }
  if (m.gpu_in_use.empty()) return;
  gui::menu_separator(ui);
  // An information line, not a command: it is disabled, so `ShowAbout` only fills the parameter
  // and is never queued.
  menu_item(ui, q, i18n::tr_args("En cours : {carte}", {{"carte", m.gpu_in_use}}), {}, false,
            Action::of(Action::ShowAbout));
}

void learn_menu(gui::Ui& ui, ActionQueue& q, const MenuState& m) {
  ui.allocate({260.0f, 0.0f});
  entry(ui, q, "Associer des touches du clavier…", Action::of(Action::LearnKeyboard), true, "Ctrl+K");
  entry(ui, q, "Associer un contrôleur MIDI…", Action::of(Action::LearnMidi), true, "Ctrl+M");
  submenu(ui, "Entrées MIDI", 0.0f, [&] { midi_inputs_menu(ui, q, m.midi_inputs); });
}

void midi_inputs_menu(gui::Ui& ui, ActionQueue& q, const std::vector<std::pair<std::string, bool>>& inputs) {
  if (inputs.empty()) {
    // `ShowAbout` is a filler here too, as the row is disabled.
    entry(ui, q, "Aucune entrée MIDI", Action::of(Action::ShowAbout), false);
    return;
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    ui.push_id(gui::Id::of("midi", i));
    // The position refers to the list as `input_names()` gave it when the snapshot was built; the
    // action carries no name.
    check_entry(ui, q, inputs[i].second, inputs[i].first, Action::at(Action::ToggleMidiInput, i));
    ui.pop_id();
  }
}

void folders_menu(gui::Ui& ui, ActionQueue& q) {
  entry(ui, q, "Ouvrir le dossier du projet", Action::of(Action::OpenProjectFolder));
  entry(ui, q, "Ouvrir le dossier des enregistrements", Action::of(Action::OpenRecordingsFolder));
  entry(ui, q, "Ouvrir le dossier des projets", Action::of(Action::OpenProjectsFolder));
}

void main_menu_entries(gui::Ui& ui, ActionQueue& q, const MenuState& m) {
  entry(ui, q, "Nouveau projet…", Action::of(Action::NewProject));
  submenu(ui, "Ouvrir", 0.0f, [&] { open_menu(ui, q, m.recent_projects); });
  entry(ui, q, "Renommer le projet…", Action::of(Action::RenameProject));
  submenu(ui, "Fichiers du projet", 0.0f, [&] { files_menu(ui, q); });
  gui::menu_separator(ui);
  // Goes straight to `menu_item` because `history_label` has already translated the text. An empty
  // label still counts as a step: the row reads "Annuler" alone and stays enabled.
  menu_item(ui, q, history_label("Annuler", m.undo_label), "Ctrl+Z", m.undo_label.has_value(),
            Action::of(Action::Undo));
  menu_item(ui, q, history_label("Rétablir", m.redo_label), "Ctrl+Y", m.redo_label.has_value(),
            Action::of(Action::Redo));
  submenu(ui, "Scène", 0.0f, [&] { edit_menu(ui, q, m.scene_selected, m.clipboard_has_scene); });
  submenu(ui, "Créer", 0.0f, [&] { create_menu(ui, q); });
  gui::menu_separator(ui);
  submenu(ui, "Live", 0.0f, [&] { live_menu(ui, q, m); });
  submenu(ui, "Affichage", 0.0f, [&] { view_menu(ui, q, m); });
  gui::menu_separator(ui);
  submenu(ui, "Langue", 0.0f, [&] { language_menu(ui, q); });
  submenu(ui, "Performances", 0.0f, [&] { performance_menu(ui, q, m); });
  check_entry(ui, q, m.send_statistics, i18n::tr("Envoyer des statistiques d'utilisation anonymes"),
              Action::of(Action::ToggleStatistics), {},
              i18n::tr("Version, système et langue, avec un identifiant tiré au hasard : rien qui permette de vous "
                       "reconnaître."));
  submenu(ui, "MIDI et clavier", 0.0f, [&] { learn_menu(ui, q, m); });
  submenu(ui, "Dossiers", 0.0f, [&] { folders_menu(ui, q); });
  gui::menu_separator(ui);
  entry(ui, q, "Raccourcis clavier…", Action::of(Action::ShowShortcuts));
  entry(ui, q, "Diffuser vers OBS…", Action::of(Action::ShowObsHelp));
  entry(ui, q, "À propos de kelvaro", Action::of(Action::ShowAbout));
  gui::menu_separator(ui);
  entry(ui, q, "Quitter", Action::of(Action::Quit), true, "Alt+F4");
}

// `slot` keeps the result between frames: the picture is loaded and converted on the first call
// only, and later calls just look up the texture by name.
void logo(gui::Ui& ui, UiState::Logo& slot, const std::function<std::optional<gfx::Image>()>& load) {
  constexpr const char* kName = "logo";
  if (slot == UiState::Logo::NotTried) {
    std::optional<gfx::Image> picture = load();
    // Assumed failed until the texture is stored. A missing or invalid picture therefore stays
    // `Failed`, and the loader is not called again every frame.
    slot = UiState::Logo::Failed;
    if (picture && picture->valid()) {
      // The GUI's pictures are premultiplied.
      for (std::size_t i = 0; i + 3 < picture->rgba.size(); i += 4) {
        // Each group of four bytes is one pixel. Alpha, the fourth, is read but left unchanged;
        // the loop condition i + 3 < size stops before an incomplete last group.
        std::uint8_t* px = &picture->rgba[i];
        const gui::Colour c = gui::Colour::from_straight(px[0], px[1], px[2], px[3]);
        px[0] = c.r;
        px[1] = c.g;
        px[2] = c.b;
      }
      ui.textures().put(kName, *picture);
      slot = UiState::Logo::Loaded;
    }
  }
  const std::optional<gui::TextureRef> tex =
      slot == UiState::Logo::Loaded ? ui.textures().get(kName) : std::nullopt;
  // The height is checked because the width is found by dividing by it: a 200 x 50 picture becomes
  // 96 x 24. The word is also the fallback when a loaded texture can no longer be found.
  if (tex && tex->height > 0) {
    const float h = 24.0f;
    gui::image(ui, *tex, {static_cast<float>(tex->width) * h / static_cast<float>(tex->height), h});
  } else {
    gui::label(ui, "kelvaro", gui::TextStyle{gui::Family::Semi, 17.0f, el::kText});
  }
  ui.space(14.0f);
}

void update_notice(gui::Ui& ui, UiState& state, const maj::Maj* maj) {
  // Needs the resource, a manifest and no earlier dismissal. The button only raises `update_open`;
  // it starts nothing itself.
  if (maj && maj->manifest && !maj->dismissed) {
    gui::ButtonLook look;
    look.fill = kOrange;
    look.text = gui::TextStyle{gui::Family::Ui, 12.0f, gui::Colour(11, 11, 12)};
    look.text_colour = gui::Colour(11, 11, 12);
    const std::string label = i18n::tr_args("Mise à jour {v}", {{"v", maj->manifest->version}});
    const gui::Response r = gui::button(ui, label, look);
    ui.hover_text(i18n::tr("Une nouvelle version de kelvaro est disponible"));
    if (r.clicked) state.update_open = true;
  }
  ui.space(14.0f);
}

// Settles the open state first, from keys and click together, then draws the button with that
// state and the pop-up after it. The entries' actions are collected apart and join `queue` at the
// end.
void main_menu(gui::Ui& ui, ActionQueue& queue, const std::function<MenuState()>& snapshot) {
  // Taken before anything else sees them, whether the menu opens or closes.
  const bool alt_m = ui.input().consume_key(SDLK_m, gui::Mods::Alt);
  const bool f10 = ui.input().consume_key(SDLK_F10, gui::Mods::None);
  const gui::Id id = ui.id("menu principal");
  // The pop-up has its own id derived from the button's. The same `pid` must serve for the test,
  // the opening, the closing and the drawing.
  const gui::Id pid = id.with("gui::menu");
  const gui::Rect rect = ui.allocate({kButtonSide, kButtonSide}, id);
  const gui::Response r = ui.interact(rect, id, gui::Sense::Click);
  ui.hover_text(i18n::tr("Menu (Alt+M, F10)"));
  const bool was_open = gui::is_popup_open(ui, pid);
  // Counted rather than handled one by one, so that two triggers in one frame cancel out: F10
  // together with a click gives 2, which is even, and the menu stays as it was. One or three
  // triggers flip it.
  const int toggles = int(alt_m) + int(f10) + int(r.clicked);
  bool open = toggles % 2 ? !was_open : was_open;
  // Escape closes the open menu and goes no further (a learn mode stays on).
  if (open && ui.input().consume_key(SDLK_ESCAPE, gui::Mods::None)) open = false;
  // The toolkit is told only about a change; on other frames its own pop-up state is left alone.
  if (open != was_open) {
    if (open) gui::open_popup(ui, pid);
    else gui::close_popup(ui, pid);
  }
  // The record describes the button after this frame's toggles, so `on` can be true in the very
  // frame of the click.
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.id = id.value;
    w.kind = "menu_button";
    w.label = "menu principal";
    w.rect = rect;
    w.hovered = r.hovered;
    w.clicked = r.clicked;
    w.on = open;
    ui.record().widget(std::move(w));
  }
  gui::Painter p = ui.painter();
  if (open || r.hovered) p.rect_filled(rect, gui::Colour::white(14), gui::Rounding::all(8.0f));
  const gui::Colour dots = open ? kOrange : el::kText;
  // Offsets from the centre of the 30-point button put the dots 9, 15 and 21 points below its top
  // edge.
  for (const float dy : {-6.0f, 0.0f, 6.0f}) p.circle_filled({rect.cx(), rect.cy() + dy}, 2.0f, dots);

  ActionQueue chosen;
  gui::popup_below(ui, pid, rect, kMenuMinWidth, [&] {
    // Taken inside the pop-up's body, so a closed menu costs no settings read. One snapshot serves
    // all the rows of the frame, which keeps list positions the same between submenus.
    const MenuState m = snapshot();
    main_menu_entries(ui, chosen, m);
  });
  // The queue is empty here in the program (the command step empties it
  // each frame); appending keeps what a caller queued before the bar.
  queue.insert(queue.end(), chosen.begin(), chosen.end());
}

}  // namespace ui
