// kelvaro started for real, headless, on a still model with sound (a beating
// bass tone made by ffmpeg for the whole run: the demo track lasts 40 s, the
// run two minutes), its effects run forcing each of the 117 effect kinds in turn onto the live
// picture (about two minutes): every kind changes the picture but those
// neutral at their defaults and the temporal kinds that rightly leave a
// still picture as it is; the shader builds; the program ends well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <array>

#include "effects/table.h"
#include "gfx/image.h"
#include "gltf/gltf_writer.h"
#include "platform/process.h"
#include "platform_audio/pulse_daemon.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A lit cube off centre under the file's own camera, over a grey floor so
// the whole picture has something for the effects to work on.
void write_cube_and_wall(const fs::path& file) {
  gltf_test::Writer w;
  const int mat = w.material({{"name", "Orange"},
                              {"pbrMetallicRoughness", {{"baseColorFactor", {1.0, 0.5, 0.2, 1.0}}}},
                              {"emissiveFactor", {0.8, 0.4, 0.1}}});
  const int grey = w.material({{"name", "Gris"}, {"emissiveFactor", {0.25, 0.3, 0.35}}});
  const int mesh = gltf_test::add_cube_mesh(w, "Boite", mat);
  const int wall = gltf_test::add_cube_mesh(w, "Mur", grey);
  const int cube = w.node({{"name", "Boite"}, {"mesh", mesh}, {"translation", {-1.5, 0.5, 0.0}}});
  const int back = w.node({{"name", "Mur"}, {"mesh", wall}, {"translation", {2.0, -1.0, -2.0}}, {"scale", {3.0, 2.0, 0.2}}});
  w.push("cameras", {{"type", "perspective"}, {"perspective", {{"yfov", 0.8}, {"znear", 0.1}, {"zfar", 100.0}}}});
  const int cam = w.node({{"name", "Camera"}, {"camera", 0}, {"translation", {0.0, 0.0, 6.0}}});
  w.scene({cube, back, cam});
  w.write_glb(file);
}

int farthest(const gfx::Image& a, const gfx::Image& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
    if (i % 4 != 3) worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
  return worst;
}

