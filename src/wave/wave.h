#pragma once
// The song timeline: the current song's chosen section breaks, its markers
// taken from the project, the timeline's loop and zoom, the two questions the
// live panel asks on its behalf, and short sound and scene-change histories.
// `update` keeps it in step with the playback once a frame; the edit
// functions below are what the live panel's timeline calls.
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "live/live.h"
#include "wave/neighbours.h"
#include "wave/track.h"

namespace wave {

struct HistoryEntry {
  float time = 0.0f;  // elapsed run time
  float total = 0.0f, low = 0.0f, mid = 0.0f, high = 0.0f;
};

struct ChangeEntry {
  const char* reason = "";
  float time = 0.0f;
};

struct ChosenWith {
  float threshold = 0.0f;  // threshold factor T
  float spacing = 0.0f;    // seconds
  std::string song;
  friend bool operator==(const ChosenWith&, const ChosenWith&) = default;
};

struct Lookup {
  std::uint64_t instance = 0;
  std::string key;
  friend bool operator==(const Lookup&, const Lookup&) = default;
};

struct Range {
  float start = 0.0f;
  float end = 0.0f;
  friend bool operator==(const Range&, const Range&) = default;
};

inline constexpr std::size_t HISTORY_SECONDS = 21;
inline constexpr std::size_t CHANGES_MAX = 300;

// Starts the analysis of a song with its generation (tests replace it).
using Launcher = std::function<void(std::string path, std::uint64_t gen)>;

struct Wave {
  std::deque<HistoryEntry> history;
  std::deque<ChangeEntry> changes;
  std::vector<float> ruptures;  // ascending
  std::string key;
  std::string song;
  Morceau markers;
  std::optional<std::string> requested;
  std::optional<std::string> playlist;
  std::optional<std::string> pending_playlist;
  std::optional<Lookup> lookup;
  std::optional<ChosenWith> chosen_with;
  std::shared_ptr<AnalysisSlot> analysis = std::make_shared<AnalysisSlot>();
  std::shared_ptr<std::atomic<std::uint64_t>> generation = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<DetailSlot> detail = std::make_shared<DetailSlot>();
  std::shared_ptr<std::atomic<bool>> detail_busy = std::make_shared<std::atomic<bool>>(false);
  std::uint64_t levels_seen = 0;
  std::optional<Range> zoom;
  std::optional<Range> loop_region;
  float history_clock = 0.0f;
  float now = 0.0f;
  float last_position = 0.0f;
  float history_peak = 0.0f;
  std::optional<std::uint8_t> reactivity;
  std::optional<std::uint8_t> reactivity_request;
  std::optional<bool> reactivity_answer;
  std::optional<bool> playlist_answer;

  // Where analyses find ffmpeg and the cache (empty: the program's defaults).
  Options options;
  // The older per-user break edits (empty: the program's "ruptures.json").
  std::filesystem::path ruptures_file;
  // Empty: a detached thread running analysis_thread.
  Launcher launch;
};

// The song's entry in the project, created when missing; marks the project modified.
Morceau& markers_entry(Wave& w, Project& project);
void move_rupture(Wave& w, Project& project, float from, float to, bool exact);
enum class Side { Scene, Style };
void set_trigger(Wave& w, Project& project, float time, Side side, std::optional<std::string> id);
void reset_markers(Wave& w, Project& project);
float snap_to_onset(const std::vector<float>& onset, float time);
void fire_trigger(live::Live& live, const Project& project, const std::optional<std::string>& scene,
                  const std::optional<std::string>& style);

// The breaks chosen from an analysis' candidates and the user's corrections,
// ascending. `threshold` is the factor T, `spacing` the minimum distance in seconds.
std::vector<float> choose_breaks(const TrackAnalysis& a, const Morceau& markers, float threshold,
                                 float spacing);

// Older break edits of one song from the text of "ruptures.json": the record
// under `key`, else the one under `path`; nothing when there is none or the
// text is not of that form.
struct OldEdits {
  std::vector<float> ajouts;
  std::vector<float> retraits;
};
std::optional<OldEdits> parse_old_edits(std::string_view text, const std::string& key,
                                        const std::string& path);

struct FrameTime {
  float delta = 0.0f;    // seconds
  float elapsed = 0.0f;  // seconds since start
};

// Once a frame, after the per-frame analysis.
void update(Wave& w, live::Live& live, const Bands& bands, const Engine& engine, Project& project,
            FrameTime time);

}  // namespace wave
