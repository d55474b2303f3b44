#pragma once
// live::Live: the state of the live show, one resource for the whole run.
//
// What it holds: the scene list the show plays (scene source keys), the scene
// shown and the one requested, the automaton's phase and fade level, copies of
// the project's sequencing settings, the music event detector and the tempo
// tracker, the status line, and three values read from the settings file when
// the resource is built.
//
// Using it
// --------
//   live::Live live;                                 // reads the settings file
//   live::set_scenes(live, {"scene:a", "scene:b"});  // keeps the shown scene by text
//   live::step_scene(live, +1);                      // by hand
//   live::next_scene(live, live::reason::TIMER);     // in order or at random
//   live::request_scene(live, 1, live::reason::MARKER);  // a chosen index
//   std::string_view text = live::reason_label(live.reason);
// The automaton (live::tick) carries requests out; the detector and tempo
// stages it runs are in live/detector.h and live/tempo.h.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ecs/entity.h"
#include "gfx/assets/assets.h"
#include "gfx/window.h"

namespace gltf {
struct Gltf;  // a loaded glTF file
}  // namespace gltf
namespace project {
struct Config;
}  // namespace project

namespace live {

// A style choice: none means "no style", a text names a style. A field of
// type StyleChange that is absent leaves the style as it is.
using StyleChoice = std::optional<std::string>;
using StyleChange = std::optional<StyleChoice>;

// Phases of the show automaton.
inline constexpr std::uint8_t PHASE_TOUR = 0;   // warm-up tour: every scene loaded once at black
inline constexpr std::uint8_t PHASE_SHOW = 1;   // a scene is on show
inline constexpr std::uint8_t PHASE_LEAVE = 2;  // leaving the scene (fading out, or asking a cross-fade)
inline constexpr std::uint8_t PHASE_WAIT = 3;   // waiting for the new scene
inline constexpr std::uint8_t PHASE_ENTER = 4;  // entering it (fading in)

// Why a scene change was asked: static French texts, shown through
// reason_label and written into recording reports as they are.
namespace reason {
inline constexpr const char* MANUAL = "manuel";
inline constexpr const char* VARIATION = "variation";
inline constexpr const char* BREAK = "break";
inline constexpr const char* DROP = "drop";
inline constexpr const char* RETURN = "reprise";
inline constexpr const char* BUILD = "montée sans drop";
inline constexpr const char* PEAK = "la musique explose";
inline constexpr const char* TIMER = "scène longue";
inline constexpr const char* SONG_BREAK = "rupture du morceau";
inline constexpr const char* UNREADABLE = "scène illisible";
inline constexpr const char* MARKER = "repère du morceau";
// Causes of a detection that was not followed (the second text of `ignored`).
inline constexpr const char* TOO_SOON = "écart minimum";
inline constexpr const char* IN_TRANSITION = "transition en cours";
}  // namespace reason

// The kind of passage the music crossed into.
enum class CrossKind : std::uint8_t { Variation = 0, Break = 1, Drop = 2, Return = 3, Build = 4 };

struct Cross {
  CrossKind kind = CrossKind::Variation;
  std::uint32_t pass = 0;
  friend bool operator==(const Cross&, const Cross&) = default;
};
// The gauge reached 18: the music explodes.
struct Peak {
  std::uint32_t pass = 0;
  friend bool operator==(const Peak&, const Peak&) = default;
};
// One detection of the music event detector.
using Detection = std::variant<Cross, Peak>;

// The reason a detection asks a change with.
const char* reason_of(CrossKind kind);
const char* reason_of(const Detection& d);
std::uint32_t pass_of(const Detection& d);

// A fixed-room history, oldest first; pushing onto a full one drops the oldest.
template <typename T, std::size_t N>
class Ring {
public:
  static constexpr std::size_t capacity = N;
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](std::size_t i) const {
    const std::size_t k = head_ + i;  // i < size <= N, so k < 2N
    return items_[k < N ? k : k - N];
  }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[size_ - 1]; }
  void push_back(const T& v) {
    ++writes_;
    if (size_ == N) {
      items_[head_] = v;
      head_ = head_ + 1 == N ? 0 : head_ + 1;
    } else {
      const std::size_t k = head_ + size_;
      items_[k < N ? k : k - N] = v;
      ++size_;
    }
  }
  void pop_front() {
    if (size_ == 0) return;
    ++writes_;
    head_ = head_ + 1 == N ? 0 : head_ + 1;
    --size_;
  }
  // Calls f on entries [a, b) in order, as at most two contiguous runs.
  template <typename F>
  void each_in(std::size_t a, std::size_t b, F&& f) const {
    for (std::size_t i = a; i < b;) {
      const std::size_t k = head_ + i < N ? head_ + i : head_ + i - N;
      const std::size_t run = std::min(b - i, N - k);
      for (std::size_t j = 0; j < run; ++j) f(items_[k + j]);
      i += run;
    }
  }
  void clear() {
    head_ = size_ = 0;
    ++writes_;
  }
  // Counts every change, so that a copy kept beside the ring can tell it is stale.
  std::uint64_t writes() const { return writes_; }
  template <typename F>
  void each(F&& f) const {
    for (std::size_t i = 0; i < size_; ++i) f((*this)[i]);
  }

