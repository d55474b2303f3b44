#pragma once
// What a close request does. The output and other secondary windows close
// at once; the main window closes too (which ends the program) until the
// program has reasons to hold it (a recording, a show in progress).
#include "ecs/app.h"

namespace startup {

void close_requests(ecs::SystemContext& ctx);

}  // namespace startup
