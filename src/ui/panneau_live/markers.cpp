#include "ui/panneau_live/markers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "audio/transport.h"
#include "gui/kept_paint.h"
#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "ui/bibliotheque/strip.h"
#include "ui/elements/card_drag.h"
#include "ui/elements/lists.h"
#include "ui/elements/look.h"
#include "ui/panneau_live/transport.h"
#include "ui/styles/cards.h"

namespace ui::panneau_live {

namespace {

namespace el = ui::elements;

constexpr float kSameLoop = 0.01f;  // the loop is this part's
constexpr gui::Colour kSceneFill{40, 34, 30};
constexpr gui::Colour kStyleFill{30, 32, 40};
constexpr gui::Colour kVeil{0, 0, 0, 110};
constexpr gui::Rounding kRound = gui::Rounding::all(4.0f);

// Which part a row's menu is for; shared by both rows (one menu at a time).
struct MenuState {
  float start = 0.0f;
  wave::Side kind = wave::Side::Scene;
};

gui::Id menu_state_id() { return gui::Id::of("panneau_live", "menu_repere"); }
gui::Id row_id(wave::Side kind) { return gui::Id::of("panneau_live", "rangee_repere", static_cast<int>(kind)); }
gui::Id menu_id(wave::Side kind) { return row_id(kind).with("menu"); }
gui::Id reopen_id(wave::Side kind) { return row_id(kind).with("rouvrir"); }

gui::Rect row_rect(const TimelineFrame& f, const Timeline& tl, wave::Side kind) {
  const float y = tl.strip.y0;
  return kind == wave::Side::Scene ? gui::Rect{f.W.x0, y + 6.0f, f.W.x1, y + 36.0f}
                                   : gui::Rect{f.W.x0, y + 92.0f, f.W.x1, y + 118.0f};
}

// The ascending finite breaks: the list itself when it already is one.
std::span<const float> ascending(std::span<const float> breaks, std::vector<float>& copy) {
  bool fine = true;
  for (std::size_t i = 0; i < breaks.size() && fine; ++i)
    fine = std::isfinite(breaks[i]) && (i == 0 || breaks[i - 1] <= breaks[i]);
  if (fine) return breaks;
  copy.clear();
  for (float b : breaks)
    if (std::isfinite(b)) copy.push_back(b);
  std::sort(copy.begin(), copy.end());
  return copy;
}

// Whether a break lies strictly within 0.3 s of t in the ascending list:
// `from` is the first break past t - 0.3 s of the last time asked, walked on
// for a later time (triggers come in time order: the breaks are gone
// through once), bisected again for an earlier one.
bool on_a_break(std::span<const float> sorted, float t, float& last, std::size_t& from) {
  const float low = t - kOnBreak;
  if (t >= last) {
    while (from < sorted.size() && sorted[from] <= low) ++from;
  } else {
    from = static_cast<std::size_t>(std::upper_bound(sorted.begin(), sorted.end(), low) - sorted.begin());
  }
  last = t;
  return from < sorted.size() && sorted[from] < t + kOnBreak;
}

const std::optional<std::string>& value_of(const project::Declencheur& d, wave::Side kind) {
  return kind == wave::Side::Scene ? d.scene : d.style;
}

// fn(time, id) for each trigger of marker_list, the id where the trigger holds it.
template <class Fn>
void each_marker(std::span<const project::Declencheur> triggers, std::span<const float> breaks, wave::Side kind,
                 Fn&& fn) {
  std::vector<float> copy;
  const std::span<const float> sorted = ascending(breaks, copy);
  float last = -std::numeric_limits<float>::infinity();
  std::size_t from = 0;
  for (const project::Declencheur& d : triggers) {
    const std::optional<std::string>& v = value_of(d, kind);
    if (!v || !std::isfinite(d.t) || !on_a_break(sorted, d.t, last, from)) continue;
    fn(d.t, *v);
  }
}

// A marker of a frame's row: the id is the trigger's own (no copy).
struct Spot {
  float time = 0.0f;
  const std::string* id = nullptr;
};

// The value of the trigger of the part starting at s (the first within 0.3 s).
std::optional<std::string> current_value(const wave::Wave& w, float s, wave::Side kind) {
  for (const project::Declencheur& d : w.markers.declencheurs)
    if (std::fabs(d.t - s) < kOnBreak) return value_of(d, kind);
  return std::nullopt;
}

const project::PlaylistDef* playlist(const project::Project& p) { return project::active_playlist(p); }

bool listed(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

float song_end(const Timeline& tl) { return static_cast<float>(tl.analysis.frames.size()) * wave::FRAME_SECONDS; }

// What a block shows for one id, looked up once a frame per id (a song
// holds hundreds of triggers over a few scenes and styles). Whether it is in
// the playlist is known at once (the veil); its name, picture and icons only
// once a block is wide enough to show any of them (the whole of a long song
// packs hundreds of blocks a few points wide).
struct Face {
  bool in_list = true;
  bool looked_up = false;
  std::string_view name;
  std::optional<gui::TextureRef> picture;  // scene row
  std::vector<styles::EffectIcon> icons;   // style row, at most three
};

void look_up(gui::Ui& ui, const Timeline& tl, wave::Side kind, const std::string& id, Face& face) {
  face.looked_up = true;
  if (kind == wave::Side::Scene) {
    if (const project::SceneDef* s = project::find_scene(tl.project.scenes, id)) {
      face.name = s->name;
      face.picture = marker_thumbnail(tl.state, tl.project, id);
    }
  } else if (id.empty()) {
    face.name = i18n::tr("Aucun style");
  } else if (const project::StyleDef* s = project::find_style(tl.project.styles, id)) {
    face.name = s->name;
    face.icons = styles::effect_icons(ui, tl.state, s->effects).icons;
    if (face.icons.size() > 3) face.icons.resize(3);
  }
}

// A row's faces by id, looked up once a block over a few ids: each with its
// id's hash (FNV-1a of the bytes), compared before the id itself, and
// known by its place (the order the blocks first name them).
class Faces {
public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t find(std::string_view id, std::uint64_t h) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].hash == h && entries_[i].id == id) return i;
    return npos;
  }
  std::size_t add(std::string_view id, std::uint64_t h, Face face) {
    entries_.push_back({h, id, std::move(face)});
    return entries_.size() - 1;
  }
  Face& operator[](std::size_t i) { return entries_[i].face; }
  const Face& operator[](std::size_t i) const { return entries_[i].face; }
  std::size_t size() const { return entries_.size(); }
  void clear() { entries_.clear(); }
  static std::uint64_t hash(std::string_view id) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : id) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
  }

