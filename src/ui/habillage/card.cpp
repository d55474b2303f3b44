#include "ui/habillage/card.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/utf8.h"
#include "gui/kept_paint.h"
#include "gui/painter.h"
#include "i18n/i18n.h"
#include "ui/elements/look.h"
#include "ui/elements/vignettes.h"

namespace ui::habillage {

namespace {

std::span<const effects::ParamDef> image_defs() {
  static const std::span<const effects::ParamDef> defs = [] {
    const effects::EffectKind* k = effects::find_effect("image");
    return k ? k->params : std::span<const effects::ParamDef>{};
  }();
  return defs;
}
const Placement& image_defaults() {
  static const Placement p = placement_defaults(image_defs());
  return p;
}

// What a card painted last, copied as it stands while nothing it was
// painted from has changed. Painting a card anew is most of what it costs
// (its rounded shapes, eight pictures and two texts, every frame), copying
// what it painted a small part.
struct CardPaint {
  // What the paint was made from (besides the paint list's own state, which
  // the kept paint compares): the card's rectangle, the fonts' build, the
  // state, the badge, "vide" and the name as shown, and the miniature's
  // items with their textures.
  gui::Rect r;
  int font_builds = -1;
  bool selected = false, empty = false;
  std::optional<std::uint32_t> badge;
  std::string_view vide;
  std::vector<MiniItem> items;
  std::vector<gui::TextureRef> textures;
  gui::KeptPaint kept;
};

// What a card found and measured last, kept under its key from frame to
// frame: the previews in the order it asked for them, by the paths the
// layers store and the folder they were joined to (a path asked again in
// its place takes its texture from here rather than from being joined to
// the folder and looked up in ui::image_vignette, which hashes the whole
// path, for each layer of each card every frame; a vignette's texture is
// kept for the run, so the one seen stays right), the miniature's items as
// last read from the layers, its name as cut to the width, and what it
// painted.
struct CardSeen {
  std::optional<std::string> base;
  std::vector<std::string> stored;
  std::vector<gui::TextureRef> textures;
  // The items, read from the layers at `revision` into `area`. Once a read
  // finds the same revision and area as the one before it and every picture
  // ready (`settled`), the layers are not read again until one of them
  // changes: reading them is a good part of what a card costs when its paint
  // is copied. Two reads, not one, because a writer may change the layers
  // through a reference it took (and so a revision) before the first read.
  std::vector<MiniItem> items;
  std::uint64_t revision = 0;
  gui::Rect area{};
  bool settled = false;
  // The name as last cut to the card's width, and its line's height.
  std::string name, shown;
  float width = -1.0f, height = 0.0f;
  CardPaint paint;
};

bool same_item(const MiniItem& a, const MiniItem& b) {
  return a.kind == b.kind && a.box.cx == b.box.cx && a.box.cy == b.box.cy && a.box.hw == b.box.hw &&
         a.box.hh == b.box.hh && a.tint == b.tint && a.text == b.text && a.text_size == b.text_size &&
         a.colour == b.colour;
}

bool same_rect(const gui::Rect& a, const gui::Rect& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// Whether `paint` was made from what the card is to paint now and can be
// copied into the list; its items and textures are compared only when `read`
// (read from the layers this frame: otherwise they are those the paint was
// made from or checked against).
bool paint_holds(const CardPaint& paint, const ImDrawList& list, const gui::Rect& r, int font_builds, bool selected,
                 std::optional<std::uint32_t> badge, bool empty, std::string_view vide, bool read,
                 const std::vector<MiniItem>& items, const std::vector<gui::TextureRef>& textures) {
  if (!paint.kept.kept() || !same_rect(paint.r, r) || paint.font_builds != font_builds || paint.selected != selected ||
      paint.badge != badge || paint.empty != empty || (empty && paint.vide != vide))
    return false;
  if (!read) return paint.kept.fits(list);
  if (items.size() != paint.items.size() || textures.size() != paint.textures.size()) return false;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!same_item(items[i], paint.items[i])) return false;
  if (textures != paint.textures) return false;
  return paint.kept.fits(list);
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
  float a = opacite && std::isfinite(*opacite) ? *opacite : 1.0f;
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
  miniature_into(items, dressing, area, base, aspect);
  return items;
}

namespace {

// The path a picture is asked by: a relative one joined to `base`.
std::string joined_path(const std::optional<std::string>& base, const std::string& stored) {
  if (!base || absolute(stored)) return stored;
  return (std::filesystem::path(*base) / stored).generic_string();
}

// The miniature's items, the aspect of each picture asked of `aspect` by the
// path the layer stores (a callable, not wrapped: the cards ask it for every
// layer of every card each frame), which sets `asked` to the path it looked
// up when `asked` is given (the items' image paths; left empty without).
template <class Aspect>
void fill_miniature(std::vector<MiniItem>& items, const project::Habillage& dressing, const gui::Rect& area,
                    const Aspect& aspect, std::string* asked) {
  const Placement& defaults = image_defaults();
  std::size_t n = 0;
  // The next entry, reused when the vector already holds one.
  auto next = [&]() -> MiniItem& {
    if (n == items.size()) items.emplace_back();
    return items[n++];
  };
  for (std::size_t i = dressing.calques.size(); i-- > 0;) {
    const project::Calque& c = dressing.calques[i];
    if (!c.visible) continue;
    if (const auto* img = std::get_if<project::sorte::Image>(&c.sorte)) {
      if (!img->effet.image || img->effet.image->empty()) continue;
      const std::optional<float> a = aspect(*img->effet.image);
      if (!a) continue;  // still loading: left out of this frame
      MiniItem& m = next();
      m.kind = MiniItem::Kind::Image;
      std::optional<float> opacite;
      m.box = layer_box(area, placement_of(img->effet.params, defaults, &opacite), *a);
      if (asked)
        m.image.assign(*asked);
      else
        m.image.clear();
      m.text.clear();
      m.tint = miniature_tint(opacite);
    } else if (const auto* t = std::get_if<project::sorte::Texte>(&c.sorte)) {
      MiniItem& m = next();
      m.kind = MiniItem::Kind::Text;
      m.box = layer_box(area, t->effet.params, defaults, 3.0f);
      m.image.clear();
      m.text.assign(first_line(t->texte));
      m.text_size = std::isfinite(m.box.hh) ? std::clamp(1.2f * m.box.hh, 5.0f, 11.0f) : 5.0f;
      m.colour = t->style.couleur;
    }
  }
  items.resize(n);
}

}  // namespace

void miniature_into(std::vector<MiniItem>& items, const project::Habillage& dressing, const gui::Rect& area,
                    const std::optional<std::string>& base, const ThumbnailAspect& aspect) {
  std::string asked;
  fill_miniature(
      items, dressing, area,
      [&](const std::string& stored) {
        asked = joined_path(base, stored);
        return aspect ? aspect(asked) : std::optional<float>();
      },
      &asked);
}

namespace {

// The card under `id` (its key's, hashed once by the caller).
gui::Response dressing_card(gui::Ui& ui, const gui::Rect& r, gui::Id id, const project::Habillage& dressing,
                            const std::optional<std::string>& base, std::optional<std::uint32_t> badge,
                            bool selected) {
  namespace el = ui::elements;
  constexpr float kBand = 26.0f;
  const gui::Response resp = ui.interact(r, id, gui::Sense::ClickAndDrag);
  if (!ui.rect_visible(r)) return resp;
  gui::Painter p = ui.painter();
  const gui::Rect area{r.x0, r.y0, r.x1, std::fmax(r.y1 - kBand, r.y0)};

  // Found without making a fallback (a CardSeen made and dropped for each
  // card every frame).
  CardSeen* found = ui.memory().get<CardSeen>(id);
  CardSeen& seen = found ? *found : ui.memory().get_or_insert_temp(id, CardSeen{});
  if (seen.base != base) {
    // Another folder: every picture is looked up again.
    seen.base = base;
    seen.stored.clear();
    seen.textures.clear();
    seen.settled = false;
  }
  // The items and the textures of their ready thumbnails in the order asked
  // (the order of the image items), read again unless settled.
  const std::uint64_t revision = dressing.calques.revision();
  const bool read = !seen.settled || seen.revision != revision || !same_rect(seen.area, area);
  if (read) {
    std::size_t asked = 0;
    bool missing = false;
    const auto aspect = [&](const std::string& stored) -> std::optional<float> {
      const std::size_t k = asked++;
      gui::TextureRef tex;
      if (k < seen.stored.size() && seen.stored[k] == stored) {
        tex = seen.textures[k];
      } else {
        const std::optional<gui::TextureRef> vignette =
            image_vignette(ui.memory(), ui.textures(), joined_path(base, stored));
        if (!vignette || !*vignette) {
          --asked;  // not ready: the next picture asked takes this place
          missing = true;
          return std::nullopt;
        }
        tex = *vignette;
        if (k >= seen.stored.size()) {
          seen.stored.resize(k + 1);
          seen.textures.resize(k + 1);
        }
        seen.stored[k] = stored;
        seen.textures[k] = tex;
      }
      return static_cast<float>(tex.width) / static_cast<float>(std::max<std::uint32_t>(tex.height, 1));
    };
    fill_miniature(seen.items, dressing, area, aspect, nullptr);
    // Pictures no longer asked (fewer layers shown) are forgotten.
    seen.stored.resize(asked);
    seen.textures.resize(asked);
    seen.settled = !missing && seen.revision == revision && same_rect(seen.area, area);
    seen.revision = revision;
    seen.area = area;
  }
  const std::vector<MiniItem>& items = seen.items;
  const std::vector<gui::TextureRef>& textures = seen.textures;
  gui::TextRun name{gui::TextStyle{gui::Family::Ui, 12.5f, el::kText}};
  name.max_width = std::fmax(r.width() - 18.0f, 1.0f);
  // Cut again only when the name or the width changed (measuring a text is
  // a good part of what a card costs).
  if (seen.width != name.max_width || seen.name != dressing.name) {
    seen.name = dressing.name;
    seen.width = name.max_width;
    seen.shown = gui::fit_text(ui, name, dressing.name);
    seen.height =
        ui.text_size(name.style, seen.shown.empty() ? std::string_view("M") : std::string_view(seen.shown)).y;
    seen.paint.kept.forget();
  }
  // The card as painted last when it was made from the same things (never
  // while the frame's shapes are recorded: they are the painter's).
  ImDrawList* list = p.list();
  const bool keep = gui::KeptPaint::allowed(ui, list);
  const bool empty = dressing.calques.empty();
  const std::string_view vide = empty ? i18n::tr("vide") : std::string_view();
  const int font_builds = ui.fonts().builds();
  if (keep && paint_holds(seen.paint, *list, r, font_builds, selected, badge, empty, vide, read, items, textures)) {
    seen.paint.kept.replay(*list);
    return resp;
  }
  CardPaint& paint = seen.paint;
  if (keep) paint.kept.begin(*list);
  p.rect_filled(r, gui::Colour(0, 0, 0), gui::Rounding::top(6.0f));
  if (selected) p.rect_filled(r, el::kOrangeTintCard, gui::Rounding::top(6.0f));
  std::size_t next_texture = 0;
  for (const MiniItem& m : items) {
    const gui::Rect box{m.box.cx - m.box.hw, m.box.cy - m.box.hh, m.box.cx + m.box.hw, m.box.cy + m.box.hh};
    if (m.kind == MiniItem::Kind::Image) {
      if (next_texture >= textures.size()) continue;
      const gui::TextureRef& tex = textures[next_texture++];
      p.image(tex, box, {0.0f, 0.0f}, {1.0f, 1.0f}, gui::Colour(m.tint, m.tint, m.tint, m.tint));
    } else {
      p.text_centred({m.box.cx, m.box.cy}, m.text,
                     gui::TextStyle{gui::Family::Ui, m.text_size, gui::Colour(m.colour[0], m.colour[1], m.colour[2])});
    }
  }
  if (empty) p.text_centred({area.cx(), area.cy()}, vide, gui::TextStyle{gui::Family::Ui, 10.0f, el::kHint});
  if (badge) {
    const gui::Rect b{r.x0 + 6.0f, r.y0 + 6.0f, r.x0 + 28.0f, r.y0 + 22.0f};
    p.rect_filled(b, selected ? el::kAccent : el::kShade190, gui::Rounding::all(4.0f));
    p.text_centred({b.cx(), b.cy()}, std::to_string(*badge),
                   gui::TextStyle{gui::Family::Ui, 10.0f, selected ? el::kInk : el::kHint});
  }
  p.line({r.x0, area.y1}, {r.x1, area.y1}, gui::Stroke{1.0f, gui::Colour(38, 38, 42)});
  // Already cut to the width: drawn as it is.
  name.max_width = 0.0f;
  p.text({r.x0 + 9.0f, r.y1 - 13.0f - seen.height * 0.5f}, seen.shown, name);
  if (keep) {
    paint.r = r;
    paint.font_builds = font_builds;
    paint.selected = selected;
    paint.badge = badge;
    paint.empty = empty;
    paint.vide = vide;
    paint.items = items;
    paint.textures = textures;
    paint.kept.end(*list);
  } else {
    paint.kept.forget();
  }
  return resp;
}

}  // namespace

gui::Response card(gui::Ui& ui, std::string_view key, const project::Habillage& dressing,
                   const std::optional<std::string>& base, std::optional<std::uint32_t> badge, bool selected) {
  const gui::Id id = gui::Id::of("carte_habillage", key);
  const gui::Rect r = ui.allocate({160.0f, 90.0f}, id);
  return dressing_card(ui, r, id, dressing, base, badge, selected);
}

gui::Response card_at(gui::Ui& ui, const gui::Rect& r, std::string_view key, const project::Habillage& dressing,
                      const std::optional<std::string>& base, std::optional<std::uint32_t> badge, bool selected) {
  return dressing_card(ui, r, gui::Id::of("carte_habillage", key), dressing, base, badge, selected);
}

}  // namespace ui::habillage
