/*
 * Checks how a source key becomes the path of its reactions file, and how the last part of a
 * slash-separated name is cut out. The path cases share one table and one assets folder: each row
 * pairs a key with the path it must give, or with nullopt.
 */
#include "model/sources.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(ReactJsonPath, Table) {
  const fs::path assets = "/opt/k/assets";
  struct Row {
    const char* key;
    std::optional<fs::path> path;
  };
  // Only an ending on the last segment is replaced: "modeles/.cache" keeps its whole name and the
  // dot in "a.b" stays. "a/../b.glb" remains inside assets, while "a/../../x.glb" climbs out of
  // it.
  const Row rows[] = {
      {"proc:orbites", assets / "procedural" / "orbites.react.json"},
      {"proc:trou-noir", assets / "procedural" / "trou-noir.react.json"},
      {"proc:", assets / "procedural" / ".react.json"},
      {"modeles/robot.glb", assets / "modeles/robot.react.json"},
      {"robot", assets / "robot.react.json"},
      {"modeles/.cache", assets / "modeles/.cache.react.json"},
      {"a.b/robot", assets / "a.b/robot.react.json"},
      {"modeles\\robot.gltf", assets / "modeles/robot.react.json"},
      {"set #2/robot.glb", assets / "set #2/robot.react.json"},
      {"/home/u/robot.glb", fs::path("/home/u/robot.react.json")},
      {"D:\\m\\robot.glb", fs::path("D:/m/robot.react.json")},
      {"a/../b.glb", assets / "a/../b.react.json"},
      // Nothing outside the assets folder, nothing built from a bad kind id.
      {"proc:../../x", std::nullopt},
      {"proc:Galaxie", std::nullopt},
      {"proc:a/b", std::nullopt},
      {"../x.glb", std::nullopt},
      {"a/../../x.glb", std::nullopt},
      {"..\\..\\x.glb", std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(model::react_json_path(r.key, assets), r.path) << r.key;
}

TEST(SourceNames, LastSegment) {
  EXPECT_EQ(model::last_segment("a/b/c.glb"), "c.glb");
  EXPECT_EQ(model::last_segment("c.glb"), "c.glb");
}

}  // namespace
