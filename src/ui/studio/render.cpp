/*
 * Draws the render and accent settings of one scene and provides the colour conversions that the
 * reaction cards use as well. render_section finds the scene by id, lets the widgets edit its
 * SceneDef in place and marks the project modified once at the end if one of them reported a
 * change. The accent is stored as optional text, converted to bytes for drawing and back to text
 * when picked; an empty optional stands for the default colour.
 */
#include "ui/studio/render.h"

#include <cmath>
#include <cstdio>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "media/source_key.h"
#include "model/reactions.h"
#include "project/palettes_default.h"
#include "project/scene_ops.h"
#include "ui/apprentissage/widgets.h"
#include "ui/elements/look.h"
#include "ui/studio/section.h"

namespace ui::studio {

namespace {

namespace el = ui::elements;
namespace ap = ui::apprentissage;

}  // namespace

const std::array<std::string, 10>& accent_swatch_colours() {
  // Built once, on the first call, from the third colour of each default palette, so every palette
  // read needs at least three. With fewer than ten palettes the remaining entries stay empty
  // strings.
  static const std::array<std::string, 10> colours = [] {
    std::array<std::string, 10> out;
    const std::vector<project::PaletteDef> palettes = project::default_palettes();
    for (std::size_t i = 0; i < out.size() && i < palettes.size(); ++i) out[i] = palettes[i].couleurs[2];
    return out;
  }();
  return colours;
}

std::array<std::uint8_t, 3> accent_bytes(std::string_view text) {
  const std::optional<glm::vec4> c = model::parse_hex_rgba(text);
  // Text that does not parse shows as pure red. The alpha of text that does parse is dropped.
  if (!c) return {255, 0, 0};
  auto b = [](float v) {
    const float x = std::round(v * 255.0f);
    // Limits the value before the cast, because converting an out-of-range float to an integer is
    // undefined. 0.5 gives 127.5 and rounds to 128; infinity becomes 0, not 255.
    return static_cast<std::uint8_t>(std::isfinite(x) ? std::fmin(255.0f, std::fmax(0.0f, x)) : 0.0f);
  };
  return {b(c->r), b(c->g), b(c->b)};
}

std::string hex_text(const std::array<std::uint8_t, 3>& rgb) {
  // Exactly "#", six digits and the terminating zero: {255, 77, 46} gives "#ff4d2e".
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return buf;
}

bool same_colour_text(std::string_view a, std::string_view b) {
  // Compares spelling, ignoring ASCII case, not colour value: "#FF4D2E" matches "#ff4d2e", but a
  // short form never matches a long one.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (low(a[i]) != low(b[i])) return false;
  }
  return true;
}

void accent_target(gui::Ui& ui, std::array<std::uint8_t, 3> colour, std::optional<std::string>& accent,
                   std::string_view text, bool& changed) {
  ui.row(24.0f, false, [&] {
    if (gui::colour_button(ui, gui::Id::of("studio::accent"), colour).changed) {
      accent = hex_text(colour);
      changed = true;
    }
    ui.hover_text(i18n::tr("Couleur visée par les réactions « Couleur → accent »"));
    gui::label(ui, text, {gui::Family::Ui, 11.0f, el::kHint});
    // Tested after the colour button, so the reset button already appears in the frame where a
    // colour is picked.
    if (accent) {
      if (gui::button(ui, i18n::tr("Par défaut")).clicked) {
        accent.reset();
        changed = true;
      }
      ui.hover_text(i18n::tr("Revenir à l'orange"));
    }
  });
}

void accent_swatches(gui::Ui& ui, std::string_view text, std::optional<std::string>& accent, bool& changed) {
  gui::Flow flow(ui, {4.0f, 4.0f});
  for (const std::string& c : accent_swatch_colours()) {
    const gui::Id id = gui::Id::of("studio::pastille", c);
    const gui::Rect r = flow.next({16.0f, 16.0f});
    const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
    const std::array<std::uint8_t, 3> b = accent_bytes(c);
    gui::Painter p = ui.painter();
    p.rect_filled(r, gui::Colour(b[0], b[1], b[2]), gui::Rounding::all(3.0f));
    const bool ringed = same_colour_text(c, text);
    // The ring lies 1.5 points outside the swatch, within the 4-point gap, so it does not touch
    // the neighbours.
    if (ringed) p.rect_stroke({r.x0 - 1.5f, r.y0 - 1.5f, r.x1 + 1.5f, r.y1 + 1.5f}, {1.5f, el::kText}, gui::Rounding::all(3.0f));
    ui.hover_text(c);
    if (ui.record().enabled()) {
      gui::WidgetRecord w;
      w.id = id.value;
      w.kind = "swatch";
      w.label = c;
      w.rect = r;
      w.on = ringed;
      ui.record().widget(std::move(w));
    }
    if (resp.clicked) {
      accent = c;
      changed = true;
    }
  }
  flow.end();
}

void render_section(gui::Ui& ui, project::Project& project, const std::string& scene_id) {
  project::SceneDef* scene = project::find_scene(project.scenes, scene_id);
  if (!scene) return;
  const std::string key = media::source_key(scene->source);
  const project::SceneSource kind = media::parse_source_key(key);
  const bool procedural = key.starts_with("proc:");
  const bool model_file = std::holds_alternative<project::repr::Blender>(kind);
  bool changed = false;
  section_frame(ui, [&] {
    el::section_title(ui, i18n::tr("Rendu"));
    const std::string halo = "scene/" + scene->id + "/rendu/halo";
    ap::set_current(halo);
    const std::optional<std::string> path = ap::take_current();
    // Bloom is stored as a fraction and shown in percent: 0.35 appears as 35 and is divided by 100
    // on the way back. A non-finite value shows as 0 but stays stored until the slider moves.
    float shown = std::isfinite(scene->render.bloom) ? scene->render.bloom * 100.0f : 0.0f;
    // Read before the slider is drawn, because the marked area runs from here down to the bottom
    // of the slider's rectangle.
    const gui::Vec2 top = ui.cursor();
    const bool moved = ap::slider_widget(ui, i18n::tr("Halo lumineux"), shown, {0.0f, 100.0f}, 0, " %");
    ap::mark(ui, {top.x, top.y, top.x + ui.available().x, ui.last_rect().y1}, path);
    if (moved) {
      scene->render.bloom = shown / 100.0f;
      changed = true;
    }
    if (model_file) {
      ap::set_current("scene/" + scene->id + "/rendu/lampes");
      float lamps = std::isfinite(scene->render.lamps) ? scene->render.lamps : 0.0f;
      if (ap::learnable_slider(ui, i18n::tr("Intensité des lampes"), lamps, {0.0f, 4.0f}, 2)) {
        scene->render.lamps = lamps;
        changed = true;
      }
    }
  });
  if (!procedural) {
    section_frame(ui, [&] {
      el::section_title(ui, i18n::tr("Couleur d'accent"));
      // Has to be a copy: the two calls below may assign or clear scene->accent while this text is
      // still being read. The swatch ring therefore shows the colour from the start of the frame.
      const std::string text = scene->accent.value_or(std::string(kDefaultAccent));
      accent_target(ui, accent_bytes(text), scene->accent, text, changed);
      accent_swatches(ui, text, scene->accent, changed);
    });
  }
  if (changed) project.modified = true;
}

}  // namespace ui::studio
