#pragma once
// The video encoder probe: the first row of the encoder table with which
// ffmpeg encodes five black 320 x 240 frames to the null output. Found once
// per run (record::probe_thread starts it at start-up); a recording that
// starts earlier waits for it.
#include <chrono>
#include <filesystem>
#include <span>

#include "record/record.h"

namespace record {

// The rows in the order they are tried: hardware H.264 encoders first, then
// the software ones.
std::span<const Encoder> encoders();

// The probe itself over a table, with each row's run held to `row_limit`
// (a hanging encoder is killed and the next row tried). Pure of globals:
// tests give a fake ffmpeg. Logs the row found, or that none works.
const Encoder* probe_with(const std::filesystem::path& ffmpeg, std::span<const Encoder> rows,
                          std::chrono::milliseconds row_limit);

// The process-wide result over encoders() and media::ffmpeg_path(); the
// first call runs the probe, concurrent callers wait for it.
const Encoder* probe_encoder();
// The start-up thread's body.
void probe_thread();
// Starts probe_thread on a worker of its own (detached).
void start_probe_thread();

}  // namespace record
