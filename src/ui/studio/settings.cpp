/*
 * Draws the settings of the current scene and writes a procedural scene's edits straight into its
 * Look. scene_settings picks the content from the view and the prefix of the edit's source, then
 * runs animation_section and parameters_section for a procedural scene. Both raise `changed` and
 * `rebuild`, which it merges into the PanelReport. A learnable control gets its path from
 * set_current just before it is drawn, so the two calls must stay together. Image files arrive
 * separately: a button starts the picker, and a later frame collects the result under the same
 * dialog id.
 */
#include "ui/studio/settings.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "dossier/chemin.h"
#include "dossier/fichier.h"
#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "project/scene_ops.h"
#include "ui/apprentissage/rules.h"
#include "ui/apprentissage/widgets.h"
#include "ui/dialogues/picked.h"
#include "ui/elements/look.h"
#include "ui/habillage/param_controls.h"
#include "ui/studio/panels.h"
#include "ui/studio/section.h"
#include "web/kinds.h"

namespace ui::studio {

namespace {

namespace el = ui::elements;
namespace ap = ui::apprentissage;

// The path under which a control can be learned: scene "s1" and tail "look/vitesse" give
// "scene/s1/look/vitesse".
std::string path_of(std::string_view scene, std::string_view tail) {
  return "scene/" + std::string(scene) + "/" + std::string(tail);
}

// The image picker on its own thread; its file is taken below once chosen.
void pick_image(gui::Ui& ui, gui::Id id) { ui::dialogues::pick_image(ui.memory(), id); }

void animation_section(gui::Ui& ui, project::SceneDef& scene, std::string_view kind, bool& changed, bool& rebuild) {
  project::Look& look = scene.look;
  section_frame(ui, [&] {
    el::section_title(ui, i18n::tr("Animation"));
    auto slider = [&](std::string_view label, std::string_view tail, float& field, float lo, float hi) {
      ap::set_current(path_of(scene.id, tail));
      // A field that is not finite is shown at the lower end, so a NaN rotation appears as -1; the
      // field itself keeps its value until the slider moves.
      float v = std::isfinite(field) ? field : lo;
      if (ap::learnable_slider(ui, label, v, {lo, hi}, 2)) {
        field = v;
        changed = true;
      }
    };
    slider(i18n::tr("Vitesse"), "look/vitesse", look.speed, 0.0f, speed_max(kind));
    slider(i18n::tr("Intensité"), "look/intensite", look.intensity, 0.0f, 2.0f);
    if (has_rotation(kind)) slider(i18n::tr("Rotation"), "look/rotation", look.rotation, -1.0f, 1.0f);
    slider(i18n::tr("Pulsation sur les beats"), "look/pulsation", look.pulse, 0.0f, 2.0f);
    if (has_wire(kind)) {
      ui.space(4.0f);
      ap::set_current(path_of(scene.id, "look/fil"));
      // The switch writes look.wire itself and raises only `rebuild`; scene_settings counts that
      // as a change too.
      if (ap::learnable_switch(ui, i18n::tr("Fil de fer"), std::nullopt, look.wire)) rebuild = true;
    }
  });
}

void parameters_section(gui::Ui& ui, project::SceneDef& scene, std::string_view kind,
                        const std::filesystem::path& folder, bool& changed, bool& rebuild) {
  const std::span<const web::ParamSpec> specs = web::param_specs(kind);
  if (specs.empty()) return;
  project::Look& look = scene.look;
  section_frame(ui, [&] {
    el::section_title(ui, i18n::tr("Réglages de la scène"));
    for (const web::ParamSpec& spec : specs) {
      const std::string key(spec.key);
      float value = web::param(look.params, kind, spec.key);
      // The key keeps the widgets of different parameters apart. Each case must leave by break,
      // not return, so that pop_id below is reached.
      ui.push_id(gui::Id::of("param", key));
      // The widget number selects the control. Numbers 0 to 2 write look.params, 3 (a free text)
      // and 4 (an image) write look.texts, and another number draws nothing.
      switch (spec.widget) {
        case 0:
          ap::set_current(path_of(scene.id, "param/" + key));
          if (ui::habillage::param_control(ui, spec, value)) {
            look.params[key] = value;
            changed = true;
            if (spec.rebuild) rebuild = true;
          }
          break;
        case 1: {
          ap::set_current(path_of(scene.id, "param/" + key));
          // The path is taken before the slider is drawn and marked afterwards, because the marked
          // rectangle needs the slider's bottom edge.
          const std::optional<std::string> path = ap::take_current();
          // A value that is not finite starts from the parameter's default, where the animation
          // sliders use the lower end.
          float v = std::isfinite(value) ? value : spec.default_value;
          const gui::Vec2 top = ui.cursor();
          const bool moved = ap::slider_widget(ui, i18n::tr(spec.label), v, {spec.min, spec.max}, spec.decimals, {}, true);
          ap::mark(ui, {top.x, top.y, top.x + ui.available().x, ui.last_rect().y1}, path);
          if (moved) {
            look.params[key] = v;
            changed = true;
          }
          break;
        }
        case 2: {
          ap::set_current(path_of(scene.id, "param/" + key));
          const std::optional<std::string> path = ap::take_current();
          ui.space(4.0f);
          gui::label(ui, i18n::tr(spec.label), {gui::Family::Ui, 12.5f, el::kText});
          const gui::Vec2 top = ui.cursor();
          // `current` is fixed before the rows are drawn, so a click in row 0 does not move the
          // highlight in rows 1 and 2 during the same frame; the clicked index goes to `written`.
          const int current = centre_index(value);
          float written = value;
          bool clicked = false;
          for (int row = 0; row < 3; ++row) centre_row(ui, row, current, written, clicked);
          // 98 points is the picker's width: three cells of 30 and two gaps of 4.
          ap::mark(ui, {top.x, top.y, top.x + 98.0f, ui.last_rect().y1}, path);
          if (clicked) {
            look.params[key] = written;
            changed = true;
          }
          break;
        }
        case 3: {
          ui.space(4.0f);
          gui::label(ui, i18n::tr(spec.label), {gui::Family::Ui, 12.5f, el::kText});
          std::string& text = look.texts[key];  // first drawn: an empty entry
          gui::TextFieldOptions o;
          if (gui::text_field(ui, gui::Id::of("texte", scene.id, key), text, o).changed) changed = true;
          break;
        }
        case 4: {
          ui.space(4.0f);
          const gui::Id dialog = image_dialog_id(scene.id, key);
          // Asked in each frame, since the picker answers whenever the user is done. Taking the
          // file before image_choice runs lets the row show the new name at once.
          if (std::optional<std::string> chosen = ui::dialogues::take_picked_file(ui.memory(), dialog)) {
            look.texts[key] = picked_image_path(folder, *chosen);
            changed = true;
            rebuild = true;
          }
          image_choice(ui, spec, look, changed, rebuild, dialog);
          break;
        }
        default:
          break;
      }
      ui.pop_id();
    }
    ui.space(6.0f);
    gui::ButtonLook b;
    b.enabled = !look.params.empty() || !look.texts.empty();
    // A reset empties both maps rather than writing defaults into them, and asks for a rebuild
    // without checking which parameters were set.
    if (gui::button(ui, i18n::tr("Valeurs d'origine"), b).clicked && b.enabled) {
      look.params.clear();
      look.texts.clear();
      changed = true;
      rebuild = true;
    }
  });
}

}  // namespace

float speed_max(std::string_view kind) { return kind == "cordes" ? 0.4f : 3.0f; }

bool has_rotation(std::string_view kind) {
  if (kind == "galaxie") return true;
  const web::SceneKind* k = web::kind_info(kind);
  return k && k->spin_axis != 0;
}

bool has_wire(std::string_view kind) {
  return kind == "ocean" || kind == "systeme" || kind == "relief" || kind == "eclats" || kind == "constellation";
}

int centre_index(float value) {
  // Written as a negation so that NaN, which fails every ordered comparison, also gives 0.
  if (!(value > 0.0f)) return 0;
  // The cap keeps the conversion to int defined for huge or infinite values. 4.4 gives 4, the
  // middle cell; 12 gives 12, which matches no cell, so none is highlighted.
  return static_cast<int>(std::fmin(std::round(value), 1e6f));
}

void centre_row(gui::Ui& ui, int row, int current, float& value, bool& changed) {
  constexpr float kW = 30.0f, kH = 18.0f;
  const gui::Vec2 start = ui.cursor();
  float x = start.x;
  for (int column = 0; column < 3; ++column) {
    const int index = row * 3 + column;
    ui.set_cursor({x, start.y});
    const gui::Id id = gui::Id::of("centre", index);
    const gui::Rect r = ui.allocate({kW, kH}, id);
    const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
    const bool on = index == current;
    gui::Painter p = ui.painter();
    p.rect_stroke(r, {1.0f, on ? el::kAccent : el::kOutline}, gui::Rounding::all(3.0f), true);
    // The dot sits in its cell where the position lies in the frame: 5, 15 or 25 points from the
    // left by column, 4, 9 or 14 from the top by row.
    const float cx = r.x0 + 5.0f + static_cast<float>(column) * (kW - 10.0f) / 2.0f;
    const float cy = r.y0 + 4.0f + static_cast<float>(row) * (kH - 8.0f) / 2.0f;
    p.rect_filled({cx - 3.0f, cy - 2.0f, cx + 3.0f, cy + 2.0f}, on ? el::kAccent : resp.hovered ? el::kText : el::kHint,
                  gui::Rounding::all(1.0f));
    if (ui.record().enabled()) {
      gui::WidgetRecord w;
      w.id = id.value;
      w.kind = "centre";
      w.label = std::to_string(index);
      w.rect = r;
      w.on = on;
      ui.record().widget(std::move(w));
    }
    if (resp.clicked && !on) {
      value = static_cast<float>(index);
      changed = true;
    }
    x = r.x1 + 4.0f;
  }
  // The loop placed the cursor itself, so it goes back to the left edge, 22 points lower: 18 of
  // cell and 4 of gap.
  ui.set_cursor({start.x, start.y + kH + 4.0f});
  ui.allocate({0.0f, 0.0f});
}

gui::Id image_dialog_id(std::string_view scene_id, std::string_view key) {
  return gui::Id::of("studio::image", scene_id, key);
}

std::string picked_image_path(const std::filesystem::path& project_folder, const std::string& chosen) {
  const std::filesystem::path file = std::filesystem::u8path(chosen);
  core::Result<std::filesystem::path> in = dossier::into_medias(project_folder, file);
  if (in) return dossier::slashes(*in);
  spdlog::warn("image non copiée ({}) : {}", chosen, in.error());
  return dossier::slashes(file);
}

void image_choice(gui::Ui& ui, const web::ParamSpec& spec, project::Look& look, bool& changed, bool& rebuild,
                  gui::Id dialog) {
  const std::string key(spec.key);
  auto it = look.texts.find(key);
  const bool has = it != look.texts.end() && !it->second.empty();
  ui.row(24.0f, false, [&] {
    const std::string label(i18n::tr(spec.label));
    gui::label(ui, label, {gui::Family::Ui, 12.5f, el::kText});
  });
  ui.row(24.0f, true, [&] {
    if (has) {
      if (gui::button(ui, "\xc3\x97").clicked) {
        look.texts.erase(key);
        changed = true;
        rebuild = true;
      }
      ui.hover_text(i18n::tr("Retirer l'image"));
    }
    // This only opens the picker; no flag is raised until parameters_section receives a file.
    if (gui::button(ui, i18n::tr("Choisir…")).clicked) pick_image(ui, dialog);
  });
  // Looked up again because the button above may have erased the entry, which leaves `it` invalid.
  auto now = look.texts.find(key);
  std::string name;
  if (now != look.texts.end()) name = dossier::slashes(std::filesystem::u8path(now->second).filename());
  el::hint_string(ui, name.empty() ? std::string(i18n::tr("Aucune image : forme choisie plus haut")) : name);
}

void scene_settings(gui::Ui& ui, SettingsInputs& in, PanelReport& report) {
  if (!in.studio) {
    gui::inset(ui, {14.0f, 12.0f}, {14.0f, 14.0f}, [&] {
      if (in.live_section) in.live_section(ui);
    });
    return;
  }
  if (!in.edit) return;
  model::Edit& edit = *in.edit;
  const std::string_view source = edit.source;
  if (source.starts_with("proc:")) {
    const std::string kind(source.substr(5));
    std::filesystem::path folder = in.project.path.empty() ? std::filesystem::path(".") : in.project.path.parent_path();
    folder = dossier::absolute(folder);
    project::SceneDef* scene = edit.scene_id ? project::find_scene(in.project.scenes, *edit.scene_id) : nullptr;
    if (!scene) {
      section_frame(ui, [&] {
        el::section_title(ui, i18n::tr("Animation"));
        el::hint(ui, i18n::tr("Ajoutez cette scène à une playlist pour la régler."));
      });
      return;
    }
    bool changed = false, rebuild = false;
    animation_section(ui, *scene, kind, changed, rebuild);
    // The edit keeps its own speed and intensity, so they are copied from the scene as soon as the
    // animation section reports something.
    if (changed || rebuild) {
      report.changed = true;
      edit.speed = scene->look.speed;
      edit.intensity = scene->look.intensity;
    }
    report.rebuild = report.rebuild || rebuild;
    changed = rebuild = false;
    parameters_section(ui, *scene, kind, folder, changed, rebuild);
    // `changed` is enough here: parameters_section never raises `rebuild` without it.
    report.changed = report.changed || changed;
    report.rebuild = report.rebuild || rebuild;
    return;
  }
  if (source.starts_with("video:")) return;
  ReactionsInputs reactions{in.project, edit, in.state, live_media_source(source), in.reactive_edit, in.give_reactive};
  if (object_reactions(ui, reactions)) report.edited = true;
}

}  // namespace ui::studio