TEST(EffectsRun, EveryKindOnTheLivePicture) {
  if (!testing_support::pulseaudio_present()) GTEST_SKIP() << "pulseaudio n'est pas installé";
  testing_support::PulseDaemon pulse;
  ASSERT_TRUE(pulse.ok()) << pulse.log();
  testing_support::TempDir dir;
  write_cube_and_wall(dir / "cube.glb");
  // Two and a half minutes of a bass tone with a beat every half second.
  const fs::path song = dir / "battement.wav";
  platform::SpawnOptions make;
  make.argv = {"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
               "aevalsrc=0.8*sin(2*PI*70*t)*(0.3+0.7*lt(mod(t\\,0.5)\\,0.12))+0.2*sin(2*PI*900*t):s=44100:d=150",
               "-ac", "2", ("file:" + song.string())};
  auto made = platform::run(make, std::chrono::seconds(60));
  ASSERT_TRUE(made.ok() && made->exit_code == 0) << (made.ok() ? made->err : made.error());
  // Two programs side by side, half of the kinds each (each a minute), so
  // the run stays well within the test's time on a loaded machine.
  struct Half {
    fs::path shot;
    std::string names;  // an empty name first: the picture without effects
    core::Result<platform::RunOutput> out = core::err("pas lancé");
  };
  std::array<Half, 2> halves;
  for (std::size_t h = 0; h < 2; ++h) {
    halves[h].shot = dir / ("moitie" + std::to_string(h)) / "shot.png";
    fs::create_directories(halves[h].shot.parent_path());
  }
  for (std::size_t i = 0; i < effects::kKindCount; ++i)
    halves[i < effects::kKindCount / 2 ? 0 : 1].names += "," + std::string(effects::KINDS[i].id);
  auto launch = [&](Half& half, std::size_t h) {
    platform::SpawnOptions o;
    o.argv = {KELVARO_EXE};
    o.env = pulse.env();
    o.env.emplace_back("SDL_VIDEODRIVER", "offscreen");
    o.env.emplace_back("KELVARO_TEST_IMAGE_SEULE", "1");  // the live picture alone, without the panels
    o.env.emplace_back("KELVARO_DONNEES", (dir / ("donnees" + std::to_string(h))).string());
    o.env.emplace_back("TIRLUNE_TAILLE", "160x90");
    o.env.emplace_back("TIRLUNE_MODEL", (dir / "cube.glb").string());
    o.env.emplace_back("TIRLUNE_CAPTURE", half.shot.string());
    o.env.emplace_back("TIRLUNE_TEST_FX", half.names);
    // The first kind a second after the effects pass is ready, not four:
    // the run draws flat out all the while, and the still picture and the
    // sound are there by then.
    o.env.emplace_back("TIRLUNE_CAPTURE_AT", "1");
    o.env.emplace_back("TIRLUNE_SOURCE", song.string());
    half.out = platform::run(o, std::chrono::seconds(270));
  };
  std::thread second([&] { launch(halves[1], 1); });
  launch(halves[0], 0);
  second.join();
  for (Half& half : halves) {
    ASSERT_TRUE(half.out.ok()) << half.out.error();
    const platform::RunOutput& r = *half.out;
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ((r.err + r.out).find("impossible à préparer"), std::string::npos) << r.err;
  }

  // Each half against its own picture without effects.
  std::array<gfx::Image, 2> still;
  for (std::size_t h = 0; h < 2; ++h) {
    auto s = gfx::read_image(halves[h].shot.parent_path() / "shot-.png");
    ASSERT_TRUE(s.ok()) << s.error() << "\n" << halves[h].out->err;
    still[h] = std::move(*s);
  }
  // Neutral at their defaults by design; showing earlier frames, which are
  // the same on a still picture; acting on part of each beat only, or on the
  // bands' balance (a
  // capture may fall between two beats); or swinging or turning with time
  // (a capture may fall at the rest position or near a whole turn). The kinds test proves each of
  // them on a moving picture with scripted beats.
  const std::set<std::string> may_stay = {
      // neutral at their defaults
      "couleurs", "noir", "exposition", "image",
      // earlier frames
      "saccade", "stop_motion", "fantome_rvb", "remanence", "trainee", "instantanes", "echo", "datamosh",
      // part of each beat
      "flash", "zoom_pulse", "onde_choc", "stroboscope", "coup_fouet", "recul", "glissement", "puzzle", "ame", "rebond",
      // swinging or turning with time: a capture may fall at the rest
      // position or near a whole turn; the rotation turns 0.02 of a turn a
      // second from angle 0, a degree or less on slow frames whose steps
      // are capped; the vertigo's stretch starts at nothing and grows with
      // its phase, which slow frames hardly move
      "teinte_tournante", "balancier", "rotation", "vertigo",
      // the balance of the sound's bands: neutral while they are level, as
      // the song's may be at the moment of a capture (a loaded machine's
      // capture falls anywhere in a beat)
      "couleurs_son"};
  std::string unchanged;
  for (const effects::EffectKind& k : effects::KINDS) {
    const std::string id(k.id);
    const std::size_t h = (&k - effects::KINDS.data()) < static_cast<std::ptrdiff_t>(effects::kKindCount / 2) ? 0 : 1;
    auto pic = gfx::read_image(halves[h].shot.parent_path() / ("shot-" + id + ".png"));
    ASSERT_TRUE(pic.ok()) << id << ": " << pic.error();
    if (!may_stay.count(id) && farthest(still[h], *pic) <= 6) unchanged += " " + id;
  }
  EXPECT_EQ(unchanged, "") << "kinds that left the live picture as it was";
}

}  // namespace
