#include "gui/draw_data.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

namespace gui {

namespace {

class PackageGl3Renderer final : public DrawDataRenderer {
public:
  ~PackageGl3Renderer() override { ImGui_ImplOpenGL3_Shutdown(); }
  void new_frame() override { ImGui_ImplOpenGL3_NewFrame(); }
  void draw(ImDrawData& data) override { ImGui_ImplOpenGL3_RenderDrawData(&data); }
};

}  // namespace

core::Result<std::unique_ptr<DrawDataRenderer>> package_gl3_renderer() {
  if (!ImGui::GetCurrentContext()) return core::err("pas de contexte d'interface");
  if (!ImGui_ImplOpenGL3_Init("#version 450")) return core::err("rendu OpenGL de l'interface impossible");
  std::unique_ptr<DrawDataRenderer> r = std::make_unique<PackageGl3Renderer>();
  return r;
}

}  // namespace gui
