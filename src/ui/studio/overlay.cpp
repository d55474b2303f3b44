// The row over the top of the studio's 3D view: the scene's pause button,
// "EN PAUSE", the scene camera's toggle and a failed save in red.
#include <string_view>
#include <variant>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "media/source_key.h"
#include "ui/apprentissage/widgets.h"
#include "ui/elements/look.h"
#include "ui/studio/panels.h"

namespace ui::studio {

namespace {

namespace el = ui::elements;

// Compared byte for byte with the start of the status text, so it stays untranslated and must
// match what is written there; a status with another beginning is not shown.
constexpr std::string_view kSaveFailed = "Échec de l'enregistrement : ";

// The 36 x 36 disc: a play triangle while paused, two bars while playing.
void pause_button(gui::Ui& ui, bool& paused) {
  const gui::Id id = gui::Id::of("studio::figer");
  const gui::Rect r = ui.allocate({36.0f, 36.0f}, id);
  const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
  // The click shows at once: the bars (or the triangle) of the new state.
  if (resp.clicked) paused = !paused;
  // The state may just have been flipped, so the tip names what the next click will do.
  ui.hover_text(paused ? i18n::tr("Relancer la scène (P)") : i18n::tr("Figer la scène (P)"));
  gui::Painter p = ui.painter();
  const float cx = r.cx(), cy = r.cy();
  p.circle_filled({cx, cy}, 18.0f, resp.hovered ? el::kWhite : el::kText);
  // The tip reaches 7.5 to the right and the base 4 to the left: the mean of the three corners is
  // then about 0.17 from the centre, which makes the triangle look centred.
  if (paused) {
    p.triangle_filled({cx - 4.0f, cy - 7.0f}, {cx + 7.5f, cy}, {cx - 4.0f, cy + 7.0f}, el::kInk);
  } else {
    // Each bar is 3.5 wide, from 2.25 to 5.75 on its side of the centre, which leaves a gap of
    // 4.5.
    for (float dx : {-4.0f, 4.0f})
      p.rect_filled({cx + dx - 1.75f, cy - 6.5f, cx + dx + 1.75f, cy + 6.5f}, el::kInk, gui::Rounding::all(1.0f));
  }
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.id = id.value;
    w.kind = "pause";
    // The recorded label stays in French whatever the language, unlike the hover text.
    w.label = paused ? "Relancer la scène (P)" : "Figer la scène (P)";
    w.rect = r;
    w.hovered = resp.hovered;
    w.clicked = resp.clicked;
    w.on = paused;
    ui.record().widget(std::move(w));
  }
}

}  // namespace

bool viewport_overlay(gui::Ui& ui, model::Edit& edit, bool own_camera, UiState& state) {
  // Returned unchanged when no toggle is drawn or clicked.
  bool follow = own_camera;
  ui.with_spacing({10.0f, ui.style().item_spacing.y}, [&] {
    ui.row(36.0f, false, [&] {
      pause_button(ui, edit.paused);
      // Tested after the button has run, so the words appear or go in the same frame as the click.
      if (edit.paused) gui::label(ui, i18n::tr("EN PAUSE"), {gui::Family::Mono, 10.5f, el::kAccent});
      if (edit.file_camera) {
        // The kind of source decides the toggle. For a procedural scene a click can only turn
        // following on; for a Blender scene it switches both ways; other kinds get no toggle.
        const project::SceneSource source = media::parse_source_key(edit.source);
        if (std::holds_alternative<project::repr::Procedurale>(source)) {
          if (apprentissage::learnable_toggle(ui, i18n::tr("Caméra d'origine"), false, !follow).clicked) follow = true;
          ui.hover_text(i18n::tr("Remettre la caméra prévue par la scène"));
        } else if (std::holds_alternative<project::repr::Blender>(source)) {
          if (apprentissage::learnable_toggle(ui, i18n::tr("Caméra du fichier"), follow, true).clicked) follow = !follow;
          ui.hover_text(i18n::tr("Suivre la caméra de la scène 3D"));
        }
      }
      const std::string_view status = state.studio_save_text;
      if (status.starts_with(kSaveFailed)) {
        const std::string line =
            i18n::tr_args("Échec de l'enregistrement : {erreur}", {{"erreur", status.substr(kSaveFailed.size())}});
        gui::label(ui, line, {gui::Family::Ui, 12.0f, el::kRed});
      }
    });
  });
  return follow;
}

}  // namespace ui::studio
