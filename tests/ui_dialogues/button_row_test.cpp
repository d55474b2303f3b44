// The dialog frame and the button rows through the toolkit's harness.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/dialogues/button_row.h"
#include "ui/elements/look.h"
#include "page.h"

namespace {

namespace dl = ui::dialogues;
using gui::testing::Harness;

// bits() gives four characters in the order first, second, third, step. Since step starts true, a
// dialog that nobody answered reads "0001", and a click that only clears step reads "0000".
struct Answers {
  bool first = false, second = false, third = false, step = true;
  std::string bits() const {
    return std::string() + (first ? '1' : '0') + (second ? '1' : '0') + (third ? '1' : '0') + (step ? '1' : '0');
  }
};

// One dialog with the row; each frame's flags made fresh, and every frame
// in which an answer came counted.
struct Dialog {
  dl::Row row;
  dl::Inputs in;
  Answers seen;
  int answer_frames = 0;
  // Handed to the row by address on each draw and kept between frames, unlike the three answer
  // flags, because the row may clear it to go back one step.
  bool step = true;
  // Rewritten after every draw, so it tells about the last frame only: true when an Escape press
  // was still in the input once the dialog had drawn.
  bool escape_left = false;
  bool enter_left = false;

  // Draws one frame and then gathers what it answered. The tests pass the object through std::ref
  // so that the counters and step they read afterwards are those of the very object that was
  // drawn.
  void operator()(gui::Ui& ui) {
    ui.style().interact_size.y = 22.0f;
    // Local on purpose: an answer the row gave again in a later frame would raise answer_frames a
    // second time instead of hiding behind a flag that was already set.
    bool f = false, s = false, t = false;
    dl::dialog_frame(ui, "Essai", dl::Raise::Question, [&] {
      gui::label(ui, "Une question ?", {});
      ui.allocate({420, 0});  // the dialog fixes its width
      dl::button_row(ui, row, {&f, &s, &t, &step}, in);
    });
    // step is left out of the count, so a button or key that merely returns to the first step adds
    // no answer frame.
    if (f || s || t) ++answer_frames;
    // The answers accumulate over all frames drawn, so a test may draw further frames after the
    // click and still find the answer here.
    seen.first |= f;
    seen.second |= s;
    seen.third |= t;
    seen.step = step;
    // Read after dialog_frame has returned, which is what makes it show whether the dialog took
    // the press.
    escape_left = ui.input().key_pressed(SDLK_ESCAPE);
    enter_left = ui.input().key_pressed(SDLK_RETURN);
  }
};

// The bits expected after each button and after a plain Escape, each from a fresh dialog. They
// must be given in the order of Answers::bits().
struct Case {
  dl::Row row;
  const char* click1;
  const char* click2;
  const char* click3;  // "" without a third button
  const char* escape;
};

// Escape mostly gives what the second button gives. About differs: its second button raises both
// flags ("1101") while Escape raises the first alone ("1001"). CrashNotice answers nothing to
// Escape ("0001"), and the two second steps, QuitRecordingDiscard and InterruptedDelete, clear
// step without cancelling ("0000").
const Case kCases[] = {
    {dl::Row::DeleteItem, "1001", "0101", "", "0101"},
    {dl::Row::RestoreBreaks, "1001", "0101", "", "0101"},
    {dl::Row::ChangePlaylist, "1001", "0101", "", "0101"},
    {dl::Row::Reactivity, "1001", "0101", "", "0101"},
    {dl::Row::CrashNotice, "1001", "0101", "", "0001"},
    {dl::Row::About, "1001", "1101", "", "1001"},
    {dl::Row::QuitRecording, "1001", "0101", "0011", "0101"},
    {dl::Row::QuitRecordingDiscard, "1001", "0000", "", "0000"},
    {dl::Row::ShowRunning, "1001", "0101", "", "0101"},
    {dl::Row::NamePrompt, "1001", "0101", "", "0101"},
    {dl::Row::WindowCapture, "1001", "0101", "", "0101"},
    {dl::Row::RemoveLiveStyles, "1001", "0101", "", "0101"},
    {dl::Row::Interrupted, "1001", "0101", "0011", "0101"},
    {dl::Row::InterruptedDelete, "1001", "0000", "", "0000"},
    {dl::Row::Gather, "1001", "0101", "", "0101"},
    {dl::Row::MissingFiles, "1001", "0101", "", "0101"},
};

using page::button;
using page::expect_ink;
using page::kDialogFill;
using page::text_shape;

// Two rows need input before their first button can be tested: ShowRunning takes that button's
// label from confirm_label, and NamePrompt keeps it disabled while the name is empty.
dl::Inputs inputs_for(dl::Row r) {
  dl::Inputs in;
  if (r == dl::Row::ShowRunning) in.confirm_label = "Supprimer";
  if (r == dl::Row::NamePrompt) in.trimmed_name = "Concert";
  return in;
}

// Each click and each key gets its own Dialog, since seen and step carry over from frame to frame
// and an earlier answer would mix into the next result.
TEST(ButtonRow, EveryMemberAnswersItsClicksAndEscapeInThatFrameOnly) {
  Harness h({640, 400});
  ASSERT_TRUE(h.ok());
  for (const Case& c : kCases) {
    const dl::Member& m = dl::member(c.row);
    // The label of this row's first button comes from the inputs, so it has to match the text set
    // in inputs_for() and not the one in the member table.
    const std::string first = c.row == dl::Row::ShowRunning ? "Supprimer" : m.first;
    // A null third label becomes an empty string here, because std::string must not be built from
    // a null pointer; the loop then skips that entry.
    const std::vector<std::pair<std::string, const char*>> clicks = {
        {first, c.click1}, {m.second, c.click2}, {m.third ? m.third : "", c.click3}};
    for (const auto& [label, want] : clicks) {
      if (label.empty()) continue;
      Dialog d{c.row, inputs_for(c.row)};
      // Frames have to be drawn before the button is looked up: its rectangle is read from the
      // record of what was drawn.
      h.frames(3, std::ref(d));
      const gui::WidgetRecord* b = button(h, label);
      ASSERT_TRUE(b) << static_cast<int>(c.row) << " " << label;
      h.click(b->rect);
      // Further frames after the click let an answer that lasted too long show up in
      // answer_frames.
      h.frames(2, std::ref(d));
      EXPECT_EQ(d.seen.bits(), want) << static_cast<int>(c.row) << " " << label;
      // At most one, not exactly one: for QuitRecordingDiscard the second button only clears step,
      // so the bits are "0000" and the count stays at 0.
      EXPECT_LE(d.answer_frames, 1) << static_cast<int>(c.row) << " " << label;
    }
    // Escape (Shift and Alt do not matter in a dialog), then Ctrl+Escape
    // (never an answer), then Enter with or without Shift (read, never taken).
    for (std::uint16_t mods : {KMOD_NONE, KMOD_LSHIFT, KMOD_LALT}) {
      Dialog d{c.row, inputs_for(c.row)};
      h.frames(2, std::ref(d));
      h.key(SDLK_ESCAPE, mods);
      h.frame(std::ref(d));
      EXPECT_EQ(d.seen.bits(), c.escape) << static_cast<int>(c.row) << " Escape " << mods;
      // Every row but CrashNotice takes the press out of the input, so that nothing drawn later
      // reacts to the same Escape.
      EXPECT_EQ(d.escape_left, c.row == dl::Row::CrashNotice) << static_cast<int>(c.row) << " " << mods;
    }
    {
      Dialog d{c.row, inputs_for(c.row)};
      h.frames(2, std::ref(d));
      h.key(SDLK_ESCAPE, KMOD_LCTRL);
      h.frame(std::ref(d));
      // "0001" is the untouched state: no flag raised and step still true.
      EXPECT_EQ(d.seen.bits(), "0001") << static_cast<int>(c.row) << " Ctrl+Escape";
    }
    for (std::uint16_t mods : {KMOD_NONE, KMOD_LSHIFT}) {
      Dialog d{c.row, inputs_for(c.row)};
      h.frames(2, std::ref(d));
      h.key(SDLK_RETURN, mods);
      h.frame(std::ref(d));
      // NamePrompt is the one row that Enter confirms, here with the name "Concert" from
      // inputs_for(). All the others stay at "0001".
      EXPECT_EQ(d.seen.bits(), c.row == dl::Row::NamePrompt ? "1001" : "0001") << static_cast<int>(c.row) << " Enter";
      // Even when Enter confirmed the prompt, the press stays in the input for whatever is drawn
      // afterwards.
      EXPECT_TRUE(d.enter_left) << static_cast<int>(c.row) << " Enter " << mods;
    }
  }
}

TEST(ButtonRow, TheNamePromptConfirmsOnlyWithANameAndNoError) {
  Harness h({640, 400});
  ASSERT_TRUE(h.ok());
  // The two conditions are tried one at a time: no name without an error, then a valid name with
  // an error. Either alone must keep the button disabled.
  for (auto [name, error] : {std::pair{"", false}, std::pair{"Concert", true}}) {
    Dialog d{dl::Row::NamePrompt, {}};
    d.in.trimmed_name = name;
    d.in.error_shown = error;
    h.frames(3, std::ref(d));
    const gui::WidgetRecord* v = button(h, "Valider");
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->enabled);
    // The click and Enter both go to the same dialog before the check. As seen accumulates, either
    // of them getting through would turn the result into "1001".
    h.click(v->rect);
    h.key(SDLK_RETURN);
    h.frame(std::ref(d));
    EXPECT_EQ(d.seen.bits(), "0001") << name;
  }
}

