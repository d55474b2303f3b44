/*
 * Hands text jobs to a worker thread over a channel and gathers its pictures from a list both
 * sides share. A request marks its key pending; the answer waits in `done` until take_finished
 * clears the mark, records the ratio and passes the picture on. Font questions are answered from
 * the shared family lists, without waiting for the worker. The slots, pending keys and ratios have
 * no lock, so request and take_finished must not overlap with each other or with ratio.
 */
#include "texte/texts.h"

#include <algorithm>
#include <cstdlib>

#include <spdlog/spdlog.h>

#include "journal/plantage.h"
#include "texte/worker.h"

namespace texte {

Texts::Texts() : Texts(WorkerBody([](core::Receiver<TextJob> jobs, std::shared_ptr<Shared> shared) {
                   worker(std::move(jobs), std::move(shared), WorkerOptions{});
                 })) {}

Texts::Texts(WorkerBody body)
    : shared_(std::make_shared<Shared>()),
      sent_fonts_(std::make_unique<SentFonts>()),
      families_(std::make_unique<FamilyIndex>()) {
  auto [tx, rx] = core::make_channel<TextJob>();
  jobs_ = std::move(tx);
  // std::function needs a copyable body: the receiving end travels in a box.
  auto box = std::make_shared<core::Receiver<TextJob>>(std::move(rx));
  // The thread gets its own reference, so the shared state stays alive for it even after this
  // object is destroyed.
  std::shared_ptr<Shared> shared = shared_;
  const bool started = journal::spawn_detached("texte", [body = std::move(body), box, shared]() mutable {
    core::Receiver<TextJob> jobs = std::move(*box);
    box.reset();
    body(std::move(jobs), std::move(shared));
  });
  if (!started) {
    // Text layers cannot be drawn without it, and nothing else can draw them.
    spdlog::critical("texte : impossible de démarrer le fil des textes");
    std::abort();
  }
}

void Texts::request(std::uint32_t slot, std::string_view key, std::string_view text, const project::Style& style,
                    bool held) {
  // Updated before the early returns, so ratio() follows the newest key even when no job is sent.
  std::string& in_slot = slots[slot];
  if (in_slot != key) in_slot.assign(key);
  if (held) return;
  if (pending.find(key) != pending.end()) return;
  pending.emplace(key);
  // A worker that has gone drops the job; the key stays pending, so it is
  // not sent again every frame.
  jobs_.send(RenderJob{std::string(key), std::string(text), slot, style});
}

void Texts::add_font(std::string_view path) const {
  {
    // Lookup and insertion share one lock, so two threads adding the same path send one job.
    std::lock_guard l(sent_fonts_->lock);
    if (sent_fonts_->paths.find(path) != sent_fonts_->paths.end()) return;
    sent_fonts_->paths.emplace(path);
  }
  jobs_.send(FontJob{std::string(path)});
}

bool Texts::has_font(std::string_view family) const {
  char usable = 0;
  has_fonts({&family, 1}, {&usable, 1});
  return usable != 0;
}

void Texts::has_fonts(std::span<const std::string_view> families, std::span<char> usable) const {
  std::size_t left = 0;  // families not known usable yet
  // Writes 1 for "" and 0 for the rest, counting the zeros: {"", "A", "B"} gives {1, 0, 0} and
  // left = 2.
  for (std::size_t i = 0; i < families.size(); ++i) left += !(usable[i] = families[i].empty());
  if (left == 0) return;
  {
    std::lock_guard l(shared_->added_lock);
    const std::vector<std::string>& added = shared_->added;
    if (!added.empty())
      for (std::size_t i = 0; i < families.size(); ++i)
        if (!usable[i] && std::find(added.begin(), added.end(), families[i]) != added.end()) {
          usable[i] = 1;
          --left;
        }
  }
  if (left == 0) return;
  std::lock_guard l(shared_->families_lock);
  const FontLists& f = shared_->families;
  // Two empty lists count as not yet published.
  if (f.provided.empty() && f.all.empty()) {
    std::fill(usable.begin(), usable.end(), 1);
    return;
  }
  FamilyIndex& index = *families_;
  // The lengths serve as the index's stamp. A new index has 0 and 0, which cannot match here, so
  // the first lookup builds it.
  if (index.provided != f.provided.size() || index.all != f.all.size()) {
    index.names.clear();
    index.names.reserve(f.provided.size() + f.all.size());
    index.names.insert(f.provided.begin(), f.provided.end());
    index.names.insert(f.all.begin(), f.all.end());
    index.provided = f.provided.size();
    index.all = f.all.size();
  }
  for (std::size_t i = 0; i < families.size(); ++i)
    if (!usable[i]) usable[i] = index.names.find(families[i]) != index.names.end();
}

// A list that grows after the mark was taken makes the next mark differ, so an answer kept beside
// the old one is asked again.
FontMark Texts::font_mark() const {
  FontMark mark;
  {
    std::lock_guard l(shared_->added_lock);
    mark.added = shared_->added.size();
  }
  std::lock_guard l(shared_->families_lock);
  mark.provided = shared_->families.provided.size();
  mark.all = shared_->families.all.size();
  return mark;
}

std::optional<float> Texts::ratio(std::uint32_t slot) const {
  const auto s = slots.find(slot);
  if (s == slots.end()) return std::nullopt;
  // Ratios outlast a change of key: a slot returning to a key already drawn has its ratio at once.
  const auto r = ratios.find(std::string_view(s->second));
  if (r == ratios.end()) return std::nullopt;
  return r->second;
}

void Texts::take_finished(const std::function<void(const std::string& key, TextImage&& image)>& hand) {
  std::vector<TextResult> done;
  {
    std::lock_guard l(shared_->done_lock);
    // Swapping keeps the lock short and lets `hand` run without it.
    done.swap(shared_->done);
  }
  for (TextResult& r : done) {
    if (auto p = pending.find(std::string_view(r.key)); p != pending.end()) pending.erase(p);
    if (!r.image) continue;
    // At least 1, so the division is defined: 300 x 100 gives 3, 300 x 0 gives 300.
    const float h = static_cast<float>(std::max<std::uint32_t>(r.image->height, 1));
    const float w = static_cast<float>(r.image->width);
    if (auto it = ratios.find(std::string_view(r.key)); it != ratios.end())
      it->second = w / h;
    else
      ratios.emplace(r.key, w / h);
    // Last, because the move empties the picture; `hand` can already read the new ratio.
    if (hand) hand(r.key, std::move(*r.image));
  }
}

}  // namespace texte
