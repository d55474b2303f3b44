#include "ui/fichiers/missing.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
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
#include "ui/fichiers/text_index.h"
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

// The family a text layer asks for, when it counts: the default family ""
// never does.
const std::string* counted_family(const project::Calque& layer) {
  const auto* text = std::get_if<project::sorte::Texte>(&layer.sorte);
  return text && !text->style.police.empty() ? &text->style.police : nullptr;
}

}  // namespace

// What a view was made from, compared with what it is made of now.
struct MissingView::Kept {
  // Texts one after the other in one buffer: a copy of a list that is
  // compared with it, and made equal to it, a text at a time in one pass,
  // without an allocation per text.
  class Packed {
  public:
    std::size_t size() const { return ends_.size(); }
    std::string_view operator[](std::size_t i) const {
      const std::size_t from = i == 0 ? 0 : ends_[i - 1];
      return std::string_view(bytes_).substr(from, ends_[i] - from);
    }
    void start() {
      next_ = from_ = 0;
      same_ = true;
    }
    void next(std::string_view text) {
      if (same_ && next_ < ends_.size() && ends_[next_] - from_ == text.size() &&
          std::memcmp(text.data(), bytes_.data() + from_, text.size()) == 0) {
        from_ = ends_[next_++];
        return;
      }
      differs(text);
    }
    // True when every text was the one held.
    bool finish() {
      if (same_ && next_ != size()) cut(next_);
      return same_;
    }

  private:
    // Kept out of the frame's usual path, where every text is the one held.
    [[gnu::noinline]] void differs(std::string_view text) {
      if (same_) cut(next_);
      bytes_.append(text);
      ends_.push_back(bytes_.size());
      ++next_;
    }
    void cut(std::size_t n) {
      same_ = false;
      bytes_.resize(n == 0 ? 0 : ends_[n - 1]);
      ends_.resize(n);
    }
    std::string bytes_;
    std::vector<std::size_t> ends_;
    std::size_t next_ = 0, from_ = 0;  // the next text to compare, where it starts
    bool same_ = true;
  };

  // The fonts: the service (held, so its address names it alone), its lists'
  // mark and the counted layers' families in order.
  std::shared_ptr<texte::Shared> texts;
  texte::FontMark mark;
  Packed families;

  // The entries: made from a catalogue at all, the model and video scenes'
  // (file, item id), the missing list, the catalogue's ids.
  bool catalogue = false;
  Packed files, ids, missing, items;
  // Their lines: made from the queue and the pending pairs.
  std::vector<catalogue::QueueEntry> queue;
  std::vector<std::pair<std::string, std::string>> redownloads;
  struct Line {
    std::size_t item = 0;  // in Catalogue::items
    std::string name;      // the item's, as the line shows it
    std::optional<catalogue::QueueState> queued;  // its first queue entry's state, if queued
    bool waiting = false;                         // in UiState::redownloads
    catalogue::ItemState shown;
  };
  std::vector<Line> lines;  // one per entry
};

MissingView::MissingView() : kept(std::make_unique<Kept>()) {}
MissingView::~MissingView() = default;
MissingView::MissingView(MissingView&&) noexcept = default;
MissingView& MissingView::operator=(MissingView&&) noexcept = default;

