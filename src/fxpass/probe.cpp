/*
 * Runs effect chains on known pictures and reads the results back as floats, on a GL harness with
 * one image and one camera. Each frame, the chain is packed into the camera's chunks, a picture is
 * injected as its HDR input, and a post pass copies the result into the buffer behind out_.
 * Pictures and audio are computed from the frame index alone, so a run can be repeated with the
 * same input. The measuring methods first warm the chain up, because a chunk is left out while its
 * program builds.
 */
#include "fxpass/probe.h"

#include <epoxy/gl.h>

#include <cmath>
#include <span>

#include "effects/uniform.h"

namespace fxpass {

Probe::Probe(gfx::Size size, std::vector<std::string> defines, std::filesystem::path shaders)
    : w_(static_cast<int>(size.width)), h_(static_cast<int>(size.height)) {
  FxPassPlugin p;
  p.defines = std::move(defines);
  p.shader_dir = std::move(shaders);
  h_gl_.app().add_plugin(p);
  // The pass holds its own copy of this pointer and overwrites the same buffer each frame, so a
  // result must be copied before the next one.
  auto read = out_;
  h_gl_.renderer().add_post_pass("lecture", [read](ecs::World&, gfx::PostView& view) {
    read->assign(static_cast<std::size_t>(view.size().width) * view.size().height * 4, 0.0f);
    glGetTextureImage(view.current(), 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(read->size() * sizeof(float)),
                      read->data());
  });
  img_ = h_gl_.image(size, gfx::TargetFormat::Rgba16f);
  cam_ = h_gl_.camera(img_, {0, 0, 3});
  h_gl_.world().insert(cam_, effects::FxUniform{});
}

FxPassState& Probe::state() { return h_gl_.world().res_mut<FxPassState>().bypass_change_detection(); }

// Draws frames until the flag is raised, and gives up with false after 3000.
bool Probe::ready() {
  for (int i = 0; i < 3000 && !EFFECTS_READY; ++i) frame(test_picture(0));
  return EFFECTS_READY;
}

void Probe::frame(const Picture& pic) {
  gfx::FloatImage f(static_cast<std::uint32_t>(w_), static_cast<std::uint32_t>(h_));
  // Pictures here are stored bottom row first, as GL reads them back, so rows are flipped on the
  // way in: with a height of 4, row 0 of the injected image is row 3 of pic.
  const std::size_t row = static_cast<std::size_t>(w_) * 4;
  for (int y = 0; y < h_; ++y)  // inject_hdr takes rows top first
    std::copy_n(pic.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(h_ - 1 - y) * row), row,
                f.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row));
  h_gl_.renderer().inject_hdr(cam_, std::move(f));
  h_gl_.frame();
}

// Needs at least one chunk, as at(0) throws on an empty list.
void Probe::chunks(const effects::Packed& p) {
  *h_gl_.world().get_mut<effects::FxUniform>(cam_) = p.chunks.at(0);
  // Inserted even when there is no further chunk, so that the extra chunks of a longer chain set
  // before do not stay on the camera.
  h_gl_.world().insert(cam_, effects::FxExtra{std::vector<effects::FxUniform>(p.chunks.begin() + 1, p.chunks.end())});
}

// The chain state is local, so the warm-up does not advance the one used for the measured frames.
void Probe::warm(const std::vector<project::EffectDef>& chain, const Picture& pic, float time) {
  effects::ChainState st;
  for (int i = 0; i < 3000; ++i) {
    chunks(pack(st, chain, effects::ChainClock{std::string("avant"), time, false}, 0));
    frame(pic);
    // Variants are created only when a frame asks for them, so building() may be false simply
    // because none was requested yet; at least five frames are drawn before it is believed.
    if (i > 3 && !state().building()) break;
  }
}

// Frame i gets the time i * kDt, the audio of index i and the picture with its square moved i
// steps.
std::vector<Probe::Picture> Probe::run(const std::vector<project::EffectDef>& chain) {
  warm(chain, test_picture(0, true), 0.0f);
  effects::ChainState st;
  std::vector<Picture> outs;
  for (int i = 0; i < kFrames; ++i) {
    chunks(pack(st, chain, effects::ChainClock{std::string("scène"), static_cast<float>(i) * kDt, false}, i));
    frame(test_picture(i));
    outs.push_back(*out_);
  }
  return outs;
}

