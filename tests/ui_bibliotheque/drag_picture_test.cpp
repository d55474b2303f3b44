// The picture that follows a dragged strip or live style card.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <variant>

#include "gui/testing.h"
#include "ui/bibliotheque/drag_picture.h"
#include "ui/elements/card_drag.h"

namespace {

namespace bib = ui::bibliotheque;
namespace el = ui::elements;
using gui::testing::Harness;

// The picture is recognised by its background, the filled rectangle of exactly this colour, and
// the record gives two of its corners. Changing that colour in the drawing code makes each lookup
// come back empty.
std::optional<gui::Rect> picture(const Harness& h) {
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::RectFilled && s.colour == gui::Colour(17, 17, 19, 242))
      return gui::Rect{s.points[0].x, s.points[0].y, s.points[1].x, s.points[1].y};
  return std::nullopt;
}

// Whether some text drawn contains `text`.
bool text_within(const Harness& h, const std::string& text) {
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text.find(text) != std::string::npos) return true;
  return false;
}

TEST(DragPicture, FollowsStripAndLiveStyleDragsOnly) {
  using Payload = std::variant<std::monostate, el::CardDrag, el::HabillageDrag>;
  struct Row {
    // monostate stands for no drag at all; the other two alternatives are the drags a body can
    // set.
    Payload payload;
    bool shown;
  };
  const std::vector<Row> rows = {
      {el::CardDrag{el::CardDrag::StripScene, 2, "Ville"}, true},
      {el::CardDrag{el::CardDrag::LiveStyle, 0, "Grain"}, true},
      {el::CardDrag{el::CardDrag::ChainEffect, 1, "Zoom"}, false},
      {el::HabillageDrag{1}, false},
      {std::monostate{}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.payload.index());
    // A new harness for each row, so no payload is left over from the previous one.
    Harness h({400, 300});
    ASSERT_TRUE(h.ok());
    h.move(100, 80);
    auto body = [&](gui::Ui& ui) {
      // The payload is set again in each frame, as a drag source does while it is held; the
      // toolkit drops it otherwise.
      if (const auto* d = std::get_if<el::CardDrag>(&r.payload)) ui.set_payload(*d);
      if (const auto* d = std::get_if<el::HabillageDrag>(&r.payload)) ui.set_payload(*d);
      bib::drag_picture(ui);
    };
    h.frames(2, body);
    const auto at = picture(h);
    ASSERT_EQ(at.has_value(), r.shown);
    // Rows without a picture stop here, so the std::get below only meets a CardDrag.
    if (!at) continue;
    // The pointer is at (100, 80), and the picture sits 10 right of it and 10 below.
    EXPECT_FLOAT_EQ(at->x0, 110.0f);
    EXPECT_FLOAT_EQ(at->y0, 90.0f);
    EXPECT_FLOAT_EQ(at->width(), 140.0f);
    EXPECT_FLOAT_EQ(at->height(), 40.0f);
    EXPECT_TRUE(text_within(h, std::get<el::CardDrag>(r.payload).text));
    // Released: the payload is gone, and the picture with it.
    h.frame([](gui::Ui& ui) { bib::drag_picture(ui); });
    h.frame([](gui::Ui& ui) { bib::drag_picture(ui); });
    EXPECT_FALSE(picture(h)) << "the toolkit forgets a payload nobody sets again";
  }
}

}  // namespace