private:
  struct Entry {
    std::uint64_t hash;
    std::string_view id;
    Face face;
  };
  std::vector<Entry> entries_;
};

// A block of a row as laid out in a frame: its edges and its face's place.
struct Laid {
  float l, r;
  std::uint32_t face;
  bool operator==(const Laid&) const = default;
};

// A face as a row's kept paint showed it (its name copied).
struct ShownFace {
  bool in_list = true, looked_up = false;
  std::string name;
  std::optional<gui::TextureRef> picture;
  std::vector<styles::EffectIcon> icons;
  bool operator==(const Face& f) const {
    return in_list == f.in_list && looked_up == f.looked_up && name == f.name && picture == f.picture &&
           icons == f.icons;
  }
};

// A row's paint kept from frame to frame, and what it was painted from: the
// row and strip, the fonts' build, the "outside this playlist" text, the
// blocks and their faces (the view's zoom and scroll, the triggers and
// breaks all come down to the blocks' edges). A long song's row is over a
// thousand rounded fills and outlines: painting them is most of its cost,
// copying them a small part. Besides, the frame's scratch lists.
struct RowPaint {
  gui::Rect row;
  float strip_top = 0.0f;
  int font_builds = -1;
  std::string away;
  std::vector<Laid> blocks;
  std::vector<ShownFace> faces;
  gui::KeptPaint kept;
  std::vector<Spot> spots;
  std::vector<Laid> laid;
  Faces now;
};

