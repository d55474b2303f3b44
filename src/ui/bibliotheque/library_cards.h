#pragma once
// The scene library's cards: one item type for whatever a card stands for
// (a project scene, an unused file of the models folder, a built-in source,
// a catalogue item, a scene template), the three producers of the panel's
// origins, and the filter applied before the grid draws them.
//
//   ui::bibliotheque::ProjectCards walk{project, library};
//   while (auto card = walk.next()) cards.push_back(std::move(*card));
//   std::erase_if(cards, [&](const Card& c) { return !visible(c, filter); });
//
// The panel keeps its cards from frame to frame in a CardShelf, which makes
// them again only when what they are made of changed:
//
//   const std::vector<Card>& all = shelf.cards(origin, {project, library, catalogue, templates, seen});
//   const ShelfView& v = shelf.view(filter, favourites);   // counts and the cards shown
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalogue/contenu.h"
#include "modeles/listing.h"
#include "project/library.h"
#include "project/project.h"

namespace catalogue {
struct Catalogue;
}

namespace ui::bibliotheque {

using SceneTemplate = modeles::SceneTemplate;

struct Card {
  std::optional<::catalogue::Contenu> catalogue_item;  // catalogue cards only
  std::string key;                                   // its identity and favourite key
  std::string title;
  std::string detail;   // a library entry's file path, else empty
  std::string source;   // the scene source key a new scene is made from (catalogue cards: empty, the card finds its file)
  std::vector<std::string> thumbnails;  // thumbnail keys, the preferred first
  std::optional<SceneTemplate> template_;  // template cards only
  std::optional<std::string> scene_id;     // project scene cards only
  std::uint8_t kind = 0;  // 0 model, 1 procedural, 2 video, 3 camera, 4 screen, 5 window
};

// The category chip of a kind: 1 Procédurales, 2 3D, 3 Vidéos, 4 En direct.
unsigned category(std::uint8_t kind);

// Origin Projet: a "scn:" card per project scene, then a "prf:" card per
// file of the library that no scene's source key names byte for byte.
class ProjectCards {
public:
  ProjectCards(const project::Project& project, const project::Library& library);
  std::optional<Card> next();

private:
  const project::Project& project_;
  const project::Library& library_;
  std::size_t scene_ = 0, file_ = 0;
  std::vector<std::string> used_;
};

// Origin Catalogue: a "src:" card per built-in source, then a "cat:" card
// per catalogue item (withdrawn ones only while their file is here).
class CatalogueCards {
public:
  CatalogueCards(const project::Library& library, const ::catalogue::Catalogue* catalogue);
  std::optional<Card> next();

private:
  const project::Library& library_;
  const ::catalogue::Catalogue* catalogue_;
  std::size_t source_ = 0, item_ = 0;
};

// Origin Modèles: an "mdl:" card per cached template; nothing without a cache.
class ModelCards {
public:
  explicit ModelCards(const std::optional<std::vector<SceneTemplate>>& templates);
  std::optional<Card> next();

private:
  const std::optional<std::vector<SceneTemplate>>& templates_;
  std::size_t at_ = 0;
};

// A deep copy of a template's record (the scene and its optional style).
project::SceneModel card_clone(const project::SceneModel& model);

// The templates of the library's "scenes" folder, sorted by their scene's
// lower-cased name (stable: equal names keep the listing order).
std::vector<SceneTemplate> sorted_templates(std::vector<SceneTemplate> listed);

// What the panel's header and chips choose.
struct CardFilter {
  bool favourites_only = false;
  unsigned chip = 0;   // 0 Tout
  std::string text;    // folded with search_key before comparing
};
// Whether a card stays: a favourite when asked, of the chip's category,
// its title (else its detail) holding the folded text.
bool visible(const Card& card, const CardFilter& filter, const std::set<std::string>& favourites);

// The chips' counts over cards: every card, then each category (1 to 4).
std::array<std::size_t, 5> chip_counts(const std::vector<const Card*>& cards);

// What an origin's cards are made of.
struct ShelfInputs {
  const project::Project& project;
  const project::Library& library;
  const ::catalogue::Catalogue* catalogue;
  const std::optional<std::vector<SceneTemplate>>& templates;
  // Raised each time a withdrawn catalogue item's file was first looked up
  // or found come or gone: whether such an item is listed depends on it.
  std::uint64_t withdrawn_looked_up = 0;
};

// What the panel shows of the origin's cards under its header's choices.
struct ShelfView {
  std::size_t favourites = 0;          // favourite cards of the origin
  std::array<std::size_t, 5> chips{};  // chip_counts after the favourites-only filter
  std::vector<const Card*> shown;      // the cards that pass every filter, in order
};

// An origin's cards kept from frame to frame. Each frame compares what they
// are made of (the sources, the catalogue's items, the project's scenes and
// files, the templates) with what they were made of, without copying; they
// are made again only when that differs, and the view only when the cards or
// the filter or the favourites changed.
class CardShelf {
public:
  const std::vector<Card>& cards(unsigned origin, const ShelfInputs& in);
  // Valid until the next call of cards() or view().
  const ShelfView& view(const CardFilter& filter, const std::set<std::string>& favourites);
  // How many times the cards were made.
  std::uint64_t made() const { return made_; }

private:
  struct SceneInputs {
    std::string id, name;
    project::SceneSource source;
  };
  bool same_inputs(unsigned origin, const ShelfInputs& in) const;
  void remember(unsigned origin, const ShelfInputs& in);

  std::optional<unsigned> origin_;
  std::vector<Card> cards_;
  std::uint64_t made_ = 0;
  // What the cards were made of (the origin's part only).
  std::vector<project::SourceItem> sources_;
  bool catalogue_ = false;
  std::vector<::catalogue::Contenu> items_;
  std::uint64_t withdrawn_looked_up_ = 0;
  std::filesystem::path project_path_;
  std::vector<SceneInputs> scenes_;
  std::vector<project::SourceItem> files_;
  std::optional<std::vector<SceneTemplate>> templates_;
  // The view and what it was made for.
  ShelfView view_;
  std::optional<std::uint64_t> view_made_;
  bool view_favourites_only_ = false;
  unsigned view_chip_ = 0;
  std::string view_text_;
  std::set<std::string> view_favourites_;
};

}  // namespace ui::bibliotheque
