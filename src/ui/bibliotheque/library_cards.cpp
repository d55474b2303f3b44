#include "ui/bibliotheque/library_cards.h"

#include <algorithm>

#include "catalogue/catalogue.h"
#include "dossier/chemin.h"
#include "media/source_key.h"
#include "project/text_order.h"
#include "thumbs/keys.h"
#include "thumbs/paths.h"
#include "ui/elements/search_key.h"

namespace ui::bibliotheque {

unsigned category(std::uint8_t kind) {
  switch (kind) {
    case 0: return 2;
    case 1: return 1;
    case 2: return 3;
    default: return 4;
  }
}

namespace {

// A library entry's file path: a model's key is its path, a video's follows
// "video:"; built-in sources have none.
std::string entry_path(const project::SourceItem& e) {
  if (e.kind == project::SourceKind::Model) return e.key;
  if (e.kind == project::SourceKind::Video && e.key.starts_with("video:")) return e.key.substr(6);
  return {};
}

Card entry_card(std::string_view prefix, const project::SourceItem& e) {
  Card c;
  c.key = std::string(prefix) + e.key;
  c.title = e.label;
  c.detail = entry_path(e);
  c.source = e.key;
  c.thumbnails = thumbs::thumb_key(e.key);
  c.kind = static_cast<std::uint8_t>(e.kind);
  return c;
}

}  // namespace

ProjectCards::ProjectCards(const project::Project& project, const project::Library& library)
    : project_(project), library_(library) {
  used_.reserve(project.scenes.size());
  for (const project::SceneDef& s : project.scenes) used_.push_back(media::source_key(s.source));
  std::sort(used_.begin(), used_.end());
}

std::optional<Card> ProjectCards::next() {
  if (scene_ < project_.scenes.size()) {
    const project::SceneDef& s = project_.scenes[scene_++];
    Card c;
    c.key = "scn:" + s.id;
    c.title = s.name;
    c.source = media::source_key(s.source);
    if (auto own = thumbs::vignette_path(project_.path, s.id)) c.thumbnails.push_back(*own);
    for (std::string& k : thumbs::thumb_key(c.source)) c.thumbnails.push_back(std::move(k));
    c.scene_id = s.id;
    c.kind = static_cast<std::uint8_t>(s.source.index());
    return c;
  }
  while (file_ < library_.files.size()) {
    const project::SourceItem& e = library_.files[file_++];
    if (std::binary_search(used_.begin(), used_.end(), e.key)) continue;  // byte for byte: case and separators count
    return entry_card("prf:", e);
  }
  return std::nullopt;
}

CatalogueCards::CatalogueCards(const project::Library& library, const ::catalogue::Catalogue* catalogue)
    : library_(library), catalogue_(catalogue) {}

std::optional<Card> CatalogueCards::next() {
  if (source_ < library_.sources.size()) return entry_card("src:", library_.sources[source_++]);
  if (!catalogue_) return std::nullopt;
  while (item_ < catalogue_->items.size()) {
    const ::catalogue::Contenu& item = catalogue_->items[item_++];
    // Only a withdrawn item needs its file to be listed; the others' file is
    // looked for by their card when drawn (a walk of every item each frame
    // would ask the disk about each).
    if (item.retire && !::catalogue::local_file(catalogue_->places, item)) continue;
    Card c;
    c.catalogue_item = item;
    c.key = "cat:" + item.id;
    c.title = item.nom;
    c.kind = item.is_video() ? 2 : 0;
    return c;
  }
  return std::nullopt;
}

ModelCards::ModelCards(const std::optional<std::vector<SceneTemplate>>& templates) : templates_(templates) {}

std::optional<Card> ModelCards::next() {
  if (!templates_ || at_ >= templates_->size()) return std::nullopt;
  const SceneTemplate& t = (*templates_)[at_++];
  Card c;
  c.key = "mdl:" + t.folder.filename().string();
  c.title = t.model.scene.name;
  c.source = media::source_key(t.model.scene.source);
  c.thumbnails.push_back(dossier::slashes(t.folder / "vignette"));
  for (std::string& k : thumbs::thumb_key(c.source)) c.thumbnails.push_back(std::move(k));
  c.template_ = SceneTemplate{t.folder, card_clone(t.model)};
  c.kind = static_cast<std::uint8_t>(t.model.scene.source.index());
  return c;
}

project::SceneModel card_clone(const project::SceneModel& model) { return model; }

std::vector<SceneTemplate> sorted_templates(std::vector<SceneTemplate> listed) {
  std::stable_sort(listed.begin(), listed.end(), [](const SceneTemplate& a, const SceneTemplate& b) {
    return project::name_less(a.model.scene.name, b.model.scene.name);
  });
  return listed;
}

bool visible(const Card& card, const CardFilter& filter, const std::set<std::string>& favourites) {
  if (filter.favourites_only && !favourites.count(card.key)) return false;
  if (filter.chip != 0 && category(card.kind) != filter.chip) return false;
  if (filter.text.empty()) return true;
  const std::string want = ui::elements::search_key(filter.text);
  return ui::elements::search_key(card.title).find(want) != std::string::npos ||
         ui::elements::search_key(card.detail).find(want) != std::string::npos;
}

}  // namespace ui::bibliotheque
