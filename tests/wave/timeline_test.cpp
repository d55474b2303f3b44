// The song timeline, frame by frame, with a synthetic analysis, a fake
// transport and a fake tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "live/live.h"
#include "support/temp_dir.h"
#include "helpers.h"
#include "wave/cache.h"
#include "wave/wave.h"

namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;

// Default path and key of make_analysis. The fixture plays this path and entry() looks up this
// key, so an analysis built with the defaults is the one that matches the song and its stored
// markers.
constexpr const char* SONG = "/music/chanson.mp3";
constexpr const char* KEY = "00112233445566778899aabb";

// A wanted break: time in seconds and detection strength. make_analysis turns the time into a
// frame number by dividing by 0.02, so 20 s becomes frame 1000.
struct Cand {
  float t;
  float strength;
};

// An analysis of `seconds` whose onset has a spike at every candidate frame
// (so snapping leaves candidates where they are) and at the extra times.
wave::TrackAnalysis make_analysis(float seconds, std::vector<Cand> cands, std::vector<float> spikes = {},
                                  std::string path = SONG, std::string key = KEY) {
  wave::TrackAnalysis a;
  a.path = std::move(path);
  a.key = std::move(key);
  // One frame lasts 20 ms, so 60 s gives 3000 frames. Rounding matters because the float quotient
  // can fall just below a whole number, and truncation would then lose a frame.
  const auto n = static_cast<std::size_t>(std::lround(seconds / 0.02));
  a.frames.assign(n, wave::Frame{0.5f, 0.2f, 0.2f, 0.1f});
  a.onset.assign(n, 0.0f);
  for (const Cand& c : cands) {
    const auto f = static_cast<std::uint64_t>(std::lround(c.t / 0.02));
    // Candidates are kept in the order given, with no sorting by time or strength. One beyond the
    // end is still listed but gets no onset spike, since that index would lie outside the vector.
    a.candidates.push_back({f, c.strength});
    if (f < n) a.onset[f] = 1.0f;
  }
  for (float s : spikes) {
    const auto f = static_cast<std::size_t>(std::lround(s / 0.02));
    // The extra spikes are twice as high as those of the candidates, so a snap with both in reach
    // lands on the extra one.
    if (f < n) a.onset[f] = 2.0f;
  }
  return a;
}

project::PlaylistDef playlist(std::string id, std::vector<std::string> styles) {
  project::PlaylistDef p;
  p.id = std::move(id);
  p.name = p.id;
  p.styles = std::move(styles);
  return p;
}

// Shared setup: each test fills the public state, delivers an analysis by hand with publish() and
// steps the timeline with frame(). No audio plays and no analysis is computed, so every result
// depends on the positions and deltas passed in.
struct Timeline : ::testing::Test {
  // Declared first so that it is destroyed last: members go in reverse order, and the files under
  // it outlive the state that points to them.
  TempDir dir;
  wave::Wave w;
  live::Live live;
  wave::Bands bands;
  wave::Engine engine;
  wave::Project project;
  // Each analysis request as the pair of song path and generation number, in the order the
  // requests came.
  std::vector<std::pair<std::string, std::uint64_t>> launched;
  float clock = 0.0f;

  Timeline() {
    // Replaces the real launch with a recorder. A request therefore produces no result by itself;
    // a test has to call publish() for one to appear.
    w.launch = [this](std::string p, std::uint64_t g) { launched.emplace_back(std::move(p), g); };
    w.ruptures_file = dir / "ruptures.json";
    engine.tap = std::make_shared<audio::Tap>();
    engine.transport = std::make_shared<audio::Transport>();
    engine.live = std::make_shared<std::atomic<bool>>(false);
    engine.source = audio::File{SONG};
    // With 1000 samples per second, frame() can turn seconds into a transport position by
    // multiplying by 1000. The two numbers must change together.
    engine.transport->rate = 1000;
    // The split of styles matters: st1 and st2 belong to the active p1, st3 to p2 alone. A style
    // can thus exist in the project and still be refused because the active playlist does not list
    // it.
    project.playlists = {playlist("p1", {"st1", "st2"}), playlist("p2", {"st3"})};
    for (const char* id : {"s1", "s2", "s3"}) {
      project::SceneDef s;
      s.id = id;
      project.scenes.push_back(s);
    }
    for (const char* id : {"st1", "st2", "st3"}) {
      project::StyleDef s;
      s.id = id;
      project.styles.push_back(s);
    }
    project.serial = 1;
    // Requests are reported as an index into this list, while markers name scenes without the
    // prefix: "s2" shows up as pending 1 and "s3" as pending 2.
    live.scenes = {"scene:s1", "scene:s2", "scene:s3"};
    live.phase = 1;
    live.current = 0;
    live.reactivity = 1;
    live.auto_length = true;
  }
  // Swaps in a new analysis under the mutex. The argument is taken by value, so a test that passes
  // a variable keeps its own copy and can alter it and publish it again.
  void publish(wave::TrackAnalysis a) {
    std::lock_guard l(w.analysis->mutex);
    w.analysis->value = std::make_shared<wave::TrackAnalysis>(std::move(a));
  }
  // Runs one update at the given song position. Position and clock are independent: the clock
  // advances by delta whatever the position does, so a test can pause, step back or seek simply by
  // choosing the next position.
  void frame(float position, float delta = 1.0f / 60.0f) {
    engine.transport->position = static_cast<double>(position) * 1000.0;
    clock += delta;
    wave::update(w, live, bands, *&engine, project, {delta, clock});
  }
  // A fresh change request: forget what the last frame did to the live mode.
  void settle() {
    live.pending.reset();
    live.phase = 1;
    live.reason = "";
    live.style_at_switch.reset();
    live.rupture_hit = false;
  }
  // The subscript creates an empty entry when there is none. Tests that check for absence
  // therefore use count() or empty() on the map, as calling entry() would make the check fail.
  wave::Morceau& entry() { return project.reperes[KEY]; }
};

// "No loop": both bounds none, which the transport keeps as NaN with all bits set.
bool no_bound(const audio::AtomicTime& t) { return !t.load().has_value(); }

