#pragma once
// The settings file "kelvaro.json": what belongs to the user rather than to
// a project (recent projects, sound source, panel sizes, library choices,
// stream and recording options, output definition, frame-rate cap, graphics
// adapter, language).
//
// There is no settings resource: a part that needs a setting loads the file
// and reads the field; a part that changes settings goes through
// `Config::update`, which holds the settings file's process-wide lock
// around load, change and save, so that changes made at the same time from
// the interface, MIDI control and the catalogue never undo one another.
// Keys this version does not know are kept with their exact text and
// written back after the known ones.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/record.h"
#include "core/result.h"
#include "dossier/chemin.h"
#include "project/palette.h"

namespace project {

struct Config {
  std::optional<std::string> dernier_projet;
  std::vector<std::string> projets_recents;  // most recent first, at most 10
  std::optional<std::string> bibliotheque;   // carried unchanged
  std::optional<std::array<float, 3>> panneaux;
  std::optional<std::string> audio;  // "demo", "system", "input:..." or "file:..."
  std::optional<std::uint64_t> filtre_bibliotheque;
  std::optional<std::uint64_t> origine_bibliotheque;
  std::optional<std::uint64_t> catalogue_vu;  // Unix seconds; left out when absent
  std::optional<bool> statistiques;           // left out when absent (counts as true)
  std::optional<std::string> installation;    // left out when absent
  std::vector<std::string> favoris;           // sorted by bytes, no duplicates
  std::optional<std::array<float, 2>> colonnes_bas;   // carried unchanged
  std::optional<std::array<float, 3>> colonnes_bas4;  // carried unchanged
  std::optional<std::uint64_t> origine_effets;
  std::optional<std::uint64_t> flux_format;
  std::optional<std::uint32_t> flux_fps;
  std::optional<std::array<float, 3>> flux_cadre;
  bool spout = false;
  std::vector<std::string> entrees_midi_coupees;
  std::optional<bool> enr_au_son;
  std::optional<bool> enr_arret_silence;
  std::optional<bool> enr_analyse;
  bool enr_mode = false;
  std::optional<std::uint32_t> definition_sortie;  // percent
  std::optional<bool> fondu_allege;
  std::optional<std::uint32_t> cadence;
  std::optional<std::string> carte_graphique;
  std::optional<std::string> langue;
  std::vector<PaletteDef> palettes;  // carried unchanged; left out when empty

  // Members of the file that this version does not know: the key and the
  // exact text of its value, in file order.
  std::vector<std::pair<std::string, std::string>> unknown;

  template <class R>
  static void describe(R& r) {
    namespace json = core::json;
    r.name("struct Config");
    r.opt("dernier_projet", &Config::dernier_projet);
    r.opt("projets_recents", &Config::projets_recents);
    r.opt("bibliotheque", &Config::bibliotheque);
    r.opt("panneaux", &Config::panneaux);
    r.opt("audio", &Config::audio);
    r.opt("filtre_bibliotheque", &Config::filtre_bibliotheque);
    r.opt("origine_bibliotheque", &Config::origine_bibliotheque);
    r.opt("catalogue_vu", &Config::catalogue_vu, json::omit_none);
    r.opt("statistiques", &Config::statistiques, json::omit_none);
    r.opt("installation", &Config::installation, json::omit_none);
    r.opt("favoris", &Config::favoris);
    r.opt("colonnes_bas", &Config::colonnes_bas);
    r.opt("colonnes_bas4", &Config::colonnes_bas4);
    r.opt("origine_effets", &Config::origine_effets);
    r.opt("flux_format", &Config::flux_format);
    r.opt("flux_fps", &Config::flux_fps);
    r.opt("flux_cadre", &Config::flux_cadre);
    r.opt("spout", &Config::spout);
    r.opt("entrees_midi_coupees", &Config::entrees_midi_coupees);
    r.opt("enr_au_son", &Config::enr_au_son);
    r.opt("enr_arret_silence", &Config::enr_arret_silence);
    r.opt("enr_analyse", &Config::enr_analyse);
    r.opt("enr_mode", &Config::enr_mode);
    r.opt("definition_sortie", &Config::definition_sortie);
    r.opt("fondu_allege", &Config::fondu_allege);
    r.opt("cadence", &Config::cadence);
    r.opt("carte_graphique", &Config::carte_graphique);
    r.opt("langue", &Config::langue);
    r.opt("palettes", &Config::palettes, json::omit_empty);
  }
  bool operator==(const Config&) const = default;

