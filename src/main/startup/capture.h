#pragma once
// The test capture harness: with TIRLUNE_CAPTURE naming a PNG file, the
// program saves its main window's picture there once TIRLUNE_CAPTURE_AT
// seconds (default 5) have passed since the effects pass first drew (or
// failed), no text or picture (the Studio's clip timeline frames among
// them) is still on its way and a scene change in
// progress is half-way, and ends two seconds later with status 0 (a live
// run, TIRLUNE_TEST_LIVE, ends once 14 s have passed and, when its value is
// a whole number, once the show has made that many scene changes: on a busy
// machine each new scene takes seconds to load, so a run that counts on a
// few changes waits for them rather than for a time), once no cross-fade
// is in progress. Meanwhile it may drive the show: TIRLUNE_TEST_NEXT
// steps to the next scene once after that many seconds, TIRLUNE_TEST_LIVE
// turns automatic changes on with gaps of 1 to 2 s, TIRLUNE_TEST_REPERE
// fixes the change threshold (timer off, minimum gap 4 s, automatic on).
// TIRLUNE_TEST_REC records from 1 s (armed: from the first sound) to the
// capture, which waits until the recording has lasted as long as from 1 s to
// the capture time on the recording's own clock (a recording that has not
// started kSettleLimit seconds past the capture time is given up), and the
// run ends only once the recording is written.
// With TIRLUNE_TEST_SCENES (scene keys joined by ";", as TIRLUNE_MODEL takes
// them) it shows each scene in turn as the live scene instead, once the
// previous one's pictures are written, and captures each at every time of
// KELVARO_TEST_CAPTURES (seconds joined by ";"; default TIRLUNE_CAPTURE_AT's)
// counted on its own clock from the first frame it is shown ready, into the
// capture path with "-S-K" (scene and time, from 1) before ".png"; the run
// ends once the last picture is written. One program start then shows many
// scenes.
// TIRLUNE_TEST_OUTPUT opens the output window once, on the first frame past
// half a second; its picture
// is captured beside the main one ("-sortie.png" for ".png").
// With TIRLUNE_TEST_FX (effect names joined by ",") it runs the effects
// instead: each name in turn forced onto the live picture (effects::TestFx)
// for a second from TIRLUNE_CAPTURE_AT (default 4) and captured once drawn
// 0.6 s (counted from when the pass has the program for its kind),
// into the capture path with "-NAME" before ".png"; then it ends. A picture
// that cannot be written ends it
// at once with status 1; a run that cannot finish is ended by a watchdog
// (status 3) a minute after it should have.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ecs/app.h"

