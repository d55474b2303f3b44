/*
 * Builds a small in-memory project with fixed ids, so that tests can write paths such as
 * "scene/s1/fx/e1/segments" as literals. It also holds entries with no id or an unknown kind, for
 * the edge cases. The pointers handed out by ctx() lead into the World, which must outlive every
 * context and target taken from it.
 */
#pragma once
// A project holding one item of every kind a control path reaches, with
// the live state and the analysis settings beside it.
#include "analysis/analysis.h"
#include "live/live.h"
#include "midi/paths.h"
#include "project/config.h"
#include "project/project.h"
#include "project/scene_source.h"

namespace midi::testing {

inline project::EffectDef effect(std::optional<std::string> id, std::string kind) {
  project::EffectDef e;
  e.id = std::move(id);
  e.kind = std::move(kind);
  return e;
}

struct World {
  project::Project project;
  live::Live live{project::Config{}};
  analysis::Settings analysis;

  World() {
    project.name = "Essai";
    project::SceneDef tunnel;
    tunnel.id = "s1";
    tunnel.name = "Ville";
    tunnel.source = project::source_from_key_text("proc:tunnel");
    // Links s1 to the style built below, through which its effects are reached. The scene s2 has
    // no style, so its fx paths lead nowhere.
    tunnel.style = "st1";
    project::SceneDef model;
    model.id = "s2";
    model.name = "Robot";
    model.source = project::source_from_key_text("/medias/robot.glb");
    project.scenes = {tunnel, model};

    project::StyleDef nuit;
    nuit.id = "st1";
    nuit.name = "Nuit";
    project::EffectDef k = effect("e1", "kaleidoscope");
    // The second reaction drives a parameter that a kaleidoscope does not have, which exercises
    // the -1 to 1 range given when no parameter's span is known.
    k.react = {project::FxReact{"bass", "segments", 2.0f, 0.5f, 0.0f},
               project::FxReact{"mid", "inconnu", 0.5f, 0.5f, 0.1f}};
    nuit.effects = {k, effect("e2", "miroir"), effect(std::nullopt, "zoom"), effect("e4", "inexistant"),
                    effect("e5", "image")};
    project.styles = {nuit};

    project::Habillage h;
    h.id = "h1";
    h.name = "Logo";
    project::Calque image;
    image.id = "c1";
    image.nom = "Marque";
    project::sorte::Image si;
    si.effet = effect(std::nullopt, "image");
    si.effet.react = {project::FxReact{"bass", "taille", 0.15f, 0.5f, 0.0f}};
    image.sorte = si;
    project::Calque text;
    text.id = "c2";
    text.nom = "Titre";
    project::sorte::Texte st;
    st.texte = "Bonsoir";
    st.effet = effect(std::nullopt, "image");
    text.sorte = st;
    project::Calque odd;
    odd.id = "c3";
    odd.nom = "Autre";
    odd.sorte = project::sorte::Inconnu{};
    h.calques = {image, text, odd};
    project.habillages = {h};

    project::PlaylistDef p;
    p.id = "p1";
    p.name = "Principale";
    project.playlists = {p};
  }

  // The pointers are not const because resolving a path can add a parameter to the project.
  TargetContext ctx() { return TargetContext{&project, &live, &analysis}; }
};

}  // namespace midi::testing