// --- following the song

TEST_F(Timeline, RequestsOnceAndWaitsForTheAnalysis) {
  frame(0.0f);
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], (std::pair<std::string, std::uint64_t>{SONG, 1}));
  EXPECT_EQ(w.generation->load(), 1u);
  EXPECT_FALSE(live.ruptures);
  EXPECT_TRUE(no_bound(engine.transport->loop_start));
  frame(0.1f);
  // The second frame plays the same song, still without an analysis, and must not ask again.
  EXPECT_EQ(launched.size(), 1u);
  publish(make_analysis(60.0f, {{20.0f, 3.0f}}));
  frame(0.2f);
  EXPECT_EQ(w.song, SONG);
  EXPECT_EQ(w.key, KEY);
  EXPECT_EQ(live.ruptures, 1u);
  EXPECT_EQ(w.ruptures, std::vector<float>{20.0f});
  // A live input and back to the same file: nothing new is requested and
  // the breaks stay.
  engine.source = audio::Demo{};
  frame(0.2f);
  EXPECT_FALSE(live.ruptures);
  EXPECT_EQ(w.ruptures, std::vector<float>{20.0f});
  engine.source = audio::File{SONG};
  frame(0.3f);
  // Coming back to the file already followed brings its break count back without a new request or
  // a new generation.
  EXPECT_EQ(launched.size(), 1u);
  EXPECT_EQ(live.ruptures, 1u);
}

TEST_F(Timeline, AnotherSongsAnalysisIsNotShown) {
  // The published path differs from the one being played, so the result is ignored and no song is
  // taken on.
  publish(make_analysis(60.0f, {{20.0f, 3.0f}}, {}, "/music/autre.mp3", "ffeeddccbbaa998877665544"));
  frame(0.0f);
  EXPECT_FALSE(live.ruptures);
  EXPECT_EQ(w.song, "");
}

TEST_F(Timeline, NewSongClearsViewAndQuestions) {
  publish(make_analysis(60.0f, {{20.0f, 3.0f}}));
  frame(1.0f);
  w.zoom = wave::Range{1, 2};
  w.loop_region = wave::Range{10, 20};
  frame(1.1f);
  // The bounds reach the transport in seconds, unlike the position: the region 10 to 20 arrives as
  // 10.0 and 20.0, not multiplied by the rate.
  EXPECT_EQ(engine.transport->loop_start.load(), std::optional<double>(10.0));
  EXPECT_EQ(engine.transport->loop_end.load(), std::optional<double>(20.0));
  engine.source = audio::File{"/music/deux.mp3"};
  // The analysis is already there when the source changes, so the single frame that follows both
  // sends the request and takes the song on.
  publish(make_analysis(30.0f, {}, {}, "/music/deux.mp3", "ffeeddccbbaa998877665544"));
  frame(5.0f);
  EXPECT_EQ(launched.size(), 2u);
  EXPECT_EQ(launched[1].second, 2u);
  EXPECT_EQ(w.song, "/music/deux.mp3");
  EXPECT_FALSE(w.zoom);
  EXPECT_FALSE(w.loop_region);
  // The last position restarts at the current one, so going from 1.1 s in the old song to 5 s in
  // the new one is not treated as a move within a song.
  EXPECT_EQ(w.last_position, 5.0f);
  EXPECT_TRUE(no_bound(engine.transport->loop_start));
  EXPECT_TRUE(no_bound(engine.transport->loop_end));
}

// --- choosing the breaks

TEST_F(Timeline, ThresholdFollowsTheThirdCandidate) {
  // T = 1.5: R = 6, θ = 2.1; strength 1 ends the walk.
  publish(make_analysis(120.0f, {{20, 10}, {40, 8}, {60, 6}, {80, 5}, {100, 1}}));
  frame(0.0f);
  // The third strongest is 6, and 0.35 × 6 gives the limit of 2.1. Strength 5 at 80 s passes and
  // strength 1 at 100 s does not. All gaps are 20 s, far above the spacing of 6 s, so only
  // strength decides here.
  EXPECT_EQ(w.ruptures, (std::vector<float>{20, 40, 60, 80}));
  EXPECT_EQ(live.ruptures, 4u);
  ASSERT_TRUE(w.chosen_with);
  EXPECT_EQ(w.chosen_with->threshold, 1.5f);
  EXPECT_EQ(w.chosen_with->spacing, 6.0f);
}

TEST_F(Timeline, SpacingOfFourSecondsAtReactivityTwo) {
  live.reactivity = 2;
  auto a = make_analysis(120.0f, {{20.0f, 5.0f}});
  // Frame 1199 is 23.98 s, one frame short of the 4 s spacing that follows 20 s, so the weaker
  // candidate is dropped.
  a.candidates.push_back({1000 + 199, 4.0f});  // 3.98 s after the first
  a.onset[1199] = 1.0f;
  publish(a);
  frame(0.0f);
  EXPECT_EQ(w.ruptures, std::vector<float>{20.0f});
  a.candidates[1].frame = 1200;  // 4.00 s
  a.onset[1200] = 1.0f;
  a.path = SONG;
  publish(a);
  // Clears the record of the inputs last used, which makes the next frame choose again although
  // the song, the markers and the settings are the same as before.
  w.chosen_with.reset();
  frame(0.0f);
  EXPECT_EQ(w.ruptures, (std::vector<float>{20.0f, 24.0f}));
}

TEST_F(Timeline, SpacingFromMinGapWhenNotAutomatic) {
  live.auto_length = false;
  live.min_gap = 2.5f;  // rounds to 3 s
  publish(make_analysis(120.0f, {{20.0f, 5.0f}, {22.9f, 5.0f}, {26.0f, 5.0f}}));
  frame(0.0f);
  // With a spacing of 3 s, 22.9 is 2.9 s after 20 and is dropped. 26 is then measured against 20,
  // the last break kept, and stays.
  EXPECT_EQ(w.ruptures, (std::vector<float>{20.0f, 26.0f}));
  EXPECT_EQ(w.chosen_with->spacing, 3.0f);
}