// Pointer and key are driven step by step instead of through click(), so that the release which
// completes the click and the Escape press fall in the same frame.
TEST(ButtonRow, CancelClickedWithEscapeInOneFrameGivesOneCancelAndLeavesTheKey) {
  Harness h({640, 400});
  ASSERT_TRUE(h.ok());
  Dialog d{dl::Row::DeleteItem, {}};
  h.frames(3, std::ref(d));
  const gui::WidgetRecord* b = button(h, "Annuler");
  ASSERT_TRUE(b);
  h.move(b->rect.cx(), b->rect.cy());
  h.frame(std::ref(d));
  // The press gets a frame of its own; the button answers on the release, in the frame drawn
  // below.
  h.press();
  h.frame(std::ref(d));
  h.release();
  h.key(SDLK_ESCAPE);
  h.frame(std::ref(d));
  EXPECT_EQ(d.seen.bits(), "0101");
  EXPECT_EQ(d.answer_frames, 1);
  // The click had already given the cancel, so the row did not take Escape as well and the press
  // is still there.
  EXPECT_TRUE(d.escape_left);
}

TEST(ButtonRow, TwoDialogsOneEscapeOnlyTheFirstAsksAnswers) {
  Harness h({640, 400});
  ASSERT_TRUE(h.ok());
  // Both flags live outside the body, so a cancel given in any of the frames remains visible to
  // the checks.
  bool a_cancel = false, b_cancel = false;
  auto body = [&](gui::Ui& ui) {
    bool f = false;
    dl::dialog_frame(ui, "Premier", dl::Raise::Question, [&] { dl::button_row(ui, dl::Row::DeleteItem, {&f, &a_cancel}); });
    dl::dialog_frame(ui, "Second", dl::Raise::Information, [&] { dl::button_row(ui, dl::Row::Gather, {&f, &b_cancel}); });
  };
  // Both dialogs are drawn in every frame, the first one ahead of the second. Its row takes the
  // key, and the second finds no press left when its turn comes.
  h.frames(2, body);
  h.key(SDLK_ESCAPE);
  h.frame(body);
  EXPECT_TRUE(a_cancel);
  EXPECT_FALSE(b_cancel);
}

