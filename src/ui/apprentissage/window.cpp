/*
 * Draws the learn column and holds the slots through which the learn widgets and the main window
 * exchange data. Each frame publish_view must come first, because the learnable controls read the
 * view back through published_off and published_view; take_chosen then empties the slot holding
 * the picked path. window_frame sets the margins and calls window, which lists the bindings of the
 * current mode and edits their options in place. Removing a binding or showing its control is only
 * noted while the cards are drawn and carried out after the loop, so the list being walked does
 * not change under it.
 */
#include "ui/apprentissage/window.h"

#include <cmath>

#include "gui/icons.h"
#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "midi/labels.h"
#include "midi/paths.h"
#include "ui/apprentissage/widgets.h"
#include "ui/elements/look.h"

namespace ui::apprentissage {

namespace el = ui::elements;

namespace {

constexpr gui::Colour kCard{22, 22, 25};

std::string icon(gui::Ui& ui, std::string_view name) { return gui::icon_text(ui.fonts().icon_table().code(name)); }

// The inputs section: a header that folds its rows, closed at first.
void inputs_section(gui::Ui& ui, midi::Midi& m) {
  const std::vector<std::string> names = m.input_names();  // copied under the list's lock
  if (names.empty()) {
    el::hint(ui, i18n::tr("Aucun contrôleur MIDI branché."));
    return;
  }
  const auto [on, n] = inputs_count(names, *m.muted);
  // A reference into the persistent memory, so flipping it further down is all it takes to save
  // the state.
  bool& open = ui.memory().get_or_insert_persisted(inputs_open_id(), false);
  const std::string title =
      i18n::tr_args("Entrées MIDI : {on} écoutée(s) sur {n}", {{"on", std::to_string(on)}, {"n", std::to_string(n)}});
  const gui::TextStyle st{gui::Family::Ui, 12.5f, el::kText};
  const std::string glyph = icon(ui, open ? "chevron-down" : "chevron-right");
  const gui::Vec2 gs = ui.text_size(st, glyph), ts = ui.text_size(st, title);
  // Derived from the key of the stored flag but salted, so the clickable area and the flag do not
  // share one id.
  const gui::Id id = inputs_open_id().with("ui::entete");
  const gui::Rect r = ui.allocate({gs.x + 6.0f + ts.x, std::fmax(gs.y, ts.y)}, id);
  const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
  gui::Painter p = ui.painter();
  p.text({r.x0, r.y0}, glyph, st);
  p.text({r.x0 + gs.x + 6.0f, r.y0}, title, st);
  // Recorded before the click is applied: the record holds the state the chevron was drawn with,
  // along with the click that is about to change it.
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.id = id.value;
    w.kind = "collapsing";
    w.label = title;
    w.rect = r;
    w.clicked = resp.clicked;
    w.on = open;
    ui.record().widget(std::move(w));
  }
  // The flip comes before the test below, so the rows appear or vanish in the frame of the click,
  // while the chevron, already painted, follows in the next one.
  if (resp.clicked) open = !open;
  if (open) input_rows(ui, names, m);
}

// Minimum and maximum in percent, the way of a key or note, or an encoder.
bool options_of(gui::Ui& ui, project::Assoc& a, std::size_t i, const Options& o) {
  bool changed = false;
  if (o.bounds) {
    // Stored as fractions and shown as percentages: 0.25 reads 25. Each value is written back only
    // when its own slider moved, so an untouched one does not go through the conversion. Neither
    // slider limits the other, so a minimum above the maximum is stored as set.
    float lo = a.min * 100.0f, hi = a.max * 100.0f;
    if (slider_widget(ui, i18n::tr("Minimum (%)"), lo, {0.0f, 100.0f}, 0)) {
      a.min = lo / 100.0f;
      changed = true;
    }
    if (slider_widget(ui, i18n::tr("Maximum (%)"), hi, {0.0f, 100.0f}, 0)) {
      a.max = hi / 100.0f;
      changed = true;
    }
  }
  if (o.hold) {
    const std::string labels[] = {std::string(i18n::tr("Bascule")), std::string(i18n::tr("Tant que tenu"))};
    // The binding's index in the salt keeps the button rows of different cards apart. Button 0 is
    // the toggle and button 1 the hold, matching the selected index passed in.
    if (auto k = button_row(ui, "mode" + std::to_string(i), labels, a.tenu ? 1 : 0, 2)) {
      a.tenu = *k == 1;
      changed = true;
    }
  }
  // The && also decides the drawing: without o.relative the switch is not called at all and takes
  // no room.
  if (o.relative && switch_row(ui, i18n::tr("Relatif (encodeur sans fin)"), std::nullopt, a.relatif)) changed = true;
  return changed;
}

}  // namespace

