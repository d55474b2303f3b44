// Drawing text pictures: texte::layout of "21:30" and of a 40-character
// title, in the default style and with outline, shadow and band, beside
// FreeType's own rendering of the same glyphs at 128 px (load and render
// each, no layout or compositing); and the 4096 x 4096 worst case.
// Goals, as CPU time against BM_FreeType of the same text in the same run:
// the default style within 3x, the full style (outline, soft shadow, band)
// within 10x; the worst case under 1 s.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "texte/layout.h"

namespace {

const char* const kClock = "21:30";
const char* const kTitle = "Fête de la musique : concert du solstice";  // 40 characters

texte::Fonts& fonts() {
  static texte::Fonts* f = new texte::Fonts();
  return *f;
}

project::Style full() {
  project::Style s;
  s.contour = 0.05f;
  s.ombre = 0.03f;
  s.ombre_flou = 0.05f;
  s.bandeau = true;
  return s;
}

void BM_Layout(benchmark::State& state, const char* text, project::Style style) {
  texte::Fonts& f = fonts();
  texte::layout(f, text, style);  // the glyph cache as a running worker has it
  for (auto _ : state) {
    texte::TextImage p = texte::layout(f, text, style);
    benchmark::DoNotOptimize(p.pixels.data());
  }
}
BENCHMARK_CAPTURE(BM_Layout, clock_default, kClock, project::Style{})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Layout, clock_full, kClock, full())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Layout, title_default, kTitle, project::Style{})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Layout, title_full, kTitle, full())->Unit(benchmark::kMicrosecond);

// FreeType alone: the glyphs of the text in the face the layout uses.
void BM_FreeType(benchmark::State& state, const char* text) {
  texte::Face* face = fonts().primary(project::Style{});
  if (!face) {
    state.SkipWithError("no font");
    return;
  }
  std::vector<FT_UInt> glyphs;
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, text, -1, 0, -1);
  hb_buffer_guess_segment_properties(buf);
  hb_shape(face->hb, buf, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  for (unsigned i = 0; i < n; ++i) glyphs.push_back(info[i].codepoint);
  hb_buffer_destroy(buf);
  for (auto _ : state) {
    for (FT_UInt g : glyphs) {
      FT_Load_Glyph(face->ft, g, FT_LOAD_NO_HINTING);
      FT_Render_Glyph(face->ft->glyph, FT_RENDER_MODE_NORMAL);
      benchmark::DoNotOptimize(face->ft->glyph->bitmap.buffer);
    }
  }
}
BENCHMARK_CAPTURE(BM_FreeType, clock, kClock)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FreeType, title, kTitle)->Unit(benchmark::kMicrosecond);

void BM_WorstCase(benchmark::State& state) {
  project::Style s;
  s.contour = 4.0f;
  s.ombre = 4.0f;
  s.ombre_flou = 4.0f;
  s.bandeau = true;
  s.bandeau_marge = 4.0f;
  std::string text;
  for (int i = 0; i < 30; ++i) text += "Une ligne assez longue pour la largeur\n";
  for (auto _ : state) {
    texte::TextImage p = texte::layout(fonts(), text, s);
    benchmark::DoNotOptimize(p.pixels.data());
  }
}
BENCHMARK(BM_WorstCase)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