// Each pair is a first step and the second step that its third button leads to. The test starts on
// the second step and presses Escape twice, in two consecutive frames.
TEST(ButtonRow, SecondStepsGoBackThenTheFirstStepCancels) {
  Harness h({640, 400});
  ASSERT_TRUE(h.ok());
  for (auto [first_row, second_row] : {std::pair{dl::Row::QuitRecording, dl::Row::QuitRecordingDiscard},
                                       std::pair{dl::Row::Interrupted, dl::Row::InterruptedDelete}}) {
    // True means that the second step is shown. The first Escape reaches second_row, which clears
    // step; the next frame therefore draws first_row, and there the second Escape cancels.
    bool step = true, cancelled = false;
    auto body = [&](gui::Ui& ui) {
      bool f = false, s = false, t = false;
      dl::dialog_frame(ui, "Enregistrement", dl::Raise::Question,
                       [&] { dl::button_row(ui, step ? second_row : first_row, {&f, &s, &t, &step}); });
      // The row only reports its third button; moving on to the second step is left to the caller.
      if (t) step = true;
      cancelled |= s;
    };
    h.frames(2, body);
    h.key(SDLK_ESCAPE);
    h.frame(body);
    EXPECT_FALSE(step);       // back to the first step
    EXPECT_FALSE(cancelled);
    h.key(SDLK_ESCAPE);
    h.frame(body);
    EXPECT_TRUE(cancelled);   // "Annuler" or "Plus tard"
  }
}