  // ---- values as the reading parts take them ----
  std::uint64_t library_filter() const;   // 0..4
  std::uint64_t library_origin() const;   // 0..2
  std::uint64_t effects_origin() const;   // 0..3
  std::uint64_t stream_format() const;    // 0..3
  std::uint32_t stream_fps() const;       // 60, else 30
  float output_definition() const;        // 1, 0.75 or 0.5
  bool rec_at_sound() const { return enr_au_son.value_or(true); }
  bool rec_stop_on_silence() const { return enr_arret_silence.value_or(true); }
  bool rec_analysis() const { return enr_analyse.value_or(false); }
  bool light_fade() const { return fondu_allege.value_or(true); }
  std::uint32_t frame_cap() const { return cadence.value_or(60); }
  bool statistics_allowed() const { return statistiques.value_or(true); }

  // ---- the file ----
  // The settings path of this run (the data folder's "kelvaro.json").
  static std::filesystem::path path();

  // The record of the settings file; never fails. A file whose bytes were
  // read but do not parse is set aside under its name followed by
  // ".illisible " and a time stamp, and its ".bak" copy is used (and saved
  // at once) or the defaults. A file that cannot be read at all (a folder in
  // its place, a read error) leaves everything where it is: the ".bak" or
  // the defaults serve for this load only.
  static Config load();
  static Config load(const std::filesystem::path& file);

  // Writes the whole record (unknown members included) with the safe write;
  // a failure is logged ("réglages non enregistrés : ...").
  static void save(const Config& c);
  static void save(const Config& c, const std::filesystem::path& file);

  // One load, change, save under the settings file's lock. The file is
  // written only when the change altered the record.
  static void update(const std::function<void(Config&)>& change);
  static void update(const std::filesystem::path& file, const std::function<void(Config&)>& change);

  // The record read from a file, or nothing when the file cannot be read as
  // UTF-8 text or does not parse.
  static std::optional<Config> parse(const std::filesystem::path& file);
  // The record read from text (strict: one value, nothing but white space after it).
  static core::Result<Config> from_json(std::string_view text);
  // The pretty text written by save (no line break after the closing brace).
  std::string to_json() const;

  // Records a project file as the last and most recent project (at most
  // ten, one entry per project). Nothing happens under TIRLUNE_CAPTURE, and
  // nothing is written when the path already is both.
  static void note_recent_project(const std::filesystem::path& project);
  static void note_recent_project(const std::filesystem::path& settings,
                                  const std::filesystem::path& project);
  // Applies the same rule to a record; true when it changed.
  bool note_recent(const std::string& project, dossier::Case rule = dossier::kNativeCase);

  // For each recent path that is an existing file, its name without the
  // last extension and the path, in stored order.
  static std::vector<std::pair<std::string, std::filesystem::path>> recent_projects();
  static std::vector<std::pair<std::string, std::filesystem::path>> recent_projects(
      const std::filesystem::path& settings);

  // Whether two project paths name different projects: "/" read as "\",
  // letter case ignored where the file system ignores it (Windows), so that
  // two projects whose names differ only in case stay two projects
  // elsewhere. No file-system access.
  static bool paths_differ(const std::filesystem::path& a, const std::filesystem::path& b,
                           dossier::Case rule = dossier::kNativeCase);
};

// Settings files larger than this are refused unread (set aside as damaged).
inline constexpr std::uintmax_t MAX_SETTINGS_BYTES = 16u << 20;

}  // namespace project