// The texts every block of a row shares.
struct RowLook {
  gui::TextStyle name{gui::Family::Ui, 12.0f, el::kText};
  gui::TextStyle away{gui::Family::Ui, 11.0f, el::kHint};
  std::string away_text;
  float name_height = 0.0f, away_height = 0.0f;
};

// The contents of one block of a row from l to r (screen points), cut 1
// inside it; what starts past that edge would not show, so it is not drawn,
// and the picture is cropped rather than clipped (a song dense with
// triggers has many thin blocks). Nothing shows in a block 4 points wide or
// less.
bool shows_contents(float l, float r) { return l + 3.0f < r - 1.0f; }

void block_contents(gui::Painter& p, const Timeline& tl, wave::Side kind, const gui::Rect& row, float l, float r,
              const Face& face, const RowLook& look) {
  const bool scene = kind == wave::Side::Scene;
  const float edge = r - 1.0f;
  bool clipping = false;
  auto clip = [&] {
    if (!clipping) p.push_clip({l + 1.0f, row.y0 + 1.0f, edge, row.y1 - 1.0f});
    clipping = true;
  };
  const float cy = row.cy();
  float text_x = l + 3.0f;
  if (scene) {
    if (face.picture && *face.picture) {
      const float y0 = tl.strip.y0;
      const float x1 = std::min(l + 49.0f, edge);
      p.image(*face.picture, {l + 3.0f, y0 + 8.0f, x1, y0 + 34.0f}, {0.0f, 0.0f}, {(x1 - l - 3.0f) / 46.0f, 1.0f});
      text_x = l + 53.0f;
    }
  } else {
    for (std::size_t k = 0; k < face.icons.size(); ++k) {
      const float x = l + 6.0f + 18.0f * static_cast<float>(k);
      if (!(x < edge)) break;
      clip();
      styles::draw_icon(p, face.icons[k], {x, cy - 8.0f, x + 16.0f, cy + 8.0f}, el::kText, 13.0f, 1.56f);
    }
    text_x = l + 10.0f + 18.0f * static_cast<float>(face.icons.size());
  }
  if (text_x < edge) {
    clip();
    gui::TextStyle st = look.name;
    if (!face.in_list) st.colour = el::kHint;
    const gui::Rect drawn = p.text({text_x, cy - look.name_height * 0.5f}, face.name, st);
    const float away_x = std::max(drawn.x1, text_x) + 6.0f;
    if (!face.in_list && away_x < edge) p.text({away_x, cy - look.away_height * 0.5f}, look.away_text, look.away);
  }
  if (clipping) p.pop_clip();
}

// Paints a row's blocks as laid out. The blocks go out in runs: every
// fill, every outline, what each block shows, then every veil. A block
// reaches a point past its edges at most and the blocks of a run lie two
// apart, so that order changes no pixel; a block that starts before the
// run's end (triggers out of order) starts the next run.
void paint_row(gui::Ui& ui, gui::Painter& p, const Timeline& tl, wave::Side kind, const gui::Rect& row,
               std::span<const Laid> laid, const Faces& faces) {
  RowLook look;
  look.away_text = "\u00b7 " + std::string(i18n::tr("hors de cette playlist"));
  look.name_height = ui.text_size(look.name, "A").y;
  look.away_height = ui.text_size(look.away, "A").y;
  const bool scene = kind == wave::Side::Scene;
  std::vector<gui::Rect> blocks, veils;
  std::vector<const Laid*> shown;
  blocks.reserve(laid.size());
  float reach = -std::numeric_limits<float>::infinity();
  auto flush = [&] {
    p.rects_filled(blocks, scene ? kSceneFill : kStyleFill, kRound);
    p.rects_stroke(blocks, gui::Stroke{1.0f, el::kOutline}, kRound, true);
    for (const Laid* b : shown) block_contents(p, tl, kind, row, b->l, b->r, faces[b->face], look);
    p.rects_filled(veils, kVeil, kRound);
    blocks.clear();
    veils.clear();
    shown.clear();
  };
  for (const Laid& b : laid) {
    if (!(b.l >= reach + 1.5f)) flush();
    reach = std::max(reach, b.r);
    const gui::Rect r{b.l, row.y0, b.r, row.y1};
    blocks.push_back(r);
    if (shows_contents(b.l, b.r)) shown.push_back(&b);
    if (!faces[b.face].in_list) veils.push_back(r);
  }
  flush();
}