TEST_F(Timeline, EdgesAddedBreaksAndThinning) {
  publish(make_analysis(60.0f, {{1.4f, 9.0f}, {30.0f, 8.0f}, {58.6f, 7.0f}}));
  entry().ajouts = {1.0f, 30.05f, 45.0f};
  frame(0.0f);
  // 1.4 and 58.6 lie within 1.5 s of an end; the added 1.0 stays; 30.05
  // is thinned away behind 30.0.
  EXPECT_EQ(w.ruptures, (std::vector<float>{1.0f, 30.0f, 45.0f}));
}

TEST_F(Timeline, RemovedBreaksHideCandidates) {
  publish(make_analysis(60.0f, {{20.0f, 9.0f}, {30.0f, 8.0f}}));
  // A removal matches by nearness, not by exact time: 20.25 lies 0.25 s from the candidate at 20
  // and still hides it, while 30 is untouched.
  entry().retraits = {20.25f};
  frame(0.0f);
  EXPECT_EQ(w.ruptures, std::vector<float>{30.0f});
}

TEST_F(Timeline, WithoutCandidatesTheAddedBreaksAreSorted) {
  publish(make_analysis(60.0f, {}));
  entry().ajouts = {30.0f, 10.0f, 20.0f};
  frame(0.0f);
  EXPECT_EQ(w.ruptures, (std::vector<float>{10.0f, 20.0f, 30.0f}));
  // Crossing still finds them in order.
  frame(10.1f);
  frame(10.3f);
  frame(10.5f);
  settle();
  // The move from 10.5 to 19.9 is a jump over a stretch without breaks. The 0.2 s step after it
  // counts as playing and crosses the break at 20.
  frame(19.9f);
  frame(20.1f);
  EXPECT_TRUE(live.rupture_hit);
}

TEST_F(Timeline, CandidatesAllBelowTheThreshold) {
  // Cached candidates need not be sorted: the first one is already below
  // θ = 0.35 × 10, so no detected break is taken.
  publish(make_analysis(60.0f, {{10.0f, 1.0f}, {20.0f, 5.0f}, {30.0f, 10.0f}}));
  // An added break is not subject to the strength limit, so it is still there when no detected one
  // is taken.
  entry().ajouts = {40.0f};
  frame(0.0f);
  EXPECT_EQ(w.ruptures, std::vector<float>{40.0f});
  EXPECT_EQ(live.ruptures, 1u);
}

TEST_F(Timeline, ChosenAgainOnlyWhenInputsChange) {
  publish(make_analysis(60.0f, {{20.0f, 9.0f}}));
  frame(0.0f);
  w.ruptures = {99.0f};  // a marker that survives while nothing changes
  frame(0.0f);
  EXPECT_EQ(w.ruptures, std::vector<float>{99.0f});
  // A timed change alone does not choose again.
  wave::set_trigger(w, project, 20.0f, wave::Side::Scene, "s2");
  frame(0.0f);
  EXPECT_EQ(w.ruptures, std::vector<float>{99.0f});
  // An added break does.
  entry().ajouts.push_back(40.0f);
  // The overwritten list is rebuilt from the candidate at 20 and the added 40, which shows that
  // the marker value of 99 is gone.
  frame(0.0f);
  EXPECT_EQ(w.ruptures, (std::vector<float>{20.0f, 40.0f}));
  // A NaN gap does not make every frame choose again.
  live.auto_length = false;
  live.min_gap = std::nanf("");
  frame(0.0f);
  // The frame before has already chosen with the NaN gap. NaN compares unequal even to itself, so
  // a plain comparison of old and new settings would choose again on the next frame and wipe this
  // value.
  w.ruptures = {99.0f};
  frame(0.0f);
  EXPECT_EQ(w.ruptures, std::vector<float>{99.0f});
}

// --- edits

TEST_F(Timeline, MovingABreakAndMovingItBack) {
  publish(make_analysis(100.0f, {{42.0f, 9.0f}}, {60.0f}));
  frame(0.0f);
  ASSERT_EQ(w.ruptures, std::vector<float>{42.0f});
  // The change sits 0.1 s from the break, not exactly on it. It must still travel with the break
  // and end up at the break's new time, 60.
  wave::set_trigger(w, project, 42.1f, wave::Side::Scene, "s2");
  project.modified = false;
  wave::move_rupture(w, project, 42.0f, 59.7f, false);  // snaps to the onset at 60 s
  EXPECT_TRUE(project.modified);
  // Moving a detected break is stored as two edits: the old time among the removals and the new
  // one among the additions. The analysis itself stays as it was.
  EXPECT_EQ(entry().retraits, std::vector<float>{42.0f});
  EXPECT_EQ(entry().ajouts, std::vector<float>{60.0f});
  ASSERT_EQ(entry().declencheurs.size(), 1u);
  EXPECT_EQ(entry().declencheurs[0].t, 60.0f);
  EXPECT_EQ(entry().nom, "chanson.mp3");
  frame(0.0f);
  EXPECT_EQ(w.ruptures, std::vector<float>{60.0f});
  // The last argument true takes the wanted time as it is, without snapping. Since 60 was an added
  // break, it is simply replaced by 42.1 and no second removal is stored.
  wave::move_rupture(w, project, 60.0f, 42.1f, true);
  EXPECT_EQ(entry().ajouts, std::vector<float>{42.1f});
  EXPECT_EQ(entry().retraits, std::vector<float>{42.0f});
  frame(0.0f);
  // The removal at 42 still hides the detected break but does not touch the added one, although
  // that lies only 0.1 s away.
  EXPECT_EQ(w.ruptures, std::vector<float>{42.1f});
}

TEST_F(Timeline, TinyMovesChangeNothing) {
  publish(make_analysis(100.0f, {{42.0f, 9.0f}}));
  frame(0.0f);
  project.modified = false;
  wave::move_rupture(w, project, 42.0f, 42.3f, false);  // snaps back onto 42.0
  // Without snapping the wanted time stays 42.04, but a move of 0.04 s is too small to count.
  // Neither call may create an entry or mark the project as modified.
  wave::move_rupture(w, project, 42.0f, 42.04f, true);
  EXPECT_FALSE(project.modified);
  EXPECT_TRUE(project.reperes.empty());
}

