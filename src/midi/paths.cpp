/*
 * Translates a textual control path into a typed target: a pointer to the live value with its
 * range or number of choices, or an action to carry out. resolve() splits the path, sends
 * two-piece paths to global() and the rest to the scene, style or dressing walkers, which share
 * the effect resolvers. Targets point straight into the project, the analysis or the live state,
 * so they must be used before the lists they point into change. A path that matches nothing gives
 * none.
 */
#include "midi/paths.h"

#include <algorithm>
#include <limits>

#include "analysis/analysis.h"
#include "effects/table.h"
#include "live/live.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "web/params.h"

namespace midi {

// An enumeration sits on either a byte or a bool, the unused pointer being null; the byte is
// looked at first, and with neither the index is 0.
std::uint32_t Enumeration::index() const {
  if (byte != nullptr) return *byte;
  if (flag != nullptr) return *flag ? 1u : 0u;
  return 0;
}

// An index out of range is ignored rather than clamped, so the stored value stays as it was. The
// method is const because it writes through the pointers, not to the members.
void Enumeration::set_index(std::uint32_t i) const {
  if (i >= count) return;
  if (byte != nullptr) *byte = static_cast<std::uint8_t>(i);
  if (flag != nullptr) *flag = i == 1;
}

// Lists the kinds that hold a value and calls everything else an action, so a new value kind added
// to Target must be added here too.
bool is_action(const Target& t) {
  return !std::holds_alternative<Range>(t) && !std::holds_alternative<Flag>(t) &&
         !std::holds_alternative<ByteChoice>(t) && !std::holds_alternative<NumberChoice>(t) &&
         !std::holds_alternative<Palette>(t) && !std::holds_alternative<Enumeration>(t);
}

// "son/sens" gives two pieces. The pieces are views into `path`, so the caller's text must outlive
// the result.
Parts split_path(std::string_view path) {
  Parts out;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    // Tested before a piece is stored, which keeps the write below inside the array. The count
    // stays at kMax, a value no path shape uses.
    if (out.count == Parts::kMax) return out;  // too many: matches nothing
    const std::string_view piece =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (piece.empty()) {
      // A doubled or trailing "/": the path names nothing.
      out.count = Parts::kMax;
      return out;
    }
    out.part[out.count++] = piece;
    if (slash == std::string_view::npos) return out;
    start = slash + 1;
  }
}

