/*
 * Builds the small projects that the history's tests edit, undo and describe. The helpers fill in
 * only an id, a name and the little a test needs, and small_project() puts them together with ids
 * and names that the tests quote literally, so changing one here changes expected results there.
 */
#pragma once
// Small projects for the history's tests: named items with fixed ids.
#include <string>

#include "project/project.h"
#include "project/scene_source.h"

namespace historique::testing {

// Every scene has the same source, so two scenes differ only by id and name until a test edits
// them.
inline project::SceneDef scene(std::string id, std::string name) {
  project::SceneDef s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.source = project::source_from_key_text("proc:galaxie");
  return s;
}

inline project::PlaylistDef playlist(std::string id, std::string name) {
  project::PlaylistDef p;
  p.id = std::move(id);
  p.name = std::move(name);
  return p;
}

inline project::StyleDef style(std::string id, std::string name) {
  project::StyleDef s;
  s.id = std::move(id);
  s.name = std::move(name);
  return s;
}

inline project::EffectDef effect(std::string id, std::string kind) {
  project::EffectDef e;
  e.id = std::move(id);
  e.kind = std::move(kind);
  return e;
}

inline project::Calque image_layer(std::string id, std::string nom) {
  project::Calque c;
  c.id = std::move(id);
  c.nom = std::move(nom);
  c.sorte = project::sorte::Image{};
  return c;
}

// Layer ids start again at c0 in each dressing, so they are unique only within it.
inline project::Habillage dressing(std::string id, std::string name, int layers) {
  project::Habillage h;
  h.id = std::move(id);
  h.name = std::move(name);
  for (int i = 0; i < layers; ++i) h.calques.push_back(image_layer("c" + std::to_string(i), "Image " + std::to_string(i)));
  return h;
}

// Two scenes, two playlists, one style, one dressing; serial 1.
inline project::Project small_project() {
  project::Project p;
  p.name = "Essai";
  p.version = 3;
  p.serial = 1;
  p.scenes = {scene("s1", "Ville"), scene("s2", "Forêt")};
  p.playlists = {playlist("p1", "Principale"), playlist("p2", "Soirée")};
  // Playlists refer to scenes by id. The second playlist is left empty.
  p.playlists[0].scenes = {"s1", "s2"};
  p.styles = {style("st1", "Nuit")};
  p.styles[0].effects = {effect("e1", "zoom"), effect("e2", "glitch")};
  p.habillages = {dressing("h1", "Logo", 2)};
  return p;
}

}  // namespace historique::testing
