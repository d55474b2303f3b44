#pragma once
// The two threads that move a recording's data to disk, so that the frame
// loop never blocks on a pipe or a file: the frame writer feeds ffmpeg's
// standard input with the queued pictures; the WAV writer writes the sound
// blocks as 16-bit stereo PCM and patches the header sizes at the end.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/channel.h"
#include "record/record.h"

namespace record {

inline constexpr std::size_t kWavHeader = 44;

// The 44-byte header for a sample rate and a data size (RIFF size = data +
// 36, saturated at the largest u32).
std::array<std::uint8_t, kWavHeader> wav_header(std::uint32_t rate, std::uint64_t data_bytes);
// One sample as written: clamped to [-1, 1], times 32767, the fraction
// dropped; not a number gives 0.
std::int16_t pcm16(float x);

// Runs until the queue is closed and empty or a write fails; then closes
// `fd` (ffmpeg sees the end of its input). A negative fd drains the queue
// without writing.
void frame_writer_thread(std::shared_ptr<FrameQueue> queue, int fd);
// Marks the queue closed and wakes every waiting writer.
void stop_capture(FrameQueue& queue);
// Pushes a picture due `count` times, or (with 4 entries waiting) adds the
// count to the last entry; true when it was pushed, false when skipped.
bool queue_frame(FrameQueue& queue, Image image, std::uint32_t count);

// Writes every block received until every sender is gone, then the sizes.
// A file that cannot be created logs "son non enregistré : ..." and ends
// (later sends are dropped).
void wav_writer_thread(core::Receiver<SampleBlock> blocks, std::filesystem::path path, std::uint32_t rate);

}  // namespace record
