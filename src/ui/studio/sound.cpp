/*
 * Draws the sound panel from values its caller passes in and writes back the user's choices of
 * input and slider values. The spectrum rests on the small functions below: band_edges gives a
 * bar's two frequencies, frequency_fraction turns them into horizontal places, bar_value limits
 * its height and bar_colour sets its tint. Grid lines and labels use fractions of that same
 * logarithmic scale, written as constants, so the constants must follow a change to the formula.
 */
#include "ui/studio/sound.h"

#include <cmath>

#include "gui/icons.h"
#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/apprentissage/rules.h"
#include "ui/apprentissage/widgets.h"
#include "ui/elements/lists.h"
#include "ui/elements/look.h"
#include "ui/elements/son/sound_setting.h"
#include "ui/panneau_live/sound.h"
#include "ui/studio/section.h"

namespace ui::studio {

namespace {

namespace el = ui::elements;

constexpr gui::Colour kGrid{38, 38, 42};

std::string glyph(gui::Ui& ui, std::string_view name) { return gui::icon_text(ui.fonts().icon_table().code(name)); }

// The shared sound setting card; a value that is not finite is shown at the
// slider's lower end and kept until the slider moves.
void sound_setting(gui::Ui& ui, int kind, std::string_view label, float& value, float hi) {
  float v = std::isfinite(value) ? value : 0.0f;
  if (el::sound_setting(ui, kind, label, v, {0.0f, hi})) value = v;
}

void spectrum(gui::Ui& ui, const analysis::Bands& bands) {
  const float width = std::fmax(ui.available().x, 1.0f);
  const gui::Rect r = ui.allocate({width, 96.0f});
  (void)ui.interact(r, gui::Id::of("studio::spectre"), gui::Sense::Hover);
  gui::Painter p = ui.painter();
  p.rect_filled(r, el::kCardPanel, gui::Rounding::all(6.0f));
  p.rect_stroke(r, {1.0f, el::kOutline}, gui::Rounding::all(6.0f));
  const float x0 = r.x0 + 6.0f, y0 = r.y0 + 6.0f, y1 = r.y1 - 6.0f;
  const float W = r.width() - 12.0f, H = y1 - y0;
  // Lines at 100 Hz, 1 kHz and 10 kHz, the same fractions as those labels have in kScaleFractions.
  for (float f : {0.23299f, 0.56632334f, 0.89965665f}) p.line({x0 + W * f, y0}, {x0 + W * f, y1}, {1.0f, kGrid});
  for (int i = 0; i < static_cast<int>(analysis::kBands); ++i) {
    const float v = bar_value(bands.spec[static_cast<std::size_t>(i)]);
    const std::array<float, 2> e = band_edges(i);
    const float lo = frequency_fraction(e[0]), hi = frequency_fraction(e[1]);
    // Neighbouring bands share an edge, so 0.7 points taken from each side leave a gap of 1.4
    // between bars. The bands run from 30 to 14000 Hz and fill about 0.059 to 0.948 of the width.
    p.rect_filled({x0 + W * lo + 0.7f, y1 - v * H, x0 + W * hi - 0.7f, y1}, bar_colour(v), gui::Rounding::all(1.0f));
  }
  // The scale under it.
  const gui::Rect scale = ui.allocate({width, 10.0f});
  const gui::TextStyle style{gui::Family::Ui, 9.0f, el::kHint};
  for (std::size_t k = 0; k < kScaleLabels.size(); ++k) {
    const gui::Vec2 size = ui.text_size(style, kScaleLabels[k]);
    const float at = x0 + W * kScaleFractions[k];
    float left = at - size.x * 0.5f;
    // The other labels are centred on their mark; the first starts at it and the last ends at it,
    // so neither sticks out of the plot.
    if (k == 0) left = at;
    if (k + 1 == kScaleLabels.size()) left = at - size.x;
    p.text({left, scale.cy() - size.y * 0.5f}, kScaleLabels[k], style);
  }
}

}  // namespace

float frequency_fraction(float hz) {
  // 100 Hz gives ln 5 / ln 1000, about 0.233. Zero gives minus infinity and a negative frequency
  // NaN; the negated test below turns both into 0.
  const float f = std::log(hz / 20.0f) / std::log(1000.0f);
  if (!(f > 0.0f)) return 0.0f;
  return std::fmin(f, 1.0f);
}

std::array<float, 2> band_edges(int band) {
  const float i = static_cast<float>(band);
  // The upper edge of band i is the lower edge of band i + 1, so there are no holes. Each edge is
  // about 1.10 times the one before; band 32 starts at about 648 Hz.
  return {30.0f * std::pow(466.6667f, i / 64.0f), 30.0f * std::pow(466.6667f, (i + 1.0f) / 64.0f)};
}

float bar_value(float v) {
  if (!(v > 0.0f)) return 0.0f;
  return std::fmin(v, 1.0f);
}

gui::Colour bar_colour(float v) {
  // All four channels take the same factor, which is what premultiplied alpha needs. v = 0.5 gives
  // t = 0.675 and the colour (172, 104, 21, 172).
  const float t = 0.35f + 0.65f * bar_value(v);
  auto c = [t](float x) { return static_cast<std::uint8_t>(std::fmin(255.0f, std::round(t * x))); };
  return {c(255.0f), c(154.0f), c(31.0f), c(255.0f)};
}

std::optional<std::string> input_choice_list(gui::Ui& ui, float width, const std::vector<std::string>& names,
                                             std::string_view current) {
  std::optional<std::string> chosen;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The index, not the name, tells the rows apart, so two devices with the same name keep
    // separate rows.
    ui.push_id(gui::Id::of("entree", i));
    (void)width;
    if (el::list_row(ui, names[i], names[i] == current).clicked) chosen = names[i];
    ui.pop_id();
  }
  return chosen;
}

