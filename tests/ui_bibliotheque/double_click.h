#pragma once
// A double click on a point as the toolkit sees one: the pointer rests a
// frame, a press and release, then the second press (counted as double)
// and its release, a frame after each.
#include "gui/testing.h"

namespace bibliotheque_testing {

inline void double_click(gui::testing::Harness& h, gui::Point at, const gui::testing::Harness::Body& body) {
  h.move(at.x, at.y);
  h.frame(body);
  h.press();
  h.frame(body);
  h.release();
  h.frame(body);
  h.double_press();
  h.frame(body);
  h.release();
  h.frame(body);
}

}  // namespace bibliotheque_testing
