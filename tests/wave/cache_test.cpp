// The analysis cache file: its exact bytes, names, and every way a file can
// be damaged (each one a miss, never a crash).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "support/temp_dir.h"
#include "wave/cache.h"

namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;

// Builds the expected cache bytes by hand with u32 and f32 and compares them with encode_cache,
// then reads them back through decode_cache. three_frames supplies the sample analysis, which the
// tests extend with candidates or damage at known offsets. The remaining tests go through
// write_cache and read_cache in a temporary folder, where the key alone decides the file name. A
// file that cannot be used gives an empty result, which the caller sees as a plain miss.
std::string u32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xff);
  return s;
}
std::string f32(float f) {
  std::uint32_t v;
  // Copies the bit pattern without converting the number: 1.0f is 0x3f800000 and is stored as 00
  // 00 80 3f.
  std::memcpy(&v, &f, 4);
  return u32(v);
}

wave::TrackAnalysis three_frames() {
  wave::TrackAnalysis a;
  a.path = "/music/a.mp3";
  a.key = "0123456789abcdef01234567";
  // The four values differ within each frame, so two swapped fields would show up in the byte
  // comparison. They are exact in binary, so they can be compared with ==.
  a.frames = {{0.5f, 0.25f, 0.125f, 1.0f}, {0.75f, 0.5f, 0.25f, 0.0f}, {1.0f, 0.0f, 0.5f, 0.25f}};
  a.onset = {0.0f, 0.5f, 1.5f};
  a.level = 1.0f;
  return a;
}

TEST(Cache, GoldenFile) {
  wave::TrackAnalysis a = three_frames();
  // Header of 12 bytes: format version 2, the level and the frame count. Path and key are not
  // stored, so a reader has to supply them.
  std::string want = u32(2) + f32(1.0f) + u32(3);
  for (auto& f : a.frames) want += f32(f.total) + f32(f.low) + f32(f.mid) + f32(f.high);
  // The onsets follow in one block after the frames and have no count of their own; the frame
  // count covers both.
  for (float o : a.onset) want += f32(o);
  want += u32(0);
  const std::string bytes = wave::encode_cache(a);
  EXPECT_EQ(bytes.size(), 76u);
  EXPECT_EQ(bytes, want);

  a.candidates = {{2, 3.5f}, {0, 1.25f}};
  const std::string with = wave::encode_cache(a);
  // 16 bytes of single fields (version, level and the two counts), 3 frames of 20 bytes with their
  // onset, and 2 candidates of 8 bytes.
  EXPECT_EQ(with.size(), 16u + 60u + 16u);
  // Offset 72 is where the candidate count starts, so the cut drops the old zero count. Candidates
  // are written in the order given, frame 2 before frame 0.
  EXPECT_EQ(with, want.substr(0, 72) + u32(2) + u32(2) + f32(3.5f) + u32(0) + f32(1.25f));

  auto back = wave::decode_cache(with);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->frames, a.frames);
  EXPECT_EQ(back->onset, a.onset);
  EXPECT_EQ(back->candidates, a.candidates);
  EXPECT_EQ(back->level, 1.0f);
}

TEST(Cache, WriteThenRead) {
  TempDir dir;
  auto a = three_frames();
  a.candidates = {{1, 2.0f}};
  ASSERT_TRUE(wave::write_cache(a, dir / "analyses"));
  EXPECT_TRUE(fs::exists(dir / "analyses" / "0123456789abcdef01234567.bin"));
  auto back = wave::read_cache(a.key, dir / "analyses");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->candidates, a.candidates);
  EXPECT_FALSE(wave::read_cache("ffffffffffffffffffffffff", dir / "analyses"));
}

TEST(Cache, DefaultFolderIsTheCacheFoldersAnalyses) {
  const fs::path p = wave::cache_path("0123456789abcdef01234567");
  EXPECT_EQ(p.filename(), "0123456789abcdef01234567.bin");
  EXPECT_EQ(p.parent_path().filename(), "analyses");
}