// Three Escapes in three consecutive frames. The first closes the dialog, the second comes while
// the previous frame still had one, and the third is the first to count as going back: backs goes
// 0, 0, 1.
TEST(ButtonRow, EscapeAfterADialogIsNotGoingBack) {
  Harness h({640, 400});
  ASSERT_TRUE(h.ok());
  bool open = true, cancel = false;
  int backs = 0;
  auto body = [&](gui::Ui& ui) {
    // Called at the start of the frame, before any dialog is drawn, while escape_back() is asked
    // at the very end. The rule about the previous frame relies on marks that outlive one frame.
    ui::elements::carry_frame_marks(ui);
    bool f = false;
    if (open) dl::dialog_frame(ui, "Q", dl::Raise::Question, [&] { dl::button_row(ui, dl::Row::DeleteItem, {&f, &cancel}); });
    // Closing takes effect from the next frame: the dialog has already been drawn in this one when
    // cancel is read.
    if (cancel) open = false;
    backs += ui::elements::escape_back(ui);
  };
  h.frames(2, body);
  h.key(SDLK_ESCAPE);
  h.frame(body);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(backs, 0);
  h.key(SDLK_ESCAPE);  // the dialog was shown in the previous frame
  h.frame(body);
  EXPECT_EQ(backs, 0);
  h.key(SDLK_ESCAPE);
  h.frame(body);
  EXPECT_EQ(backs, 1);
}

// Green and blue rise by about 12 % under the pointer while red is already at its limit: 154
// becomes 172, 31 becomes 35 and 255 stays 255.
TEST(ButtonRow, ColouredButtonsBrightenUnderThePointer) {
  Harness h({640, 400});
  ASSERT_TRUE(h.ok());
  for (auto [row, label, rest, hover] :
       {std::tuple{dl::Row::DeleteItem, "Supprimer", gui::Colour(255, 61, 46), gui::Colour(255, 68, 52)},
        std::tuple{dl::Row::QuitRecording, "L'arrêter et le garder", gui::Colour(255, 154, 31), gui::Colour(255, 172, 35)}}) {
    Dialog d{row, {}};
    // Parks the pointer in the window's corner first, because the resting colour can only be read
    // while the button is not hovered.
    h.move(5, 5);
    h.frames(3, std::ref(d));
    const gui::WidgetRecord* b = button(h, label);
    ASSERT_TRUE(b);
    // Reads the current picture at each call, so the same lambda serves before and after the
    // hover. The point lies 3 inside the left edge at mid-height, on the fill and clear of the
    // centred text.
    const auto px = [&] { return h.picture().pixel(static_cast<std::uint32_t>(b->rect.x0 + 3), static_cast<std::uint32_t>(b->rect.cy())); };
    EXPECT_NEAR(px()[0], rest.r, 1);
    EXPECT_NEAR(px()[1], rest.g, 1);
    EXPECT_NEAR(px()[2], rest.b, 1);
    h.move(b->rect.cx(), b->rect.cy());
    h.frames(2, std::ref(d));
    EXPECT_NEAR(px()[0], hover.r, 1);
    EXPECT_NEAR(px()[1], hover.g, 1);
    EXPECT_NEAR(px()[2], hover.b, 1);
  }
}

