#pragma once
// The key string of a scene source: the one text that names a source for
// thumbnails, model loading, media decoding and library cards.
//   model "path" | "proc:" name | "video:" path | "camera:" name |
//   "screen:" name|x|y|width|height | "window:" title
#include <string>
#include <string_view>

#include "project/scene_source.h"

namespace media {

// Never fails.
std::string source_key(const project::SceneSource& source);

// Never fails: a text with none of the prefixes (compared exactly, case
// included) is a model path, with every "\" replaced by "/". For "screen:"
// the numbers are decimal with an optional sign; a missing piece or one that
// is not a number in range gives 0, pieces after the fifth are ignored.
project::SceneSource parse_source_key(std::string_view key);

}  // namespace media

namespace media {

// The scene source key of a video file: "video:" and the path text unchanged.
std::string video_key(std::string_view path);
// Camera, screen and window sources (they have no thumbnail and are never paced).
bool is_live_source(std::string_view key);

}  // namespace media
