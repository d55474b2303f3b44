#pragma once
// The output window: a borderless full-screen window on the chosen display
// showing the live picture without any panel.
//   live::open_output_window(live, display);  // opens it, or closes it when open
//   live::output_image   builds the composition for the window's size and
//                        the output definition, tears it down when the
//                        window is gone, minimised or of zero size
//   live::sync_output    keeps the output and stream cameras on the main
//                        camera's view; drops the output camera once the
//                        window is gone
// Both systems run at the end of the main chain (step 20), in that order.
#include "ecs/system.h"
#include "gfx/display.h"
#include "live/live.h"

namespace live {

inline constexpr const char* kOutputImage = "live::output_image";
inline constexpr const char* kSyncOutput = "live::sync_output";
inline constexpr const char* kOutputTitle = "kelvaro — sortie";

void open_output_window(Live& live, gfx::Display& display);
void output_image(ecs::SystemContext& ctx);
void sync_output(ecs::SystemContext& ctx);

}  // namespace live
