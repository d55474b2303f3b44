#pragma once
// The image picker answering with scripted paths (none: cancelled), and how
// many times it was asked.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "ui/dialogues/file_dialog.h"

namespace habillage_testing {

struct ScriptedPicker {
  std::atomic<int> asked{0};
  explicit ScriptedPicker(std::vector<std::string> answer) {
    ui::dialogues::set_dialog_runner([this, answer](const platform::FileDialogSpec& spec) {
      EXPECT_EQ(spec.extensions, (std::vector<std::string>{"png", "jpg", "jpeg", "webp"}));
      ++asked;
      return core::Result<std::vector<std::string>>(answer);
    });
  }
  ~ScriptedPicker() { ui::dialogues::set_dialog_runner({}); }
};

}  // namespace habillage_testing
