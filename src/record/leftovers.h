#pragma once
// Interrupted recordings: raw files left without their final video (a crash,
// a kill, power loss). Found at start-up, offered oldest first, recovered on
// a thread of their own through the normal finalisation, or deleted. Also
// the filter by which the recordings list finds the summary pictures.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audio/tap.h"
#include "record/record.h"

namespace record {

// The stem of an entry "<stem>.video.mp4" (exact case) whose "<stem>.mp4"
// does not exist; none for any other entry or a path that is not UTF-8.
std::optional<std::filesystem::path> list_recordings(const std::filesystem::directory_entry& entry);
// Every leftover stem of a folder, in ascending path order (oldest first);
// none when the folder cannot be listed.
std::vector<std::filesystem::path> find_leftovers(const std::filesystem::path& dir);

// Removes every entry equal to the stem from `leftovers`, then deletes the
// four raw files (missing ones passed over).
void discard_leftover(Recorder& rec, const std::filesystem::path& stem);

// Rewrites the WAV header for the file's real length (data truncated to
// whole frames, at most 4,294,967,292 bytes; a rate of 0 read as 48000).
// A file under 44 bytes or that cannot be opened is left untouched.
void repair_wav(const std::filesystem::path& wav);
// The level records recomputed from a WAV file, one per 20 ms window (a last
// partial window dropped); empty when the file or its header cannot be read.
std::vector<audio::LevelFrame> wav_levels(const std::filesystem::path& wav);
// The recovery thread's body: repair, the snapshot read (an empty report
// when it does not parse, `debut` the stem's name when empty), the levels,
// the finalisation, then the slot.
void recover_thread(std::filesystem::path stem, std::shared_ptr<FinishSlot> slot, bool keep_analysis,
                    std::filesystem::path ffmpeg = {});

// The offer of the first leftover while the recorder is idle: its stem, or none.
std::optional<std::filesystem::path> offered(const Recorder& rec);
// "Récupérer": the stem leaves the list, the recorder goes Finishing with
// the recovery as its finaliser.
void recover_offered(Recorder& rec);
// "Plus tard": nothing more is offered in this run; the files stay.
void later(Recorder& rec);
// "Supprimer": the offered leftover's files are deleted; the next is offered.
void delete_offered(Recorder& rec);
// The date shown in the offer: the stem's file name (invalid text replaced).
std::string offered_date(const std::filesystem::path& stem);

// The next summary picture of a listing: a name ending in ".png" (lower
// case, not a name that is only the extension) that does not start with
// "comparaison"; entries that cannot be read are skipped.
std::optional<std::filesystem::path> next_timeline_png(std::filesystem::directory_iterator& it);

}  // namespace record
