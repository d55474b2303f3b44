#pragma once
// ui::UiState: what the user interface remembers from one frame to the
// next, one resource inserted at start-up with its default value and never
// replaced. Nothing of it is saved: choices that must survive a restart are
// written to the settings file by the parts that own them.
//
// Parts of the interface never switch screens or carry out a removal
// themselves: they leave a request here (studio_request, the workshop
// requests, a dialog flag, try_source, a pending project action) that the
// main interface applies at a fixed point of its frame. Requests are
// one-shot: their consumer empties them.
//
//   ui::UiState& ui = *ctx.res_mut<ui::UiState>();
//   ui.studio_request = ui::StudioRequest::open_scene("s1");  // opens at step 9 of this frame
//   ui.styles_workshop_request = "";                          // next frame: first style
//
// Fields come with the parts that read or write them; a group not built yet
// gets its fields with its part.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "ecs/entity.h"
#include "historique/history.h"
#include "modeles/listing.h"
#include "project/scene.h"
#include "project/style.h"
#include "thumbs/cards.h"
#include "core/channel.h"
#include "ui/state/action.h"
#include "ui/state/file_request.h"
#include "ui/state/files.h"
#include "ui/state/prompt.h"

namespace ui {

// What the main interface does with the studio at step 9 of the frame.
struct StudioRequest {
  enum class Kind : std::uint8_t { None, GoLive, OpenScene };
  Kind kind = Kind::None;
  std::string scene_id;  // OpenScene only

  static StudioRequest go_live() { return {Kind::GoLive, {}}; }
  static StudioRequest open_scene(std::string id) { return {Kind::OpenScene, std::move(id)}; }
  bool none() const { return kind == Kind::None; }
  friend bool operator==(const StudioRequest&, const StudioRequest&) = default;
};

// An action held back until the "Spectacle en cours" confirmation.
struct ProjectAction {
  enum class Kind : std::uint8_t { NewProject, Quit, OpenProject };
  Kind kind = Kind::Quit;
  std::filesystem::path path;  // OpenProject only

