// The main window's questions about the show, recordings, playlists, the
// notices, the window capture and the crash notice, through the harness.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/testing.h"
#include "i18n/i18n.h"
#include "page.h"
#include "ui/dialogues/button_row.h"
#include "ui/dialogues/crash.h"
#include "ui/dialogues/message.h"
#include "ui/dialogues/recording.h"
#include "ui/dialogues/show.h"
#include "ui/dialogues/window_capture.h"
#include "ui/elements/look.h"

namespace {

namespace dl = ui::dialogues;
namespace el = ui::elements;
using gui::testing::Harness;

// A body in its dialog window, with Escape's fate after it.
struct Shown {
  // Runs inside the dialog frame on each call. It may return without drawing anything, as the
  // notice test does once its queue is empty.
  std::function<void(gui::Ui&)> content;
  // Overwritten on each call, so it describes the latest frame only, unlike the answers the
  // structs below accumulate. False after an Escape means the dialog took the key and code running
  // later in that frame does not see it.
  bool escape_left = false;
  void operator()(gui::Ui& ui) {
    dl::dialog_frame(ui, "Question", dl::Raise::Question, [&] { content(ui); });
    escape_left = ui.input().key_pressed(SDLK_ESCAPE);
  }
};

// The fill at the middle of a button's left edge.
gui::Colour button_fill(const Harness& h, const gui::WidgetRecord& b) {
  // Three pixels in from the left edge, at mid height, so that the sample misses both the edge
  // itself and the label's glyphs.
  const std::uint8_t* p =
      h.picture().pixel(static_cast<std::uint32_t>(b.rect.x0 + 3), static_cast<std::uint32_t>(b.rect.cy()));
  return {p[0], p[1], p[2]};
}

// The window's width from its fill a little above its first label (inside
// its one-point stroke on both sides).
float window_width(const Harness& h, gui::Rect first) {
  // Matches the dialog fill exactly, the same 18, 18, 20 as page::kDialogFill, with no tolerance:
  // the first pixel of another colour ends the scan.
  const auto fill = [&](int x) {
    const std::uint8_t* p = h.picture().pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(first.y0 - 4));
    return p[0] == 18 && p[1] == 18 && p[2] == 20;
  };
  // Both ends start on one pixel in the margin left of the label and then walk outwards along the
  // same row.
  int l = static_cast<int>(first.x0) - 8, r = l;
  // Starting off the fill gives a width of 0, which fails the callers' minimum-width checks
  // instead of measuring something else.
  if (!fill(l)) return 0.0f;
  while (fill(l - 1)) --l;
  while (r + 1 < static_cast<int>(h.picture().width) && fill(r + 1)) ++r;
  // Both ends are inclusive, hence the + 1; the 2 is the stroke on the two sides. A fill from x =
  // 200 to 589 gives 390 + 2 = 392, which is exactly the 360 + 32 asked of a notice.
  return static_cast<float>(r - l + 1) + 2.0f;
}

TEST(ShowDialogs, QueuedNoticesShowOneByOneOnOKOrEscape) {
  Harness h({800, 600});
  ASSERT_TRUE(h.ok());
  // The queue lives outside the lambda, so it carries over from frame to frame and the dialog
  // shows whichever notice is at the front.
  std::deque<std::string> queue{"Premier avis", "Deuxième avis", "Troisième avis"};
  std::vector<std::string> answered;
  Shown d{[&](gui::Ui& ui) {
    if (queue.empty()) return;
    // Fresh on each frame, so one press answers one notice and cannot carry over to the next in
    // the queue.
    bool ok = false;
    dl::message(ui, queue.front(), ok);
    if (ok) {
      // Copied before the pop, because pop_front destroys the string that front() refers to.
      answered.push_back(queue.front());
      queue.pop_front();
    }
  }};
  // std::ref makes the frames run this very d, so that escape_left can be read here afterwards.
  h.frames(3, std::ref(d));
  const gui::WidgetRecord* ok = page::button(h, "OK");
  ASSERT_TRUE(ok);
  EXPECT_COLOUR_NEAR(button_fill(h, *ok), el::kAccent);
  const gui::ShapeRecord* label = page::text_shape(h, "OK");
  ASSERT_TRUE(label);
  // Accepts a best pixel only 80% covered, below the default 90%. Its colour must still lie
  // between the accent and the ink at the coverage found, within 1 per channel.
  page::expect_ink(h, label->rect, el::kAccent, el::kInk, 0.8f);
  const gui::WidgetRecord* text = h.record().find("Premier avis");
  ASSERT_TRUE(text);
  // 360 is the least content width; 32 is what the window adds around its content, left and right
  // together.
  EXPECT_GE(window_width(h, text->rect), 360.0f + 32.0f);
  EXPECT_NEAR(ok->rect.x0, text->rect.x0, 0.5f);
  h.click(ok->rect);
  h.frame(std::ref(d));
  EXPECT_EQ(answered, (std::vector<std::string>{"Premier avis"}));
  EXPECT_TRUE(h.record().find("Deuxième avis"));
  h.key(SDLK_ESCAPE);
  h.frame(std::ref(d));
  // Escape answers the notice and is consumed, so the same press cannot also act on whatever runs
  // after the dialog.
  EXPECT_FALSE(d.escape_left);
  EXPECT_EQ(answered, (std::vector<std::string>{"Premier avis", "Deuxième avis"}));
  h.key(SDLK_ESCAPE);
  h.frame(std::ref(d));
  EXPECT_EQ(answered.size(), 3u);
  EXPECT_TRUE(queue.empty());
}

