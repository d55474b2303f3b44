/*
 * Makes the scene library's cards and keeps them between frames. Three producers each walk one
 * origin, giving a card per next() until nullopt; they hold references to their inputs and must
 * not outlive them. CardShelf drains the producer of the origin asked for, keeps copies of the
 * inputs, and makes the cards again only when a comparison finds a difference. Its view() filters
 * the kept cards into pointers to them, so cards() has to run first, and a counter ties each view
 * to the batch of cards it was built from.
 */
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

// The result is never 0, which the filter reserves for "every category". Kinds 3 to 5 share
// category 4, and so would an unknown kind.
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
  // The prefix is six characters long, so "video:a/b.mp4" gives "a/b.mp4". A video key without it
  // falls through to the empty path.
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
  // The enum's number becomes the card's kind, so SourceKind has to keep the numbering that
  // category() expects.
  c.kind = static_cast<std::uint8_t>(e.kind);
  return c;
}

}  // namespace

ProjectCards::ProjectCards(const project::Project& project, const project::Library& library)
    : project_(project), library_(library) {
  used_.reserve(project.scenes.size());
  for (const project::SceneDef& s : project.scenes) used_.push_back(media::source_key(s.source));
  // next() looks files up with a binary search, which is only valid on a sorted list. Two scenes
  // sharing a source leave a duplicate here, which does no harm.
  std::sort(used_.begin(), used_.end());
}

// Scenes come first, then files. Both cursors move on before the card is built, so each call
// resumes where the last one stopped.
std::optional<Card> ProjectCards::next() {
  if (scene_ < project_.scenes.size()) {
    const project::SceneDef& s = project_.scenes[scene_++];
    Card c;
    c.key = "scn:" + s.id;
    c.title = s.name;
    c.source = media::source_key(s.source);
    // The scene's own picture goes in ahead of its source's, since the first thumbnail is the
    // preferred one; without one, the source's keys stand alone.
    if (auto own = thumbs::vignette_path(project_.path, s.id)) c.thumbnails.push_back(*own);
    for (std::string& k : thumbs::thumb_key(c.source)) c.thumbnails.push_back(std::move(k));
    c.scene_id = s.id;
    // The position of the alternative held serves as the kind: reordering the alternatives of
    // SceneSource would move scenes to other chips.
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
  // Without a catalogue the walk ends after the built-in sources.
  if (!catalogue_) return std::nullopt;
  // A loop rather than a single test, because nullopt means the end: a withdrawn item has to be
  // stepped over without stopping the walk.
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
    // An item that is not a video counts as a model, so kind 0 puts it under chip 2 and kind 2
    // puts a video under chip 3.
    c.kind = item.is_video() ? 2 : 0;
    return c;
  }
  return std::nullopt;
}

ModelCards::ModelCards(const std::optional<std::vector<SceneTemplate>>& templates) : templates_(templates) {}

