/*
 * Builds small glTF models in memory, one per function, and returns each as a Writer that the
 * caller can still alter before writing it out. Number arrays go in first and come back as
 * accessor indices, which meshes, skins and clips then refer to; nodes follow, and the scene that
 * lists the roots comes last. Everything is linked by position, so the order of calls decides the
 * indices. Tests also address nodes, samplers and materials by literal number, so adding something
 * in the middle of a model shifts what they point at. Each call starts a new Writer, so changes
 * don't carry over between tests.
 */
#pragma once
// The small models of the tests, written at test time.
#include <cmath>

#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include "gltf_writer.h"

namespace gltf_test {

// Each component of a vector near the expected one.
inline void expect_vec(glm::vec3 got, glm::vec3 want, float eps = 1e-5f) {
  // The tolerance is absolute and applies to each component, not to the distance. EXPECT rather
  // than ASSERT lets all three components be reported.
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

// "Cube" (mesh "CubeMesh", red material "Rouge").
inline Writer cube() {
  Writer w;
  const int mat = w.material({{"name", "Rouge"},
                              {"pbrMetallicRoughness", {{"baseColorFactor", {1.0, 0.0, 0.0, 1.0}},
                                                        {"metallicFactor", 0.25}, {"roughnessFactor", 0.75}}},
                              {"emissiveFactor", {0.0, 0.0, 0.5}}});
  // The mesh takes the material by its index, so the material must be added first.
  const int mesh = add_cube_mesh(w, "CubeMesh", mat);
  const int n = w.node({{"name", "Cube"}, {"mesh", mesh}});
  w.scene({n}, "Principale");
  return w;
}

// Racine (1,2,3) ─ Bras (90° about z) ─ Main (scale 0.5, cube)
//               ├ Jambe (matrix: scale 2, move (0,-1,0))
//               └ (unnamed, cube mesh without material)
inline Writer hierarchy() {
  Writer w;
  const int mesh = add_cube_mesh(w, "");
  // Nodes are numbered in order of creation: Racine 0, Bras 1, Main 2, Jambe 3, the unnamed one 4.
  // The bad-file cases use these numbers directly.
  const int racine = w.node({{"name", "Racine"}, {"translation", {1.0, 2.0, 3.0}}});
  // Quaternions are stored x, y, z, w: (0, 0, sin 45°, cos 45°) is a quarter turn about z. A point
  // (1,0,0) of Main is halved, turned to (0,0.5,0), then moved by Racine to (1,2.5,3).
  const int bras = w.node({{"name", "Bras"}, {"rotation", {0.0, 0.0, std::sqrt(0.5), std::sqrt(0.5)}}});
  const int main_ = w.node({{"name", "Main"}, {"scale", {0.5, 0.5, 0.5}}, {"mesh", mesh}});
  // glTF matrices are written column by column, so the translation is the last group of four. The
  // point (1,0,0) of Jambe goes to (2,-1,0), then to (3,1,3) under Racine.
  const int jambe = w.node({{"name", "Jambe"},
                            {"matrix", {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, -1, 0, 1}}});
  const int anon = w.node({{"mesh", mesh}});
  w.add_child(racine, bras);
  w.add_child(bras, main_);
  w.add_child(racine, jambe);
  w.add_child(racine, anon);
  w.scene({racine});
  return w;
}

// An arm of two joints: Epaule ─ Coude (0,1,0); the mesh node "Bras" is
// skinned, the lower vertices to Epaule, the upper ones to Coude.
inline Writer skinned_arm() {
  Writer w;
  const std::vector<float> pos = {-0.1f, 0, 0, 0.1f, 0, 0, 0.1f, 2, 0, -0.1f, 2, 0};
  // Four joint slots per vertex. The numbers are positions in the skin's joint list (0 Epaule, 1
  // Coude), not node indices; the unused slots are zero and have zero weight.
  const std::vector<std::uint16_t> joints = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  const std::vector<float> weights = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  const std::vector<std::uint16_t> idx = {0, 1, 2, 0, 2, 3};
  // Braced lists are evaluated left to right, so the accessors are added in the order positions,
  // joints, weights, indices.
  const int mesh = w.mesh({{"name", "BrasMesh"},
                           {"primitives",
                            json::array({{{"attributes",
                                           {{"POSITION", w.floats(pos, "VEC3")},
                                            {"JOINTS_0", w.u16(joints, "VEC4")},
                                            {"WEIGHTS_0", w.floats(weights, "VEC4")}}},
                                          {"indices", w.u16(idx)}}})}});
  // One matrix per joint, in the order of the skin's joint list. Coude rests at (0,1,0), so its
  // inverse moves by (0,-1,0). At the end of the bend the vertex (0.1,2,0) becomes (0.1,1,0),
  // turns to (-1,0.1,0) and lands at (-1,1.1,0).
  const std::vector<float> ibm = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                  1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1};
  const int epaule = w.node({{"name", "Epaule"}});
  const int coude = w.node({{"name", "Coude"}, {"translation", {0.0, 1.0, 0.0}}});
  w.add_child(epaule, coude);
  w.push("skins", {{"name", "Squelette"}, {"joints", {epaule, coude}}, {"inverseBindMatrices", w.floats(ibm, "MAT4")}});
  const int bras = w.node({{"name", "Bras"}, {"mesh", mesh}, {"skin", 0}});
  // The elbow bends (a quarter turn about z over one second).
  const int times = w.floats({0.0f, 1.0f}, "SCALAR");
  const int rots = w.floats({0, 0, 0, 1, 0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}, "VEC4");
  w.push("animations", {{"name", "Plier"},
                        {"samplers", json::array({{{"input", times}, {"output", rots}}})},
                        {"channels", json::array({{{"sampler", 0}, {"target", {{"node", coude}, {"path", "rotation"}}}}})}});
  // The skinned mesh and the skeleton are separate roots; Coude comes in as a child of Epaule and
  // must not be listed too.
  w.scene({bras, epaule});
  return w;
}

// "Visage": a triangle with two named targets and a weights animation.
inline Writer morphing() {
  Writer w;
  const int pos = w.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  // Targets hold displacements, not positions: the first raises only the third vertex by 1 in y,
  // the second moves the whole triangle by 1 in z. At the default weights (0.25, 0) the third
  // vertex is at (0,1.25,0).
  const int t0 = w.floats({0, 0, 0, 0, 0, 0, 0, 1, 0}, "VEC3");
  const int t1 = w.floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
  w.mesh({{"name", "VisageMesh"},
          {"primitives", json::array({{{"attributes", {{"POSITION", pos}}},
                                       {"targets", json::array({{{"POSITION", t0}}, {{"POSITION", t1}}})}}})},
          {"weights", {0.25, 0.0}},
          {"extras", {{"targetNames", {"Sourire", "Clin"}}}}});
  const int n = w.node({{"name", "Visage"}, {"mesh", 0}});
  const int times = w.floats({0.0f, 1.0f}, "SCALAR");
  // One scalar per target for each key: (0, 0) at 0 s, then (1, 0.5) at 1 s. Halfway the weights
  // are (0.5, 0.25), which puts the third vertex at (0,1.5,0.25).
  const int values = w.floats({0, 0, 1, 0.5f}, "SCALAR");
  w.push("animations", {{"name", "Grimace"},
                        {"samplers", json::array({{{"input", times}, {"output", values}}})},
                        {"channels", json::array({{{"sampler", 0}, {"target", {{"node", n}, {"path", "weights"}}}}})}});
  w.scene({n});
  return w;
}

// Socle ─ Toupie; clip "Glisse": Toupie's translation (0,0,0)→(2,0,0) over
// 2 s LINEAR, its rotation STEP (identity, then half a turn about y at 1 s),
// its scale CUBICSPLINE 1→3 over 2 s with zero tangents; clip "Saut": its
// translation held at (0,4,0) for 1 s.
inline Writer animated() {
  Writer w;
  const int socle = w.node({{"name", "Socle"}});
  const int toupie = w.node({{"name", "Toupie"}});
  w.add_child(socle, toupie);
  const int t2 = w.floats({0.0f, 2.0f}, "SCALAR");
  const int tr = w.floats({0, 0, 0, 2, 0, 0}, "VEC3");
  const int t1 = w.floats({0.0f, 1.0f}, "SCALAR");
  const int rot = w.floats({0, 0, 0, 1, 0, 1, 0, 0}, "VEC4");
  // Each key is in-tangent, value, out-tangent. With zero tangents the curve eases: 0.5 s is a
  // quarter of the way, where 3s²−2s³ gives 0.15625 and a scale of 1.3125, against 1.5 for a
  // straight line.
  const int sc = w.floats({0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 3, 3, 3, 0, 0, 0}, "VEC3");
  const int hold = w.floats({0, 4, 0, 0, 4, 0}, "VEC3");
  w.push("animations",
         {{"name", "Glisse"},
          {"samplers", json::array({{{"input", t2}, {"output", tr}},
                                    {{"input", t1}, {"output", rot}, {"interpolation", "STEP"}},
                                    {{"input", t2}, {"output", sc}, {"interpolation", "CUBICSPLINE"}}})},
          {"channels", json::array({{{"sampler", 0}, {"target", {{"node", toupie}, {"path", "translation"}}}},
                                    {{"sampler", 1}, {"target", {{"node", toupie}, {"path", "rotation"}}}},
                                    {{"sampler", 2}, {"target", {{"node", toupie}, {"path", "scale"}}}}})}});
  w.push("animations", {{"name", "Saut"},
                        {"samplers", json::array({{{"input", t1}, {"output", hold}}})},
                        {"channels", json::array({{{"sampler", 0}, {"target", {{"node", toupie}, {"path", "translation"}}}}})}});
  w.scene({socle});
  return w;
}

// Lamps (KHR_lights_punctual), a camera and extras.
inline Writer stage() {
  Writer w;
  w.use_extension("KHR_lights_punctual");
  // The nodes below refer to these lamps by their place in this list. Cone angles are in radians,
  // and only the point lamp is given a range.
  w.doc["extensions"]["KHR_lights_punctual"]["lights"] = json::array(
      {{{"type", "point"}, {"color", {1.0, 0.5, 0.0}}, {"intensity", 10.0}, {"range", 5.0}},
       {{"type", "spot"}, {"intensity", 20.0}, {"spot", {{"innerConeAngle", 0.1}, {"outerConeAngle", 0.5}}}},
       {{"type", "directional"}, {"intensity", 3.0}}});
  w.push("cameras", {{"type", "perspective"}, {"perspective", {{"yfov", 0.8}, {"znear", 0.05}, {"zfar", 200.0}}}});
  const int lampe = w.node({{"name", "Lampe"}, {"extensions", {{"KHR_lights_punctual", {{"light", 0}}}}}});
  const int spot = w.node({{"name", "Spot"}, {"extensions", {{"KHR_lights_punctual", {{"light", 1}}}}}});
  const int soleil = w.node({{"name", "Soleil"}, {"extensions", {{"KHR_lights_punctual", {{"light", 2}}}}}});
  const int cam = w.node({{"name", "Camera"}, {"camera", 0}, {"translation", {0.0, 0.0, 5.0}}});
  const int objet = w.node({{"name", "Objet"}, {"extras", {{"react", "bass scale 2"}, {"n", {1, 2}}}}});
  w.scene({lampe, spot, soleil, cam, objet});
  return w;
}

}  // namespace gltf_test
