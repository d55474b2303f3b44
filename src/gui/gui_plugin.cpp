/*
 * Ties the interface to the app's frame loop. GuiPlugin::build creates the Gui resource on an
 * already open display, then registers two systems: one resets the input, feeds it the frame's
 * events and opens a GUI frame, the other closes that frame and draws it. The flag frame_open_
 * pairs the two halves, so an unmatched begin or end returns at once. Fonts come either from the
 * book a Gui owns or from a process-wide list guarded by a mutex, and teardown undoes init in an
 * order that the GL and ImGui contexts dictate.
 */
#include "gui/gui_plugin.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_sdl.h>

#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include <spdlog/spdlog.h>

#include "gfx/display.h"
#include "gfx/events.h"
#include "gfx/window_plugin.h"
#include "platform/system.h"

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
    // Events without a window, such as SDL_MULTIGESTURE, give none, and the begin-frame system
    // lets those through instead of dropping them as another window's.
    default: return std::nullopt;
  }
}

// Null when the world holds no display. The pointer bypasses change detection, so fetching it each
// frame does not by itself mark the resource as changed.
gfx::Display* display_of(ecs::World& world) {
  auto m = world.res_mut<gfx::Display>();
  return m ? &m.bypass_change_detection() : nullptr;
}

Gui* gui_of(ecs::World& world) {
  auto m = world.res_mut<Gui>();
  return m ? &m.bypass_change_detection() : nullptr;
}

// The atlases baked for GuiOptions::shared_fonts, one per set of sources,
// kept for the life of the process.
struct SharedFonts {
  FontSources sources;
  ImFontAtlas atlas;
  FontBook book;
};

// The lock is held through the bake, so a second caller with equal sources waits and then finds
// the finished atlas instead of baking its own. A failed bake is not stored, and the next call
// tries again. Callers keep raw pointers into the list: each entry sits in its own allocation, so
// they stay valid when the vector grows.
core::Result<SharedFonts*> shared_fonts_for(const FontSources& sources) {
  static std::mutex mutex;
  static std::vector<std::unique_ptr<SharedFonts>> baked;
  std::lock_guard lock(mutex);
  for (auto& s : baked)
    if (s->sources == sources) return s.get();
  auto s = std::make_unique<SharedFonts>();
  s->sources = sources;
  if (auto st = s->book.build(s->atlas, sources); !st) return core::err(st.error());
  spdlog::info("interface : polices préparées en {:.1f} ms (atlas {} x {}, partagé)", s->book.bake_milliseconds(),
               s->book.atlas_width(), s->book.atlas_height());
  baked.push_back(std::move(s));
  return baked.back().get();
}

}  // namespace

// own_fonts_ is declared before fonts_, so it is already built when its pointer is taken here.
// Keep that order in the class.
Gui::Gui() : own_fonts_(std::make_unique<FontBook>()), fonts_(own_fonts_.get()) {}

Gui::~Gui() {
  if (!context_) return;
  ImGui::SetCurrentContext(context_);
  // An open frame is closed first, since the context is about to go.
  if (frame_open_) ImGui::EndFrame();
  // The renderer frees GL objects: the shared context must be current.
  if (sdl_window_ && gl_context_) SDL_GL_MakeCurrent(sdl_window_, gl_context_);
  // Renderer and textures go while the GL context is current, then the SDL back end while the
  // ImGui context it is attached to still exists, and the context last.
  renderer_.reset();
  textures_.clear();
  if (sdl_backend_) ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(context_);
  context_ = nullptr;
}

