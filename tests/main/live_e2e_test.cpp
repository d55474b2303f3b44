// End to end: the real program plays its first project in the live mode
// (the automaton's timer with the short gaps of the live test run) and ends
// once the live run's 14 seconds have passed; a project of two models and
// the galaxy, played to a generated track, is toured at start, changed on
// the timer and on the track's loud entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gltf/gltf_writer.h"
#include "platform/process.h"
#include "platform_audio/pulse_daemon.h"
#include "support/project_folder.h"
#include "support/temp_dir.h"

namespace {

using testing_support::read_file;

namespace fs = std::filesystem;

platform::RunOutput run(const fs::path& data, std::vector<std::pair<std::string, std::string>> env) {
  platform::SpawnOptions o;
  o.argv = {KELVARO_EXE};
  env.emplace_back("SDL_VIDEODRIVER", "offscreen");
  env.emplace_back("KELVARO_TEST_IMAGE_SEULE", "1");  // the live picture alone, without the panels
  env.emplace_back("KELVARO_DONNEES", data.string());
  env.emplace_back("TIRLUNE_TAILLE", "160x90");
  o.env = std::move(env);
  auto r = platform::run(o, std::chrono::seconds(180));
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? *r : platform::RunOutput{};
}

std::vector<fs::path> files_named(const fs::path& root, const std::string& suffix) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file() && it->path().string().ends_with(suffix)) out.push_back(it->path());
  std::sort(out.begin(), out.end());
  return out;
}


// The journal's lines of a run, the newest journal of the data folder.
std::vector<std::string> journal_lines(const fs::path& data) {
  const auto logs = files_named(data, ".txt");
  std::vector<std::string> out;
  if (logs.empty()) return out;
  std::istringstream lines(read_file(logs.back()));
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  return out;
}

// Seconds of the day of a journal line's time stamp ("...T08:53:57.524099Z").
double stamp_seconds(const std::string& line) {
  const std::size_t t = line.find('T');
  if (t == std::string::npos || line.size() < t + 16) return -1.0;
  return std::stod(line.substr(t + 1, 2)) * 3600.0 + std::stod(line.substr(t + 4, 2)) * 60.0 +
         std::stod(line.substr(t + 7, 9));
}

const std::regex kChange(R"(live : scène \d+ \([^)]+\) · repère \d+\.\d · tempo (—|\d+) · rythme \d+ s)");
const std::regex kTimer(R"(live : scène \d+ \(scène longue\))");

TEST(LiveShow, TheFirstProjectIsPlayedAndTheLiveRunEndsAfterFourteenSeconds) {
  testing_support::TempDir dir;
  // The PC sound is the silent monitor of a null sink of this test: without
  // any sound the detector would hear the built-in pulse, sampled at the
  // frame rate, and on a busy machine its detections took the changes the
  // timer is to make.
  if (!testing_support::pulseaudio_present()) GTEST_SKIP() << "pulseaudio absent";
  testing_support::PulseDaemon pulse;
  ASSERT_TRUE(pulse.ok()) << pulse.log();
  const fs::path data = dir / "donnees";
  // A first run makes the first project.
  auto first = run(data, {{"TIRLUNE_CAPTURE", (dir / "a.png").string()}, {"TIRLUNE_CAPTURE_AT", "0.5"}});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const auto projects = files_named(data, ".kelvaro");
  ASSERT_EQ(projects.size(), 1u);
  auto project = nlohmann::json::parse(read_file(projects[0]));
  ASSERT_GE(project["scenes"].size(), 2u) << "the first project has scenes to play";
  // Gaps of their own, through black.
  project["settings"]["duree_auto"] = false;
  project["settings"]["transition"] = "noir";
  std::ofstream(projects[0], std::ios::binary) << project.dump(2);

  std::vector<std::pair<std::string, std::string>> env = pulse.env();
  env.insert(env.end(), {{"TIRLUNE_CAPTURE", (dir / "b.png").string()},
                         {"TIRLUNE_CAPTURE_AT", "12"},
                         // Past its 14 s, the run waits for the two changes judged below:
                         // on a busy machine the tour and each new scene take seconds to
                         // load, and 14 s of wall time held one.
                         {"TIRLUNE_TEST_LIVE", "2"},
                         // A live source has no whole-song analysis, so the show is not
                         // following a song's breaks and its own timer changes scenes.
                         {"TIRLUNE_SOURCE", "system"},
                         {"TIRLUNE_DEBUG_DETECT", ""}});
  const auto out = run(data, env);
  EXPECT_FALSE(out.timed_out);
  ASSERT_EQ(out.exit_code, 0) << out.err;
  const auto lines = journal_lines(data);
  ASSERT_FALSE(lines.empty());
  std::string log;
  std::size_t changes = 0, timers = 0;
  for (const std::string& line : lines) {
    log += line + "\n";
    if (std::regex_search(line, kChange)) ++changes;
    if (std::regex_search(line, kTimer)) ++timers;
  }
  // In silence only the timer changes scenes, at gaps of more than 2 s.
  EXPECT_GE(timers, 2u) << log;
  EXPECT_EQ(changes, timers) << log;
  EXPECT_EQ(log.find("rupture "), std::string::npos) << "no detection in silence: " << log;
  EXPECT_TRUE(fs::exists(dir / "b.png"));
}