// Whether the row's kept paint was made from this frame's row.
bool row_holds(const RowPaint& rp, const gui::Rect& row, float strip_top, int font_builds, std::string_view away) {
  if (!(rp.row == row) || rp.strip_top != strip_top || rp.font_builds != font_builds || rp.away != away ||
      !(rp.blocks == rp.laid) || rp.faces.size() != rp.now.size())
    return false;
  for (std::size_t i = 0; i < rp.faces.size(); ++i)
    if (!(rp.faces[i] == rp.now[i])) return false;
  return true;
}

void draw_row(gui::Ui& ui, gui::Painter& p, const TimelineFrame& f, const Timeline& tl, wave::Side kind) {
  RowPaint& rp = ui.memory().get_or_insert_temp(row_id(kind).with("peinture"), RowPaint{});
  std::vector<Spot>& ms = rp.spots;
  ms.clear();
  each_marker(tl.w.markers.declencheurs, tl.w.ruptures, kind,
              [&](float t, const std::string& id) { ms.push_back(Spot{t, &id}); });
  if (ms.empty()) return;
  const gui::Rect row = row_rect(f, tl, kind);
  const project::PlaylistDef* pl = playlist(tl.project);
  const bool scene = kind == wave::Side::Scene;
  const std::vector<std::string>* members = pl ? (scene ? &pl->scenes : &pl->styles) : nullptr;
  // The blocks with their faces, a face looked up once a block shows it.
  Faces& faces = rp.now;
  faces.clear();
  std::vector<Laid>& laid = rp.laid;
  laid.clear();
  float x = f.x(ms[0].time);  // where the block starts: the last one's end
  for (std::size_t i = 0; i < ms.size(); ++i) {
    const float to = i + 1 < ms.size() ? ms[i + 1].time : f.D;
    const float x_to = f.x(to);
    const float l = std::max(x, f.W.x0) + 1.0f;
    const float r = std::min(x_to, f.W.x1) - 1.0f;
    x = x_to;
    if (!(r - l >= 2.0f)) continue;  // also a time that is not a number
    const std::string& id = *ms[i].id;
    const std::uint64_t h = Faces::hash(id);
    std::size_t k = faces.find(id, h);
    if (k == Faces::npos) k = faces.add(id, h, Face{id.empty() || (members && listed(*members, id))});
    Face& face = faces[k];
    if (shows_contents(l, r) && !face.looked_up) look_up(ui, tl, kind, id, face);
    laid.push_back({l, r, static_cast<std::uint32_t>(k)});
  }
  // The row as painted last when it was made from the same blocks (never
  // while the frame's shapes are recorded: they are the painter's).
  ImDrawList* list = p.list();
  const bool keep = gui::KeptPaint::allowed(ui, list);
  const int font_builds = ui.fonts().builds();
  const std::string_view away = i18n::tr("hors de cette playlist");
  if (keep && row_holds(rp, row, tl.strip.y0, font_builds, away) && rp.kept.fits(*list)) {
    rp.kept.replay(*list);
    return;
  }
  if (keep) rp.kept.begin(*list);
  paint_row(ui, p, tl, kind, row, laid, faces);
  if (!keep) {
    rp.kept.forget();
    return;
  }
  rp.kept.end(*list);
  rp.row = row;
  rp.strip_top = tl.strip.y0;
  rp.font_builds = font_builds;
  rp.away.assign(away);
  rp.blocks = laid;
  rp.faces.resize(faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const Face& face = faces[i];
    ShownFace& s = rp.faces[i];
    s.in_list = face.in_list;
    s.looked_up = face.looked_up;
    s.name.assign(face.name);
    s.picture = face.picture;
    s.icons = face.icons;
  }
}