gui::Id inputs_open_id() { return gui::Id::of("ui::apprentissage::entrees_midi"); }

void bar(gui::Ui& ui, std::string_view glyph, std::string_view title, midi::Midi& m) {
  ui.row(0.0f, false, [&] {
    gui::label(ui, glyph, gui::TextStyle{gui::Family::Ui, 17.0f, el::kAccent});
    gui::label(ui, title, gui::TextStyle{gui::Family::Semi, 15.5f, el::kText});
    ui.row(0.0f, true, [&] {
      const gui::Response done = gui::button(ui, i18n::tr("Terminé"));
      ui.hover_text(i18n::tr("Quitter le mode apprentissage (Échap)"));
      if (done.clicked) {
        // The mode and the pick go together, so the old choice is not still there when a learn
        // mode is next turned on.
        m.learn = midi::Learn::None;
        m.chosen.reset();
      }
    });
  });
}

void assoc_row(gui::Ui& ui, gui::Colour colour, const project::Ctl& ctl, std::size_t index,
               std::optional<std::size_t>& remove) {
  ui.row(0.0f, false, [&] {
    const std::string text = ctl_label(ctl);
    const gui::TextStyle st{gui::Family::Mono, 10.5f, el::kInk};
    const gui::Vec2 s = ui.text_size(st, text);
    // The chip is the text plus 6 on the left and right and 2 above and below, hence 12 and 4; the
    // text offset below has to match.
    const gui::Rect chip = ui.allocate({s.x + 12.0f, s.y + 4.0f});
    gui::Painter p = ui.painter();
    p.rect_filled(chip, colour, gui::Rounding::all(4.0f));
    p.text({chip.x0 + 6.0f, chip.y0 + 2.0f}, text, st);
    ui.row(0.0f, true, [&] {
      // All these buttons carry the same label, so the id takes the binding's index. The click
      // only notes that index; the caller does the removal.
      if (gui::button(ui, "\u00D7", {}, ui.id("ui::apprentissage::retirer").with(index)).clicked) remove = index;
      ui.hover_text(i18n::tr("Retirer cette association"));
    });
  });
}

void input_rows(gui::Ui& ui, const std::vector<std::string>& names, midi::Midi& m) {
  for (std::size_t k = 0; k < names.size(); ++k) {
    // The position is part of the id, so two inputs that report the same name still get separate
    // switches.
    ui.push_id(gui::Id::of("ui::apprentissage::entree", k));
    // A local copy for the switch to flip; the muted list is written only when switch_row reports
    // a change.
    bool on = midi::is_listened(*m.muted, names[k]);
    if (switch_row(ui, names[k],
                   std::string_view(i18n::tr("Écouter cette entrée. Certains appareils en ont deux : couper celle qui "
                                             "envoie les messages en double.")),
                   on))
      midi::set_listened(*m.muted, names[k], on);
    ui.pop_id();
  }
}

