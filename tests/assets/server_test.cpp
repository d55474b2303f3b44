/*
 * Exercises asset loading end to end: small text files go into a temporary folder, workers load
 * them, and an app frame publishes them into a store. A loader reads and parses on a worker and
 * returns a closure; app.update() later runs that closure, which fills the store and asks for
 * dependencies. A result therefore shows up after the worker has finished and a frame has run, in
 * that order. Dropping the last handle frees an asset or cancels its load. The cancellation and
 * slow-load tests use a second fixture, with a loader that spins until cancelled and a clock moved
 * by hand.
 */
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ecs/app.h"
#include "gfx/assets/asset_plugin.h"
#include "gfx/assets/asset_server.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using gfx::AssetPath;
using gfx::LoadState;
using testing_support::write_file;

// A small text asset. Lines of its file:
//   dep:PATH         a dependency on another note
//   label:NAME=TEXT  a sub-asset
//   wait:MS          the worker takes that long
//   fail             the load fails
//   throw            the loader throws
struct Note {
  // For a root note this is the whole file, directive lines included; for a sub-asset it is just
  // the text after the equals sign.
  std::string text;
  // In the order of the dep lines. Holding these handles keeps the dependencies alive for as long
  // as the note itself is stored.
  std::vector<gfx::Handle<Note>> deps;
};

// Parsing collects plain strings first; handles and sub-assets can be made only through the
// PublishContext that the returned closure receives later.
gfx::AssetLoader note_loader() {
  return gfx::make_loader<Note>("note", {"note"}, [](gfx::LoadContext& ctx) -> core::Result<gfx::Publish> {
    auto bytes = ctx.read_own();
    if (!bytes) return core::err(bytes.error());
    const std::string text(bytes->begin(), bytes->end());
    std::vector<std::string> deps;
    std::vector<std::pair<std::string, std::string>> labels;
    std::istringstream in(text);
    // Directives take effect line by line, so a wait placed before a fail delays that failure.
    // Lines that match no directive are kept in the text and otherwise ignored.
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("dep:", 0) == 0) deps.push_back(line.substr(4));
      if (line.rfind("label:", 0) == 0) {
        const auto eq = line.find('=');
        // For "label:un=premier" the equals sign is at index 8, so the name is substr(6, 2) = "un"
        // and the value is substr(9) = "premier".
        labels.emplace_back(line.substr(6, eq - 6), line.substr(eq + 1));
      }
      // Sleeps on the worker itself, which keeps that worker occupied. stoi throws when no number
      // follows, so a malformed wait ends as an exception from the loader.
      if (line.rfind("wait:", 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(line.substr(5))));
      // The tests compare this text exactly, so it must reach the load state unchanged.
      if (line == "fail") return core::err("échec voulu");
      if (line == "throw") throw std::runtime_error("boum");
    }
    // Captures by value: the closure runs after this function has returned, when the parser's
    // locals are gone.
    return gfx::Publish([text, deps, labels](gfx::PublishContext& pc) -> core::Status {
      Note n{text, {}};
      // A dependency is first requested here, at publish time. In a chain a, b, c the load of c
      // cannot begin until b has been published.
      for (const std::string& d : deps) n.deps.push_back(pc.dependency<Note>(AssetPath{d}));
      for (const auto& [name, value] : labels) pc.add_labelled(name, Note{value, {}});
      pc.set_root(std::move(n));
      return {};
    });
  });
}

// Grows over the whole life of the app and is not cleared between frames, so a test can look at
// the full history at its end.
struct Events {
  std::vector<gfx::AssetEvent<Note>> seen;
};