// Works once per Gui: a second call is refused because context_ is set. The main window's GL
// context is made current before anything is created, since the renderer needs it.
core::Status Gui::init(gfx::Display& display, const GuiOptions& options) {
  if (context_) return core::err("interface déjà prête");
  if (!display.is_open()) return core::err("pas d'affichage");
  window_ = display.main_window();
  sdl_window_ = display.sdl_window(window_);
  gl_context_ = display.gl_context();
  display.make_current(window_);

  IMGUI_CHECKVERSION();
  const FontSources sources = options.fonts ? *options.fonts : default_font_sources();
  SharedFonts* shared = nullptr;
  if (options.shared_fonts) {
    auto found = shared_fonts_for(sources);
    if (!found) return core::err(found.error());
    shared = *found;
    // From here fonts() gives the shared book; own_fonts_ stays allocated but is not built.
    fonts_ = &shared->book;
  }
  // A context given an atlas borrows it and leaves it alive when destroyed; given null, it creates
  // and owns one. That is why the shared atlas survives each Gui.
  context_ = ImGui::CreateContext(shared ? &shared->atlas : nullptr);
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  // Panel sizes are remembered by the program itself, never in a file of
  // the working folder.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // The toolkit chooses the pointer's shape (cursors.h).
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  ImGui::StyleColorsDark();

  // A shared atlas was baked before the context existed; a private one belongs to the new context
  // and can only be filled now.
  if (!shared) {
    if (auto st = fonts_->build(*io.Fonts, sources); !st) return st;
    spdlog::info("interface : polices préparées en {:.1f} ms (atlas {} x {})", fonts_->bake_milliseconds(),
                 fonts_->atlas_width(), fonts_->atlas_height());
  }
  io.FontDefault = fonts_->font(Family::Ui, 13.5f);

  if (!ImGui_ImplSDL2_InitForOpenGL(sdl_window_, gl_context_))
    return core::err("entrées de l'interface impossibles");
  // Set only after success, so the destructor shuts down the back end only if it started.
  sdl_backend_ = true;
  auto renderer = gui_pass_renderer(options.shader_dir);
  if (!renderer) return core::err(renderer.error());
  renderer_ = std::move(*renderer);
  return {};
}

// Back ends first, then the overrides, then ImGui::NewFrame, which reads the io fields they leave.
// The interface flags are taken last, because NewFrame is what updates them.
void Gui::begin_frame(double time, double dt, std::uint64_t frame) {
  if (!context_ || frame_open_) return;
  frame_start_ = platform::thread_cpu_seconds();
  ImGui::SetCurrentContext(context_);
  if (renderer_) renderer_->new_frame();
  if (sdl_backend_) ImGui_ImplSDL2_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  // The GUI clock is the app's clock, so tests step it.
  io.DeltaTime = dt > 0.0 && std::isfinite(dt) ? static_cast<float>(dt) : 0.001f;
  // Must follow the SDL back end's new frame, which writes the window's own size and scale into
  // the same fields.
  if (display_override_) {
    io.DisplaySize = ImVec2(display_override_->width, display_override_->height);
    io.DisplayFramebufferScale = ImVec2(display_override_->scale, display_override_->scale);
  }
  // Also after the back end, to replace the mouse state it read from the device. Button numbers
  // agree on both sides: 0 left, 1 right, 2 middle.
  if (scripted_pointer_) {
    io.MousePos = ImVec2(input_.pointer().x, input_.pointer().y);
    for (int b = 0; b < 3; ++b) io.MouseDown[b] = input_.button_down(b);
    io.MouseWheel = input_.wheel().y;
    io.MouseWheelH = input_.wheel().x;
    io.KeyCtrl = (input_.mods() & Mods::Ctrl) == Mods::Ctrl;
    io.KeyShift = (input_.mods() & Mods::Shift) == Mods::Shift;
    io.KeyAlt = (input_.mods() & Mods::Alt) == Mods::Alt;
  }
  // A minimised or zero-size window: the GUI still runs its frame on a
  // one-point display, and nothing is drawn.
  if (!(io.DisplaySize.x >= 1.0f) || !(io.DisplaySize.y >= 1.0f)) io.DisplaySize = ImVec2(1.0f, 1.0f);
  // The negated comparisons also catch NaN, which a plain "<= 0" would let through.
  if (!(io.DisplayFramebufferScale.x > 0.0f) || !(io.DisplayFramebufferScale.y > 0.0f))
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  ImGui::NewFrame();
  frame_open_ = true;
  record_.begin_frame(frame);
  ui_.begin_frame();
  input_.set_gui_state(io.WantTextInput || io.WantCaptureKeyboard, io.WantCaptureMouse,
                       ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel),
                       ImGui::GetActiveID() != 0);
  (void)time;
}

