#pragma once
// Playing a video file: the clip's part of the file, forwards, backwards or
// back and forth, at its speed, looping without a blank picture. One decoder
// plays one stretch; the next stretch's decoder (`next`) starts a few
// seconds ahead and takes over when the stretch ends. Backwards play runs
// one-second stretches through ffmpeg's reverse filter.
#include <cstdint>
#include <optional>
#include <vector>

#include "media/stream.h"
#include "project/scene.h"

namespace media {

struct StreamFrame;

// What a clip resolves to for a file of duration D (infinite when unknown).
struct ClipPlay {
  float duration = 0.0f;  // D
  float start = 0.0f;     // S
  float end = 0.0f;       // E
  std::uint8_t mode = 0;  // 0 forwards, 1 backwards, 2 back and forth
  float speed = 1.0f;
};
ClipPlay resolve_clip(const project::Clip* clip, std::optional<float> duration);

// The stretch decoders of a clip: forwards from t to the end of the file,
// or the second before t (not before S) played backwards.
struct Stretch {
  float start = 0.0f;
  std::optional<float> length;
  bool backwards = false;
};
Stretch forwards_from(float t);
Stretch last_second_before(float t, float clip_start);

// The media time of the picture last taken.
float position_of(const MediaStream& s);

// Steps 1 to 8 of a file stream's playback; the picture to show, or none.
std::optional<std::vector<std::uint8_t>> play_file(MediaStream& s, StreamFrame& f);

}  // namespace media