// The folder is declared before the app, so the app is destroyed first, while its files still
// exist.
struct App {
  testing_support::TempDir dir;
  ecs::App app;
  App() {
    gfx::add_asset_store<Note>(app, "note");
    gfx::add_asset_store<Note>(app, "note");  // twice: no second step
    // The temporary folder is the server's root, so AssetPath "a.note" means the file
    // note("a.note", ...) writes. The loader is registered before build().
    gfx::add_asset_server(app, dir.path()).register_loader(note_loader());
    app.world().init_resource<Events>();
    // Copies the events out while the frame runs, so the tests need no reader of their own.
    app.add_systems(ecs::Schedule::Update, ecs::system("lecteur", [](ecs::SystemContext& ctx) {
                      for (const auto& e : ctx.read<gfx::AssetEvent<Note>>()) ctx.res_mut<Events>()->seen.push_back(e);
                    }));
    // EXPECT rather than ASSERT, because ASSERT macros contain a return statement that a
    // constructor does not accept.
    EXPECT_TRUE(app.build().ok());
  }
  gfx::AssetServer& server() { return app.world().res_mut<gfx::AssetServer>().bypass_change_detection(); }
  gfx::Assets<Note>& notes() { return app.world().res_mut<gfx::Assets<Note>>().bypass_change_detection(); }
  void note(const std::string& name, const std::string& text) { write_file(dir / name, text); }
  // Several rounds are needed because publishing a note can start loads of its dependencies, which
  // need another wait and another frame. Twenty rounds cover far deeper chains than these tests
  // build. The outcome of wait_idle is not checked, so a caller has to assert the states it
  // expects.
  void settle() {
    for (int i = 0; i < 20; ++i) {
      server().wait_idle(std::chrono::milliseconds(5000));
      app.update();
    }
  }
};

TEST(AssetServer, LoadingThenLoadedOnceAFrameHasPublished) {
  App a;
  a.note("a.note", "bonjour\n");
  auto h = a.server().load<Note>(AssetPath{"a.note"});
  EXPECT_TRUE(a.server().load_state(h).is_loading());
  // Waits for the worker without running a frame, which isolates the moment between loaded and
  // published.
  ASSERT_TRUE(a.server().wait_idle(std::chrono::milliseconds(5000)));
  // Done on the worker, but not in the store before the publish step.
  EXPECT_TRUE(a.server().load_state(h).is_loading());
  EXPECT_EQ(a.notes().get(h), nullptr);
  a.app.update();
  EXPECT_TRUE(a.server().load_state(h).is_loaded());
  ASSERT_NE(a.notes().get(h), nullptr);
  EXPECT_EQ(a.notes().get(h)->text, "bonjour\n");
  // The path can be recovered from the handle, without the test keeping it.
  EXPECT_EQ(a.server().path_of(h), AssetPath{"a.note"});
  // The same path while held: the same asset, no new load.
  EXPECT_EQ(a.server().load<Note>(AssetPath{"a.note"}), h);
  // The second request for a held path queued nothing.
  EXPECT_EQ(a.server().in_flight(), 0u);
}

TEST(AssetServer, UntrackedAssetsAreNotLoaded) {
  App a;
  // A default handle refers to no asset, so there is no set of states at all, as opposed to a
  // state of "not loaded".
  EXPECT_FALSE(a.server().load_states(gfx::Handle<Note>{}).has_value());
  // Put straight into the store without a path: the asset exists, yet the server has no load to
  // report for it.
  auto own = a.notes().add(Note{"à la main", {}});
  EXPECT_TRUE(a.server().load_state(own).is_not_loaded());
  EXPECT_FALSE(a.server().is_loaded_with_dependencies(own));
}

TEST(AssetServer, DroppedAssetsAreFreedAndForgotten) {
  App a;
  a.note("a.note", "x");
  // An id, unlike a handle, does not keep the asset alive, so it can outlive the block below and
  // be used to check the removal.
  gfx::AssetId id;
  {
    // This handle is the sole owner; the end of the block releases it, and the settle() after it
    // gives the server frames in which to free the asset.
    auto h = a.server().load<Note>(AssetPath{"a.note"});
    id = h.id();
    a.settle();
    ASSERT_TRUE(a.notes().contains(id));
  }
  a.settle();
  EXPECT_FALSE(a.notes().contains(id));
  // The dependency announcement is filtered out so that the first and last entries are the store's
  // own events.
  std::vector<gfx::AssetEvent<Note>> seen;
  for (const auto& e : a.app.world().res<Events>()->seen)
    if (e.kind != gfx::AssetEventKind::LoadedWithDependencies) seen.push_back(e);
  // Must stop the test when it fails: front() and back() on an empty vector are undefined.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front().kind, gfx::AssetEventKind::Added);
  EXPECT_EQ(seen.back().kind, gfx::AssetEventKind::Removed);
  EXPECT_EQ(seen.back().id, id);
  // Asked again: a fresh load.
  a.note("a.note", "y");
  // The file now holds "y", so reading "y" back proves that it was loaded again and not served
  // from something remembered.
  auto again = a.server().load<Note>(AssetPath{"a.note"});
  a.settle();
  EXPECT_EQ(a.notes().get(again)->text, "y");
}

