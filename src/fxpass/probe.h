#pragma once
// A bench for effect chains on a real GL context: a moving test picture
// (colour bars over the top half, a grey and a hue gradient below, a white
// square crossing it four pixels a frame), scripted sound (bands, a detected
// beat every third frame, a spectrum, a wave) and a camera whose picture
// after the effects pass is read back as floats. The kinds test, the
// contact-sheet tool fx_probe and the kinds bench share it.
//
//   fxpass::Probe probe({128, 72}, {"FX_NO_GUARD"});   // SDL_VIDEODRIVER=offscreen
//   if (!probe.ready()) ...                           // the base programs built
//   auto frames = probe.run({effects::new_effect("zoom")});   // 10 frames of a new scene
//   auto one = probe.still(chain, picture, 1.0f);     // a still picture at scene time 1 s
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "effects/pack.h"
#include "fxpass/fxpass.h"
#include "gfx/render/testing.h"
#include "project/style.h"

namespace fxpass {

class Probe {
public:
  using Picture = std::vector<float>;  // RGBA floats, bottom row first (GL's order)
  static constexpr int kFrames = 10;
  static constexpr float kDt = 1.0f / 30.0f;

  explicit Probe(gfx::Size size, std::vector<std::string> defines = {}, std::filesystem::path shaders = {});

  int width() const { return w_; }
  int height() const { return h_; }
  gfx::testing::Headless& headless() { return h_gl_; }
  ecs::Entity camera() const { return cam_; }
  FxPassState& state();

  // Frames until the effects pass is ready (false if it never gets there).
  bool ready();
  // Draws one frame over `pic`; the picture after the effects pass is then
  // last().
  void frame(const Picture& pic);
  const Picture& last() const { return *out_; }
  void chunks(const effects::Packed& p);

  // The chain over kFrames frames of a new scene (fresh is 0 on the first
  // three), the test picture moving; before them the chunks' programs are
  // built over another scene's picture (the test picture inverted), which
  // the histories then hold.
  std::vector<Picture> run(const std::vector<project::EffectDef>& chain);
  // The chain over a still picture at scene time `time`: the fourth frame.
  Picture still(const std::vector<project::EffectDef>& chain, const Picture& pic, float time);

  // The test picture at frame i (inverted: each channel 1 - v).
  Picture test_picture(int i, bool inverted = false) const;
  static analysis::Bands bands_at(int i);
  static std::vector<float> samples_at(int i);
  static effects::Packed pack(effects::ChainState& st, const std::vector<project::EffectDef>& chain,
                              const effects::ChainClock& clock, int i);

private:
  void warm(const std::vector<project::EffectDef>& chain, const Picture& pic, float time);

  int w_, h_;
  gfx::testing::Headless h_gl_{{16, 16}};
  gfx::Handle<gfx::RenderImage> img_;
  ecs::Entity cam_;
  std::shared_ptr<Picture> out_ = std::make_shared<Picture>();
};

}  // namespace fxpass
