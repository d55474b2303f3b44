/*
 * Fills the two side panels. left_panel and right_panel each choose one content from the screen
 * flags in PanelInputs and draw it. What the user does while a list is drawn is gathered in a
 * local copy or request value, and applied to the project and the UiState once the drawing is
 * over, so that a list does not change under its own loop. Much of that work, with the filtering
 * and the labels, sits in functions outside the anonymous namespace that can be called on their
 * own. The PanelReport carries back what the caller must react to.
 */
#include "ui/studio/panels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/number_text.h"
#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "modeles/listing.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "thumbs/keys.h"
#include "ui/elements/favourites.h"
#include "ui/elements/lists.h"
#include "ui/elements/look.h"
#include "ui/elements/search_key.h"
#include "ui/elements/style_usages.h"
#include "ui/elements/thumbnails.h"
#include "ui/habillage/dressing_list.h"
#include "ui/studio/colours.h"
#include "ui/studio/render.h"
#include "ui/studio/section.h"
#include "ui/studio/settings.h"
#include "ui/studio/sound.h"
#include "ui/studio/style_picker.h"
#include "ui/styles/list_requests.h"
#include "ui/habillage/habillage_list.h"
#include "ui/styles/style_list.h"

namespace ui::studio {

namespace {

namespace el = ui::elements;

// The sources that are neither procedural nor a 3D model; studio_left treats a key that fails both
// this test and "proc:" as a model.
bool media_key(std::string_view key) {
  return key.starts_with("video:") || key.starts_with("camera:") ||
         key.starts_with("screen:") || key.starts_with("window:");
}

// --- left panel
// --------------------------------------------------------------------------

void objects_frame(gui::Ui& ui, PanelInputs& in) {
  UiState& st = in.state;
  // Must come before the list: a picked object held back by the filter would have no row to scroll
  // to, and the pick would stay pending.
  follow_pick(in.shown.objects, st, st.object_filter);
  project::SceneDef* scene =
      in.shown.scene_id ? project::find_scene(in.project.scenes, *in.shown.scene_id) : nullptr;
  // The eyes edit this copy. Without a scene it stays empty, the list gets a null pointer and
  // draws no eyes.
  std::optional<std::set<std::string>> hidden;
  if (scene) hidden = scene->hidden;
  // Measured before the title and the search field take their share; objects_scroll_height
  // subtracts a fixed amount for them.
  const float room = ui.available().y;
  section_frame(ui, [&] {
    el::section_title(ui, i18n::tr("Objets"),
                      el::RichText{std::to_string(in.shown.objects.size()), {gui::Family::Ui, 10.5f, el::kHint}});
    el::search_field(ui, st.object_filter, i18n::tr("Filtrer les objets…"), INFINITY);
    // Taken after the search field, so typing filters in the same frame. The list holds only a
    // view of this string, which must live until the list is drawn.
    const std::string filter = lower_case(st.object_filter);
    const gui::Rect box = gui::inset(ui, {6.0f, 6.0f}, {6.0f, 6.0f}, [&] {
      gui::ScrollSpec spec;
      // For example, a room of 600 gives 431, while a room of 200 gives the minimum of 80.
      spec.max_height = objects_scroll_height(room);
      gui::scroll_area(ui, gui::Id::of("studio::objets"), spec, [&] {
        ObjectsList list{in.shown.objects, in.shown.default_reactions, filter, in.reactive,
                         st.selected_object, st.picked, hidden ? &*hidden : nullptr};
        objects_list(ui, list);
      });
    });
    ui.painter().rect_stroke(box, {1.0f, kSectionLine}, {}, true);
  });
  // The project is marked modified only on a real difference; an unconditional write would mark it
  // at each frame.
  if (scene && hidden && hidden_changed(scene->hidden, *hidden)) {
    scene->hidden = std::move(*hidden);
    in.project.modified = true;
  }
}

void studio_left(gui::Ui& ui, PanelInputs& in, PanelReport& report) {
  const std::string_view source = in.shown.source;
  const bool procedural = source.starts_with("proc:");
  const bool video = source.starts_with("video:");
  if (in.shown.scene_id) {
    section_frame(ui, [&] {
      el::section_title(ui, i18n::tr("Style"));
      // The flag is compared before and after, so changed is raised on the step from unmodified to
      // modified, not for further changes to a project already modified.
      const bool before = in.project.modified;
      style_picker(ui, in.project, in.state, *in.shown.scene_id, false);
      if (in.project.modified && !before) report.changed = true;
    });
  }
  if (procedural || media_key(source)) {
    gui::ScrollSpec spec;
    gui::scroll_area(ui, gui::Id::of("studio::couleurs"), spec, [&] {
      const bool before = in.project.modified;
      // The render section is left out for a video but kept for a camera, a screen or a window;
      // the three colours are for procedural scenes alone.
      colours_section(ui, !video, procedural, in.project, in.shown.scene_id, report.rebuild, in.state);
      if (in.project.modified && !before) report.changed = true;
    });
    return;
  }
  // Not wrapped in a scroll area as the colours are: the objects frame scrolls its own list, with
  // the render settings below it.
  objects_frame(ui, in);
  if (in.shown.scene_id) render_section(ui, in.project, *in.shown.scene_id);
  (void)report;
}

void style_list_requests(gui::Ui& ui, PanelInputs& in) {
  UiState& st = in.state;
  project::Project& p = in.project;
  if (st.workshop_list_origin == 1) st.style_templates = el::read_once(ui, "modeles_styles_atelier");
  // Filled while the list is drawn and carried out after it, since creating or duplicating a style
  // changes the project's styles.
  styles::StyleListRequests r;
  gui::ScrollSpec spec;
  spec.fill = true;
  gui::scroll_area(ui, gui::Id::of("studio::liste_styles"), spec, [&] {
    styles::style_list(ui, p, st, r);
  });
  carry_out_style_requests(p, st, r);
}

void dressing_list_requests(gui::Ui& ui, PanelInputs& in) {
  UiState& st = in.state;
  habillage::ListRequests r;
  gui::ScrollSpec spec;
  spec.fill = true;
  gui::scroll_area(ui, gui::Id::of("studio::liste_habillages"), spec, [&] {
    habillage::habillage_list(ui, in.project, st, in.overlay.habillage.value_or(""), r);
  });
  const std::filesystem::path file = in.project.path;
  const habillage::ListOutcome out =
      habillage::carry_out(in.project, r, [&](const std::string& name, const project::Habillage& h) {
        return modeles::import_habillage(h.calques, name, file);
      });
  apply_dressing_outcome(out, in.project, st, in.overlay);
}

// --- right panel -------------------------------------------------------------------------

void demo_scenes(gui::Ui& ui, PanelInputs& in) {
  UiState& st = in.state;
  // Stands in for a missing library. It must outlive the entries, which are pointers into the
  // library, and being a named object of the same type it keeps the choice below from copying the
  // library.
  static const project::Library kEmpty;
  const std::vector<const project::SourceItem*> entries = demo_entries(in.library ? *in.library : kEmpty);
  const gui::Vec2 room = ui.available();
  const gui::Vec2 at = ui.cursor();
  // Margins of 16 and 12 on each side: a room 300 wide leaves 268. The lower bounds 17 and 13 keep
  // the area at least 1 by 1 in a tiny panel.
  const gui::Rect area{at.x + 16.0f, at.y + 12.0f, at.x + std::fmax(room.x - 16.0f, 17.0f),
                       at.y + std::fmax(room.y - 12.0f, 13.0f)};
  ui.child(gui::Id::of("studio::demos"), area, [&] {
    demo_scenes_header(ui, st.scene_filter);
    ui.space(4.0f);
    gui::ScrollSpec chips;
    chips.horizontal = true;
    gui::scroll_area(ui, gui::Id::of("studio::puces"), chips,
                     [&] { source_filter_chips(ui, entries, st.library_filter); });
    ui.space(6.0f);
    // Folded once here, after the header may have changed the filter; the chips have run too, so
    // both choices act on the cards of this frame.
    const std::string folded = el::search_key(st.scene_filter);
    gui::ScrollSpec cards;
    cards.fill = true;
    gui::scroll_area(ui, gui::Id::of("studio::cartes_demo"), cards,
                     [&] { source_cards(ui, entries, st.library_filter, folded, st); });
  });
}

}  // namespace

// --- pure parts --------------------------------------------------------------------------

void follow_pick(const std::vector<model::ObjectEntry>& objects, const UiState& state, std::string& filter) {
  // Without a fresh pick the filter is the user's own and stays, even if it hides the selected
  // object.
  if (!state.picked || !state.selected_object || filter.empty()) return;
  for (const model::ObjectEntry& o : objects) {
    if (o.entity != *state.selected_object) continue;
    // Both sides are lowered here because the filter comes as typed, unlike the one handed to
    // objects_list.
    if (lower_case(o.name).find(lower_case(filter)) == std::string::npos) filter.clear();
    return;
  }
}

bool hidden_changed(const std::set<std::string>& before, const std::set<std::string>& after) {
  // Sets are sorted, so equal sets agree position by position. The size test must come first: this
  // form of std::equal reads as many names from the second set as the first one holds.
  return before.size() != after.size() || !std::equal(before.begin(), before.end(), after.begin());
}

void carry_out_style_requests(project::Project& p, UiState& st, const styles::StyleListRequests& r) {
  // Later requests override this one: if several come in one frame, the duplicate wins over the
  // template copy, which wins over the new style.
  std::optional<std::string> select = r.select;
  if (r.create) {
    // The number is the count of styles plus one: with three styles the new one is named "Style
    // 4".
    select = project::new_style(p, i18n::tr_args("Style {n}", {{"n", std::to_string(p.styles.size() + 1)}}), {});
    st.workshop_list_origin = 0;
    p.modified = true;
  }
  if (r.copy_template) {
    select = project::add_style(p, *r.copy_template, false);
    st.workshop_list_origin = 0;
    p.modified = true;
  }
  if (r.duplicate) {
    // When no copy is made, the selection and the modified flag stay as they were.
    if (std::optional<std::string> id = project::duplicate_style(p, *r.duplicate)) {
      select = *id;
      p.modified = true;
    }
  }
  // The selected effect is cleared at each selection, even when the same style is chosen again.
  if (select) {
    st.styles_workshop = *select;
    st.selected_effect.reset();
  }
  if (r.rename) {
    // Looked up only now, after the insertions above, which could leave an earlier pointer into
    // the styles dangling.
    const project::StyleDef* s = project::find_style(p.styles, *r.rename);
    const std::string current = s ? s->name : std::string();
    st.name_prompt = NamePrompt{prompt::RenameStyle{*r.rename}, current};
  }
  if (r.store_template) {
    ui::elements::prompt_style_template(p.styles, st, *r.store_template);
  }
  // Nothing is deleted here: the id is left in the state, as for the template below.
  if (r.remove) st.style_delete = *r.remove;
  if (r.delete_template) st.style_template_delete = *r.delete_template;
  if (r.favourite) el::toggle_favourite(st, p, *r.favourite);
}

void apply_dressing_outcome(const habillage::ListOutcome& out, project::Project& p, UiState& st,
                            overlay::Overlay& overlay) {
  if (out.edited && overlay.habillage != out.edited) {
    overlay.habillage = *out.edited;
    // place: the dressing workshop's selected layer becomes none
  }
  if (out.origin_project) st.dressing_list_origin = 0;
  // Returns a copy of the name, or an empty text for an unknown id, which then becomes the
  // prompt's starting text.
  auto name_of = [&p](const std::string& id) {
    for (const project::Habillage& h : p.habillages)
      if (h.id == id) return h.name;
    return std::string();
  };
  if (out.rename_prompt) st.name_prompt = NamePrompt{prompt::RenameHabillage{*out.rename_prompt}, name_of(*out.rename_prompt)};
  // Shares name_prompt with the rename above, so this one wins if both are asked in one frame.
  if (out.store_prompt)
    st.name_prompt = NamePrompt{prompt::HabillageAsTemplate{*out.store_prompt}, name_of(*out.store_prompt)};
  if (out.confirm_delete) st.habillage_delete = *out.confirm_delete;
  if (out.confirm_delete_template) st.habillage_template_delete = *out.confirm_delete_template;
  if (out.toggle_favourite) el::toggle_favourite(st, p, *out.toggle_favourite);
}

// The result is also the index of the kind's count in chip_labels, so it must stay under 5 and
// follow the order of the names there; 0 is kept for "Tout".
unsigned source_chip(project::SourceKind kind) {
  switch (kind) {
    case project::SourceKind::Model: return 2;
    case project::SourceKind::Procedural: return 1;
    case project::SourceKind::Video: return 3;
    default: return 4;
  }
}

std::string_view source_word(project::SourceKind kind) {
  switch (kind) {
    case project::SourceKind::Model: return "3d";
    case project::SourceKind::Procedural: return i18n::tr("procédurale");
    case project::SourceKind::Video: return i18n::tr("vidéo");
    case project::SourceKind::Camera: return i18n::tr("caméra");
    case project::SourceKind::Screen: return i18n::tr("écran");
    case project::SourceKind::Window: return i18n::tr("fenêtre");
  }
  return {};
}

// The view points into the item's key and is valid only as long as that item is unchanged.
std::string_view source_file(const project::SourceItem& s) {
  if (s.kind == project::SourceKind::Model) return s.key;
  // The key is turned into a view before the cut: substr on the string itself would return a
  // temporary and leave the result dangling. "video:/a/b.mp4" gives "/a/b.mp4".
  if (s.kind == project::SourceKind::Video && s.key.starts_with("video:")) return std::string_view(s.key).substr(6);
  return {};
}

// The pointers lead into library.sources, so they must not be kept across a change to that vector.
// Only the bare "window:" key is dropped; one with text after the colon stays.
std::vector<const project::SourceItem*> demo_entries(const project::Library& library) {
  std::vector<const project::SourceItem*> out;
  out.reserve(library.sources.size());
  for (const project::SourceItem& s : library.sources)
    if (s.key != "window:") out.push_back(&s);
  return out;
}

// The filter must already have gone through search_key, as the label and the path do here; an
// unfolded one could miss entries it should find.
bool demo_entry_shown(const project::SourceItem& s, unsigned chip, std::string_view folded_filter) {
  if (chip != 0 && source_chip(s.kind) != chip) return false;
  if (folded_filter.empty()) return true;
  if (el::search_key(s.label).find(folded_filter) != std::string::npos) return true;
  return el::search_key(source_file(s)).find(folded_filter) != std::string::npos;
}

std::vector<std::string> chip_labels(const std::vector<const project::SourceItem*>& entries) {
  // The counts ignore the text filter. Two procedural scenes, one model and one camera give 4, 2,
  // 1, 0 and 1.
  std::array<std::size_t, 5> counts{};
  counts[0] = entries.size();
  for (const project::SourceItem* s : entries) ++counts[source_chip(s->kind)];
  const std::array<std::string_view, 5> names{i18n::tr("Tout"), i18n::tr("Procédurales"), "3D", i18n::tr("Vidéos"),
                                               i18n::tr("En direct")};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < 5; ++i) out.push_back(std::string(names[i]) + "  " + std::to_string(counts[i]));
  return out;
}

