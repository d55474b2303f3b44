/*
 * Works out what a catalogue card offers and shows: its button, its local file, its badge and its
 * picture. An item's state is turned into a Button, whose action the caller passes back to click,
 * which changes the download queue or answers with the file to add. CardState remembers disk
 * look-ups and pictures between frames, so drawing a card seldom touches the disk. Pictures are
 * decoded on detached threads that share only a mutex-guarded result list with the interface;
 * take_images empties that list and does the texture uploads on the caller's side.
 */
#include "ui/catalogue/cards.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include <spdlog/spdlog.h>

#include "core/commun.h"
#include "i18n/i18n.h"
#include "journal/plantage.h"

namespace ui::catalogue {

namespace cat = ::catalogue;

// Units are decimal. 12,345,678 bytes give 12.35, rounded up to "13 Mo"; 0 bytes still read "1
// Mo". 1,234,567,890 bytes give 1234.57, which is 12 tenths, so "1,2 Go", or "1.2 Go" when
// language is 0.
std::string size_text(std::uint64_t bytes, std::uint8_t language) {
  const double m = static_cast<double>(bytes) / 1'000'000.0;
  if (m < 1000.0) {
    const auto n = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(m)));
    return i18n::tr_args("{n} Mo", {{"n", std::to_string(n)}});
  }
  // One decimal, rounded to the nearest tenth, in whole tenths.
  const auto tenths = static_cast<std::uint64_t>(std::llround(m / 100.0));
  // Built from whole tenths rather than a float format, so the separator depends on the language
  // argument alone and not on the C locale.
  std::string n = std::to_string(tenths / 10) + (language == 0 ? "." : ",") + std::to_string(tenths % 10);
  return i18n::tr_args("{n} Go", {{"n", n}});
}

namespace {

Button labelled(const cat::Catalogue& c, const cat::Contenu& item, cat::ItemState state) {
  Button b;
  b.state = state;
  // The hover is translated here but the text is taken as it is, so each case must pass a text
  // that is already translated and a hover that is not.
  const auto set = [&](std::string text, std::string_view hover, Action a) {
    b.text = std::move(text);
    b.hover = std::string(i18n::tr(hover));
    b.action = a;
  };
  switch (b.state.kind) {
    case cat::ItemState::Absent:
      if (c.list_unavailable)
        set(std::string(i18n::tr("Hors connexion")), "Le site est injoignable : r\xc3\xa9" "essayez une fois connect\xc3\xa9.",
            Action::Nothing);
      else
        set(i18n::tr_args("T\xc3\xa9l\xc3\xa9" "charger \xc2\xb7 {taille}", {{"taille", size_text(item.taille, i18n::LANGUE.load())}}),
            "T\xc3\xa9l\xc3\xa9" "charger sur cet ordinateur", Action::Queue);
      break;
    case cat::ItemState::Queued:
      set(std::string(i18n::tr("En attente \xc2\xb7 Annuler")), "Retirer de la file des t\xc3\xa9l\xc3\xa9" "chargements", Action::Cancel);
      break;
    case cat::ItemState::Downloading:
      set(i18n::tr_args("{p} % \xc2\xb7 Annuler",
                        {{"p", std::to_string(static_cast<int>(std::floor(b.state.progress * 100.0f)))}}),
          "Arr\xc3\xaater le t\xc3\xa9l\xc3\xa9" "chargement", Action::Cancel);
      break;
    case cat::ItemState::Failed: {
      // The default for failures without a more precise reason below. The literal is split after
      // \xa9 because a hex escape takes in every hex digit that follows, and the "e" of "essayez"
      // is one.
      const char* hover = "Le site a r\xc3\xa9pondu de fa\xc3\xa7on inattendue. R\xc3\xa9" "essayez plus tard.";
      if (b.state.echec == cat::Echec::Reseau)
        hover = "Connexion coup\xc3\xa9" "e : le t\xc3\xa9l\xc3\xa9" "chargement reprendra o\xc3\xb9 il s'\xc3\xa9tait arr\xc3\xaat\xc3\xa9.";
      else if (b.state.echec == cat::Echec::Espace)
        hover = "Pas assez de place sur le disque (il faut deux fois la taille du fichier).";
      else if (b.state.echec == cat::Echec::Abime)
        hover = "Fichier ab\xc3\xaem\xc3\xa9, r\xc3\xa9" "essayez.";
      set(std::string(i18n::tr("R\xc3\xa9" "essayer")), hover, Action::Queue);
      break;
    }
    case cat::ItemState::Current:
      set(std::string(i18n::tr("Ajouter")), "Nouvelle sc\xc3\xa8ne dans la playlist", Action::Add);
      break;
    case cat::ItemState::Outdated:
      set(std::string(i18n::tr("Mettre \xc3\xa0 jour")), "Une nouvelle version est sur le site", Action::Update);
      break;
  }
  return b;
}

}  // namespace

