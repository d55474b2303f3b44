#pragma once
// The process exit status for the exit message's code. A status keeps only
// the low eight bits of the code, so a failure code that is a multiple of
// 256 would read as success: it becomes 1.
namespace startup {

constexpr int process_status(int code) { return code != 0 && (code & 0xff) == 0 ? 1 : code; }

}  // namespace startup