  static ProjectAction new_project() { return {Kind::NewProject, {}}; }
  static ProjectAction quit() { return {Kind::Quit, {}}; }
  static ProjectAction open(std::filesystem::path p) { return {Kind::OpenProject, std::move(p)}; }
  friend bool operator==(const ProjectAction&, const ProjectAction&) = default;
};

// Remembered panel sizes: left width, right width, bottom height (points).
struct PanelSizes {
  float left = 0.0f, right = 0.0f, bottom = 0.0f;
  friend bool operator==(const PanelSizes&, const PanelSizes&) = default;
};

// Raised while the thumbnail of the studio scene is being captured on
// leaving the studio: the short notice, the stream framing, the studio's
// camera hint and viewport overlay and the dressing layers stay hidden, so
// the picture holds the scene alone. Process-wide because the effects
// update reads it without the interface's state.
inline std::atomic<bool> CAPTURE_PENDING{false};

// One listing of names made on a worker (the sound host's input devices,
// the open windows): the frame only looks whether it is done.
struct InputListing {
  std::mutex mutex;
  bool done = false;
  std::optional<std::vector<std::string>> names;  // none: the listing failed
};

// The panel sizes and the sound source as last seen (written to the
// settings keys "panneaux" and "audio" when they change).
struct SettingsMemo {
  float left = 0.0f, right = 0.0f, bottom = 0.0f;
  std::optional<std::string> source;  // none without an audio engine
  friend bool operator==(const SettingsMemo&, const SettingsMemo&) = default;
};

// The crash notice: looked up on the first frame, then offered until the
// user answers, or nothing to offer.
struct CrashNotice {
  enum class Kind : std::uint8_t { NotLooked, None, Offered };
  Kind kind = Kind::NotLooked;
  std::filesystem::path report;  // Offered
  std::string summary;           // Offered: the report's second line, at most 300 characters
  bool send_now = false;         // Offered: KELVARO_PLANTAGE=envoyer in the development layout
};

// The card that blinks after its item was added to the playlist: its key
// ("scene:", "style:" or "habillage:" and the id) and the GUI clock's time
// it was set at.
struct CardFlash {
  std::string key;
  double at = 0.0;
  friend bool operator==(const CardFlash&, const CardFlash&) = default;
};

// Defined by the library (ui/bibliotheque/catalogue_card.h).
struct CatalogueCardsState;

struct UiState {
  // --- Screens and navigation -----------------------------------------------------
  // The Live screen is shown; false: the Studio, with or without a workshop.
  bool live_shown = true;
  // Applied right after the command queue of the frame it was set in.
  StudioRequest studio_request;
  // The styles workshop is open on that style (empty id: no style selected).
  std::optional<std::string> styles_workshop;
  // Taken at the start of the next frame (empty id: the first style).
  std::optional<std::string> styles_workshop_request;
  // The open styles workshop was entered from a studio scene: going back
  // returns to that scene.
  bool return_to_scene = false;
  // The workshop's "Aperçu" is off: the studio picture is drawn without the
  // workshop's style. Lowered whenever the styles workshop opens or closes.
  bool style_cut = false;
  // The effect selected in the open style's chain (a position).
  std::optional<std::size_t> selected_effect;
  // The object selected in the studio; `picked` is raised by a pick in the
  // 3D view and consumed by the studio's left panel.
  std::optional<ecs::Entity> selected_object;
  bool picked = false;
  // The text of the studio's "Filtrer les objets…" field.
  std::string object_filter;
  // The filter text shared by the scene library panel and the studio's demo scenes.
  std::string scene_filter;
  // The scene library: only favourite cards; its catalogue cards' own state
  // (the items to add once downloaded, in order; the "catalogue_vu" read at
  // its first opening this run, the time then when none was stored; the
  // preview pictures and the one preview video), made by the library on
  // first use (ui::bibliotheque::catalogue_cards) and opaque here, so that
  // the catalogue card module stays out of every panel that reads the state.
  bool scene_favourites_only = false;
  std::shared_ptr<CatalogueCardsState> catalogue_cards;
  bool catalogue_seen_read = false;
  // What the workshops' lists show: 0 the project's styles or dressings, 1 the templates.
  unsigned workshop_list_origin = 0;
  unsigned dressing_list_origin = 0;
  // The styles workshop's list: favourites only, and its filter text.
  bool workshop_list_favourites_only = false;
  std::string workshop_list_filter;
  // The dressing workshop's list: favourites only, and its filter text.
  bool dressing_list_favourites_only = false;
  std::string dressing_list_filter;
  // Removals asked for by the workshops' lists and the library, confirmed by
  // the main window: a project style's id, a style template's id and name, a
  // project dressing's id, a dressing template's name, a scene template's
  // folder and name.
  std::optional<std::string> style_delete;
  std::optional<std::pair<std::string, std::string>> style_template_delete;
  std::optional<std::string> habillage_delete;
  std::optional<std::string> habillage_template_delete;
  std::optional<std::pair<std::filesystem::path, std::string>> scene_template_delete;
  // A source key chosen in the source cards, tried in the studio once the
  // side panels are drawn.
  std::optional<std::string> try_source;
  // Seconds before the studio scene is rebuilt after a side-panel change.
  std::optional<float> rebuild_timer;
  bool scenes_library_open = false;
  bool styles_library_open = false;
  bool habillages_library_open = false;
  unsigned library_filter = 0;  // 0..4, from the settings at set-up
  unsigned library_origin = 0;  // 0..2
  unsigned effects_origin = 0;  // 0..3
  // The effects library of the styles workshop: the filter text (the styles
  // side panel's too), the chosen category word ("" for every category) and
  // the favourites-only switch.
  std::string effects_filter;
  std::string effects_category;
  bool effects_favourites_only = false;
  // The styles side panel of the live view: favourite styles only.
  bool styles_favourites_only = false;
  // The dressings side panel of the live view: its origin (0 the project's
  // dressings, 1 the templates), favourite dressings only, its filter text.
  unsigned habillage_origin = 0;
  bool habillage_favourites_only = false;
  std::string habillage_filter;
  // The styles workshop's two column fractions and the dressing workshop's
  // one, for the run (0: not set yet, the starting splits apply).
  std::array<float, 2> workshop_columns{};
  float dressing_column = 0.0f;
  // Mirror of the settings' global favourites and the project's own; the
  // serial of the project they were mirrored for.
  std::set<std::string> favourites;
  std::uint64_t favourites_for = 0;
  // The style templates last read by the styles library or the workshop's
  // style list (ui::elements::read_once).
  std::vector<project::StyleDef> style_templates;
  // The clip timeline's view range (seconds), preset by TIRLUNE_TL_VIEW.
  std::optional<std::pair<float, float>> clip_view;
  // A press on its ruler and strip: 0 scrubbing the playhead, 1 and 2 the
  // loop's start and end handles, 9 the loop just placed by Ctrl+click; and
  // the time under the pointer.
  struct ClipDrag {
    std::uint8_t kind = 0;
    float time = 0.0f;
  };
  std::optional<ClipDrag> clip_drag;
  // Its frames: the video they belong to, and per frame key (milliseconds)
  // the texture "tl" + key, or none for a grab that failed.
  struct ClipFrames {
    std::string source;
    std::map<std::uint32_t, std::optional<gui::TextureRef>> frames;
  };
  ClipFrames clip_frames;
  // Filled on first use from the settings key "panneaux".
  std::optional<PanelSizes> panel_sizes;
  // Screen height at the last check of the start-up bottom-panel reset.
  float screen_height_seen = 0.0f;
  // Seconds the shown scene has had unsaved object edits (saved after 0.5 s).
  float studio_save_timer = 0.0f;
  std::optional<SettingsMemo> settings_memo;

