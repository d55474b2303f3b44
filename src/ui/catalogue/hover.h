#pragma once
// The preview video a catalogue card plays while the pointer rests on it:
// 0.3 s after the pointer came onto the card, an ffmpeg child decodes the
// item's preview file ("apercus", fetched on first demand) into raw
// 320 x 180 RGBA frames on a pipe; a reader thread keeps only the newest
// frame and the card uploads it into the one texture "apercu_catalogue".
// At most one preview plays in the whole program.
//
//   ui::catalogue::HoverState& h = ...;              // held by ui::UiState
//   auto video = ui::catalogue::hover_frame(item.id, h, ui);   // before the picture
//   ... draw the card with `video` or its still picture ...
//   ui::catalogue::hover_video(item, r.hovered, picture_centre, cat, h, ui);
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "gui/ui.h"
#include "platform/process.h"

namespace ui::catalogue {

inline constexpr std::uint32_t kPreviewWidth = 320;
inline constexpr std::uint32_t kPreviewHeight = 180;
inline constexpr std::size_t kPreviewFrameBytes = std::size_t{kPreviewWidth} * kPreviewHeight * 4;
inline constexpr double kHoverDelay = 0.3;  // seconds of rest before a preview starts
inline constexpr const char* kPreviewTexture = "apercu_catalogue";

// The newest frame, shared between the reader thread and the interface.
struct FrameSlot {
  std::mutex mutex;
  std::optional<std::vector<std::uint8_t>> frame;  // kPreviewFrameBytes, rows top to bottom
  std::atomic<bool> reader_done{false};            // the reader thread has ended
};

// The running preview.
struct PreviewPlayer {
  platform::Child process;
  std::string id;
  std::shared_ptr<FrameSlot> slot;
  std::optional<gui::TextureRef> texture;
  std::uint64_t frames_shown = 0;  // frames taken into the texture
};

// The hover fields of the interface state.
struct HoverState {
  // The card under the pointer and the GUI clock time it came onto it.
  std::optional<std::pair<std::string, double>> catalogue_hover;
  std::optional<PreviewPlayer> catalogue_player;
  // The decoder to run; empty: media::ffmpeg_path().
  std::filesystem::path ffmpeg;
};

// The player's texture when a player runs for this id and has one; takes
// the newest frame into it first.
std::optional<gui::TextureRef> hover_frame(const std::string& id, HoverState& h, gui::Ui& ui);

// After the card is drawn: follows the pointer, starts the player once the
// pointer rested long enough and the preview file is on disk, draws the
// spinner while it downloads, stops the player when the pointer leaves.
void hover_video(const ::catalogue::Contenu& item, bool hovered, gui::Point picture_centre,
                 ::catalogue::Catalogue& cat, HoverState& h, gui::Ui& ui);

// Kills and reaps the player's ffmpeg and frees its texture (none running:
// nothing to do).
void stop_player(HoverState& h, gui::Textures& textures);

// The decoder's arguments for a preview file (the program first).
std::vector<std::string> preview_arguments(const std::filesystem::path& ffmpeg, const std::filesystem::path& file);

// Thread body: whole frames from the pipe into the slot until the pipe ends
// or fails; closes the pipe.
void read_preview_frames(platform::PipeEnd pipe, std::shared_ptr<FrameSlot> slot);

// The spinner over a picture's centre at GUI clock time t (seconds).
void draw_spinner(gui::Painter& p, gui::Point centre, double t);

}  // namespace ui::catalogue
