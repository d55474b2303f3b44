// kelvaro's entry point: the start-up sequence, the application composed
// with its plug-ins, resources and systems, the frame loop, then a quick exit.
#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "ecs/app.h"
#include "gfx/window_plugin.h"
#include "main/startup/args.h"
#include "main/startup/compose.h"
#include "main/startup/exit_status.h"
#include "main/startup/sequence.h"
#include "project/systems/startup.h"

namespace {

int run_app() {
  startup::run_sequence();
  ecs::App app;
  // The colour behind everything drawn.
  app.world().insert_resource(gfx::ClearColour::srgb(0.035f, 0.035f, 0.04f));
  startup::ComposeOptions options;
  options.window = startup::main_window(startup::window_size(std::getenv("TIRLUNE_TAILLE")));
  // A worker thread that cannot be created stops the start-up here.
  if (const int failed = startup::guarded([&] { startup::compose(app, options); })) return failed;
  // Leaving this scope drops the application: every resource, newest first,
  // then the entities.
  return app.run();
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe to a child process is an error value, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  // The arguments after the program's name: the project start-up looks for
  // a project file among them.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  project::set_startup_arguments(std::move(args));
  const int code = run_app();
  startup::flush_logs();
  // Detached workers must never meet static destructors.
  std::quick_exit(startup::process_status(code));
}
