#include "media/source_key.h"

namespace media {

std::string source_key(const project::SceneSource& source) { return project::source_key_text(source); }

project::SceneSource parse_source_key(std::string_view key) { return project::source_from_key_text(key); }

}  // namespace media