// The break nearest to t (the earlier on equal distance).
std::optional<float> nearest_break(std::span<const float> breaks, float t) {
  std::optional<float> best;
  float dist = 0.0f;
  for (float b : breaks) {
    if (!std::isfinite(b)) continue;
    const float d = std::fabs(b - t);
    if (!best || d < dist || (d == dist && b < *best)) {
      best = b;
      dist = d;
    }
  }
  return best;
}

// A dragged card of the row's kind over it marks the nearest break and sets it on release.
void drop_target(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl, wave::Side kind, const gui::Rect& row) {
  const auto* drag = ui.payload<el::CardDrag>();
  const bool scene = kind == wave::Side::Scene;
  if (!drag || drag->kind != (scene ? el::CardDrag::StripScene : el::CardDrag::LiveStyle)) return;
  const project::PlaylistDef* pl = playlist(tl.project);
  if (!pl) return;
  const std::vector<std::string>& ids = scene ? pl->scenes : pl->styles;
  if (drag->position >= ids.size()) return;
  const std::string id = ids[drag->position];
  const gui::Vec2 pt = ui.input().pointer();
  if (!row.contains(pt.x, pt.y)) return;
  const std::optional<float> b = nearest_break(tl.w.ruptures, std::clamp(f.time(pt.x), 0.0f, f.D));
  if (!b) return;
  if (f.visible(*b))
    ui.painter(gui::Layer::Foreground).line({f.x(*b), row.y0}, {f.x(*b), row.y1}, gui::Stroke{3.0f, el::kAccent});
  if (!ui.input().button_down(0)) wave::set_trigger(tl.w, tl.project, *b, kind, id);
}

void close_menu(gui::Ui& ui, wave::Side kind) {
  if (gui::is_popup_open(ui, menu_id(kind))) gui::close_popup(ui, menu_id(kind));
}

// The pop-up of the row while open: title, the rows in a scroll area, "Garder…".
void menu(gui::Ui& ui, const Timeline& tl, wave::Side kind, const gui::Rect& row) {
  gui::popup_below(ui, menu_id(kind), row, 240.0f, [&] {
    const MenuState* st = ui.memory().get<MenuState>(menu_state_id());
    if (!st || st->kind != kind) return;
    const float s = st->start;
    const bool scene = kind == wave::Side::Scene;
    if (ui.input().consume_key(SDLK_ESCAPE, gui::Mods::None)) {
      gui::close_current_popup(ui);
      return;
    }
    const std::optional<std::string> current = current_value(tl.w, s, kind);
    const std::string when = time_text(s);
    el::section_title(ui, i18n::tr_args(scene ? "Scène à {temps}" : "Style à {temps}", {{"temps", when}}));
    const project::PlaylistDef* pl = playlist(tl.project);
    bool chosen = false;
    gui::scroll_area(ui, gui::Id::of("liste_repere", static_cast<int>(kind)), 320.0f, [&] {
      if (scene) {
        chosen = marker_scene_menu(ui, pl ? pl->scenes : std::vector<std::string>{}, tl.project, current, tl.state,
                                   tl.w, s);
      } else {
        std::vector<std::pair<std::string, std::string>> pairs;
        if (pl)
          for (const std::string& id : pl->styles)
            if (const project::StyleDef* d = project::find_style(tl.project.styles, id)) pairs.emplace_back(id, d->name);
        pairs.emplace_back(std::string(), std::string(i18n::tr("Aucun style")));
        chosen = marker_style_menu(ui, pairs, current, tl.w, tl.project, s);
      }
    });
    if (chosen) return;
    gui::separator(ui);
    gui::ButtonLook look;
    look.enabled = current.has_value();
    if (gui::button(ui, i18n::tr(scene ? "Garder la précédente" : "Garder le précédent"), look).clicked) {
      wave::set_trigger(tl.w, tl.project, s, kind, std::nullopt);
      gui::close_current_popup(ui);
    }
  });
}