TEST(Cache, PathKeysAreHashedIntoTheFolder) {
  TempDir dir;
  // song_key returns path text for an unreadable song, so such keys do occur. The last one has 24
  // hex digits but in capitals; it is hashed too, since the plain form takes lower case.
  for (std::string key : {"/home/a/../../etc/passwd", "../../outside", "C:\\music\\x.mp3", "a/b", "..", "",
                          "0123456789ABCDEF01234567"}) {
    const std::string name = wave::cache_file_name(key);
    // 64 characters and ".bin", whatever the length of the key.
    EXPECT_EQ(name.size(), 64u + 4u) << key;
    EXPECT_EQ(name.find('/'), std::string::npos) << key;
    EXPECT_EQ(name.find(".."), std::string::npos) << key;
    EXPECT_EQ(wave::cache_path(key, dir.path()).parent_path(), dir.path()) << key;
    EXPECT_EQ(name, wave::cache_file_name(key));  // the same key, the same file
  }
  EXPECT_NE(wave::cache_file_name("/a.mp3"), wave::cache_file_name("/b.mp3"));
  auto a = three_frames();
  a.key = "../../escape";
  ASSERT_TRUE(wave::write_cache(a, dir / "analyses"));
  EXPECT_FALSE(fs::exists(dir / "escape.bin"));
  EXPECT_TRUE(wave::read_cache("../../escape", dir / "analyses"));
}

TEST(Cache, WriteFailureIsReported) {
  TempDir dir;
  // The cache "folder" is a file: nothing can be created below it (also as root).
  testing_support::write_file(dir / "blocked", "x");
  EXPECT_FALSE(wave::write_cache(three_frames(), dir / "blocked" / "analyses"));
}

TEST(Cache, DamagedFilesAreMisses) {
  auto a = three_frames();
  a.candidates = {{2, 3.5f}};
  const std::string good = wave::encode_cache(a);
  ASSERT_TRUE(wave::decode_cache(good));
  // Overwrites bytes in place, so the length stays the same. The offsets are 0 version, 4 level, 8
  // frame count, 12 frames, 60 onsets, 72 candidate count, 76 first candidate's frame and 80 its
  // strength.
  auto patch = [&](std::size_t off, const std::string& bytes) {
    std::string s = good;
    s.replace(off, bytes.size(), bytes);
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Counts have to be checked against the bytes present before memory is reserved. Four frames
  // would need 96 bytes where the file has 84, and 0xffffffff frames of 20 bytes overflow 32 bits.
  // A candidate's frame must be below the frame count, so 3 is already too large.
  const Case cases[] = {
      {"empty", ""},
      {"three bytes", good.substr(0, 3)},
      {"version only", good.substr(0, 4)},
      {"no frame count", good.substr(0, 8)},
      {"version 1", patch(0, u32(1))},
      {"version 3", patch(0, u32(3))},
      {"zero frames", u32(2) + f32(1.0f) + u32(0) + u32(0)},
      {"cut inside the frames", good.substr(0, 40)},
      {"cut after the frames", good.substr(0, 60)},
      {"no candidate count", good.substr(0, 72)},
      {"cut inside the candidates", good.substr(0, good.size() - 2)},
      {"huge frame count", patch(8, u32(0xffffffffu))},
      {"frame count one too many", patch(8, u32(4))},
      {"huge candidate count", patch(72, u32(0x7fffffffu))},
      {"NaN level", patch(4, f32(std::nanf("")))},
      {"infinite level", patch(4, f32(INFINITY))},
      {"negative level", patch(4, f32(-1.0f))},
      {"zero level", patch(4, f32(0.0f))},
      {"tiny level", patch(4, f32(1e-9f))},
      {"candidate past the end", patch(76, u32(3))},
      {"candidate far past the end", patch(76, u32(0xffffffffu))},
      {"NaN strength", patch(80, f32(std::nanf("")))},
      {"NaN frame value", patch(12, f32(std::nanf("")))},
      {"infinite onset", patch(60, f32(INFINITY))},
  };
  for (const Case& c : cases) EXPECT_FALSE(wave::decode_cache(c.bytes)) << c.what;

  // Still hits: extra bytes after the candidates, a level of exactly 1e-6,
  // candidates in any order.
  EXPECT_TRUE(wave::decode_cache(good + "trailing bytes"));
  // The lower limit of the level is inclusive: 1e-6 is accepted, while 1e-9 above is a miss.
  EXPECT_TRUE(wave::decode_cache(patch(4, f32(1e-6f))));
  a.candidates = {{0, 1.0f}, {2, 9.0f}};
  auto unsorted = wave::decode_cache(wave::encode_cache(a));
  ASSERT_TRUE(unsorted);
  // Decoding keeps the stored order and does not sort by strength.
  EXPECT_EQ(unsorted->candidates, a.candidates);
}

TEST(Cache, UnreadableFileIsAMiss) {
  TempDir dir;
  const std::string key = "0123456789abcdef01234567";
  // The name exists, so a check for existence alone would pass; the failure comes when it is
  // opened or read as a file.
  fs::create_directories(dir / "analyses" / (key + ".bin"));  // a folder where the file should be
  EXPECT_FALSE(wave::read_cache(key, dir / "analyses"));
}

}  // namespace
