#pragma once
// The main window in the toolkit's harness: ui::ui runs in the app's
// PostUpdate like in the program, over a small world of its own.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "dossier/fichier.h"
#include "gui/testing.h"
#include "model/view.h"
#include "overlay/overlay.h"
#include "project/config.h"
#include "project/project.h"
#include "ui/mod/frame.h"
#include "ui/state/ui_state.h"

namespace ui_mod_testing {

// What a menu writes before an entry that is not checked: an em space where
// the check mark would be, then two spaces.
inline const std::string kEm = "\u2003  ";

using gui::testing::Harness;

// A window sized to its content settles in its second frame: the widget is
// found again once the pointer is over it, then clicked (`frame` draws one
// frame of the test's body).
inline void click_settled(Harness& h, const std::string& label, const std::function<void()>& frame) {
  for (int i = 0; i < 2; ++i) {
    const gui::WidgetRecord* w = h.record().find(label);
    ASSERT_TRUE(w) << label;
    h.move(w->rect.cx(), w->rect.cy());
    frame();
  }
  const gui::WidgetRecord* w = h.record().find(label);
  ASSERT_TRUE(w) << label;
  h.click(w->rect);
}

// Whether the last frame showed the window of that title.
inline bool window_shown(const Harness& h, const std::string& title) {
  const gui::WidgetRecord* w = h.record().find(title);
  return w && w->kind == "window";
}

// A frame, the settled click, then one more frame to show what it did.
inline void click_between_frames(Harness& h, const std::string& label, const std::function<void()>& frame) {
  frame();
  click_settled(h, label, frame);
  frame();
}

// The interface over a project of two scenes, "s1" shown in the studio.
struct Window {
  Harness h;
  gfx::Size size;
  // With `renderer`, the scene renderer draws cameras too.
  explicit Window(gfx::Size s = {1280, 720}, bool renderer = false) : h(s, {}, renderer), size(s) {
    ecs::World& w = h.app().world();
    w.init_resource<ui::UiState>();
    project::Project p;
    p.path = "/tmp/Soir/Soir.kelvaro";
    for (const char* id : {"s1", "s2"}) {
      project::SceneDef s;
      s.id = id;
      p.scenes.push_back(s);
    }
    project::StyleDef st;
    st.id = "st1";
    p.styles = {st};
    w.insert_resource(std::move(p));
    w.init_resource<model::ModelState>();
    w.init_resource<model::Edit>();
    w.init_resource<model::LoadRequest>();
    w.init_resource<overlay::Overlay>();
    h.app().add_systems(ecs::Schedule::PostUpdate, ecs::system(ui::kUiSystem, ui::ui));
  }
  void frame() { h.frame([](gui::Ui&) {}); }
  // A few frames whose display height changes every frame, then the window's own.
  void frames_with_height_changes() {
    frame();
    for (int i = 1; i <= 6; ++i) {
      const float height = static_cast<float>(size.height) * (i % 2 ? 0.5f : 1.5f) + static_cast<float>(i);
      h.gui().set_display_override(gui::Gui::DisplayOverride{static_cast<float>(size.width), height, 1.0f});
      frame();
    }
    h.gui().set_display_override(std::nullopt);
    frame();
  }
  ui::UiState& state() { return *h.app().world().res_mut<ui::UiState>(); }
  model::Edit& edit() { return *h.app().world().res_mut<model::Edit>(); }
  const ui::PanelLayout& layout() { return *ui::last_layout(h.ui()); }
  // The studio on a ready scene.
  void open_studio() {
    state().studio_request = ui::StudioRequest::open_scene("s1");
    frame();
    edit().request.reset();
    edit().scene_id = "s1";
    edit().source = "proc:galaxie";
    edit().ready = true;
  }
  void escape() {
    h.key(SDLK_ESCAPE);
    frame();
  }
  bool pixel_near(float x, float y, int r, int g, int b) {
    const std::uint8_t* px = h.picture().pixel(static_cast<int>(x), static_cast<int>(y));
    return std::abs(px[0] - r) <= 1 && std::abs(px[1] - g) <= 1 && std::abs(px[2] - b) <= 1;
  }
};

// No settings file, nor a backup copy of one: the next window starts from
// the defaults (a window saves its panel sizes there, which a window of
// another size would then open with).
inline void remove_settings() {
  const std::filesystem::path file = project::Config::path();
  std::filesystem::remove(file);
  std::filesystem::remove(file.string() + ".bak");
}

// The settings file alone, without a backup copy of an earlier test's.
inline void write_settings(const std::string& text) {
  remove_settings();
  ASSERT_TRUE(dossier::write_atomic(project::Config::path(), text).ok());
}

}  // namespace ui_mod_testing
