#pragma once
// Loggers named after the module that writes a record ("kelvaro::journal"):
// the name is the record's target in the log file. They share the outputs of
// the default logger.
#include <memory>
#include <string_view>

#include <spdlog/spdlog.h>

namespace journal {

// The logger for a target, created on first use with the default logger's
// outputs and level. Records of the plain spdlog::info(...) calls have the
// target "kelvaro".
std::shared_ptr<spdlog::logger> target(std::string_view name);

}  // namespace journal
