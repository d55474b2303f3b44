// A text layer's controls through the harness: the font list of the text
// service's sources, the missing-font line, the inserted live fields, the
// rows that show, the toggles and alignment, the sliders' ranges and the
// values that are not finite, the "+" font picked and copied into the
// project, the learn-mode paths and inputs that must not break the column.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "effects/table.h"
#include "gfx/image.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "learn_page.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "texte/scripted_worker.h"
#include "texte/test_font.h"
#include "texte/worker.h"
#include "ui/apprentissage/widgets.h"
#include "ui/dialogues/file_dialog.h"
#include "ui/elements/look.h"
#include "ui/habillage/controls.h"
#include "ui/habillage/text_controls.h"

namespace {

namespace fs = std::filesystem;
namespace el = ui::elements;
namespace hb = ui::habillage;
using gui::ShapeRecord;
using gui::testing::Harness;
using habillage_testing::cells;
using habillage_testing::Page;
using habillage_testing::shapes;

using habillage_testing::kNaN;
// Both the path handed to the controls and the start of the paths expected in learn mode, where a
// suffix such as "/texte/gras" follows it.
const std::string kPrefix = "hab/h1/c2";

// The section of one text layer, drawn in a tall column.
struct Section {
  project::sorte::Texte layer;
  // Has to be set before the first frame, because the body dereferences it. The text service must
  // outlive the section's drawing.
  const texte::Texts* texts = nullptr;
  // A folder that is not there suits the tests that do not add a font; those that do replace it
  // with a temporary project.
  fs::path folder = "/nonexistent-project";
  // The layer's position, which decides the text service slot its rendered picture comes from: 100
  // plus this index.
  std::size_t index = 0;
  // The controls receive this by reference, so it stays set across frames until a test clears it.
  // Tests clear it before an action to prove that this action made the change.
  bool changed = false;
  Page page;

  Section() {
    layer.texte = "Bonjour ";
    layer.effet = effects::new_effect("image");
  }
  // The callback refers to this object and reads its fields at draw time, so a test may edit the
  // style between frames but must keep the section where it is.
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      page(ui, [&] {
        hb::text_controls(ui, layer, folder, kPrefix, *texts, index, effects::find_effect("image"), changed);
      });
    };
  }
};

// A text service whose lists the test sets (published at once unless told).
struct Fonts {
  texte_testing::Scripted s;
  // Passing no lists leaves the service in the state before publication, which differs from
  // publishing empty lists: the controls cannot yet tell whether a family is missing.
  explicit Fonts(std::optional<texte::FontLists> lists = texte::FontLists{{"Lato"}, {"DejaVu Sans", "Lato"}},
                 std::vector<std::string> added = {}) {
    if (lists) s.publish(*lists);
    for (auto& a : added) s.add_family(a);
  }
};

// Gathers widget labels and drawn texts together, since a row's caption may be recorded either
// way. A text can appear twice, so this answers whether something is shown, not how often.
std::vector<std::string> labels(const Harness& h) {
  std::vector<std::string> out;
  for (const auto& w : h.record().widgets()) out.push_back(w.label);
  for (const auto& s : h.record().shapes())
    if (s.kind == ShapeRecord::Kind::Text) out.push_back(s.text);
  return out;
}
bool labelled(const Harness& h, const std::string& text) {
  for (const std::string& l : labels(h))
    if (l == text) return true;
  return false;
}
const gui::WidgetRecord* widget(const Harness& h, std::string_view kind, const std::string& label) {
  for (const auto& w : h.record().widgets())
    if (w.kind == kind && w.label == label) return &w;
  return nullptr;
}

// The rows of the open font list (list rows in drawing order).
std::vector<std::string> font_rows(const Harness& h) {
  std::vector<std::string> out;
  // Set once the font list's closed face has been passed, so list rows recorded before it are left
  // out. It does not say that the list is open; for a closed list the result is simply empty.
  bool open = false;
  for (const auto& w : h.record().widgets()) {
    if (w.kind == "combo") open = true;
    else if (open && w.kind == "list_row")
      out.push_back(w.label);
  }
  return out;
}

// The learnable slider under a label: the first slider drawn after it.
const gui::WidgetRecord* slider_after(const Harness& h, const std::string& label) {
  // First tries the label as a widget and takes the next slider in drawing order. If the label is
  // a plain text shape it has no place in that order, so the second search compares positions and
  // takes the first slider whose top is below the label's.
  bool seen = false;
  for (const auto& w : h.record().widgets()) {
    if (w.label == label) seen = true;
    else if (seen && w.kind == "slider") return &w;
  }
  for (const auto& s : h.record().shapes())
    if (s.kind == ShapeRecord::Kind::Text && s.text == label) {
      for (const auto& w : h.record().widgets())
        if (w.kind == "slider" && w.rect.y0 > s.rect.y0) return &w;
    }
  return nullptr;
}