void demo_scenes_header(gui::Ui& ui, std::string& filter) {
  const gui::Vec2 at = ui.cursor();
  const float width = ui.available().x;
  el::section_title(ui, i18n::tr("Scènes de démo"));
  // Where the title left the cursor, kept because the field is placed by moving the cursor back up
  // to the title's row.
  const gui::Vec2 after = ui.cursor();
  // The filter on the title's row, flush right.
  ui.set_cursor({at.x + std::fmax(width - 140.0f, 0.0f), at.y});
  el::search_field(ui, filter, i18n::tr("Filtrer…"), 140.0f);
  // Continues below whichever is lower, the title or the field with its gap of 4.
  ui.set_cursor({after.x, std::fmax(after.y, ui.last_rect().y1 + 4.0f)});
}

void source_filter_chips(gui::Ui& ui, const std::vector<const project::SourceItem*>& entries, unsigned& chip) {
  const std::vector<std::string> labels = chip_labels(entries);
  const gui::TextStyle text{gui::Family::Ui, 12.0f, el::kText};
  float x = ui.cursor().x;
  const float y = ui.cursor().y;
  float h = 0.0f;
  for (unsigned i = 0; i < labels.size(); ++i) {
    const bool on = chip == i;
    const gui::Vec2 size = ui.text_size(text, labels[i]);
    // Eight of padding on each side of the text, and a height of at least 24.
    const gui::Vec2 box{size.x + 16.0f, std::fmax(size.y + 8.0f, 24.0f)};
    ui.set_cursor({x, y});
    const gui::Rect r = ui.allocate(box, gui::Id::of("studio::puce", i));
    const gui::Response resp = ui.interact(r, gui::Id::of("studio::puce", i), gui::Sense::Click);
    gui::Painter p = ui.painter();
    if (on)
      p.rect_filled(r, el::kAccent, gui::Rounding::all(12.0f));
    else
      p.rect_stroke(r, {1.0f, resp.hovered ? el::kHint : el::kOutline}, gui::Rounding::all(12.0f), true);
    p.text_centred({r.cx(), r.cy()}, labels[i], {text.family, text.size, on ? el::kInk : el::kText});
    if (ui.record().enabled()) {
      gui::WidgetRecord w;
      w.id = resp.id.value;
      w.kind = "selectable";
      w.label = labels[i];
      w.rect = r;
      w.on = on;
      w.clicked = resp.clicked;
      ui.record().widget(std::move(w));
    }
    // Applied after this chip is painted, so it is drawn as chosen from the next frame on.
    if (resp.clicked) chip = i;
    x = r.x1 + 6.0f;
    h = std::fmax(h, box.y);
  }
  // The chips were placed by hand, so the cursor returns to their row and one allocation covers
  // them all; this gives the layout the full width and the tallest height.
  ui.set_cursor({ui.cursor().x, y});
  ui.allocate({x - ui.cursor().x, h});
}