Button button(cat::Catalogue& c, const cat::Contenu& item) { return labelled(c, item, c.item_state(item)); }

Button button(cat::Catalogue& c, const cat::Contenu& item, const std::optional<std::string>& local) {
  return labelled(c, item, c.item_state(item, local));
}

std::optional<std::string> card_local_file(const cat::Catalogue& c, CardState& s, const cat::Contenu& item,
                                           double now) {
  // Part of the cache check: when the item enters or leaves the queue this flips, and the look-up
  // is redone at once, so a finished download shows without waiting for the recheck time.
  const bool queued = c.queued_state(item).has_value();
  auto known = s.local_files.find(item.id);
  // An entry dated later than now is not trusted either: a clock that went back would otherwise
  // keep it valid for too long.
  if (known != s.local_files.end() && known->second.queued == queued && known->second.famille == item.famille &&
      now >= known->second.at && now - known->second.at < kLocalFileRecheck)
    return known->second.file;
  const bool first = known == s.local_files.end();
  if (first) known = s.local_files.emplace(item.id, LocalLookup{}).first;
  LocalLookup& l = known->second;
  // Read before l.file is overwritten, since the counter below needs to know whether the file came
  // or went.
  const bool was_here = l.file.has_value();
  l.file = cat::local_file(c.places, item);
  l.famille = item.famille;
  l.queued = queued;
  l.at = now;
  // A repeat look-up with the same outcome leaves the counter alone, so a change in its value
  // means the list of withdrawn items may differ.
  if (item.retire && (first || l.file.has_value() != was_here)) ++s.withdrawn_looked_up;
  return l.file;
}

void forget_local_file(CardState& s, const std::string& id) { s.local_files.erase(id); }

void forget_local_files(CardState& s) { s.local_files.clear(); }

std::optional<std::string> click(cat::Catalogue& c, CardState& s, const cat::Contenu& item, Action action,
                                 const std::optional<std::string>& local_file) {
  switch (action) {
    case Action::Queue:
      c.enqueue(item.id);
      // The id is recorded once, however often the button is clicked; a retry after a failure
      // comes through here too.
      if (std::find(s.catalogue_requested.begin(), s.catalogue_requested.end(), item.id) == s.catalogue_requested.end())
        s.catalogue_requested.push_back(item.id);
      return std::nullopt;
    case Action::Cancel:
      c.cancel(item.id);
      std::erase(s.catalogue_requested, item.id);
      return std::nullopt;
    // Unlike Queue, an update is not recorded in catalogue_requested.
    case Action::Update: c.enqueue(item.id); return std::nullopt;
    // May be none when the caller had no file; the caller must check before adding a scene.
    case Action::Add: return local_file;
    case Action::Nothing: return std::nullopt;
  }
  return std::nullopt;
}

bool shows_new(const CardState& s, const cat::Contenu& item) {
  // Without a known previous look there is nothing to compare with, so no badge is shown.
  if (!s.catalogue_seen) return false;
  const std::int64_t t = commun::parse_timestamp(item.publie_le);
  // A malformed time is the latest possible one.
  const std::uint64_t published = t < 0 ? UINT64_MAX : static_cast<std::uint64_t>(t);
  return *s.catalogue_seen < published;
}

