#pragma once
// What the song timeline needs of its neighbours. The band-level frames, the
// tap, the transport, the per-frame bands and the song markers are the real
// types of their modules; `Project` (the members of project::Project the
// timeline touches) and `Engine` (the source, live flag, tap and transport of
// audio::AudioEngine) stand in for resources that do not exist yet, kept to
// the fields named here so that swapping in the real ones is a matter of
// aliases or a thin adapter in this one place.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "audio/tap.h"
#include "audio/transport.h"
#include "project/markers.h"

namespace wave {

// One band-level frame: RMS of the three bands together and of each band.
using Frame = audio::LevelFrame;

// The song markers are the project's own records.
using Declencheur = project::Declencheur;
using Morceau = project::Morceau;

using Tap = audio::Tap;
using Transport = audio::Transport;
using Bands = analysis::Bands;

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

// The audio engine as the timeline sees it.
struct Engine {
  std::optional<std::filesystem::path> file;  // the current source, when it is a music file
  std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<Tap> tap = std::make_shared<Tap>();
  std::shared_ptr<Transport> transport = std::make_shared<Transport>();
};

}  // namespace wave