// Repeats the same time, audio and picture for four frames and returns the last one.
Probe::Picture Probe::still(const std::vector<project::EffectDef>& chain, const Picture& pic, float time) {
  warm(chain, pic, time);
  effects::ChainState st;
  for (int i = 0; i < 4; ++i) {
    chunks(pack(st, chain, effects::ChainClock{std::string("scène"), time, false}, 0));
    frame(pic);
  }
  return *out_;
}

// The top half holds seven colour bars, the next quarter a grey ramp and the last a hue ramp, with
// a white square over them that moves 4 pixels right per step. At a width of 160, x = 45 falls in
// bar 45 * 7 / 160 = 1, yellow.
Probe::Picture Probe::test_picture(int i, bool inverted) const {
  Picture p(static_cast<std::size_t>(w_) * h_ * 4);
  const float bars[7][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}};
  const int side = h_ / 6;
  const int sx = w_ / 16 + 4 * i, sy = h_ / 3;  // the square, from the top left
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const int top = h_ - 1 - y;
      float c[3];
      if (top < h_ / 2) {
        const float* b = bars[x * 7 / w_];
        for (int k = 0; k < 3; ++k) c[k] = b[k] * 0.8f;
      } else if (top < h_ * 3 / 4) {
        for (float& v : c) v = static_cast<float>(x) / static_cast<float>(w_);
      } else {
        const float hue = static_cast<float>(x) / static_cast<float>(w_);
        // Three shifted triangle waves, clamped below to 0..1, make the hue: hue 0 gives 2, 0, -2,
        // which is pure red before the 0.7 scale.
        c[0] = std::fabs(hue * 6.0f - 3.0f) - 1.0f;
        c[1] = 2.0f - std::fabs(hue * 6.0f - 2.0f);
        c[2] = 2.0f - std::fabs(hue * 6.0f - 4.0f);
        for (float& v : c) v = std::fmin(std::fmax(v, 0.0f), 1.0f) * 0.7f;
      }
      if (x >= sx && x < sx + side && top >= sy && top < sy + side) c[0] = c[1] = c[2] = 1.0f;
      float* o = &p[(static_cast<std::size_t>(y) * w_ + x) * 4];
      for (int k = 0; k < 3; ++k) o[k] = inverted ? 1.0f - c[k] : c[k];
      o[3] = 1.0f;
    }
  return p;
}

analysis::Bands Probe::bands_at(int i) {
  analysis::Bands b;
  const float t = static_cast<float>(i) * kDt;
  b.bass = 0.5f + 0.4f * std::sin(t * 9.0f);
  b.mid = 0.4f + 0.3f * std::sin(t * 5.0f + 1.0f);
  b.high = 0.3f + 0.2f * std::sin(t * 13.0f);
  b.beat = (i % 3 == 0) ? 1.0f : 0.4f;
  b.level = 0.6f;
  // The count rises on the frames where beat is 1: frames 0 to 2 give 1, frame 3 gives 2.
  b.beats = static_cast<std::uint32_t>(i / 3 + 1);
  for (std::size_t k = 0; k < b.spec.size(); ++k)
    b.spec[k] = 0.3f + 0.5f * std::fabs(std::sin(static_cast<float>(k) * 0.3f + t * 4.0f));
  return b;
}

std::vector<float> Probe::samples_at(int i) {
  std::vector<float> s(1024);
  for (std::size_t k = 0; k < s.size(); ++k)
    s[k] = 0.6f * std::sin(static_cast<float>(k) * 0.05f + static_cast<float>(i) * 0.7f);
  return s;
}

// The audio follows i while the time comes from the clock, so a caller can hold one still and
// choose the other.
effects::Packed Probe::pack(effects::ChainState& st, const std::vector<project::EffectDef>& chain,
                            const effects::ChainClock& clock, int i) {
  const analysis::Bands b = bands_at(i);
  const std::vector<float> s = samples_at(i);
  const effects::AudioSnapshot audio = effects::make_snapshot(b, std::span<const float>(s));
  return effects::pack_chain(st, chain, clock, audio, b.level, effects::Tempo{}, 1.0f, b, kDt);
}

}  // namespace fxpass
