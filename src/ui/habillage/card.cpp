#include "ui/habillage/card.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/utf8.h"
#include "i18n/i18n.h"

namespace ui::habillage {

namespace {

std::span<const effects::ParamDef> image_defs() {
  const effects::EffectKind* k = effects::find_effect("image");
  return k ? k->params : std::span<const effects::ParamDef>{};
}

bool absolute(std::string_view p) {
  if (p.empty()) return false;
  if (p[0] == '/' || p[0] == '\\') return true;
  return p.size() >= 2 && p[1] == ':';  // "D:\x", "D:/x"
}

}  // namespace

std::string layer_name(const project::Calque& layer) {
  const auto* t = std::get_if<project::sorte::Texte>(&layer.sorte);
  if (!t || (layer.nom != kNewTextName && layer.nom != i18n::tr("Votre texte"))) return layer.nom;
  // The words of the text joined by single spaces, cut after ten characters.
  std::string out;
  std::size_t chars = 0;
  bool pending_space = false;
  for (std::size_t pos = 0; pos < t->texte.size() && chars < 10;) {
    const core::utf8::Decoded d = core::utf8::decode(t->texte, pos);
    const std::size_t len = std::max<std::size_t>(d.length, 1);
    if (core::is_unicode_space(d.code_point)) {
      pending_space = !out.empty();
    } else {
      if (pending_space) {
        out.push_back(' ');
        ++chars;
        pending_space = false;
        if (chars == 10) break;
      }
      if (d.valid)
        out.append(t->texte, pos, len);
      else
        core::utf8::append(out, U'\uFFFD');
      ++chars;
    }
    pos += len;
  }
  return out.empty() ? layer.nom : out;
}

std::uint8_t miniature_tint(std::optional<float> opacite) {
  float a = opacite && !std::isnan(*opacite) ? *opacite : 1.0f;
  a = std::clamp(a, 0.2f, 1.0f);
  const float v = std::clamp(a * 255.0f + 0.5f, 0.0f, 255.0f);
  return static_cast<std::uint8_t>(v);
}

std::string_view first_line(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (line.size() < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::vector<MiniItem> miniature(const project::Habillage& dressing, const gui::Rect& area,
                                const std::optional<std::string>& base, const ThumbnailAspect& aspect) {
  std::vector<MiniItem> items;
  const auto defs = image_defs();
  for (std::size_t i = dressing.calques.size(); i-- > 0;) {
    const project::Calque& c = dressing.calques[i];
    if (!c.visible) continue;
    if (const auto* img = std::get_if<project::sorte::Image>(&c.sorte)) {
      if (!img->effet.image || img->effet.image->empty()) continue;
      std::string path = *img->effet.image;
      if (base && !absolute(path)) path = (std::filesystem::path(*base) / path).generic_string();
      const std::optional<float> a = aspect ? aspect(path) : std::nullopt;
      if (!a) continue;  // still loading: left out of this frame
      MiniItem m;
      m.kind = MiniItem::Kind::Image;
      m.box = layer_box(area, img->effet.params, defs, *a);
      m.image = std::move(path);
      const auto op = img->effet.params.find("opacite");
      m.tint = miniature_tint(op == img->effet.params.end() ? std::nullopt : std::optional<float>(op->second));
      items.push_back(std::move(m));
    } else if (const auto* t = std::get_if<project::sorte::Texte>(&c.sorte)) {
      MiniItem m;
      m.kind = MiniItem::Kind::Text;
      m.box = layer_box(area, t->effet.params, defs, 3.0f);
      m.text = std::string(first_line(t->texte));
      m.text_size = std::clamp(1.2f * m.box.hh, 5.0f, 11.0f);
      m.colour = t->style.couleur;
      items.push_back(std::move(m));
    }
  }
  return items;
}

}  // namespace ui::habillage