// Widgets are searched before plain texts, so for a button the result is the whole button and not
// just its caption. That gives a proper click target, and lets the pixel counts include the
// button's fill. A text that is not drawn records a failure and gives an empty rectangle.
gui::Rect text_rect(const Harness& h, const std::string& text) {
  for (const auto& w : h.record().widgets())
    if (w.label == text) return w.rect;
  for (const auto& s : h.record().shapes())
    if (s.kind == ShapeRecord::Kind::Text && s.text == text) return s.rect;
  ADD_FAILURE() << "not drawn: " << text;
  return {};
}

// Expects a frame to have been drawn already, as the position comes from the record, and the list
// to be closed. The two frames afterwards draw the open list so that its rows can be read.
void open_font_list(Harness& h, const Harness::Body& body) {
  const gui::Rect r = [&] {
    for (const auto& w : h.record().widgets())
      if (w.kind == "combo") return w.rect;
    ADD_FAILURE() << "no font list";
    return gui::Rect{};
  }();
  h.click(r);
  h.frames(2, body);
}

// The window is 1300 high so the whole section and the open list fit. One harness serves all the
// cases, which is why each case has to leave the list closed for the next.
TEST(FontPicker, FaceWarningAndListOfEachCase) {
  Harness h({340, 1300});
  ASSERT_TRUE(h.ok());
  const std::string warning_of_nulle =
      "Police absente de cet ordinateur : Nulle. Le texte s'affiche dans la police par défaut.";
  struct Case {
    const char* what;
    std::optional<texte::FontLists> lists;
    std::vector<std::string> added;
    std::string police;
    std::string face;
    bool warning;
    std::vector<std::string> rows;  // the open list
  } cases[] = {
      {"empty police", texte::FontLists{{"Lato"}, {"DejaVu Sans", "Lato"}}, {}, "", "Par défaut", false,
       {"Par défaut", "Lato", "DejaVu Sans", "Lato"}},
      {"a family no list holds", texte::FontLists{{"Lato"}, {"DejaVu Sans", "Lato"}}, {}, "Nulle", "Nulle", true,
       {"Par défaut", "Lato", "DejaVu Sans", "Lato"}},
      {"before the lists are published", std::nullopt, {}, "Nulle", "Nulle", false, {"Par défaut"}},
      {"an added family", texte::FontLists{{}, {"DejaVu Sans"}}, {"Carre Ajout"}, "Carre Ajout", "Carre Ajout", false,
       {"Par défaut", "Carre Ajout", "DejaVu Sans"}},
  };
  // A family in two sources is listed under both, hence Lato twice. Before publication "Nulle"
  // raises no warning, because nothing yet shows that it is missing, and the list holds just the
  // default entry.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fonts fonts(c.lists, c.added);
    Section s;
    s.texts = &fonts.s.texts;
    s.layer.style.police = c.police;
    h.frames(2, s.body());
    EXPECT_NE(widget(h, "combo", c.face), nullptr) << "the list's closed face";
    EXPECT_EQ(labelled(h, warning_of_nulle), c.warning);
    open_font_list(h, s.body());
    EXPECT_EQ(font_rows(h), c.rows);
    // A heading is expected exactly when its source has families, so the second case with empty
    // provided fonts must not show an empty group.
    const bool provided = c.lists && !c.lists->provided.empty();
    EXPECT_EQ(labelled(h, "Fournies avec l'appli"), provided);
    EXPECT_EQ(labelled(h, "Ajoutées au projet"), !c.added.empty());
    EXPECT_EQ(labelled(h, "Installées sur l'ordinateur"), c.lists && !c.lists->all.empty());
    // A click in the bottom right corner, clear of the controls, closes the list before the next
    // case reuses the harness.
    h.click_at(330.0f, 1290.0f);
    h.frames(2, s.body());
    EXPECT_FALSE(s.changed) << "looking changes nothing";
  }
}

// The whole section of a text layer (band on, outline and shadow set).
TEST(FontPicker, TheMissingFontLineIsRed) {
  Harness h({340, 1300});
  ASSERT_TRUE(h.ok());
  Fonts fonts;
  Section s;
  s.texts = &fonts.s.texts;
  s.layer.style.police = "Nulle";
  s.layer.style.bandeau = true;
  s.layer.style.contour = 0.05f;
  s.layer.style.ombre = 0.04f;
  s.layer.style.contour_couleur = {20, 120, 255};
  s.layer.style.bandeau_couleur = {40, 40, 40};
  h.frames(3, s.body());
  // Keeping the picture is optional and its result is ignored, so a folder that cannot be written
  // does not fail the test.
  if (const char* keep = std::getenv("KELVARO_GARDER_CAPTURES"))
    (void)gfx::write_png(fs::path(keep) / "calque-texte.png", h.picture());
  const gui::Rect r = text_rect(
      h, "Police absente de cet ordinateur : Nulle. Le texte s'affiche dans la police par défaut.");
  // Counts pixels near the warning's colour instead of looking for exact matches, as the edges of
  // letters are blended with the background. The limits accept (255, 61, 46) and slightly darker
  // mixes while excluding light or grey text.
  int red = 0;
  for (float y = r.y0; y < r.y1; y += 1.0f)
    for (float x = r.x0; x < r.x1; x += 1.0f) {
      const std::uint8_t* px = h.picture().pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      if (px[0] > 200 && px[1] < 110 && px[2] < 100) ++red;
    }
  EXPECT_GT(red, 20) << "the warning's ink is (255, 61, 46)";
}

