#pragma once
// The record bar's logic, apart from drawing: the record button's mark,
// label and tooltip for each state, the REC time, what each choice writes
// to the recorder, the stream and the settings file, the folder button and
// the quit lock. The main window's drawing calls these.
#include <cstdint>
#include <optional>
#include <string>

#include "record/record.h"

namespace record {

// "0:05", "59:59", "1:02:03": the recording time, negative as 0.
std::string rec_duration(float elapsed);

enum class Mark : std::uint8_t { RingRed, RingOrange, RingGrey, SquareRed };
struct ButtonLook {
  Mark mark;
  std::string label;    // translated
  std::string tooltip;  // translated
  bool highlight;       // a faint fill under the pointer
};
ButtonLook record_button(const Recorder& rec);
// A click on the record button: the toggle, except while Finishing.
void click_record(Recorder& rec);

// The key E: the toggle and, when the record mode was closed, the mode
// opened with the options and `enr_mode` true written to the settings.
void toggle_from_key(Recorder& rec);

// The stream choices of the camera pop-up.
struct StreamChoice {
  std::uint64_t format = 0;
  std::uint32_t fps = 30;
  float crop_x = 0.5f, crop_y = 0.5f, crop_zoom = 1.0f;
};
// A chosen value that differs from the stream's (a framing value that is not
// a number counts as different).
bool differs(const StreamChoice& chosen, const StreamChoice& current);
// The choices written to the settings file, with the stream's `spout`.
void save_stream_choice(const StreamChoice& chosen, bool spout);
// The pop-up is disabled while capturing (armed: still open).
inline bool formats_locked(RecState s) { return s == RecState::Capturing; }
// The centred framing of "Recentrer le cadre".
inline StreamChoice recentred(StreamChoice c) {
  c.crop_x = 0.5f;
  c.crop_y = 0.5f;
  c.crop_zoom = 1.0f;
  return c;
}

// The options pop-up: a click that changes an option writes the three
// options and `enr_mode`; a click on the row already chosen writes nothing.
enum class Option : std::uint8_t { OnFirstSound, StopOnSilence, KeepAnalysis };
void set_option(Recorder& rec, Option which, bool value);
// "Comparer des enregistrements…": offered only with the analysis kept; it
// opens the recordings window with nothing ticked.
inline bool comparison_offered(const Recorder& rec) { return rec.keep_analysis; }
void open_comparison(Recorder& rec);

// The quit button: locked while the recorder is not idle or the stream is
// shared; its tooltip (translated) says why.
bool quit_locked(RecState s, bool spout);
std::string quit_tooltip(RecState s, bool spout);
// Leaves the record mode: `enr_mode` false with the three options written.
void quit_mode(Recorder& rec);

// The recordings folder: the recorder's own, else chemins::recordings_dir().
std::filesystem::path recordings_folder(const Recorder& rec);
// Opens the recordings folder (made when missing) with the desktop's file
// manager, not waited for; a failure is ignored.
void open_recordings_folder(const Recorder& rec);

// The four `enr_` keys written from the recorder.
void save_options(const Recorder& rec);

}  // namespace record
