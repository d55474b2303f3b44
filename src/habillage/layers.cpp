/*
 * Turns one dressing into a draw list and composes the live strings its text layers show. A first
 * pass from the top finds how deep the budget reaches; a second runs back up from there, so that
 * items come out lowest first. Each text layer has its fields filled in, then a key made from the
 * result and the style, then a request to the text service.
 */
#include "habillage/layers.h"

#include <cmath>
#include <filesystem>

#include "core/num.h"

namespace habillage {

namespace {

// Drawable: visible, and an image layer that names a file or a text layer.
bool drawable(const project::Calque& c) {
  if (!c.visible) return false;
  if (const auto* img = std::get_if<project::sorte::Image>(&c.sorte)) return img->effet.image && !img->effet.image->empty();
  return std::holds_alternative<project::sorte::Texte>(c.sorte);
}

// Copies the pieces between matches into scratch, then swaps buffers, so inserted text is not
// searched again within the same call. `what` must not be empty, or the search would not advance.
void replace_all(std::string& s, std::string_view what, std::string_view with, std::string& scratch) {
  std::size_t at = s.find(what);
  if (at == std::string::npos) return;
  scratch.clear();
  std::size_t from = 0;
  while (at != std::string::npos) {
    scratch.append(s, from, at - from);
    scratch.append(with);
    from = at + what.size();
    at = s.find(what, from);
  }
  scratch.append(s, from, std::string::npos);
  s.swap(scratch);
}

}  // namespace

std::string bpm_text(std::optional<float> tempo, bool reliable) {
  if (!tempo || !reliable || !std::isfinite(*tempo)) return {};
  // Without sign: a negative tempo reads 0; saturated at the largest u32.
  return std::to_string(core::sat_cast<std::uint32_t>(std::round(static_cast<double>(*tempo))));
}

std::string title_text(std::string_view music_file) {
  if (music_file.empty()) return {};
  // Only the last extension goes: "live.set.mp3" gives "live.set".
  return std::filesystem::path(music_file).stem().string();
}

void fill_fields(std::string& out, std::string_view text, const LiveFields& fields) {
  out.assign(text);
  if (text.find('{') == std::string_view::npos) return;
  thread_local std::string scratch;
  // Order matters: a title that itself contains "{bpm}" is filled by the later step, while a
  // "{heure}" inside a title stays as it is.
  replace_all(out, "{heure}", fields.heure, scratch);
  replace_all(out, "{date}", fields.date, scratch);
  replace_all(out, "{titre}", fields.titre, scratch);
  replace_all(out, "{bpm}", fields.bpm, scratch);
  replace_all(out, "{scene}", fields.scene, scratch);
}

std::size_t layer_images(const project::Habillage& dressing, std::string_view prefix, std::uint32_t base,
                         std::uint32_t budget, const LiveFields& fields, texte::Texts& texts, const Holds& holds,
                         std::vector<LayerImage>& out) {
  const auto& layers = dressing.calques;
  // The lowest layer kept: the budget-th drawable one from the top, or the
  // lowest drawable one when there are fewer.
  std::size_t end = 0;  // one past the lowest kept layer
  std::uint32_t kept = 0;
  // Index 0 is the top. With layers drawable, hidden, drawable, drawable and a budget of 2, end
  // becomes 3 and the items are layer 2, then layer 0.
  for (std::size_t i = 0; i < layers.size() && kept < budget; ++i)
    if (drawable(layers[i])) {
      ++kept;
      end = i + 1;
    }
  if (kept == 0) return 0;

  thread_local std::string filled;
  const std::size_t before = out.size();
  for (std::size_t i = end; i-- > 0;) {
    const project::Calque& c = layers[i];
    if (!drawable(c)) continue;
    LayerImage item;
    item.slot_name.reserve(prefix.size() + dressing.id.size() + 1 + c.id.size());
    item.slot_name.append(prefix).append(dressing.id).append("/").append(c.id);
    if (const auto* img = std::get_if<project::sorte::Image>(&c.sorte)) {
      // Points into the dressing, which must stay alive and unchanged while the items are used.
      item.effect = &img->effet;
      item.key = *img->effet.image;
    } else {
      const auto& t = std::get<project::sorte::Texte>(c.sorte);
      item.effect = &t.effet;
      fill_fields(filled, t.texte, fields);
      texte::image_key_into(item.key, filled, t.style);
      // An empty `holds` counts as nothing held.
      const bool held = holds ? holds(item.key) : false;
      // The slot follows the layer's index, not its rank among the items, so hiding another layer
      // does not shift it.
      texts.request(base + static_cast<std::uint32_t>(i), item.key, filled, t.style, held);
    }
    out.push_back(std::move(item));
  }
  return out.size() - before;
}

std::vector<LayerImage> layer_images(const project::Habillage& dressing, std::string_view prefix, std::uint32_t base,
                                     std::uint32_t budget, const LiveFields& fields, texte::Texts& texts,
                                     const Holds& holds) {
  std::vector<LayerImage> out;
  layer_images(dressing, prefix, base, budget, fields, texts, holds, out);
  return out;
}

}  // namespace habillage
