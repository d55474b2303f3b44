// The desktop's file dialogs: zenity's arguments and output read through a
// stand-in program on the PATH, the request channel and the pickers with
// scripted answers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "gui/memory.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/dialogues/file_dialog.h"
#include "ui/dialogues/picked.h"
#include "ui/state/ui_state.h"

namespace {

namespace dl = ui::dialogues;
namespace fs = std::filesystem;
using Kind = ui::FileRequest::Kind;
using testing_support::eventually;

// PATH pointed at a folder holding a "zenity" of our own for one test.
class FakeZenity {
public:
  // Puts the folder ahead of /bin and /usr/bin, so our script is found first while its own shell
  // commands still work. With an empty script no file is written and PATH becomes that folder
  // alone, which hides an installed zenity too.
  explicit FakeZenity(const std::string& script) {
    const char* old = std::getenv("PATH");
    // Copied at once, since the setenv calls below may invalidate the pointer that getenv
    // returned.
    saved_ = old ? old : "";
    if (!script.empty()) {
      testing_support::write_file(dir_ / "zenity", "#!/bin/sh\n" + script);
      ::chmod((dir_ / "zenity").c_str(), 0755);
    }
    ::setenv("PATH", (dir_.path().string() + ":/bin:/usr/bin").c_str(), 1);
    if (script.empty()) ::setenv("PATH", dir_.path().c_str(), 1);
  }
  // Runs before the members are destroyed, so PATH no longer names the temporary folder when that
  // folder goes away.
  ~FakeZenity() { ::setenv("PATH", saved_.c_str(), 1); }
  // Where a script may record its arguments: it finds the folder through its own path, $0, and
  // writes "args" next to itself.
  fs::path args_file() const { return dir_ / "args"; }

private:
  testing_support::TempDir dir_;
  std::string saved_;
};

// Compares complete argument lists, order included. For the kind that saves, the suggested name
// also gets its extension: "Mon concert" becomes "Mon concert.zip".
TEST(FileDialogs, EachKindGetsItsFilterAndMode) {
  using Mode = platform::FileDialogSpec::Mode;
  struct Case {
    ui::FileRequest request;
    Mode mode;
    std::vector<std::string> args;  // after "zenity --file-selection"
  };
  const Case cases[] = {
      {{Kind::Audio}, Mode::Open,
       {"--file-filter=Audio | *.mp3 *.wav *.flac *.ogg *.oga *.m4a *.aac *.aiff *.aif *.opus *.wma"}},
      {{Kind::GltfScenes}, Mode::OpenMany, {"--multiple", "--separator=\n", "--file-filter=Scène glTF | *.glb *.gltf"}},
      {{Kind::ProjectFile}, Mode::Open, {"--file-filter=Projet kelvaro | *.kelvaro"}},
      {{Kind::OpenShared}, Mode::Open, {"--file-filter=Projet partagé | *.zip"}},
      {{Kind::SaveShared, "Mon concert"}, Mode::Save,
       {"--save", "--filename=Mon concert.zip", "--file-filter=Projet partagé | *.zip"}},
      {{Kind::Folder}, Mode::Folder, {"--directory"}},
  };
  for (const Case& c : cases) {
    const platform::FileDialogSpec s = dl::dialog_spec(c.request);
    EXPECT_EQ(s.mode, c.mode) << static_cast<int>(c.request.kind);
    // The two leading arguments are common to every kind; the table lists only what follows them.
    std::vector<std::string> want{"zenity", "--file-selection"};
    want.insert(want.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(platform::zenity_arguments(s), want) << static_cast<int>(c.request.kind);
  }
}

TEST(FileDialogs, ZenitysLinesArriveWholeAndItsCancelIsNoChoice) {
  {
    // Names with spaces, quotes and "|", one a line; the arguments reach it as given.
    FakeZenity z("for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$(dirname \"$0\")/args\"; done\n"
                 "printf '/tmp/a b/c.glb\\n/tmp/\"x\"|y.gltf\\n'\n");
    platform::FileDialogSpec s = dl::dialog_spec({Kind::GltfScenes});
    auto paths = platform::run_file_dialog(s);
    ASSERT_TRUE(paths) << paths.error();
    // Only line ends separate the paths. The "|" in the second name, zenity's usual separator,
    // stays part of the path, which is why the dialog is asked for a newline instead.
    EXPECT_EQ(*paths, (std::vector<std::string>{"/tmp/a b/c.glb", "/tmp/\"x\"|y.gltf"}));
    // The script writes one argument per line, so finding the filter together with its line end
    // shows that it arrived as a single argument, spaces and bar included.
    EXPECT_NE(testing_support::read_file(z.args_file()).find("--file-filter=Scène glTF | *.glb *.gltf\n"),
              std::string::npos);
  }
  {
    FakeZenity z("exit 1\n");
    auto paths = platform::run_file_dialog(dl::dialog_spec({Kind::Audio}));
    ASSERT_TRUE(paths);
    // Exit code 1 is a cancel: a successful result with an empty list, which callers can tell from
    // a failure.
    EXPECT_TRUE(paths->empty());
  }
  {
    FakeZenity z("exit 5\n");
    // Another exit code, here 5, is an error and not an empty choice.
    EXPECT_FALSE(platform::run_file_dialog(dl::dialog_spec({Kind::Audio})));
  }
}

// Scripted answers, one per dialog shown, each released by the test.
struct Script {
  // Guards shown, released and specs, which the dialogs' threads and the test both touch. answers
  // is filled in before the first dialog and only read after that.
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::vector<std::string>> answers;  // handed out in order
  int shown = 0, released = 0;
  std::vector<platform::FileDialogSpec> specs;
  // The returned function keeps a pointer to this Script, so the Script has to outlive every
  // dialog that runs through it.
  dl::DialogRunner runner() {
    return [this](const platform::FileDialogSpec& s) -> core::Result<std::vector<std::string>> {
      std::unique_lock l(m);
      // The dialog's place in the order of showing, taken under the lock. It selects the answer
      // and the release to wait for: dialog 0 goes on once released is 1, dialog 1 once it is 2.
      const int me = shown++;
      specs.push_back(s);
      cv.notify_all();
      // Waits on a count and not on a bare signal, so a release() made before the dialog has
      // appeared is not lost.
      cv.wait(l, [&] { return released > me; });
      // at() throws when more dialogs are shown than answers were scripted, instead of reading
      // past the end.
      return answers.at(static_cast<std::size_t>(me));
    };
  }
  void release() {
    std::lock_guard l(m);
    ++released;
    cv.notify_all();
  }
  bool wait_shown(int n) {
    // Gives up after a minute, so a dialog that does not appear fails the test instead of hanging
    // it.
    std::unique_lock l(m);
    return cv.wait_for(l, std::chrono::minutes(1), [&] { return shown >= n; });
  }
};

// Declare it after the Script it uses: it is then destroyed first and the runner is reset while
// the Script still exists. An empty runner brings back the one that starts zenity.
struct Scripted {
  explicit Scripted(Script& s) { dl::set_dialog_runner(s.runner()); }
  ~Scripted() { dl::set_dialog_runner({}); }
};

TEST(FileDialogs, ACancelSendsNothingAndASecondRequestReplacesTheFirst) {
  Script script;
  // One entry per dialog in order of showing: the empty list is the cancel, then come the replaced
  // request and the one that replaces it.
  script.answers = {{}, {"/musique/premier.mp3"}, {"/musique/second.mp3"}};
  Scripted scripted(script);
  ui::UiState state;
  dl::file_dialog(state, {Kind::Audio});
  ASSERT_TRUE(script.wait_shown(1));
  script.release();  // cancelled
  // The cancelled dialog's thread ends; nothing arrives.
  ASSERT_TRUE(eventually([&] { return state.file_dialog->closed(); }));
  EXPECT_FALSE(dl::poll_file_dialog(state));

  dl::file_dialog(state, {Kind::Audio});
  ASSERT_TRUE(script.wait_shown(2));
  // Both dialogs are now waiting on their own threads, but state holds only the newer request, so
  // the older answer has nowhere to arrive.
  dl::file_dialog(state, {Kind::Audio});  // a second dialog while the first is open
  ASSERT_TRUE(script.wait_shown(3));
  script.release();  // the first answers: dropped
  script.release();
  std::optional<ui::FileAnswer> got;
  // Polling hands the answer over and clears the request, so the result has to be kept in got
  // inside the condition; a second poll would find nothing.
  ASSERT_TRUE(eventually([&] { return (got = dl::poll_file_dialog(state)).has_value(); }));
  EXPECT_EQ(got->paths, std::vector<std::string>{"/musique/second.mp3"});
  EXPECT_FALSE(state.file_dialog);  // dropped with its answer
  EXPECT_FALSE(dl::poll_file_dialog(state));
}

TEST(FileDialogs, SeveralSceneFilesArriveInTheDialogsOrderOtherKindsOne) {
  Script script;
  // The second script returns two project files although that kind opens one; only the first path
  // may come through.
  script.answers = {{"/m/c.glb", "/m/a.gltf", "/m/b.glb"}, {"/p/a.kelvaro", "/p/b.kelvaro"}};
  Scripted scripted(script);
  ui::UiState state;
  for (const auto& [kind, want] :
       {std::pair{Kind::GltfScenes, std::vector<std::string>{"/m/c.glb", "/m/a.gltf", "/m/b.glb"}},
        std::pair{Kind::ProjectFile, std::vector<std::string>{"/p/a.kelvaro"}}}) {
    dl::file_dialog(state, {kind});
    // No wait for the dialog to appear is needed: the release is counted, and the dialog goes on
    // as soon as it looks at the count.
    script.release();
    std::optional<ui::FileAnswer> got;
    ASSERT_TRUE(eventually([&] { return (got = dl::poll_file_dialog(state)).has_value(); }));
    EXPECT_EQ(got->request.kind, kind);
    EXPECT_EQ(got->paths, want);
  }
}

TEST(FileDialogs, ImageClicksWaitForTheNewestDialog) {
  Script script;
  script.answers = {{"/images/premier.png"}, {"/images/second.png"}};
  Scripted scripted(script);
  gui::Memory memory;
  // Both picks use the same identifier, which makes the second replace the first for this widget.
  const gui::Id widget = gui::Id::of("calque", 7);
  dl::pick_image(memory, widget);
  ASSERT_TRUE(script.wait_shown(1));
  dl::pick_image(memory, widget);
  ASSERT_TRUE(script.wait_shown(2));
  EXPECT_EQ(script.specs[0].extensions, (std::vector<std::string>{"png", "jpg", "jpeg", "webp"}));
  script.release();  // the first dialog answers: not this widget's newest request
  // Waits until the first answer has really been stored. Otherwise the check that follows could
  // pass merely because nothing had arrived yet.
  ASSERT_TRUE(eventually([&] {
    std::lock_guard l(dl::PICKED_FILE.lock);
    for (const auto& [n, p] : dl::PICKED_FILE.files)
      if (p == "/images/premier.png") return true;
    return false;
  }));
  EXPECT_FALSE(dl::take_picked_file(memory, widget));
  script.release();
  std::optional<std::string> got;
  ASSERT_TRUE(eventually([&] { return (got = dl::take_picked_file(memory, widget)).has_value(); }));
  EXPECT_EQ(*got, "/images/second.png");
}

TEST(FileDialogs, AMissingDialogProgramIsLoggedAndSaidOnce) {
  // Makes sure the request goes through the real zenity path and not through a runner left by
  // another test.
  dl::set_dialog_runner({});
  FakeZenity none("");  // no zenity on the PATH
  testing_support::LogCapture log;
  ui::UiState state;
  dl::file_dialog(state, {Kind::Folder});
  ASSERT_TRUE(eventually([&] { return state.file_dialog->closed(); }));
  EXPECT_FALSE(dl::poll_file_dialog(state));
  // The notice is said once per run, so a test that brought it up earlier in the same process
  // would leave this one without its text.
  EXPECT_EQ(state.notice, "Sélecteur de fichiers indisponible");
  EXPECT_EQ(log.count_containing("sélecteur de fichiers indisponible"), 1u);
  // Cleared so that a repeated notice would be visible after the second failure.
  state.notice.reset();
  dl::file_dialog(state, {Kind::Folder});
  ASSERT_TRUE(eventually([&] { return state.file_dialog->closed(); }));
  EXPECT_FALSE(dl::poll_file_dialog(state));
  EXPECT_FALSE(state.notice);  // once per run
}

}  // namespace