private:
  std::array<T, N> items_{};
  std::size_t head_ = 0;
  std::size_t size_ = 0;
  std::uint64_t writes_ = 0;
};

// Bass, mid and high level in dB, each at least -70.
using Levels = std::array<float, 3>;

inline constexpr std::size_t LEVELS_KEPT = 450;
inline constexpr std::size_t ENERGY_KEPT = 300;
inline constexpr std::size_t ONSETS_KEPT = 1200;
inline constexpr std::size_t ESTIMATES_KEPT = 6;
inline constexpr std::size_t IGNORED_KEPT = 200;

struct Live {
  // Built once with the program's resources: reads `definition_sortie`,
  // `fondu_allege` and `cadence` from the settings file.
  Live();
  // Built from a settings record already read.
  explicit Live(const project::Config& settings);

  // --- Scene list and requests.
  std::vector<std::string> scenes;  // scene source keys, in playlist order; see set_scenes
  std::optional<std::size_t> current;  // the scene shown
  std::optional<std::size_t> pending;  // the scene requested next
  const char* reason = "";             // reason of the last request
  std::optional<const char*> shown_reason;  // reason that brought the scene shown
  bool manual = false;                 // the pending change was asked by hand
  std::uint64_t changes = 0;           // switches made since start
  float since_change = 0.0f;           // seconds since the last request
  std::vector<std::size_t> bag;        // random order: indexes not played in this round
  std::uint32_t rng = 0x9e3779b9u;     // xorshift32 state of the random order
  std::vector<std::size_t> warmup;     // warm-up tour still to show, taken from the end
  bool restart = true;                 // the show must start again from its list
  std::uint64_t unreadable_skips = 0;  // scenes skipped in a row because they failed to load
  StyleChange style_at_switch;         // style to select when the pending scene is switched to
  StyleChange style_now;               // style to select at once (project sync takes it)
  std::optional<std::uint32_t> ruptures;  // section breaks of the current song, while one is followed
  bool rupture_hit = false;            // playback just passed a section break
  // Set at each switch for the song timeline, which takes it.
  std::optional<const char*> last_change_reason;

  // --- Phase and picture.
  std::uint8_t phase = PHASE_SHOW;
  float phase_time = 0.0f;   // time spent in phases 0 and 3
  float fade_level = 1.0f;   // 1 full picture, 0 black
  float dim = 1.0f;          // silence darkening factor, smoothed
  bool cross_request = false;  // asks transition::begin for a cross-fade
  std::string status;        // the automaton's status line, translated
  std::optional<gfx::WindowId> output_window;  // the open output window
  std::optional<int> output_monitor;           // the display chosen for it

  std::map<std::string, gfx::Handle<gltf::Gltf>> preloaded;  // model path -> kept-loaded asset

  // --- Copies of the project's sequencing settings.
  bool automatic = false;           // automatic scene changes (the project's "auto")
  std::uint8_t reactivity = 1;      // 0, 1 or 2
  bool auto_length = true;          // gaps follow scene_length instead of min_gap/max_gap
  bool details = false;
  std::uint8_t silence_mode = 0;    // 0 keep, 1 darken, 2 black
  float min_gap = 8.0f;
  float max_gap = 40.0f;
  bool timer = true;                // the "scène longue" timer
  bool random = true;               // random order, else in order
  bool through_black = false;       // fade to black, else cross-fade
  float fade = 0.8f;                // fade length, seconds
  std::uint8_t fx_auto = 0;         // 0 no, 1 with each automatic scene change, 2 on events alone
  std::uint8_t fx_order = 1;
  bool fx_none = false;
  float fx_gap = 8.0f;
  // Kept in step with the project by its synchronisation.
  float comparaison = 2.0f;  // comparison factor, 1 to 8
  bool caler_beat = false;   // beat alignment (always off when a project is installed)
  std::optional<std::string> playlist;  // the playlist the show follows
  // The active playlist's (style, dressing) pair when the show kept its own
  // playlist, remembered until that pair changes.
  std::optional<std::pair<StyleChoice, std::optional<std::string>>> remembered;

