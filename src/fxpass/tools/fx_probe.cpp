// fx_probe: draws every effect kind at its defaults (its default sound
// reaction included) over the moving test picture of fxpass::Probe, with
// its scripted sound, and writes a contact sheet (default "fx_probe.png"):
//   fx_probe [FILE.png]
// Cell 0 is the picture without effects, then the kinds in table order,
// twelve a row, each the tenth frame of a new scene (so temporal kinds show
// their trails). The legend (cell number and id) goes to standard output.
// Run it with SDL_VIDEODRIVER=offscreen on a machine without a display.
#include <cmath>
#include <cstdio>
#include <string>

#include "core/colour.h"
#include "effects/table.h"
#include "fxpass/probe.h"
#include "gfx/image.h"

namespace {

constexpr int kCellW = 160, kCellH = 90, kColumns = 12, kGap = 2;

void paste(gfx::Image& sheet, const fxpass::Probe::Picture& pic, int cell) {
  const int cx = (cell % kColumns) * (kCellW + kGap), cy = (cell / kColumns) * (kCellH + kGap);
  for (int y = 0; y < kCellH; ++y)
    for (int x = 0; x < kCellW; ++x) {
      const float* s = &pic[(static_cast<std::size_t>(kCellH - 1 - y) * kCellW + x) * 4];
      std::uint8_t* d = sheet.pixel(static_cast<std::uint32_t>(cx + x), static_cast<std::uint32_t>(cy + y));
      for (int k = 0; k < 3; ++k) {
        const float v = std::isfinite(s[k]) ? core::linear_to_srgb(std::fmin(std::fmax(s[k], 0.0f), 1.0f)) : 1.0f;
        d[k] = static_cast<std::uint8_t>(std::lround(v * 255.0f));
      }
      d[3] = 255;
    }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "fx_probe.png";
  fxpass::Probe probe({kCellW, kCellH});
  if (!probe.headless().ok()) {
    std::fprintf(stderr, "pas d'affichage OpenGL 4.5\n");
    return 1;
  }
  if (!probe.ready()) {
    std::fprintf(stderr, "passe des effets impossible à préparer : %s\n", probe.state().plain.error().c_str());
    return 1;
  }
  const int cells = static_cast<int>(effects::kKindCount) + 1;
  const int rows = (cells + kColumns - 1) / kColumns;
  gfx::Image sheet(static_cast<std::uint32_t>(kColumns * (kCellW + kGap) - kGap),
                   static_cast<std::uint32_t>(rows * (kCellH + kGap) - kGap));
  paste(sheet, probe.run({}).back(), 0);
  std::printf("0 : sans effet\n");
  for (std::size_t i = 0; i < effects::kKindCount; ++i) {
    const effects::EffectKind& k = effects::KINDS[i];
    paste(sheet, probe.run({effects::new_effect(k.id)}).back(), static_cast<int>(i) + 1);
    std::printf("%zu : %.*s\n", i + 1, static_cast<int>(k.id.size()), k.id.data());
  }
  if (auto st = gfx::write_png(out, sheet); !st) {
    std::fprintf(stderr, "%s\n", st.error().c_str());
    return 1;
  }
  std::printf("planche écrite : %s\n", out.c_str());
  return 0;
}
