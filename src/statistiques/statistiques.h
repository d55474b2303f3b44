#pragma once
// The short system label the catalogue request carries ("systeme=").
#include <string>

namespace statistiques {

// The operating system's label: on Linux the os-release name reduced to
// [A-Za-z0-9.-] ("Debian-GNU-Linux-12-bookworm"), "linux" when unknown.
// Never fails.
std::string windows_build();

}  // namespace statistiques