void handle_row(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl, wave::Side kind) {
  const gui::Rect row = row_rect(f, tl, kind);
  const gui::Response r = ui.interact(row, row_id(kind), gui::Sense::Click);
  const gui::Vec2 pt = ui.input().pointer();
  const bool known = std::isfinite(pt.x) && std::isfinite(pt.y);
  std::optional<wave::Range> part;
  float tp = 0.0f;
  if (r.hovered && known) {
    tp = std::clamp(f.time(pt.x), 0.0f, f.D);
    part = part_at(tl.w.ruptures, tp, song_end(tl));
  }
  drop_target(ui, f, tl, kind, row);
  if (part) {
    const gui::Rect outline{std::max(f.x(part->start), f.W.x0), row.y0, std::min(f.x(part->end), f.W.x1), row.y1};
    if (outline.x1 > outline.x0)
      ui.painter().rect_stroke(outline, gui::Stroke{1.0f, el::kHint}, gui::Rounding::all(4.0f), true);
  }
  const bool ctrl = (ui.input().mods() & gui::Mods::Ctrl) == gui::Mods::Ctrl;
  // The second press of a double click lands outside the menu its first
  // click opened, so the row does not take it: the pointer's place is read,
  // and the menu that press closes is opened again in the next frame.
  const bool on_row = known && row.contains(pt.x, pt.y) && !ui.widget_holds_pointer();
  if (r.double_clicked || (on_row && ui.input().double_clicked(0))) {
    tl.transport.seek.store(static_cast<double>(std::clamp(f.time(pt.x), 0.0f, f.D)));
    const MenuState* st = ui.memory().get<MenuState>(menu_state_id());
    if (st && st->kind == kind && gui::is_popup_open(ui, menu_id(kind))) ui.memory().insert_temp(reopen_id(kind), true);
  } else if (ui.memory().remove<bool>(reopen_id(kind))) {
    gui::open_popup(ui, menu_id(kind));
  }
  if (r.clicked) {
    std::optional<wave::Range>& loop = tl.w.loop_region;
    if (ctrl) {
      if (part && !(loop && std::fabs(loop->start - part->start) < kSameLoop))
        loop = part;
      else
        loop.reset();
      close_menu(ui, kind);
    } else if (part) {
      ui.memory().insert_temp(menu_state_id(), MenuState{part->start, kind});
      const wave::Side other = kind == wave::Side::Scene ? wave::Side::Style : wave::Side::Scene;
      close_menu(ui, other);
      gui::open_popup(ui, menu_id(kind));
    } else {
      close_menu(ui, kind);
    }
  }
  if (r.hovered && known) {
    const std::string text =
        part ? i18n::tr_args(kind == wave::Side::Scene
                                 ? "Scène à {temps} · clic : choisir · Ctrl + clic : boucler cette partie · "
                                   "double-clic : y aller"
                                 : "Style à {temps} · clic : choisir · Ctrl + clic : boucler cette partie · "
                                   "double-clic : y aller",
                             {{"temps", time_text(part->start)}})
             : std::string(i18n::tr("Avant la première rupture : rien à poser ici"));
    strip_tooltip(ui, r, text);
  }
  menu(ui, tl, kind, row);
}

// A menu row: the picture fitted to 40 x 22 (when there is one), then the name.
gui::Response picture_row(gui::Ui& ui, const std::string& text, const std::optional<gui::TextureRef>& tex,
                          bool selected) {
  const gui::Id id = ui.id(text).with("repere_scene");
  const gui::Rect r = ui.allocate({std::max(ui.available().x, 0.0f), 28.0f}, id);
  const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
  gui::Painter p = ui.painter();
  if (selected)
    p.rect_filled(r, el::kOrangeTintRow, gui::Rounding::all(5.0f));
  else if (resp.hovered)
    p.rect_filled(r, el::kVeil12, gui::Rounding::all(5.0f));
  float x = r.x0 + 8.0f;
  if (tex && *tex) {
    const float w = static_cast<float>(tex->width), h = static_cast<float>(tex->height);
    const float k = w > 0.0f && h > 0.0f ? std::min(40.0f / w, 22.0f / h) : 0.0f;
    const float dw = k > 0.0f ? w * k : 40.0f, dh = k > 0.0f ? h * k : 22.0f;
    const float bx = x + (40.0f - dw) * 0.5f, by = r.cy() - dh * 0.5f;
    p.image(*tex, {bx, by, bx + dw, by + dh});
    x += 48.0f;
  }
  gui::TextRun run{{gui::Family::Ui, 13.0f, selected ? el::kAccent : el::kText}};
  run.max_width = std::max(r.x1 - 8.0f - x, 1.0f);
  const gui::Vec2 s = ui.text_size(run.style, text);
  p.text({x, r.cy() - s.y * 0.5f}, text, run);
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.id = id.value;
    w.kind = "selectable";
    w.label = text;
    w.rect = r;
    w.hovered = resp.hovered;
    w.clicked = resp.clicked;
    w.on = selected;
    ui.record().widget(std::move(w));
  }
  return resp;
}

}  // namespace

