/*
 * Draws a dressing's layers as a list of rows and turns clicks, double clicks and drags on them
 * into edits or requests. layers_panel first inserts a picked image, then draws a layer_row for
 * each layer, then the add buttons. A drag keeps the source row's index in the ui's payload, which
 * the other rows read to light up as targets. A drop is only noted in LayerRequests, for the
 * caller to carry out once the rows are drawn.
 */
#include "ui/habillage/atelier/layers_panel.h"

#include <cmath>
#include <string>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/apprentissage/widgets.h"
#include "ui/dialogues/picked.h"
#include "ui/elements/lists.h"
#include "ui/elements/look.h"
#include "ui/fichiers/fichiers.h"
#include "ui/habillage/card.h"
#include "ui/habillage/settings.h"

namespace ui::habillage {

namespace {

namespace el = ui::elements;

// Edges count as inside on all four sides. Rows are 2 apart, so one point never falls in two of
// them: with rows at 0 to 46 and 48 to 94, y = 46 is in the first and y = 47 in neither.
bool inside(const gui::Rect& r, gui::Vec2 p) { return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1; }

// A one-line text whose left end is at x and whose middle is at y.
void text_left_middle(gui::Painter& p, gui::Ui& ui, float x, float y, std::string_view text, gui::TextStyle style,
                      float max_width) {
  // The height is measured on "Ag" and not on the text itself, so a line sits at the same level
  // whether or not it has tall or hanging letters.
  const float h = ui.text_size(style, "Ag").y;
  gui::TextRun run{style};
  // In a very narrow panel the caller's width can fall to zero or below; the run still gets at
  // least 1.
  run.max_width = std::fmax(max_width, 1.0f);
  p.text({x, y - h * 0.5f}, text, run);
}

// Draws row `i`, then handles its input. Since the input comes last, a click's effect on this row
// shows from the next frame, and `layer` is no longer read once apply_row_click has been given the
// vector.
void layer_row(gui::Ui& ui, std::vector<project::Calque>& layers, std::size_t i, std::optional<std::size_t>& selection,
               std::string_view dressing_id, bool& changed, LayerRequests& requests) {
  project::Calque& layer = layers[i];
  // The id follows the row's position, not the layer: after a move, the same id belongs to another
  // layer.
  const gui::Id id = ui.id("ui::habillage::calque").with(i);
  const gui::Rect r = ui.allocate({std::fmax(ui.available().x, 0.0f), kRowHeight}, id);
  if (!ui.rect_visible(r)) return;  // a row the scroll area hides only takes its room
  const gui::Response resp = ui.interact(r, id, gui::Sense::ClickAndDrag);
  const gui::Vec2 pointer = ui.input().pointer();
  const bool over = inside(r, pointer);
  const bool selected = selection && *selection == i;
  const LayerDrag* drag = ui.payload<LayerDrag>();
  // The dragged row does not light up as its own target. The drop below has no such test, so
  // drop_row can receive two equal indices.
  const bool drop_target = drag && drag->index != i && over;
  const float L = r.x0, R = r.x1, C = r.cy();

  gui::Painter p = ui.painter();
  const gui::Rounding round = gui::Rounding::all(8.0f);
  // Selection wins over hover for the fill. The outline takes the accent colour for a selected row
  // or a drop target, but only selection thickens it.
  p.rect_filled(r, selected ? el::kOrangeTintCard : resp.hovered ? el::kVeil5 : el::kInk, round);
  p.rect_stroke(r, gui::Stroke{selected ? 1.5f : 1.0f, selected || drop_target ? el::kAccent : el::kOutline}, round,
                true);
  // The visibility switch, bindable.
  const gui::Rect sw = switch_rect(r);
  // The switch and the "×" are drawn without widgets of their own: the whole row takes the click,
  // and row_click works out from the pointer's place what was pressed.
  p.rect_filled(sw, layer.visible ? el::kAccent : el::kOutline, round);
  p.circle_filled({L + (layer.visible ? 30.0f : 18.0f), C}, 5.5f, layer.visible ? el::kInk : el::kText);
  ui::apprentissage::mark(ui, sw, control_prefix(dressing_id, layer.id) + "/visible");
  // Kind mark, title and subtitle.
  if (std::holds_alternative<project::sorte::Texte>(layer.sorte))
    p.text_centred({L + 55.0f, C}, "T", {gui::Family::Semi, 16.0f, el::kHint});
  else
    p.text_centred({L + 55.0f, C}, ui.fonts().icon("image"), {gui::Family::Ui, 15.0f, el::kHint});
  // The text starts 70 from the left edge and stops 30 before the right one, clear of the "×"
  // centred at 16. A row 300 wide leaves 200.
  const float text_width = R - 30.0f - (L + 70.0f);
  text_left_middle(p, ui, L + 70.0f, C - 7.0f, layer_name(layer),
                   {gui::Family::Ui, 12.5f, layer.visible ? el::kText : el::kHint}, text_width);
  if (const std::optional<Subtitle> sub = layer_subtitle(layer))
    text_left_middle(p, ui, L + 70.0f, C + 9.0f, sub->text,
                     {gui::Family::Mono, 9.5f, sub->reacts ? el::kAccent : el::kHint}, text_width);
  if (resp.hovered)
    p.text_centred({R - 16.0f, C}, "\u00d7",
                   {gui::Family::Ui, 16.0f, inside(delete_rect(r), pointer) ? el::kRed : el::kHint});
  if (resp.hovered && !resp.dragging) ui.set_cursor_shape(gui::Cursor::OpenHand);

  if (resp.drag_started) ui.set_payload(LayerDrag{i});
  // row_press has the last word on whether this counts as a single press, a double one or none, so
  // a click alone does not yet change anything.
  if (resp.clicked || resp.double_clicked) {
    const el::RowPress press = el::row_press(ui, resp);
    if (press != el::RowPress::None)
      apply_row_click(layers, i, row_click(r, {pointer.x, pointer.y}, press == el::RowPress::DoubleClick), selection,
                      changed, requests);
  }
  if (over) {
    // take_dropped expects a response; this one is filled by hand from the row's rectangle and the
    // pointer test above.
    gui::Response target;
    target.rect = r;
    target.hovered = true;
    if (auto dropped = ui.take_dropped<LayerDrag>(target)) drop_row(dropped->index, i, requests);
  }
}

}  // namespace

gui::Id layer_pick_key() { return gui::Id::of("ui::habillage::ajout_image"); }

void add_layer_menu(gui::Ui& ui, std::vector<project::Calque>& layers, std::optional<std::size_t>& selection,
                    bool& changed, gui::Id pick_key) {
  ui.row(0.0f, false, [&] {
    // This only opens the picker; the image layer is made when layers_panel collects the file
    // under the same key. A text layer needs no file and is inserted at once.
    if (gui::button(ui, "+ " + std::string(i18n::tr("Image"))).clicked)
      ui::dialogues::pick_image(ui.memory(), pick_key);
    ui.hover_text(i18n::tr("Ajouter un calque image (PNG, JPG ou WebP)"));
    if (gui::button(ui, "+ " + std::string(i18n::tr("Texte"))).clicked)
      insert_on_top(layers, selection, new_text_layer(), changed);
    ui.hover_text(i18n::tr("Ajouter un calque texte"));
  });
}

void layers_panel(gui::Ui& ui, std::vector<project::Calque>& layers, std::optional<std::size_t>& selection,
                  std::string_view dressing_id, bool& changed, LayerRequests& requests,
                  const std::filesystem::path& project_folder) {
  // Collected before the rows are drawn, so the new layer already has its row in this frame.
  if (auto picked = ui::dialogues::take_picked_file(ui.memory(), layer_pick_key()))
    insert_on_top(layers, selection, new_image_layer(ui::fichiers::import_image(project_folder, *picked), *picked),
                  changed);
  el::section_title(ui, i18n::tr("Calques"));
  if (layers.empty()) el::hint(ui, i18n::tr("Aucun calque. Ajoutez une image ou un texte : ils se posent par-dessus le live."));
  ui.space(6.0f);
  ui.scope(
      [&] {
        for (std::size_t i = 0; i < layers.size(); ++i) {
          layer_row(ui, layers, i, selection, dressing_id, changed, requests);
          ui.space(2.0f);
        }
      },
      0.0f);
  ui.space(4.0f);
  // Placed after the loop, so an inserted text layer cannot shift the rows while they are drawn.
  // The warning below then counts the new layer at once.
  add_layer_menu(ui, layers, selection, changed, layer_pick_key());
  if (const std::optional<std::string> warning = budget_warning(layers.size())) el::hint_string(ui, *warning);
}

}  // namespace ui::habillage