TEST(ShortcutsTable, SeventeenRowsWithKeysInMonoAccentAndTranslatedCells) {
  // The row count, the two "Échap" keys and the four translated keys are tied to the table's
  // content, so a change to the shortcuts means changing these numbers and the matching ones in
  // the drawn check below.
  ASSERT_EQ(dl::shortcut_rows().size(), 17u);
  int escapes = 0, translated = 0;
  for (const auto& r : dl::shortcut_rows()) {
    escapes += std::string_view(r.key) == "Échap";
    translated += r.key_translated;
  }
  EXPECT_EQ(escapes, 2);
  EXPECT_EQ(translated, 4);
  Harness h({700, 500});
  ASSERT_TRUE(h.ok());
  auto body = [&](gui::Ui& ui) { dl::dialog_frame(ui, "Raccourcis clavier", dl::Raise::Information, [&] { dl::shortcuts_table(ui); }); };
  // The language is a global shared by all tests in the process. It goes back to French right
  // after the shapes are read and before the next ASSERT, which would leave the function early and
  // keep English on.
  i18n::LANGUE = i18n::EN;
  h.frames(3, body);
  int esc_cells = 0;
  std::vector<gui::Rect> keys, descriptions;
  for (const auto& s : h.record().shapes()) {
    if (s.kind != gui::ShapeRecord::Kind::Text) continue;
    // The columns are told apart by look alone: 12 points in the accent colour for keys, 12.5 in
    // the text colour for descriptions. Another text with either look in this dialog would upset
    // the counts.
    if (s.colour == ui::elements::kAccent && s.size == 12.0f) keys.push_back(s.rect);
    if (s.colour == ui::elements::kText && s.size == 12.5f) descriptions.push_back(s.rect);
    if (s.text == "Esc") ++esc_cells;
  }
  i18n::LANGUE = i18n::FR;
  ASSERT_EQ(keys.size(), 17u);
  ASSERT_EQ(descriptions.size(), 17u);
  EXPECT_EQ(esc_cells, 2);
  // Two columns 18 apart (after the widest key), rows 6 apart.
  float widest = 0.0f;
  for (const gui::Rect& k : keys) widest = std::fmax(widest, k.width());
  for (std::size_t i = 0; i < 17; ++i) {
    EXPECT_FLOAT_EQ(keys[i].x0, keys[0].x0) << i;
    // The second column starts at the same place for every row, set by the widest key. With a
    // widest key of 90, each description starts 108 to the right of its key.
    EXPECT_NEAR(descriptions[i].x0 - keys[i].x0, widest + 18.0f, 0.01f) << i;
    if (i == 0) continue;
    // The two cells of a row differ in text size and so may differ in height. The gap runs from
    // the lowest bottom of the previous row to the highest top of this one.
    const float top = std::fmin(keys[i].y0, descriptions[i].y0);
    const float bottom_before = std::fmax(keys[i - 1].y1, descriptions[i - 1].y1);
    EXPECT_NEAR(top - bottom_before, 6.0f, 0.01f) << i;
  }
}




TEST(DialogPage, ButtonsTitlesAndStepsPaintThePalette) {
  Harness h({640, 400});
  ASSERT_TRUE(h.ok());
  auto body = [&](gui::Ui& ui) {
    ui.style().interact_size.y = 22.0f;
    bool f = false, s = false;
    dl::dialog_frame(ui, "Page", dl::Raise::Question, [&] {
      ui.allocate({360, 0});
      ui::elements::section_title(ui, "Bon à savoir");
      dl::numbered_step(ui, 1, "Ouvrez le programme qui reçoit l'image.");
      dl::button_row(ui, dl::Row::DeleteItem, {&f, &s});
    });
  };
  // Keeps the pointer off the buttons: a hovered "Supprimer" would be painted in its brighter
  // colour and would not match kRed.
  h.move(2, 2);
  h.frames(3, body);
  const gui::WidgetRecord* del = button(h, "Supprimer");
  ASSERT_TRUE(del);
  const std::uint8_t* fill = h.picture().pixel(static_cast<std::uint32_t>(del->rect.x0 + 3),
                                               static_cast<std::uint32_t>(del->rect.cy()));
  EXPECT_COLOUR_NEAR((gui::Colour(fill[0], fill[1], fill[2])), ui::elements::kRed);
  const gui::ShapeRecord* label = text_shape(h, "Supprimer");
  ASSERT_TRUE(label);
  expect_ink(h, label->rect, ui::elements::kRed, gui::Colour(255, 255, 255));
  // section_title() was given "Bon à savoir", but the text is painted in capitals, so the capitals
  // are what must be searched for.
  const gui::ShapeRecord* title = text_shape(h, "BON À SAVOIR");
  ASSERT_TRUE(title);
  expect_ink(h, title->rect, kDialogFill, ui::elements::kHint);
  // The number of a step is a text shape apart from the sentence, which is why it can be found
  // alone and have its own colour.
  const gui::ShapeRecord* number = text_shape(h, "1.");
  ASSERT_TRUE(number);
  EXPECT_EQ(number->size, 12.5f);
  expect_ink(h, number->rect, kDialogFill, ui::elements::kAccent);
}

