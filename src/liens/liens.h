#pragma once
// Opening web addresses, and files or folders the program chose, with the
// desktop's own programs. Failures and refusals are logged, never returned.
#include <filesystem>
#include <string_view>

namespace liens {

// An "http://" or "https://" address (scheme in any case) with a host part
// and no white space or control character.
bool is_web_address(std::string_view address);

// Opens a web address in the browser. Anything that is not a web address
// (file: and other schemes, paths, options) is refused with a warning: text
// from outside never reaches the opener as a path or a command.
void open_address(std::string_view address);

// Opens a file or folder that the program itself chose (the recordings
// folder, a project folder); it must exist. Never pass text that came from
// outside (a link in a notice, a catalogue field) here.
void open_folder(const std::filesystem::path& path);

}  // namespace liens
