/*
 * Prepares the interface on its first drawn frame: style, then saved settings, then environment
 * switches, so a switch acts on state the settings have already filled. The switches mostly leave
 * requests or flags in UiState and the overlay, which later frames carry out. Environment access
 * goes through an EnvReader, so a caller can supply its own values. Selecting an object by name is
 * separate and is retried each frame, since it depends on the shown scene.
 */
#include "ui/mod/setup.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "chemins/chemins.h"
#include "core/number_text.h"
#include "midi/input.h"
#include "overlay/overlay.h"
#include "project/config.h"
#include "project/project.h"
#include "ui/mod/style.h"

namespace ui {

namespace {

// Keys of favourites that belong to one project (scenes, styles, dressings,
// presets): the settings' list keeps them for migration only.
bool project_key(std::string_view key) {
  // substr shortens its count to what the key holds, so a key shorter than four characters simply
  // fails the comparison.
  for (std::string_view prefix : {"scn:", "fxs:", "hab:", "prf:"})
    if (key.substr(0, prefix.size()) == prefix) return true;
  return false;
}

std::optional<float> finite_f32(std::string_view text) {
  const std::optional<double> d = core::parse_decimal(text);
  if (!d) return std::nullopt;
  const float f = static_cast<float>(*d);
  // Tested after narrowing: a number such as 1 followed by 39 zeros is finite as a double but
  // beyond the float range.
  if (!std::isfinite(f)) return std::nullopt;
  return f;
}

}  // namespace

std::optional<std::string> process_env(const char* name) { return chemins::env_text(name); }

void read_settings_once(UiState& state, const project::Config& settings, const project::Project& project) {
  state.library_filter = static_cast<unsigned>(settings.library_filter());
  state.library_origin = static_cast<unsigned>(settings.library_origin());
  state.effects_origin = static_cast<unsigned>(settings.effects_origin());
  // The mirror is rebuilt from nothing: global favourites first, then the project's own, which are
  // added without the prefix filter.
  state.favourites.clear();
  for (const std::string& k : settings.favoris)
    if (!project_key(k)) state.favourites.insert(k);
  state.favourites.insert(project.favoris.begin(), project.favoris.end());
}

void apply_clip_view(std::string_view value, std::optional<std::pair<float, float>>& view) {
  const std::size_t comma = value.find(',');
  if (comma == std::string_view::npos) return;
  const std::optional<float> a = finite_f32(value.substr(0, comma));
  const std::optional<float> b = finite_f32(value.substr(comma + 1));
  // "0.5,2" gives the pair (0.5, 2); "0.5,x" drops a view already set, while "0.5" returned
  // earlier and keeps it.
  if (a && b)
    view = std::pair{*a, *b};
  else
    view.reset();
}

void apply_startup_switches(const SetupTargets& t, const EnvReader& env) {
  UiState& s = t.state;
  if (const std::optional<std::string> v = env("TIRLUNE_MIDI"); v && t.midi) {
    if (*v == "clavier") t.midi->learn = midi::Learn::Keyboard;
    else if (*v == "midi") t.midi->learn = midi::Learn::Midi;
  }
  if (const std::optional<std::string> v = env("TIRLUNE_VOLET")) {
    if (*v == "scenes") s.scenes_library_open = true;
    else if (*v == "styles") s.styles_library_open = true;
  }
  // Both workshop requests are taken at the next frame, the dressing one last.
  if (env("TIRLUNE_HABILLAGE")) t.overlay.request = std::string();
  if (std::optional<std::string> v = env("TIRLUNE_ATELIER")) s.styles_workshop_request = std::move(*v);
  if (const std::optional<std::string> v = env("TIRLUNE_TL_VIEW")) apply_clip_view(*v, s.clip_view);
  // With "studio", a workshop request left above finds the Live screen already gone, so
  // take_workshop_requests chooses no studio source for it.
  if (const std::optional<std::string> v = env("TIRLUNE_MODE"); v && *v == "studio") s.live_shown = false;
}

void setup_interface(gui::Ui& ui, const SetupTargets& t, const EnvReader& env) {
  UiState& s = t.state;
  if (s.setup_done) return;
  // The font book was baked once when the GUI started, from
  // platform::interface_font_files with the icon font last in every family:
  // nothing to rebuild here.
  setup_style(ui.style());
  ui.apply_style();
  // Set before the settings and switches are read, so these steps run a single time and cannot
  // override later choices of the user.
  s.setup_done = true;
  read_settings_once(s, project::Config::load(), t.project);
  apply_startup_switches(t, env);
}

void select_named_object(UiState& state, const model::ModelState& shown, const EnvReader& env) {
  // An existing selection wins. Without one the search repeats on every call, so an object that
  // appears once its scene has loaded is still found.
  if (state.selected_object) return;
  const std::optional<std::string> name = env("TIRLUNE_SELECT");
  if (!name) return;
  for (const model::ObjectEntry& o : shown.objects)
    if (o.name == *name) {
      state.selected_object = o.entity;
      return;
    }
}

std::string panel_widths_line(float left, float right) {
  return fmt::format("panneaux : {} {}", left, right);
}

}  // namespace ui
