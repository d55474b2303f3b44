#pragma once
// Turning a recording's raw files into the user's MP4: the mux of the raw
// video and the sound, the clean-up, and with the analysis kept the report
// and the summary picture. Used at a stop (finalise_thread) and by the
// recovery of interrupted recordings (finalise).
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "audio/tap.h"
#include "record/record.h"

namespace record {

// Joins what the stop hands over (the capture ffmpeg, waited for while it
// makes progress, killed after `grace` without any; the frame writer
// feeding it from `frames`; the WAV writer), finalises and fills the slot.
// An ffmpeg that had to be killed leaves a video cut where it stopped,
// which the result says in its warning.
void finalise_thread(std::optional<platform::Child> child, std::shared_ptr<const FrameQueue> frames,
                     std::optional<Worker> frame_writer, std::optional<Worker> wav_writer, std::filesystem::path stem,
                     std::vector<audio::LevelFrame> levels, Journal journal, bool keep_analysis,
                     std::shared_ptr<FinishSlot> slot, std::filesystem::path ffmpeg,
                     std::chrono::milliseconds grace);

// The mux and its clean-up. Raw files are deleted only once the final file
// exists and its duration reads; a failed mux leaves no partial MP4.
Finish finalise(const std::filesystem::path& stem, std::vector<audio::LevelFrame> levels, Journal journal,
                bool keep_analysis, const std::filesystem::path& ffmpeg = {});

// Seconds of a media file from ffmpeg's "Duration:" line; none when ffmpeg
// cannot run or prints none.
// Divides every record's overall level by the largest one (at least 1e-6,
// values that are not numbers passed over), for the summary's sound row;
// the bands stay as they are.
void normalise_levels(std::vector<audio::LevelFrame>& levels);

std::optional<double> media_duration(const std::filesystem::path& file, const std::filesystem::path& ffmpeg = {});

// Waits for the capture ffmpeg to end as long as it makes progress: bytes
// the frame writer hands it (`frames->written`, when given) or bytes added
// to its raw video. After `grace` without either it is killed. True when it
// ended by itself.
bool wait_for_encoder(platform::Child& child, const FrameQueue* frames, const std::filesystem::path& raw_video,
                      std::chrono::milliseconds grace);

// The raw files of a stem, in the order they are deleted.
std::vector<std::filesystem::path> raw_files(const std::filesystem::path& stem);

// "file:" and the absolute path, the form every ffmpeg input and output takes.
std::string ffmpeg_file(const std::filesystem::path& p);
// The program to run: the given path, else media::ffmpeg_path().
std::filesystem::path ffmpeg_or_default(const std::filesystem::path& ffmpeg);

}  // namespace record
