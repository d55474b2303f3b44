// Studio edits of reactions written into the project.
#include "model/save_edits.h"

#include <map>

#include <spdlog/spdlog.h>

#include "ecs/name.h"
#include "i18n/i18n.h"
#include "model/reactions.h"
#include "project/notices.h"
#include "project/project.h"
#include "project/project_io.h"

namespace model {

namespace {

enum class Notice { Queue, Quiet };

project::SceneDef* find(project::Project& p, const std::string& id) {
  for (project::SceneDef& s : p.scenes)
    if (s.id == id) return &s;
  return nullptr;
}

std::string saved_message(std::size_t n, const std::string& name) {
  if (n == 0) return i18n::tr_args("Enregistré : « {nom} » identique à l'original", {{"nom", name}});
  if (n == 1) return i18n::tr_args("Enregistré : 1 objet retouché dans « {nom} »", {{"nom", name}});
  return i18n::tr_args("Enregistré : {n} objets retouchés dans « {nom} »", {{"n", std::to_string(n)}, {"nom", name}});
}

// Edits that cannot go anywhere: the user is told, not only the log.
core::Error lost(std::string error, Notice notice) {
  spdlog::warn("retouches non enregistrées : {}", error);
  if (notice == Notice::Queue) project::notify(i18n::tr_args("Retouches non enregistrées : {erreur}", {{"erreur", error}}));
  return core::err(std::move(error));
}

core::Result<std::string> save(ModelState& view, ReactionEntries entries, project::Project& project,
                               Notice notice) {
  if (!view.scene_id) return lost(std::string(i18n::tr("cette source n'est pas une scène du projet")), notice);

  // By name, bytewise; the entry given last wins.
  std::map<std::string, std::string> current;
  for (ReactionEntry& e : entries) current[std::move(e.first)] = std::move(e.second);
  // An object without reactions counts as having the empty text.
  for (const ObjectEntry& o : view.objects) current.emplace(o.name, std::string());

  std::map<std::string, std::string> changed;
  for (auto& [name, text] : current) {
    auto it = view.default_reactions.find(name);
    const std::string& start = it != view.default_reactions.end() ? it->second : std::string();
    if (text != start) changed.emplace(name, text);
  }

  project::SceneDef* scene = find(project, *view.scene_id);
  if (!scene) return lost(std::string(i18n::tr("scène introuvable dans le projet")), notice);

  const std::string name = scene->name;
  scene->reactions = changed;
  const std::size_t n = changed.size();
  view.reactions = std::move(changed);
  view.edited = false;
  // The record in memory holds the edits whatever the file says; a failed
  // write leaves the project modified, so the autosave tries again.
  project.modified = true;
  if (core::Status st = project::save(project); !st) return core::err(st.error());
  return saved_message(n, name);
}

}  // namespace

ReactionEntries reaction_entries(ecs::World& world, bool studio) {
  ReactionEntries out;
  world.query<ecs::Entity, const ecs::Name, const Reactive>().each(
      [&](ecs::Entity e, const ecs::Name& name, const Reactive& r) {
        if (world.has<InEdit>(e) != studio) return;
        out.emplace_back(name.value, reactions_text(r.reactions));
      });
  return out;
}

core::Result<std::string> save_edits(ModelState& view, ReactionEntries entries, project::Project& project) {
  return save(view, std::move(entries), project, Notice::Queue);
}

void save_studio_edits(Edit& edit, ReactionEntries studio_entries, std::string& status, project::Project& project) {
  // The studio shows the outcome in its status: no notice on top of it.
  auto saved = save(edit.view(), std::move(studio_entries), project, Notice::Quiet);
  status = saved ? *saved : i18n::tr_args("Échec de l'enregistrement : {erreur}", {{"erreur", saved.error()}});
}

void save_studio_edits(ecs::World& world, std::string& status) {
  auto edit = world.res_mut<Edit>();
  auto project = world.res_mut<project::Project>();
  if (!edit || !project) return;
  save_studio_edits(*edit, reaction_entries(world, true), status, *project);
}

void save_pending_edits(ModelState& view, std::optional<ReactionEntries> entries, project::Project& project) {
  if (!entries || !view.edited) return;
  auto saved = save_edits(view, std::move(*entries), project);
  if (saved)
    spdlog::info("{} (automatique)", *saved);
  else
    spdlog::warn("enregistrement impossible : {}", saved.error());
}

void save_on_exit(ecs::SystemContext& ctx) {
  bool exiting = false;
  for (const ecs::AppExit& e : ctx.read<ecs::AppExit>()) {
    (void)e;
    exiting = true;
  }
  if (!exiting) return;
  auto project = ctx.res_mut<project::Project>();
  if (!project) return;
  ecs::World& world = ctx.world();
  if (auto live = ctx.res_mut<ModelState>()) {
    std::optional<ReactionEntries> entries;
    if (live->edited) entries = reaction_entries(world, false);
    save_pending_edits(*live, std::move(entries), *project);
  }
  if (auto edit = ctx.res_mut<Edit>()) {
    std::optional<ReactionEntries> entries;
    if (edit->edited) entries = reaction_entries(world, true);
    save_pending_edits(edit->view(), std::move(entries), *project);
  }
  // The file is written at every exit; a failed write is not announced as
  // done (a project that has no file yet has nothing to announce).
  if (core::Status st = project::save(*project); st)
    spdlog::info("projet enregistré à la fermeture");
  else if (!project->path.empty())
    spdlog::warn("projet non enregistré à la fermeture : {}", st.error());
}

}  // namespace model