  // --- Flags of the frame and of the show -----------------------------------------
  bool setup_done = false;
  // Recomputed each frame: output window open, stream on, or a music file playing.
  bool show_running = false;
  bool obs_streaming = false;
  bool quit_confirmed = false;
  // One-shot request to close the main window.
  bool close_requested = false;
  // Written each frame by the end-of-frame work: the pointer is over a
  // panel; a widget holds the keyboard focus (no key reaches the controls);
  // a dialog or pop-up claims the keys.
  bool pointer_on_ui = false;
  bool typing = false;
  bool keys_taken = false;
  // The live panel's chips held with Alt and the mouse button: while a flag
  // is set the live picture leaves out the scene's own style (0), the
  // playlist style (1) or the dressing (2).
  std::array<bool, 3> caption_cuts{};
  bool framing_drag = false;

  // --- Menu commands ----------------------------------------------------------------
  // The commands queued this frame (by the top bar's menus, or by a test),
  // carried out in order right after the top bar and then emptied.
  std::vector<Action> actions;
  // The scene copied by "Copier la scène" or Ctrl+C in the Live screen.
  std::optional<project::SceneDef> scene_clipboard;
  // The input devices of the sound host, listed until a list came back, and
  // the first of them ("" when none).
  std::vector<std::string> input_devices;
  std::string first_input;
  // The listing on its way, and the time (the app's clock) the last one began.
  std::shared_ptr<InputListing> input_listing;
  std::optional<double> input_listing_at;
  // The settings' recent projects whose file exists (name, path), read again
  // for each project shown (its serial).
  std::vector<std::pair<std::string, std::filesystem::path>> recent_projects;
  std::uint64_t recent_projects_for = 0;
  // The top bar's logo, tried once: loaded (the GUI texture "logo") or
  // failed (the word "kelvaro" is drawn instead for the rest of the run).
  enum class Logo : std::uint8_t { NotTried, Failed, Loaded };
  Logo logo_texture = Logo::NotTried;
  // The project serial whose palettes were last published.
  std::uint64_t palettes_for = 0;
  // The graphics cards of the graphics-card menu and the setting
  // carte_graphique the program started with, published once by the
  // start-up (none before: SetGpu then only stores automatic), and the name
  // of the card drawing, once known ("" before).
  struct GpuChoice {
    std::vector<std::string> adapters;
    std::optional<std::string> started;
  };
  std::optional<GpuChoice> gpu;
  std::string gpu_in_use;