TEST(FontPicker, TheSectionInEnglish) {
  struct English {
    // The language is a global, so the destructor puts French back even when an assertion leaves
    // the test early. Otherwise the tests run afterwards would look for French labels in an
    // English section.
    English() { i18n::LANGUE = i18n::EN; }
    ~English() { i18n::LANGUE = i18n::FR; }
  } english;
  Harness h({340, 1300});
  ASSERT_TRUE(h.ok());
  Fonts fonts;
  Section s;
  s.texts = &fonts.s.texts;
  s.layer.style.police = "Nulle";
  s.layer.style.bandeau = true;
  h.frames(3, s.body());
  if (const char* keep = std::getenv("KELVARO_GARDER_CAPTURES"))
    (void)gfx::write_png(fs::path(keep) / "calque-texte-en.png", h.picture());
  for (const char* text : {"Text", "Insert  ▼", "Font", "Bold", "Italic", "Left", "Centre", "Right", "Line spacing",
                           "Font missing on this computer: Nulle. The text is shown in the default font.",
                           "Band colour"})
    EXPECT_TRUE(labelled(h, text)) << text;
  // An empty family is shown as the default entry, whose name is translated as well; a real family
  // name is shown as it is.
  s.layer.style.police.clear();
  h.frames(2, s.body());
  EXPECT_NE(widget(h, "combo", "Default"), nullptr);
}

TEST(FontPicker, ARowClickedSetsTheFamilyDefaultEmptiesIt) {
  Harness h({340, 1300});
  ASSERT_TRUE(h.ok());
  Fonts fonts;
  Section s;
  s.texts = &fonts.s.texts;
  h.frames(2, s.body());
  open_font_list(h, s.body());
  // The closed face still reads "Par défaut" at this point, so the family's name is found in the
  // open list and not on the face.
  h.click(text_rect(h, "DejaVu Sans"));
  h.frames(2, s.body());
  EXPECT_EQ(s.layer.style.police, "DejaVu Sans");
  EXPECT_TRUE(s.changed);
  EXPECT_NE(widget(h, "combo", "DejaVu Sans"), nullptr);
  s.changed = false;
  open_font_list(h, s.body());
  // The face now shows the chosen family, so this text leads to the list's first row. Choosing it
  // must store an empty string and not the label, which would be taken for a family name.
  h.click(text_rect(h, "Par défaut"));
  h.frames(2, s.body());
  EXPECT_EQ(s.layer.style.police, "");
  EXPECT_TRUE(s.changed);
}

TEST(TextField, InsertAppendsTheTagAtTheEnd) {
  Harness h({340, 1300});
  ASSERT_TRUE(h.ok());
  Fonts fonts;
  Section s;
  s.texts = &fonts.s.texts;
  h.frames(2, s.body());
  // The button's caption is the translated word, two spaces and the arrow. The lookup is exact, so
  // the spaces count.
  const std::string button = std::string(i18n::tr("Insérer")) + "  ▼";
  // The second round inserts the same tag again, which shows that each insertion goes after the
  // previous one and does not replace it.
  for (int i = 0; i < 2; ++i) {
    h.click(text_rect(h, button));
    h.frames(2, s.body());
    h.click(text_rect(h, "Heure   {heure}"));
    h.frames(2, s.body());
  }
  EXPECT_EQ(s.layer.texte, "Bonjour {heure}{heure}");
  EXPECT_TRUE(s.changed);
  // Resting the pointer on the button for a few frames brings up its explanation.
  h.move(text_rect(h, button).cx(), text_rect(h, button).cy());
  h.frames(3, s.body());
  EXPECT_TRUE(labelled(h, "Champs remplis en direct : heure, date, titre du morceau, tempo, scène"));
}