// One leading "+" is accepted, so "+2" gives 2, but "+" alone, "-1" and "2a" give none.
std::optional<std::size_t> parse_index(std::string_view n) {
  if (!n.empty() && n.front() == '+') n.remove_prefix(1);
  if (n.empty()) return std::nullopt;
  std::size_t v = 0;
  for (char c : n) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::size_t d = static_cast<std::size_t>(c - '0');
    // Tests v * 10 + d against the largest value before computing it, since the unsigned sum would
    // otherwise wrap to a small, valid-looking index.
    if (v > (std::numeric_limits<std::size_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// Finds the float of a parameter that may not have been stored yet. With a scratch, a missing one
// is answered from there and the map is untouched, so merely looking does not change the project;
// what is then written to the slot stays in the scratch. Without one, the default is inserted and
// the slot is the real entry.
float* param_entry(std::map<std::string, float>& params, std::string_view name, float def, float* scratch) {
  auto it = params.find(std::string(name));
  if (it != params.end()) return &it->second;
  if (scratch != nullptr) {
    *scratch = def;
    return scratch;
  }
  // A std::map keeps its entries in place when others are added, so this pointer survives later
  // insertions.
  return &params.emplace(std::string(name), def).first->second;
}

namespace {

// The kind of target of a parameter by its definition.
template <class Def>
Target param_target(float* slot, const Def& d, std::size_t choices, std::uint32_t decimals) {
  // Named choices come first: a parameter with 4 of them is a choice of 4 whatever its min and max
  // say.
  if (choices > 0) return NumberChoice{slot, static_cast<std::uint32_t>(choices)};
  // A whole-number parameter from 0 to 1 has just two values, so it becomes a choice of 2; with
  // decimals it stays a continuous range.
  if (d.min == 0.0f && d.max == 1.0f && decimals == 0) return NumberChoice{slot, 2};
  return Range{slot, d.min, d.max};
}

// Checks the name against the effect's table before touching the map, so an unknown name cannot
// create an entry.
std::optional<Target> effect_table_param(project::EffectDef& e, std::string_view name, float* scratch) {
  const effects::EffectKind* kind = effects::find_effect(e.kind);
  if (kind == nullptr) return std::nullopt;
  for (const effects::ParamDef& d : kind->params)
    if (d.name == name) return param_target(param_entry(e.params, name, d.def, scratch), d, d.choices.size(), d.decimals);
  return std::nullopt;
}

template <class T>
T* first_with_id(std::vector<T>& list, std::string_view id) {
  auto it = std::find_if(list.begin(), list.end(), [&](const T& x) { return x.id == id; });
  return it == list.end() ? nullptr : &*it;
}

project::EffectDef* layer_effect(project::Calque& c) {
  if (auto* i = std::get_if<project::sorte::Image>(&c.sorte)) return &i->effet;
  if (auto* t = std::get_if<project::sorte::Texte>(&c.sorte)) return &t->effet;
  return nullptr;
}

// Each group checks only the pointer it needs, and actions need none, so a context without a
// project still resolves sound, live and action paths.
std::optional<Target> global(std::string_view a, std::string_view b, const TargetContext& ctx) {
  if (a == "son") {
    if (ctx.analysis == nullptr) return std::nullopt;
    if (b == "sens") return Range{&ctx.analysis->sens, 0.0f, 3.0f};
    if (b == "lissage") return Range{&ctx.analysis->smooth, 0.0f, 0.95f};
    if (b == "amplitude") return Range{&ctx.analysis->amp, 0.0f, 2.5f};
    return std::nullopt;
  }
  if (a == "hab") {
    if (b == "on" && ctx.project != nullptr) return Flag{&ctx.project->habillage_on};
    return std::nullopt;
  }
  if (a == "live") {
    live::Live* l = ctx.live;
    if (l == nullptr) return std::nullopt;
    if (b == "auto") return Flag{&l->automatic};
    if (b == "reactivite") return ByteChoice{&l->reactivity, 3};
    if (b == "duree_auto") return Flag{&l->auto_length};
    if (b == "min_gap") return Range{&l->min_gap, 0.5f, 60.0f};
    if (b == "max_gap") return Range{&l->max_gap, 5.0f, 300.0f};
    if (b == "limiter") return Flag{&l->timer};
    // Stored as a byte, while "ordre" and "transition" are bools; Enumeration lets the caller
    // treat them alike.
    if (b == "silence") return Enumeration{&l->silence_mode, nullptr, 3};
    if (b == "ordre") return Enumeration{nullptr, &l->random, 2};
    if (b == "fondu") return Range{&l->fade, 0.0f, 4.0f};
    if (b == "transition") return Enumeration{nullptr, &l->through_black, 2};
    if (b == "fx_auto") return Enumeration{&l->fx_auto, nullptr, 3};
    if (b == "fx_ordre") return Enumeration{&l->fx_order, nullptr, 2};
    if (b == "fx_aucun") return Flag{&l->fx_none};
    if (b == "fx_gap") return Range{&l->fx_gap, 1.0f, 60.0f};
    if (b == "details") return Flag{&l->details};
    return std::nullopt;
  }
  if (a == "action") {
    if (b == "suivante") return Next{};
    if (b == "precedente") return Previous{};
    if (b == "hasard") return RandomScene{};
    if (b == "effets") return RandomStyle{};
    if (b == "les_deux") return RandomBoth{};
    if (b == "brut") return RawOutput{};
    if (b == "plein_ecran") return Fullscreen{};
    if (b == "enregistrer") return Record{};
  }
  return std::nullopt;
}

// Takes the paths of four, five or seven pieces; the three-piece ones are answered in resolve()
// before this is called.
std::optional<Target> scene_path(project::Project& p, const Parts& parts, float* scratch) {
  project::SceneDef* s = project::find_scene(p.scenes, parts[1]);
  if (parts.count == 4) {
    if (s == nullptr) return std::nullopt;
    const std::string_view a = parts[2], b = parts[3];
    if (a == "look") {
      if (b == "vitesse") return Range{&s->look.speed, 0.0f, 3.0f};
      if (b == "intensite") return Range{&s->look.intensity, 0.0f, 2.0f};
      if (b == "rotation") return Range{&s->look.rotation, -1.0f, 1.0f};
      if (b == "pulsation") return Range{&s->look.pulse, 0.0f, 2.0f};
      if (b == "fil") return Flag{&s->look.wire};
      return std::nullopt;
    }
    if (a == "rendu") {
      if (b == "halo") return Range{&s->render.bloom, 0.0f, 1.0f};
      if (b == "lampes") return Range{&s->render.lamps, 0.0f, 4.0f};
      return std::nullopt;
    }
    if (a == "param") {
      const auto* proc = std::get_if<project::repr::Procedurale>(&s->source);
      if (proc == nullptr) return std::nullopt;
      for (const web::ParamSpec& d : web::param_specs(proc->nom))
        if (d.key == b)
          return param_target(param_entry(s->look.params, b, d.default_value, scratch), d, d.choices.size(),
                              d.decimals);
      return std::nullopt;
    }
  }
  if ((parts.count == 5 || parts.count == 7) && parts[2] == "fx") {
    // A scene holds no effects of its own here: the path goes through its style, so it gives none
    // when no style is set. A change made this way also shows in any other scene that uses the
    // same style.
    if (s == nullptr || !s->style) return std::nullopt;
    project::StyleDef* st = project::find_style(p.styles, *s->style);
    if (st == nullptr) return std::nullopt;
    return resolve_effect_param(st->effects, parts.from(3), scratch);
  }
  return std::nullopt;
}

std::optional<Target> text_style(project::sorte::Texte& t, std::string_view w) {
  project::Style& st = t.style;
  if (w == "interligne") return Range{&st.interligne, 0.6f, 2.5f};
  if (w == "interlettrage") return Range{&st.interlettrage, -0.1f, 0.5f};
  if (w == "contour") return Range{&st.contour, 0.0f, 0.15f};
  if (w == "ombre") return Range{&st.ombre, 0.0f, 0.2f};
  if (w == "ombre_flou") return Range{&st.ombre_flou, 0.0f, 0.3f};
  if (w == "bandeau_opacite") return Range{&st.bandeau_opacite, 0.0f, 1.0f};
  if (w == "bandeau_marge") return Range{&st.bandeau_marge, 0.0f, 1.0f};
  if (w == "gras") return Flag{&st.gras};
  if (w == "italique") return Flag{&st.italique};
  if (w == "bandeau") return Flag{&st.bandeau};
  if (w == "alignement") return ByteChoice{&st.alignement, 3};
  return std::nullopt;
}

// Reads the fourth piece straight away, so it must be called with at least four, as resolve()
// does.
std::optional<Target> layer_path(project::Project& p, const Parts& parts, float* scratch) {
  project::Habillage* h = first_with_id(p.habillages, parts[1]);
  if (h == nullptr) return std::nullopt;
  // Uses the editable list because the targets write into the layer; the label code reads the same
  // layers through view().
  project::Calque* c = first_with_id(h->calques.edit(), parts[2]);
  if (c == nullptr) return std::nullopt;
  const std::string_view a = parts[3];
  if (parts.count == 4) {
    if (a == "visible") return Flag{&c->visible};
    return std::nullopt;
  }
  if (parts.count == 5) {
    if (a == "p") {
      project::EffectDef* e = layer_effect(*c);
      // A layer that is neither image nor text has no effect, hence the null test.
      return e ? effect_table_param(*e, parts[4], scratch) : std::nullopt;
    }
    if (a == "texte") {
      auto* t = std::get_if<project::sorte::Texte>(&c->sorte);
      return t ? text_style(*t, parts[4]) : std::nullopt;
    }
    return std::nullopt;
  }
  if (parts.count == 6 && a == "react") {
    project::EffectDef* e = layer_effect(*c);
    return e ? resolve_effect_react(*e, parts[4], parts[5]) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// Takes the pieces after "fx": two for the on/off switch or a parameter, four for a reaction
// setting.
std::optional<Target> resolve_effect_param(std::vector<project::EffectDef>& effects,
                                           std::span<const std::string_view> parts, float* scratch) {
  if (parts.empty()) return std::nullopt;
  auto it = std::find_if(effects.begin(), effects.end(), [&](const project::EffectDef& e) { return e.id && *e.id == parts[0]; });
  if (it == effects.end()) return std::nullopt;
  if (parts.size() == 2) {
    if (parts[1] == "actif") return Flag{&it->enabled};
    return effect_table_param(*it, parts[1], scratch);
  }
  if (parts.size() == 4 && parts[1] == "react") return resolve_effect_react(*it, parts[2], parts[3]);
  return std::nullopt;
}

// Reactions are addressed by position, not by id, so removing one makes later indices point to
// different reactions.
std::optional<Target> resolve_effect_react(project::EffectDef& effect, std::string_view n, std::string_view sub) {
  const std::optional<std::size_t> i = parse_index(n);
  if (!i || *i >= effect.react.size()) return std::nullopt;
  const effects::EffectKind* kind = effects::find_effect(effect.kind);
  if (kind == nullptr) return std::nullopt;
  project::FxReact& r = effect.react[*i];
  // The amount can push the driven parameter across its full width either way: for one running
  // from 2 to 10 the span is 8 and the range -8 to 8. The 1 stays when the reaction's parameter is
  // not in the table.
  float span = 1.0f;
  for (const effects::ParamDef& d : kind->params)
    if (d.name == r.param) {
      span = d.max - d.min;
      break;
    }
  if (sub == "quantite") return Range{&r.amt, -span, span};
  if (sub == "lissage") return Range{&r.smooth, 0.0f, 0.95f};
  if (sub == "seuil") return Range{&r.floor, 0.0f, 0.95f};
  return std::nullopt;
}

// `scratch` is a single float, so a later call given the same one can overwrite what an earlier
// target shows. Pass null when the target is going to be written to.
std::optional<Target> resolve(std::string_view path, const TargetContext& ctx, float* scratch) {
  const Parts parts = split_path(path);
  const std::string_view head = parts[0];
  if (parts.count == 2) return global(head, parts[1], ctx);
  project::Project* p = ctx.project;
  if (p == nullptr) return std::nullopt;
  if (parts.count == 3) {
    const std::string_view id = parts[1], w = parts[2];
    // Launching a scene and activating a style carry the id without looking it up, so getting a
    // target is no proof that the item exists. Dressings and playlists are looked up first.
    if (head == "scene" && w == "lancer") return LaunchScene{std::string(id)};
    if (head == "style" && w == "activer") return ActivateStyle{std::string(id)};
    if (head == "hab" && w == "activer") {
      if (first_with_id(p->habillages, id) == nullptr) return std::nullopt;
      return ActivateDressing{std::string(id)};
    }
    if (head == "playlist" && w == "choisir") {
      if (first_with_id(p->playlists, id) == nullptr) return std::nullopt;
      return ChoosePlaylist{std::string(id)};
    }
    if (head == "scene" && w == "palette") {
      project::SceneDef* s = project::find_scene(p->scenes, id);
      if (s == nullptr) return std::nullopt;
      return Palette{&s->look.palette};
    }
    return std::nullopt;
  }
  // From here on there are at least four pieces, or the kMax count that a malformed path is given.
  if (head == "scene") return scene_path(*p, parts, scratch);
  if (head == "style") {
    if ((parts.count == 5 || parts.count == 7) && parts[2] == "fx") {
      project::StyleDef* st = project::find_style(p->styles, parts[1]);
      if (st == nullptr) return std::nullopt;
      return resolve_effect_param(st->effects, parts.from(3), scratch);
    }
    return std::nullopt;
  }
  if (head == "hab" && parts.count >= 4 && parts.count <= 6) return layer_path(*p, parts, scratch);
  return std::nullopt;
}

}  // namespace midi
