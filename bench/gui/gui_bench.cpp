// The GUI toolkit against its goals (run with SDL_VIDEODRIVER=offscreen):
//   BM_Draw/ours        a frame of 2,000 widgets (buttons, text in the three
//                       families, icons, pictures) built and drawn through our
//                       GUI pass, against
//   BM_Draw/package     the same frame drawn by the package's OpenGL3 back
//                       end (goal: ours no slower, 1.0x).
//   BM_Build            the CPU time of that GUI frame (its opening, the
//                       widgets, the GUI's layout and draw data; no GPU
//                       work), against the 2 ms budget of a 60 fps interface.
//   BM_FontBake         the font book's bake of the whole table (goal under
//                       150 ms).
// Every drawing iteration ends with glFinish so the GPU's work is counted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include <epoxy/gl.h>
#include <imgui.h>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

struct Page {
  gui::TextureRef picture;
  std::string icon;
  double build_seconds = 0.0;

  void operator()(gui::Ui& ui) {
    const auto t0 = std::chrono::steady_clock::now();
    gui::area(ui, gui::Id::of("page"), {0, 0}, gui::Layer::Middle, [&] {
      const gui::TextStyle families[] = {{gui::Family::Ui, 13, gui::Colour(233, 231, 226)},
                                         {gui::Family::Semi, 13, gui::Colour(233, 231, 226)},
                                         {gui::Family::Mono, 11.5f, gui::Colour(133, 131, 140)}};
      gui::ButtonLook look;
      look.exact_size = gui::Vec2{70, 20};
      gui::Painter p = ui.painter();
      for (int i = 0; i < 500; ++i) {
        const float x = static_cast<float>(i % 20) * 90.0f;
        const float y = static_cast<float>(i / 20) * 40.0f;
        ui.set_cursor({x, y});
        ui.push_id(gui::Id::of(i));
        gui::button(ui, "Lecture", look);
        ui.pop_id();
        p.text({x, y + 22}, "Scène 12", families[i % 3]);
        p.text({x + 60, y + 22}, icon, families[0]);
        p.image(picture, {x + 74, y, x + 88, y + 14});
      }
    });
    build_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
};

gui::TextureRef make_picture(gui::Ui& ui) {
  gfx::Image img(16, 16);
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
    img.rgba[i] = 200;
    img.rgba[i + 1] = 120;
    img.rgba[i + 2] = 30;
    img.rgba[i + 3] = 255;
  }
  return ui.textures().put("bench", img);
}

void BM_Draw(benchmark::State& state) {
  const bool ours = state.range(0) == 0;
  gui::testing::Harness h({1920, 1080});
  if (!h.ok()) {
    state.SkipWithError("pas d'affichage");
    return;
  }
  h.set_read_back(false);
  h.gui().record().set_enabled(false);
  if (!ours) {
    auto r = gui::package_gl3_renderer();
    if (!r) {
      state.SkipWithError("rendu du paquet impossible");
      return;
    }
    h.gui().set_renderer(std::move(*r));
  }
  Page page;
  page.picture = make_picture(h.ui());
  page.icon = h.gui().fonts().icon("music");
  h.frames(3, std::ref(page));
  glFinish();
  for (auto _ : state) {
    h.frame(std::ref(page));
    glFinish();
  }
  state.SetLabel(ours ? "ours" : "package");
}
BENCHMARK(BM_Draw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Build(benchmark::State& state) {
  gui::testing::Harness h({1920, 1080});
  if (!h.ok()) {
    state.SkipWithError("pas d'affichage");
    return;
  }
  h.set_read_back(false);
  h.gui().record().set_enabled(false);
  Page page;
  page.picture = make_picture(h.ui());
  page.icon = h.gui().fonts().icon("music");
  h.frames(3, std::ref(page));
  for (auto _ : state) {
    h.frame(std::ref(page));
    state.SetIterationTime(h.gui().frame_cpu_seconds());
  }
  state.SetLabel("budget 2 ms");
}
BENCHMARK(BM_Build)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FontBake(benchmark::State& state) {
  const gui::FontSources sources = gui::default_font_sources();
  for (auto _ : state) {
    ImFontAtlas atlas;
    gui::FontBook book;
    if (!book.build(atlas, sources)) state.SkipWithError("atlas impossible");
    benchmark::DoNotOptimize(book.atlas_height());
  }
  state.SetLabel("goal 150 ms");
}
BENCHMARK(BM_FontBake)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
BENCHMARK_MAIN();
