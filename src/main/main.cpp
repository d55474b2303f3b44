// kelvaro's entry point: the application, its plug-ins and systems, the
// frame loop, then a quick exit.
#include <csignal>
#include <cstdlib>

#include <spdlog/spdlog.h>

#include "ecs/app.h"
#include "gfx/window_plugin.h"
#include "gui/gui_plugin.h"
#include "main/startup/args.h"
#include "main/startup/capture.h"
#include "main/startup/close.h"
#include "main/startup/exit_status.h"
#include "main/startup/sequence.h"
#include "main/startup/sound.h"

namespace {

int run_app() {
  startup::run_sequence();
  ecs::App app;
  // The colour behind everything drawn.
  app.world().insert_resource(gfx::ClearColour::srgb(0.035f, 0.035f, 0.04f));

  const startup::WindowSize size = startup::window_size(std::getenv("TIRLUNE_TAILLE"));
  gfx::WindowPlugin window;
  window.primary.title = "kelvaro";
  window.primary.width = size.width;
  window.primary.height = size.height;
  // A size given in the environment is that many pixels, whatever the
  // display's scaling.
  window.primary.high_dpi = !size.from_env;
  app.add_plugin(window);
  app.add_plugin(gui::GuiPlugin{});
  startup::add_sound(app);

  app.add_systems(ecs::Schedule::Update, ecs::system("close_requests", startup::close_requests));
  startup::add_capture_harness(app);

  return app.run();
  // The application (and every resource, newest first) goes here.
}

}  // namespace

int main() {
  // A closed pipe to a child process is an error value, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  const int code = run_app();
  spdlog::default_logger()->flush();
  spdlog::shutdown();
  // Detached workers must never meet static destructors.
  std::quick_exit(startup::process_status(code));
}