TEST_F(Timeline, MovesWithoutAnalysisDoNothing) {
  // No frame has run and nothing was published, so there is no song whose markers could be edited.
  wave::move_rupture(w, project, 10.0f, 20.0f, true);
  EXPECT_FALSE(project.modified);
  EXPECT_TRUE(project.reperes.empty());
}

TEST_F(Timeline, MovingBeforeTheStartSnapsWithinTheFirstFrames) {
  auto a = make_analysis(100.0f, {{42.0f, 9.0f}});
  a.onset[7] = 3.0f;
  // The wanted -5 is clamped to 0, from where the search reaches 20 frames, up to frame 20. This
  // higher spike at frame 21 must lose to the one at frame 7, which is 0.14 s.
  a.onset[21] = 5.0f;  // out of reach
  publish(a);
  frame(0.0f);
  wave::move_rupture(w, project, 42.0f, -5.0f, false);
  EXPECT_EQ(entry().ajouts, std::vector<float>{7 * 0.02f});
  // Past the end: clamped to the duration.
  wave::move_rupture(w, project, 7 * 0.02f, 500.0f, true);
  EXPECT_EQ(entry().ajouts, std::vector<float>{100.0f});
}

// Calls the search directly. It looks 20 frames to either side of the wanted time, cut off at the
// ends of the onset, and returns the time of the highest frame.
TEST(Snap, WindowAndTies) {
  std::vector<float> onset(100, 0.0f);
  onset[25] = 1.0f;
  onset[26] = 5.0f;
  // 0.1 s is frame 5, so the window ends at 25 and the stronger frame 26 is just outside.
  EXPECT_EQ(wave::snap_to_onset(onset, 0.1f), 25 * 0.02f);  // frames 0 to 25
  std::vector<float> flat(100, 1.0f);
  // 1 s is frame 50 and the window runs from 30 to 70. With all values equal, the last frame wins.
  EXPECT_EQ(wave::snap_to_onset(flat, 1.0f), 70 * 0.02f);  // equal values: the later frame
  // 10 s is frame 500, far past the 100 frames, so the wanted time comes back unchanged.
  EXPECT_EQ(wave::snap_to_onset(flat, 10.0f), 10.0f);       // nothing in reach
  EXPECT_EQ(wave::snap_to_onset({}, 3.0f), 3.0f);
  EXPECT_EQ(wave::snap_to_onset(flat, std::nanf("")), 20 * 0.02f);  // NaN reads as frame 0
  // Converting a float this large to an integer type is undefined in C++, so such times must come
  // back as they are rather than be turned into a frame number.
  EXPECT_EQ(wave::snap_to_onset(flat, 1e30f), 1e30f);
  EXPECT_EQ(wave::snap_to_onset(flat, -1e30f), -1e30f);
}

TEST_F(Timeline, TimedChangeRules) {
  publish(make_analysis(100.0f, {}));
  frame(0.0f);
  wave::set_trigger(w, project, 30.0f, wave::Side::Scene, "s2");
  // 0.2 s from the first change is near enough to be the same one: it gains the style side and
  // keeps its time of 30. The next call, 0.4 s away, makes a change of its own.
  wave::set_trigger(w, project, 30.2f, wave::Side::Style, "st1");  // the same change
  ASSERT_EQ(entry().declencheurs.size(), 1u);
  EXPECT_EQ(entry().declencheurs[0], (wave::Declencheur{30.0f, "s2", "st1"}));
  wave::set_trigger(w, project, 30.4f, wave::Side::Style, "");  // a second one, "no style"
  ASSERT_EQ(entry().declencheurs.size(), 2u);
  // An empty string and a missing value differ: the first asks for no style, the second leaves the
  // style alone.
  EXPECT_EQ(entry().declencheurs[1], (wave::Declencheur{30.4f, std::nullopt, std::string()}));
  wave::set_trigger(w, project, 10.0f, wave::Side::Scene, "s3");  // sorted in front
  EXPECT_EQ(entry().declencheurs[0].t, 10.0f);
  // 30.45 is nearest to the change at 30.4, which holds only a style. Clearing that side leaves
  // nothing, so the whole change goes and those at 10 and 30 remain.
  wave::set_trigger(w, project, 30.45f, wave::Side::Style, std::nullopt);  // clears its only side
  ASSERT_EQ(entry().declencheurs.size(), 2u);
  EXPECT_EQ(entry().declencheurs[1].t, 30.0f);
}

TEST_F(Timeline, ResetDropsTheEntry) {
  publish(make_analysis(100.0f, {{42.0f, 9.0f}}));
  frame(0.0f);
  wave::move_rupture(w, project, 42.0f, 60.0f, true);
  frame(0.0f);
  project.modified = false;
  wave::reset_markers(w, project);
  EXPECT_TRUE(project.modified);
  EXPECT_TRUE(project.reperes.empty());
  EXPECT_FALSE(w.chosen_with);
  frame(0.0f);
  EXPECT_EQ(w.ruptures, std::vector<float>{42.0f});
  project.modified = false;
  // With no entry left there is nothing to drop, and a second reset must not mark the project as
  // modified.
  wave::reset_markers(w, project);
  EXPECT_FALSE(project.modified);
}

// --- firing

TEST_F(Timeline, PlayingThroughBreaks) {
  publish(make_analysis(100.0f, {{20.0f, 9.0f}, {40.0f, 8.0f}}));
  entry().declencheurs = {{40.2f, "s3", std::nullopt}};
  frame(19.9f);
  settle();
  // Steps across the break at 20, which has no timed change. It is reported as a plain hit and no
  // scene is requested.
  frame(20.1f);
  EXPECT_TRUE(live.rupture_hit);
  EXPECT_FALSE(live.pending);
  settle();
  frame(39.9f);  // a jump of more than 0.5 s: no crossing
  EXPECT_FALSE(live.rupture_hit);
  settle();
  // Crosses the break at 40 but not the change's own time of 40.2. The change fires with the break
  // it belongs to, and takes the place of the plain hit.
  frame(40.05f);
  EXPECT_FALSE(live.rupture_hit);
  EXPECT_EQ(live.pending, 2u);
  EXPECT_STREQ(live.reason, "repère du morceau");
  EXPECT_EQ(live.phase, live::PHASE_LEAVE);
  EXPECT_FALSE(live.manual);
  EXPECT_FALSE(live.style_at_switch);
}

