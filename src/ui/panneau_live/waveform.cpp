#include "ui/panneau_live/waveform.h"

namespace ui::panneau_live {

void waveform(gui::Ui&, const Timeline&, std::string&) {
  // place: the song's columns, breaks, loop and playhead
}

}  // namespace ui::panneau_live
