/*
 * Exercises dossier::rebase_paths, which rewrites in place the strings of a JSON value that lie
 * below one folder so that they lie below another, nested arrays included. Each test builds a
 * value, rebases it and compares the outcome with a value written out by hand.
 */
#include "dossier/rebase.h"

#include <gtest/gtest.h>

namespace json = core::json;
using dossier::Case;

namespace {

TEST(RebasePaths, MovesStringsBelowTheOldFolderOnly) {
  json::Object scene;
  scene.set("model", "/d/Old/medias/robot.glb");
  // The old folder's text is also the start of this path, so a plain prefix test would turn it
  // into "/d/Newer/x.png".
  scene.set("other", "/d/Older/x.png");
  scene.set("/d/Old/key.png", "keys stay");
  scene.set("count", 3);
  scene.set("flag", true);
  scene.set("none", nullptr);
  scene.set("list", json::Array{"/d/Old/a.png", json::Array{"/d/Old/deep/b.png"}, 1.5, "relative/c.png"});
  json::Value v(scene);
  dossier::rebase_paths(v, "/d/Old", "/d/New", Case::Sensitive);

  const auto* o = v.if_object();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(*o->find("model"), json::Value("/d/New/medias/robot.glb"));
  EXPECT_EQ(*o->find("other"), json::Value("/d/Older/x.png"));
  EXPECT_EQ(*o->find("/d/Old/key.png"), json::Value("keys stay"));
  EXPECT_EQ(*o->find("count"), json::Value(3));
  EXPECT_EQ(*o->find("flag"), json::Value(true));
  EXPECT_TRUE(o->find("none")->is_null());
  EXPECT_EQ(*o->find("list"),
            json::Value(json::Array{"/d/New/a.png", json::Array{"/d/New/deep/b.png"}, 1.5, "relative/c.png"}));
}

TEST(RebasePaths, WindowsFormsIgnoreCase) {
  // The first entry matches despite its case and backslashes, and comes out with forward slashes.
  json::Value v(json::Array{"c:\\projets\\ancien\\medias\\x.png", "C:/Projets/Ancien2/y.png"});
  dossier::rebase_paths(v, "C:/Projets/Ancien", "C:/Projets/Nouveau", Case::Insensitive);
  EXPECT_EQ(v, json::Value(json::Array{"C:/Projets/Nouveau/medias/x.png", "C:/Projets/Ancien2/y.png"}));
  json::Value s("plain string");
  dossier::rebase_paths(s, "C:/Projets/Ancien", "C:/Projets/Nouveau");
  EXPECT_EQ(s, json::Value("plain string"));
}

}  // namespace
