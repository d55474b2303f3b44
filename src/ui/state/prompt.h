#pragma once
// The shared name prompt and the playlist questions the main window asks.
//
//   state.name_prompt = ui::NamePrompt{ui::prompt::RenamePlaylist{2, "p3"}, "Concert"};
//   state.playlist_confirm = ui::PlaylistConfirm{ui::PlaylistConfirm::Empty, 1, "p2"};
//
// Whoever opens a prompt replaces the one open before; the main window shows
// it, and carries out its kind once the user validates.
#include <cstdint>
#include <string>
#include <variant>

namespace ui {

namespace prompt {
struct NewProject {
  friend bool operator==(const NewProject&, const NewProject&) = default;
};
struct RenameProject {
  friend bool operator==(const RenameProject&, const RenameProject&) = default;
};
struct NewPlaylist {
  friend bool operator==(const NewPlaylist&, const NewPlaylist&) = default;
};
struct RenamePlaylist {
  std::uint64_t index = 0;
  std::string id;  // the playlist's id when opened: a rename acts on that playlist only
  friend bool operator==(const RenamePlaylist&, const RenamePlaylist&) = default;
};
struct RenameScene {
  std::string scene;
  friend bool operator==(const RenameScene&, const RenameScene&) = default;
};
struct NewStyle {
  friend bool operator==(const NewStyle&, const NewStyle&) = default;
};
struct NewSceneStyle {
  std::string scene;
  friend bool operator==(const NewSceneStyle&, const NewSceneStyle&) = default;
};
struct RenameStyle {
  std::string style;
  friend bool operator==(const RenameStyle&, const RenameStyle&) = default;
};
struct HabillageAsTemplate {
  std::string habillage;
  friend bool operator==(const HabillageAsTemplate&, const HabillageAsTemplate&) = default;
};
struct StyleAsTemplate {
  std::string style;
  friend bool operator==(const StyleAsTemplate&, const StyleAsTemplate&) = default;
};
struct RenameHabillage {
  std::string habillage;
  friend bool operator==(const RenameHabillage&, const RenameHabillage&) = default;
};
struct RenameLayer {
  std::string habillage;
  std::uint64_t layer = 0;
  friend bool operator==(const RenameLayer&, const RenameLayer&) = default;
};
}  // namespace prompt

// The kinds in their fixed order (the index is the kind's number).
using PromptKind = std::variant<prompt::NewProject, prompt::RenameProject, prompt::NewPlaylist, prompt::RenamePlaylist,
                                prompt::RenameScene, prompt::NewStyle, prompt::NewSceneStyle, prompt::RenameStyle,
                                prompt::HabillageAsTemplate, prompt::StyleAsTemplate, prompt::RenameHabillage,
                                prompt::RenameLayer>;

struct NamePrompt {
  PromptKind kind;
  std::string text;  // being edited, pre-filled by the opener
  friend bool operator==(const NamePrompt&, const NamePrompt&) = default;
};

// A question about a playlist (or the live styles) waiting for its answer.
// The playlist's id is kept beside its position: the answer acts on that
// playlist only, so an undo or a change made while the question is open
// never empties or removes another one.
struct PlaylistConfirm {
  enum Kind : std::uint8_t { Empty, Delete, RemoveLiveStyles };
  Kind kind = Empty;
  std::uint64_t index = 0;
  std::string id;
  friend bool operator==(const PlaylistConfirm&, const PlaylistConfirm&) = default;
};

}  // namespace ui
