#include "main/startup/compose.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include <spdlog/spdlog.h>

#include "analysis/analysis.h"
#include "brand/brand.h"
#include "cadence/cadence.h"
#include "catalogue/catalogue.h"
#include "catalogue/system.h"
#include "fenetre/fenetre.h"
#include "chemins/chemins.h"
#include "effects/images.h"
#include "effects/reserve.h"
#include "effects/slots.h"
#include "effects/update.h"
#include "overlay/overlay.h"
#include "fxpass/fxpass.h"
#include "gfx/gltf/plugin.h"
#include "gfx/keyboard.h"
#include "gfx/render/camera.h"
#include "gfx/render/render_plugin.h"
#include "gfx/window_plugin.h"
#include "gui/gui_plugin.h"
#include "i18n/i18n.h"
#include "live/keys/keyboard.h"
#include "live/live.h"
#include "maj/maj.h"
#include "maj/system.h"
#include "live/output.h"
#include "live/systems/output.h"
#include "live/systems/systems.h"
#include "main/startup/app_systems.h"
#include "main/startup/capture.h"
#include "main/startup/close.h"
#include "main/startup/monitors.h"
#include "main/startup/orbit.h"
#include "main/startup/sound.h"
#include "media/grabber.h"
#include "media/stream.h"
#include "media/systems/systems.h"
#include "mesure/mesure.h"
#include "midi/input.h"
#include "midi/systems/systems.h"
#include "model/camera.h"
#include "model/model.h"
#include "model/save_edits.h"
#include "model/view.h"
#include "procedural/galaxy.h"
#include "project/config.h"
#include "project/library.h"
#include "project/project.h"
#include "ui/mod/frame.h"
#include "ui/state/ui_state.h"
#include "ui/studio/pick.h"
#include "project/systems/startup.h"
#include "project/systems/sync.h"
#include "record/encoder.h"
#include "record/leftovers.h"
#include "record/record.h"
#include "record/systems/systems.h"
#include "stream/stream.h"
#include "texte/texts.h"
#include "thumbs/systems/systems.h"
#include "thumbs/thumbs.h"
#include "transition/cross.h"
#include "transition/systems/systems.h"
#include "wave/wave.h"
#include "web/systems/systems.h"