// The editor holds the text's lines as they are, grows with them from three
// to eight, and Enter starts a line; "Insérer" still appends after the last
// character, once the editor let the text go.
TEST(TextField, TheEditorKeepsSeveralLinesAndEnterStartsOne) {
  Harness h({340, 1300});
  ASSERT_TRUE(h.ok());
  Fonts fonts;
  auto editor = [&](const std::string& text) -> const gui::WidgetRecord* { return widget(h, "text_editor", text); };
  // The height in lines is held between 3 and 8: one line still gets 3, "\r\n" counts as a single
  // break so five lines get 5, and twenty breaks make 21 lines but get 8.
  struct Case {
    std::string texte;
    int lines_high;
  } cases[] = {
      {"Bonsoir", 3},
      {"Bonsoir\nParis", 3},
      {"un\r\ndeux\ntrois\nquatre\ncinq", 5},
      {std::string(20, '\n'), 8},
  };
  float three_lines = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines_high);
    Section s;
    s.texts = &fonts.s.texts;
    s.layer.texte = c.texte;
    h.frames(2, s.body());
    const gui::WidgetRecord* e = editor(c.texte);
    ASSERT_TRUE(e) << "the editor shows the whole text";
    EXPECT_FALSE(widget(h, "text_field", c.texte)) << "no one-line field";
    EXPECT_NEAR(e->rect.width(), 340.0f - 40.0f, 40.0f) << "across the column";
    if (c.lines_high == 3) three_lines = e->rect.height();
    // The three-line height measured by the first cases serves as the unit, so those must come
    // first. It is three lines plus 8 points of padding: were it 50, a line would be (50 - 8) / 3
    // = 14 and five lines would give 50 + 2 x 14 = 78.
    EXPECT_NEAR(e->rect.height(), three_lines + (c.lines_high - 3) * (three_lines - 8.0f) / 3.0f, 1.0f);
    EXPECT_EQ(s.layer.texte, c.texte) << "drawing changes nothing";
    EXPECT_FALSE(s.changed);
  }

  Section s;
  s.texts = &fonts.s.texts;
  s.layer.texte = "Bonsoir";
  h.frames(2, s.body());
  // The click gives the editor the keyboard but may put the cursor anywhere in the text. Ctrl+End
  // then moves it to the end, so that Enter and the typed word land after "Bonsoir".
  h.click(editor("Bonsoir")->rect);
  h.frame(s.body());
  // Keys are read once a frame: each is held over one.
  for (auto [key, mods] : {std::pair{SDLK_END, KMOD_CTRL}, std::pair{SDLK_RETURN, KMOD_NONE}}) {
    h.key_down(key, mods);
    h.frame(s.body());
    h.key_up(key, mods);
    h.frame(s.body());
  }
  h.text("Lyon");
  h.frames(2, s.body());
  EXPECT_EQ(s.layer.texte, "Bonsoir\nLyon");
  EXPECT_TRUE(s.changed);
  const std::string button = std::string(i18n::tr("Insérer")) + "  ▼";
  // The editor still has the keyboard here. The tag must follow the newly typed word, so the
  // edited text has to be in the layer before the insertion is made.
  h.click(text_rect(h, button));
  h.frames(2, s.body());
  h.click(text_rect(h, "Heure   {heure}"));
  h.frames(2, s.body());
  EXPECT_EQ(s.layer.texte, "Bonsoir\nLyon{heure}");
}

TEST(TextRows, OptionalRowsFollowTheStyle) {
  Harness h({340, 1300});
  ASSERT_TRUE(h.ok());
  Fonts fonts;
  struct Case {
    float contour, ombre, flou;
    bool bandeau;
    bool outline, shadow, band;
  } cases[] = {
      {0, 0, 0, false, false, false, false},        {0.01f, 0, 0, false, true, false, false},
      {0, 0, 0.01f, false, false, true, false},     {0, 0.02f, 0, true, false, true, true},
      {kNaN, kNaN, kNaN, false, false, false, false},
  };
  // Blur alone is enough for the shadow's colour row, as in the third case. NaN lengths show no
  // optional row, like lengths of zero.
  for (const Case& c : cases) {
    Section s;
    s.texts = &fonts.s.texts;
    s.layer.style.contour = c.contour;
    s.layer.style.ombre = c.ombre;
    s.layer.style.ombre_flou = c.flou;
    s.layer.style.bandeau = c.bandeau;
    h.frames(2, s.body());
    SCOPED_TRACE(testing::Message() << c.contour << " " << c.ombre << " " << c.flou << " " << c.bandeau);
    EXPECT_EQ(labelled(h, "Couleur du contour"), c.outline);
    EXPECT_EQ(labelled(h, "Couleur de l'ombre"), c.shadow);
    EXPECT_EQ(labelled(h, "Couleur du bandeau"), c.band);
    EXPECT_EQ(labelled(h, "Opacité du bandeau"), c.band);
    EXPECT_EQ(labelled(h, "Marge du bandeau"), c.band);
    for (const char* always : {"Interligne", "Interlettrage", "Contour", "Ombre", "Flou de l'ombre",
                               "Bandeau derrière le texte", "Gras", "Italique", "Gauche", "Centre", "Droite"})
      EXPECT_TRUE(labelled(h, always)) << always;
    std::size_t colour_buttons = 0;
    for (const auto& w : h.record().widgets()) colour_buttons += w.kind == "colour_button";
    // The flags add up as 0 or 1. The case with an offset and a band expects 1 + 0 + 1 + 1 = 3
    // buttons.
    EXPECT_EQ(colour_buttons, 1u + c.outline + c.shadow + c.band) << "the text colour and each shown row";
  }
}

