/*
 * Checks the text form of a scene source in both directions. The first table writes each source to
 * its key and reads that key back, so the two functions must stay exact inverses on well-formed
 * values. The second only reads: its keys are damaged, oddly cased or plain paths, and each must
 * still yield a source.
 */
#include "media/source_key.h"

#include <gtest/gtest.h>

namespace {

using project::SceneSource;
namespace repr = project::repr;

TEST(SourceKey, Table) {
  struct Row {
    SceneSource source;
    const char* key;
  };
  const Row rows[] = {
      {repr::Blender{"modeles/robot.glb"}, "modeles/robot.glb"},
      {repr::Procedurale{"galaxie"}, "proc:galaxie"},
      {repr::Video{"medias/a:b.mp4"}, "video:medias/a:b.mp4"},
      {repr::Camera{"USB Camera"}, "camera:USB Camera"},
      {repr::Ecran{"DP-1", -1920, -5, 1920, 1080}, "screen:DP-1|-1920|-5|1920|1080"},
      {repr::Ecran{"", 0, 0, 4294967295u, 0}, "screen:|0|0|4294967295|0"},
      {repr::Fenetre{"OBS: scène"}, "window:OBS: scène"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(media::source_key(r.source), r.key);
    EXPECT_EQ(media::parse_source_key(r.key), r.source) << r.key;
  }
}

// Reading only, since several texts would not come back the same: a plain path has its backslashes
// turned to slashes, while a video path keeps them. A prefix counts only in lower case. A screen
// field that is missing or not wholly a number reads as 0, and fields past the fifth are dropped.
// 9223372036854775807 has its low 32 bits all set, so the signed field reads -1.
TEST(ParseSourceKey, DamagedAndOtherTexts) {
  struct Row {
    const char* key;
    SceneSource source;
  };
  const Row rows[] = {
      {"", repr::Blender{""}},
      {"C:\\Users\\moi\\robot.glb", repr::Blender{"C:/Users/moi/robot.glb"}},
      {"\\\\serveur\\partage\\a.glb", repr::Blender{"//serveur/partage/a.glb"}},
      {"video:C:\\v.mp4", repr::Video{"C:\\v.mp4"}},
      {"Proc:x", repr::Blender{"Proc:x"}},
      {"VIDEO:x", repr::Blender{"VIDEO:x"}},
      {"proc:", repr::Procedurale{""}},
      {"proc:a:b", repr::Procedurale{"a:b"}},
      {"window:", repr::Fenetre{""}},
      {"screen:a|1|2", repr::Ecran{"a", 1, 2, 0, 0}},
      {"screen:a", repr::Ecran{"a", 0, 0, 0, 0}},
      {"screen:", repr::Ecran{"", 0, 0, 0, 0}},
      {"screen:a|+3|-4|+5|6|7|8", repr::Ecran{"a", 3, -4, 5, 6}},
      // A number keeps its low 32 bits: a negative width wraps, 2^32 + 10 reads as 10.
      {"screen:a|1|2|-1920|1080", repr::Ecran{"a", 1, 2, 4294965376u, 1080}},
      {"screen:a|4294967306|-4294967306|4294967306|1", repr::Ecran{"a", 10, -10, 10, 1}},
      {"screen:a|9223372036854775807|-9223372036854775808|9223372036854775808|18446744073709551616",
       repr::Ecran{"a", -1, 0, 0, 0}},
      {"screen:Écran 2|+0640|0|007|1", repr::Ecran{"Écran 2", 640, 0, 7, 1}},
      {"screen:a|x|2| 3|4 ", repr::Ecran{"a", 0, 2, 0, 0}},
      {"screen:a|2147483648|-2147483648|4294967296|1", repr::Ecran{"a", -2147483648, -2147483648, 0, 1}},
      {"screen:a|1.5|0x10|--1|++1", repr::Ecran{"a", 0, 0, 0, 0}},
      {"screen:a|+-1|-+1|+|-", repr::Ecran{"a", 0, 0, 0, 0}},
      {"screen:a||||", repr::Ecran{"a", 0, 0, 0, 0}},
  };
  for (const Row& r : rows) EXPECT_EQ(media::parse_source_key(r.key), r.source) << r.key;
}

}  // namespace
