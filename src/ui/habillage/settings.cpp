/*
 * Works out the values the layer settings column needs, without drawing anything. The keys join a
 * dressing and a layer id, so each layer has its own entries. Font data is copied out of the text
 * service first, then turned into headed sources for the list.
 */
#include "ui/habillage/settings.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "i18n/i18n.h"

namespace ui::habillage {

namespace {
// The extra 1 is the slash: "hab/", "d1" and "l2" give "hab/d1/l2".
std::string joined(std::string_view a, std::string_view b, std::string_view c) {
  std::string s;
  s.reserve(a.size() + b.size() + c.size() + 1);
  s.append(a).append(b).append("/").append(c);
  return s;
}
}  // namespace

std::string control_prefix(std::string_view d, std::string_view l) { return joined("hab/", d, l); }
std::string reaction_key(std::string_view d, std::string_view l) { return joined("edit/", d, l); }
std::string image_pick_key(std::string_view d, std::string_view l) { return joined("image/", d, l); }

// A 1600 x 400 picture in a 200-wide column has aspect 4 and is drawn 200 x 50; a square one stops
// at 72 x 72. A picture height of 0 counts as 1, to avoid dividing by zero.
Preview image_preview(float available, std::optional<std::pair<std::uint32_t, std::uint32_t>> picture) {
  Preview p;
  if (!picture) return p;
  p.aspect = static_cast<float>(picture->first) / static_cast<float>(std::max<std::uint32_t>(picture->second, 1));
  const float w = std::isfinite(available) ? std::fmax(available, 0.0f) : 0.0f;
  p.height = std::fmin(w / std::fmax(p.aspect, 0.01f), 72.0f);
  p.width = p.aspect * p.height;
  return p;
}

// Layer 2 reads slot 102.
float text_aspect(const texte::Texts& texts, std::size_t index) {
  const auto r = texts.ratio(kWorkshopSlotBase + static_cast<std::uint32_t>(index));
  return r ? *r : kUnrenderedTextAspect;
}

std::vector<FontSource> font_sources(const texte::FontLists& lists, const std::vector<std::string>& added) {
  std::vector<FontSource> out;
  auto add = [&](std::string_view heading, const std::vector<std::string>& families) {
    if (!families.empty()) out.push_back({std::string(i18n::tr(heading)), families});
  };
  add("Fournies avec l'appli", lists.provided);
  add("Ajoutées au projet", added);
  add("Installées sur l'ordinateur", lists.all);
  return out;
}

// The locks are taken one after the other, never together, so the two copies may date from
// slightly different moments.
FamilyLists family_lists(const texte::Texts& texts) {
  FamilyLists f;
  const auto& shared = texts.shared();
  {
    std::lock_guard l(shared->families_lock);
    f.lists = shared->families;
  }
  std::lock_guard l(shared->added_lock);
  f.added = shared->added;
  return f;
}

std::string font_face(const project::Style& style) {
  return style.police.empty() ? std::string(i18n::tr("Par défaut")) : style.police;
}

std::optional<std::string> missing_font_warning(const texte::Texts& texts, const project::Style& style) {
  if (texts.has_font(style.police)) return std::nullopt;
  return i18n::tr_args("Police absente de cet ordinateur : {nom}. Le texte s'affiche dans la police par défaut.",
                       {{"nom", style.police}});
}

TextRows text_rows(const project::Style& s) {
  TextRows r;
  r.outline_colour = s.contour > 0.0f;
  // Blur alone is enough to show the shadow's colour, even at offset 0.
  r.shadow_colour = s.ombre > 0.0f || s.ombre_flou > 0.0f;
  r.band_rows = s.bandeau;
  return r;
}

}  // namespace ui::habillage