  // --- Dialogs, windows and pending actions --------------------------------------
  std::optional<ProjectAction> pending_project_action;
  // The open name prompt (one at most; opening one replaces it).
  std::optional<NamePrompt> name_prompt;
  // A playlist question waiting for its answer (or the live styles' removal).
  std::optional<PlaylistConfirm> playlist_confirm;
  // Files the project refers to that are missing (shown by the files window).
  std::optional<std::vector<std::string>> missing_files;
  // Catalogue downloads asked for by the missing-files window: (missing path
  // as stored, content id), each path once, until the item's file is here.
  std::vector<std::pair<std::string, std::string>> redownloads;
  // The project serial the media folder's upkeep last ran for (0: none yet).
  std::uint64_t files_generation = 0;
  // The answer channel of the last file dialog asked for (a new request
  // replaces it; a cancelled dialog sends nothing).
  std::optional<core::Receiver<FileAnswer>> file_dialog;
  // The files tool: a gather waiting for "Copier", the running gather and
  // the running zip (each job's thread sends exactly one answer).
  std::optional<GatherPlan> gather_plan;
  std::optional<GatherJob> gather_job;
  std::optional<ZipJob> zip_job;
  // A shared project being unpacked and the missing-files search of a
  // chosen folder (each on a thread of its own, one at a time).
  std::optional<ImportJob> import_job;
  std::optional<SearchJob> search_job;
  std::vector<std::string> pending_notices;
  bool shortcuts_open = false;
  bool obs_help_open = false;
  bool about_open = false;
  bool notices_open = false;
  bool update_open = false;
  CrashNotice crash_notice;
  // The window "Capturer une fenêtre": the listing of the open windows it
  // shows; none while it is closed. Dropping it leaves the worker to finish alone.
  std::shared_ptr<InputListing> window_capture;
  // Where the picked window's scene goes in the active playlist (clamped to
  // its end); none: at the end. Set with the listing by an opener (the
  // scene library panel), dropped when the window closes.
  std::optional<std::size_t> window_capture_at;
  // Raised by the scene library's "Fenêtre…" card: the main window starts
  // the listing (window_capture) in its next pass.
  bool window_listing_asked = false;
  // Raised by the menu's undo and redo, consumed by the frame that carries them out.
  bool undo_requested = false;
  bool redo_requested = false;
  // The single short-notice slot and its age in seconds.
  std::optional<std::string> notice;
  float notice_age = 0.0f;
  // Shows `text` in the short-notice slot, from age zero.
  void show_notice(std::string text) {
    notice = std::move(text);
    notice_age = 0.0f;
  }

  // --- Remembered values of panels -------------------------------------------------
  // The output format's framing in the live view, (x, y, width, height) in
  // fractions of the preview, while the framing is shown.
  std::optional<std::array<float, 4>> stream_frame;
  // Result of the last save of the studio's object edits: its success
  // message, or "Échec de l'enregistrement : " and the error. Emptied when
  // a scene is opened in the studio.
  std::string studio_save_text;
  // The palette open in the palette editor; forgotten by an undo or a redo
  // that takes it away.
  std::optional<std::string> edited_palette;
  // The studio's palette cards: 0 every palette ("Toutes"), 1 the favourites.
  unsigned palette_filter = 0;
  // The card that blinks after an item was added to the playlist.
  std::optional<CardFlash> flash;
  // The template library's scenes as last read; none makes the next reader
  // read the folder again (storing a template drops it).
  std::optional<std::vector<modeles::SceneTemplate>> template_cache;

  // --- Undo history -----------------------------------------------------------------
  // The undo history of the open project (driven once a frame by
  // historique::run_frame).
  historique::History history;

  // --- Card pictures --------------------------------------------------------------
  // Card pictures: the loader's worker and requests, the textures by
  // thumbnail key (effect icons under "icone:" keys), and the count of
  // written thumbnails seen last (a new one reloads the pictures).
  thumbs::CardLoader card_thumbs;
  thumbs::TextureMap texture_cache;
  std::uint64_t thumbnails_seen = 0;

  // --- Live preview pictures ------------------------------------------------------
  // The GUI textures of the live output picture and of the scene change's
  // overlay picture, with the renderer's image each shows.
  struct ShownImage {
    gfx::AssetId image;
    gui::TextureRef texture;
  };
  std::optional<ShownImage> preview_texture, fade_texture;
};

}  // namespace ui