TEST_F(Timeline, SeekRestoresTheChangesInForce) {
  publish(make_analysis(120.0f, {{30.0f, 9.0f}, {80.0f, 8.0f}}));
  entry().declencheurs = {{30.0f, "s2", std::nullopt}, {50.0f, "s3", std::nullopt}, {80.0f, std::nullopt, "st2"}};
  frame(10.0f);
  settle();
  frame(95.0f);
  // The change at 50 s lies on no break; the scene of 30 s and the style of
  // 80 s go together with the scene request.
  EXPECT_EQ(live.pending, 1u);
  // The style waits for the scene switch instead of being applied at once, so the picture does not
  // change twice.
  ASSERT_TRUE(live.style_at_switch);
  EXPECT_EQ(*live.style_at_switch, std::optional<std::string>("st2"));
  EXPECT_FALSE(live.style_now);
}

TEST_F(Timeline, PausesAndSmallStepsFireNothing) {
  publish(make_analysis(120.0f, {{30.0f, 9.0f}}));
  entry().declencheurs = {{30.0f, "s2", std::nullopt}};
  frame(50.0f);
  settle();
  frame(50.0f);
  EXPECT_FALSE(live.pending);
  // A step back of 0.04 s is still taken as jitter. The next one, of 0.06 s, counts as a seek and
  // restores the change made at 30 s.
  frame(49.96f);
  EXPECT_FALSE(live.pending);
  frame(49.90f);
  EXPECT_EQ(live.pending, 1u);
}

TEST_F(Timeline, SceneOnShowWithAnotherStyleChangesTheStyleAtOnce) {
  live.current = 1;
  live::Live& l = live;
  // Index 1 is s2, so the wanted scene is already on show. No switch will come that could carry
  // the style, hence it is applied immediately.
  wave::fire_trigger(l, project, "s2", "st1");
  EXPECT_FALSE(l.pending);
  EXPECT_EQ(l.style_now, live::StyleChange(live::StyleChoice("st1")));
  // A style the active playlist does not list, with a scene that is not in
  // the list: nothing.
  wave::fire_trigger(l, project, "s9", "st3");
  EXPECT_EQ(l.style_now, live::StyleChange(live::StyleChoice("st1")));
  // The empty style means no style.
  l.style_at_switch = live::StyleChoice("st2");
  // Applying a style at once also drops the one still waiting for a switch, which would otherwise
  // replace it later.
  wave::fire_trigger(l, project, std::nullopt, "");
  EXPECT_EQ(l.style_now, live::StyleChange(live::StyleChoice()));
  EXPECT_FALSE(l.style_at_switch);
  // At phase 0 the first scene counts as the one on show.
  l.phase = 0;
  wave::fire_trigger(l, project, "s1", std::nullopt);
  EXPECT_FALSE(l.pending);
  // The two sides are checked separately: the unknown style is dropped and the scene is requested
  // all the same.
  wave::fire_trigger(l, project, "s3", "nope");
  EXPECT_EQ(l.pending, 2u);
  EXPECT_FALSE(l.style_at_switch);
}

TEST_F(Timeline, MissingScenesAndStylesAreCleanedFromTheCopyOnly) {
  publish(make_analysis(120.0f, {{30.0f, 9.0f}}));
  entry().declencheurs = {{30.0f, "gone", "st9"}, {30.1f, "s2", ""}};
  frame(10.0f);
  ASSERT_EQ(w.markers.declencheurs.size(), 1u);
  // The first change loses both its scene and its style and disappears. The second keeps its empty
  // style, which is a valid choice and not a missing one.
  EXPECT_EQ(w.markers.declencheurs[0], (wave::Declencheur{30.1f, "s2", ""}));
  EXPECT_EQ(entry().declencheurs.size(), 2u);
}

// --- the questions

TEST_F(Timeline, ReactivityQuestion) {
  publish(make_analysis(120.0f, {{30.0f, 9.0f}}));
  frame(0.0f);
  EXPECT_EQ(w.reactivity, 1u);
  // Without markers a new level is taken at once.
  live.reactivity = 0;
  frame(0.0f);
  EXPECT_EQ(w.reactivity, 0u);
  EXPECT_FALSE(w.reactivity_request);
  entry().ajouts = {50.0f};
  frame(0.0f);
  live.reactivity = 2;
  frame(0.0f);
  // Once the song has markers, a new level is not taken but turned into a question, and the live
  // setting goes back to 0 until there is an answer.
  EXPECT_EQ(w.reactivity_request, 2u);
  EXPECT_EQ(live.reactivity, 0u);
  w.reactivity_answer = false;
  frame(0.0f);
  EXPECT_FALSE(w.reactivity_request);
  EXPECT_EQ(live.reactivity, 0u);
  EXPECT_EQ(entry().ajouts, std::vector<float>{50.0f});
  live.reactivity = 2;
  frame(0.0f);
  // Accepting takes the level held in the request and drops the song's markers. The breaks are
  // chosen again in the same frame, so the added 50 is gone.
  w.reactivity_answer = true;
  frame(0.0f);
  EXPECT_EQ(live.reactivity, 2u);
  EXPECT_EQ(w.reactivity, 2u);
  EXPECT_FALSE(project.reperes.count(KEY));
  EXPECT_EQ(w.ruptures, std::vector<float>{30.0f});
}