TEST(ShowDialogs, ALongOrOddNoticeIsDrawnWhole) {
  Harness h({800, 600});
  ASSERT_TRUE(h.ok());
  std::string big;
  while (big.size() < 64 * 1024) big += "un avis très long, ";
  // The second text mixes control bytes, a newline, a tab and the bytes 0xff and 0xfe, which never
  // occur in valid UTF-8. The space after \xfe also ends that escape.
  for (const std::string& text : {big, std::string("\x01\x1f\xff\xfe invalide\n\tfin")}) {
    bool ok = false;
    Shown d{[&](gui::Ui& ui) { dl::message(ui, text, ok); }};
    h.frames(3, std::ref(d));
    EXPECT_EQ(h.bad_vertices(), 0u);
    EXPECT_TRUE(page::button(h, "OK"));
    // Drawing alone must not answer: no key or click was sent.
    EXPECT_FALSE(ok);
  }
}

// Holds the state the quit dialog works on between frames. The test sets writing; the dialog
// itself switches step when the user enters or leaves the confirmation.
struct Quit {
  bool writing = false, step = false;
  // Answers seen in any frame so far. They are only ever set, so a later frame without an answer
  // cannot hide an earlier one.
  bool keep = false, cancel = false, discard = false;
  void operator()(gui::Ui& ui) {
    bool k = false, c = false, x = false;
    // The answers go in as discard, keep, cancel, which is not the order of the fields; all three
    // are bools, so a swap would still compile.
    dl::quit_while_recording(ui, writing, step, x, k, c);
    keep |= k;
    cancel |= c;
    discard |= x;
  }
};

TEST(ShowDialogs, QuitWhileRecordingStepsAndRows) {
  Harness h({800, 600});
  ASSERT_TRUE(h.ok());
  Quit q;
  // std::function stores a copy of what it is given. Without std::ref the dialog would change that
  // copy, and q.step and the answers would stay false here.
  Shown d{std::ref(q)};
  h.frames(3, std::ref(d));
  const gui::WidgetRecord* keep = page::button(h, "L'arrêter et le garder");
  const gui::WidgetRecord* cancel = page::button(h, "Annuler");
  const gui::WidgetRecord* discard = page::button(h, "Quitter sans le garder…");
  const gui::WidgetRecord* text = h.record().find("Un enregistrement est en cours. Que faire avant de quitter ?");
  ASSERT_TRUE(keep && cancel && discard && text);
  EXPECT_COLOUR_NEAR(button_fill(h, *keep), el::kAccent);
  EXPECT_NEAR(keep->rect.x0, text->rect.x0, 0.5f);
  EXPECT_LT(keep->rect.x1, cancel->rect.x0);
  // The third button at the far right of the content.
  const float width = window_width(h, text->rect);
  EXPECT_GE(width, 340.0f + 32.0f);
  // Width less 32 is the content width. With the text at x = 230 and a window 372 wide, the button
  // must end at 230 + 340 = 570.
  EXPECT_NEAR(discard->rect.x1, text->rect.x0 + width - 32.0f, 1.0f);
  // Into the second step, Escape back, Escape again cancels.
  h.click(discard->rect);
  h.frame(std::ref(d));
  EXPECT_TRUE(q.step);
  EXPECT_TRUE(h.record().find("Quitter sans garder l'enregistrement ? Il sera perdu."));
  // Labels are compared whole, so this one without the ellipsis cannot match the first step's
  // button.
  const gui::WidgetRecord* hard = page::button(h, "Quitter sans le garder");
  ASSERT_TRUE(hard);
  EXPECT_COLOUR_NEAR(button_fill(h, *hard), el::kRed);
  h.key(SDLK_ESCAPE);
  h.frame(std::ref(d));
  EXPECT_FALSE(q.step);
  // Going back is not an answer; as the answers accumulate, one given in any earlier frame would
  // show here too.
  EXPECT_FALSE(q.cancel || q.keep || q.discard);
  h.key(SDLK_ESCAPE);
  h.frame(std::ref(d));
  EXPECT_TRUE(q.cancel);
  EXPECT_FALSE(q.keep || q.discard);
}