bool window(gui::Ui& ui, midi::Midi& m, project::Project& project, const model::ModelState&, overlay::Overlay& overlay,
            UiState& state, live::Live* show_state, analysis::Settings* analysis) {
  if (m.learn == midi::Learn::None) return false;
  // Read before bar, which may turn the mode off: the rest of this frame is still drawn for the
  // mode it began with.
  const bool keys = m.learn == midi::Learn::Keyboard;
  const gui::Colour colour = mode_colour(m.learn);
  bool changed = false;
  bar(ui, icon(ui, "list"), keys ? i18n::tr("Associations clavier") : i18n::tr("Associations MIDI"), m);
  el::hint(ui, keys ? i18n::tr("Cliquez sur un élément entouré, puis appuyez sur une touche. Suppr : retirer "
                               "l'association de l'élément choisi.")
                    : i18n::tr("Cliquez sur un élément entouré, puis touchez un contrôle du contrôleur. Suppr : retirer "
                               "l'association de l'élément choisi."));
  if (m.chosen) {
    const std::optional<std::string> name = midi::label(*m.chosen, project);
    // When no label is found for the chosen path, the raw path is shown instead.
    gui::label(ui, i18n::tr_args("Choisi : {nom}", {{"nom", name ? *name : *m.chosen}}),
               gui::TextStyle{gui::Family::Ui, 12.5f, colour}, true);
  }
  if (!keys) {
    ui.space(4.0f);
    inputs_section(ui, m);
  }
  ui.space(4.0f);
  std::optional<std::size_t> remove;
  std::optional<std::string> show_path;
  const midi::TargetContext ctx{&project, show_state, analysis};
  bool any = false;
  for (std::size_t i = 0; i < project.midi.size(); ++i) {
    project::Assoc& a = project.midi[i];
    // Skipping keeps i an index into the whole list, which the removal relies on: with a MIDI, a
    // key and a MIDI binding, the only card of keyboard mode has i = 1.
    if (is_key_binding(a) != keys) continue;
    any = true;
    ui.push_id(gui::Id::of("assoc", i));
    // A long list in the learn column's scroll area: the cards scrolled out
    // of view keep their place and draw nothing.
    el::framed_in_view(ui, gui::Id::of("assoc", i), {10.0f, 10.0f, 10.0f, 10.0f}, kCard, gui::Stroke{1.0f, el::kOutline}, 8.0f, [&] {
      assoc_row(ui, colour, a.ctl, i, remove);
      if (const auto* key = std::get_if<project::ctl::Touche>(&a.ctl); key && has_live_shortcut(key->nom))
        gui::label(ui, i18n::tr("Cette touche perd son raccourci habituel du live."),
                   gui::TextStyle{gui::Family::Ui, 11.5f, el::kWarning}, true);
      const std::optional<std::string> name = midi::label(a.chemin, project);
      if (!name) {
        gui::label(ui, i18n::tr_args("Introuvable : {chemin}", {{"chemin", a.chemin}}),
                   gui::TextStyle{gui::Family::Ui, 12.0f, el::kHint}, true);
        // Leaves only this card's lambda. The first row is already drawn, so a binding whose
        // control is not found can still be removed, but it offers neither link nor options.
        return;
      }
      if (gui::link(ui, *name, gui::TextStyle{gui::Family::Ui, 12.5f, el::kText}).clicked) show_path = a.chemin;
      ui.hover_text(i18n::tr("Montrer l'élément"));
      // The resolved target serves here only to decide which options the card offers; scratch is
      // dropped with the card.
      float scratch = 0.0f;
      const std::optional<midi::Target> target = midi::resolve(a.chemin, ctx, &scratch);
      if (options_of(ui, a, i, options(target, a.ctl))) changed = true;
    });
    ui.pop_id();
  }
  if (!any) el::hint(ui, i18n::tr("Aucune association pour l'instant."));
  // The requests, once the whole list is drawn.
  if (remove) {
    // Taking an entry out inside the loop would shift the indices after it and could invalidate
    // the reference held by the card being drawn.
    remove_binding(project, *remove);
    changed = true;
  }
  if (show_path) {
    Navigation nav;
    // A pending scene request is handed to show, which may keep, replace or clear it. Afterwards a
    // scene id becomes the request, and an empty one cancels only a request to open a scene;
    // requests of another kind stay as they are.
    if (state.studio_request.kind == StudioRequest::Kind::OpenScene) nav.studio_request = state.studio_request.scene_id;
    show(*show_path, project, m, nav);
    if (nav.studio_request)
      state.studio_request = StudioRequest::open_scene(*nav.studio_request);
    else if (state.studio_request.kind == StudioRequest::Kind::OpenScene)
      state.studio_request = StudioRequest{};
    if (nav.styles_workshop) state.styles_workshop_request = *nav.styles_workshop;
    if (nav.dressing) {
      overlay.habillage = *nav.dressing;
      overlay.layer = nav.layer;
    }
  }
  // Only edited options and a removal count as changes; showing a control does not set the flag
  // here.
  if (changed) project.modified = true;
  return changed;
}