// A cube glowing in `colour` before the file's own camera.
void write_model(const fs::path& file, std::vector<double> colour) {
  gltf_test::Writer w;
  const int mat = w.material({{"name", "Lueur"},
                              {"pbrMetallicRoughness", {{"baseColorFactor", {0.0, 0.0, 0.0, 1.0}}}},
                              {"emissiveFactor", colour}});
  const int mesh = gltf_test::add_cube_mesh(w, "Boite", mat);
  const int cube = w.node({{"name", "Boite"}, {"mesh", mesh}, {"scale", {2.0, 2.0, 2.0}}});
  w.push("cameras", {{"type", "perspective"}, {"perspective", {{"yfov", 0.8}, {"znear", 0.1}, {"zfar", 100.0}}}});
  const int cam = w.node({{"name", "Camera"}, {"camera", 0}, {"translation", {0.0, 0.0, 8.0}}});
  w.scene({cube, cam});
  w.write_glb(file);
}

// The playback position of a detection line ("rupture … à 8.3 s · …").
std::optional<double> detection_at(const std::string& line) {
  static const std::regex at(R"(rupture .* à (\d+\.\d) s · barre)");
  std::smatch m;
  if (!std::regex_search(line, m, at)) return std::nullopt;
  return std::stod(m[1].str());
}

TEST(LiveShow, ThreeScenesAreTouredThenChangedOnTheTimerAndOnTheTracksLoudEntry) {
  testing_support::TempDir dir;
  if (!testing_support::pulseaudio_present()) GTEST_SKIP() << "pulseaudio absent";
  testing_support::PulseDaemon pulse;
  ASSERT_TRUE(pulse.ok()) << pulse.log();
  write_model(dir / "rouge.glb", {1.0, 0.0, 0.0});
  write_model(dir / "vert.glb", {0.0, 1.0, 0.0});
  // A quiet low hum with a little noise, then from 8 s the same 26 dB louder.
  auto made = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                             "aevalsrc='(0.8*sin(2*PI*70*t)+0.1*sin(2*PI*1500*t)+0.05*(random(0)-0.5))*if(lt(t,8),0.05,1)'"
                             ":s=44100:d=40",
                             (dir / "morceau.wav").string()},
                            std::chrono::seconds(60));
  ASSERT_TRUE(made && made->exit_code == 0) << (made ? made->err : made.error());
  const std::string project = R"({"version":3,"name":"Tournee","scenes":[)"
                              R"({"id":"s1","name":"Rouge","source":{"type":"blender","fichier":")" +
                              (dir / "rouge.glb").string() + R"("}},)"
                              R"({"id":"s2","name":"Vert","source":{"type":"blender","fichier":")" +
                              (dir / "vert.glb").string() + R"("}},)"
                              R"({"id":"s3","name":"Galaxie","source":{"type":"procedurale","nom":"galaxie"}}],)"
                              R"("playlists":[{"id":"p1","name":"Principale","scenes":["s1","s2","s3"],"styles":[],"style":null}],)"
                              R"("settings":{"duree_auto":false,"transition":"noir","ordre":"ordre"}})";
  const fs::path data = dir / "donnees";
  auto prepared = testing_support::prepared_data_folder(data, project, "Tournee");
  std::vector<std::pair<std::string, std::string>> env = pulse.env();
  env.insert(env.end(), prepared.env.begin(), prepared.env.end());
  env.insert(env.end(), {{"TIRLUNE_CAPTURE", (dir / "c.png").string()},
                         {"TIRLUNE_CAPTURE_AT", "12"},
                         {"TIRLUNE_TEST_LIVE", ""},
                         // The detector and the timer, not the song's breaks, change scenes.
                         {"TIRLUNE_TEST_DETECT", ""},
                         {"TIRLUNE_DEBUG_DETECT", ""},
                         {"TIRLUNE_SOURCE", (dir / "morceau.wav").string()}});
  const auto out = run(data, env);
  EXPECT_FALSE(out.timed_out);
  ASSERT_EQ(out.exit_code, 0) << out.err;
  const auto lines = journal_lines(data);
  std::string log;
  for (const std::string& line : lines) log += line + "\n";
  double ready_at = -1.0, last_line = -1.0;
  std::vector<double> timers;
  std::vector<double> detections;
  for (const std::string& line : lines) {
    if (line.find("effets prêts") != std::string::npos) ready_at = stamp_seconds(line);
    if (std::regex_search(line, kTimer)) timers.push_back(stamp_seconds(line));
    if (auto at = detection_at(line)) detections.push_back(*at);
    if (stamp_seconds(line) >= 0.0) last_line = stamp_seconds(line);
  }
  // The tour over the three scenes, then the show's changes.
  const std::size_t tour = log.find("live : tour de démarrage, scènes : 3");
  const std::size_t toured = log.find("live : tour de démarrage terminé");
  ASSERT_NE(tour, std::string::npos) << log;
  ASSERT_NE(toured, std::string::npos) << log;
  EXPECT_LT(tour, toured);
  EXPECT_LT(toured, log.find("live : scène ")) << log;
  // The timer's changes (their gaps, between requests, are the automaton's
  // tests': these lines are written at the switch, after fades whose length
  // in frames depends on the machine).
  EXPECT_GE(timers.size(), 2u) << log;
  // The loud entry is heard about when it plays.
  EXPECT_TRUE(std::any_of(detections.begin(), detections.end(), [](double at) { return at >= 7.8 && at <= 11.0; }))
      << log;
  // The run lasted its 14 s from the first picture.
  ASSERT_GE(ready_at, 0.0) << log;
  EXPECT_GE(last_line - ready_at, 14.0) << log;
}

}  // namespace