namespace startup {

gfx::WindowDesc main_window(const WindowSize& size) {
  gfx::WindowDesc d;
  d.title = "kelvaro";
  d.width = size.width;
  d.height = size.height;
  d.high_dpi = !size.from_env;
  return d;
}

const std::vector<std::vector<std::string>>& main_chain_steps() {
  static const std::vector<std::vector<std::string>> steps = {
      {"project::sync", "project::scene_render", "project::edit_render"},
      {"live::startup_scene"},
      {"analysis::analyse", "wave::update"},
      {"live::preload"},
      {"live::tick"},
      {"live::keyboard"},
      {"record::update"},
      {"drop_files"},
      {"transition::begin"},
      {"model::load_model", "model::load_edit", "web::build"},
      {"model::proc_ready", "model::check_load"},
      {"model::start_animations"},
      {"model::sync_camera"},
      {"model::animation_speed"},
      {"model::reset_reactive"},
      {"procedural::clock"},
      {"procedural::animate_galaxy", "web::animate"},
      {"orbit"},
      {"live::camera_fade"},
      {"live::output_image", "live::sync_output"},
  };
  return steps;
}

namespace {

// Inserts resources in order and keeps the order for the tests.
class Resources {
public:
  Resources(ecs::World& world, Composition& out) : world_(world), out_(out) {}
  template <typename T>
  void init(const char* name) {
    world_.init_resource<T>();
    out_.resources.emplace_back(name);
  }
  template <typename T>
  void insert(const char* name, T value) {
    world_.insert_resource(std::move(value));
    out_.resources.emplace_back(name);
  }

private:
  ecs::World& world_;
  Composition& out_;
};

// Each step of the main chain after the step before, for the steps whose
// systems are registered (their owners add them, plug-in by plug-in).
void chain_main_steps(ecs::App& app) {
  if (auto st = app.build(); !st) return;  // the error is reported by run()
  const std::vector<std::string> order = app.system_order(ecs::Schedule::Update);
  const std::set<std::string> present(order.begin(), order.end());
  std::vector<std::string> previous;
  for (const auto& step : main_chain_steps()) {
    std::vector<std::string> members;
    for (const std::string& n : step)
      if (present.count(n)) members.push_back(n);
    if (members.empty()) continue;
    for (const std::string& a : previous)
      for (const std::string& b : members) app.add_order(ecs::Schedule::Update, a, b);
    previous = std::move(members);
  }
}

}  // namespace

Composition compose(ecs::App& app, const ComposeOptions& options) {
  Composition out;
  ecs::World& world = app.world();
  Resources res(world, out);

  // --- The framework's plug-ins: window, assets, log, renderer.
  gfx::WindowPlugin window;
  window.primary = options.window;
  app.add_plugin(window);
  out.plugins.emplace_back("gfx::WindowPlugin");
  // The asset server on the assets folder (a bundle's resources when there
  // is one), with the glTF loader, scene spawning and the animation player.
  gltf::add_to_app(app, chemins::assets_dir());
  out.plugins.emplace_back("gltf::add_to_app");
  app.add_plugin(gfx::RenderPlugin{});
  out.plugins.emplace_back("gfx::RenderPlugin");
  // The keys held and gone down or up each frame, by their code names.
  gfx::add_keyboard(app);
  // The log file layer is installed by the start-up sequence, before anything logs much.
  {
    Adapters a;
    if (const gfx::Display* d = world.res<gfx::Display>(); d && d->is_open()) a.cartes = adapter_list(d->info());
    a.carte_choisie = project::Config::load().carte_graphique;
    set_adapters(std::move(a));
  }

  // --- The program's own plug-ins.
  app.add_plugin(gui::GuiPlugin{});
  out.plugins.emplace_back("gui::GuiPlugin");
  app.add_plugin(fxpass::FxPassPlugin{});
  out.plugins.emplace_back("fxpass::FxPassPlugin");
  // The measurement run (TIRLUNE_MESURE): nothing without the variable.
  mesure::plugin(app);
  out.plugins.emplace_back("mesure::plugin");
  fenetre::plugin(app);
  out.plugins.emplace_back("fenetre::plugin");
  // The scene library's material (its store and packing) and its image
  // parameters as the project's path parameters.
  web::add_to_app(app);
  out.plugins.emplace_back("web::add_to_app");
  // The galaxy's material and its two systems (ordered in the main chain below).
  procedural::add_to_app(app);
  out.plugins.emplace_back("procedural::add_to_app");
  // The video material draws through the custom-material interface: its
  // stores are all it needs.
  app.world().init_resource<gfx::Assets<gfx::Texture>>();
  app.world().init_resource<gfx::Assets<gfx::CustomMaterial>>();
  out.plugins.emplace_back("media::VideoMat");
  // live::OutputMat is a custom material over sortie.glsl: the renderer
  // builds its program on first use, no plug-in needed.

  // --- First resources and the audio engine.
  res.init<effects::FxRuntime>("effects::FxRuntime");
  res.insert("audio::AudioEngine", start_audio_engine(options.audio_backend));
  res.init<analysis::Analyzer>("analysis::Analyzer");
  res.init<analysis::Bands>("analysis::Bands");
  res.init<analysis::Settings>("analysis::Settings");
  res.insert("model::ModelState", model::ModelState{});
  res.init<model::Edit>("model::Edit");
  res.init<ui::UiState>("ui::UiState");
  // The graphics-card menu's cards and the choice this run started with.
  world.res_mut<ui::UiState>()->gpu = ui::UiState::GpuChoice{ADAPTERS().cartes, ADAPTERS().carte_choisie};
  res.init<live::Live>("live::Live");
  res.init<live::OutputImage>("live::OutputImage");

  // --- Show and output resources.
  // The sources of new scenes: the scene library's kinds handed over first.
  project::set_library_kinds(library_kind_names());
  {
    project::Library lib = new_library();
    project::start_camera_job(lib);
    res.insert("project::Library", std::move(lib));
  }
  // The thumbnail capture's queue and timing, and its count of thumbnails written.
  res.init<thumbs::Thumbs>("thumbs::Thumbs");
  res.init<transition::Cross>("transition::Cross");
  res.init<model::LoadRequest>("model::LoadRequest");
  // The views' load clock and the animation graphs' store.
  model::add_resources(app);
  res.init<media::VideoCtl>("media::VideoCtl");
  res.init<wave::Wave>("wave::Wave");
  // The open project is inserted by project::startup, first of the Startup schedule.
  // The encoder probe runs in the background, usually done before the first recording.
  record::start_probe_thread();
  // Interrupted recordings of earlier runs, offered while the recorder is idle.
  res.insert("record::Recorder",
             record::Recorder::from_settings(project::Config::load(), record::find_leftovers(chemins::recordings_dir())));
  {
    // The stream reads its settings at its first run; the adapter's name
    // once gpu_name has published it.
    stream::Stream st;
    st.adapter_name = [] { return ADAPTER_NAME(); };
    st.sender_name = stream::sender_name_for(std::getenv(stream::kSenderNameVariable));
    res.insert("stream::Stream", std::move(st));
    stream::add_readback_observer(app);
  }
  // Both after the automaton and before a cross-fade starts; stream::deliver
  // goes before record::update.
  app.add_systems(ecs::Schedule::Update, ecs::system(stream::kManage, stream::manage)
                                             .after(live::kTick)
                                             .before(transition::kBegin));
  app.add_systems(ecs::Schedule::Update, ecs::system(stream::kDeliver, stream::deliver)
                                             .after(stream::kManage)
                                             .before(transition::kBegin));

  // --- Service resources.
  res.init<effects::TestFx>("effects::TestFx");
  // Which picture sits in which layer of the effect image array.
  res.init<effects::FxImageSlots>("effects::FxImageSlots");
  // The dressing open in the dressing workshop.
  res.init<overlay::Overlay>("overlay::Overlay");
  // The catalogue of the web service: its caches are read here, its list is
  // fetched from the first frame on.
  res.insert("catalogue::Catalogue", catalogue::Catalogue::load());
  // The update check (one per run) and the installer download.
  res.insert("maj::Maj", maj::Maj::of_run());
  app.add_systems(ecs::Schedule::Update, ecs::system(maj::kUpdateSystem, maj::update));
  // The text service; building it starts the text worker thread.
  res.init<texte::Texts>("texte::Texts");
  // MIDI inputs and bindings; building it starts the MIDI input thread.
  res.insert("midi::Midi",
             midi::Midi::start(options.midi_backend ? options.midi_backend : platform::midi::system_backend()));
  // The clip timeline's single pictures (its workers start with the first request).
  res.init<media::FrameGrabber>("media::FrameGrabber");

  // --- Systems.
  // Render layers and the studio marker given down the hierarchy, before the visibility check.
  app.add_systems(ecs::Schedule::PostUpdate,
                  ecs::system("propagate::render_layers",
                              [](ecs::World& w) { ecs::propagate<gfx::RenderLayers>(w); })
                      .before(gltf::kAnimationSet)
                      .before(ecs::steps::kVisibility));
  app.add_systems(ecs::Schedule::PostUpdate,
                  ecs::system("propagate::in_edit", [](ecs::World& w) { ecs::propagate<model::InEdit>(w); })
                      .before(gltf::kAnimationSet)
                      .before(ecs::steps::kVisibility));
  model::add_ready_observer(app);
  app.add_systems(ecs::Schedule::Update, ecs::system(brand::kWindowIconName, brand::window_icon));
  app.add_systems(ecs::Schedule::Update, ecs::group(ecs::system("close_requests", close_requests),
                                                    ecs::system("quit_when_recorded", quit_when_recorded)));
  app.add_systems(ecs::Schedule::Update, ecs::system("gpu_name", gpu_name).run_if(adapter_name_unset));
  app.add_systems(ecs::Schedule::Startup, ecs::group(ecs::system("setup", setup),
                                                     ecs::system(project::kStartup, project::startup)
                                                         .run_if(not_vitrine)
                                                         .before("setup"),
                                                     ecs::system(effects::kReserveName, effects::reserve).after("setup"),
                                                     ecs::system(effects::kSetupImagesName, effects::setup_images)
                                                         .after(effects::kReserveName),
                                                     ecs::system("maximize", maximize)));
  // The main chain: the steps registered here; main_chain_steps() orders
  // them with the steps their owners register.
  app.add_systems(ecs::Schedule::Update, ecs::chain(ecs::system(project::kSync, project::sync),
                                                    ecs::system(project::kSceneRender, project::scene_render),
                                                    ecs::system(project::kEditRender, project::edit_render)));
  app.add_systems(ecs::Schedule::Update, ecs::system(live::kStartupScene, live::startup_scene));
  app.add_systems(ecs::Schedule::Update,
                  ecs::chain(ecs::system("analysis::analyse", analyse), ecs::system("wave::update", update_wave)));
  app.add_systems(ecs::Schedule::Update, ecs::system(live::kPreload, live::preload));
  app.add_systems(ecs::Schedule::Update, ecs::system(live::kTick, live::tick));
  // Chain step 6: the Live screen's shortcuts.
  app.add_systems(ecs::Schedule::Update, ecs::system(live::kKeyboard, live::keyboard).run_if(not_vitrine));
  // Chain step 7: after the stream delivered this frame's picture.
  app.add_systems(ecs::Schedule::Update,
                  ecs::system(record::kUpdate, record::update_system).after(stream::kDeliver));
  app.add_systems(ecs::Schedule::Update, ecs::system("drop_files", drop_files).run_if(not_vitrine));
  app.add_systems(ecs::Schedule::Update, ecs::system(transition::kBegin, transition::begin));
  // Chain steps 10 to 15 (web::build joins step 10 after model::load_edit).
  model::add_update_systems(app);
  app.add_systems(ecs::Schedule::Update, ecs::system(web::kBuildSystem, web::build).after("model::load_edit"));
  // Chain steps 16 and 17 come with procedural::add_to_app above.
  app.add_systems(ecs::Schedule::Update,
                  ecs::system(web::kAnimateSystem, web::animate).after(procedural::kAnimateSystem));
  app.add_systems(ecs::Schedule::Update, ecs::system(kOrbitName, orbit));
  app.add_systems(ecs::Schedule::Update, ecs::system(live::kCameraFade, live::camera_fade));
  app.add_systems(ecs::Schedule::Update, ecs::system(live::kOutputImage, live::output_image));
  app.add_systems(ecs::Schedule::Update, ecs::system(live::kSyncOutput, live::sync_output));
  model::add_reaction_chain(app);
  model::add_morph_refresh(app);
  app.add_systems(ecs::Schedule::PostUpdate, ecs::system(stream::kWholeFrustum, stream::whole_frustum)
                                                 .after(ecs::steps::kTransforms)
                                                 .before(ecs::steps::kVisibility));
  model::add_index_alignment(app);
  // The GUI pass: the whole interface of the main window, inside the GUI
  // frame opened in PreUpdate and drawn in the render step.
  app.add_systems(ecs::Schedule::PostUpdate, ecs::system(ui::kUiSystem, ui::ui).run_if(not_vitrine));
  app.add_systems(ecs::Schedule::Last, ecs::group(
                                           ecs::system(model::kSaveOnExit, model::save_on_exit).run_if(not_vitrine),
                                           ecs::system(cadence::kLimitName, cadence::limit)));
  app.add_systems(ecs::Schedule::Update, ecs::system("audio::autoplay_demo", autoplay_demo).run_if(not_vitrine));
  // The free group.
  add_capture_harness(app);
  // Picking in the studio's view, before the interface pass reads the selection.
  app.add_systems(ecs::Schedule::Update, ecs::system(ui::studio::kPickObject, ui::studio::pick_object)
                                             .run_if(not_vitrine)
                                             .run_if(ui::studio::pick_can_run));
  app.add_systems(ecs::Schedule::Update, ecs::system(project::kAutosave, project::autosave).run_if(not_vitrine));
  app.add_systems(ecs::Schedule::Update, ecs::system(model::kSaveCamera, model::save_camera).after(kOrbitName));
  // Screenshots of sources shown long enough that lack their thumbnail, and
  // the runs over the library.
  app.add_systems(ecs::Schedule::Update, ecs::system(thumbs::kCaptureName, thumbs::capture).after("model::load_model"));
  app.add_systems(ecs::Schedule::Update,
                  ecs::system(catalogue::kUpdateSystem, catalogue::update).before(effects::kUpdateName));
  app.add_systems(ecs::Schedule::Update, ecs::system(midi::kUpdateSystem, midi::update).before(effects::kUpdateName));
  app.add_systems(ecs::Schedule::Update, ecs::system(effects::kUpdateName, effects::update));
  app.add_systems(ecs::Schedule::Update, ecs::system(media::kUpdateName, media::update));
  app.add_systems(ecs::Schedule::Update, ecs::system(media::kTonemappingName, media::tonemapping));
  app.add_systems(ecs::Schedule::Update, ecs::system(media::kBackgroundName, media::background_system()));
  app.add_systems(ecs::Schedule::Update, ecs::system(effects::kReleaseReserveName, effects::release_reserve));
  app.add_systems(ecs::Schedule::Update, ecs::system(project::kLiveInputs, project::live_inputs));
  app.add_systems(ecs::Schedule::Update, ecs::system(transition::kRun, transition::run).after("model::load_model"));
  // place: render, the mesh allocator's own buffers above 4096 bytes
  // The render step's stale view targets: the renderer frees the targets of
  // cameras that do not draw (inactive ones) itself.

  chain_main_steps(app);
  return out;
}

}  // namespace startup