bool window_frame(gui::Ui& ui, midi::Midi& m, project::Project& project, const model::ModelState& live,
                  overlay::Overlay& overlay, UiState& state, live::Live* show_state, analysis::Settings* analysis) {
  // Tested here as well as in window, so that in off mode the cursor does not move and no margin
  // is added.
  if (m.learn == midi::Learn::None) return false;
  bool changed = false;
  const gui::Vec2 at = ui.cursor();
  // 28 is the left and right margins of 14: 300 available gives 272, and a column narrower than 29
  // still gets a width of 1.
  const float width = std::fmax(ui.available().x - 28.0f, 1.0f);
  ui.set_cursor({at.x + 14.0f, at.y + 12.0f});
  ui.scope([&] { changed = window(ui, m, project, live, overlay, state, show_state, analysis); }, 8.0f, width);
  ui.space(14.0f);
  return changed;
}

gui::Id view_id() {
  // Every learnable control looks it up, in off mode too: hashed once.
  static const gui::Id id = gui::Id::of("ui::apprentissage::view");
  return id;
}

namespace {
// The memory the view was last published in, and whether that view is off.
// Only publish_view puts a view in memory, so "off" stays true until it
// publishes another; a view removed since leaves nothing to mark either.
struct LastPublished {
  const gui::Memory* memory = nullptr;
  bool off = false;
};
thread_local LastPublished LAST_PUBLISHED;
}  // namespace

void publish_view(gui::Ui& ui, LearnView view) {
  // The mode has to be read before the next statement moves the view away.
  LAST_PUBLISHED = {&ui.memory(), view.mode == midi::Learn::None};
  ui.memory().insert_temp(view_id(), std::move(view));
}

// The memory is compared too: for another interface on the same thread the answer is false, and
// its controls then look their view up.
bool published_off(gui::Ui& ui) { return LAST_PUBLISHED.off && LAST_PUBLISHED.memory == &ui.memory(); }

namespace {
// The view last looked up, kept while its memory's stamp stays (every
// learnable control of a page asks for it).
struct ViewLookedUp {
  const gui::Memory* memory = nullptr;
  std::uint64_t stamp = 0;
  const LearnView* view = nullptr;
};
// A single slot per thread: two interfaces drawn in turn replace each other's entry and look up
// again, without mixing their views.
thread_local ViewLookedUp VIEW_LOOKED_UP;
}  // namespace

const LearnView* published_view(gui::Ui& ui) {
  gui::Memory& m = ui.memory();
  ViewLookedUp& last = VIEW_LOOKED_UP;
  // The pointer is reused only for the same memory at the same stamp, as it may no longer be valid
  // after a change. A null result is kept in the same way.
  if (last.memory == &m && last.stamp == m.stamp()) return last.view;
  last = {&m, m.stamp(), m.get<LearnView>(view_id())};
  return last.view;
}

gui::Id chosen_path_id() { return gui::Id::of("ui::apprentissage::chosen"); }

std::optional<std::string> take_chosen(gui::Ui& ui) {
  return ui.memory().remove<std::string>(chosen_path_id());
}

}  // namespace ui::apprentissage
