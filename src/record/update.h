#pragma once
// The recorder's work: each frame (record::update), the start of a
// recording, its stop and its abandon. Plain functions over what the frame
// read, so tests drive them without the program; the system in
// record/systems fills a FrameInput from the world.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>

#include "audio/source.h"
#include "audio/tap.h"
#include "record/record.h"

namespace live {
struct Live;
}  // namespace live
namespace project {
struct Project;
}  // namespace project

namespace record {

struct FrameInput {
  float dt = 0.0f;        // the frame clock's delta (measures, snapshots)
  double real_dt = 0.0;   // the real clock's delta (generated silence)
  std::uint32_t width = 1920, height = 1080;  // the stream format's size
  std::uint32_t fps = 30;                     // the stream's rate
  Image frame;                                // the last delivered picture
  audio::Tap* tap = nullptr;
  bool live_sound = false;  // the engine's live-sound flag
  audio::Source source;
  const project::Project* project = nullptr;  // names the scenes of changes
};

// One frame of the recorder (the state machine, then a running capture's work).
void update(Recorder& rec, live::Live& live, const FrameInput& in);
// Ends a running capture and hands it to the finaliser (state Finishing).
void stop(Recorder& rec, audio::Tap* tap);
// Ends a running capture without keeping it: ffmpeg killed, writers ended,
// raw files deleted; Idle. Nothing in any other state.
void abandon(Recorder& rec, audio::Tap* tap = nullptr);

// The choices of the dialog "Enregistrement en cours" (a close request
// during a recording): "L'arrêter et le garder" stops it normally,
// "Quitter sans le garder" abandons it; both quit once the recorder is idle.
// Cancelling only closes the dialog.
void close_keep(Recorder& rec);
void close_discard(Recorder& rec, audio::Tap* tap);
void close_cancel(Recorder& rec);

// "YYYY-MM-DD HH-MM-SS" of a local time.
std::string stem_name(const std::tm& t);
// The stem in `dir` for that time; " (2)", " (3)"… appended while a file of
// the stem already exists.
std::filesystem::path unique_stem(const std::filesystem::path& dir, const std::tm& t);
// A recording's file: the stem with "." and the extension appended.
std::filesystem::path stem_file(const std::filesystem::path& stem, std::string_view ext);
// The user's short date and the time without seconds ("%x", "%H:%M"); when
// either cannot be made, "dd/mm/yyyy" and "HH:MM".
std::pair<std::string, std::string> local_date_time(const std::tm& t);
// The local time now.
std::tm local_now();

// The capture command's arguments after the program.
std::vector<std::string> capture_args(std::uint32_t width, std::uint32_t height, std::uint32_t fps,
                                      const Encoder& encoder, const std::filesystem::path& raw_video);

}  // namespace record
