/*
 * Decides which dressings a list shows, the texts around them, and what a frame's requests do to
 * the project. The texts and the playlist button are worked out from the project record without
 * changing it; changes go through press_playlist_button and carry_out. Creating, copying and
 * duplicating happen at once, while renaming, deleting and storing as a template are only handed
 * back in the ListOutcome for the caller to follow up.
 */
#include "ui/habillage/dressing_list.h"

#include <algorithm>

#include "i18n/i18n.h"
#include "project/style_ops.h"
#include "ui/elements/search_key.h"

namespace ui::habillage {

// The prefix keeps a template and a project dressing with the same key apart within one set of
// favourites.
std::string favourite_key(bool template_row, std::string_view key) {
  std::string k = template_row ? "habm:" : "hab:";
  k.append(key);
  return k;
}

bool list_filter(std::string_view folded_search, bool favourites_only, const std::set<std::string>& favourites,
                 std::string_view display_name, std::string_view key) {
  // Only the name is folded here, so the search must come already folded by the same search_key;
  // an empty search skips the folding.
  if (!folded_search.empty() && ui::elements::search_key(display_name).find(folded_search) == std::string::npos)
    return false;
  if (!favourites_only) return true;
  return favourites.count(std::string(key)) != 0;
}

bool list_needs_reading(std::optional<std::uint64_t> stored, std::uint64_t frame) {
  // Reads again after a gap of at least one frame: at frame 10 a stored 9 is kept, a stored 8 is
  // read anew.
  return !stored || *stored + 1 < frame;
}

std::size_t favourite_count(const std::vector<std::string>& keys, const std::set<std::string>& favourites) {
  std::size_t n = 0;
  for (const std::string& k : keys) n += favourites.count(k);
  return n;
}

std::string layer_count_text(std::size_t n) {
  if (n == 1) return std::string(i18n::tr("1 calque"));
  return i18n::tr_args("{n} calques", {{"n", n}});
}

std::string playlist_count_text(const project::ProjectRecord& p, std::string_view id) {
  std::size_t n = 0;
  // Counts playlists, not entries: one that lists the dressing twice adds 1.
  for (const auto& pl : p.playlists)
    if (std::find(pl.habillages.begin(), pl.habillages.end(), id) != pl.habillages.end()) ++n;
  if (n == 0) return std::string(i18n::tr("dans aucune playlist"));
  if (n == 1) return std::string(i18n::tr("1 playlist"));
  return i18n::tr_args("{n} playlists", {{"n", n}});
}

std::string project_row_subtitle(const project::ProjectRecord& p, const project::Habillage& h) {
  return layer_count_text(h.calques.size()) + " · " + playlist_count_text(p, h.id);
}

std::string empty_list_hint(bool favourites_only, bool templates) {
  // The favourites hint comes first, so it also serves a template list filtered to favourites.
  if (favourites_only) return std::string(i18n::tr("Aucun favori : cliquez l'étoile d'une ligne."));
  if (templates)
    return std::string(i18n::tr("Aucun modèle : « Enregistrer comme modèle » dans l'atelier en range un ici."));
  return std::string(i18n::tr("Aucun habillage pour l'instant."));
}

PlaylistButton playlist_button(const project::ProjectRecord& p, std::string_view id) {
  if (id.empty() || !project::find_habillage(p.habillages, id)) return PlaylistButton::None;
  const project::PlaylistDef* pl = project::active_playlist(p);
  if (!pl) return PlaylistButton::None;
  if (std::find(pl->habillages.begin(), pl->habillages.end(), id) == pl->habillages.end()) return PlaylistButton::Add;
  // An active playlist with no current dressing compares unequal to any id, so it offers Show too.
  if (pl->habillage != std::optional<std::string>(std::string(id))) return PlaylistButton::Show;
  return PlaylistButton::None;
}

std::string playlist_button_label(const project::ProjectRecord& p, PlaylistButton b) {
  if (b == PlaylistButton::Add) {
    const project::PlaylistDef* pl = project::active_playlist(p);
    return i18n::tr_args("Ajouter à la playlist « {nom} »", {{"nom", pl ? pl->name : std::string()}});
  }
  if (b == PlaylistButton::Show) return std::string(i18n::tr("Afficher dans le live"));
  return {};
}

void press_playlist_button(project::Project& p, const std::string& id, PlaylistButton b) {
  if (b == PlaylistButton::Add) {
    project::playlist_add_habillage(p, id);
  } else if (b == PlaylistButton::Show) {
    // Looked up again because the press only carries the kind of button; without an active
    // playlist nothing changes. The field is written directly, so the project is marked modified
    // here.
    if (project::PlaylistDef* pl = project::active_playlist(p)) {
      pl->habillage = id;
      p.modified = true;
    }
  }
}

// Requests are not exclusive: `edited` is overwritten in the order create, copy, duplicate,
// select, so a known selection wins over a dressing made in the same call. Ids of project
// dressings that are no longer found are dropped silently.
ListOutcome carry_out(project::Project& p, const ListRequests& r, const ImportTemplate& import_template) {
  ListOutcome out;
  auto known = [&](const std::optional<std::string>& id) {
    return id && project::find_habillage(p.habillages, *id) != nullptr;
  };
  if (r.create) {
    const std::string name = i18n::tr_args("Habillage {n}", {{"n", p.habillages.size() + 1}});
    out.edited = project::add_habillage(p, name, {});
    out.origin_project = true;
  }
  if (r.copy_template) {
    // Without an importer the template's layers are taken as they stand.
    std::vector<project::Calque> layers =
        import_template ? import_template(r.copy_template->first, r.copy_template->second) : r.copy_template->second.calques.view();
    out.edited = project::add_habillage(p, r.copy_template->first, std::move(layers));
    out.origin_project = true;
  }
  if (known(r.duplicate))
    if (auto copy = project::duplicate_habillage(p, *r.duplicate)) out.edited = *copy;
  if (known(r.select)) out.edited = *r.select;
  if (known(r.rename)) out.rename_prompt = *r.rename;
  if (known(r.store_template)) out.store_prompt = *r.store_template;
  if (known(r.remove)) out.confirm_delete = *r.remove;
  // Passed on without the `known` test, which only finds the project's own dressings and would
  // reject a template's key.
  if (r.toggle_favourite) out.toggle_favourite = *r.toggle_favourite;
  if (r.delete_template) out.confirm_delete_template = *r.delete_template;
  return out;
}

}  // namespace ui::habillage