TEST(ShowDialogs, WhileTheRecordingIsWrittenOnlyItsSentenceAndEscapeIsTaken) {
  Harness h({800, 600});
  ASSERT_TRUE(h.ok());
  Quit q;
  q.writing = true;
  Shown d{std::ref(q)};
  h.frames(3, std::ref(d));
  EXPECT_TRUE(h.record().find("Écriture de l'enregistrement… L'appli se ferme ensuite."));
  for (const auto& w : h.record().widgets()) EXPECT_NE(w.kind, "button") << w.label;
  h.key(SDLK_ESCAPE);
  h.frame(std::ref(d));
  // Escape is swallowed although it answers nothing, so it cannot reach the code behind the dialog
  // while the file is being written.
  EXPECT_FALSE(d.escape_left);
  EXPECT_FALSE(q.cancel || q.keep || q.discard || q.step);
}

TEST(ShowDialogs, ShowRunningAsksByRequestWithTheFirstReason) {
  Harness h({800, 600});
  ASSERT_TRUE(h.ok());
  struct Case {
    dl::RunningShow show;
    const char* question;
    const char* label;
    const char* reason;  // null: none
  };
  const char* kOutput = "La sortie plein écran est allumée : l'image va changer.";
  const char* kStream = "La diffusion vers OBS est active : l'image diffusée va changer.";
  const char* kSong = "Un morceau est en lecture.";
  // The three flags stand for output, stream and song, in that order. The first two cases set the
  // song flag as well, yet expect only the earlier reason; the last sets none and expects no
  // reason line.
  const Case cases[] = {
      {{dl::HeldRequest::OpenProject, "Concert", true, false, true}, "Ouvrir le projet « Concert » ?", "Ouvrir", kOutput},
      {{dl::HeldRequest::NewProject, "", false, true, true}, "Créer un nouveau projet ?", "Nouveau projet", kStream},
      {{dl::HeldRequest::Quit, "", false, false, true}, "Quitter kelvaro ?", "Quitter", kSong},
      {{dl::HeldRequest::Quit, "", false, false, false}, "Quitter kelvaro ?", "Quitter", nullptr},
  };
  for (const Case& c : cases) {
    bool confirm = false, cancel = false;
    Shown d{[&](gui::Ui& ui) { dl::show_running(ui, c.show, confirm, cancel); }};
    h.frames(3, std::ref(d));
    const gui::WidgetRecord* q = h.record().find(c.question);
    const gui::WidgetRecord* b = page::button(h, c.label);
    ASSERT_TRUE(q && b) << c.question;
    EXPECT_COLOUR_NEAR(button_fill(h, *b), el::kRed);
    EXPECT_NEAR(b->rect.x0, q->rect.x0, 0.5f);
    EXPECT_GE(window_width(h, q->rect), 340.0f + 32.0f);
    int reasons = 0;
    // Looks for all three sentences, not just the expected one, so that a second reason drawn
    // beside it makes the count 2 and fails.
    for (const char* r : {kOutput, kStream, kSong}) {
      const gui::ShapeRecord* s = page::text_shape(h, r);
      reasons += s != nullptr;
      // The null check must come first, as a string_view cannot be built from a null pointer. The
      // comparison is by text, not by address.
      if (s && c.reason && std::string_view(r) == c.reason) {
        EXPECT_EQ(s->colour, el::kHint);
      }
    }
    EXPECT_EQ(reasons, c.reason ? 1 : 0) << c.question;
    h.key(SDLK_ESCAPE);
    h.frame(std::ref(d));
    EXPECT_TRUE(cancel);
    EXPECT_FALSE(confirm);
  }
}

