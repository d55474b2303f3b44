#pragma once
// The recording report (`Journal`): what the automatic sequencing did during
// a recording. Kept in memory by the recorder, written compact as the
// snapshot "<stem>.json.part" every 30 s and indented as "<stem>.json" when
// the analysis is kept; read back by the recovery of interrupted recordings.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace record {

// One measure of the music, taken every 0.1 s of a recording.
struct Frame {
  float t = 0.0f;
  float jauge = 0.0f;   // the live mode's gauge
  float repere = 0.0f;  // its adaptive threshold
  std::uint8_t moment = 0;  // 0 nothing, 1 break, 2 rise, 3 silence
  std::optional<float> bpm;
  bool tempo_fiable = false;
  friend bool operator==(const Frame&, const Frame&) = default;
};

// One scene change.
struct Change {
  float t = 0.0f;
  std::string raison;  // the live mode's French reason
  std::string scene;   // the project scene's name, or empty
  friend bool operator==(const Change&, const Change&) = default;
};

// One song event that did not lead to a scene change.
struct Ignored {
  float t = 0.0f;
  std::string rupture;
  std::string raison;
  friend bool operator==(const Ignored&, const Ignored&) = default;
};

struct Journal {
  std::string debut;
  std::string source;
  std::vector<std::pair<float, std::string>> reglages;
  std::vector<Frame> mesures;
  std::vector<Change> changements;
  std::vector<Ignored> non_suivies;
  std::string source_affichee;    // never written to a file
  std::string reglages_affiches;  // never written to a file
  float duree = 0.0f;
  float decalage_video = 0.0f;
  float images_sautees = 0.0f;
  friend bool operator==(const Journal&, const Journal&) = default;
};

}  // namespace record


#include <filesystem>
#include <string_view>

#include "audio/source.h"
#include "core/result.h"

namespace live {
struct Live;
}  // namespace live

namespace record {

// The audio source: "démo", "son du PC", "entrée : {nom}", or a file's name
// (empty when its path has none); translated with `translate`.
std::string describe_source(const audio::Source& source, bool translate);
// The sequencing settings (the live mode's copies), parts joined by " · ":
// reactivity, scene duration ("durée auto", or "au moins 4.0 s" and, with
// the timer, "au plus 30 s"), order, effects.
std::string describe_settings(const live::Live& live, bool translate);

// The snapshot form: one line of JSON without white space.
std::string encode_compact(const Journal& j);
// The report form: two spaces of indentation per level, no final line break.
std::string encode_indented(const Journal& j);
// Either form. Every key may be missing; a repeated key, a wrong type, a
// missing field of an entry (bpm excepted) or trailing text fails the read.
core::Result<Journal> read_journal(std::string_view bytes);
// The snapshot thread's body: the compact form written to `path` through a
// temporary file renamed over it (a crash mid-write keeps the previous
// snapshot); skipped when `keep_while` no longer exists (the recording was
// finished or abandoned meanwhile). Failures are dropped.
void write_measures(Journal journal, std::filesystem::path path, std::filesystem::path keep_while);

}  // namespace record
