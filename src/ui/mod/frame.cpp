#include "ui/mod/frame.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <cstdlib>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/rng.h"
#include "gfx/display.h"
#include "gfx/events.h"
#include "gfx/render/camera.h"
#include "gui/gui_plugin.h"
#include "gui/painter.h"
#include "gui/widgets.h"
#include "gui/panels.h"
#include "i18n/i18n.h"
#include "liens/liens.h"
#include "live/live.h"
#include "live/systems/output.h"
#include "live/output.h"
#include "transition/cross.h"
#include "gui/textures.h"
#include "gfx/render/renderer.h"
#include "midi/input.h"
#include "texte/texts.h"
#include "analysis/analysis.h"
#include "audio/engine.h"
#include "media/stream.h"
#include "model/save_edits.h"
#include "model/view.h"
#include "overlay/overlay.h"
#include "project/config.h"
#include "project/library.h"
#include "project/project.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "stream/stream.h"
#include "record/record.h"
#include "ui/panneau_live/live_section.h"
#include "fxpass/fxpass.h"
#include "thumbs/paths.h"
#include "thumbs/shot.h"
#include "thumbs/thumbs.h"
#include "ui/apprentissage/window.h"
#include "ui/apprentissage/rules.h"
#include "ui/elements/look.h"
#include "ui/mod/menus.h"
#include "ui/mod/top_bar.h"
#include "ui/mod/prompt.h"
#include "ui/mod/project_menu.h"
#include "project/folders.h"
#include "project/systems/open.h"
#include "brand/brand.h"
#include "ui/habillage/atelier/workshop.h"
#include "ui/mod/commands.h"
#include "ui/mod/confirmations.h"
#include "ui/mod/file_results.h"
#include "ui/mod/crash_notice.h"
#include "ui/mod/window_capture.h"
#include "ui/mod/recordings_at_risk.h"
#include "ui/mod/update_window.h"
#include "ui/mod/clip_timeline.h"
#include "ui/mod/preview_handles.h"
#include "ui/mod/stream_frame.h"
#include "ui/mod/help_windows.h"
#include "ui/mod/notices.h"
#include "ui/mod/persist.h"
#include "ui/mod/preview.h"
#include "ui/mod/screens.h"
#include "ui/mod/setup.h"
#include "ui/mod/small_widgets.h"
#include "ui/mod/start_of_frame.h"
#include "ui/elements/thumbnails.h"
#include "ecs/time.h"
#include "journal/plantage.h"
#include "ui/dialogues/file_dialog.h"
#include "ui/fichiers/fichiers.h"
#include "ui/state/ui_state.h"
#include "ui/studio/panels.h"
#include "effects/update.h"
#include "ui/styles/workshop.h"
#include "ui/panneau_live/panel.h"
#include "wave/wave.h"
#include "catalogue/catalogue.h"

