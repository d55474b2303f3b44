#include "ui/fichiers/missing.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "catalogue/places.h"
#include "dossier/chemin.h"
#include "dossier/fichier.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "model/sources.h"
#include "ui/dialogues/button_row.h"
#include "ui/dialogues/help.h"
#include "ui/elements/look.h"
#include "ui/dialogues/file_dialog.h"

namespace ui::fichiers {

namespace {

namespace fs = std::filesystem;
namespace el = ui::elements;

constexpr float kWidth = 380.0f, kListHeight = 220.0f;

const std::string* model_or_video_file(const project::SceneDef& scene) {
  if (const auto* m = std::get_if<project::repr::Blender>(&scene.source)) return &m->fichier;
  if (const auto* v = std::get_if<project::repr::Video>(&scene.source)) return &v->fichier;
  return nullptr;
}

const catalogue::Contenu* item_of(const catalogue::Catalogue& c, const std::string& id) {
  for (const catalogue::Contenu& item : c.items)
    if (item.id == id) return &item;
  return nullptr;
}

}  // namespace

std::optional<std::string> next_missing_font(const texte::Texts& texts, std::vector<project::Calque>::const_iterator& at,
                                             std::vector<project::Calque>::const_iterator end) {
  while (at != end) {
    const project::Calque& layer = *at++;
    const auto* text = std::get_if<project::sorte::Texte>(&layer.sorte);
    if (!text || text->style.police.empty()) continue;
    // Before the worker has listed the fonts every family reads as present.
    if (!texts.has_font(text->style.police)) return text->style.police;
  }
  return std::nullopt;
}

std::string catalogue_line(const std::string& name, const catalogue::ItemState& state, bool waiting) {
  const std::string dot = "  ·  ";
  switch (state.kind) {
    case catalogue::ItemState::Queued: return name + dot + std::string(i18n::tr("en attente"));
    case catalogue::ItemState::Downloading: {
      const double percent = std::floor(static_cast<double>(state.progress) * 100.0);
      const long shown = std::isfinite(percent) && percent > 0.0 ? static_cast<long>(std::min(percent, 100.0)) : 0;
      return name + dot + std::to_string(shown) + " %";
    }
    case catalogue::ItemState::Failed: return name + dot + std::string(i18n::tr("échec, réessayez"));
    default: break;
  }
  if (waiting) return name + dot + std::string(i18n::tr("en attente"));
  return name;
}

MissingView prepare_missing(const UiState& state, const project::Project& project, const texte::Texts* texts,
                            catalogue::Catalogue* catalogue) {
  MissingView view;
  if (state.missing_files) view.files = *state.missing_files;
  if (texts) {
    for (const project::Habillage& h : project.habillages) {
      auto at = h.calques.cbegin();
      while (auto family = next_missing_font(*texts, at, h.calques.cend())) view.fonts.push_back(std::move(*family));
    }
    std::sort(view.fonts.begin(), view.fonts.end());
    view.fonts.erase(std::unique(view.fonts.begin(), view.fonts.end()), view.fonts.end());
  }
  if (catalogue) {
    view.download_enabled = !catalogue->list_unavailable;
    // Made every frame the window shows, over hundreds of scenes: sorted
    // lists searched by halves, nothing allocated once a scene or an item.
    // The missing list comes sorted from dossier::missing_files.
    std::vector<std::string_view> missing(view.files.begin(), view.files.end());
    if (!std::is_sorted(missing.begin(), missing.end())) std::sort(missing.begin(), missing.end());
    const auto missing_at = [&](const std::string& file) -> std::optional<std::size_t> {
      const auto it = std::lower_bound(missing.begin(), missing.end(), std::string_view(file));
      if (it == missing.end() || *it != file) return std::nullopt;
      return static_cast<std::size_t>(it - missing.begin());
    };
    // Each item's first entry in the catalogue's list, by id.
    std::vector<const catalogue::Contenu*> items;
    items.reserve(catalogue->items.size());
    for (const catalogue::Contenu& item : catalogue->items) items.push_back(&item);
    std::stable_sort(items.begin(), items.end(),
                     [](const catalogue::Contenu* a, const catalogue::Contenu* b) { return a->id < b->id; });
    const auto item_with = [&](const std::string& id) -> const catalogue::Contenu* {
      const auto it = std::lower_bound(items.begin(), items.end(), id,
                                       [](const catalogue::Contenu* c, const std::string& i) { return c->id < i; });
      return it == items.end() || (*it)->id != id ? nullptr : *it;
    };
    // Pending pairs and queued items are few; a scan finds them.
    const auto waiting = [&](const std::string& id) {
      return std::any_of(state.redownloads.begin(), state.redownloads.end(), [&](const auto& p) { return p.second == id; });
    };
    const auto queued = [&](const std::string& id) {
      return std::any_of(catalogue->queue.begin(), catalogue->queue.end(),
                         [&](const catalogue::QueueEntry& e) { return e.id == id; });
    };
    std::vector<char> listed(missing.size(), 0);
    view.entries.reserve(missing.size());
    for (const project::SceneDef& scene : project.scenes) {
      const std::string* file = model_or_video_file(scene);
      if (!file || !scene.contenu) continue;
      const std::optional<std::size_t> at = missing_at(*file);
      if (!at || listed[*at]) continue;
      const catalogue::Contenu* item = item_with(*scene.contenu);
      if (!item) continue;
      listed[*at] = 1;
      // The line tells only the queue's states apart: an item out of the queue
      // reads the same whether its file is here or not, so no file is looked at.
      const catalogue::ItemState st =
          queued(item->id) ? catalogue->item_state(*item) : catalogue::ItemState{catalogue::ItemState::Absent};
      view.entries.push_back({*file, item->id, catalogue_line(item->nom, st, waiting(item->id))});
    }
  }
  return view;
}

void missing_rows(gui::Ui& ui, std::span<const std::string> files) {
  const gui::TextStyle style{gui::Family::Ui, 11.5f, el::kHint};
  for (const std::string& f : files) dialogues::dialog_text(ui, f, style, kWidth);
}

void missing_files(gui::Ui& ui, const MissingView& view, MissingAnswer& answer) {
  dialogues::min_width(ui, kWidth);
  for (const std::string& family : view.fonts)
    dialogues::dialog_text(ui,
                           i18n::tr_args("Police absente de cet ordinateur : {nom}. Le texte s'affiche dans la "
                                         "police par défaut.",
                                         {{"nom", family}}),
                           {gui::Family::Ui, 12.0f, el::kRed}, kWidth);
  const gui::TextStyle body{gui::Family::Ui, 13.0f, el::kText};
  if (!view.files.empty()) {
    dialogues::dialog_text(ui, i18n::tr_args("Fichiers introuvables : {n}", {{"n", std::to_string(view.files.size())}}),
                           body, kWidth);
    gui::scroll_area(ui, gui::Id::of("ui::fichiers::missing_rows"), kListHeight,
                     [&] { missing_rows(ui, view.files); });
    // Wrapped at the body's own width: the hint's usual wrap at the available
    // width would let the window grow to the whole line.
    dialogues::dialog_text(ui,
                           i18n::tr("Choisissez un dossier : les fichiers y sont cherchés par leur nom, sous-dossiers "
                                    "compris. Une scène dont le fichier manque s'affiche vide."),
                           {gui::Family::Mono, 10.5f, el::kHint}, kWidth);
  } else {
    dialogues::dialog_text(ui, i18n::tr("Aucun fichier ne manque."), body, kWidth);
  }
  if (!view.entries.empty()) {
    ui.space(8.0f);
    dialogues::dialog_text(ui, i18n::tr_args("Venus du catalogue : {n}", {{"n", std::to_string(view.entries.size())}}),
                           body, kWidth);
    const gui::TextStyle line{gui::Family::Ui, 11.5f, el::kHint};
    for (const CatalogueEntry& e : view.entries) dialogues::dialog_text(ui, e.line, line, kWidth);
    gui::ButtonLook look;
    look.enabled = view.download_enabled;
    if (gui::button(ui, i18n::tr("Télécharger depuis le catalogue"), look).clicked && view.download_enabled)
      answer.download = true;
    if (!view.download_enabled) ui.hover_text(i18n::tr("Le site est injoignable : réessayez une fois connecté."));
  }
  ui.space(8.0f);
  dialogues::Inputs in;
  in.files_missing = !view.files.empty();
  dialogues::button_row(ui, dialogues::Row::MissingFiles, {&answer.search, &answer.close}, in);
}

bool take_redownloads(UiState& state, project::Project& project, const catalogue::Catalogue& catalogue,
                      midi::Rebuilds* rebuilds) {
  std::vector<std::pair<std::string, std::string>> waiting = std::exchange(state.redownloads, {});
  const fs::path folder = dossier::absolute(project.path).parent_path();
  std::size_t found = 0;
  for (auto& pair : waiting) {
    const catalogue::Contenu* item = item_of(catalogue, pair.second);
    std::optional<std::string> local = item ? catalogue::local_file(catalogue.places, *item) : std::nullopt;
    if (!local) {
      state.redownloads.push_back(std::move(pair));
      continue;
    }
    std::string now = dossier::slashes(*local);
    if (!item->is_video()) {
      auto copy = dossier::import_model(folder, *local, dossier::plain_sidecar, model::gltf_external_files);
      if (copy) now = dossier::slashes(*copy);
      else spdlog::warn("modèle non copié dans le projet ({}) : {}", *local, copy.error());
    }
    for (std::string* ref : project::path_refs(project))
      if (*ref == pair.first) *ref = now;
    ++found;
  }
  if (found == 0) return false;
  project.modified = true;
  if (rebuilds)
    for (const project::SceneDef& scene : project.scenes) (*rebuilds)[scene.id] = 0.0f;
  state.show_notice(i18n::tr_args("Contenus du catalogue retrouvés : {n}", {{"n", std::to_string(found)}}));
  if (state.missing_files) state.missing_files = dossier::missing_files(project::referenced_paths(project));
  return true;
}

void missing_files_window(gui::Ui& ui, UiState& state, const project::Project& project, const texte::Texts* texts,
                          catalogue::Catalogue* catalogue) {
  if (!state.missing_files) return;
  const MissingView view = prepare_missing(state, project, texts, catalogue);
  MissingAnswer answer;
  dialogues::dialog_frame(ui, i18n::tr("Retrouver les fichiers manquants"), dialogues::Raise::Question,
                          [&] { missing_files(ui, view, answer); });
  if (answer.download && catalogue) {
    for (const CatalogueEntry& e : view.entries) {
      const catalogue::Contenu* item = item_of(*catalogue, e.id);
      if (!item) continue;
      // A file already here and current needs nothing of the catalogue.
      const bool here = catalogue::local_file(catalogue->places, *item).has_value();
      if (!here || catalogue->item_state(*item).kind == catalogue::ItemState::Outdated) catalogue->enqueue(e.id);
      const bool listed = std::any_of(state.redownloads.begin(), state.redownloads.end(),
                                      [&](const auto& pair) { return pair.first == e.path; });
      if (!listed) state.redownloads.emplace_back(e.path, e.id);
    }
  }
  if (answer.close) state.missing_files.reset();
  else if (answer.search) dialogues::file_dialog(state, {FileRequest::Kind::Folder, {}});
}

}  // namespace ui::fichiers
