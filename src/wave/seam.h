#pragma once
// What the song timeline needs of its neighbours, in the least form it needs:
// the song's markers and the project members it touches, the analysis tap's
// band levels, the playback transport, the per-frame band means, the audio
// engine's source and the ffmpeg location.
//
// The song markers are project::Morceau and project::Declencheur; the rest
// stand in for project::Project, audio::Tap, audio::Transport, analysis::Bands, audio::AudioEngine and
// media::ffmpeg_path until those modules exist; each is kept to the fields
// named here so that swapping in the real type is a matter of aliases or a
// thin adapter in one place.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "project/markers.h"

namespace wave {

// One band-level frame: RMS of the three bands together and of each band.
struct Frame {
  float total = 0.0f;
  float low = 0.0f;
  float mid = 0.0f;
  float high = 0.0f;
  friend bool operator==(const Frame&, const Frame&) = default;
};

// The song markers are the project's own records.
using Declencheur = project::Declencheur;
using Morceau = project::Morceau;

struct Playlist {
  std::string id;
  std::vector<std::string> styles;  // style ids listed by the playlist
};

// The project members the song timeline reads or writes.
struct Project {
  project::Reperes reperes;  // song key -> markers
  std::vector<Playlist> playlists;
  std::size_t active_playlist = 0;  // taken no higher than the last playlist
  std::vector<std::string> scene_ids;
  std::vector<std::string> style_ids;
  std::uint64_t instance = 0;
  bool modified = false;
};

// The cleaning of a song entry against the project's scenes and styles: a
// missing scene and a non-empty missing style are dropped, changes left with
// neither are removed, the rest sorted by time (stable).
Morceau prune_triggers(const Morceau& entry, const Project& project);

// The analysis tap's band-level history (guarded by `mutex`).
struct Tap {
  std::mutex mutex;
  std::deque<Frame> levels;  // at most 1200, oldest first
  std::uint64_t levels_count = 0;  // frames produced since start-up
};

// Lock-free playback values; loop bounds are NaN when unset.
struct Transport {
  std::atomic<double> position{0.0};  // frames
  std::atomic<std::uint64_t> rate{44100};
  std::atomic<double> loop_start{std::numeric_limits<double>::quiet_NaN()};
  std::atomic<double> loop_end{std::numeric_limits<double>::quiet_NaN()};
};

// The raw band means of the per-frame analysis.
struct Bands {
  float bass_raw = 0.0f;
  float mid_raw = 0.0f;
  float high_raw = 0.0f;
};

// The audio engine as the timeline sees it.
struct Engine {
  std::optional<std::filesystem::path> file;  // the current source, when it is a music file
  std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<Tap> tap = std::make_shared<Tap>();
  std::shared_ptr<Transport> transport = std::make_shared<Transport>();
};

// The ffmpeg executable to start.
std::filesystem::path ffmpeg_path();

}  // namespace wave