TEST(ShowDialogs, PlaylistQuestionsAreSingularUpToOne) {
  struct Case {
    bool empty_only;
    std::size_t n;
    const char* want;
  };
  // French keeps the singular for 0 as well as 1, so the plural wording starts at 2.
  const Case cases[] = {
      {true, 0, "Retirer 0 scène de « Soirée » ?"},
      {true, 1, "Retirer 1 scène de « Soirée » ?"},
      {true, 2, "Retirer les 2 scènes de « Soirée » ?"},
      {false, 0, "Supprimer « Soirée » (0 scène) ?"},
      {false, 1, "Supprimer « Soirée » (1 scène) ?"},
      {false, 5, "Supprimer « Soirée » et ses 5 scènes ?"},
  };
  for (const Case& c : cases) EXPECT_EQ(dl::playlist_question(c.empty_only, "Soirée", c.n), c.want);
  EXPECT_EQ(dl::live_styles_question("Soirée", 1), "Retirer 1 style du live de « Soirée » ?");
  EXPECT_EQ(dl::live_styles_question("Soirée", 3), "Retirer les 3 styles du live de « Soirée » ?");

  Harness h({800, 600});
  ASSERT_TRUE(h.ok());
  for (bool empty_only : {true, false}) {
    bool confirm = false, cancel = false;
    Shown d{[&](gui::Ui& ui) { dl::delete_playlist(ui, empty_only, "Soirée", 2, confirm, cancel); }};
    h.move(1, 1);  // not over a button: its fill brightens under the pointer
    h.frames(3, std::ref(d));
    const gui::WidgetRecord* b = page::button(h, empty_only ? "Vider" : "Supprimer");
    // The expected text comes from playlist_question, whose wording is checked above, so this ties
    // the dialog to that function.
    const gui::WidgetRecord* q = h.record().find(dl::playlist_question(empty_only, "Soirée", 2));
    ASSERT_TRUE(b && q);
    EXPECT_COLOUR_NEAR(button_fill(h, *b), el::kRed);
    EXPECT_NEAR(b->rect.x0, q->rect.x0, 0.5f);
    EXPECT_GE(window_width(h, q->rect), 320.0f + 32.0f);
    EXPECT_TRUE(h.record().find(
        "Les réglages de ces scènes seront perdus s'ils ne servent dans aucune autre playlist."));
    h.click(b->rect);
    h.frame(std::ref(d));
    EXPECT_TRUE(confirm);
    EXPECT_FALSE(cancel);
  }
  bool confirm = false, cancel = false;
  Shown d{[&](gui::Ui& ui) { dl::remove_from_playlist(ui, "Soirée", 3, confirm, cancel); }};
  h.move(1, 1);
  h.frames(3, std::ref(d));
  const gui::WidgetRecord* b = page::button(h, "Retirer");
  ASSERT_TRUE(b);
  EXPECT_COLOUR_NEAR(button_fill(h, *b), el::kRed);
  EXPECT_TRUE(h.record().find("Ils restent dans la bibliothèque."));
  h.key(SDLK_ESCAPE);
  h.frame(std::ref(d));
  EXPECT_TRUE(cancel);
  EXPECT_FALSE(confirm);
}

struct Interrupted {
  std::string name = "2026-12-16_09-00-00";
  bool step = false, recover = false, later = false, remove = false;
  void operator()(gui::Ui& ui) {
    bool r = false, l = false, x = false;
    // The answers go in as delete, recover, later, again unlike the order of the fields.
    dl::interrupted_recording(ui, name, step, x, r, l);
    recover |= r;
    later |= l;
    remove |= x;
  }
};

