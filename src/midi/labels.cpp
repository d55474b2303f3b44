/*
 * Builds the readable name of a control path by walking the same path shapes that midi::resolve
 * accepts, but reading the project without changing it. label() splits the path, answers two-piece
 * paths from fixed word tables and hands scene and dressing paths to their own helpers. Effect
 * parameters of scenes and styles meet in effect_param_label, while layers name theirs through
 * effect_param_name and reaction_piece. A piece that cannot be named makes the whole label empty
 * rather than partial.
 */
#include "midi/labels.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

#include "effects/table.h"
#include "i18n/i18n.h"
#include "midi/paths.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "web/params.h"

namespace midi {

namespace {

// The separator goes in only once something has been written, so an empty first piece leaves no
// trace. An empty name further on still gets its separators: "Scène", "", "Couleurs" gives two
// separators in a row.
std::string join(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (std::string_view p : pieces) {
    if (!out.empty()) out += kLabelSeparator;
    out += p;
  }
  return out;
}

// Ids are compared exactly and the first match wins. The pointer goes into the list itself, so it
// holds only as long as the list is left alone.
template <class T>
const T* first_with_id(const std::vector<T>& list, std::string_view id) {
  auto it = std::find_if(list.begin(), list.end(), [&](const T& x) { return x.id == id; });
  return it == list.end() ? nullptr : &*it;
}

struct Word {
  std::string_view key;
  std::string_view french;
};

// The tables keep the French text and translation happens here, at each lookup. An unknown key
// gives none, which callers pass on as no label.
std::optional<std::string_view> lookup(std::span<const Word> table, std::string_view key) {
  for (const Word& w : table)
    if (w.key == key) return i18n::tr(w.french);
  return std::nullopt;
}

// The keys of this table and the ones below must stay equal to the words resolve() tests in
// paths.cpp. A word added there alone would give a working control without a label.
constexpr Word kSon[] = {{"sens", "Sensibilité"}, {"lissage", "Lissage"}, {"amplitude", "Amplitude"}};
constexpr Word kLive[] = {
    {"auto", "Lancer l'enchaînement"},
    {"reactivite", "Réactivité"},
    {"duree_auto", "Auto (selon la réactivité et le tempo)"},
    {"min_gap", "Au moins (s)"},
    {"max_gap", "Au plus (s)"},
    {"limiter", "Limiter la durée"},
    {"silence", "En cas de silence"},
    {"ordre", "Ordre"},
    {"fondu", "Durée du fondu"},
    {"transition", "Transition"},
    {"fx_auto", "Style du live"},
    {"fx_ordre", "Ordre des styles"},
    {"fx_aucun", "Inclure « Aucun style »"},
    {"fx_gap", "Pas plus d'un changement toutes les (s)"},
    {"details", "Afficher les détails"},
};
constexpr Word kAction[] = {
    {"suivante", "Scène suivante"},   {"precedente", "Scène précédente"}, {"hasard", "Scène au hasard"},
    {"effets", "Style au hasard"},    {"les_deux", "Scène et style au hasard"}, {"brut", "Sortie sans effet"},
    {"plein_ecran", "Plein écran"},   {"enregistrer", "Enregistrer"},
};
constexpr Word kLook[] = {{"vitesse", "Vitesse"},
                          {"intensite", "Intensité"},
                          {"rotation", "Rotation"},
                          {"pulsation", "Pulsation sur les beats"},
                          {"fil", "Fil de fer"}};
constexpr Word kRendu[] = {{"halo", "Halo lumineux"}, {"lampes", "Intensité des lampes"}};
constexpr Word kTexte[] = {
    {"interligne", "Interligne"},
    {"interlettrage", "Interlettrage"},
    {"contour", "Contour"},
    {"ombre", "Ombre"},
    {"ombre_flou", "Flou de l'ombre"},
    {"bandeau", "Bandeau derrière le texte"},
    {"bandeau_opacite", "Opacité du bandeau"},
    {"bandeau_marge", "Marge du bandeau"},
    {"gras", "Gras"},
    {"italique", "Italique"},
    {"alignement", "Alignement"},
};

// "Réaction au son {n} · {sub}", n counted from 1 (1 when unreadable).
std::string reaction_piece(std::string_view n, std::string_view sub) {
  // The path counts from 0 and the screen from 1, so "0" with "quantite" reads "Réaction au son 1
  // · Quantité". The largest index is left out because adding 1 would wrap it to 0. The number is
  // not checked against the effect's reactions here; resolve_effect_react does that.
  const std::optional<std::size_t> i = parse_index(n);
  const std::size_t shown = i && *i < std::numeric_limits<std::size_t>::max() ? *i + 1 : 1;
  std::string out(i18n::tr("Réaction au son"));
  out += ' ';
  out += std::to_string(shown);
  out += " · ";
  out += react_label(sub);
  return out;
}

// None both for a kind missing from the effects table and for a parameter that kind does not have.
std::optional<std::string_view> effect_param_name(const project::EffectDef& e, std::string_view name) {
  const effects::EffectKind* kind = effects::find_effect(e.kind);
  if (kind == nullptr) return std::nullopt;
  for (const effects::ParamDef& d : kind->params)
    if (d.name == name) return i18n::tr(d.label);
  return std::nullopt;
}

// Only image and text layers carry an effect; other layers give null, so their "p" paths get no
// label.
const project::EffectDef* layer_effect(const project::Calque& c) {
  if (const auto* i = std::get_if<project::sorte::Image>(&c.sorte)) return &i->effet;
  if (const auto* t = std::get_if<project::sorte::Texte>(&c.sorte)) return &t->effet;
  return nullptr;
}

// Each branch fills `last` with the final piece only; the "Scène" prefix and the scene's name are
// added once at the end. A shape or word no branch knows leaves it empty, and so no label.
std::optional<std::string> scene_label(const project::ProjectRecord& p, const Parts& parts) {
  const project::SceneDef* s = project::find_scene(p.scenes, parts[1]);
  if (s == nullptr) return std::nullopt;
  const std::string_view scene = i18n::tr("Scène");
  std::optional<std::string> last;
  if (parts.count == 3) {
    if (parts[2] == "lancer") last = std::string(i18n::tr("Afficher à l'écran"));
    else if (parts[2] == "palette") last = std::string(i18n::tr("Couleurs"));
  } else if (parts.count == 4 && parts[2] == "look") {
    if (auto w = lookup(kLook, parts[3])) last = std::string(*w);
  } else if (parts.count == 4 && parts[2] == "rendu") {
    if (auto w = lookup(kRendu, parts[3])) last = std::string(*w);
  } else if (parts.count == 4 && parts[2] == "param") {
    // Parameters belong to procedural scenes alone, and their names depend on which procedure the
    // scene uses.
    if (const auto* proc = std::get_if<project::repr::Procedurale>(&s->source))
      if (const web::ParamSpec* d = web::param_spec(proc->nom, parts[3])) last = std::string(i18n::tr(d->label));
  } else if ((parts.count == 5 || parts.count == 7) && parts[2] == "fx") {
    // Pieces from the fourth on: two for "effect/parameter", four for "effect/react/n/sub", which
    // is why the whole path has 5 or 7.
    last = effect_param_label(project::scene_effects(p, s->id), parts.from(3));
  }
  if (!last) return std::nullopt;
  return join({scene, s->name, *last});
}

// Expects 3 to 6 pieces, as label() ensures. With three, the last is the word "activer"; with
// more, that same place holds a layer's id, so the count has to be tested before the layer is
// looked up.
std::optional<std::string> layer_label(const project::ProjectRecord& p, const Parts& parts) {
  const project::Habillage* h = first_with_id(p.habillages, parts[1]);
  if (h == nullptr) return std::nullopt;
  const std::string_view hab = i18n::tr("Habillage");
  if (parts.count == 3) {
    if (parts[2] != "activer") return std::nullopt;
    return join({hab, h->name, i18n::tr("Afficher")});
  }
  const project::Calque* c = first_with_id(h->calques.view(), parts[2]);
  if (c == nullptr) return std::nullopt;
  std::optional<std::string> last;
  if (parts.count == 4 && parts[3] == "visible") {
    last = std::string(i18n::tr("Afficher"));
  } else if (parts.count == 5 && parts[3] == "p") {
    if (const project::EffectDef* e = layer_effect(*c))
      if (auto n = effect_param_name(*e, parts[4])) last = std::string(*n);
  } else if (parts.count == 5 && parts[3] == "texte") {
    if (auto w = lookup(kTexte, parts[4])) last = std::string(*w);
  } else if (parts.count == 6 && parts[3] == "react") {
    // Names the reaction without looking at the layer's effect, unlike the "p" branch above.
    last = reaction_piece(parts[4], parts[5]);
  }
  if (!last) return std::nullopt;
  return join({hab, h->name, c->nom, *last});
}

}  // namespace

std::string react_label(std::string_view sub) {
  if (sub == "quantite") return std::string(i18n::tr("Quantité"));
  if (sub == "lissage") return std::string(i18n::tr("Lissage"));
  return std::string(i18n::tr("Ignorer les sons faibles"));
}

std::optional<std::string> effect_param_label(const std::vector<project::EffectDef>& effects,
                                              std::span<const std::string_view> parts) {
  if (parts.empty()) return std::nullopt;
  // An effect's id is optional; one without an id cannot be reached by a path.
  auto it = std::find_if(effects.begin(), effects.end(),
                         [&](const project::EffectDef& e) { return e.id && *e.id == parts[0]; });
  if (it == effects.end()) return std::nullopt;
  const effects::EffectKind* kind = effects::find_effect(it->kind);
  if (kind == nullptr) return std::nullopt;
  const std::string_view effect = i18n::tr(kind->label);
  if (parts.size() == 2) {
    // "actif" is tested before the effect's own table, so a parameter of that name would be hidden
    // by the on/off switch. resolve_effect_param uses the same order.
    if (parts[1] == "actif") return join({effect, i18n::tr("Actif")});
    if (auto n = effect_param_name(*it, parts[1])) return join({effect, *n});
    return std::nullopt;
  }
  if (parts.size() == 4 && parts[1] == "react") return join({effect, reaction_piece(parts[2], parts[3])});
  return std::nullopt;
}

std::optional<std::string> label(std::string_view path, const project::ProjectRecord& p) {
  const Parts parts = split_path(path);
  const std::string_view head = parts[0];
  // Two-piece paths end inside this block, known or not, so the code below can count on at least
  // three pieces wherever it reads further.
  if (parts.count == 2) {
    const std::string_view w = parts[1];
    if (head == "son") {
      if (auto l = lookup(kSon, w)) return join({i18n::tr("Réaction au son"), *l});
    } else if (head == "hab") {
      if (w == "on") return join({i18n::tr("Habillage"), i18n::tr("Afficher l'habillage (H)")});
    } else if (head == "live") {
      if (auto l = lookup(kLive, w)) return join({i18n::tr("Enchaînement"), *l});
    } else if (head == "action") {
      // An action stands alone, without a group name in front: "action/hasard" reads "Scène au
      // hasard".
      if (auto l = lookup(kAction, w)) return std::string(*l);
    }
    return std::nullopt;
  }
  if (head == "scene" && parts.count >= 3) return scene_label(p, parts);
  if (head == "style" && parts.count >= 3) {
    const project::StyleDef* st = project::find_style(p.styles, parts[1]);
    if (st == nullptr) return std::nullopt;
    if (parts.count == 3) {
      if (parts[2] != "activer") return std::nullopt;
      return join({i18n::tr("Style"), st->name, i18n::tr("Activer")});
    }
    // Same effect pieces as for a scene, but the style is named directly in the path instead of
    // being found through the scene.
    if ((parts.count == 5 || parts.count == 7) && parts[2] == "fx")
      if (auto l = effect_param_label(st->effects, parts.from(3))) return join({i18n::tr("Style"), st->name, *l});
    return std::nullopt;
  }
  if (head == "playlist" && parts.count == 3 && parts[2] == "choisir") {
    const project::PlaylistDef* pl = first_with_id(p.playlists, parts[1]);
    if (pl == nullptr) return std::nullopt;
    return join({i18n::tr("Playlist"), pl->name, i18n::tr("Choisir")});
  }
  if (head == "hab" && parts.count >= 3 && parts.count <= 6) return layer_label(p, parts);
  return std::nullopt;
}

}  // namespace midi