// Added, Modified (once a frame however often it is changed) and Removed,
// each read once by every system that reads them, whatever the others read.
TEST(AssetEvents, EverySystemReadsEachEventOnce) {
  // No asset server here: the store alone produces these events.
  ecs::App app;
  gfx::add_asset_store<Note>(app, "note");
  struct Seen {
    std::vector<gfx::AssetEventKind> first, second;
  };
  app.world().init_resource<Seen>();
  app.add_systems(ecs::Schedule::Update, ecs::system("premier", [](ecs::SystemContext& ctx) {
                    for (const auto& e : ctx.read<gfx::AssetEvent<Note>>()) ctx.res_mut<Seen>()->first.push_back(e.kind);
                  }));
  app.add_systems(ecs::Schedule::Update, ecs::system("second", [](ecs::SystemContext& ctx) {
                    for (const auto& e : ctx.read<gfx::AssetEvent<Note>>()) ctx.res_mut<Seen>()->second.push_back(e.kind);
                  }));
  ASSERT_TRUE(app.build().ok());
  // Fetches the store from the world at each use instead of keeping a reference across frames.
  auto notes = [&]() -> gfx::Assets<Note>& {
    return app.world().res_mut<gfx::Assets<Note>>().bypass_change_detection();
  };
  // Optional, so that the only handle can be released in mid-test with reset().
  std::optional<gfx::Handle<Note>> h = notes().add(Note{"un", {}});
  const gfx::AssetId id = h->id();
  app.update();
  // Two changes before the same update must give a single Modified event.
  notes().get_mut(*h)->text = "deux";
  notes().get_mut(*h)->text = "trois";
  app.update();
  app.update();  // nothing new
  h.reset();
  app.update();  // freed at the end of this frame
  app.update();  // read here
  app.update();
  using K = gfx::AssetEventKind;
  const Seen& seen = *app.world().res<Seen>();
  // ElementsAre is exact in order and count, so a duplicate Modified or an event repeated in the
  // idle frame fails here.
  EXPECT_THAT(seen.first, ::testing::ElementsAre(K::Added, K::Modified, K::Removed));
  // Equal lists show that the first system's reading does not use up events for the second.
  EXPECT_EQ(seen.second, seen.first);
  EXPECT_FALSE(notes().contains(id));
  EXPECT_EQ(notes().get(id), nullptr);
}

