#pragma once
// Shared between the log layer and the crash hook (not for other modules).
namespace journal::detail {

// Records the current log file for crash reports (first call wins).
void publish_log_file(const char* absolute_path);

// Test switch: the crash hook faults on purpose right after writing a
// report's first lines, to show that a crash inside the hook keeps the report.
extern volatile bool crash_inside_hook_for_tests;

}  // namespace journal::detail
