/*
 * Turns the recorder's state into what the record bar shows, and the user's choices into recorder
 * fields and settings. Clicks and the key only raise `toggle`; the state itself is not changed
 * here. Option changes set the recorder's field first and then call save_options, which copies the
 * fields as they stand. The stream's choices are saved separately, from values the caller passes.
 */
#include "record/panel.h"

#include <cmath>
#include <fmt/format.h>
#include <system_error>

#include "chemins/chemins.h"
#include "core/num.h"
#include "i18n/i18n.h"
#include "liens/liens.h"
#include "project/config.h"

namespace record {

std::string rec_duration(float elapsed) {
  // fmax returns the other operand when one is NaN, so an elapsed time that is not a number also
  // shows as 0:00.
  const auto secs = core::sat_cast<std::uint32_t>(std::fmax(elapsed, 0.0f));
  if (secs <= 3599) return fmt::format("{}:{:02}", secs / 60, secs % 60);
  // 3723 seconds give 1 hour, 62 % 60 = 2 minutes and 3 seconds: "1:02:03".
  return fmt::format("{}:{:02}:{:02}", secs / 3600, secs / 60 % 60, secs % 60);
}

ButtonLook record_button(const Recorder& rec) {
  auto idle_tip = [&] {
    return std::string(rec.on_first_sound ? i18n::tr("Armer l'enregistrement : il démarre au premier son (E)")
                                          : i18n::tr("Démarrer l'enregistrement (E)"));
  };
  switch (rec.state) {
    case RecState::Armed:
      return {Mark::RingOrange, std::string(i18n::tr("Armé")),
              std::string(i18n::tr("Démarre au premier son. Cliquer (ou E) pour annuler")), true};
    case RecState::Capturing:
      return {Mark::SquareRed, i18n::tr_args("REC {duree}", {{"duree", rec_duration(rec.elapsed)}}),
              std::string(i18n::tr("Arrêter l'enregistrement (E)")), true};
    // While the files are written, the button keeps the idle tooltip but gets no highlight,
    // matching click_record, which ignores clicks in this state.
    case RecState::Finishing: return {Mark::RingGrey, std::string(i18n::tr("Écriture…")), idle_tip(), false};
    case RecState::Idle: break;
  }
  return {Mark::RingRed, std::string(i18n::tr("Enregistrer")), idle_tip(), true};
}

void click_record(Recorder& rec) {
  if (rec.state != RecState::Finishing) rec.toggle = true;
}

// Writes the four keys together, so a caller must have set its field before the call.
void save_options(const Recorder& rec) {
  project::Config::update([&](project::Config& c) {
    c.enr_au_son = rec.on_first_sound;
    c.enr_arret_silence = rec.stop_on_silence;
    c.enr_analyse = rec.keep_analysis;
    c.enr_mode = rec.record_mode;
  });
}

void toggle_from_key(Recorder& rec) {
  rec.toggle = true;
  // With the mode already open nothing to be saved has changed, so the settings file is left
  // alone.
  if (rec.record_mode) return;
  rec.record_mode = true;
  save_options(rec);
}

bool differs(const StreamChoice& a, const StreamChoice& b) {
  // A comparison with NaN is false, so a framing value that is not a number differs.
  return a.format != b.format || a.fps != b.fps || !(a.crop_x == b.crop_x) || !(a.crop_y == b.crop_y) ||
         !(a.crop_zoom == b.crop_zoom);
}

void save_stream_choice(const StreamChoice& chosen, bool spout) {
  project::Config::update([&](project::Config& c) {
    c.flux_format = chosen.format;
    c.flux_fps = chosen.fps;
    // The framing is stored as one array in the order x, y, zoom; a reader must take it in the
    // same order.
    c.flux_cadre = std::array<float, 3>{chosen.crop_x, chosen.crop_y, chosen.crop_zoom};
    c.spout = spout;
  });
}

void set_option(Recorder& rec, Option which, bool value) {
  // The reference lets one comparison and one assignment serve the three options.
  bool& field = which == Option::OnFirstSound    ? rec.on_first_sound
                : which == Option::StopOnSilence ? rec.stop_on_silence
                                                 : rec.keep_analysis;
  if (field == value) return;
  field = value;
  save_options(rec);
}

void open_comparison(Recorder& rec) { rec.comparison = std::vector<std::filesystem::path>{}; }

// Keep the conditions in step with quit_tooltip, which tests the same two to explain the lock.
bool quit_locked(RecState s, bool spout) { return s != RecState::Idle || spout; }

std::string quit_tooltip(RecState s, bool spout) {
  // Sharing is tested first: when the stream is shared during a recording, the tooltip names the
  // sharing.
  if (spout) return std::string(i18n::tr("Pendant la diffusion vers OBS, le mode reste ouvert"));
  if (s != RecState::Idle) return std::string(i18n::tr("Pendant l'enregistrement, le mode reste ouvert"));
  return std::string(i18n::tr("Quitter le mode enregistrement"));
}

// The lock is not tested here, so a caller asks quit_locked first.
void quit_mode(Recorder& rec) {
  rec.record_mode = false;
  save_options(rec);
}

std::filesystem::path recordings_folder(const Recorder& rec) {
  return rec.tools.recordings.empty() ? chemins::recordings_dir() : rec.tools.recordings;
}

void open_recordings_folder(const Recorder& rec) {
  const std::filesystem::path dir = recordings_folder(rec);
  std::error_code ec;
  // An existing folder is no error, so this can run at each opening.
  std::filesystem::create_directories(dir, ec);
  liens::open_folder(dir);
}

}  // namespace record
