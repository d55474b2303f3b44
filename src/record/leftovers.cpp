/*
 * Finds recordings whose raw video has no final MP4 beside it, and recovers or deletes them one at
 * a time. The offer is the front of the recorder's `leftovers` and exists only while the state is
 * Idle. Accepting it moves the state to Finishing and starts a worker that repairs the WAV header,
 * reads the saved journal, recomputes the levels from the samples and passes them to finalise. The
 * worker holds its own copies and answers through the shared slot, so it touches no Recorder
 * field. A separate filter steps through a folder's summary pictures.
 */
#include "record/leftovers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "core/utf8.h"
#include "record/finalise.h"
#include "record/update.h"
#include "record/writers.h"

namespace record {

namespace fs = std::filesystem;

std::optional<fs::path> list_recordings(const fs::directory_entry& entry) {
  const std::string text = entry.path().string();
  static constexpr std::string_view kSuffix = ".video.mp4";
  if (!core::utf8::is_valid(text) || text.size() < kSuffix.size() ||
      text.compare(text.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    return std::nullopt;
  // Cuts the 10 characters of the suffix and keeps the folder: "x/a.video.mp4" gives "x/a".
  const fs::path stem = text.substr(0, text.size() - kSuffix.size());
  std::error_code ec;
  (void)fs::symlink_status(stem_file(stem, "mp4"), ec);
  // No error means that something bears the final name. The link itself is looked at, not its
  // target, so a dangling link also counts as a final video.
  if (!ec) return std::nullopt;
  return stem;
}

std::vector<fs::path> find_leftovers(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return out;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    // A folder that fails midway still yields the stems found before the error.
    if (ec) break;
    if (auto stem = list_recordings(*it)) out.push_back(std::move(*stem));
  }
  // Directory order is unspecified, and offered() takes the front of the list.
  std::sort(out.begin(), out.end());
  return out;
}

// The stem must not refer to an element of `leftovers`: the list is changed before the path is
// used to delete files. delete_offered passes its own copy.
void discard_leftover(Recorder& rec, const fs::path& stem) {
  std::erase(rec.leftovers, stem);
  std::error_code ec;
  for (const fs::path& p : raw_files(stem)) fs::remove(p, ec);
}

namespace {
std::uint32_t u32_le(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
}  // namespace

void repair_wav(const fs::path& wav) {
  // "r+b" opens an existing file for reading and writing, without creating or truncating it, so
  // the samples after the header survive.
  std::FILE* f = std::fopen(wav.c_str(), "r+b");
  if (!f) return;
  unsigned char head[kWavHeader];
  if (std::fread(head, 1, kWavHeader, f) != kWavHeader) {
    std::fclose(f);
    return;
  }
  // A WAV header holds its sample rate at byte 24, low byte first.
  std::uint32_t rate = u32_le(head + 24);
  // A damaged header saying 0 Hz: the recorder's own rate.
  if (rate == 0) rate = 48000;
  std::error_code ec;
  const std::uintmax_t length = fs::file_size(wav, ec);
  std::uint64_t data = 0;
  // A stereo 16-bit frame takes 4 bytes, and a cut one at the end is not counted: with a 44-byte
  // header, a file of 1051 bytes has 1007 after it, so 1004 are declared. The cap is the largest
  // multiple of 4 that fits the header's 32-bit size.
  if (!ec && length >= kWavHeader) data = std::min<std::uint64_t>((length - kWavHeader) / 4 * 4, 4294967292ull);
  const auto header = wav_header(rate, data);
  if (std::fseek(f, 0, SEEK_SET) == 0) std::fwrite(header.data(), 1, header.size(), f);
  std::fclose(f);
}

std::vector<audio::LevelFrame> wav_levels(const fs::path& wav) {
  std::vector<audio::LevelFrame> out;
  std::FILE* f = std::fopen(wav.c_str(), "rb");
  if (!f) return out;
  unsigned char head[kWavHeader];
  if (std::fread(head, 1, kWavHeader, f) != kWavHeader) {
    std::fclose(f);
    return out;
  }
  std::uint32_t r = u32_le(head + 24);
  // A header rate of 0 would give one window per frame: the recorder's rate.
  if (r == 0) r = 48000;
  // At 48000 Hz a window is 960 frames. The minimum of 1 keeps the divisor `nf` above zero for
  // very low rates.
  const auto n = std::max<std::uint64_t>(static_cast<std::uint64_t>(static_cast<float>(r) * 0.02f), 1);
  const float nf = static_cast<float>(n);
  const float rr = static_cast<float>(r);
  // Smoothing factors of two one-pole low-pass filters, derived from the rate so that the bands
  // stay the same at other rates. At 48000 Hz `a` is about 0.019 and `b` about 0.23, so `lo`
  // follows the signal much more slowly than `hi`.
  const float a = 1.0f - std::exp(-942.47784f / rr);
  const float b = 1.0f - std::exp(-12566.371f / rr);
  float lo = 0.0f, hi = 0.0f, bass = 0.0f, mid = 0.0f, treble = 0.0f;
  std::uint64_t count = 0;
  // Read straight into a 64 KiB block; 1 to 3 bytes of a frame cut by the
  // block's end are carried over to the next.
  std::vector<unsigned char> block(65536 + 4);
  std::size_t carry = 0;
  for (;;) {
    const std::size_t got = std::fread(block.data() + carry, 1, 65536, f);
    if (got == 0) {
      const bool failed = std::ferror(f) != 0;
      std::fclose(f);
      // A read error discards the windows already computed, so a caller gets the levels of the
      // whole file or none.
      if (failed) return {};
      return out;
    }
    const std::size_t have = carry + got;
    const std::size_t whole = have / 4 * 4;
    const unsigned char* p = block.data();
    for (std::size_t i = 0; i < whole; i += 4) {
      // The cast to 16 bits restores the sign: bytes FF FF make 65535, which becomes -1.
      const auto left = static_cast<std::int16_t>(p[i] | p[i + 1] << 8);
      const auto right = static_cast<std::int16_t>(p[i + 2] | p[i + 3] << 8);
      const float x = (static_cast<float>(left) / 32768.0f + static_cast<float>(right) / 32768.0f) / 2.0f;
      lo = lo + (x - lo) * a;
      hi = hi + (x - hi) * b;
      // The bands are what `lo` holds, what `hi` adds to it, and what is left of the sample above
      // `hi`. Their squares are summed for the window's RMS values.
      bass += lo * lo;
      mid += (hi - lo) * (hi - lo);
      treble += (x - hi) * (x - hi);
      if (++count == n) {
        out.push_back({std::sqrt((bass + mid + treble) / nf), std::sqrt(bass / nf), std::sqrt(mid / nf),
                       std::sqrt(treble / nf)});
        // Only the sums restart. `lo` and `hi` run on, since resetting them would put a false jump
        // at the start of each window.
        bass = mid = treble = 0.0f;
        count = 0;
      }
    }
    carry = have - whole;
    std::memmove(block.data(), block.data() + whole, carry);
  }
}

// The order matters: the header is repaired before the WAV is read, and the levels are taken
// before finalise, which deletes the raw files when the mux succeeds. A journal that is absent or
// does not parse leaves the default one, and the slot is still filled.
void recover_thread(fs::path stem, std::shared_ptr<FinishSlot> slot, bool keep_analysis, fs::path ffmpeg) {
  repair_wav(stem_file(stem, "wav"));
  Journal journal;
  {
    std::ifstream in(stem_file(stem, "json.part"), std::ios::binary);
    if (in) {
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (auto j = read_journal(bytes); j.ok()) journal = std::move(*j);
    }
  }
  if (journal.debut.empty()) journal.debut = offered_date(stem);
  std::vector<audio::LevelFrame> levels = wav_levels(stem_file(stem, "wav"));
  slot->put(finalise(stem, std::move(levels), std::move(journal), keep_analysis, ffmpeg));
}

std::optional<fs::path> offered(const Recorder& rec) {
  if (rec.state != RecState::Idle || rec.leftovers.empty()) return std::nullopt;
  return rec.leftovers.front();
}

void recover_offered(Recorder& rec) {
  const std::optional<fs::path> stem = offered(rec);
  if (!stem) return;
  std::erase(rec.leftovers, *stem);
  // Leaving Idle also makes offered() return none, so no second recovery can start from here while
  // this one runs.
  rec.state = RecState::Finishing;
  rec.outcome = Outcome::none();
  rec.warning.reset();
  rec.finaliser = start_worker("récupération", [stem = *stem, slot = rec.finish_slot, keep = rec.keep_analysis,
                                                ffmpeg = rec.tools.ffmpeg] { recover_thread(stem, slot, keep, ffmpeg); });
}

// Only the list in memory is emptied, so a later find_leftovers will list the same stems again.
void later(Recorder& rec) { rec.leftovers.clear(); }

void delete_offered(Recorder& rec) {
  if (const std::optional<fs::path> stem = offered(rec)) discard_leftover(rec, *stem);
}

std::string offered_date(const fs::path& stem) { return core::utf8::sanitize(stem.filename().string()); }

// The caller keeps the iterator between calls, and each call resumes where the last one ended. An
// error while stepping ends the listing.
std::optional<fs::path> next_timeline_png(fs::directory_iterator& it) {
  std::error_code ec;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return std::nullopt;
    const std::string name = it->path().filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.substr(dot + 1) != "png") continue;
    if (name.rfind("comparaison", 0) == 0) continue;
    fs::path p = it->path();
    // Steps past the entry before returning, or the next call would give the same picture again.
    // The path is copied first because stepping changes the entry.
    it.increment(ec);
    return p;
  }
  return std::nullopt;
}

}  // namespace record
