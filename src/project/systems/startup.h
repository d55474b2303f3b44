#pragma once
// The start-up choice of the open project, once per run: a project file
// named on the command line, else the last project of the settings, else
// the first project of the projects folder, else a new project for a first
// start (from the start-up template of the assets, else four procedural
// scenes), which is saved at once.
#include <filesystem>
#include <string>
#include <vector>

#include "project/project.h"

namespace ecs {
class SystemContext;
}

namespace project {

// The program's arguments after its own name (main hands them over).
void set_startup_arguments(std::vector<std::string> args);
const std::vector<std::string>& startup_arguments();

// The first argument ending exactly in ".kelvaro", if any.
std::optional<std::filesystem::path> project_argument(const std::vector<std::string>& args);

// A name for a first project: "Mon premier projet" (translated), then
// "… 2", "… 3" while a project folder of that name exists.
std::string first_project_name();

// The new project of a first start (not yet saved): the start-up template
// `template_file` renamed and re-pointed, or built from `sources` (the
// first four procedural kinds when empty).
Project first_project(const std::string& name, const std::filesystem::path& template_file);

// The whole choice (steps 2 to 6 of the start-up), given the arguments.
Project choose_startup_project(const std::vector<std::string>& args);

// System (Startup, first): fills the source library and inserts the
// chosen project::Project. A project already present (a test's) is kept.
void startup(ecs::SystemContext& ctx);
inline constexpr const char* kStartup = "project::startup";

}  // namespace project