namespace ui {

namespace {

namespace el = ui::elements;

constexpr gui::Colour kFrameFill{18, 18, 20};
constexpr gui::Colour kTopBarFill{11, 11, 12};
constexpr gui::Stroke kFrameStroke{1.0f, gui::Colour(38, 38, 42)};
constexpr float kTopBarHeight = 48.0f;
// Within this time from the start a window whose height changes (maximised
// at start) gets the default live panel height, unless one is remembered.
constexpr double kStartResizeWindow = 5.0;

gui::Id layout_id() { return gui::Id::of("ui::layout"); }

// A source shown through the media layer (no camera to move in the studio).
bool media_source(std::string_view key) {
  return key.starts_with("video:") || key.starts_with("camera:") || key.starts_with("screen:") ||
         key.starts_with("window:");
}

float round_32(float v) { return std::round(v * 32.0f) / 32.0f; }

// What the frame holds for its whole run.
struct Frame {
  ecs::SystemContext& ctx;
  UiState& state;
  project::Project& project;
  const model::ModelState& live;
  model::Edit& edit;
  model::LoadRequest& live_request;
  overlay::Overlay& overlay;
  gui::Ui* ui = nullptr;  // null without an open GUI frame
  std::optional<std::string> live_scene_id;
  bool back_requested = false;
  bool studio_shown = false;
  bool styles_open = false;
  bool dressing_open = false;
  bool video_shown = false;  // the studio on a video scene, with its clip strip
  // Changes the frame made that other systems may watch.
  bool project_changed = false;
  bool edit_changed = false;
  bool live_request_changed = false;
  bool pointer_taken = false;  // the stream framing or the layer handles use the pointer
  PanelLayout layout;
  float strip_offset = kTopBarHeight;  // the top of the studio's picture
};

// The pending capture of a world without the thumbnail resource (its
// screenshot is never taken then).
struct PendingCapture {
  std::optional<std::string> scene_id;
  std::uint32_t frames = 0;
};

// Whether a pointer button was down in the previous frame (a release counts
// as activity for the undo history).
struct UndoMemo {
  bool buttons = false;
};

// TIRLUNE_AIDE is read once in the life of the interface.
struct HelpSwitch {
  bool read = false;
};

bool dialog_open(const UiState& s) {
  // place: window capture holds Escape too
  return s.name_prompt.has_value() || s.missing_files.has_value() || s.shortcuts_open || s.obs_help_open ||
         s.about_open || s.pending_project_action.has_value() || s.playlist_confirm.has_value() ||
         s.style_delete.has_value() || s.style_template_delete.has_value() || s.habillage_delete.has_value() ||
         s.habillage_template_delete.has_value() || s.scene_template_delete.has_value();
}

// --- steps ---------------------------------------------------------------------------------

void workshop_requests(Frame& f) {
  const std::optional<std::string> styles_before = f.state.styles_workshop;
  const std::optional<std::string> request_before = f.edit.request;
  take_workshop_requests(WorkshopInputs{f.state, f.overlay, f.project, f.live_scene_id, f.edit,
                                        f.ctx.res<project::Library>()});
  if (f.edit.request != request_before) f.edit_changed = true;
}

void frame_flags(Frame& f) {
  f.studio_shown = !f.state.live_shown;
  f.styles_open = f.studio_shown && f.state.styles_workshop.has_value();
  f.dressing_open = f.studio_shown && f.overlay.habillage.has_value();
}

// Step 2: the sound host's input devices, listed on a worker.
void input_devices(Frame& f) {
  const audio::AudioEngine* engine = f.ctx.res<audio::AudioEngine>();
  if (!engine || !engine->backend) return;
  const ecs::Time* time = f.ctx.res<ecs::Time>();
  const double now = time ? time->elapsed_f64() : 0.0;
  std::shared_ptr<platform::audio::Backend> backend = engine->backend;
  poll_input_devices(
      f.state, now,
      [backend]() -> std::optional<std::vector<std::string>> {
        auto devices = backend->inputs();
        if (!devices) return std::nullopt;
        std::vector<std::string> names;
        for (const auto& d : *devices) names.push_back(d.name);
        return names;
      },
      [](std::function<void()> body) { return journal::spawn_detached("entrees audio", std::move(body)); });
}

// The show state: output window, the stream's share, a music file playing.
void show_state(Frame& f) {
  const stream::Stream* s = f.ctx.res<stream::Stream>();
  const live::Live* live = f.ctx.res<live::Live>();
  const audio::AudioEngine* engine = f.ctx.res<audio::AudioEngine>();
  f.state.obs_streaming = s && s->spout;
  const bool file = engine && std::holds_alternative<audio::File>(engine->source);
  const bool playing = engine && engine->transport && engine->transport->playing.load();
  f.state.show_running = show_running(live && live->output_window.has_value(), f.state.obs_streaming, file, playing);
}

// P (and Space on a video) freezes the studio's picture unless a widget
// takes the keys; Ctrl+S stores the studio's object edits whatever has the
// focus. The Live screen's view is never left frozen.
void studio_keys(Frame& f) {
  gui::Ui& ui = *f.ui;
  if (!f.studio_shown) {
    if (f.live.paused) {
      if (auto live = f.ctx.res_mut<model::ModelState>()) live->paused = false;
    }
    return;
  }
  const bool free_keys = !ui.wants_keyboard();
  bool toggle = false;
  if (free_keys && f.edit.source.starts_with("video:") && ui.input().consume_key(SDLK_SPACE, gui::Mods::None))
    toggle = true;
  if (free_keys && ui.input().consume_key(SDLK_p, gui::Mods::None)) toggle = !toggle;
  if (toggle) {
    f.edit.paused = !f.edit.paused;
    f.edit_changed = true;
  }
  if (ui.input().consume_key(SDLK_s, gui::Mods::Ctrl)) {
    model::save_studio_edits(f.ctx.world(), f.state.studio_save_text);
    f.project_changed = true;
  }
}

void top_bar(Frame& f) {
  std::optional<std::filesystem::path> switch_to;
  gui::PanelSpec spec{gui::Side::Top, kTopBarId, kTopBarHeight, kTopBarHeight, kTopBarHeight, false, kTopBarFill,
                      gui::Vec2{18.0f, 0.0f}, kFrameStroke};
  f.layout.top = gui::panel(*f.ui, spec, [&] {
    f.ui->row(kTopBarHeight, false, [&] {
      logo(*f.ui, f.state.logo_texture, [] { return brand::load_image(brand::kLogo); });
      main_menu(*f.ui, f.state.actions, [&] {
        const auto live = f.ctx.res<live::Live>();
        MenuSources s{f.state, f.project, f.edit, live, f.ctx.res<audio::AudioEngine>(),
                      f.ctx.res<record::Recorder>(), f.ctx.res<midi::Midi>()};
        return menu_state(s, project::Config::load());
      });
      f.ui->space(16.0f);
      update_notice(*f.ui, f.state, f.ctx.res<maj::Maj>());
      // The screen's header and back button, then the learn buttons and the studio's hint flush right.
      const TopBarScreen screen{f.state, f.project, f.edit, f.overlay.habillage};
      if (screen_header(*f.ui, screen)) f.back_requested = true;
      auto midi = f.ctx.res_mut<midi::Midi>();
      midi::Midi* m = midi ? &midi.bypass_change_detection() : nullptr;
      const midi::Learn mode = m ? m->learn : midi::Learn::None;
      right_group(*f.ui, screen, m);
      if (m && m->learn != mode) midi.mark_changed();
    });
    // The project selector at the bar's centre, in the Live screen only.
    if (f.state.live_shown) {
      const gui::Rect& s = f.layout.screen;
      project_selector(*f.ui, f.state.actions, f.project, {s.x0, s.y0, s.x1, s.y0 + kTopBarHeight},
                       [] { return project::list_projects(); },
                       [&](const std::filesystem::path& file) { switch_to = file; });
    }
  });
  // A project chosen in the "Projet" menu replaces the open one before the commands run.
  if (!switch_to) return;
  auto live = f.ctx.res_mut<live::Live>();
  if (live && project::switch_to(f.project, live.bypass_change_detection(), f.state, *switch_to)) {
    f.project_changed = true;
    live.mark_changed();
  }
}

// The menu commands of this frame, the close request first.
void command_queue(Frame& f) {
  auto live = f.ctx.res_mut<live::Live>();
  auto midi = f.ctx.res_mut<midi::Midi>();
  auto library = f.ctx.res_mut<project::Library>();
  auto engine = f.ctx.res_mut<audio::AudioEngine>();
  auto recorder = f.ctx.res_mut<record::Recorder>();
  auto display = f.ctx.res_mut<gfx::Display>();
  live::Live* l = live ? &live.bypass_change_detection() : nullptr;
  midi::Midi* m = midi ? &midi.bypass_change_detection() : nullptr;
  CommandTargets t{f.state,
                   f.project,
                   f.edit,
                   f.overlay,
                   l,
                   m,
                   library ? &library.bypass_change_detection() : nullptr,
                   [](const std::filesystem::path& p) { liens::open_folder(p); },
                   engine ? &engine.bypass_change_detection() : nullptr,
                   recorder ? &recorder.bypass_change_detection() : nullptr,
                   display ? &display.bypass_change_detection() : nullptr};
  const bool had = !f.state.actions.empty();
  const std::optional<std::string> overlay_before = f.overlay.request;
  const CommandReport r = run_commands(t);
  if (r.close) {
    if (display) f.ctx.send(gfx::WindowCloseRequested{display.read().main_window()});
  }
  if (r.project_changed) f.project_changed = true;
  if (had && live) live.mark_changed();
  if (had && midi) midi.mark_changed();
  if (had && engine) engine.mark_changed();
  if (had && recorder) recorder.mark_changed();
}

// Step 1: the chosen files by the kind of their dialog, then the answers of
// the jobs they started.
void file_results(Frame& f) {
  auto live = f.ctx.res_mut<live::Live>();
  auto engine = f.ctx.res_mut<audio::AudioEngine>();
  auto midi = f.ctx.res_mut<midi::Midi>();
  ResultTargets t{f.state, f.project, live ? &live.bypass_change_detection() : nullptr,
                  engine ? &engine.bypass_change_detection() : nullptr, midi ? &midi.bypass_change_detection() : nullptr};
  ResultReport r;
  if (std::optional<FileAnswer> answer = dialogues::poll_file_dialog(f.state)) r = take_dialog_answer(*answer, t);
  const ResultReport jobs = follow_file_jobs(t);
  if (r.project_changed || jobs.project_changed) f.project_changed = true;
  if (live && (r.live_changed || jobs.live_changed)) live.mark_changed();
  if (engine && r.audio_changed) engine.mark_changed();
  if (midi && jobs.midi_changed) midi.mark_changed();
}

// "Spectacle en cours": a confirmed quit closes the main window (the close
// handling lets it go now), a confirmed open replaces the project.
void show_running_confirmation(Frame& f) {
  if (!f.state.pending_project_action) return;
  auto live = f.ctx.res_mut<live::Live>();
  ConfirmTargets t{f.state, f.project, live ? &live.bypass_change_detection() : nullptr, &f.overlay};
  const ShowRunningAnswer a = show_running_window(*f.ui, t);
  if (a.project_changed) {
    f.project_changed = true;
    if (live) live.mark_changed();
  }
  if (a.close) {
    if (const gfx::Display* display = f.ctx.res<gfx::Display>())
      f.ctx.send(gfx::WindowCloseRequested{display->main_window()});
  }
}

// Ctrl+M and Ctrl+K turn a learn mode on or off (in that order when both
// come in one frame), unless a widget takes the keys.
void learn_keys(Frame& f) {
  gui::Ui& ui = *f.ui;
  if (ui.wants_keyboard()) return;
  auto midi = f.ctx.res_mut<midi::Midi>();
  if (!midi) return;
  const bool m = ui.input().consume_key(SDLK_m, gui::Mods::Ctrl);
  const bool k = ui.input().consume_key(SDLK_k, gui::Mods::Ctrl);
  midi::Midi& md = midi.bypass_change_detection();
  if (m) toggle_learn(md, midi::Learn::Midi);
  if (k) toggle_learn(md, midi::Learn::Keyboard);
  bool changed = m || k;
  // Escape leaves a learn mode when no dialog or pop-up takes it.
  if (md.learn != midi::Learn::None && !dialog_open(f.state) && el::escape_back(ui)) {
    md.learn = midi::Learn::None;
    md.chosen.reset();
    changed = true;
  }
  // Delete or Backspace remove the chosen control's bindings of the mode's kind.
  if (md.learn != midi::Learn::None && md.chosen &&
      (ui.input().consume_key(SDLK_DELETE, gui::Mods::None) || ui.input().consume_key(SDLK_BACKSPACE, gui::Mods::None))) {
    ui::apprentissage::remove_chosen(f.project, md);
    f.project.modified = true;
    f.project_changed = true;
  }
  if (changed) midi.mark_changed();
}

// Ctrl+C and Ctrl+V in the Live screen copy the live scene and paste a copy
// of it at the end of the active playlist (as the menu's commands do).
void live_copy_paste(Frame& f) {
  gui::Ui& ui = *f.ui;
  if (!f.state.live_shown || ui.wants_keyboard()) return;
  const bool copy = ui.input().consume_key(SDLK_c, gui::Mods::Ctrl);
  const bool paste = ui.input().consume_key(SDLK_v, gui::Mods::Ctrl);
  if (!copy && !paste) return;
  auto live_m = f.ctx.res_mut<live::Live>();
  live::Live* live = live_m ? &live_m.bypass_change_detection() : nullptr;
  // Copying with no position of the live mode leaves the clipboard alone.
  if (copy && current_scene(f.state, f.project, f.edit, live)) f.state.actions.push_back(Action::of(Action::CopyScene));
  if (paste) f.state.actions.push_back(Action::of(Action::PasteScene));
  CommandTargets t{f.state, f.project, f.edit, f.overlay, live, nullptr, nullptr, {}};
  if (run_commands(t).project_changed) f.project_changed = true;
}

void escape_back(Frame& f) {
  if (!dialog_open(f.state) && f.studio_shown && el::escape_back(*f.ui)) f.back_requested = true;
}

void studio_request(Frame& f) {
  const std::optional<std::string> before = f.edit.request;
  apply_studio_request(f.state, f.overlay, f.edit, f.back_requested);
  if (f.edit.request != before) f.edit_changed = true;
}

// The studio camera's picture in physical pixels: its viewport, else the whole window.
std::optional<thumbs::PixelRect> studio_picture(Frame& f) {
  auto cam = f.ctx.single<ecs::Entity, ecs::With<model::EditCam>, ecs::With<gfx::Camera>>();
  const gfx::Display* display = f.ctx.res<gfx::Display>();
  if (!cam || !display) return std::nullopt;
  const gfx::Camera* c = f.ctx.get<gfx::Camera>(std::get<0>(*cam));
  if (c->viewport) return thumbs::PixelRect{c->viewport->x, c->viewport->y, c->viewport->width, c->viewport->height};
  const gfx::Size px = display->drawable_size(display->main_window());
  return thumbs::PixelRect{0, 0, px.width, px.height};
}

void back_and_leave(Frame& f, PendingCapture& fallback) {
  auto thumbs_m = f.ctx.res_mut<thumbs::Thumbs>();
  thumbs::Thumbs* thumbs = thumbs_m ? &thumbs_m.bypass_change_detection() : nullptr;
  PendingShot shot = thumbs ? PendingShot{thumbs->pending_text, thumbs->pending_frames}
                            : PendingShot{fallback.scene_id, fallback.frames};
  back_step(BackInputs{f.state, f.overlay, f.edit, f.project, shot}, f.back_requested);
  // The scene of the screenshot's key (the leave clears the pending capture).
  const std::optional<std::string> scene = shot.scene_id;
  LeaveInputs in{f.state, f.overlay, f.edit, f.live_request, f.live_scene_id, shot, [&] {
                   model::save_studio_edits(f.ctx.world(), f.state.studio_save_text);
                   f.project_changed = true;
                 }};
  const std::optional<std::string> live_before = f.live_request.request;
  const Leaving l = leave_studio(std::move(in), f.back_requested);
  if (l.screenshot && thumbs && scene) {
    const std::optional<std::string> key = thumbs::vignette_path(f.project.path, *scene);
    if (const std::optional<thumbs::PixelRect> r = studio_picture(f); r && key)
      thumbs::spawn_shot(f.ctx.commands(), r->x, r->y, r->width, r->height, {*key}, thumbs->saved);
  }
  if (l.switched) f.edit_changed = true;
  if (f.live_request.request != live_before) f.live_request_changed = true;
}

void panel_sizes(Frame& f) {
  gui::Ui& ui = *f.ui;
  const float W = f.layout.screen.width(), H = f.layout.screen.height();
  UiState& st = f.state;
  if (!st.panel_sizes) {
    PanelSizes sizes{0.3f * W, 0.3f * W, 0.0f};
    if (const std::optional<std::array<float, 3>> kept = project::Config::load().panneaux) {
      const auto& k = *kept;
      if (std::isfinite(k[0]) && std::isfinite(k[1]) && std::isfinite(k[2])) sizes = {k[0], k[1], k[2]};
    }
    st.panel_sizes = sizes;
  }
  if (!(st.panel_sizes->bottom > 0.0f)) {
    if (H != st.screen_height_seen && ui.time() < kStartResizeWindow) gui::forget_panel_size(ui, kLivePanelId);
    st.screen_height_seen = H;
  }
}

void bottom_panel(Frame& f) {
  if (f.studio_shown && !f.styles_open && !f.dressing_open) return;
  gui::Ui& ui = *f.ui;
  const float H = f.layout.screen.height();
  gui::PanelSpec spec{gui::Side::Bottom, kLivePanelId, 0.0f, 0.25f * H, 0.5f * H, true, kFrameFill,
                      gui::Vec2{0.0f, 0.0f}, kFrameStroke};
  if (!f.studio_shown) {
    const float kept = f.state.panel_sizes ? f.state.panel_sizes->bottom : 0.0f;
    spec.default_size = gui::clamp_size(kept > 0.0f ? kept : 0.4f * H, spec.min_size, spec.max_size);
  } else {
    spec.id = f.styles_open ? kStylesWorkshopId : kDressingWorkshopId;
    spec.max_size = 0.75f * H;
    spec.default_size = 0.5f * H;
  }
  // What the live panel borrows for the frame (absent resources stay null);
  // their owners read its writes every frame, so no change tick is needed.
  auto library = f.ctx.res_mut<project::Library>();
  auto live = f.ctx.res_mut<live::Live>();
  auto thumbs = f.ctx.res_mut<thumbs::Thumbs>();
  auto wave = f.ctx.res_mut<wave::Wave>();
  auto catalogue = f.ctx.res_mut<catalogue::Catalogue>();
  ui::panneau_live::Resources live_res{f.project, f.state};
  live_res.library = library ? &library.bypass_change_detection() : nullptr;
  live_res.live = live ? &live.bypass_change_detection() : nullptr;
  live_res.thumbs = thumbs ? &thumbs.bypass_change_detection() : nullptr;
  live_res.engine = f.ctx.res<audio::AudioEngine>();
  live_res.wave = wave ? &wave.bypass_change_detection() : nullptr;
  live_res.catalogue = catalogue ? &catalogue.bypass_change_detection() : nullptr;
  live_res.overlay = &f.overlay;
  f.layout.bottom = gui::panel(ui, spec, [&] {
    if (f.dressing_open)
      ui::habillage::workshop_panel(ui, f.project, f.state, f.overlay, f.ctx.res<texte::Texts>(),
                                    f.ctx.res<effects::FxRuntime>());
    else if (f.styles_open)
      ui::styles::styles_workshop(ui, f.project, f.state, ui::hasard::random_effects, f.ctx.res<effects::FxRuntime>());
    else
      ui::panneau_live::live_panel(ui, live_res);
  });
}

// The clip timeline and the style strip of a video scene in the Studio.
void video_strips(Frame& f) {
  gui::Ui& ui = *f.ui;
  gui::PanelSpec timeline{gui::Side::Bottom, kClipTimelineId, 255.0f, 0.0f, 255.0f, false, kFrameFill,
                          gui::Vec2{18.0f, 9.0f}, kFrameStroke};
  f.layout.bottom = gui::panel(ui, timeline, [&] {
    auto video = f.ctx.res_mut<media::VideoCtl>();
    auto grabber = f.ctx.res_mut<media::FrameGrabber>();
    if (!video || !grabber) return;
    project::SceneDef* scene = f.edit.scene_id ? project::find_scene(f.project.scenes, *f.edit.scene_id) : nullptr;
    const std::optional<float> seek = video->seek;
    const bool paused = f.edit.paused;
    if (clip_timeline(ui, f.state, video.bypass_change_detection(), frame_source(grabber.bypass_change_detection()),
                      scene, f.edit.paused)) {
      f.project.modified = true;
      f.project_changed = true;
    }
    if (f.edit.paused != paused) f.edit_changed = true;
    if (video->seek != seek) video.mark_changed();
  });
  if (!f.edit.scene_id) return;
  gui::PanelSpec strip{gui::Side::Top, kStyleStripId, 60.0f, 60.0f, 60.0f, false, gui::Colour(0, 0, 0),
                       gui::Vec2{24.0f, 12.0f}, kFrameStroke};
  gui::panel(ui, strip, [&] { ui::studio::style_column(ui, f.project, f.state, f.edit.scene_id); });
  f.strip_offset = kTopBarHeight + 60.0f;
}

void side_panels(Frame& f, studio::PanelReport& left, studio::PanelReport& right) {
  gui::Ui& ui = *f.ui;
  const float W = f.layout.screen.width();
  const PanelSizes sizes = f.state.panel_sizes.value_or(PanelSizes{});
  gui::PanelSpec l{gui::Side::Left, kLeftPanelId, 0.0f, 230.0f, std::fmax(0.3f * W, 560.0f), true, kFrameFill,
                   gui::Vec2{0.0f, 0.0f}, kFrameStroke};
  l.default_size = gui::clamp_size(sizes.left, l.min_size, l.max_size);
  const model::ModelState& shown = f.studio_shown ? static_cast<const model::ModelState&>(f.edit) : f.live;
  const ecs::World& world = f.ctx.world();
  studio::PanelInputs in{f.state, f.project, shown, f.ctx.res<project::Library>(), f.overlay,
                         [&world](ecs::Entity e) { return world.get<model::Reactive>(e); }};
  in.edit = &f.edit;
  ecs::World& world_mut = f.ctx.world();
  in.reactive_edit = [&world_mut](ecs::Entity e) -> model::Reactive* {
    auto m = world_mut.get_mut<model::Reactive>(e);
    return m ? &m.bypass_change_detection() : nullptr;
  };
  in.give_reactive = [&f](ecs::Entity e, model::Reactive r) { f.ctx.commands().insert(e, std::move(r)); };
  in.studio = f.studio_shown;
  in.styles_workshop = f.styles_open;
  in.dressing_workshop = f.dressing_open;
  auto engine = f.ctx.res_mut<audio::AudioEngine>();
  auto settings = f.ctx.res_mut<analysis::Settings>();
  in.engine = engine ? &engine.bypass_change_detection() : nullptr;
  in.bands = f.ctx.res<analysis::Bands>();
  in.live = f.ctx.res<live::Live>();
  const std::optional<analysis::Settings> settings_before =
      settings ? std::optional<analysis::Settings>(settings.read()) : std::nullopt;
  in.sound_settings = settings ? &settings.bypass_change_detection() : nullptr;
  const audio::Source source_before = engine ? engine.read().source : audio::Source{};
  f.layout.left = gui::panel(ui, l, [&] { left = ui::studio::left_panel(ui, in); });
  if (settings && settings_before) {
    const analysis::Settings& now = settings.read();
    if (now.sens != settings_before->sens || now.smooth != settings_before->smooth || now.amp != settings_before->amp)
      settings.mark_changed();
  }
  if (engine && !(engine.read().source == source_before)) engine.mark_changed();
  const bool workshop = f.styles_open || f.dressing_open;
  gui::PanelSpec r{gui::Side::Right, workshop ? kRightWorkshopPanelId : kRightPanelId, 0.0f, 260.0f,
                   std::fmax(0.3f * W, 720.0f), true, kFrameFill, gui::Vec2{0.0f, 0.0f}, kFrameStroke};
  r.default_size = gui::clamp_size(sizes.right, r.min_size, r.max_size);
  // The LIVE section the right panel draws in the Live screen; each resource
  // it wrote is marked changed after the panel.
  auto show = f.ctx.res_mut<live::Live>();
  auto stream = f.ctx.res_mut<stream::Stream>();
  auto recorder = f.ctx.res_mut<record::Recorder>();
  auto song = f.ctx.res_mut<wave::Wave>();
  ui::panneau_live::SectionReport section;
  in.live_section = [&](gui::Ui& u) {
    ui::panneau_live::SectionInputs s{f.state};
    s.live = show ? &show.bypass_change_detection() : nullptr;
    s.stream = stream ? &stream.bypass_change_detection() : nullptr;
    s.recorder = recorder ? &recorder.bypass_change_detection() : nullptr;
    s.wave = song ? &song.bypass_change_detection() : nullptr;
    if (const gfx::Display* display = f.ctx.res<gfx::Display>()) s.monitors = display->monitors();
    section = ui::panneau_live::live_section(u, s);
  };
  f.layout.right = gui::panel(ui, r, [&] { right = ui::studio::right_panel(ui, in); });
  if (right.edited) f.edit_changed = true;
  if (section.live && show) show.mark_changed();
  if (section.stream && stream) stream.mark_changed();
  if (section.recorder && recorder) recorder.mark_changed();
  if (section.wave && song) song.mark_changed();
}

void camera_hint(Frame& f) {
  gui::Ui& ui = *f.ui;
  const gui::TextStyle style{gui::Family::Ui, 12.0f, el::kHint};
  const std::string_view text = i18n::tr("Bougez la caméra à la souris : sa position est enregistrée avec la scène.");
  const gui::Vec2 size = ui.text_size(style, text);
  const float centre = (f.layout.picture.x0 + f.layout.picture.x1) * 0.5f;
  gui::Painter p = ui.painter(gui::Layer::Foreground);
  p.text({centre - size.x * 0.5f, f.layout.screen.y1 - 14.0f - size.y}, text, style);
}

void viewport_overlay(Frame& f) {
  gui::Ui& ui = *f.ui;
  const bool held = f.edit.follow_file_camera;
  bool own = held;
  const float centre = (f.layout.picture.x0 + f.layout.picture.x1) * 0.5f;
  const bool paused = f.edit.paused;
  // Centred by the width the row had in the previous frame.
  const gui::Id id = gui::Id::of("ui::viewport_overlay");
  const float* width = ui.memory().get<float>(id);
  const float x = centre - (width ? *width : 0.0f) * 0.5f;
  const gui::Rect drawn = gui::area(ui, id, {x, f.strip_offset + 14.0f}, gui::Layer::Middle,
                                    [&] { own = ui::studio::viewport_overlay(ui, f.edit, held, f.state); });
  if (std::isfinite(drawn.width())) ui.memory().insert_temp(id, drawn.width());
  if (f.edit.paused != paused) f.edit_changed = true;
  if (own == held) return;
  f.edit_changed = true;
  if (store_own_camera(own, f.edit, f.project)) f.project_changed = true;
}

void rebuild_timer(Frame& f, const studio::PanelReport& left, const studio::PanelReport& right) {
  const std::optional<std::string> before = f.edit.request;
  const RebuildInputs in{left.changed || right.changed, left.rebuild || right.rebuild, f.ui->any_button_held(), f.ui->dt()};
  if (rebuild_after_changes(in, f.state, f.edit, f.project)) f.project_changed = true;
  if (f.edit.request != before) f.edit_changed = true;
}

void panels_and_strips(Frame& f) {
  studio::PanelReport left, right;
  const bool workshop = f.styles_open || f.dressing_open;
  const bool video = f.studio_shown && !workshop && f.edit.source.starts_with("video:");
  f.video_shown = video;
  if (video)
    video_strips(f);
  else
    side_panels(f, left, right);
  f.layout.free = gui::central_rect(*f.ui);
  f.layout.picture = f.layout.free;
  if (std::optional<std::string> tried = std::move(f.state.try_source)) {
    f.state.try_source.reset();
    f.edit.request = std::move(*tried);
    f.edit_changed = true;
  }
  const bool capture = CAPTURE_PENDING.load();
  if (f.studio_shown && !workshop && !media_source(f.edit.source) && !capture) camera_hint(f);
  if (f.studio_shown && !workshop && !capture && !f.edit.source.starts_with("video:")) viewport_overlay(f);
  rebuild_timer(f, left, right);
  if (process_env("TIRLUNE_DEBUG_PANELS"))
    spdlog::info("{}", panel_widths_line(f.layout.left.width(), f.layout.right.width()));
}

// Step 15: the autosave of the shown scene's object edits, then the panel
// sizes and the sound source in the settings.
void persist(Frame& f) {
  gui::Ui& ui = *f.ui;
  UiState& st = f.state;
  const bool held = ui.any_button_held();
  const model::ModelState& shown = f.studio_shown ? static_cast<const model::ModelState&>(f.edit) : f.live;
  if (autosave_due(st.studio_save_timer, shown.edited, shown.scene_id.has_value(), held, ui.dt())) {
    if (f.studio_shown) {
      model::save_studio_edits(f.ctx.world(), st.studio_save_text);
    } else if (auto live = f.ctx.res_mut<model::ModelState>()) {
      model::save_pending_edits(*live, model::reaction_entries(f.ctx.world(), false), f.project);
    }
    f.project_changed = true;
  }
  if (held) return;
  DrawnSizes drawn;
  if (f.layout.left.width() > 0.0f) drawn.left = f.layout.left.width();
  if (f.layout.right.width() > 0.0f && !f.styles_open && !f.dressing_open) drawn.right = f.layout.right.width();
  // The remembered height is the live panel's (a workshop or the clip
  // timeline at the bottom has a height of its own).
  if (!f.studio_shown && f.layout.bottom.height() > 0.0f) drawn.bottom = f.layout.bottom.height();
  if (const audio::AudioEngine* engine = f.ctx.res<audio::AudioEngine>()) drawn.source = audio::setting_text(engine->source);
  else if (st.settings_memo) drawn.source = st.settings_memo->source;
  if (!remember_sizes(st.settings_memo, drawn, st.panel_sizes.value_or(PanelSizes{}))) return;
  const SettingsMemo m = *st.settings_memo;
  project::Config::update([&](project::Config& c) {
    c.panneaux = std::array<float, 3>{m.left, m.right, m.bottom};
    if (m.source) c.audio = *m.source;
  });
}

// The update window (its installer waits while a recording, the output
// window or the stream is on), then the crash notice.
void update_and_crash(Frame& f) {
  const record::Recorder* rec = f.ctx.res<record::Recorder>();
  const live::Live* live = f.ctx.res<live::Live>();
  const stream::Stream* stream = f.ctx.res<stream::Stream>();
  const bool busy = update_busy(!rec || rec->state == record::RecState::Idle, live && live->output_window.has_value(),
                                stream && stream->spout);
  if (auto m = f.ctx.res_mut<maj::Maj>()) {
    maj::Maj& mj = m.bypass_change_detection();
    const maj::DownloadState before = mj.download;
    const bool dismissed = mj.dismissed;
    update_window(*f.ui, f.state, &mj, busy, [](const std::filesystem::path& p) { liens::open_folder(p); });
    if (mj.download != before || mj.dismissed != dismissed) m.mark_changed();
  }
  crash_notice(*f.ui, f.state, CrashServices{});
}

// An interrupted recording offered back, then the choice when the main
// window is closed during a recording.
void recordings_at_risk(Frame& f) {
  auto rec = f.ctx.res_mut<record::Recorder>();
  if (!rec) return;
  auto engine = f.ctx.res_mut<audio::AudioEngine>();
  audio::Tap* tap = engine && engine->tap ? engine.bypass_change_detection().tap.get() : nullptr;
  record::Recorder& r = rec.bypass_change_detection();
  bool changed = interrupted_recording_window(*f.ui, r);
  if (quit_while_recording_window(*f.ui, r, tap)) changed = true;
  if (changed) rec.mark_changed();
}

// The GUI textures of the live output picture and of the scene change's
// overlay picture (the renderer's images, looked up every frame).
void preview_textures(Frame& f) {
  ecs::World& world = f.ctx.world();
  auto renderer = world.res_mut<gfx::Renderer>();
  auto texture_of = [&](gfx::AssetId id) {
    return renderer ? gui::camera_texture(renderer.bypass_change_detection(), world, id) : gui::TextureRef{};
  };
  const live::OutputImage* out = world.res<live::OutputImage>();
  const transition::Cross* cross = world.res<transition::Cross>();
  follow_shown_image(f.state.preview_texture, out && out->image ? std::optional(out->image->id()) : std::nullopt,
                     texture_of);
  follow_shown_image(f.state.fade_texture, cross && cross->overlay ? std::optional(cross->overlay->id()) : std::nullopt,
                     texture_of);
}

// The picture's shape, black bars and status texts over it (the fitted
// rectangle becomes the cameras' viewport at the end of the frame).
void preview(Frame& f) {
  const stream::Stream* stream = f.ctx.res<stream::Stream>();
  const record::Recorder* recorder = f.ctx.res<record::Recorder>();
  const live::Live* live = f.ctx.res<live::Live>();
  const midi::Midi* midi = f.ctx.res<midi::Midi>();
  AspectInputs in;
  in.live = !f.studio_shown;
  const live::OutputImage* out = f.ctx.res<live::OutputImage>();
  const UiState::ShownImage* shown_live = f.state.preview_texture ? &*f.state.preview_texture : nullptr;
  in.live_picture = shown_live && shown_live->texture && out && out->width > 0 && out->height > 0;
  if (in.live_picture) {
    in.output_w = out->width;
    in.output_h = out->height;
  }
  in.dressing_selected = f.dressing_open;
  in.record_open = recorder && recorder->record_mode;
  in.stream_on = stream && stream->spout;
  in.format = stream ? stream->format : 0;
  const gui::Rect free = f.layout.free;
  if (const std::optional<std::array<float, 2>> a = picture_aspect(in)) f.layout.picture = fit_picture(free, (*a)[0], (*a)[1]);
  PreviewTexts t;
  t.live = in.live;
  t.fx_ready = fxpass::EFFECTS_READY.load();
  t.fx_failed = fxpass::EFFECTS_FAILED.load();
  const model::ModelState& shown = in.live ? f.live : static_cast<const model::ModelState&>(f.edit);
  const bool requested = in.live ? f.live_request.request.has_value() : f.edit.request.has_value();
  t.loading = requested && !shown.ready;
  // A project without playlists shows the card too (nothing to index).
  const auto& lists = f.project.playlists;
  t.empty_playlist = lists.empty() || lists[std::min<std::uint64_t>(f.project.active, lists.size() - 1)].scenes.empty();
  if (live && live->phase == live::PHASE_TOUR) t.preparation = preparation_text(live->scenes.size(), live->warmup.size());
  if (in.live_picture) t.live_picture = shown_live->texture;
  if (in.live && f.state.fade_texture) {
    t.fade_picture = f.state.fade_texture->texture;
    const transition::Cross* cross = f.ctx.res<transition::Cross>();
    t.fade_alpha = cross ? cross->alpha : 0.0f;
  }
  draw_preview(*f.ui, free, f.layout.picture, t, midi && midi->learn != midi::Learn::None);
  if (!in.live) return;
  if (auto rec = f.ctx.res_mut<record::Recorder>()) {
    // The corner's buttons and pop-ups change a few fields; only a change
    // marks the resources changed.
    record::Recorder& r = rec.bypass_change_detection();
    auto stream_m = f.ctx.res_mut<stream::Stream>();
    stream::Stream* s = stream_m ? &stream_m.bypass_change_detection() : nullptr;
    auto rec_fields = [&] {
      return std::tuple{r.record_mode, r.toggle, r.on_first_sound, r.stop_on_silence, r.keep_analysis,
                        r.comparison.has_value()};
    };
    auto stream_fields = [&] {
      return s ? std::tuple{s->format, s->fps, s->crop_x, s->crop_y, s->crop_zoom}
               : std::tuple<std::uint64_t, std::uint32_t, float, float, float>{};
    };
    const auto rec_before = rec_fields();
    const auto stream_before = stream_fields();
    draw_record_corner(*f.ui, free, r, s);
    if (rec_fields() != rec_before) rec.mark_changed();
    if (stream_m && stream_fields() != stream_before) stream_m.mark_changed();
  }
}

// The learn area at the free area's top left while a learn mode is on, and
// the control path its widgets chose this frame.
void learn_area(Frame& f) {
  gui::Ui& ui = *f.ui;
  auto midi = f.ctx.res_mut<midi::Midi>();
  if (!midi) return;
  midi::Midi& m = midi.bypass_change_detection();
  if (m.learn != midi::Learn::None) {
    const gui::Rect free = f.layout.free;
    const gui::Vec2 size{learn_area_width(free.width()), std::fmax(free.height(), 0.0f)};
    auto show = f.ctx.res_mut<live::Live>();
    auto analysis = f.ctx.res_mut<analysis::Settings>();
    gui::area(ui, gui::Id::of("ui::learn_area"), {free.x0, free.y0}, gui::Layer::Middle, [&] {
      const gui::Rect r = ui.allocate(size);
      gui::Painter p = ui.painter();
      p.rect_filled(r, kFrameFill);
      p.rect_stroke(r, kFrameStroke, {}, true);
      ui.set_cursor({r.x0, r.y0});
      gui::scroll_area(ui, gui::Id::of("ui::apprentissage::colonne"), std::fmax(r.height(), 1.0f), [&] {
        if (ui::apprentissage::window_frame(ui, m, f.project, f.live, f.overlay, f.state,
                                            show ? &show.bypass_change_detection() : nullptr,
                                            analysis ? &analysis.bypass_change_detection() : nullptr))
          f.project_changed = true;
      });
    });
  }
  if (std::optional<std::string> chosen = ui::apprentissage::take_chosen(ui)) {
    m.chosen = std::move(*chosen);
    midi.mark_changed();
  }
}

// The captions of the live scene under the picture: held with Alt they cut
// a layer of the live picture; clicked they open what they name.
void live_captions(Frame& f) {
  UiState& st = f.state;
  st.caption_cuts = {};
  if (f.studio_shown) return;
  const project::SceneDef* scene = f.live.scene_id ? project::find_scene(f.project.scenes, *f.live.scene_id) : nullptr;
  const project::StyleDef* own =
      scene && scene->style ? project::find_style(f.project.styles, *scene->style) : nullptr;
  const project::StyleDef* list_style = project::playlist_style(f.project);
  const project::Habillage* dressing = project::playlist_habillage(f.project);
  if (f.live.name.empty() && !list_style && !dressing) return;
  CaptionRow row;
  row.scene = f.live.name;
  if (own) row.detail = own->name;
  if (list_style) row.style = list_style->name;
  if (dressing) row.dressing = dressing->name;
  gui::Ui& ui = *f.ui;
  gui::area(ui, gui::Id::of("ui::live_captions"), {f.layout.picture.x0 + 12.0f, f.layout.picture.y1 - 40.0f},
            gui::Layer::Foreground, [&] { preview_captions(ui, row); });
  st.caption_cuts = row.held;
  if (!row.clicked) return;
  switch (*row.clicked) {
    case 0:
      if (own)
        st.styles_workshop_request = own->id;
      else if (f.live.scene_id)
        st.studio_request = StudioRequest::open_scene(*f.live.scene_id);
      break;
    case 1:
      if (list_style) st.styles_workshop_request = list_style->id;
      break;
    case 2:
      if (dressing) f.overlay.request = dressing->id;
      break;
    default:
      break;
  }
}

// Escape closes the output window, unless a dressing is open in the
// workshop or a dialog, a text field or a pop-up takes the key.
void escape_output_window(Frame& f) {
  auto live = f.ctx.res_mut<live::Live>();
  auto display = f.ctx.res_mut<gfx::Display>();
  if (!live || !display || !live->output_window || f.overlay.habillage) return;
  if (!el::escape_back(*f.ui)) return;
  live::open_output_window(live.bypass_change_detection(), display.bypass_change_detection());
  live.mark_changed();
}

// Step 20: removed scenes, the preview status, undo and redo (the short
// notice comes after the live captions, at the end of the frame).
void notices_and_undo(Frame& f, bool& last_buttons) {
  gui::Ui& ui = *f.ui;
  const bool studio_scene = f.studio_shown && !f.styles_open && !f.dressing_open;
  if (clean_removed_scenes(f.project, f.state, StudioScene{studio_scene ? &f.edit : nullptr})) f.project_changed = true;
  preview_status(ui, f.studio_shown ? static_cast<const model::ModelState&>(f.edit) : f.live, f.layout.picture);
  auto midi = f.ctx.res_mut<midi::Midi>();
  UndoTargets t{f.state, f.project, &f.overlay, midi ? &midi.bypass_change_detection() : nullptr, f.studio_shown,
                f.edit.edited, false, [&] {
                  model::save_studio_edits(f.ctx.world(), f.state.studio_save_text);
                  f.project_changed = true;
                }};
  if (undo_and_redo(ui, t, last_buttons).applied) {
    f.project_changed = true;
    if (midi) midi.mark_changed();
  }
}

// What the framing remembers of the last frame's pointer.
struct FramingPointer {
  gui::Vec2 at;
  bool down = false;
};

// The studio's video framed with the mouse: drag to pan, wheel to zoom,
// double-click to reset; the scene's framing is written when it changed.
void video_framing(Frame& f) {
  FramingPointer& last = f.ctx.local<FramingPointer>();
  gui::Ui& ui = *f.ui;
  const gui::Input& input = ui.input();
  FramingInput in;
  in.pointer = input.pointer();
  in.moved = {in.pointer.x - last.at.x, in.pointer.y - last.at.y};
  in.down = input.button_down(0);
  in.pressed = in.down && !last.down;
  in.double_clicked = input.double_clicked(0);
  // The toolkit counts the wheel in lines; a line scrolls 50 points.
  in.wheel = input.wheel().y * 50.0f;
  in.over_interface = ui.pointer_over_gui() || ui.widget_holds_pointer();
  last = {in.pointer, in.down};
  if (!f.video_shown || !f.edit.scene_id) {
    f.state.framing_drag = false;
    return;
  }
  project::SceneDef* scene = project::find_scene(f.project.scenes, *f.edit.scene_id);
  if (!scene) return;
  const media::VideoCtl* ctl = f.ctx.res<media::VideoCtl>();
  const float aspect = ctl && ctl->aspect > 0.0f ? ctl->aspect : 16.0f / 9.0f;
  const project::Cadrage before = scene->cadrage.value_or(project::Cadrage{});
  const project::Cadrage after = framing_step(before, aspect, f.layout.picture, in, f.state.framing_drag);
  if (f.state.framing_drag)
    ui.set_cursor_shape(gui::Cursor::ClosedHand);
  else if (pointer_on_picture(f.layout.picture, in))
    ui.set_cursor_shape(gui::Cursor::OpenHand);
  if (after.x == before.x && after.y == before.y && after.zoom == before.zoom) return;
  scene->cadrage = after;
  f.project.modified = true;
  f.project_changed = true;
}

// End of the frame: the flags other systems read and the cameras of the
// main window pointed at the free area.
void end_of_frame(Frame& f) {
  gui::Ui& ui = *f.ui;
  UiState& st = f.state;
  learn_area(f);
  // The orbit and the picking have the pointer only over the picture, with
  // no widget dragged and nothing of the interface under it.
  const gui::Vec2 at = ui.input().pointer();
  const bool on_picture = f.layout.picture.contains(at.x, at.y);
  st.pointer_on_ui = !on_picture || ui.widget_holds_pointer() || ui.pointer_over_gui() || f.pointer_taken;
  live_captions(f);
  short_notice(ui, st, f.layout.picture);
  st.typing = ui.wants_keyboard();
  const bool* shown = ui.memory().get<bool>(el::dialog_shown_mark_id());
  const bool* last = ui.memory().get<bool>(el::dialog_shown_last_frame_id());
  st.keys_taken = (shown && *shown) || (last && *last);
  escape_output_window(f);

  // The cameras: the studio's while the Studio is shown, the live one in the
  // Live screen, each on the picture area in physical pixels.
  const gfx::Display* display = f.ctx.res<gfx::Display>();
  if (!display) return;
  const gfx::Size px = display->drawable_size(display->main_window());
  const float width_points = f.layout.screen.width();
  const float scale = width_points > 0.0f ? static_cast<float>(px.width) / width_points : 1.0f;
  const gui::Rect& r = f.layout.picture;
  auto cut = [](float v) { return v > 0.0f && std::isfinite(v) ? static_cast<std::uint32_t>(v) : 0u; };
  const std::uint32_t ww = px.width, wh = px.height;
  gfx::Viewport vp;
  vp.x = std::min(cut(r.x0 * scale), ww);
  vp.y = std::min(cut(r.y0 * scale), wh);
  vp.width = std::min(cut((r.x1 - r.x0) * scale), ww - vp.x);
  vp.height = std::min(cut((r.y1 - r.y0) * scale), wh - vp.y);
  auto place = [&](auto marker, bool active) {
    using Marker = decltype(marker);
    auto cam = f.ctx.single<ecs::Entity, ecs::With<Marker>, ecs::With<gfx::Camera>>();
    if (!cam) return;
    const ecs::Entity e = std::get<0>(*cam);
    const gfx::Camera* c = f.ctx.get<gfx::Camera>(e);
    if (c->active != active) f.ctx.get_mut<gfx::Camera>(e)->active = active;
    if (active && vp.width >= 17 && vp.height >= 17 && c->viewport != vp) f.ctx.get_mut<gfx::Camera>(e)->viewport = vp;
  };
  place(model::EditCam{}, f.studio_shown);
  place(model::MainCam{}, !f.studio_shown);
}

}  // namespace

bool picture_only() {
  static const bool set = [] {
    const char* v = std::getenv("KELVARO_TEST_IMAGE_SEULE");
    return v != nullptr;
  }();
  return set;
}

const PanelLayout* last_layout(gui::Ui& ui) {
  const PanelLayout* l = ui.memory().get<PanelLayout>(layout_id());
  return l;
}

void ui(ecs::SystemContext& ctx) {
  if (picture_only()) return;
  auto state_m = ctx.res_mut<UiState>();
  auto project_m = ctx.res_mut<project::Project>();
  const model::ModelState* live = ctx.res<model::ModelState>();
  auto edit_m = ctx.res_mut<model::Edit>();
  auto request_m = ctx.res_mut<model::LoadRequest>();
  auto overlay_m = ctx.res_mut<overlay::Overlay>();
  if (!state_m || !project_m || !live || !edit_m || !request_m || !overlay_m) return;
  Frame f{ctx,
          *state_m,
          project_m.bypass_change_detection(),
          *live,
          edit_m.bypass_change_detection(),
          request_m.bypass_change_detection(),
          overlay_m.bypass_change_detection()};
  f.live_scene_id = live->scene_id;
  PendingCapture& pending = ctx.local<PendingCapture>();

  // 1. Start-of-frame work: the file dialog's answer and the answers of the
  //    shared project's import and the missing-files search, ...
  file_results(f);
  input_devices(f);
  if (take_project_favourites(f.state, f.project)) f.project_changed = true;
  read_recent_projects(f.state, f.project);
  // 2. Workshop requests left by earlier frames.
  workshop_requests(f);
  // 3. The project's palettes (once per project shown).
  publish_palettes(f.state, f.project);
  //    TIRLUNE_SELECT in the shown scene.
  //    Preview textures. place: thumbnails
  preview_textures(f);
  select_named_object(f.state, f.state.live_shown ? f.live : static_cast<const model::ModelState&>(f.edit),
                      process_env);
  // Without an open GUI frame nothing is drawn and no request of this frame runs.
  auto g = ctx.res_mut<gui::Gui>();
  if (!g || !g.read().frame_open()) {
    if (f.edit_changed) edit_m.mark_changed();
    if (f.project_changed) project_m.mark_changed();
    return;
  }
  f.ui = &g.bypass_change_detection().ui();
  gui::Ui& ui = *f.ui;
  // The dialog and focus marks of the previous frame, before anything is drawn.
  el::carry_frame_marks(ui);
  //    Show state; card pictures (a new written thumbnail reloads them, then the loader's answers).
  show_state(f);
  {
    const thumbs::Thumbs* th = ctx.res<thumbs::Thumbs>();
    el::follow_thumbnails(f.state, th && th->saved ? th->saved->load() : f.state.thumbnails_seen, ui.textures());
  }
  //    The learn-mode record the learnable widgets read this frame; no control
  //    path is left from the last pass.
  {
    ui::apprentissage::take_current();
    const midi::Midi* midi = ctx.res<midi::Midi>();
    ui::apprentissage::publish_view(ui, midi ? ui::apprentissage::build_view(*midi, f.project.midi)
                                             : ui::apprentissage::LearnView{});
  }
  //    Learn-mode keys.
  learn_keys(f);
  // 4. Once-only set-up of the interface (fonts, style, settings, start-up switches).
  if (!f.state.setup_done) {
    auto midi = ctx.res_mut<midi::Midi>();
    setup_interface(ui, SetupTargets{f.state, f.project, f.overlay, midi ? &midi.bypass_change_detection() : nullptr},
                    process_env);
  }
  // 5. Frame flags, then the studio keys.
  frame_flags(f);
  studio_keys(f);
  const gui::Rect display = gui::central_rect(ui);
  f.layout.screen = {round_32(display.x0), round_32(display.y0), round_32(display.x1), round_32(display.y1)};
  // 6. Top bar.
  top_bar(f);
  // 7. Command queue (the close request first, then every command in order).
  command_queue(f);
  // 8. Escape back.
  escape_back(f);
  // 9. Studio request.
  studio_request(f);
  // 10. Live copy and paste.
  live_copy_paste(f);
  // 11. Back step, then leaving the studio.
  back_and_leave(f, pending);
  // 12 to 14: the panels of the screen shown from now on.
  frame_flags(f);
  panel_sizes(f);
  bottom_panel(f);
  panels_and_strips(f);
  // 15. Studio edits autosave timer, panel sizes and sound source in the settings.
  persist(f);
  // 16. The name prompt, then the deletion confirmations.
  {
    auto live = ctx.res_mut<live::Live>();
    auto view = ctx.res_mut<model::ModelState>();
    PromptTargets t{f.state, f.project, live ? &live.bypass_change_detection() : nullptr,
                    view ? &view.bypass_change_detection() : nullptr, &f.edit};
    const bool restart = live && live->restart;
    if (name_prompt_window(ui, t)) {
      f.project_changed = true;
      f.edit_changed = true;
      if (view) view.mark_changed();
    }
    ConfirmTargets c{f.state, f.project, live ? &live.bypass_change_detection() : nullptr, &f.overlay};
    const std::optional<std::size_t> current = live ? live->current : std::nullopt;
    if (deletion_confirmations(ui, c)) f.project_changed = true;
    if (live && (live->restart != restart || live->current != current)) live.mark_changed();
  }
  // 17. The files tool: catalogue recoveries, the media upkeep of a new project, gather
  //     confirmation, running gather and zip, the missing-files window.
  {
    auto catalogue = ctx.res_mut<catalogue::Catalogue>();
    auto midi = ctx.res_mut<midi::Midi>();
    if (fichiers::files_window(ui, f.state, f.project, ctx.res<texte::Texts>(),
                               catalogue ? &catalogue.bypass_change_detection() : nullptr,
                               midi ? &midi.bypass_change_detection().rebuilds : nullptr)) {
      f.project_changed = true;
      if (midi) midi.mark_changed();
    }
  }
  file_jobs_hint(ui, f.state);
  // 18. Windows: shortcuts, OBS help, about, notices, the update window, the crash notice, the
  //     notice queue, window capture, recordings at risk, the show-running confirmation
  help_windows(ui, f.state, ctx.local<HelpSwitch>().read, process_env);
  update_and_crash(f);
  notice_queue(ui, f.state);
  if (std::exchange(f.state.window_listing_asked, false)) f.state.window_capture = list_open_windows();
  if (window_capture_window(ui, f.state, f.project, list_open_windows)) f.project_changed = true;
  recordings_at_risk(f);
  show_running_confirmation(f);
  // 19. The preview (picture area, status texts, badge and readout); place: record corner, video
  //     framing, learn area; the dressing handles and the stream framing below
  preview(f);
  video_framing(f);
  if (f.dressing_open) {
    const HandlesResult handles = layer_handles(ui, f.project, f.overlay, ctx.res<texte::Texts>(), f.layout.picture,
                                                ctx.local<LayerHandles>());
    if (handles.changed) {
      f.project.modified = true;
      f.project_changed = true;
    }
    f.pointer_taken |= handles.pointer;
  }
  if (auto stream = ctx.res_mut<stream::Stream>())
    f.pointer_taken |= stream_framing(ui, f.state, &stream.bypass_change_detection(), ctx.res<record::Recorder>(),
                                      f.layout.picture, !f.studio_shown, [](const stream::Stream& s) {
                                        save_stream_settings(s, project::Config::path());
                                      });
  else
    f.state.stream_frame.reset();
  // 20. Removed scenes and preview status, undo and redo, short notice; then the end of the frame.
  notices_and_undo(f, ctx.local<UndoMemo>().buttons);
  end_of_frame(f);
  ui.memory().insert_temp(layout_id(), f.layout);
  if (f.project_changed) project_m.mark_changed();
  if (f.edit_changed) edit_m.mark_changed();
  if (f.live_request_changed) request_m.mark_changed();
}

}  // namespace ui
