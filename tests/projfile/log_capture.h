#pragma once
// Collects the warning lines logged while it lives.
#include "support/log_capture.h"

namespace projfile_test {
using LogCapture = testing_support::LogCapture;
}  // namespace projfile_test