void section_header(gui::Ui& ui, std::string_view g, std::string_view title) {
  ui.row(24.0f, false, [&] {
    gui::label(ui, g, {gui::Family::Ui, 17.0f, el::kAccent});
    gui::label(ui, title, {gui::Family::Semi, 15.5f, el::kText});
  });
}

void sound_section(gui::Ui& ui, SoundInputs& in) {
  UiState& st = in.state;
  const bool live_audio = in.engine && in.engine->live && in.engine->live->load();
  // Without a Live object nothing counts as silent, and the engine's flag alone decides.
  const bool active = live_audio && !(in.live && in.live->silent);
  section_frame(ui, {14.0f, 12.0f}, {14.0f, 14.0f}, [&] {
    if (in.engine) ui.row(26.0f, false, [&] { panneau_live::audio_source(ui, active, *in.engine, st); });
    if (in.engine && std::holds_alternative<audio::Input>(in.engine->source)) {
      const float width = std::fmax(ui.available().x, 1.0f);
      gui::DropDownLook look;
      look.width = width;
      look.height = 24.0f;
      look.text = {gui::Family::Ui, 12.5f, el::kText};
      (void)gui::drop_down(ui, gui::Id::of("studio::entree_son"), st.first_input, look, [&] {
        if (std::optional<std::string> chosen = input_choice_list(ui, width, st.input_devices, st.first_input)) {
          st.first_input = *chosen;
          in.engine->set_source(audio::Input{*chosen});
          gui::close_current_popup(ui);
        }
      });
      ui.hover_text(st.first_input);
    }
    spectrum(ui, in.bands);
    ui.space(4.0f);
    if (in.engine && in.engine->transport && in.live)
      ui.row(34.0f, false, [&] { panneau_live::tempo_display(ui, *in.engine->transport, in.engine->source, *in.live); });
    ui.space(4.0f);
    const std::pair<const char*, float> rows[] = {{"chart-no-axes-column", in.bands.bass}, {"audio-lines", in.bands.mid},
                                                  {"sparkles", in.bands.high}};
    const char* names[] = {"Basses", "Médiums", "Aigus"};
    for (std::size_t i = 0; i < 3; ++i)
      ui.row(22.0f, false, [&] {
        panneau_live::bands_row(ui, glyph(ui, rows[i].first), i18n::tr(names[i]), panneau_live::band_level(rows[i].second));
      });
  });
  gui::inset(ui, {14.0f, 14.0f}, {14.0f, 14.0f}, [&] {
    section_header(ui, glyph(ui, "audio-lines"), i18n::tr("Réaction au son"));
    // Names the path of the slider drawn next, so each of these calls must stay right before its
    // own slider.
    ui::apprentissage::set_current_str("son/sens");
    sound_setting(ui, 0, i18n::tr("Sensibilité"), in.settings.sens, kSensMax);
    ui::apprentissage::set_current_str("son/lissage");
    sound_setting(ui, 1, i18n::tr("Lissage"), in.settings.smooth, kSmoothMax);
    ui::apprentissage::set_current_str("son/amplitude");
    sound_setting(ui, 2, i18n::tr("Amplitude"), in.settings.amp, kAmpMax);
  });
}

}  // namespace ui::studio