// An open dialog does not block the rest of the window: the panel's button lies on the background
// layer and still gets a click that falls outside the dialog.
TEST(DialogPage, AClickBesideAnOpenDialogReachesThePanelUnderIt) {
  Harness h({640, 400});
  ASSERT_TRUE(h.ok());
  int panel_clicks = 0;
  // Declared outside the body, so an answer from the dialog in any frame, including those drawn by
  // the click, would still be seen at the end.
  bool f = false, s = false;
  auto body = [&](gui::Ui& ui) {
    gui::area(ui, gui::Id::of("panneau"), {10, 10}, gui::Layer::Background,
              [&] { panel_clicks += gui::button(ui, "Sous le dialogue").clicked; });
    dl::dialog_frame(ui, "Question", dl::Raise::Question, [&] { dl::button_row(ui, dl::Row::DeleteItem, {&f, &s}); });
  };
  h.frames(2, body);
  const gui::WidgetRecord* under = button(h, "Sous le dialogue");
  ASSERT_TRUE(under);
  h.click(under->rect);
  h.frame(body);
  EXPECT_EQ(panel_clicks, 1);
  EXPECT_FALSE(f || s);
}

TEST(DialogPage, TheCrashNoticeRowLeavesEscapeToTheNoticesOwnRule) {
  Harness h({640, 400});
  ASSERT_TRUE(h.ok());
  // left starts true so that the final check can only pass if the body ran and found the press
  // gone.
  bool send = false, skip = false, notice_escape = false, left = true;
  auto body = [&](gui::Ui& ui) {
    dl::dialog_frame(ui, "Rapport", dl::Raise::Information, [&] {
      dl::button_row(ui, dl::Row::CrashNotice, {&send, &skip});
      // The order matters: the row comes first and leaves the key alone, then dialog_escape()
      // takes it. With another row above, the key would already be gone here.
      notice_escape |= ui::elements::dialog_escape(ui);  // the notice's own rule, after its row
    });
    left = ui.input().key_pressed(SDLK_ESCAPE);
  };
  h.frames(2, body);
  h.key(SDLK_ESCAPE);
  h.frame(body);
  EXPECT_FALSE(send || skip);
  EXPECT_TRUE(notice_escape);
  EXPECT_FALSE(left);  // taken: no later handler sees it
}

// Puts every row, a step and the shortcuts table in a child one point wide (x from 50 to 51),
// where widths computed from the remaining room could drop to zero or below.
TEST(DialogPage, RowsGivenNoRoomDrawWithoutNaNVertices) {
  Harness h({640, 400});
  ASSERT_TRUE(h.ok());
  auto body = [&](gui::Ui& ui) {
    // A zero-wide child is not drawn at all; one point leaves the rows no room.
    gui::area(ui, gui::Id::of("page"), {50, 10}, gui::Layer::Middle, [&] {
      ui.child(gui::Id::of("vide"), {50, 50, 51, 390}, [&] {
        ui.allocate({ui.available().x, 0});
        for (std::size_t r = 0; r < dl::kRows; ++r) {
          // All four flags get a valid address because the loop runs through every row, including
          // those with a third button or a step.
          bool a = false, b = false, c = false, d = false;
          dl::button_row(ui, static_cast<dl::Row>(r), {&a, &b, &c, &d}, {"\xFF\xFE", "nom", false, true});
        }
        // Ten thousand letters without a space offer no place between words to break the line.
        dl::numbered_step(ui, 3, std::string(10000, 'x'));
        dl::shortcuts_table(ui);
      });
    });
  };
  h.frames(2, body);
  EXPECT_EQ(h.bad_vertices(), 0u);
  // Without this, a frame that drew nothing at all would pass the check for bad vertices.
  EXPECT_GT(h.vertices(), 0u);
  int cancels = 0;
  for (const auto& w : h.record().widgets()) {
    if (w.kind != "button") continue;
    cancels += w.label == "Annuler";
    EXPECT_TRUE(std::isfinite(w.rect.x0) && std::isfinite(w.rect.x1) && std::isfinite(w.rect.y1)) << w.label;
  }
  // Proves that the rows were really laid out and not skipped for lack of room. Giving a row an
  // "Annuler" button, or taking one away, changes this number.
  EXPECT_EQ(cancels, 11) << "rows laid out";
}

}  // namespace
