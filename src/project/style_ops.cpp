/*
 * Finds, adds and copies the styles and dressings of a project, and edits which of them its active
 * playlist offers or selects. The project's lists hold the records while playlists hold only ids,
 * so each use looks the id up again, and an id without a record yields nothing. Lookups return
 * pointers into those lists, so a pointer should not be kept across a call that adds a record.
 */
#include "project/style_ops.h"

#include <algorithm>

#include "i18n/i18n.h"
#include "project/ids.h"

namespace project {

// ---- the active playlist ---------------------------------------------------

PlaylistDef* active_playlist(ProjectRecord& p) {
  if (p.playlists.empty()) return nullptr;
  // With three playlists, an `active` of 7 gives index 2; the stored value is not corrected. The
  // empty test must come first, as size() - 1 would wrap around at zero.
  const std::size_t i = std::min<std::uint64_t>(p.active, p.playlists.size() - 1);
  return &p.playlists[i];
}

const PlaylistDef* active_playlist(const ProjectRecord& p) {
  // Casting const away is sound because the other overload only reads; the result is const again.
  return active_playlist(const_cast<ProjectRecord&>(p));
}

const PlaylistDef* playlist_by_id(const ProjectRecord& p, const std::optional<std::string>& id) {
  if (id)
    for (const PlaylistDef& pl : p.playlists)
      if (pl.id == *id) return &pl;
  return active_playlist(p);
}

namespace {

template <class T>
T* find_by_id(std::vector<T>& list, std::string_view id) {
  // The first match wins if an id occurs twice.
  for (T& r : list)
    if (r.id == id) return &r;
  return nullptr;
}

// Inserts an id into one list of the active playlist (see playlist_add_style).
void add_to_list(std::vector<std::string>& list, const std::string& id, std::optional<std::size_t> at) {
  // An id already listed keeps its place, even when `at` asks for another.
  if (std::find(list.begin(), list.end(), id) != list.end()) return;
  // `at` equal to the size is a valid insertion at the end; in a list of three, 5 falls through to
  // the append.
  if (at && *at <= list.size()) list.insert(list.begin() + static_cast<std::ptrdiff_t>(*at), id);
  else list.push_back(id);
}

std::string copy_name(const std::string& name) { return i18n::tr_args("{nom} (copie)", {{"nom", name}}); }

}  // namespace

// ---- styles ------------------------------------------------------------

StyleDef* find_style(std::vector<StyleDef>& styles, std::string_view id) { return find_by_id(styles, id); }
const StyleDef* find_style(const std::vector<StyleDef>& styles, std::string_view id) {
  return find_by_id(const_cast<std::vector<StyleDef>&>(styles), id);
}

std::string add_style(Project& p, const StyleDef& style, bool keep_id) {
  if (keep_id) {
    // The match is by id alone: the existing style keeps its own name and effects, whatever
    // `style` holds.
    if (find_style(p.styles, style.id)) return style.id;
    p.styles.push_back(style);
    p.modified = true;
    return style.id;
  }
  StyleDef s;
  // The id and name are both chosen against the list before the copy joins it. If "Nuit" is taken,
  // the copy becomes "Nuit 2".
  s.id = new_style_id(p.styles);
  s.name = unique_name(p.styles, style.name);
  s.effects = style.effects;
  std::string id = s.id;
  p.styles.push_back(std::move(s));
  p.modified = true;
  return id;
}

// Unlike add_style, takes the name as given, so two styles may share one.
std::string new_style(Project& p, std::string name, std::vector<EffectDef> effects) {
  StyleDef s;
  s.id = new_style_id(p.styles);
  s.name = std::move(name);
  s.effects = std::move(effects);
  // Copied out first, because `s` is moved into the list on the next line.
  std::string id = s.id;
  p.styles.push_back(std::move(s));
  p.modified = true;
  return id;
}

std::string create_style_in_playlist(Project& p, std::string name, std::vector<EffectDef> effects) {
  std::string id = new_style(p, std::move(name), std::move(effects));
  // Without any playlist the style is still created, but offered nowhere.
  playlist_add_style(p, id);
  return id;
}

std::optional<std::string> duplicate_style(Project& p, std::string_view id) {
  const StyleDef* s = find_style(p.styles, id);
  if (!s) return std::nullopt;
  // Name and effects are copied before new_style runs: its push_back may move the styles and leave
  // `s` dangling.
  std::string name = copy_name(s->name);
  std::vector<EffectDef> effects = s->effects;
  return new_style(p, std::move(name), std::move(effects));
}

std::vector<const StyleDef*> playlist_styles(const ProjectRecord& p) {
  std::vector<const StyleDef*> out;
  const PlaylistDef* pl = active_playlist(p);
  if (!pl) return out;
  out.reserve(pl->styles.size());
  for (const std::string& id : pl->styles)
    if (const StyleDef* s = find_style(p.styles, id)) out.push_back(s);
  return out;
}

const StyleDef* playlist_style(const ProjectRecord& p, const std::optional<std::string>& playlist_id) {
  const PlaylistDef* pl = playlist_by_id(p, playlist_id);
  if (!pl || !pl->style) return nullptr;
  return find_style(p.styles, *pl->style);
}

// The id is not checked against the styles or the playlist's offered list; an id of no style makes
// playlist_style return null. The modified flag is set even when there is no playlist to change.
void set_playlist_style(Project& p, std::optional<std::string> id) {
  if (PlaylistDef* pl = active_playlist(p)) pl->style = std::move(id);
  p.modified = true;
}

void playlist_add_style(Project& p, const std::string& id, std::optional<std::size_t> at) {
  p.modified = true;
  if (PlaylistDef* pl = active_playlist(p)) add_to_list(pl->styles, id, at);
}

// Touches the active playlist only: the style record stays in the project, and other playlists
// keep their references to it.
void playlist_remove_style(Project& p, std::string_view id) {
  p.modified = true;
  PlaylistDef* pl = active_playlist(p);
  if (!pl) return;
  std::erase(pl->styles, std::string(id));
  // Without this the playlist would go on selecting a style it no longer offers.
  if (pl->style && *pl->style == id) pl->style.reset();
}

// ---- dressings -----------------------------------------------------------

Habillage* find_habillage(std::vector<Habillage>& list, std::string_view id) { return find_by_id(list, id); }
const Habillage* find_habillage(const std::vector<Habillage>& list, std::string_view id) {
  return find_by_id(const_cast<std::vector<Habillage>&>(list), id);
}

std::string add_habillage(Project& p, std::string name, std::vector<Calque> calques) {
  Habillage h;
  h.id = new_habillage_id(p.habillages);
  h.name = unique_name(p.habillages, name);
  h.calques = std::move(calques);
  // Done while the dressing is still local, so it enters the project with its layer ids settled.
  ensure_layer_ids(h.calques.edit());
  std::string id = h.id;
  p.habillages.push_back(std::move(h));
  p.modified = true;
  return id;
}

std::optional<std::string> duplicate_habillage(Project& p, std::string_view id) {
  const Habillage* h = find_habillage(p.habillages, id);
  if (!h) return std::nullopt;
  // Copied before the append, which may move the dressings, as in duplicate_style. Here
  // add_habillage also makes the name unique, so a second copy of "Logo" is "Logo (copie) 2" when
  // the label is untranslated.
  std::string name = copy_name(h->name);
  std::vector<Calque> calques = h->calques;
  return add_habillage(p, std::move(name), std::move(calques));
}

const Habillage* playlist_habillage(const ProjectRecord& p, const std::optional<std::string>& playlist_id) {
  // An unknown playlist id falls back to the active playlist, so null here means no playlist at
  // all or no selection.
  const PlaylistDef* pl = playlist_by_id(p, playlist_id);
  if (!pl || !pl->habillage) return nullptr;
  return find_habillage(p.habillages, *pl->habillage);
}

void playlist_add_habillage(Project& p, const std::string& id, std::optional<std::size_t> at) {
  p.modified = true;
  if (PlaylistDef* pl = active_playlist(p)) add_to_list(pl->habillages, id, at);
}

}  // namespace project