TEST(AssetServer, DependencyStatesDirectAndRecursive) {
  App a;
  a.note("a.note", "dep:b.note\n");
  a.note("b.note", "dep:c.note\n");
  a.note("c.note", "wait:300\n");
  auto h = a.server().load<Note>(AssetPath{"a.note"});
  // a and b load at once; c takes its time.
  for (int i = 0; i < 200 && !a.server().load_state(h).is_loaded(); ++i) {
    // At most 200 steps of 5 ms, about a second, so a load that gets stuck fails the checks below
    // instead of hanging.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    a.app.update();
  }
  for (int i = 0; i < 200 && !a.server().dependency_load_state(h).is_loaded(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    a.app.update();
  }
  // Nothing in the test holds c directly; it is found because b's stored note keeps a handle to
  // it.
  auto c = a.server().find<Note>(AssetPath{"c.note"});
  ASSERT_TRUE(c.has_value());
  // On a slow machine c may already be in, and the intermediate states can no longer be observed.
  // The final checks after settle() hold either way.
  if (a.server().load_state(*c).is_loading()) {
    EXPECT_TRUE(a.server().load_state(h).is_loaded());
    EXPECT_TRUE(a.server().dependency_load_state(h).is_loaded());
    EXPECT_TRUE(a.server().recursive_dependency_load_state(h).is_loading());
  }
  a.settle();
  EXPECT_TRUE(a.server().is_loaded_with_dependencies(h));
  // Direct dependencies only: b is listed, c is not.
  EXPECT_EQ(a.notes().get(h)->deps.size(), 1u);
}

// Two pairs side by side: a waits for a slow b that succeeds, f depends on an x that fails.
TEST(AssetServer, LoadedWithDependenciesIsAnnouncedOnceWhenAllAreIn) {
  App a;
  a.note("a.note", "dep:b.note\n");
  a.note("b.note", "wait:100\n");
  a.note("f.note", "dep:x.note\n");
  a.note("x.note", "fail\n");
  auto h = a.server().load<Note>(AssetPath{"a.note"});
  auto f = a.server().load<Note>(AssetPath{"f.note"});
  a.settle();
  auto b = a.server().find<Note>(AssetPath{"b.note"});
  ASSERT_TRUE(b.has_value());
  std::vector<gfx::AssetId> announced;
  for (const auto& e : a.app.world().res<Events>()->seen)
    if (e.kind == gfx::AssetEventKind::LoadedWithDependencies) announced.push_back(e.id);
  // a once (after b), b once; f never (its dependency failed), x never.
  EXPECT_EQ(std::count(announced.begin(), announced.end(), h.id()), 1);
  EXPECT_EQ(std::count(announced.begin(), announced.end(), b->id()), 1);
  EXPECT_EQ(std::count(announced.begin(), announced.end(), f.id()), 0);
  // The total also rules out x, for which the test has no id to count.
  EXPECT_EQ(announced.size(), 2u);
}

// The same failing c is reached at two depths: through b from a, and directly from d. The error
// must appear in the recursive state of a but already in the direct state of d.
TEST(AssetServer, FailedDependenciesShowInTheirStates) {
  App a;
  a.note("a.note", "dep:b.note\n");
  a.note("b.note", "dep:c.note\n");
  a.note("c.note", "fail\n");
  a.note("d.note", "dep:c.note\n");
  auto h = a.server().load<Note>(AssetPath{"a.note"});
  auto d = a.server().load<Note>(AssetPath{"d.note"});
  a.settle();
  const auto s = a.server().load_states(h);
  ASSERT_TRUE(s.has_value());
  EXPECT_TRUE(s->own.is_loaded());
  EXPECT_TRUE(s->dependencies.is_loaded());  // b itself loaded
  EXPECT_EQ(s->recursive, LoadState::failed("échec voulu"));
  EXPECT_EQ(a.server().dependency_load_state(d), LoadState::failed("échec voulu"));
}

TEST(AssetServer, FailuresCarryTheLoadersText) {
  App a;
  a.note("f.note", "fail\n");
  a.note("t.note", "throw\n");
  auto f = a.server().load<Note>(AssetPath{"f.note"});
  auto t = a.server().load<Note>(AssetPath{"t.note"});
  auto m = a.server().load<Note>(AssetPath{"absent.note"});
  // Refused because of its "..", with a text different from that of a missing file.
  auto up = a.server().load<Note>(AssetPath{"../a.note"});
  a.settle();
  EXPECT_EQ(a.server().load_state(f), LoadState::failed("échec voulu"));
  // The exception's own message is wrapped in a longer text, hence the substring match.
  EXPECT_THAT(a.server().load_state(t).error, ::testing::HasSubstr("erreur interne du chargeur (boum)"));
  EXPECT_EQ(a.server().load_state(m), LoadState::failed("fichier introuvable"));
  EXPECT_EQ(a.server().load_state(up), LoadState::failed("chemin refusé (..)"));
  // A failure of the asset itself also counts in its recursive state, even without dependencies.
  EXPECT_TRUE(a.server().recursive_dependency_load_state(f).is_failed());
}

TEST(AssetServer, LabelsAskedBeforeTheLoadGetTheirValues) {
  App a;
  // The folder name contains a space and a number sign; path and label are passed as separate
  // arguments, so the sign stays part of the path.
  a.note("dossier #1/n.note", "label:un=premier\nlabel:deux=second\nwait:50\n");
  auto un = a.server().load<Note>(AssetPath{"dossier #1/n.note", "un"});
  auto absent = a.server().load<Note>(AssetPath{"dossier #1/n.note", "trois"});
  a.settle();
  ASSERT_TRUE(a.server().load_state(un).is_loaded());
  EXPECT_EQ(a.notes().get(un)->text, "premier");
  // The file loads well, but a label it does not define fails for the handle that asked for it.
  EXPECT_THAT(a.server().load_state(absent).error, ::testing::HasSubstr("« trois » absent"));
  // The label "deux" nobody asked for is there too, under its path.
  auto deux = a.server().find<Note>(AssetPath{"dossier #1/n.note", "deux"});
  EXPECT_FALSE(deux.has_value());  // nobody held it: freed
  // Holding the sub-asset "un" does not keep the file's root note alive.
  auto file = a.server().find<Note>(AssetPath{"dossier #1/n.note"});
  EXPECT_FALSE(file.has_value());
}

struct RefCase {
  const char* ref;
  bool ok;
};

TEST(LoadContext, ReferencesStayInsideTheModelsFolder) {
  testing_support::TempDir dir;
  write_file(dir / "m" / "a.bin", "x");
  write_file(dir / "m" / "sous" / "b.bin", "y");
  // The file really exists, so a refusal of "../secret.bin" cannot be mistaken for a missing file.
  write_file(dir / "secret.bin", "z");
  // The link's name lies inside the folder and its target outside, so looking at the text of the
  // reference is not enough to refuse it.
  fs::create_symlink(dir / "secret.bin", dir / "m" / "lien.bin");
  // x.gltf itself is not created; its folder is what the references are resolved against.
  gfx::LoadContext ctx(AssetPath{"m/x.gltf"}, dir / "m" / "x.gltf", {});
  // "sous/../a.bin" would end inside the folder and is refused all the same: a ".." is not
  // accepted even when it cancels out.
  const RefCase cases[] = {
      {"a.bin", true},          {"sous/b.bin", true},       {"./a.bin", true},
      {"sous/../a.bin", false}, {"../secret.bin", false},   {"/etc/passwd", false},
      {"C:/x.bin", false},      {"C:x.bin", false},         {"http://h/x.bin", false},
      {"file:a.bin", false},    {"sous\\b.bin", false},     {"", false},
      {"lien.bin", false},      {"\\\\serveur\\x", false},
  };
  for (const RefCase& c : cases) {
    auto r = ctx.read_beside(c.ref, 1024);
    // error() is asked for only when the read failed.
    EXPECT_EQ(r.ok(), c.ok) << c.ref << (r.ok() ? "" : " : " + r.error());
  }
  // A one-byte file against a limit of zero bytes: the same reference that passed above now fails
  // on size.
  EXPECT_THAT(ctx.read_beside("a.bin", 0).error(), ::testing::HasSubstr("trop grand"));
}

// A loader that works until it is told its load is not wanted any more
// (".lent"), and a quick one (".vite"); what their publish does is noted.
struct Slow {
  // Guards the three lists, which the worker and the publishing thread both append to.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> started;  // files whose load began
  std::vector<std::string> stopped;  // files whose load saw the cancellation
  std::vector<std::string> published;
  // The list must be one of this object's own, since it is this object's mutex that is taken.
  void note(std::vector<std::string>& list, const std::string& file) {
    std::lock_guard lock(mutex);
    list.push_back(file);
    changed.notify_all();
  }
  // Returns at once if n loads have already begun, and false after 20 seconds, so callers assert
  // the result.
  bool wait_started(std::size_t n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return started.size() >= n; });
  }
};

