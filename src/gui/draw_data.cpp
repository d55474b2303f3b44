/*
 * Gives the GUI two interchangeable ways to draw: ImGui's stock OpenGL3 back end and the program's
 * own GuiPass. Each factory refuses to work without an ImGui context and returns its renderer
 * behind the common interface. new_frame() must come before the GUI frame opens, since it readies
 * the font texture that draw() will sample.
 */
#include "gui/draw_data.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <cmath>

#include "gfx/render/gui_pass.h"

namespace gui {

namespace {

// The factory runs the back end's Init before creating this object, so the destructor's Shutdown
// always pairs with an Init that succeeded.
class PackageGl3Renderer final : public DrawDataRenderer {
public:
  ~PackageGl3Renderer() override { ImGui_ImplOpenGL3_Shutdown(); }
  void new_frame() override { ImGui_ImplOpenGL3_NewFrame(); }
  void draw(ImDrawData& data) override { ImGui_ImplOpenGL3_RenderDrawData(&data); }
};

class GuiPassRenderer final : public DrawDataRenderer {
public:
  explicit GuiPassRenderer(std::unique_ptr<gfx::GuiPass> pass) : pass_(std::move(pass)) {
    ImGui::GetIO().BackendRendererName = "kelvaro";
    // Tells ImGui it may use per-command vertex offsets, so lists with 16-bit indices can pass
    // 65,536 vertices. The pass has to honour VtxOffset.
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  }
  ~GuiPassRenderer() override {
    // The ImGui context may be destroyed first. Clearing the texture id makes the next renderer
    // upload its own atlas.
    if (ImGui::GetCurrentContext()) {
      ImGui::GetIO().BackendRendererName = nullptr;
      ImGui::GetIO().Fonts->SetTexID(nullptr);
    }
  }
  // The atlas is uploaded once for this renderer's GL context, and again
  // when it was baked anew. An atlas shared by several interfaces (each with
  // its own context) is told this renderer's texture every frame.
  void new_frame() override {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (!atlas->IsBuilt() || !atlas->TexID || atlas->TexPixelsAlpha8 != uploaded_pixels_ || !texture_) {
      unsigned char* pixels = nullptr;
      int w = 0, h = 0;
      atlas->GetTexDataAsAlpha8(&pixels, &w, &h);
      texture_ = pass_->upload_font_atlas(pixels, w, h);
      // Read after GetTexDataAsAlpha8, which bakes an unbuilt atlas and so sets this pointer.
      uploaded_pixels_ = atlas->TexPixelsAlpha8;
    }
    atlas->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture_)));
  }
  void draw(ImDrawData& data) override {
    const float w = data.DisplaySize.x * data.FramebufferScale.x;
    const float h = data.DisplaySize.y * data.FramebufferScale.y;
    // The negated comparisons also reject NaN, and a minimised window's zero size stops here. A
    // 1280 x 720 display at scale 1.5 draws at 1920 x 1080.
    if (!(w >= 1.0f) || !(h >= 1.0f) || !std::isfinite(w) || !std::isfinite(h)) return;
    pass_->draw(data, gfx::Size{static_cast<std::uint32_t>(std::lround(w)), static_cast<std::uint32_t>(std::lround(h))});
  }

private:
  std::unique_ptr<gfx::GuiPass> pass_;
  std::uint32_t texture_ = 0;
  const unsigned char* uploaded_pixels_ = nullptr;
};

}  // namespace

core::Result<std::unique_ptr<DrawDataRenderer>> gui_pass_renderer(const std::filesystem::path& shader_dir) {
  if (!ImGui::GetCurrentContext()) return core::err("pas de contexte d'interface");
  gfx::ShaderLoader loader(shader_dir.empty() ? gfx::default_shader_dir() : shader_dir);
  auto pass = gfx::GuiPass::create(loader);
  if (!pass) return core::err(pass.error());
  std::unique_ptr<DrawDataRenderer> r = std::make_unique<GuiPassRenderer>(std::move(*pass));
  return r;
}

core::Result<std::unique_ptr<DrawDataRenderer>> package_gl3_renderer() {
  if (!ImGui::GetCurrentContext()) return core::err("pas de contexte d'interface");
  if (!ImGui_ImplOpenGL3_Init("#version 450")) return core::err("rendu OpenGL de l'interface impossible");
  std::unique_ptr<DrawDataRenderer> r = std::make_unique<PackageGl3Renderer>();
  return r;
}

}  // namespace gui