TEST(ShowDialogs, InterruptedRecordingAsksThenTheDeleteStepGoesBack) {
  Harness h({800, 600});
  ASSERT_TRUE(h.ok());
  Interrupted i;
  Shown d{std::ref(i)};
  h.frames(3, std::ref(d));
  const gui::WidgetRecord* q =
      h.record().find("L'enregistrement du 2026-12-16_09-00-00 a été interrompu. Le récupérer ?");
  const gui::WidgetRecord* recover = page::button(h, "Récupérer");
  const gui::WidgetRecord* del = page::button(h, "Supprimer…");
  ASSERT_TRUE(q && recover && page::button(h, "Plus tard") && del);
  EXPECT_COLOUR_NEAR(button_fill(h, *recover), el::kAccent);
  EXPECT_NEAR(recover->rect.x0, q->rect.x0, 0.5f);
  EXPECT_GE(window_width(h, q->rect), 340.0f + 32.0f);
  h.click(del->rect);
  // The click left the pointer where the delete button was; moving it away keeps a button of the
  // second step from being brightened when its fill is read.
  h.move(1, 1);
  h.frames(3, std::ref(d));  // the window takes its new height
  ASSERT_TRUE(i.step);
  const char* warning = "Supprimer définitivement cet enregistrement ? Ses fichiers seront effacés.";
  // The shape carries the text's size and colour; the widget record looked up further down gives
  // the laid-out rectangle for the spacing.
  const gui::ShapeRecord* w = page::text_shape(h, warning);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->size, 13.0f);
  EXPECT_EQ(w->colour, el::kText);
  const gui::WidgetRecord* sure = page::button(h, "Supprimer");
  const gui::WidgetRecord* back = page::button(h, "Annuler");
  ASSERT_TRUE(sure && back);
  EXPECT_COLOUR_NEAR(button_fill(h, *sure), el::kRed);
  // 4 points between the warning and its row's buttons.
  const gui::WidgetRecord* warning_label = h.record().find(warning);
  ASSERT_TRUE(warning_label);
  // The 4 points sit between two item spacings. With a spacing of 3 the gap would be 4 + 6 = 10,
  // and 7.5 to 12.5 would pass.
  EXPECT_NEAR(sure->rect.y0 - warning_label->rect.y1, 4.0f + h.ui().style().item_spacing.y * 2.0f, 2.5f);
  h.click(back->rect);
  h.frame(std::ref(d));
  EXPECT_FALSE(i.step);
  EXPECT_FALSE(i.remove || i.later || i.recover);
  h.key(SDLK_ESCAPE);
  h.frame(std::ref(d));
  // In the first step Escape means "later", never deletion; in the second step the user would only
  // go back.
  EXPECT_TRUE(i.later);
}

TEST(ShowDialogs, ANameWithControlCharactersIsShown) {
  Harness h({800, 600});
  ASSERT_TRUE(h.ok());
  Interrupted i;
  // Nine bytes: three letters, 0x01, a four-byte terminal escape sequence starting with 0x1b, and
  // 0xff, which is not valid UTF-8.
  i.name = std::string("enr\x01\x1b[2J\xff", 9);
  Shown d{std::ref(i)};
  h.frames(3, std::ref(d));
  EXPECT_EQ(h.bad_vertices(), 0u);
  EXPECT_TRUE(page::button(h, "Récupérer"));
}

struct Capture {
  // Three states: unset while the windows are being listed, set but empty when none was found, and
  // otherwise the names to show as rows.
  std::optional<std::vector<std::string>> names;
  std::optional<std::string> picked;
  bool refresh = false, cancel = false;
  void operator()(gui::Ui& ui) {
    bool r = false, c = false;
    dl::window_capture(ui, names, picked, r, c);
    refresh |= r;
    cancel |= c;
  }
};