void source_cards(gui::Ui& ui, const std::vector<const project::SourceItem*>& entries, unsigned chip,
                  std::string_view folded_filter, UiState& state) {
  constexpr gui::Vec2 kCard{132.0f, 74.0f};
  gui::Flow flow(ui, {8.0f, 8.0f});
  for (const project::SourceItem* s : entries) {
    // Tested before a place is taken, so entries filtered out leave no gap.
    if (!demo_entry_shown(*s, chip, folded_filter)) continue;
    const gui::Id id = gui::Id::of("studio::carte_demo", s->key);
    const gui::Rect r = flow.next(kCard);
    // The place is taken first, so cards out of sight still count in the scroll length; their
    // thumbnails are not looked up.
    if (!gui::rect_visible(ui, r)) continue;
    std::optional<gui::TextureRef> picture;
    // The keys are tried in order and the first that has a texture wins; with none, the card is
    // painted without a picture.
    for (const std::string& key : thumbs::thumb_key(s->key)) {
      picture = el::thumbnail_texture(state, key);
      if (picture) break;
    }
    const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
    el::CardFace face;
    face.title = s->label;
    face.kind = source_word(s->kind);
    face.hovered = resp.hovered;
    face.picture = picture;
    gui::Painter painter = ui.painter();
    el::paint_card(ui, painter, r, face);
    ui.hover_text(i18n::tr("Clic : l'essayer dans l'aperçu"));
    if (ui.record().enabled()) {
      gui::WidgetRecord w;
      w.id = id.value;
      w.kind = "card";
      w.label = s->label;
      w.rect = r;
      w.hovered = resp.hovered;
      w.clicked = resp.clicked;
      // Here "on" tells whether the card has its picture, not whether it is chosen.
      w.on = picture.has_value();
      ui.record().widget(std::move(w));
    }
    if (resp.clicked) state.try_source = s->key;
  }
  flow.end();
}

