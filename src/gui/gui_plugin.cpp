#include "gui/gui_plugin.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <optional>

#include <spdlog/spdlog.h>

#include "gfx/display.h"
#include "gfx/events.h"
#include "gfx/window_plugin.h"

namespace gui {

namespace {

// The window an input event belongs to; none for events of no window.
std::optional<Uint32> event_window(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE: return e.drop.windowID;
    default: return std::nullopt;
  }
}

gfx::Display* display_of(ecs::World& world) {
  auto m = world.res_mut<gfx::Display>();
  return m ? &m.bypass_change_detection() : nullptr;
}

Gui* gui_of(ecs::World& world) {
  auto m = world.res_mut<Gui>();
  return m ? &m.bypass_change_detection() : nullptr;
}

}  // namespace

Gui::~Gui() {
  if (!context_) return;
  ImGui::SetCurrentContext(context_);
  if (frame_open_) ImGui::EndFrame();
  // The renderer frees GL objects: the shared context must be current.
  if (sdl_window_ && gl_context_) SDL_GL_MakeCurrent(sdl_window_, gl_context_);
  renderer_.reset();
  if (sdl_backend_) ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(context_);
  context_ = nullptr;
}

core::Status Gui::init(gfx::Display& display) {
  if (context_) return core::err("interface déjà prête");
  if (!display.is_open()) return core::err("pas d'affichage");
  window_ = display.main_window();
  sdl_window_ = display.sdl_window(window_);
  gl_context_ = display.gl_context();
  display.make_current(window_);

  IMGUI_CHECKVERSION();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  // Panel sizes are remembered by the program itself, never in a file of
  // the working folder.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();

  if (!ImGui_ImplSDL2_InitForOpenGL(sdl_window_, gl_context_))
    return core::err("entrées de l'interface impossibles");
  sdl_backend_ = true;
  auto renderer = package_gl3_renderer();
  if (!renderer) return core::err(renderer.error());
  renderer_ = std::move(*renderer);
  return {};
}

void Gui::begin_frame() {
  if (!context_ || frame_open_) return;
  ImGui::SetCurrentContext(context_);
  if (renderer_) renderer_->new_frame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  frame_open_ = true;
}

void Gui::end_frame_and_draw(gfx::Display& display) {
  if (!context_ || !frame_open_) return;
  ImGui::SetCurrentContext(context_);
  ImGui::Render();
  frame_open_ = false;
  ImDrawData* data = ImGui::GetDrawData();
  if (!renderer_ || !data || !display.make_current(window_)) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_FRAMEBUFFER_SRGB);
  renderer_->draw(*data);
}

void GuiPlugin::build(ecs::App& app) {
  ecs::World& world = app.world();
  gfx::Display* display = display_of(world);
  if (!display || !display->is_open()) {
    spdlog::error("interface : pas d'affichage (le plug-in des fenêtres doit venir avant)");
    return;
  }
  Gui& gui = world.emplace_resource<Gui>();
  if (auto st = gui.init(*display); !st) {
    spdlog::error("interface : initialisation impossible ({})", st.error());
    return;
  }

  app.add_systems(ecs::Schedule::PreUpdate,
                  ecs::system(steps::kBeginFrame, [](ecs::SystemContext& ctx) {
                    Gui* g = gui_of(ctx.world());
                    if (!g || !g->ready()) return;
                    ImGui::SetCurrentContext(g->context());
                    for (const gfx::PlatformEvent& pe : ctx.read<gfx::PlatformEvent>()) {
                      const auto w = event_window(pe.event);
                      if (w && *w != g->window()) continue;
                      ImGui_ImplSDL2_ProcessEvent(&pe.event);
                    }
                    g->begin_frame();
                  }));
  app.add_systems(ecs::Schedule::Render,
                  ecs::system(steps::kDraw, [](ecs::World& w) {
                    Gui* g = gui_of(w);
                    gfx::Display* d = display_of(w);
                    if (g && d) g->end_frame_and_draw(*d);
                  }).after(gfx::steps::kClearWindows));
}

}  // namespace gui