struct CancelApp {
  testing_support::TempDir dir;
  ecs::App app;
  // Shared with the loader's closures, so the record stays valid for as long as any of them
  // exists.
  std::shared_ptr<Slow> slow = std::make_shared<Slow>();
  std::chrono::steady_clock::time_point now{};
  explicit CancelApp(unsigned workers) {
    gfx::add_asset_store<Note>(app, "note");
    gfx::AssetServerSettings settings;
    settings.workers = workers;
    // Reads the time from this object, so the fixture must stay at the same address while the
    // server uses the clock.
    settings.clock = [this] { return now; };
    gfx::AssetServer& server = gfx::add_asset_server(app, dir.path(), settings);
    std::shared_ptr<Slow> s = slow;
    auto loader = [s](gfx::LoadContext& ctx) -> core::Result<gfx::Publish> {
      const std::string file = ctx.path().path;
      s->note(s->started, file);
      if (file.ends_with(".lent"))
        while (!ctx.cancelled()) std::this_thread::yield();  // long work, checking as it goes
      // Also reached by quick files, so a ".vite" load cancelled before this point is noted as
      // stopped too.
      if (ctx.cancelled()) {
        s->note(s->stopped, file);
        return core::err("chargement annulé");
      }
      return gfx::Publish([s, file](gfx::PublishContext& pc) -> core::Status {
        s->note(s->published, file);
        pc.set_root(Note{file, {}});
        return {};
      });
    };
    server.register_loader(gfx::make_loader<Note>("lent", {"lent", "vite"}, loader));
    EXPECT_TRUE(app.build().ok());
    // The files can be empty because this loader uses only the path and does not read the content.
    write_file(dir / "a.lent", "");
    write_file(dir / "b.lent", "");
    write_file(dir / "c.vite", "");
  }
  gfx::AssetServer& server() { return app.world().res_mut<gfx::AssetServer>().bypass_change_detection(); }
  // Frames until the handle's load is over (bounded).
  template <typename T>
  void until_done(const gfx::Handle<T>& h) {
    // Ends on failure as well as on success, so the caller still checks which it was. The waiting
    // is bounded by 200 times 100 ms, 20 seconds.
    for (int i = 0; i < 200 && server().load_state(h).is_loading(); ++i) {
      server().wait_idle(std::chrono::milliseconds(100));
      app.update();
    }
  }
};