TEST(TextRows, SlidersReachTheirEndsAndShowDefaultsOfValuesNotFinite) {
  Harness h({340, 1300});
  ASSERT_TRUE(h.ok());
  Fonts fonts;
  Section s;
  s.texts = &fonts.s.texts;
  // The band has to be on, or the sliders for its opacity and margin would not be drawn.
  s.layer.style.bandeau = true;
  s.layer.style.interligne = kNaN;
  s.layer.style.bandeau_marge = std::numeric_limits<float>::infinity();
  h.frames(2, s.body());
  // A default-constructed style supplies the expected values, so the test follows the defaults if
  // they change.
  const project::Style def;
  EXPECT_NEAR(slider_after(h, "Interligne")->value, def.interligne, 1e-6) << "the default shown";
  EXPECT_NEAR(slider_after(h, "Marge du bandeau")->value, def.bandeau_marge, 1e-6);
  EXPECT_TRUE(std::isnan(s.layer.style.interligne)) << "kept until moved";
  EXPECT_FALSE(s.changed);
  // The member pointer lets one loop drive a slider and then read the matching style field. The
  // bounds are those the slider must stop at.
  struct End {
    const char* label;
    float project::Style::*field;
    float low, high;
  } ends[] = {
      {"Interligne", &project::Style::interligne, 0.6f, 2.5f},
      {"Interlettrage", &project::Style::interlettrage, -0.1f, 0.5f},
      {"Contour", &project::Style::contour, 0.0f, 0.15f},
      {"Ombre", &project::Style::ombre, 0.0f, 0.2f},
      {"Flou de l'ombre", &project::Style::ombre_flou, 0.0f, 0.3f},
      {"Opacité du bandeau", &project::Style::bandeau_opacite, 0.0f, 1.0f},
      {"Marge du bandeau", &project::Style::bandeau_marge, 0.0f, 1.0f},
  };
  for (const End& e : ends) {
    SCOPED_TRACE(e.label);
    for (bool left : {true, false}) {
      // Looked up again on each pass, since the frames drawn after a drag replace the record. The
      // rectangle is copied before the drag for the same reason.
      const gui::WidgetRecord* w = slider_after(h, e.label);
      ASSERT_NE(w, nullptr);
      const gui::Rect rail = w->rect;
      s.changed = false;
      // The pointer goes 40 points past the rail's end, so the field must stop exactly at its
      // bound. Starting from the middle lets the same gesture work in both directions.
      h.drag({rail.cx(), rail.cy()}, {left ? rail.x0 - 40.0f : rail.x1 + 40.0f, rail.cy()}, 4);
      h.frames(2, s.body());
      EXPECT_FLOAT_EQ(s.layer.style.*e.field, left ? e.low : e.high);
      EXPECT_TRUE(s.changed);
    }
  }
}