TEST_F(Timeline, PlaylistQuestion) {
  publish(make_analysis(120.0f, {{30.0f, 9.0f}}));
  frame(0.0f);
  EXPECT_EQ(w.playlist, "p1");
  entry().declencheurs = {{30.0f, "s2", std::nullopt}};
  frame(0.0f);
  project.active = 1;
  frame(0.0f);
  EXPECT_EQ(w.pending_playlist, "p2");
  // The switch is undone while the question is open: the project stays on p1 and the wanted
  // playlist is kept by id.
  EXPECT_EQ(project.active, 0u);
  w.playlist_answer = false;
  frame(0.0f);
  EXPECT_FALSE(w.pending_playlist);
  EXPECT_EQ(project.active, 0u);
  project.active = 7;  // past the end: the last playlist
  frame(0.0f);
  EXPECT_EQ(w.pending_playlist, "p2");
  w.playlist_answer = true;
  frame(0.0f);
  // The stored index is the valid 1, not the 7 that was asked for. Accepting also clears the
  // current scene and the timed changes, which were made for the other playlist.
  EXPECT_EQ(project.active, 1u);
  EXPECT_FALSE(live.current);
  EXPECT_TRUE(entry().declencheurs.empty());
  EXPECT_EQ(w.playlist, "p2");
  EXPECT_FALSE(w.pending_playlist);
}

TEST_F(Timeline, ProjectWithoutPlaylist) {
  project.playlists.clear();
  publish(make_analysis(120.0f, {{30.0f, 9.0f}}));
  entry().declencheurs = {{30.0f, std::nullopt, "st1"}, {30.1f, std::nullopt, ""}};
  frame(29.9f);
  frame(30.05f);
  // "st1" cannot be checked against any playlist; "no style" still applies.
  frame(10.0f);
  EXPECT_FALSE(w.playlist);
  EXPECT_FALSE(w.pending_playlist);
  live.style_now = live::StyleChoice("st2");
  wave::fire_trigger(live, project, std::nullopt, "st1");
  // The refused style leaves the earlier choice of st2 as it was.
  EXPECT_EQ(live.style_now, live::StyleChange(live::StyleChoice("st2")));
  wave::fire_trigger(live, project, std::nullopt, "");
  // "No style" is a choice of its own, not the absence of one.
  EXPECT_EQ(live.style_now, live::StyleChange(live::StyleChoice()));
}

// --- older markers

TEST_F(Timeline, OlderEditsAreTakenOverOncePerProject) {
  testing_support::write_file(dir / "ruptures.json",
                              R"({"autre": {"ajouts": [1]}, ")" + std::string(KEY) +
                                  R"(": {"ajouts": [50, 12.5], "retraits": [30], "x": true}})");
  publish(make_analysis(120.0f, {{30.0f, 9.0f}}));
  frame(0.0f);
  ASSERT_TRUE(project.reperes.count(KEY));
  EXPECT_TRUE(project.modified);
  // The times are taken over in the order of the file; sorting happens in the list of breaks. The
  // removal at 30 hides the one detected break.
  EXPECT_EQ(entry().ajouts, (std::vector<float>{50.0f, 12.5f}));
  EXPECT_EQ(entry().retraits, std::vector<float>{30.0f});
  EXPECT_EQ(w.ruptures, (std::vector<float>{12.5f, 50.0f}));
  wave::reset_markers(w, project);
  // The reset has dropped the entry, and the file still holds the old edits. Without a record of
  // what was already taken over, this frame would bring them back.
  frame(0.0f);
  EXPECT_FALSE(project.reperes.count(KEY));  // not read again
  project.serial = 2;  // another project
  frame(0.0f);
  EXPECT_TRUE(project.reperes.count(KEY));
  // Taking edits over leaves the file itself as it was, here checked by its first nine characters.
  EXPECT_EQ(testing_support::read_file(dir / "ruptures.json").substr(0, 9), R"({"autre":)");
}

TEST(OldEdits, Forms) {
  const std::string key = "k", path = "/p.mp3";
  // The older form is a pair of lists, added times first and removed times second, here stored
  // under the path instead of the key.
  auto by_path = wave::parse_old_edits(R"({"/p.mp3": [[1, 2], [3]]})", key, path);
  ASSERT_TRUE(by_path);
  EXPECT_EQ(by_path->ajouts, (std::vector<float>{1, 2}));
  EXPECT_EQ(by_path->retraits, std::vector<float>{3});
  // The key wins over the path, even though the path comes first in the text. The two entries are
  // not merged, so the added 9 does not appear.
  auto key_first = wave::parse_old_edits(R"({"/p.mp3": {"ajouts": [9]}, "k": {"retraits": [4]}})", key, path);
  ASSERT_TRUE(key_first);
  EXPECT_TRUE(key_first->ajouts.empty());
  EXPECT_EQ(key_first->retraits, std::vector<float>{4});
  const char* bad[] = {
      "", "nope", "[]", R"({"k": 3})", R"({"k": {"ajouts": ["1"]}})", R"({"k": {"ajouts": 1}})",
      R"({"k": [[1], [2], [3]]})", R"({"k": [[1], "x"]})", R"({"k": {"ajouts": [1]}} trailing)",
      R"({"autre": {"ajouts": [1]}})", "\xff\xfe",
      // Beyond the 32-bit range: it would reach the project as infinity.
      R"({"k": {"ajouts": [1e300]}})", R"({"k": [[1], [-1e39]]})",
  };
  // One bad value rejects the whole text, with no partial result. The streamed text names the
  // failing case.
  for (const char* text : bad) EXPECT_FALSE(wave::parse_old_edits(text, key, path)) << text;
}

TEST_F(Timeline, MalformedOlderFileChangesNothing) {
  // The valid 1 in front of the string must not be kept: the entry is taken over whole or not at
  // all.
  testing_support::write_file(dir / "ruptures.json", R"({")" + std::string(KEY) + R"(": {"ajouts": [1, "x"]}})");
  publish(make_analysis(120.0f, {{30.0f, 9.0f}}));
  frame(0.0f);
  EXPECT_TRUE(project.reperes.empty());
  EXPECT_FALSE(project.modified);
  EXPECT_EQ(w.ruptures, std::vector<float>{30.0f});
}

