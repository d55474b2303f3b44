/*
 * Passes key writing and reading on to the project module, so the media code keeps no format of
 * its own.
 */
#include "media/source_key.h"

namespace media {

std::string source_key(const project::SceneSource& source) { return project::source_key_text(source); }

project::SceneSource parse_source_key(std::string_view key) { return project::source_from_key_text(key); }

}  // namespace media

namespace media {

std::string video_key(std::string_view path) { return source_key(project::repr::Video{std::string(path)}); }

bool is_live_source(std::string_view key) {
  // Asks the parsed type rather than the prefix, so "video:", "proc:" and model keys give false.
  const project::SceneSource s = parse_source_key(key);
  return std::holds_alternative<project::repr::Camera>(s) || std::holds_alternative<project::repr::Ecran>(s) ||
         std::holds_alternative<project::repr::Fenetre>(s);
}

}  // namespace media