std::optional<float> right_scroll_offset(const char* text) {
  // std::getenv gives null for an unset variable, which means no forced offset.
  if (!text) return std::nullopt;
  const std::optional<double> v = core::parse_decimal(text);
  if (!v) return std::nullopt;
  const float f = static_cast<float>(*v);
  // Tested after the narrowing, because a number that is finite as a double can be too large for a
  // float.
  if (!std::isfinite(f)) return std::nullopt;
  return f;
}

// --- the panels --------------------------------------------------------------------------

PanelReport left_panel(gui::Ui& ui, PanelInputs& in) {
  PanelReport report;
  // The Live screen is tested first, so the workshop flags have no effect on this side while it is
  // shown.
  if (!in.studio) {
    gui::ScrollSpec spec;
    gui::scroll_area(ui, gui::Id::of("studio::son"), spec, [&] {
      // Leaves only the closure: the scroll area is still opened and closed, but stays empty.
      if (!in.bands || !in.sound_settings) return;
      SoundInputs sound{in.engine, in.state, *in.bands, in.live, *in.sound_settings};
      sound_section(ui, sound);
    });
    return report;
  }
  if (in.styles_workshop) {
    style_list_requests(ui, in);
    return report;
  }
  if (in.dressing_workshop) {
    dressing_list_requests(ui, in);
    return report;
  }
  studio_left(ui, in, report);
  return report;
}

PanelReport right_panel(gui::Ui& ui, PanelInputs& in) {
  PanelReport report;
  // Here the workshops come before the studio flag, the reverse of left_panel.
  if (in.styles_workshop || in.dressing_workshop) {
    demo_scenes(ui, in);
    return report;
  }
  gui::ScrollSpec spec;
  spec.offset_y = right_scroll_offset(std::getenv("TIRLUNE_RIGHT_SCROLL"));
  // The id differs between the Studio and the Live screen, so the two contents do not share one
  // scroll state.
  gui::scroll_area(ui, gui::Id::of("droite", in.studio ? 1 : 0), spec, [&] {
    SettingsInputs settings{in.project, in.edit, in.state, in.reactive};
    settings.studio = in.studio;
    settings.reactive_edit = in.reactive_edit;
    settings.give_reactive = in.give_reactive;
    settings.live_section = in.live_section;
    scene_settings(ui, settings, report);
  });
  return report;
}

}  // namespace ui::studio
