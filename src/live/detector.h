#pragma once
// The ears of the show: the music event detector and the tempo tracker, as
// plain functions on live::Live that live::tick calls every frame in this
// order:
//   live::detect(live, ears);            // records in, detections out
//   live::age_event(live, ears.dt);      // a detection not taken in 0.6 s expires
//   live::track_tempo(live, ears);       // onsets in, tempo estimate once a second
//   live::count_beats(live);             // the beat grid
//   live::update_scene_length(live, dtc);
//   live::adapt_pressure(live, dtc);
// (live::hear runs the first two, live::keep_time the rest.) Tests feed them
// a fake tap or band means and step `dt` themselves.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "live/live.h"

namespace audio {
struct Tap;
}  // namespace audio

namespace live {

// What the stages read of the world in one run.
struct Ears {
  float dt = 0.0f;  // the frame's delta time, seconds
  // The audio engine's live-audio flag: records and onsets come from `tap`
  // (read under its lock) while it is set, else from the band means below.
  bool live_audio = false;
  const audio::Tap* tap = nullptr;
  // The raw bass, mid and high means of the per-frame analysis.
  float bass_raw = 0.0f;
  float mid_raw = 0.0f;
  float high_raw = 0.0f;
  double position = 0.0;  // playback position, seconds (for the detection log)
  bool debug_detect = false;  // log every detection
  bool debug_bpm = false;     // log every tempo estimate
};

// The delta used by fades, smoothing and the fallback samplers.
float capped(float dt);

// The level table, by reactivity (0, 1, 2; larger counts as 2).
struct Level {
  float bars;
  float length_without_tempo;  // seconds
  float window;                // seconds
  float pressure_decay;
  float floor_factor;
};
const Level& level_of(std::uint8_t reactivity);

// Comparison window in entries for a window in seconds: round(window / 0.02) in 50..400.
std::size_t window_entries(float window_seconds);
// min(len(levels) / (window entries + 50), 1): 1 once the detector can judge.
float readiness(const Live& live);

// The mean of column c (0 bass, 1 mid, 2 high, 3 mean of mid and high) over
// entries [a, b) of the level history; 0 for an empty range. a <= b <= size.
float band_mean(const Ring<Levels, LEVELS_KEPT>& levels, std::size_t a, std::size_t b, int c);

// The bass median of the level history: the entry of rank floor(n/2) in
// ascending order (0 for an empty history).
float bass_median(const Live& live);

// Stage 1 and 2 of the detector: takes the new analysis records (at most 100),
// analyses each, and leaves the latest detection in `event`.
void detect(Live& live, const Ears& ears);
// One 20 ms record of the three band energies (linear), as detect does with
// each record it takes. `pressure` is the threshold the run began with.
void analyse_record(Live& live, float bass, float mid, float high, float pressure, const Ears& ears);
// Ages a waiting detection; past 0.6 s it is dropped, a Cross recorded in
// `ignored` with "transition en cours".
void age_event(Live& live, float dt);
// Keeps `ignored` to its room (the recorder drains it; nothing else does).
void cap_ignored(Live& live);

// Onset intake and the once-a-second tempo estimate.
void track_tempo(Live& live, const Ears& ears);
// One tempo estimate from the 1200 onsets held (the step track_tempo makes
// once a second).
void estimate_tempo(Live& live, bool debug_log);

// An estimate brought to the octave of the reference: halved near twice it,
// doubled near half of it.
float fold_octave(float bpm, std::optional<float> ref);

struct BeatGrid {
  bool found = false;
  float period = 0.0f;  // seconds
  float phase = 0.0f;   // seconds since the last beat
};
// The beat grid on the newest 400 onsets: found with a tempo and 400 onsets.
BeatGrid beat_phase(const Live& live);
// Counts a beat when the grid's phase went back since the last count.
void count_beats(Live& live);

// The target scene length, smoothed towards bars of the tempo (or the level's
// length without tempo).
void update_scene_length(Live& live, float dtc);
// The adaptive threshold: decays once the scene is older than half its
// target, never under a floor from the recent gauge values.
void adapt_pressure(Live& live, float dtc);

// The stages of live::tick's steps 2 and 3.
void hear(Live& live, const Ears& ears);
void keep_time(Live& live, const Ears& ears);

// The text of a detection in the logs ("Cross Drop 3", "Peak 4").
std::string detection_text(const Detection& d);

}  // namespace live