TEST(StyleToggles, BoldItalicAndAlignmentFlipAndSelect) {
  Harness h({340, 1300});
  ASSERT_TRUE(h.ok());
  Fonts fonts;
  Section s;
  s.texts = &fonts.s.texts;
  h.frames(2, s.body());
  // The steps build on one another, and each gives the full state expected afterwards. Alignment
  // is 0 for left, 1 for centre and 2 for right, and starts at 1. Bold and italic flip
  // independently, so the second click on "Gras" clears it and leaves italic on.
  struct Step {
    const char* click;
    bool gras, italique;
    std::uint8_t alignement;
  } steps[] = {{"Gras", true, false, 1}, {"Italique", true, true, 1}, {"Droite", true, true, 2},
               {"Gras", false, true, 2}, {"Gauche", false, true, 0}};
  for (const Step& st : steps) {
    s.changed = false;
    h.click(text_rect(h, st.click));
    h.frames(2, s.body());
    EXPECT_EQ(s.layer.style.gras, st.gras) << st.click;
    EXPECT_EQ(s.layer.style.italique, st.italique) << st.click;
    EXPECT_EQ(s.layer.style.alignement, st.alignement) << st.click;
    EXPECT_TRUE(s.changed) << st.click;
  }
  s.changed = false;
  h.click(text_rect(h, "Gauche"));
  h.frames(2, s.body());
  EXPECT_FALSE(s.changed) << "the chosen alignment again changes nothing";

  // The chosen toggle: orange fill with dark text; the others dark.
  s.layer.style.alignement = 2;
  // The pointer is moved to the bottom corner so that the buttons are sampled without it resting
  // on them.
  h.move(5.0f, 1290.0f);
  h.frames(3, s.body());
  const gui::Rect right = text_rect(h, "Droite"), left = text_rect(h, "Gauche");
  // Leaves out a one-point border all round, so the outline is not counted with the fill, and
  // steps one pixel at a time.
  auto count = [&](gui::Rect r, auto pred) {
    int n = 0;
    for (float y = r.y0 + 1.0f; y < r.y1 - 1.0f; y += 1.0f)
      for (float x = r.x0 + 1.0f; x < r.x1 - 1.0f; x += 1.0f)
        n += pred(h.picture().pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
    return n;
  };
  auto orange = [](const std::uint8_t* p) { return p[0] > 240 && p[1] > 140 && p[1] < 170 && p[2] < 50; };
  auto ink = [](const std::uint8_t* p) { return p[0] < 60 && p[1] < 60 && p[2] < 60; };
  // The chosen button needs both many orange pixels and some dark ones: the first proves the fill,
  // the second that the text on it is dark. The unchosen button must have no orange at all.
  EXPECT_GT(count(right, orange), 50);
  EXPECT_GT(count(right, ink), 5) << "dark text on the orange";
  EXPECT_EQ(count(left, orange), 0);
}

TEST(QuickPlacementOfText, AspectThreeUntilRenderedAndNoCutOut) {
  Harness h({340, 1300});
  ASSERT_TRUE(h.ok());
  Fonts fonts;
  Section s;
  s.texts = &fonts.s.texts;
  // An index other than 0 shows that the slot follows the layer: its picture is asked for under
  // 104 further down.
  s.index = 4;
  s.layer.effet.params["taille"] = 0.25f;
  h.frames(2, s.body());
  for (const auto& w : h.record().widgets()) EXPECT_NE(w.label, i18n::tr("Détourage"));
  const auto cs = cells(h);
  ASSERT_EQ(cs.size(), 9u);
  h.click(cs[0].rect);
  h.frames(2, s.body());
  const float want = hb::placement_grid(0.25f, 3.0f).columns[0];
  // Guards the test itself: if the two aspects gave the same column, the click would not show
  // which one was used.
  ASSERT_NE(want, hb::placement_grid(0.25f, 1.0f).columns[0]);
  EXPECT_FLOAT_EQ(s.layer.effet.params.at("x"), want);
  EXPECT_TRUE(s.changed);

  // Once the workshop's picture of slot 100 + 4 is taken, its ratio.
  fonts.s.texts.request(104, "texte:k", "k", project::Style{}, false);
  fonts.s.answer("texte:k", texte_testing::picture(60, 10));
  // The answer does not count until it has been taken in. From then on the ratio is 60 / 10 = 6
  // and the same cell writes another x.
  fonts.s.texts.take_finished(nullptr);
  h.frames(2, s.body());
  // The cells are read again because the earlier copies date from before these frames.
  h.click(cells(h)[0].rect);
  h.frames(2, s.body());
  EXPECT_FLOAT_EQ(s.layer.effet.params.at("x"), hb::placement_grid(0.25f, 6.0f).columns[0]);
}

TEST(TextLearn, EachBindableControlIsLearnedUnderItsPath) {
  Harness h({340, 1300});
  ASSERT_TRUE(h.ok());
  Fonts fonts;
  Section s;
  s.texts = &fonts.s.texts;
  s.layer.style.bandeau = true;
  s.page.learning = true;
  h.frames(3, s.body());
  // A slider's label is not part of the slider, so those cases click the slider found after the
  // label; the others click the text itself. "Centre" and "Droite" share a path because alignment
  // is a single value with several buttons.
  struct Case {
    std::string at;  // a text inside the control
    std::string path;
    bool slider = false;
  } cases[] = {
      {"Gras", "/texte/gras"},
      {"Italique", "/texte/italique"},
      {"Centre", "/texte/alignement"},
      {"Droite", "/texte/alignement"},
      {"Bandeau derrière le texte", "/texte/bandeau"},
      {"Interligne", "/texte/interligne", true},
      {"Interlettrage", "/texte/interlettrage", true},
      {"Contour", "/texte/contour", true},
      {"Ombre", "/texte/ombre", true},
      {"Flou de l'ombre", "/texte/ombre_flou", true},
      {"Opacité du bandeau", "/texte/bandeau_opacite", true},
      {"Marge du bandeau", "/texte/bandeau_marge", true},
  };
  // A copy of the whole layer, compared after all the picks, so a learn click that also flips a
  // toggle or moves a slider is caught whichever field it touches.
  const project::sorte::Texte before = s.layer;
  for (const Case& c : cases) {
    s.page.picked.reset();
    const gui::Rect r = c.slider ? slider_after(h, c.at)->rect : text_rect(h, c.at);
    h.click(r);
    h.frames(2, s.body());
    EXPECT_EQ(s.page.picked, kPrefix + c.path) << c.at;
  }
  EXPECT_EQ(s.layer, before) << "a pick moves nothing";
  // Not bindable: the text, the font and the colours.
  for (const char* kind : {"text_editor", "combo", "colour_button"})
    for (const auto& w : h.record().widgets())
      if (w.kind == kind) {
        s.page.picked.reset();
        h.click(w.rect);
        h.frames(2, s.body());
        // The font list and the colour button may have opened something over the column, so a
        // click in the empty corner closes it before the next kind is tried.
        h.click_at(330.0f, 1290.0f);
        h.frames(2, s.body());
        EXPECT_FALSE(s.page.picked) << kind;
        // The frames above have drawn a new record, so the loop over the old one must not go on.
        // One widget of each kind is enough.
        break;
      }
}

// The "+" button with the scripted picker answering `answer`.
struct PickedFont {
  // Replaces the program's dialog runner, which is shared by all callers, until the destructor
  // clears it. The answer is copied into the callback, and the request must offer exactly the two
  // font extensions. It has to exist before "+" is clicked.
  explicit PickedFont(std::vector<std::string> answer) {
    ui::dialogues::set_dialog_runner([answer](const platform::FileDialogSpec& spec) {
      EXPECT_EQ(spec.extensions, (std::vector<std::string>{"ttf", "otf"}));
      return core::Result<std::vector<std::string>>(answer);
    });
  }
  ~PickedFont() { ui::dialogues::set_dialog_runner({}); }
};

// Draws first so that the button is in the record, then clicks and draws once more to let the
// section act on it. What follows may take longer, so callers poll for the result.
void click_plus(Harness& h, Section& s) {
  h.frames(2, s.body());
  h.click(text_rect(h, "+"));
  h.frame(s.body());
}

TEST(AddFont, APickedFontIsCopiedIntoTheProjectAndListedAsAdded) {
  testing_support::TempDir project, fonts_dir;
  // Uses the real text worker, so registering the font is tested through to the list of added
  // families. The directory path is copied into the callback, which runs on another thread.
  texte::Texts texts([dir = fonts_dir.path()](core::Receiver<texte::TextJob> jobs, std::shared_ptr<texte::Shared> sh) {
    texte::worker(std::move(jobs), std::move(sh), texte::WorkerOptions{dir, std::nullopt});
  });
  const fs::path font = texte_testing::square_font(texte_testing::kOtherSquares);
  PickedFont picker({font.string()});
  Harness h({340, 1300});
  ASSERT_TRUE(h.ok());
  Section s;
  s.texts = &texts;
  s.folder = project.path();
  s.layer.style.police = "";
  click_plus(h, s);
  // Each attempt draws a frame, because the section has to run for the picker's answer to be dealt
  // with. The list of added families is shared with the worker and is read under its lock.
  ASSERT_TRUE(testing_support::eventually([&] {
    h.frame(s.body());
    std::lock_guard l(texts.shared()->added_lock);
    return !texts.shared()->added.empty();
  }));
  std::vector<fs::path> copies;
  for (const auto& e : fs::directory_iterator(project.path() / "medias")) copies.push_back(e.path());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].filename(), font.filename());
  // Adding a font makes it available without selecting it, so the layer's family and the changed
  // flag stay as they were.
  EXPECT_EQ(s.layer.style.police, "") << "the style is not changed";
  EXPECT_FALSE(s.changed);
  h.frames(2, s.body());
  open_font_list(h, s.body());
  EXPECT_TRUE(labelled(h, "Ajoutées au projet"));
  const std::vector<std::string> rows = font_rows(h);
  ASSERT_GE(rows.size(), 2u);
  // Row 0 is the default entry, so the added family is row 1.
  EXPECT_EQ(rows[1], texte_testing::kOtherSquares);
}

