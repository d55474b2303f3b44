/*
 * Creates dressing layers, describes them and applies what the user does to their rows. A click
 * goes through row_click, which names the action, then apply_row_click, which does the harmless
 * part at once and leaves renaming and deletion in LayerRequests; drop_row adds moves there.
 * carry_out later applies those requests to the vector. Index 0 is the top layer throughout, and
 * the selection is an index that must be corrected whenever layers shift.
 */
#include "ui/habillage/layers.h"

#include <algorithm>

#include "core/utf8.h"
#include "effects/table.h"
#include "i18n/i18n.h"
#include "ui/habillage/card.h"

namespace ui::habillage {

namespace {

constexpr std::size_t kNewNameChars = 24;
constexpr float kSwitchGrow = 3.0f;

// Reactions are cleared so that a new layer starts with the plain subtitle, not the one about
// sound.
project::EffectDef layer_effect() {
  project::EffectDef e = effects::new_effect("image");
  e.react.clear();
  return e;
}

// The first `n` characters (code points) of a text.
std::string first_chars(std::string_view text, std::size_t n) {
  // `pos` counts bytes while `k` counts characters: one character of "éa" in UTF-8 keeps two
  // bytes. The minimum step of 1 makes the loop advance even if a decode reports no length.
  std::size_t pos = 0;
  for (std::size_t k = 0; k < n && pos < text.size(); ++k)
    pos += std::max<std::size_t>(core::utf8::decode(text, pos).length, 1);
  return std::string(text.substr(0, pos));
}

bool inside(const gui::Rect& r, gui::Point p) { return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1; }

}  // namespace

// Both separators are accepted whatever the platform. Only the last extension goes: "a/b.tar.gz"
// gives "b.tar", while ".png" stays whole because its dot comes first.
std::string file_stem(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  return std::string(name.substr(0, dot));
}

project::Calque new_text_layer() {
  project::Calque c;
  project::sorte::Texte t;
  t.texte = std::string(i18n::tr("Votre texte"));
  t.effet = layer_effect();
  // Read by layer_box, these give a text 12% of the frame's smaller side high, centred 12% above
  // the bottom.
  t.effet.params["taille"] = 0.12f;
  t.effet.params["y"] = 0.12f;
  // The name must be taken before `t` is moved into the layer below.
  c.nom = first_chars(first_line(t.texte), kNewNameChars);
  c.visible = true;
  c.sorte = std::move(t);
  return c;
}

project::Calque new_image_layer(const std::string& stored_path, std::string_view picked_path) {
  project::Calque c;
  project::sorte::Image i;
  i.effet = layer_effect();
  i.effet.image = stored_path;
  // Named after the file the user picked, since the stored path is a separate value.
  c.nom = file_stem(picked_path);
  c.visible = true;
  c.sorte = std::move(i);
  return c;
}

void insert_on_top(std::vector<project::Calque>& layers, std::optional<std::size_t>& selection, project::Calque layer,
                   bool& changed) {
  layers.insert(layers.begin(), std::move(layer));
  // The insertion shifts the other layers down by one, so an older index would point to the wrong
  // layer.
  selection = 0;
  changed = true;
}

gui::Rect switch_rect(const gui::Rect& row) {
  const float c = row.cy();
  return {row.x0 + 10.0f, c - 8.0f, row.x0 + 38.0f, c + 8.0f};
}

gui::Rect delete_rect(const gui::Rect& row) {
  const float c = row.cy();
  return {row.x1 - 25.0f, c - 9.0f, row.x1 - 7.0f, c + 9.0f};
}

RowClick row_click(const gui::Rect& row, gui::Point p, bool double_click) {
  // Tested first, so a double click renames even over the switch or the delete glyph.
  if (double_click) return RowClick::Rename;
  gui::Rect s = switch_rect(row);
  // The clickable area is 3 larger on each side than the drawn switch: for row.x0 = 0 it runs from
  // 7 to 41 instead of 10 to 38.
  s = {s.x0 - kSwitchGrow, s.y0 - kSwitchGrow, s.x1 + kSwitchGrow, s.y1 + kSwitchGrow};
  if (inside(s, p)) return RowClick::Visibility;
  if (inside(delete_rect(row), p)) return RowClick::Delete;
  return RowClick::Select;
}

void apply_row_click(std::vector<project::Calque>& layers, std::size_t i, RowClick click,
                     std::optional<std::size_t>& selection, bool& changed, LayerRequests& requests) {
  // Deletion and renaming only leave an index here, so the vector keeps its size until carry_out.
  if (i >= layers.size()) return;
  switch (click) {
    case RowClick::Rename: requests.rename = i; break;
    case RowClick::Visibility:
      layers[i].visible = !layers[i].visible;
      changed = true;
      break;
    case RowClick::Delete: requests.remove = i; break;
    case RowClick::Select: selection = i; break;
  }
}

void drop_row(std::size_t from, std::size_t to, LayerRequests& requests) {
  if (from != to) requests.move = std::make_pair(from, to);
}

std::optional<Subtitle> layer_subtitle(const project::Calque& layer) {
  const project::EffectDef* e = nullptr;
  const char* plain = nullptr;
  const char* reacting = nullptr;
  if (const auto* t = std::get_if<project::sorte::Texte>(&layer.sorte)) {
    e = &t->effet;
    plain = "texte";
    reacting = "texte · réagit au son ({n})";
  } else if (const auto* i = std::get_if<project::sorte::Image>(&layer.sorte)) {
    e = &i->effet;
    plain = "image";
    reacting = "image · réagit au son ({n})";
  } else {
    return std::nullopt;
  }
  // The number of reactions picks the wording and the flag: none gives "texte" and false, two give
  // the sound wording with 2 and true.
  const std::size_t n = e->react.size();
  if (n == 0) return Subtitle{std::string(i18n::tr(plain)), false};
  return Subtitle{i18n::tr_args(reacting, {{"n", n}}), true};
}

std::optional<std::string> budget_warning(std::size_t layers) {
  // Exactly kLayerBudget layers give no warning.
  if (layers <= kLayerBudget) return std::nullopt;
  return i18n::tr_args("Au-delà de {n} calques affichés, les plus bas sont ignorés.", {{"n", kLayerBudget}});
}

bool carry_out(const LayerRequests& r, const std::string& dressing_id, std::vector<project::Calque>& layers,
               std::optional<std::size_t>& selection, std::optional<RenameLayer>& prompt) {
  bool changed = false;
  if (r.move && r.move->first < layers.size() && r.move->first != r.move->second) {
    project::Calque moved = std::move(layers[r.move->first]);
    layers.erase(layers.begin() + static_cast<std::ptrdiff_t>(r.move->first));
    // The target counts positions after the removal, so it is the final index: moving 0 to 2 in A
    // B C D gives B C A D. A target past the end becomes the last place.
    const std::size_t to = std::min(r.move->second, layers.size());
    layers.insert(layers.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    selection = to;
    changed = true;
  }
  if (r.remove && *r.remove < layers.size()) {
    layers.erase(layers.begin() + static_cast<std::ptrdiff_t>(*r.remove));
    // The old index could now name another layer or none, so nothing stays selected.
    selection.reset();
    changed = true;
  }
  // Checked against the list as the steps above left it; the prompt gets the current name to start
  // from.
  if (r.rename && *r.rename < layers.size()) prompt = RenameLayer{dressing_id, *r.rename, layers[*r.rename].nom};
  return changed;
}

void clamp_selection(std::optional<std::size_t>& selection, std::size_t layers) {
  // An index past the end is dropped, not lowered: selection 3 with 3 layers becomes none.
  if (selection && *selection >= layers) selection.reset();
}

}  // namespace ui::habillage