std::vector<Marker> marker_list(std::span<const project::Declencheur> triggers, std::span<const float> breaks,
                                wave::Side kind) {
  std::vector<Marker> out;
  out.reserve(triggers.size());
  each_marker(triggers, breaks, kind, [&](float t, const std::string& id) { out.push_back(Marker{t, id}); });
  return out;
}

std::optional<gui::TextureRef> marker_thumbnail(UiState& state, const project::Project& project,
                                                std::string_view scene_id) {
  const project::SceneDef* scene = project::find_scene(project.scenes, scene_id);
  if (!scene) return std::nullopt;
  return bibliotheque::scene_picture(state, project.path, *scene);
}

std::optional<wave::Range> part_at(std::span<const float> breaks, float t, float song_end) {
  std::vector<float> copy;
  const std::span<const float> sorted = ascending(breaks, copy);
  const auto it = std::upper_bound(sorted.begin(), sorted.end(), t);
  if (it == sorted.begin()) return std::nullopt;
  const float start = *(it - 1);
  const float end = it == sorted.end() ? std::max(song_end, start) : *it;
  return wave::Range{start, end};
}

bool marker_scene_menu(gui::Ui& ui, std::vector<std::string> scene_ids, project::Project& project,
                       const std::optional<std::string>& current, UiState& state, wave::Wave& w, float start) {
  if (scene_ids.empty()) {
    el::hint(ui, i18n::tr("Playlist vide"));
    return false;
  }
  for (std::size_t i = 0; i < scene_ids.size(); ++i) {
    const project::SceneDef* scene = project::find_scene(project.scenes, scene_ids[i]);
    if (!scene) continue;
    ui.push_id(gui::Id::of("repere_scene", i));
    const bool clicked =
        picture_row(ui, scene->name, marker_thumbnail(state, project, scene->id), current && *current == scene->id).clicked;
    ui.pop_id();
    if (clicked) {
      wave::set_trigger(w, project, start, wave::Side::Scene, scene_ids[i]);
      gui::close_current_popup(ui);
      return true;
    }
  }
  return false;
}

bool marker_style_menu(gui::Ui& ui, std::span<const std::pair<std::string, std::string>> styles,
                       const std::optional<std::string>& current, wave::Wave& w, project::Project& project,
                       float start) {
  for (std::size_t i = 0; i < styles.size(); ++i) {
    const auto& [id, name] = styles[i];
    ui.push_id(gui::Id::of("repere_style", i));
    const bool clicked = el::list_row(ui, name, current && *current == id).clicked;
    ui.pop_id();
    if (clicked) {
      wave::set_trigger(w, project, start, wave::Side::Style, id);
      gui::close_current_popup(ui);
      return true;
    }
  }
  return false;
}

void draw_markers(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl) {
  gui::Painter p = ui.painter();
  draw_row(ui, p, f, tl, wave::Side::Scene);
  draw_row(ui, p, f, tl, wave::Side::Style);
}

void marker_rows(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl) {
  handle_row(ui, f, tl, wave::Side::Scene);
  handle_row(ui, f, tl, wave::Side::Style);
}

}  // namespace ui::panneau_live
