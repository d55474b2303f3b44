#pragma once
// What the song timeline needs of its neighbours. The band-level frames, the
// tap, the transport, the per-frame bands, the project and its song markers
// are the real types of their modules; `Engine` (the source, live flag, tap
// and transport of audio::AudioEngine) stands in for the engine resource,
// kept to the fields named here so that swapping in the real one is a matter
// of an alias or a thin adapter in this one place.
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
#include "project/project.h"

namespace wave {

// One band-level frame: RMS of the three bands together and of each band.
using Frame = audio::LevelFrame;

// The song markers are the project's own records.
using Declencheur = project::Declencheur;
using Morceau = project::Morceau;

using Tap = audio::Tap;
using Transport = audio::Transport;
using Bands = analysis::Bands;

// The open project (its markers, playlists, scenes, styles, serial and
// modified flag are what the timeline touches).
using Project = project::Project;

// The audio engine as the timeline sees it.
struct Engine {
  std::optional<std::filesystem::path> file;  // the current source, when it is a music file
  std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<Tap> tap = std::make_shared<Tap>();
  std::shared_ptr<Transport> transport = std::make_shared<Transport>();
};

}  // namespace wave
