#pragma once
// The live keyboard shortcuts: the keys that went down this frame turned
// into requests on the show, on the Live screen only. The live mode's own
// requests are made here; what belongs to other resources (the recorder,
// the dressing flag of the project, playback, the output window) comes back
// as requests for the system to carry out.
//
//   live::KeyFrame k{{"ArrowRight", "KeyA"}};
//   live::KeyRequests r = live::apply_keys(live, k);
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace live {

struct Live;

struct KeyFrame {
  std::vector<std::string> pressed;  // code names of the keys that went down ("KeyR", "ArrowLeft")
  bool live_screen = true;           // the Live screen is shown
  bool blocked = false;              // a widget or a dialog holds the keyboard
  bool learning = false;             // learn mode is on
  bool modifier = false;             // Control, Alt or Super held
  std::set<std::string, std::less<>> bound;  // keys bound to a control: no shortcut
  bool overlay_text = false;         // the dressing overlay holds a text
  bool output_open = false;          // the output window is open
  bool main_focused = true;          // the main window has the focus
};

struct KeyRequests {
  bool record = false;         // E: the recorder's toggle from the key
  bool dressing = false;       // H: the project's dressing shown or hidden
  bool pause = false;          // Space: playback paused or resumed
  bool output_window = false;  // F opens it, Escape closes it
};

KeyRequests apply_keys(Live& live, const KeyFrame& k);

}  // namespace live