std::optional<Card> ModelCards::next() {
  // A missing cache and an empty one end the walk alike, at the first call.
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

// The cheap tests come first, and text is folded only when there is some to look for. Title and
// detail are folded like the wanted text, so the comparison is between like forms.
bool visible(const Card& card, const CardFilter& filter, const std::set<std::string>& favourites) {
  if (filter.favourites_only && !favourites.count(card.key)) return false;
  if (filter.chip != 0 && category(card.kind) != filter.chip) return false;
  if (filter.text.empty()) return true;
  const std::string want = ui::elements::search_key(filter.text);
  return ui::elements::search_key(card.title).find(want) != std::string::npos ||
         ui::elements::search_key(card.detail).find(want) != std::string::npos;
}

// For kinds 0, 2, 2 and 4 the result is {4, 0, 1, 2, 1}: the total, then one model, two videos and
// one live source.
std::array<std::size_t, 5> chip_counts(const std::vector<const Card*>& cards) {
  std::array<std::size_t, 5> counts{};
  counts[0] = cards.size();
  for (const Card* k : cards)
    if (const unsigned cat = category(k->kind); cat >= 1 && cat <= 4) ++counts[cat];
  return counts;
}

namespace {

// Paths compared by their text: the panel's inputs are copies of one another.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) { return a.native() == b.native(); }

}  // namespace

// Compares just the inputs that the origin's producer reads, the same ones remember() stores. A
// field newly used by a card must be added to both, or the shelf would go on showing stale cards.
bool CardShelf::same_inputs(unsigned origin, const ShelfInputs& in) const {
  if (origin_ != origin) return false;
  // Whether a catalogue exists is compared apart from its items, so none at all and an empty one
  // remain distinct.
  if (origin == 0)
    return sources_ == in.library.sources && catalogue_ == (in.catalogue != nullptr) &&
           (!in.catalogue || items_ == in.catalogue->items) && withdrawn_looked_up_ == in.withdrawn_looked_up;
  if (origin == 1) {
    // The scene counts are compared here first, which keeps the indexing below within both lists.
    if (!same_path(project_path_, in.project.path) || files_ != in.library.files ||
        scenes_.size() != in.project.scenes.size())
      return false;
    for (std::size_t i = 0; i < scenes_.size(); ++i) {
      const project::SceneDef& s = in.project.scenes[i];
      // Only the id, name and source of a scene reach its card, so other edits to a scene do not
      // cause a new batch.
      if (scenes_[i].id != s.id || scenes_[i].name != s.name || scenes_[i].source != s.source) return false;
    }
    return true;
  }
  if (templates_.has_value() != in.templates.has_value()) return false;
  if (!templates_) return true;
  if (templates_->size() != in.templates->size()) return false;
  for (std::size_t i = 0; i < templates_->size(); ++i) {
    const SceneTemplate& a = (*templates_)[i];
    const SceneTemplate& b = (*in.templates)[i];
    if (!same_path(a.folder, b.folder) || a.model != b.model) return false;
  }
  return true;
}

// Clears the lists of all origins before storing one, so copies for an origin no longer shown are
// not held. The catalogue flag and lookup count may stay stale, as they are read only for origin
// 0, which sets them.
void CardShelf::remember(unsigned origin, const ShelfInputs& in) {
  origin_ = origin;
  sources_.clear();
  items_.clear();
  scenes_.clear();
  files_.clear();
  templates_.reset();
  project_path_.clear();
  if (origin == 0) {
    sources_ = in.library.sources;
    catalogue_ = in.catalogue != nullptr;
    if (in.catalogue) items_ = in.catalogue->items;
    withdrawn_looked_up_ = in.withdrawn_looked_up;
  } else if (origin == 1) {
    project_path_ = in.project.path;
    files_ = in.library.files;
    scenes_.reserve(in.project.scenes.size());
    for (const project::SceneDef& s : in.project.scenes) scenes_.push_back({s.id, s.name, s.source});
  } else {
    templates_ = in.templates;
  }
}

const std::vector<Card>& CardShelf::cards(unsigned origin, const ShelfInputs& in) {
  if (made_ > 0 && same_inputs(origin, in)) return cards_;
  // From here the pointers in view_.shown no longer hold, until view() rebuilds them.
  cards_.clear();
  auto drain = [&](auto&& walk) {
    while (auto card = walk.next()) cards_.push_back(std::move(*card));
  };
  if (origin == 0) drain(CatalogueCards(in.library, in.catalogue));
  else if (origin == 1) drain(ProjectCards(in.project, in.library));
  else drain(ModelCards(in.templates));
  remember(origin, in);
  // The new number makes the next view() rebuild even if filter and favourites are unchanged.
  ++made_;
  return cards_;
}

const ShelfView& CardShelf::view(const CardFilter& filter, const std::set<std::string>& favourites) {
  // view_made_ starts as nullopt, so the first call never matches and always builds.
  if (view_made_ == made_ && view_favourites_only_ == filter.favourites_only && view_chip_ == filter.chip &&
      view_text_ == filter.text && view_favourites_ == favourites)
    return view_;
  view_ = {};
  std::vector<const Card*> kept;
  kept.reserve(cards_.size());
  for (const Card& k : cards_) {
    const bool favourite = favourites.count(k.key) > 0;
    // Counted before any filter, so the number covers the whole origin.
    if (favourite) ++view_.favourites;
    if (!filter.favourites_only || favourite) kept.push_back(&k);
  }
  // Counted before the chip and text are applied, so choosing a chip or typing does not alter the
  // chips' numbers.
  view_.chips = chip_counts(kept);
  // The favourites are already kept to: the chip and the text remain.
  const CardFilter rest{false, filter.chip, filter.text};
  for (const Card* k : kept)
    if (visible(*k, rest, favourites)) view_.shown.push_back(k);
  // Records what this view was made for; every value that decides its content must be stored here
  // and compared at the top.
  view_made_ = made_;
  view_favourites_only_ = filter.favourites_only;
  view_chip_ = filter.chip;
  view_text_ = filter.text;
  view_favourites_ = favourites;
  return view_;
}

}  // namespace ui::bibliotheque
