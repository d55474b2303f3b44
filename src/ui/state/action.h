#pragma once
// ui::Action: one menu command. Menu entries append it to the frame's queue
// (UiState::actions) while the top bar is drawn; ui::ui carries the whole
// queue out in one place right after the bar, so no menu changes state
// while it is drawn and the rest of the frame already shows the effect.
//
//   state.actions.push_back(ui::Action::of(ui::Action::NextScene));
//   state.actions.push_back(ui::Action::at(ui::Action::SetFrameRate, 1));   // 30 images/s
//   state.actions.push_back(ui::Action::language(i18n::FR));
#include <cstdint>

namespace ui {

struct Action {
  // The tags are fixed numbers (57 is not used).
  enum Tag : std::uint8_t {
    NewProject = 0,
    OpenProject = 1,
    OpenRecent = 2,
    OpenSharedProject = 3,
    RenameProject = 4,
    GatherFiles = 5,
    ShareProject = 6,
    FindMissingFiles = 7,
    ShowProjectFolder = 8,
    Quit = 9,
    Undo = 10,
    Redo = 11,
    CopyScene = 12,
    PasteScene = 13,
    DuplicateScene = 14,
    RenameScene = 15,
    RemoveSceneFromPlaylist = 16,
    NewPlaylist = 17,
    AddModel = 18,
    CaptureWindow = 19,
    NewStyle = 20,
    SaveSceneAsTemplate = 21,
    ToggleAutoSequencing = 22,
    NextScene = 23,
    PreviousScene = 24,
    RandomScene = 25,
    RandomStyle = 26,
    RandomSceneAndStyle = 27,
    PlayPause = 28,
    ToggleRecording = 29,
    FullscreenOutput = 30,
    AudioSourceDemo = 31,
    AudioSourcePc = 32,
    AudioSourceInput = 33,
    AudioSourceFile = 34,
    ShowLive = 35,
    ShowStudio = 36,
    OpenStylesWorkshop = 37,
    OpenHabillageWorkshop = 38,
    ToggleHabillage = 39,
    ToggleScenesLibrary = 40,
    ToggleStylesLibrary = 41,
    ToggleHabillagesLibrary = 42,
    SetLanguage = 43,
    SetOutputDefinition = 44,
    ToggleLightCrossfade = 45,
    SetFrameRate = 46,
    SetGpu = 47,
    ToggleStatistics = 48,
    LearnKeyboard = 49,
    LearnMidi = 50,
    ToggleMidiInput = 51,
    OpenProjectFolder = 52,
    OpenRecordingsFolder = 53,
    OpenProjectsFolder = 54,
    ShowShortcuts = 55,
    ShowObsHelp = 56,
    ShowAbout = 58,
  };
  Tag tag = Quit;
  std::uint8_t arg = 0;     // SetLanguage only: the language number
  std::uint64_t index = 0;  // the commands that pick an element of a list

  static Action of(Tag t) { return {t, 0, 0}; }
  static Action at(Tag t, std::uint64_t i) { return {t, 0, i}; }
  static Action language(std::uint8_t l) { return {SetLanguage, l, 0}; }
  friend bool operator==(const Action&, const Action&) = default;
};

}  // namespace ui