TEST_F(Timeline, ExistingEntryIsNotOverwrittenByOlderEdits) {
  testing_support::write_file(dir / "ruptures.json", R"({")" + std::string(KEY) + R"(": {"ajouts": [77]}})");
  entry().ajouts = {60.0f};
  publish(make_analysis(120.0f, {{30.0f, 9.0f}}));
  frame(0.0f);
  EXPECT_EQ(entry().ajouts, std::vector<float>{60.0f});
}

// --- histories

TEST_F(Timeline, SyntheticHistoryWithoutLiveAudio) {
  engine.source = audio::Demo{};
  bands.bass_raw = 0.4f;
  bands.mid_raw = 0.5f;
  bands.high_raw = 0.25f;
  frame(0.0f, 0.05f);
  // A delta of 0.05 s holds two whole 20 ms frames, and both carry the time of this update.
  ASSERT_EQ(w.history.size(), 2u);
  EXPECT_EQ(w.history[0].time, w.history[1].time);
  EXPECT_EQ(w.history[0].total, 0.5f);
  EXPECT_EQ(w.history[0].low, 0.4f);
  EXPECT_EQ(w.history[0].mid, 0.8f * 0.5f);
  EXPECT_EQ(w.history[0].high, 0.6f * 0.25f);
  EXPECT_EQ(w.history_peak, 0.0f);
  // 30 s of frames keep 21 s.
  for (int i = 0; i < 1800; ++i) frame(0.0f);
  // 21 s at 50 frames a second is 1050 entries, and the two extra allow for frames at the edges.
  EXPECT_LE(w.history.size(), 21u * 50u + 2u);
  EXPECT_LE(w.now - w.history.front().time, 21.0f);
  // A stalled clock or a broken delta never floods it.
  frame(0.0f, 10000.0f);
  EXPECT_LE(w.history.size(), 21u * 50u + 2u);
  const auto before = w.history.size();
  frame(0.0f, std::nanf(""));
  frame(0.0f, -1.0f);
  EXPECT_LE(w.history.size(), before);
  // The NaN delta has also turned the fixture's clock into NaN for good, so this update gets a
  // valid delta with a broken time. The history's own clock must not have picked that up.
  frame(0.0f, 0.02f);
  EXPECT_FALSE(std::isnan(w.history_clock));
}

TEST_F(Timeline, LiveHistoryCopiesOnlyNewLevels) {
  engine.live->store(true);
  {
    std::lock_guard l(engine.tap->mutex);
    for (int i = 0; i < 5; ++i) engine.tap->levels.push_back({0.1f * (i + 1), 0, 0, 0});
    // The running total is kept apart from the levels held, and the timeline copies the difference
    // since its last look. The inner block releases the mutex before frame() runs.
    engine.tap->levels_count = 5;
  }
  frame(0.0f);
  ASSERT_EQ(w.history.size(), 5u);
  EXPECT_EQ(w.history.back().time, w.now);
  // The newest level gets the current time and earlier ones are set back by 20 ms each, so the
  // first of five lies 0.08 s behind.
  EXPECT_EQ(w.history.front().time, w.now - 4 * 0.02f);
  EXPECT_FLOAT_EQ(w.history_peak, 0.5f);
  {
    std::lock_guard l(engine.tap->mutex);
    engine.tap->levels.push_back({0.01f, 0, 0, 0});
    engine.tap->levels_count = 6;
  }
  frame(0.0f);
  EXPECT_EQ(w.history.size(), 6u);
  // The new level is below the peak, so the peak fades by this factor once, for the one new frame.
  EXPECT_FLOAT_EQ(w.history_peak, 0.5f * 0.999769f);
  EXPECT_EQ(w.levels_seen, 6u);
  frame(0.0f);
  EXPECT_EQ(w.history.size(), 6u);
  // More new frames than the tap holds: only what it holds.
  {
    std::lock_guard l(engine.tap->mutex);
    engine.tap->levels_count = 5000;
  }
  frame(0.0f);
  // The total claims 4994 new levels but the tap holds six, so six are added to the six already
  // there.
  EXPECT_EQ(w.history.size(), 12u);
  // Silence keeps the peak at its floor.
  for (int i = 0; i < 5; ++i) {
    std::lock_guard l(engine.tap->mutex);
    engine.tap->levels.push_back({0, 0, 0, 0});
    engine.tap->levels_count += 1;
  }
  w.history_peak = 0.0f;
  frame(0.0f);
  EXPECT_EQ(w.history_peak, 0.001f);
}

TEST_F(Timeline, ChangeHistoryIsBounded) {
  for (int i = 0; i < 310; ++i) {
    live.last_change_reason = i % 2 ? "manuel" : "rupture du morceau";
    frame(0.0f);
    // The update takes the reason and clears it, so each change is recorded once. The last frame
    // of the test, with no reason set, adds nothing.
    EXPECT_FALSE(live.last_change_reason);
  }
  EXPECT_EQ(w.changes.size(), 300u);
  // 310 changes leave the newest 300. The last index, 309, is odd and gives "manuel", which shows
  // that the oldest are the ones dropped.
  EXPECT_STREQ(w.changes.back().reason, "manuel");
  frame(0.0f);
  EXPECT_EQ(w.changes.size(), 300u);
}

// --- bad inputs

TEST_F(Timeline, BrokenPositions) {
  publish(make_analysis(120.0f, {{30.0f, 9.0f}}));
  entry().declencheurs = {{30.0f, "s2", std::nullopt}};
  engine.transport->rate = 0;  // taken as 1
  engine.transport->position = 10.0;
  // Called directly because frame() would multiply the position by 1000, whereas a rate of 0 read
  // as 1 makes position 10 mean 10 s.
  wave::update(w, live, bands, engine, project, {0.016f, 1.0f});
  EXPECT_EQ(w.last_position, 10.0f);
  engine.transport->rate = 1000;
  settle();
  frame(std::nanf(""));
  frame(std::nanf(""));
  EXPECT_FALSE(live.pending);
  frame(-5.0f);
  frame(-5.1f);
  EXPECT_FALSE(live.pending);
  EXPECT_FALSE(live.rupture_hit);
  frame(29.9f);
  settle();
  frame(30.1f);
  // After NaN and negative positions, an ordinary step across 30 s still fires its change, so no
  // bad value has stuck in the last position.
  EXPECT_EQ(live.pending, 1u);
  // A NaN loop bound reaches the playback as no bound.
  w.loop_region = wave::Range{std::nanf(""), 5.0f};
  frame(30.2f);
  EXPECT_TRUE(no_bound(engine.transport->loop_start));
  EXPECT_EQ(engine.transport->loop_end.load(), std::optional<double>(5.0));
}

