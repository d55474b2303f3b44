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
// Cards live for one frame; nothing of them is kept but what a click copies out.
#include <cstddef>
#include <cstdint>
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

}  // namespace ui::bibliotheque