namespace {

void prepare_fonts(MissingView& view, const project::Project& project, const texte::Texts* texts) {
  MissingView::Kept& k = *view.kept;
  k.families.start();
  if (!texts) {
    view.fonts.clear();
    k.texts.reset();
    k.families.finish();
    return;
  }
  // The mark is taken before the look-ups: lists that change meanwhile give
  // another mark next frame.
  const texte::FontMark mark = texts->font_mark();
  const bool same_lists = k.texts == texts->shared() && k.mark == mark;
  for (const project::Habillage& h : project.habillages)
    for (const project::Calque& layer : h.calques)
      if (const std::string* family = counted_family(layer)) k.families.next(*family);
  if (k.families.finish() && same_lists) return;
  k.texts = texts->shared();
  k.mark = mark;
  // Each family once, all looked up together.
  std::vector<std::string_view> distinct;
  distinct.reserve(k.families.size());
  TextIndex seen(k.families.size());
  for (std::size_t i = 0; i < k.families.size(); ++i)
    if (seen.first(k.families[i], static_cast<std::uint32_t>(distinct.size())) == distinct.size())
      distinct.push_back(k.families[i]);
  std::vector<char> usable(distinct.size());
  texts->has_fonts(distinct, usable);
  std::vector<std::string_view> absent;
  for (std::size_t i = 0; i < distinct.size(); ++i)
    if (!usable[i]) absent.push_back(distinct[i]);
  std::sort(absent.begin(), absent.end());
  view.fonts.assign(absent.begin(), absent.end());
}

// The entries of the kept scenes: the first scene naming each missing path
// whose item the catalogue lists (its first entry by id) makes its line.
void remake_entries(MissingView& view, const catalogue::Catalogue& catalogue) {
  MissingView::Kept& k = *view.kept;
  TextIndex missing(k.missing.size()), items(catalogue.items.size());
  for (std::size_t i = 0; i < k.missing.size(); ++i) missing.first(k.missing[i], static_cast<std::uint32_t>(i));
  for (std::size_t i = 0; i < catalogue.items.size(); ++i)
    items.first(catalogue.items[i].id, static_cast<std::uint32_t>(i));
  std::vector<char> listed(k.missing.size(), 0);
  view.entries.clear();
  view.entries.reserve(std::min(k.files.size(), k.missing.size()));
  k.lines.clear();
  k.lines.reserve(view.entries.capacity());
  for (std::size_t s = 0; s < k.files.size(); ++s) {
    const std::optional<std::uint32_t> m = missing.find(k.files[s]);
    if (!m || listed[*m]) continue;
    const std::optional<std::uint32_t> at = items.find(k.ids[s]);
    if (!at) continue;
    listed[*m] = 1;
    const catalogue::Contenu& item = catalogue.items[*at];
    view.entries.push_back({std::string(k.files[s]), item.id, {}});
    MissingView::Kept::Line line;
    line.item = *at;
    line.name = item.nom;
    k.lines.push_back(std::move(line));
  }
}

// The line of entry `i` for this state, made again only when it differs
// from the one shown (or `fresh`).
void show_line(MissingView& view, std::size_t i, const catalogue::ItemState& state, bool waiting, bool fresh) {
  MissingView::Kept::Line& l = view.kept->lines[i];
  if (!fresh && state == l.shown && waiting == l.waiting) return;
  l.shown = state;
  l.waiting = waiting;
  view.entries[i].line = catalogue_line(l.name, state, waiting);
}

void prepare_entries(MissingView& view, const UiState& state, const project::Project& project,
                     catalogue::Catalogue* catalogue) {
  MissingView::Kept& k = *view.kept;
  if (!catalogue) {
    view.download_enabled = true;
    view.entries.clear();
    k.lines.clear();
    k.catalogue = false;
    return;
  }
  view.download_enabled = !catalogue->list_unavailable;
  // The entries stand while the scenes, the missing list and the catalogue's
  // ids are the same (the items' places with them).
  k.files.start();
  k.ids.start();
  for (const project::SceneDef& scene : project.scenes) {
    const std::string* file = model_or_video_file(scene);
    if (!file || !scene.contenu) continue;
    k.files.next(*file);
    k.ids.next(*scene.contenu);
  }
  bool same = k.files.finish() & k.ids.finish();
  k.missing.start();
  for (const std::string& file : view.files) k.missing.next(file);
  same &= k.missing.finish();
  k.items.start();
  for (const catalogue::Contenu& item : catalogue->items) k.items.next(item.id);
  same &= k.items.finish() && k.catalogue;
  if (!same) remake_entries(view, *catalogue);
  k.catalogue = true;

  // A line tells only the queue's states apart: an item out of the queue
  // reads the same whether its file is here or not, so no file is looked at.
  // Its state comes from the item's first queue entry; while the queue and
  // the pending pairs stay the same only a running download's share moves.
  const bool moved = !same || catalogue->queue != k.queue || state.redownloads != k.redownloads;
  if (moved) {
    k.queue = catalogue->queue;
    k.redownloads = state.redownloads;
  }
  std::optional<TextIndex> queued_at, pending;
  if (moved) {
    queued_at.emplace(k.queue.size());
    for (std::size_t i = 0; i < k.queue.size(); ++i) queued_at->first(k.queue[i].id, static_cast<std::uint32_t>(i));
    pending.emplace(k.redownloads.size());
    for (const auto& pair : k.redownloads) pending->first(pair.second, 0);
  }
  for (std::size_t i = 0; i < view.entries.size(); ++i) {
    MissingView::Kept::Line& l = k.lines[i];
    const catalogue::Contenu& item = catalogue->items[l.item];
    const bool renamed = l.name != item.nom;
    if (renamed) l.name = item.nom;
    const bool fresh = !same || renamed;
    if (!moved) {
      if (l.queued && l.queued->kind == catalogue::QueueState::Downloading)
        show_line(view, i, *catalogue->queued_state(item), l.waiting, fresh);
      else if (renamed)
        show_line(view, i, l.shown, l.waiting, true);
      continue;
    }
    const std::optional<std::uint32_t> q = queued_at->find(item.id);
    const std::optional<catalogue::QueueState> queued =
        q ? std::optional<catalogue::QueueState>(k.queue[*q].state) : std::nullopt;
    catalogue::ItemState shown{catalogue::ItemState::Absent};
    // The same queue entry gives the same state, but for a running download.
    if (queued && !fresh && queued == l.queued && queued->kind != catalogue::QueueState::Downloading)
      shown = l.shown;
    else if (queued)
      shown = *catalogue->queued_state(item);
    l.queued = queued;
    show_line(view, i, shown, pending->find(item.id).has_value(), fresh);
  }
}

}  // namespace

