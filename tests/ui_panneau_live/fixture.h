#pragma once
// The live panel in the toolkit's harness: a bottom panel of the window
// with no margin, as the main window lays it out, over a fake engine (no
// thread: the test sets its source and reads its transport), a wave the
// test fills and a project of one playlist.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/engine.h"
#include "gfx/image.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "i18n/i18n.h"
#include "project/project.h"
#include "ui/panneau_live/panel.h"
#include "ui/panneau_live/waveform.h"
#include "ui/state/ui_state.h"
#include "wave/wave.h"

namespace panneau_live_testing {

inline constexpr const char* kSong = "/musique/morceau.mp3";

inline bool near(float a, float b, float tol = 0.01f) { return std::fabs(a - b) < tol; }

struct Panel {
  gui::testing::Harness h;
  project::Project project;
  ui::UiState state;
  audio::AudioEngine engine;
  wave::Wave wave;
  float height;
  gui::Rect rect;  // the panel's rectangle in the last frame
  std::function<void(gui::Ui&)> before;  // painted in the panel before its contents

  explicit Panel(gfx::Size size = {1000, 600}, float panel_height = 400.0f) : h(size), height(panel_height) {
    engine.transport = std::make_shared<audio::Transport>();
    project::PlaylistDef pl;
    pl.id = "p1";
    pl.name = "Set A";
    project.playlists = {pl};
  }
  void file() { engine.source = audio::File{kSong}; }
  void demo() { engine.source = audio::Demo{}; }
  // The song's analysis published in the wave's slot.
  void analysed(std::vector<wave::Frame> frames = {}, float level = 1.0f) {
    auto a = std::make_shared<wave::TrackAnalysis>();
    a->path = kSong;
    a->key = "cle";
    a->frames = std::move(frames);
    a->level = level;
    a->onset.assign(a->frames.size(), 0.0f);
    wave.song = kSong;
    wave.key = "cle";
    std::lock_guard lock(wave.analysis->mutex);
    wave.analysis->value = a;
  }
  gui::testing::Harness::Body body() {
    return [this](gui::Ui& ui) {
      gui::PanelSpec spec{gui::Side::Bottom, "panneau_live", height, height, height, false, gui::Colour(18, 18, 20),
                          gui::Vec2{0.0f, 0.0f}, std::nullopt};
      ui::panneau_live::Resources r{project, state};
      r.engine = &engine;
      r.wave = &wave;
      rect = gui::panel(ui, spec, [&] {
        if (before) before(ui);
        ui::panneau_live::live_panel(ui, r);
      });
    };
  }
  void frame() { h.frame(body()); }
  void frames(int n) { h.frames(n, body()); }
  // A song of `seconds` whose every frame is `f`.
  void song(float seconds, wave::Frame f = {0.5f, 0.2f, 0.2f, 0.1f}) {
    file();
    analysed(std::vector<wave::Frame>(static_cast<std::size_t>(seconds / wave::FRAME_SECONDS + 0.5f), f));
  }
  void at(double seconds) { engine.transport->position = seconds * static_cast<double>(engine.transport->rate.load()); }
  bool playing() const { return engine.transport->playing.load(); }
  std::optional<double> seek() const { return engine.transport->seek.load(); }
};

// A 120 s song in a panel 1000 wide (W is 848 wide).
struct Song : Panel {
  explicit Song(float seconds = 120.0f) {
    song(seconds);
    frames(2);
  }
  ui::panneau_live::Geometry g() const { return ui::panneau_live::geometry(rect, true); }
  float x_of(float t, std::optional<wave::Range> view = std::nullopt) const {
    const gui::Rect W = g().wave;
    const float s = view ? view->start : 0.0f, e = view ? view->end : ui::panneau_live::song_duration(*wave::shared_analysis(*const_cast<wave::Wave&>(wave).analysis, kSong));
    return W.x0 + (t - s) / (e - s) * W.width();
  }
  void press_button(const std::string& label) {
    const gui::WidgetRecord* b = h.record().find(label);
    ASSERT_TRUE(b) << label;
    h.click(b->rect);
    frame();
  }
  void ctrl_wheel(float x, float y, float notches) {
    h.move(x, y);
    frame();
    h.key_down(SDLK_LCTRL, KMOD_LCTRL);
    h.wheel(0.0f, notches);
    frame();
    h.key_up(SDLK_LCTRL);
    frame();
  }
  void plain_wheel(float x, float y, float dx, float dy) {
    h.move(x, y);
    frame();
    h.wheel(dx, dy);
    frame();
  }
};

// A French text as shown (translated).
inline std::string tr(const char* s) { return std::string(i18n::tr(s)); }
// The text drawn in the last frame, or null.
inline const gui::ShapeRecord* text_shape(const gui::testing::Harness& h, const std::string& text) {
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text == text) return &s;
  return nullptr;
}

// With KELVARO_GARDER_CAPTURES set, the last frame's picture is kept there as `name`.png.
inline void keep_picture(const gui::testing::Harness& h, const char* name) {
  if (const char* dir = std::getenv("KELVARO_GARDER_CAPTURES"))
    (void)gfx::write_png(std::filesystem::path(dir) / (std::string(name) + ".png"), h.picture());
}

// The texts shown in the last frame's tooltips and labels.
inline bool shows_label(const gui::Record& r, const std::string& text) { return r.find(text) != nullptr; }

}  // namespace panneau_live_testing