TEST(ShowDialogs, WindowCaptureStatesAndRows) {
  Harness h({800, 700});
  ASSERT_TRUE(h.ok());
  {
    Capture c;  // listing
    Shown d{std::ref(c)};
    h.frames(3, std::ref(d));
    const gui::ShapeRecord* s = page::text_shape(h, "Recherche des fenêtres ouvertes…");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->colour, el::kHint);
    const gui::WidgetRecord* cancel = page::button(h, "Annuler");
    ASSERT_TRUE(cancel);
    h.click(cancel->rect);  // a listing that never ends can still be left
    h.frame(std::ref(d));
    EXPECT_TRUE(c.cancel);
  }
  {
    Capture c;
    // Makes an empty list, which is not the same as leaving names unset: the dialog now says that
    // nothing was found.
    c.names.emplace();
    Shown d{std::ref(c)};
    h.frames(3, std::ref(d));
    EXPECT_TRUE(page::text_shape(h, "Aucune fenêtre trouvée."));
    const gui::WidgetRecord* again = page::button(h, "Actualiser");
    ASSERT_TRUE(again);
    h.click(again->rect);
    h.frame(std::ref(d));
    EXPECT_TRUE(c.refresh);
  }
  {
    Capture c;
    c.names.emplace();
    // At 28 points a row, 40 rows need 1,120, far beyond the 320 of the list, so it has to scroll.
    for (int i = 0; i < 40; ++i) c.names->push_back("Fenêtre " + std::to_string(i));
    c.names->push_back("Fenêtre 3");  // two windows may share a name
    Shown d{std::ref(c)};
    h.frames(3, std::ref(d));
    const gui::WidgetRecord* hint = h.record().find("La fenêtre doit rester ouverte (pas réduite) pendant la capture.");
    ASSERT_TRUE(hint);
    EXPECT_GE(window_width(h, hint->rect), 380.0f + 32.0f);
    std::vector<const gui::WidgetRecord*> rows;
    // rfind with position 0 tests the start of the label only, so the hint, which has the word
    // further in, is not taken for a row.
    for (const auto& w : h.record().widgets())
      if (w.label.rfind("Fenêtre ", 0) == 0) rows.push_back(&w);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0]->label, "Fenêtre 0");
    EXPECT_NEAR(rows[0]->rect.height(), 28.0f, 0.01f);
    // The scroll area: at most 320 high, the rows under the hint.
    const gui::WidgetRecord* refresh = page::button(h, "Actualiser");
    ASSERT_TRUE(refresh);
    EXPECT_LE(refresh->rect.y0 - hint->rect.y1, 320.0f + 6.0f + 4.0f * h.ui().style().item_spacing.y + 2.0f);
    // With this many rows the list must also use its full 320, not merely stay below it.
    EXPECT_GE(refresh->rect.y0 - hint->rect.y1, 320.0f);
    // A copy of the rectangle, since rows points into the record of the frame just drawn.
    const gui::Rect second = rows[1]->rect;
    h.click(second);
    h.frame(std::ref(d));
    EXPECT_EQ(c.picked, "Fenêtre 1");
  }
  {
    // 1,000 names of 2,000 characters.
    Capture c;
    c.names.emplace(1000, std::string(2000, 'x'));
    Shown d{std::ref(c)};
    h.frames(3, std::ref(d));
    EXPECT_EQ(h.bad_vertices(), 0u);
    EXPECT_TRUE(page::button(h, "Actualiser"));
  }
}

TEST(ShowDialogs, CrashNoticeLayoutAndEscape) {
  Harness h({800, 600});
  ASSERT_TRUE(h.ok());
  for (const std::string& summary : {std::string("index hors limites"), std::string()}) {
    bool send = false, decline = false, escaped = false;
    // Escape comes back as the return value, apart from send and decline, so the caller can tell
    // closing the notice from refusing to send.
    Shown d{[&](gui::Ui& ui) { escaped |= dl::crash_report(ui, summary, send, decline); }};
    h.frames(3, std::ref(d));
    const gui::WidgetRecord* first = nullptr;
    for (const auto& w : h.record().widgets())
      if (w.label.rfind("Lors de la dernière utilisation", 0) == 0) first = &w;
    // An empty summary must still produce its label, or the assertion below fails. The kind is
    // checked too, so that another sort of widget with the same label does not match.
    const gui::WidgetRecord* line = nullptr;
    for (const auto& w : h.record().widgets())
      if (w.kind == "label" && w.label == summary) line = &w;
    const gui::WidgetRecord* sendb = page::button(h, "Envoyer le rapport");
    ASSERT_TRUE(first && line && sendb);
    EXPECT_GE(window_width(h, first->rect), 400.0f + 32.0f);
    EXPECT_NEAR(sendb->rect.x0, first->rect.x0, 0.5f);
    EXPECT_GT(line->rect.y0, first->rect.y1);
    if (!summary.empty()) {
      const gui::ShapeRecord* s = page::text_shape(h, summary);
      ASSERT_TRUE(s);
      EXPECT_EQ(s->size, 11.0f);
      EXPECT_EQ(s->colour, el::kHint);
    }
    h.key(SDLK_ESCAPE);
    h.frame(std::ref(d));
    EXPECT_TRUE(escaped);
    EXPECT_FALSE(d.escape_left);
    EXPECT_FALSE(send || decline);
  }
}

}  // namespace