std::optional<std::string> next_missing_font(const texte::Texts& texts, std::vector<project::Calque>::const_iterator& at,
                                             std::vector<project::Calque>::const_iterator end) {
  while (at != end) {
    const std::string* family = counted_family(*at++);
    // Before the worker has listed the fonts every family reads as present.
    if (family && !texts.has_font(*family)) return *family;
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

void prepare_missing(MissingView& view, const UiState& state, const project::Project& project,
                     const texte::Texts* texts, catalogue::Catalogue* catalogue) {
  if (!view.kept) view.kept = std::make_unique<MissingView::Kept>();  // a view moved from
  view.files = state.missing_files ? std::span<const std::string>(*state.missing_files) : std::span<const std::string>();
  prepare_fonts(view, project, texts);
  prepare_entries(view, state, project, catalogue);
}

MissingView prepare_missing(const UiState& state, const project::Project& project, const texte::Texts* texts,
                            catalogue::Catalogue* catalogue) {
  MissingView view;
  prepare_missing(view, state, project, texts, catalogue);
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
  const gui::Id kept = gui::Id::of("ui::fichiers::missing_view");
  if (!state.missing_files) {
    // Closed: what the view was made from goes with it.
    ui.memory().remove<std::shared_ptr<MissingView>>(kept);
    return;
  }
  auto& held = ui.memory().get_or_insert_temp(kept, std::shared_ptr<MissingView>());
  if (!held) held = std::make_shared<MissingView>();
  const std::shared_ptr<MissingView> keep = held;  // the memory may move while the window draws
  MissingView& view = *keep;
  prepare_missing(view, state, project, texts, catalogue);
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