// Does not touch CardState: the caller has to call forget_local_file as well, or the card may go
// on showing the deleted file until its look-up expires.
bool delete_local(cat::Catalogue& c, const cat::Contenu& item) {
  const auto file = cat::local_file(c.places, item);
  if (!file) return false;
  std::error_code ec;
  // remove answers false without an error code when the file was already gone, hence the "absent"
  // in the log.
  if (!std::filesystem::remove(*file, ec) || ec) {
    spdlog::warn("catalogue : suppression de {} impossible ({})", item.id, ec ? ec.message() : "absent");
    return false;
  }
  c.fingerprints.erase(*file);
  c.validated.insert(*file);
  c.fingerprints_dirty = true;
  return true;
}

void take_images(CardState& s, gui::Textures& textures) {
  std::vector<std::pair<std::string, std::optional<gfx::Image>>> done;
  {
    // The list is swapped out under the lock and handled after it is released, so loading threads
    // never wait for a texture upload.
    std::lock_guard lock(s.catalogue_image_results->mutex);
    done = std::exchange(s.catalogue_image_results->entries, {});
  }
  for (auto& [path, image] : done) {
    s.catalogue_loading.erase(path);
    if (!image) {
      // The failure is stored, not dropped: picture finds this entry and does not start another
      // decode of the same file.
      s.catalogue_images[path] = std::nullopt;
      continue;
    }
    const gui::TextureRef t = textures.put("vignette:" + path, *image);
    s.catalogue_images[path] = t ? std::optional<gui::TextureRef>(t) : std::nullopt;
  }
}

std::optional<gui::TextureRef> picture(cat::Catalogue& c, CardState& s, gui::Textures& textures,
                                       const cat::Contenu& item) {
  take_images(s, textures);
  const bool small = item.vignette_petite.has_value();
  if (!small && !item.vignette) return std::nullopt;
  // A picture once on disk stays there: its file is not looked for again.
  const std::string* path = nullptr;
  // The remembered path counts only if it is of the same size kind; an item that has since gained
  // or lost its small picture is looked up again.
  if (const auto found = s.picture_files.find(item.id); found != s.picture_files.end() && found->second.small == small)
    path = &found->second.path;
  if (!path) {
    std::optional<std::string> on_disk =
        small ? c.request_preview(*item.vignette_petite, "vignettes", item.id + "-petite", "jpg")
              : c.request_preview(*item.vignette, "vignettes", item.id, "jpg");
    if (!on_disk) return std::nullopt;
    PictureFile& f = s.picture_files[item.id];
    f = PictureFile{std::move(*on_disk), small};
    path = &f.path;
  }
  if (const auto known = s.catalogue_images.find(*path); known != s.catalogue_images.end()) return known->second;
  // insert reports true only for a path not already loading, so a card redrawn every frame starts
  // one thread, not one per frame.
  if (s.catalogue_loading.insert(*path).second) {
    // The thread gets its own copy of the path and a share of the result list, so it depends on
    // neither the maps in CardState nor their lifetime.
    auto results = s.catalogue_image_results;
    const std::string p = *path;
    // If no thread starts, an empty result is queued in its place; otherwise the path would stay
    // in catalogue_loading and never be settled.
    if (!journal::spawn_detached("vignette du catalogue", [p, results] { load_preview_image(p, results); })) {
      std::lock_guard lock(results->mutex);
      results->entries.emplace_back(p, std::nullopt);
    }
  }
  return std::nullopt;
}

void load_preview_image(const std::string& path, std::shared_ptr<ImageResults> results) {
  std::optional<gfx::Image> out;
  if (auto img = gfx::read_image(path); img.ok() && img->width > 0 && img->height > 0) {
    gfx::Image& im = img.value();
    // The GUI shows premultiplied colour.
    for (std::size_t i = 0; i + 3 < im.rgba.size(); i += 4) {
      const unsigned a = im.rgba[i + 3];
      if (a == 255) continue;
      // Adding 127 rounds to the nearest value: colour 200 at alpha 128 gives (25600 + 127) / 255
      // = 100. Alpha 0 gives 0.
      for (int k = 0; k < 3; ++k) im.rgba[i + k] = static_cast<std::uint8_t>((im.rgba[i + k] * a + 127) / 255);
    }
    out = std::move(im);
  }
  // Reached for unreadable or zero-sized pictures too, with out empty, so that take_images can
  // clear the loading mark. The lock is taken only now, after the slow decoding.
  std::lock_guard lock(results->mutex);
  results->entries.emplace_back(path, std::move(out));
}

}  // namespace ui::catalogue
