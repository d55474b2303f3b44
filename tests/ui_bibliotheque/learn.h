#pragma once
// Learn mode around a test body, as the main window runs it: the current
// path emptied and a MIDI learn view published before the panels, the
// control picked by a press taken after them.
#include <optional>
#include <string>

#include "gui/testing.h"
#include "ui/apprentissage/rules.h"
#include "ui/apprentissage/window.h"

namespace bib_test {

inline gui::testing::Harness::Body in_learn_mode(gui::testing::Harness::Body body, std::optional<std::string>& picked) {
  return [body = std::move(body), &picked](gui::Ui& ui) {
    ui::apprentissage::take_current();
    ui::apprentissage::LearnView view;
    view.mode = midi::Learn::Midi;
    ui::apprentissage::publish_view(ui, view);
    body(ui);
    if (auto p = ui::apprentissage::take_chosen(ui)) picked = *p;
  };
}

// The same body with learn mode off again (the view of the frame replaced).
inline gui::testing::Harness::Body out_of_learn_mode(gui::testing::Harness::Body body) {
  return [body = std::move(body)](gui::Ui& ui) {
    ui::apprentissage::publish_view(ui, ui::apprentissage::LearnView{});
    body(ui);
  };
}

}  // namespace bib_test
