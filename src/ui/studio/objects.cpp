/*
 * Draws a 3D model's objects as clickable rows and turns clicks into changes of the caller's
 * selection and hidden names. objects_list takes the entries in order: it filters by name,
 * reserves the row, skips the drawing when out of sight, then paints the label, the eye and the
 * badge. The badge comes from reaction_badge, which compares the live component with the model's
 * own text. Results leave through the references and the pointer in ObjectsList, so the caller's
 * variables must outlive the call.
 */
#include "ui/studio/objects.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "gui/icons.h"
#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "model/reactions.h"
#include "ui/elements/look.h"

namespace ui::studio {

namespace {

namespace el = ui::elements;

constexpr gui::Colour kSelectedRow{26, 15, 3, 26};
constexpr gui::Colour kHoveredRow{6, 6, 6, 6};
constexpr float kEyeSize = 20.0f;

}  // namespace

std::string lower_case(std::string_view text) {
  // The cast matters where char is signed: the bytes of a UTF-8 sequence would be negative there
  // and pass for ASCII.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps the result the same in every user language; Turkish rules, for one,
  // would turn "I" into a dotless i.
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Without a component the count is 0, and the badge is red if the model came with reactions of its
// own. An object whose reactions were all lost thus still shows a red 0.
Badge reaction_badge(const model::Reactive* reactive, std::string_view own_text) {
  Badge b;
  if (reactive) {
    b.count = reactive->reactions.size();
    b.retouched = model::reactions_text(reactive->reactions) != own_text;
  } else {
    b.retouched = !own_text.empty();
  }
  b.shown = b.count > 0 || b.retouched;
  return b;
}

std::string object_label(const model::ObjectEntry& o) {
  if (o.kind.empty()) return o.name;
  // The space after \xb7 also ends the escape: a hexadecimal digit there would be read as part of
  // it.
  return o.name + "  \xc2\xb7 " + std::string(i18n::tr(o.kind));
}

void objects_list(gui::Ui& ui, ObjectsList& list) {
  const float width = std::fmax(ui.available().x, 1.0f);
  const gui::IconTable& icons = ui.fonts().icon_table();
  const std::string eye_open = gui::icon_text(icons.code("eye"));
  const std::string eye_shut = gui::icon_text(icons.code("eye-off"));
  // A named string lets the choice further down stay a reference; a temporary would copy the text
  // for each row drawn.
  static const std::string kNoText;
  for (std::size_t i = 0; i < list.objects.size(); ++i) {
    const model::ObjectEntry& o = list.objects[i];
    if (!list.filter.empty() && lower_case(o.name).find(list.filter) == std::string::npos) continue;
    const bool selected = list.selected && *list.selected == o.entity;
    // The index is the one in the full list, so a row keeps its id while the filter changes.
    ui.push_id(gui::Id::of("objet", i));
    const gui::Rect row = ui.allocate({width, kObjectRowHeight});
    // A long list draws only the rows in sight (the one to bring into view included).
    if (!gui::rect_visible(ui, row) && !(selected && list.picked)) {
      // The row has already taken its height, so the scroll length stays right; the id pushed
      // above must still be popped.
      ui.pop_id();
      continue;
    }
    const gui::Response r = ui.interact(row, ui.id("ligne"), gui::Sense::Click);
    // Hiding goes by name: objects that share a name are hidden and shown together.
    const bool hidden = list.hidden && list.hidden->contains(o.name);
    gui::Painter p = ui.painter();
    if (selected)
      p.rect_filled(row, kSelectedRow);
    else if (r.hovered)
      p.rect_filled(row, kHoveredRow);
    const gui::TextStyle label_style{gui::Family::Ui, 12.5f, selected ? el::kAccent : hidden ? el::kHint : el::kText};
    const std::string label = object_label(o);
    const float text_h = ui.text_size(label_style, label).y;
    p.text({row.x0 + object_label_x(o.depth), row.cy() - text_h * 0.5f}, label, label_style);

    bool eye_clicked = false;
    if (list.hidden) {
      const float cx = row.x1 - 14.0f;
      const gui::Rect eye{cx - kEyeSize * 0.5f, row.cy() - kEyeSize * 0.5f, cx + kEyeSize * 0.5f,
                          row.cy() + kEyeSize * 0.5f};
      const gui::Response e = ui.interact(eye, gui::Id::of("oeil", o.name), gui::Sense::Click, true);
      const gui::Colour c = hidden ? el::kRed : e.hovered ? el::kText : el::kHint;
      p.text_centred({eye.cx(), eye.cy() + 1.68f}, hidden ? eye_shut : eye_open, {gui::Family::Ui, 14.0f, c});
      const std::string_view tip = hidden ? i18n::tr("Afficher l'objet") : i18n::tr("Cacher l'objet");
      ui.hover_text(tip);
      if (ui.record().enabled()) {
        gui::WidgetRecord w;
        w.id = e.id.value;
        w.kind = "eye";
        w.label = std::string(tip) + ":" + o.name;
        w.rect = eye;
        w.hovered = e.hovered;
        w.clicked = e.clicked;
        // The state drawn this frame; a click is applied just below.
        w.on = hidden;
        ui.record().widget(std::move(w));
      }
      if (e.clicked) {
        eye_clicked = true;
        if (hidden)
          list.hidden->erase(o.name);
        else
          list.hidden->insert(o.name);
      }
    }

    const model::Reactive* reactive = list.reactive ? list.reactive(o.entity) : nullptr;
    auto own = list.own_reactions.find(o.name);
    const Badge badge = reaction_badge(reactive, own == list.own_reactions.end() ? kNoText : own->second);
    if (badge.shown) {
      // Measured from the row's right edge, the badge spans 55 to 33 and the eye 24 to 4, so they
      // never overlap.
      const float cx = row.x1 - 44.0f;
      const gui::Rect b{cx - 11.0f, row.cy() - 7.5f, cx + 11.0f, row.cy() + 7.5f};
      p.rect_filled(b, badge.retouched ? el::kRed : el::kAccent, gui::Rounding::all(8.0f));
      p.text_centred({b.cx(), b.cy()}, std::to_string(badge.count),
                     {gui::Family::Ui, 10.0f, badge.retouched ? gui::Colour(255, 255, 255) : el::kInk});
    }

    // The pick is used up once its row is reached; while the filter leaves that row out, it stays
    // pending.
    if (selected && list.picked) {
      gui::scroll_into_view(ui, row);
      list.picked = false;
    }
    // A click on the eye must not select the row under it as well. The row's background is already
    // painted, so a new selection shows on the next frame.
    if (r.clicked && !eye_clicked) list.selected = o.entity;
    if (ui.record().enabled()) {
      gui::WidgetRecord w;
      w.id = r.id.value;
      w.kind = "object_row";
      w.label = label;
      w.rect = row;
      w.hovered = r.hovered;
      w.clicked = r.clicked;
      w.on = selected;
      w.value = static_cast<double>(badge.shown ? badge.count : 0);
      ui.record().widget(std::move(w));
    }
    ui.pop_id();
  }
}

}  // namespace ui::studio