namespace startup {

inline constexpr double kCaptureExitDelay = 2.0;
inline constexpr double kLiveRunEnd = 14.0;
// The watchdog stops a capture run that hangs: this long past the time the
// run should take. A run that is only slow must not meet it: on two cores
// busy three times over, a studio run on the ocean took 57 s to its capture
// and 9 s more to close, against a limit of 65 s. A hung run is still
// stopped within a third of the 600 s a test is given.
inline constexpr double kCaptureWatchdogGrace = 180.0;
// A scene-time run's clock goes at most this many times slower than wall time.
// A sanitizer build on a busy machine draws a frame in a second or two, each
// moving the scenes by their capped 0.1 s: a third, as this was, took
// pictures before the scene's time (bubbles not yet risen into the view).
inline constexpr double kSceneTimeSlowest = 20.0;
inline constexpr int kCaptureFailed = 1;
inline constexpr int kCaptureTimedOut = 3;
// The capture waits, past its time, for texts and pictures still being made
// (kSettledFrames frames in a row without any), at most kSettleLimit seconds;
// the end waits for a cross-fade until it has not moved for that long (its
// frames step it by at most 0.1 s, so a machine drawing a frame a second
// takes twenty seconds over a two-second fade).
inline constexpr int kSettledFrames = 2;
inline constexpr double kSettleLimit = 30.0;
// So does a scene change: while the show leaves its scene or a cross-fade is
// asked, and until a cross-fade's outgoing picture has at most this opacity;
// the run's end waits for a cross-fade asked or in progress to end.
inline constexpr float kCrossFadeCaptureAlpha = 0.5f;
// With the frame share on, the end waits for this many of its pictures sent
// after the change was over (the read-back buffers a camera may hold).
inline constexpr int kSharedPicturesAfterChange = 8;
// A recording run holds the exit until the recording is finished; the
// recorder bounds that itself (the capture encoder's 60 s without progress,
// each duration probe's 30 s, the mux's 120 s plus the recording's length),
// so the watchdog gives it that much more time on top.
inline constexpr double kRecordingFinishGrace = 300.0;
// When a recording run asks for its recording.
inline constexpr double kRecordingStart = 1.0;

enum class CapturePhase { Running, Captured, Finished };

// What the harness keeps from frame to frame (the system's own state).
struct CaptureState {
  std::optional<double> start;  // clock at the first shown frame
  double scene_clock = 0.0;     // a scene-alone run: the scenes' capped steps since the start
  CapturePhase phase = CapturePhase::Running;
  std::filesystem::path path;   // the picture requested
  bool written = false;
  int settled_frames = 0;  // frames in a row with no text or picture on its way
  bool next_done = false;  // the scene step of TIRLUNE_TEST_NEXT was made
  int frames_after_change = 0;  // frames in a row with no cross-fade on its way, once captured
  std::uint64_t shared_at_change = 0;  // the frame share's pictures sent when the last change ended
  float fade_alpha_seen = -1.0f;  // once captured: the cross-fade's opacity last frame (-1: none)
  double fade_moved_at = 0.0;     // and when it last moved (the capture's time at first)
  bool output_opened = false;  // TIRLUNE_TEST_OUTPUT's output window was opened
  std::size_t next_effect = 0;  // effects run: the next effect to capture
  bool rec_asked = false;    // TIRLUNE_TEST_REC: the recording was asked for
  bool rec_stopped = false;  // and its stop
  std::optional<double> rec_started_at;  // and when it began capturing (its first sound)
  std::optional<double> effect_shown_at;  // effects run: when the next effect was first shown
  double last_effect_capture = 0.0;       // effects run: when the last capture was asked for
  int effect_frames = 0;                  // effects run: frames the effect was drawn in whole
  std::uint64_t effect_left_seen = 0;     // effects run: the pass's count of chunks left out
  std::size_t scene_index = 0;            // scenes run: the scene shown or asked for
  bool scene_asked = false;               // scenes run: its load was asked for
  std::optional<double> scene_shown_at;   // scenes run: when it was first shown ready
  double scene_run_clock = 0.0;           // scenes run: its capped steps since then
  std::size_t scene_shot = 0;             // scenes run: its next capture time
  std::vector<std::filesystem::path> scene_shots_asked;  // scenes run: pictures asked, not yet written
};

// When the run's clock may start. Without this resource: once the effects
// pass has drawn or failed (fxpass::EFFECTS_READY or EFFECTS_FAILED); tests
// of the harness give their own.
struct CaptureStart {
  std::function<bool()> picture_shown;
};

// The watchdog's allowance for each scene of a scenes run to load.
inline constexpr double kSceneRunLoadSeconds = 20.0;
// Default capture time of an effects run (TIRLUNE_TEST_FX).
inline constexpr double kDefaultEffectsCaptureAt = 4.0;
// Frames an effect is drawn in whole, at least, before its capture.
inline constexpr int kEffectFramesDrawn = 3;
// The watchdog's allowance per effect of an effects run.
inline constexpr double kEffectWatchdogSeconds = 4.0;

// The effect names of TIRLUNE_TEST_FX: cut at every ",", empty pieces kept.
std::vector<std::string> effect_run_names(std::string_view value);
// The picture of one effect: each ".png" of the capture path replaced by
// "-NAME.png" (the path unchanged when it holds none).
std::filesystem::path effect_capture_path(const std::string& capture, const std::string& name);

// The pieces of a ";"-joined list (TIRLUNE_TEST_SCENES), empty ones left out.
std::vector<std::string> scene_run_keys(std::string_view value);
// KELVARO_TEST_CAPTURES's times in ascending order; when unset, empty or
// holding a piece that is not a number of seconds, `fallback` alone.
std::vector<double> scene_run_times(const char* value, double fallback);
// The picture of a scenes run's scene `scene` at its time `shot` (both from
// 1): each ".png" of the capture path replaced by "-S-K.png".
std::filesystem::path scene_capture_path(const std::string& capture, std::size_t scene, std::size_t shot);

// The output window's picture: each ".png" of the capture path replaced by
// "-sortie.png" (the path unchanged when it holds none).
std::filesystem::path output_capture_path(const std::string& capture);

// The Update system; does nothing unless TIRLUNE_CAPTURE is set (read
// again every frame, like TIRLUNE_CAPTURE_AT).
void test_capture(ecs::SystemContext& ctx);

// The scene changes a live run waits for before its end: TIRLUNE_TEST_LIVE's
// value when it is a whole number (at most kLiveRunChangesMost), else none.
inline constexpr std::uint64_t kLiveRunChangesMost = 100;
std::uint64_t live_run_changes(const char* value);

// The run's end, from its first shown frame.
double capture_end(double capture_at, bool live_run);
// The watchdog's time limit in seconds from start-up for a capture time.
double capture_watchdog_limit(double capture_at, bool live_run = false);
// The threshold TIRLUNE_TEST_REPERE fixes for its value.
float fixed_threshold(double value);

// Registers test_capture in Update and, when TIRLUNE_CAPTURE is set now,
// starts the watchdog (kept as a resource).
void add_capture_harness(ecs::App& app);

}  // namespace startup