TEST_F(Timeline, EditsAtTimesThatAreNotNumbersChangeNothing) {
  publish(make_analysis(100.0f, {{42.0f, 9.0f}}));
  frame(0.0f);
  project.modified = false;
  const float bad[] = {std::nanf(""), INFINITY, -INFINITY};
  for (float t : bad) {
    wave::set_trigger(w, project, t, wave::Side::Scene, "s2");
    wave::move_rupture(w, project, t, 60.0f, true);
  }
  EXPECT_FALSE(project.modified);
  EXPECT_TRUE(project.reperes.empty());
  // A wanted time that is not a number is clamped like any other: to 0.
  wave::move_rupture(w, project, 42.0f, std::nanf(""), true);
  EXPECT_EQ(entry().ajouts, std::vector<float>{0.0f});
  EXPECT_EQ(entry().retraits, std::vector<float>{42.0f});
  // Negative times are times like any other for a timed change.
  wave::set_trigger(w, project, -1.0f, wave::Side::Style, "st1");
  ASSERT_EQ(entry().declencheurs.size(), 1u);
  EXPECT_EQ(entry().declencheurs[0].t, -1.0f);
}

TEST_F(Timeline, TenThousandMarkers) {
  publish(make_analysis(3600.0f, {{100.0f, 9.0f}}));
  auto& e = entry();
  for (int i = 0; i < 10000; ++i) {
    // The times run from 2 s to about 3501.65 s, 0.35 s apart, inside the song and too far from
    // each other to be thinned. Each one also gets a timed change at the same time.
    e.ajouts.push_back(static_cast<float>(i) * 0.35f + 2.0f);
    e.declencheurs.push_back({static_cast<float>(i) * 0.35f + 2.0f, i % 2 ? "s2" : "s3", std::nullopt});
  }
  frame(0.0f);
  // The detected break at 100 s coincides with the added one at index 280 (280 × 0.35 + 2), so
  // thinning leaves 10000 and not 10001.
  EXPECT_EQ(w.ruptures.size(), 10000u);
  EXPECT_EQ(w.markers.declencheurs.size(), 10000u);
  settle();
  frame(3000.0f);  // a seek across all of them
  EXPECT_TRUE(live.pending);
  for (int i = 0; i < 30; ++i) frame(3000.0f + 0.1f * static_cast<float>(i));
  wave::move_rupture(w, project, 2.0f, 3500.0f, true);
  wave::set_trigger(w, project, 3500.0f, wave::Side::Style, "st1");
  frame(3003.0f);
  // The move takes the added time at 2 s out and puts 3500 in, so the count stays the same.
  EXPECT_EQ(w.markers.ajouts.size(), 10000u);
  EXPECT_TRUE(std::is_sorted(w.ruptures.begin(), w.ruptures.end()));
}

}  // namespace

namespace {

// Runs the real analysis in the background instead of the fixture's recorder: two songs are
// requested in a row, and the second must win whatever order they finish in.
TEST(TimelineThreads, SecondSongWinsAndBothAreCached) {
  TempDir dir;
  const fs::path a = dir / "a.wav", b = dir / "b.wav";
  ASSERT_TRUE(wave_test::make_audio(a, "0.4*sin(2*PI*100*t)", 12.0));
  // The second song goes from a loud 80 Hz tone to a quieter 6000 Hz one at 10 s, which gives a
  // break at a known time.
  ASSERT_TRUE(wave_test::make_audio(b, "if(lt(t\\,10)\\,0.5*sin(2*PI*80*t)\\,0.2*sin(2*PI*6000*t))", 20.0));
  wave::Wave w;
  // The cache goes into the temporary directory, so each run starts empty and leaves nothing
  // behind in the user's own cache.
  w.options.cache_dir = dir / "analyses";
  w.ruptures_file = dir / "ruptures.json";
  live::Live live;
  wave::Bands bands;
  wave::Engine engine;
  engine.tap = std::make_shared<audio::Tap>();
  engine.transport = std::make_shared<audio::Transport>();
  engine.live = std::make_shared<std::atomic<bool>>(false);
  wave::Project project;
  float clock = 0.0f;
  auto frame = [&] {
    clock += 0.016f;
    wave::update(w, live, bands, engine, project, {0.016f, clock});
  };
  engine.source = audio::File{a};
  frame();
  engine.source = audio::File{b};
  frame();
  EXPECT_EQ(w.generation->load(), 2u);
  // One limit of 20 s covers both waiting loops below, so a stuck analysis ends in failed checks
  // instead of a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (w.song.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Waiting alone is not enough: a finished result is taken on by an update, so the loop has to
    // keep running frames.
    frame();
  }
  EXPECT_EQ(w.song, b.string());
  EXPECT_EQ(w.key, wave::song_key(b));
  ASSERT_TRUE(live.ruptures);
  EXPECT_EQ(*live.ruptures, w.ruptures.size());
  EXPECT_TRUE(std::any_of(w.ruptures.begin(), w.ruptures.end(), [](float t) { return std::fabs(t - 10.0f) < 0.5f; }));
  const fs::path cache_a = wave::cache_path(wave::song_key(a), w.options.cache_dir);
  // The first song was replaced before its result was shown, yet its analysis is still completed
  // and stored for later use. This wait needs no frames, since only the file matters.
  while (!fs::exists(cache_a) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(fs::exists(cache_a));
  EXPECT_TRUE(fs::exists(wave::cache_path(wave::song_key(b), w.options.cache_dir)));
  // The first song's late result never replaces the second.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  frame();
  EXPECT_EQ(w.song, b.string());
}

}  // namespace
