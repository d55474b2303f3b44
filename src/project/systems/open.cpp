/*
 * Loads a project from disk, falls back on its backup when its text does not parse, and swaps the
 * open project for another. The entry points build on each other: switch_to checks for a running
 * show, then hands over to replace_with, which calls open before it touches the current project. A
 * project of a lower version passes through upgrade_from_library on its way out of open, so
 * callers receive the current form. Failures come back as an empty result or an enum value, with
 * notices for the user.
 */
#include "project/systems/open.h"

#include <spdlog/spdlog.h>

#include "core/time_stamp.h"
#include "core/utf8.h"
#include "dossier/fichier.h"
#include "i18n/i18n.h"
#include "live/live.h"
#include "modeles/listing.h"
#include "modeles/style_template.h"
#include "project/file_read.h"
#include "project/notices.h"
#include "project/project_io.h"
#include "project/style_ops.h"
#include "ui/state/ui_state.h"

namespace project {

namespace fs = std::filesystem;

namespace {

// The file's name without its last extension, as shown in notices.
std::string notice_name(const fs::path& file) {
  std::string name = core::utf8::sanitize(file.filename().string());
  const std::size_t dot = name.rfind('.');
  // A dot in first place is kept, so ".kelvaro" stays whole, while "a.b.kelvaro" gives "a.b".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// The bytes of a file as text: none when it cannot be read or is not UTF-8.
std::optional<std::string> read_text(const fs::path& file) {
  FileBytes fb = read_bounded(file, MAX_PROJECT_FILE_BYTES);
  if (fb.kind != FileBytes::Kind::Read || !core::utf8::is_valid(fb.bytes)) return std::nullopt;
  return std::move(fb.bytes);
}

void cannot_be_read(const std::string& nom) {
  notify(i18n::tr_args("Le projet « {nom} » ne peut pas être lu.", {{"nom", nom}}));
}

}  // namespace

void upgrade_from_library(Project& p) {
  std::vector<std::string> wanted;
  for (const SceneDef& s : p.scenes)
    if (s.style) wanted.push_back(*s.style);
  for (const PlaylistDef& pl : p.playlists) {
    wanted.insert(wanted.end(), pl.styles.begin(), pl.styles.end());
    if (pl.style) wanted.push_back(*pl.style);
  }
  // An id may occur several times in the list. The project is asked again before each read, so a
  // style it already holds is neither read nor replaced.
  for (const std::string& id : wanted) {
    if (find_style(p.styles, id)) continue;
    if (auto s = modeles::read_style(id); s.ok()) {
      // The style must carry the id by which scenes and playlists refer to it before it joins the
      // project.
      s->id = id;
      add_style(p, *s, true);
    } else {
      spdlog::warn("style introuvable dans la bibliothèque : {}", id);
    }
  }
  // The exchange empties the field as it reads it, so the old dressing is tried once, also when
  // the library cannot give it.
  if (std::optional<std::string> old = std::exchange(p.ancien_habillage, std::nullopt)) {
    auto h = modeles::read_habillage(*old);
    if (h.ok()) adopt_legacy_habillage(p, modeles::import_habillage(h->calques, *old, p.path));
    else spdlog::warn("habillage {} non repris : {}", *old, h.error());
  }
  spdlog::info("projet repris dans son nouveau format : {} (styles : {})", p.name, p.styles.size());
  // Set whatever the lookups gave: a missing style leaves a warning and does not hold the upgrade
  // back.
  p.version = PROJECT_VERSION;
  p.modified = true;
}

std::optional<Project> open(const fs::path& file) {
  // Bytes that are not UTF-8 count as a file that does not parse.
  const FileBytes first = read_bounded(file, MAX_PROJECT_FILE_BYTES);
  // load gives the same empty result for every failure, so this separate read tells a file that
  // cannot be read from one whose content is damaged.
  const bool text_ok = first.kind == FileBytes::Kind::Read && core::utf8::is_valid(first.bytes);
  std::optional<Project> p = text_ok ? load(file) : std::nullopt;
  if (!p) {
    const std::string nom = notice_name(file);
    // Bytes that cannot be read at all: nothing is judged damaged.
    if (first.kind != FileBytes::Kind::Read) {
      cannot_be_read(nom);
      return std::nullopt;
    }
    std::optional<std::string> text = read_text(file);
    if (text && parse(*text).ok()) {
      p = load(file);  // it changed between the two reads
    } else {
      // The backup is parsed before the damaged file is moved, so the file keeps its place when
      // the backup is no better.
      std::optional<std::string> backup = read_text(dossier::backup_path(file));
      if (!backup || !parse(*backup).ok()) {
        notify(i18n::tr_args(
            "Le projet « {nom} » est abîmé et n'a pas de copie lisible : il reste tel quel sur le disque.",
            {{"nom", nom}}));
        return std::nullopt;
      }
      // The move must come before the write, which reuses the same name. When the move fails the
      // condition stops there, and the damaged bytes are not overwritten.
      const SetAside aside = set_aside(file);
      if (!aside.moved || !dossier::write_atomic(file, *backup)) {
        cannot_be_read(nom);
        return std::nullopt;
      }
      spdlog::warn("projet illisible, mis de côté ({}) : version précédente reprise", aside.path.string());
      notify(i18n::tr_args("Le projet « {nom} » était abîmé : sa version précédente a été reprise. L'abîmée "
                           "est gardée à côté.",
                           {{"nom", nom}}));
      p = load(file);
      if (p) p->from_backup = true;
    }
    if (!p) return std::nullopt;
  }
  if (p->version < PROJECT_VERSION) upgrade_from_library(*p);
  // Opened as it reads; its file is rewritten only once the user changes it.
  if (p->version > PROJECT_VERSION)
    spdlog::warn("projet d'une version plus récente ({}, ce programme écrit la {}) : {}", p->version, PROJECT_VERSION,
                 file.string());
  return p;
}

bool switch_to(Project& current, live::Live& live, ui::UiState& ui, const fs::path& file) {
  // The result is also true when the action was merely recorded, so a caller cannot take it as
  // proof that the current project has changed.
  if (ui.show_running) {
    ui.pending_project_action = ui::ProjectAction::open(file);
    return true;
  }
  return replace_with(current, live, file) == Replaced::Opened;
}

Replaced replace_with(Project& current, live::Live& live, const fs::path& file) {
  std::optional<Project> next = open(file);
  if (!next) return Replaced::NotAProject;
  // Taken before the save, which may change the flag. A failed save keeps the old project open
  // only if it had changes to lose.
  const bool had_changes = current.modified;
  if (!save(current) && had_changes) return Replaced::Kept;  // its unsaved work stays open
  current = std::move(*next);
  (void)save(current);  // a failure is reported by the save itself
  live.current.reset();
  live.restart = true;
  return Replaced::Opened;
}

}  // namespace project