// Leaves frame_cpu_ at the value of the last drawn frame.
void Gui::end_frame() {
  if (!context_ || !frame_open_) return;
  ImGui::SetCurrentContext(context_);
  ui_.end_frame();
  ImGui::EndFrame();
  frame_open_ = false;
}

void Gui::end_frame_and_draw(gfx::Display& display) {
  if (!context_ || !frame_open_) return;
  ImGui::SetCurrentContext(context_);
  // A shape already requested by the toolkit wins; ImGui's own choice only fills in when the
  // request is still the arrow.
  if (cursors_.requested() == Cursor::Arrow) {
    switch (ImGui::GetMouseCursor()) {
      case ImGuiMouseCursor_TextInput: cursors_.request(Cursor::Text); break;
      case ImGuiMouseCursor_ResizeEW: cursors_.request(Cursor::ResizeHorizontal); break;
      case ImGuiMouseCursor_ResizeNS: cursors_.request(Cursor::ResizeVertical); break;
      case ImGuiMouseCursor_ResizeAll: cursors_.request(Cursor::ResizeAll); break;
      case ImGuiMouseCursor_Hand: cursors_.request(Cursor::PointingHand); break;
      case ImGuiMouseCursor_NotAllowed: cursors_.request(Cursor::NotAllowed); break;
      default: break;
    }
  }
  cursors_.apply();
  ui_.end_frame();
  ImGui::Render();
  // Taken after Render and before any GL call, so the figure leaves out the drawing. The frame
  // also counts as closed from here, whichever early return follows.
  frame_cpu_ = platform::thread_cpu_seconds() - frame_start_;
  frame_open_ = false;
  ImDrawData* data = ImGui::GetDrawData();
  if (!renderer_ || !data || !display.make_current(window_)) return;
  const gfx::Size fb = display.drawable_size(window_);
  // A window with no pixels has nothing to draw into; the ImGui frame is already complete.
  if (fb.width == 0 || fb.height == 0) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // With this enabled, GL would convert the shader's output to sRGB on an sRGB framebuffer and
  // change the interface's colours.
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
  if (auto st = gui.init(*display, options); !st) {
    spdlog::error("interface : initialisation impossible ({})", st.error());
    return;
  }

  app.add_systems(ecs::Schedule::PreUpdate,
                  ecs::system(steps::kBeginFrame, [](ecs::SystemContext& ctx) {
                    Gui* g = gui_of(ctx.world());
                    if (!g || !g->ready()) return;
                    ImGui::SetCurrentContext(g->context());
                    const ecs::Time& t = ctx.time();
                    // The order matters: this clears the last frame's input, the loops below add
                    // the new events, and Gui::begin_frame then reads the result for a scripted
                    // pointer. Clearing later would lose the events.
                    g->input().begin_frame(t.elapsed_f64(), t.delta_f64(), t.frame());
                    for (const gfx::PlatformEvent& pe : ctx.read<gfx::PlatformEvent>()) {
                      const auto w = event_window(pe.event);
                      if (w && *w != g->window()) continue;
                      ImGui_ImplSDL2_ProcessEvent(&pe.event);
                      g->input().feed(pe.event);
                    }
                    for (const gfx::FileDropped& f : ctx.read<gfx::FileDropped>())
                      if (f.window == g->window()) g->input().drop_file(f.path);
                    g->begin_frame(t.elapsed_f64(), t.delta_f64(), t.frame());
                  }));
  app.add_systems(ecs::Schedule::Render,
                  ecs::system(steps::kDraw, [](ecs::World& w) {
                    Gui* g = gui_of(w);
                    gfx::Display* d = display_of(w);
                    // Drawing before the clear would have the interface wiped from the window.
                    if (g && d) g->end_frame_and_draw(*d);
                  }).after(gfx::steps::kClearWindows));
}

}  // namespace gui