TEST(AddFont, ACopyThatFailsIsLoggedAndNothingRegistered) {
  testing_support::TempDir blocked, project, elsewhere;
  // A folder with a font's extension passes a check on the name, so the failure has to come from
  // the copy itself.
  fs::create_directories(elsewhere / "dossier.ttf");
  {
    // An ordinary file named "medias" stops a folder of that name from being made. The unnamed
    // stream is closed at the end of the statement, so the file exists before the cases run.
    std::ofstream(blocked / "medias") << "un fichier, pas un dossier";
  }
  struct Case {
    const char* what;
    fs::path folder;
    std::string picked;
  } cases[] = {
      {"medias cannot be made", blocked.path(), texte_testing::square_font().string()},
      {"a folder", project.path(), (elsewhere / "dossier.ttf").string()},
      {"a missing path", project.path(), (elsewhere / "absente.ttf").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made afresh for each case, so the jobs examined at the end belong to that case alone.
    Fonts fonts;
    PickedFont picker({c.picked});
    testing_support::LogCapture log(spdlog::level::warn);
    Harness h({340, 1300});
    ASSERT_TRUE(h.ok());
    Section s;
    s.texts = &fonts.s.texts;
    s.folder = c.folder;
    click_plus(h, s);
    ASSERT_TRUE(testing_support::eventually([&] {
      h.frame(s.body());
      // A match at position 0 means the line starts with this text. The reason after the colon
      // comes from the system and is left out of the comparison.
      for (const std::string& l : log.lines())
        if (l.rfind("police non copiée dans le projet (" + c.picked + ") : ", 0) == 0) return true;
      return false;
    }));
    // Checked after the log line has appeared, when the copy is known to have failed; looking
    // earlier would prove nothing.
    for (const auto& j : fonts.s.sent()) EXPECT_FALSE(std::holds_alternative<texte::FontJob>(j)) << "nothing registered";
    EXPECT_FALSE(s.changed);
  }
}

TEST(AddFont, AFileInsideTheProjectIsRegisteredWhereItIs) {
  testing_support::TempDir project;
  fs::create_directories(project / "polices");
  fs::copy_file(texte_testing::square_font(), project / "polices" / "carre.ttf");
  Fonts fonts;
  PickedFont picker({(project / "polices" / "carre.ttf").string()});
  Harness h({340, 1300});
  ASSERT_TRUE(h.ok());
  Section s;
  s.texts = &fonts.s.texts;
  s.folder = project.path();
  click_plus(h, s);
  std::vector<std::string> paths;
  ASSERT_TRUE(testing_support::eventually([&] {
    h.frame(s.body());
    // Polling ends at the first pass that finds a font job, so the comparison below also shows
    // that a single job was sent, with the original path.
    for (auto& j : fonts.s.sent())
      if (auto* f = std::get_if<texte::FontJob>(&j)) paths.push_back(f->path);
    return !paths.empty();
  }));
  EXPECT_EQ(paths, std::vector<std::string>{(project / "polices" / "carre.ttf").string()});
  // The folder for copies must not even be created when the font already lies inside the project.
  EXPECT_FALSE(fs::exists(project / "medias"));
}

TEST(TextControls, BadInputsDrawWithoutNaN) {
  Harness h({340, 1300});
  ASSERT_TRUE(h.ok());
  texte::FontLists many;
  for (int i = 0; i < 2000; ++i) many.all.push_back("Famille " + std::to_string(i));
  Fonts fonts(many);
  // Mixes bytes that are not UTF-8, control characters, a "\r\n" and a final lead byte whose
  // continuation is missing. It serves both as the text and as the family name.
  const std::string invalid = "a\xff\xfe\x80z\x01\x02\t\x1b[0m\r\n\xc3";
  // The strings with a NUL are given their length, or they would stop at it: "avant", the NUL and
  // "après" make 5 + 1 + 6 = 12 bytes, as the accented letter takes two.
  struct Case {
    std::string texte, police;
    float length;
  } cases[] = {
      {std::string(1 << 20, 'x'), "", 1e30f},
      {invalid, invalid, kNaN},
      {"", std::string(5000, 'p'), -1e30f},
      {std::string("avant\0après", 12), std::string("a\0b", 3), 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.texte.substr(0, 8)));
    Section s;
    s.texts = &fonts.s.texts;
    s.layer.texte = c.texte;
    s.layer.style.police = c.police;
    s.layer.style.bandeau = true;
    // Far outside the three alignments 0 to 2. Drawing must cope with it and, as the changed flag
    // checks below, must not correct it in the layer.
    s.layer.style.alignement = 200;
    // Goes through the table of style sliders, so a slider added there is covered without a change
    // here.
    for (const auto& sl : hb::kStyleSliders) *hb::style_length(s.layer.style, sl.key) = c.length;
    s.layer.effet.params["taille"] = c.length;
    h.frames(2, s.body());
    EXPECT_EQ(h.bad_vertices(), 0u);
    open_font_list(h, s.body());
    EXPECT_EQ(h.bad_vertices(), 0u);
    EXPECT_FALSE(s.changed);
    EXPECT_EQ(s.layer.texte, c.texte);
    h.click_at(330.0f, 1290.0f);
    h.frames(2, s.body());
    // Edited: the editor takes the whole text in (invalid bytes and a NUL
    // shown as U+FFFD) and gives it back with the typed character, its tail
    // kept.
    const gui::WidgetRecord* e = nullptr;
    // Found by its kind and not by its label, since the label of a text with invalid bytes need
    // not equal the text.
    for (const auto& w : h.record().widgets())
      if (w.kind == "text_editor") e = &w;
    ASSERT_TRUE(e);
    h.click(e->rect);
    h.frame(s.body());
    h.text("!");
    h.frames(2, s.body());
    EXPECT_EQ(h.bad_vertices(), 0u);
    std::string typed = s.layer.texte;
    ASSERT_NE(typed.find('!'), std::string::npos);
    // None of the texts contains an exclamation mark, so the first one found is the one typed,
    // wherever the click put the cursor.
    typed.erase(typed.find('!'), 1);
    // The size may grow but not shrink: an invalid byte becomes U+FFFD, which takes three bytes in
    // UTF-8. Text that was valid and had no NUL must come back byte for byte.
    EXPECT_GE(typed.size(), c.texte.size()) << "nothing of the text lost";
    EXPECT_TRUE(core::utf8::is_valid(typed));
    if (core::utf8::is_valid(c.texte) && c.texte.find('\0') == std::string::npos) {
      EXPECT_EQ(typed, c.texte);
    }
    EXPECT_TRUE(s.changed);
    // Takes the keyboard away from the editor before the next case draws its own section in the
    // same harness.
    h.click_at(330.0f, 1290.0f);
    h.frames(2, s.body());
  }
}

}  // namespace
