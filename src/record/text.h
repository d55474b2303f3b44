#pragma once
// The recorder stores its outcome and warning texts translated, as strings.
#include <string>
#include <string_view>

#include "i18n/i18n.h"

namespace record {
inline std::string tr_text(std::string_view french) { return std::string(i18n::tr(french)); }

// The warning of a recording whose video encoder stopped (ended by itself,
// or killed once it no longer moved): the video is kept up to that point.
inline std::string encoder_stopped_text() {
  return std::string(
      i18n::tr("l'encodeur vidéo s'est arrêté pendant l'enregistrement : la vidéo est gardée jusqu'à ce moment"));
}
}  // namespace record
