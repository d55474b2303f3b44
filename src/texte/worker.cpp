/*
 * Gathers the waiting jobs into a round, reduces its render jobs with keep_one_per_slot, draws
 * them through layout and hands the results back in Shared. The font collection is a local of
 * worker, so it needs no lock; family lists, added families and finished pictures each have their
 * own mutex in Shared. In `done`, a key without a picture means the job was superseded, while a
 * failed drawing comes back as a transparent pixel.
 */
#include "texte/worker.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <set>
#include <unordered_map>

#include <spdlog/spdlog.h>

#include "chemins/chemins.h"
#include "texte/fonts.h"
#include "texte/layout.h"

namespace texte {

namespace fs = std::filesystem;

namespace {

bool is_font_name(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::string ext = name.substr(dot + 1);
  // Taking unsigned char matters: tolower is undefined for the negative values that non-ASCII
  // bytes can have as plain char.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == "ttf" || ext == "otf";
}

void sort_unique(std::vector<std::string>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

TextImage transparent_pixel() {
  TextImage t;
  t.pixels.assign(4, 0);
  return t;
}

}  // namespace

std::optional<fs::path> scan_fonts(fs::directory_iterator& listing) {
  const fs::directory_iterator end;
  while (listing != end) {
    std::optional<fs::path> found;
    try {
      const fs::path p = listing->path();
      if (is_font_name(p.filename().string())) found = p;
    } catch (...) {
      // An entry that cannot be read is passed over.
    }
    std::error_code ec;
    // Advancing before returning lets the next call resume after the found entry. An error here
    // ends the listing, yet a file already found is still returned.
    listing.increment(ec);
    if (ec) listing = end;
    if (found) return found;
  }
  return std::nullopt;
}

Round keep_one_per_slot(std::vector<RenderJob> batch) {
  Round r;
  std::unordered_map<std::uint32_t, std::size_t> at;  // slot -> index in kept
  for (RenderJob& j : batch) {
    if (auto it = at.find(j.slot); it != at.end()) {
      // The old key must be moved out before the next line overwrites its job. Slots 5, 7, 5 with
      // keys a, b, c give kept c, b and superseded a.
      r.superseded.push_back(std::move(r.kept[it->second].key));
      r.kept[it->second] = std::move(j);
    } else {
      at.emplace(j.slot, r.kept.size());
      r.kept.push_back(std::move(j));
    }
  }
  return r;
}

void worker(core::Receiver<TextJob> jobs, std::shared_ptr<Shared> shared, WorkerOptions options) {
  Fonts fonts(options.fontconfig_file);

  // The provided fonts and the family lists, published once.
  FontLists lists;
  const fs::path dir = options.fonts_dir ? *options.fonts_dir : chemins::assets_dir() / "fonts" / "texte";
  std::error_code ec;
  fs::directory_iterator listing(dir, ec);
  if (!ec) {
    // In listing order, as the files come.
    while (auto file = scan_fonts(listing))
      for (std::string& f : fonts.add_file(*file)) lists.provided.push_back(std::move(f));
  }
  sort_unique(lists.provided);
  lists.all = fonts.families();
  sort_unique(lists.all);
  {
    std::lock_guard l(shared->families_lock);
    shared->families = std::move(lists);
  }

  std::set<std::string> failed;  // keys whose drawing failed, logged once each
  while (std::optional<TextJob> first = jobs.recv()) {
    std::vector<RenderJob> batch;
    // Fonts are registered at once while render jobs only queue, so a drawing can use a font that
    // arrived after it in the same round.
    auto handle = [&](TextJob&& job) {
      if (auto* r = std::get_if<RenderJob>(&job)) {
        batch.push_back(std::move(*r));
        return;
      }
      const std::string& path = std::get<FontJob>(job).path;
      for (const std::string& family : fonts.add_file(path)) {
        std::lock_guard l(shared->added_lock);
        // Keeps `added` sorted and without duplicates when several files bring the same family.
        if (std::find(shared->added.begin(), shared->added.end(), family) == shared->added.end()) {
          shared->added.push_back(family);
          std::sort(shared->added.begin(), shared->added.end());
        }
      }
    };
    handle(std::move(*first));
    while (std::optional<TextJob> more = jobs.try_recv()) handle(std::move(*more));

    Round round = keep_one_per_slot(std::move(batch));
    if (!round.superseded.empty()) {
      std::lock_guard l(shared->done_lock);
      for (std::string& k : round.superseded) shared->done.push_back({std::move(k), std::nullopt});
    }
    for (RenderJob& job : round.kept) {
      TextImage picture;
      try {
        picture = layout(fonts, job.text, job.style);
      } catch (const std::exception& e) {
        // insert reports true only for a new key, which limits the warning to the first failure.
        if (failed.insert(job.key).second) spdlog::warn("texte : dessin impossible ({}) : {}", job.key, e.what());
        picture = transparent_pixel();
      } catch (...) {
        if (failed.insert(job.key).second) spdlog::warn("texte : dessin impossible ({})", job.key);
        picture = transparent_pixel();
      }
      // Locked per picture, after layout has finished, so readers neither wait on a drawing nor on
      // the rest of the round.
      std::lock_guard l(shared->done_lock);
      shared->done.push_back({std::move(job.key), std::move(picture)});
    }
  }
}

}  // namespace texte