  // --- Effects requests.
  bool fx_change = false;
  bool fx_change_manual = false;
  std::uint8_t fx_at_switch = 0;  // 1 sets fx_change, 2 fx_change_manual, at the switch
  float since_fx = 0.0f;

  // --- Music event detector.
  Ring<Levels, LEVELS_KEPT> levels;  // 50 Hz, 9 s
  // The bass column of `levels` in ascending order, kept beside it by the
  // detector for its median (rebuilt when `levels` changed otherwise).
  std::array<float, LEVELS_KEPT> bass_order{};
  std::size_t bass_order_size = 0;
  std::uint64_t bass_order_writes = 0;  // levels.writes() it matches
  Ring<float, ENERGY_KEPT> energy;   // gauge every fifth level sample, 30 s
  std::uint64_t samples = 0;
  float gauge = 0.0f;
  float gauge_fast = 0.0f;
  float pressure = 4.0f;  // adaptive threshold, kept in 1..17
  bool fixed_pressure = false;
  bool armed = true;
  bool loud = false;
  bool silent = false;
  float silence_time = 0.0f;
  bool after_silence = false;
  std::uint32_t rise_state = 0;  // 0 nothing, 1 break, 2 rise
  float rise_time = 0.0f;
  float quiet_time = 0.0f;
  float quiet_ref = 0.0f;
  std::uint32_t event_id = 0;
  std::optional<Detection> event;
  float event_age = 0.0f;
  std::uint32_t handled_pass = 0;
  std::vector<std::pair<const char*, const char*>> ignored;  // (reason, cause); the recorder drains it
  float scene_length = 25.0f;  // target scene duration, smoothed
  float window = 3.0f;         // comparison window, seconds
  std::uint64_t tap_seen = 0;
  float synth_acc = 0.0f;

  // --- Tempo tracker.
  Ring<float, ONSETS_KEPT> onsets;  // 100 Hz onset strengths, 12 s
  std::uint64_t onset_seen = 0;
  float onset_acc = 0.0f;
  std::array<float, 2> prev_bands{0.0f, 0.0f};  // raw bass and mid means
  std::optional<float> tempo;                     // beats per minute
  bool tempo_sure = false;
  float tempo_conf = 0.0f;
  Ring<float, ESTIMATES_KEPT> bpm_estimates;
  std::uint32_t tempo_off = 0;
  std::uint32_t tempo_weak = 0;
  float tempo_clock = 0.0f;
  std::uint32_t beats = 0;
  float beat_phase = 0.0f;

  // --- From the settings file.
  float definition = 1.0f;  // output definition: 1, 0.75 or 0.5
  bool light_fade = true;   // cross-fade overlays at half size
  std::uint32_t frame_cap = 60;

  // The scene on show or being switched to: the first entry during the
  // warm-up tour (it ends on the first scene), else the pending scene when
  // set, else the current one.
  std::optional<std::size_t> shown_or_pending() const;
};

// Replaces the scene list, keeping the scene shown and the one requested by
// their text (the first equal entry); the warm-up list and the random bag
// follow the texts too.
void set_scenes(Live& live, std::vector<std::string> scenes);
// Requests the scene `offset` places from the one shown (the first when none
// is shown), by hand.
void step_scene(Live& live, std::int32_t offset);
// Requests the next scene, in order or at random (`random`).
void next_scene(Live& live, const char* why);
// Requests a scene from the shuffle bag: every scene once a round, never the one shown.
void random_scene(Live& live, const char* why);
// The hand changes of the keys 1, 2 and 0 and of the LIVE section's buttons:
// a random other scene; a random style of the playlist (the project
// synchronisation carries it out); with two scenes or more a random scene
// with a style change bound to its switch, else the style change alone.
void random_style(Live& live);
void random_scene_and_style(Live& live);
// The key A and the section's start/stop button: flips the automatic
// sequencing and counts the time since a change from 0.
void toggle_automatic(Live& live);
// The request every operation above ends in: `index` becomes pending, the
// warm-up tour stops, the style to apply at the switch is cleared, the phase
// becomes 2; the change is manual exactly when the reason is "manuel".
void request_scene(Live& live, std::size_t index, const char* why);
// The display text of a reason or cause; any other text as it is.
std::string_view reason_label(std::string_view why);

}  // namespace live