TEST(AssetServer, ALoadNobodyWantsIsCancelledAndItsWorkerFreed) {
  testing_support::LogCapture log(spdlog::level::info);
  CancelApp a(1);  // one worker: the next load waits for it
  std::optional<gfx::Handle<Note>> first = a.server().load<Note>(AssetPath{"a.lent"});
  // Makes sure the load is running and not just queued before it is dropped; the queued case has
  // its own test.
  ASSERT_TRUE(a.slow->wait_started(1));
  a.app.update();
  // A newer choice replaces it: the old handle goes, the new one comes.
  first.reset();
  auto next = a.server().load<Note>(AssetPath{"c.vite"});
  a.until_done(next);
  EXPECT_TRUE(a.server().load_state(next).is_loaded());
  // The first loader spins until cancelled and there is one worker, so "c.vite" could not have
  // loaded unless the cancellation had reached it.
  EXPECT_EQ(a.slow->stopped, std::vector<std::string>{"a.lent"});
  EXPECT_EQ(a.slow->published, std::vector<std::string>{"c.vite"});
  EXPECT_EQ(a.server().cancelled_loads(), 1u);
  EXPECT_EQ(log.count_containing("chargement annulé, plus demandé (a.lent)"), 1u);
  EXPECT_EQ(log.count_containing("chargement impossible"), 0u);  // not a failure
  // Asked again later, the file loads anew (here: cancelled again on drop).
  ASSERT_TRUE(a.server().wait_idle(std::chrono::milliseconds(20000)));
  EXPECT_EQ(a.server().in_flight(), 0u);
}

TEST(AssetServer, AQueuedLoadNobodyWantsNeverStarts) {
  CancelApp a(1);
  auto running = a.server().load<Note>(AssetPath{"a.lent"});
  ASSERT_TRUE(a.slow->wait_started(1));
  std::optional<gfx::Handle<Note>> queued = a.server().load<Note>(AssetPath{"b.lent"});
  a.app.update();
  // Counts the running load and the queued one.
  EXPECT_EQ(a.server().in_flight(), 2u);
  queued.reset();
  a.app.update();
  EXPECT_EQ(a.server().in_flight(), 1u);  // taken off the queue
  // The running one is still wanted: it goes on until it is dropped too.
  EXPECT_TRUE(a.server().load_state(running).is_loading());
  // Assigning an empty handle releases the last real one, as reset() does for the optional.
  running = gfx::Handle<Note>{};
  a.app.update();
  ASSERT_TRUE(a.server().wait_idle(std::chrono::milliseconds(20000)));
  a.app.update();
  // "b.lent" is missing from the started list: it left the queue before the worker could take it.
  EXPECT_EQ(a.slow->started, std::vector<std::string>{"a.lent"});
  EXPECT_TRUE(a.slow->published.empty());
  // A load cancelled in the queue counts the same as one cancelled while running.
  EXPECT_EQ(a.server().cancelled_loads(), 2u);
}

TEST(AssetServer, ASlowLoadIsSaidOnceInTheLog) {
  testing_support::LogCapture log(spdlog::level::info);
  CancelApp a(1);
  std::optional<gfx::Handle<Note>> h = a.server().load<Note>(AssetPath{"a.lent"});
  ASSERT_TRUE(a.slow->wait_started(1));
  a.app.update();  // the server sees it running from now on
  // The clock stands at 4 s, still too early for the message; 2 s more make the 6 s it reports.
  a.now += std::chrono::seconds(4);
  a.app.update();
  EXPECT_EQ(log.count_containing("en cours depuis"), 0u);
  a.now += std::chrono::seconds(2);
  a.app.update();
  EXPECT_EQ(log.count_containing("chargement de a.lent en cours depuis 6 s"), 1u);
  // At 66 s the count is still one: the message is not repeated as the load drags on.
  a.now += std::chrono::seconds(60);
  a.app.update();
  EXPECT_EQ(log.count_containing("en cours depuis"), 1u);
  EXPECT_TRUE(a.server().load_state(*h).is_loading());  // the view still says "Chargement de …"
  // The loader spins until cancelled, so the handle is released and the worker awaited before the
  // fixture goes away.
  h.reset();
  a.app.update();
  ASSERT_TRUE(a.server().wait_idle(std::chrono::milliseconds(20000)));
}

}  // namespace
