#pragma once
// The neighbours the song timeline works with, under the short names it
// uses: the band-level frames, the analysis tap, the transport, the audio
// engine, the per-frame bands, the project and its song markers.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "audio/engine.h"
#include "audio/source.h"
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

// The audio engine: its current source (a file or not), its live-audio flag,
// its tap and its transport.
using Engine = audio::AudioEngine;

}  // namespace wave
