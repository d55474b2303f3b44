// The toolkit through the headless harness: widgets clicked, text and icons
// inked, a camera picture shown as it is, panels, pop-ups, animation,
// payloads, interaction regions and bad inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <imgui.h>
#include <imgui_internal.h>
#include "gfx/render/components.h"
#include "gfx/render/renderer.h"
#include "gfx/render/shapes.h"
#include "gfx/render/testing.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"

namespace {

using gui::testing::Harness;

// Pixels of the rectangle (clipped to the picture) whose brightest channel
// is above `level`.
int ink(const gfx::Image& img, gui::Rect r, int level = 60) {
  int n = 0;
  for (int y = std::max(0, static_cast<int>(r.y0)); y < std::min<int>(img.height, static_cast<int>(std::ceil(r.y1))); ++y)
    for (int x = std::max(0, static_cast<int>(r.x0)); x < std::min<int>(img.width, static_cast<int>(std::ceil(r.x1))); ++x) {
      const std::uint8_t* p = img.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      if (std::max({p[0], p[1], p[2]}) > level) ++n;
    }
  return n;
}

[[maybe_unused]] gui::Ui* window_body(gui::Ui& ui, const std::function<void()>& body) {
  gui::WindowSpec spec;
  spec.title = "essai";
  spec.title_bar = false;
  spec.shadow = false;
  spec.anchor_offset = {0.0f, 0.0f};
  gui::window(ui, spec, body);
  return &ui;
}

TEST(Harness, ClicksAButtonAndACheckboxAndSeesTheirStateChange) {
  Harness h({240, 120});
  ASSERT_TRUE(h.ok());
  int clicks = 0;
  bool loop = false;
  auto body = [&](gui::Ui& ui) {
    window_body(ui, [&] {
      if (gui::button(ui, "Lecture").clicked) ++clicks;
      gui::checkbox(ui, "Boucle", loop);
    });
  };
  h.frames(2, body);
  ASSERT_TRUE(h.record().find("Lecture") && h.record().find("Boucle"));
  // Each frame writes a new record: the two entries are kept as copies.
  const gui::WidgetRecord play = *h.record().find("Lecture"), loop_entry = *h.record().find("Boucle");
  const gui::WidgetRecord* b = &play;
  const gui::WidgetRecord* c = &loop_entry;
  EXPECT_EQ(b->kind, "button");
  EXPECT_GT(b->rect.width(), 0.0f);
  EXPECT_FALSE(c->on);

  h.click(b->rect);
  EXPECT_EQ(clicks, 1);
  h.click(c->rect);
  EXPECT_TRUE(loop);
  h.frame(body);
  EXPECT_TRUE(h.record().find("Boucle")->on);
  // A press that leaves the button before its release is no click.
  h.move(b->rect.cx(), b->rect.cy());
  h.frame(body);
  h.press();
  h.frame(body);
  h.move(230, 110);
  h.frame(body);
  h.release();
  h.frame(body);
  EXPECT_EQ(clicks, 1);
  // A disabled button never answers, and records itself disabled.
  bool disabled_clicked = false;
  auto off = [&](gui::Ui& ui) {
    window_body(ui, [&] {
      gui::ButtonLook look;
      look.enabled = false;
      if (gui::button(ui, "Éteint", look).clicked) disabled_clicked = true;
    });
  };
  h.frames(2, off);
  const gui::WidgetRecord* d = h.record().find("Éteint");
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->enabled);
  h.click(d->rect);
  EXPECT_FALSE(disabled_clicked);
}

TEST(Harness, TextInEachFamilyAndAnIconHaveInkWhereEachGlyphStands) {
  Harness h({200, 120});
  ASSERT_TRUE(h.ok());
  ASSERT_TRUE(h.gui().fonts().has_icons());
  std::vector<gui::Rect> runs;
  auto body = [&](gui::Ui& ui) {
    runs.clear();
    gui::Painter p = ui.painter(gui::Layer::Foreground);
    const gui::TextStyle white[] = {{gui::Family::Ui, 16, gui::Colour(255, 255, 255)},
                                    {gui::Family::Semi, 16, gui::Colour(255, 255, 255)},
                                    {gui::Family::Mono, 16, gui::Colour(255, 255, 255)}};
    runs.push_back(p.text({10, 10}, "Hé", white[0]));
    runs.push_back(p.text({10, 40}, "Hé", white[1]));
    runs.push_back(p.text({10, 70}, "Hé", white[2]));
    runs.push_back(p.text({120, 40}, ui.fonts().icon("x"), gui::TextStyle{gui::Family::Ui, 26, gui::Colour(255, 255, 255)}));
  };
  h.frames(2, body);
  ASSERT_EQ(runs.size(), 4u);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const gui::Rect r = runs[i];
    ASSERT_GT(r.width(), 4.0f) << i;
    // Ink inside each run, each half of a two-glyph run, and none far away.
    EXPECT_GT(ink(h.picture(), r), 10) << i;
    if (i < 3) {
      EXPECT_GT(ink(h.picture(), {r.x0, r.y0, r.cx(), r.y1}), 4) << i;
      EXPECT_GT(ink(h.picture(), {r.cx(), r.y0, r.x1, r.y1}), 4) << i;
    }
  }
  EXPECT_EQ(ink(h.picture(), {150, 90, 200, 120}), 0);
  // The semi-bold run is darker to the eye: more ink than the regular one.
  EXPECT_GT(ink(h.picture(), runs[1]), ink(h.picture(), runs[0]));
  // The record holds the text runs as drawn.
  int texts = 0;
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text) ++texts;
  EXPECT_EQ(texts, 4);
}

TEST(Harness, ACameraPictureInAnImageWidgetEqualsItsReadBack) {
  Harness h({64, 64}, {}, true);
  ASSERT_TRUE(h.ok());
  ecs::World& w = h.app().world();
  gfx::Handle<gfx::RenderImage> img = w.res_mut<gfx::Assets<gfx::RenderImage>>()->add(gfx::RenderImage{{32, 32}});
  gfx::Camera cam = gfx::testing::Headless::plain_camera();
  cam.target = img;
  cam.clear_colour = glm::vec4(0.02f, 0.05f, 0.3f, 1.0f);
  const ecs::Entity camera =
      w.spawn(std::move(cam), gfx::testing::looking_at({0, 0, 5}, {0, 0, 0}), ecs::GlobalTransform{});
  // A lit sphere in the upper half: a flipped picture would put it below.
  gfx::StandardMaterial m;
  m.unlit = true;
  m.base_colour = glm::vec4(0.9f, 0.4f, 0.1f, 1.0f);
  gfx::Handle<gfx::Mesh> mesh = w.res_mut<gfx::Assets<gfx::Mesh>>()->add(gfx::shapes::sphere(0.8f));
  gfx::Handle<gfx::StandardMaterial> mat = w.res_mut<gfx::Assets<gfx::StandardMaterial>>()->add(m);
  w.spawn(gfx::Mesh3d{mesh}, gfx::StandardMaterial3d{mat}, ecs::Transform::from_translation({0.0f, 1.0f, 0.0f}),
          ecs::GlobalTransform{});
  auto body = [&](gui::Ui& ui) {
    gfx::Renderer& r = w.res_mut<gfx::Renderer>().bypass_change_detection();
    const gui::TextureRef t = gui::camera_texture(r, w, img.id());
    gui::area(ui, gui::Id::of("image"), {8, 8}, gui::Layer::Middle, [&] { gui::image(ui, t, {32, 32}); });
  };
  h.frames(3, body);
  auto back = w.res<gfx::Renderer>()->read_camera(camera);
  ASSERT_TRUE(back.ok()) << back.error();
  ASSERT_EQ(back->width, 32u);
  int centre_hits = 0;
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      const std::uint8_t* a = back->pixel(x, y);
      const std::uint8_t* b = h.picture().pixel(8 + x, 8 + y);
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(a[c], b[c], 1) << x << "," << y;
      if (y < 16 && a[0] > 150) ++centre_hits;
    }
  }
  EXPECT_GT(centre_hits, 20);  // the sphere is in the upper half, as the camera saw it
}

TEST(Harness, PanelsKeepTheirSizeByIdClampedAndForgotten) {
  Harness h({400, 200});
  ASSERT_TRUE(h.ok());
  gui::PanelSpec left{gui::Side::Left, "gauche", 120, 80, 200};
  gui::PanelSpec right{gui::Side::Right, "droite", 90, 50, 150};
  gui::PanelSpec bottom{gui::Side::Bottom, "bas", 60, 40, 100, false};
  gui::Rect l, r, b, centre;
  auto body = [&](gui::Ui& ui) {
    l = gui::panel(ui, left, [] {});
    r = gui::panel(ui, right, [] {});
    b = gui::panel(ui, bottom, [] {});
    centre = gui::central_rect(ui);
  };
  h.frames(2, body);
  EXPECT_EQ(l, (gui::Rect{0, 0, 120, 200}));
  EXPECT_EQ(r, (gui::Rect{310, 0, 400, 200}));
  EXPECT_EQ(b, (gui::Rect{120, 140, 310, 200}));
  EXPECT_EQ(centre, (gui::Rect{120, 0, 310, 140}));
  // The left splitter dragged 50 to the right, then far beyond the maximum.
  h.drag({119, 100}, {169, 100}, 5);
  h.frame(body);
  EXPECT_NEAR(l.width(), 170.0f, 1.0f);
  h.drag({l.x1 - 1, 100}, {395, 100}, 5);
  h.frame(body);
  EXPECT_FLOAT_EQ(l.width(), 200.0f);  // at most the maximum
  // The right panel dragged to the right shrinks, down to its minimum.
  h.drag({r.x0 + 1, 100}, {399, 100}, 5);
  h.frame(body);
  EXPECT_FLOAT_EQ(r.width(), 50.0f);
  // Kept across frames; forgotten gives the default back.
  h.frames(3, body);
  EXPECT_FLOAT_EQ(l.width(), 200.0f);
  gui::forget_panel_size(h.ui(), "gauche");
  h.frame(body);
  EXPECT_FLOAT_EQ(l.width(), 120.0f);
  // A size read back out of a tightened range is limited.
  left.max_size = 100;
  h.frame(body);
  EXPECT_FLOAT_EQ(l.width(), 100.0f);
  EXPECT_FLOAT_EQ(gui::clamp_size(std::nanf(""), 10, 20), 10.0f);
  EXPECT_FLOAT_EQ(gui::clamp_size(50, 30, 20), 30.0f);
  EXPECT_FLOAT_EQ(gui::clamp_size(25, 20, 30), 25.0f);
}

TEST(Harness, AnimatedBooleanEasesOverItsDurationWithTheSteppedClock) {
  Harness h({64, 64});
  ASSERT_TRUE(h.ok());
  h.set_dt(1.0 / 24.0);
  bool on = false;
  float v = -1.0f;
  auto body = [&](gui::Ui& ui) { v = ui.animate_bool(gui::Id::of("switch"), on, 1.0f / 12.0f); };
  h.frame(body);
  EXPECT_FLOAT_EQ(v, 0.0f);  // the first call starts where the value is
  on = true;
  h.frame(body);
  EXPECT_NEAR(v, 0.5f, 1e-5f);
  h.frame(body);
  EXPECT_FLOAT_EQ(v, 1.0f);
  h.frame(body);
  EXPECT_FLOAT_EQ(v, 1.0f);
  // Turned back halfway: it returns from where it stood.
  on = false;
  h.frame(body);
  EXPECT_NEAR(v, 0.5f, 1e-5f);
  on = true;
  h.frame(body);
  EXPECT_NEAR(v, 1.0f, 1e-5f);
}

TEST(Harness, InteractionRegionsReportHoverClicksAndDrags) {
  Harness h({200, 100});
  ASSERT_TRUE(h.ok());
  gui::Response last;
  int clicks = 0, doubles = 0, starts = 0, stops = 0, secondary_starts = 0;
  float dragged = 0.0f, secondary = 0.0f;
  auto body = [&](gui::Ui& ui) {
    gui::area(ui, gui::Id::of("zone"), {0, 0}, gui::Layer::Middle, [&] {
      ui.allocate({200, 100});
      last = ui.interact({20, 20, 120, 80}, gui::Id::of("region"), gui::Sense::ClickAndDrag);
    });
    clicks += last.clicked;
    doubles += last.double_clicked;
    starts += last.drag_started;
    stops += last.drag_stopped;
    secondary_starts += last.secondary_drag_started;
    dragged += last.drag_delta.x;
    secondary += last.secondary_drag_delta.y;
  };
  h.move(150, 90);
  h.frames(2, body);  // an area sized to its content shows from its second frame
  EXPECT_FALSE(last.hovered);
  h.move(50, 50);
  h.frame(body);
  EXPECT_TRUE(last.hovered);
  h.click_at(50, 50);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(starts, 0);
  h.double_press();
  h.frame(body);
  h.release();
  h.frame(body);
  EXPECT_EQ(doubles, 1);
  h.drag({40, 40}, {90, 40}, 5);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(stops, 1);
  EXPECT_NEAR(dragged, 50.0f, 1.0f);
  EXPECT_EQ(clicks, 2);  // the double press released once more; the drag is no click
  h.drag({60, 30}, {60, 60}, 3, 1);
  EXPECT_EQ(secondary_starts, 1);
  EXPECT_NEAR(secondary, 30.0f, 1.0f);
  // A region made over the same place afterwards takes the press.
  int under = 0, over = 0;
  auto stacked = [&](gui::Ui& ui) {
    gui::area(ui, gui::Id::of("zone"), {0, 0}, gui::Layer::Middle, [&] {
      ui.allocate({200, 100});
      under += ui.interact({20, 20, 120, 80}, gui::Id::of("dessous"), gui::Sense::Click).clicked;
      over += ui.interact({20, 20, 120, 80}, gui::Id::of("dessus"), gui::Sense::Click, true).clicked;
    });
  };
  h.frame(stacked);
  h.click_at(50, 50);
  EXPECT_EQ(over, 1);
  EXPECT_EQ(under, 0);
}

TEST(Harness, PopupsOpenAndCloseByCodeAndMenusRecordTheirEntries) {
  Harness h({300, 200});
  ASSERT_TRUE(h.ok());
  const gui::Id pid = gui::Id::of("menu principal");
  bool shown = false, clicked = false;
  auto body = [&](gui::Ui& ui) {
    gui::area(ui, gui::Id::of("barre"), {0, 0}, gui::Layer::Middle, [&] {
      const gui::Response r = gui::button(ui, "Menu");
      shown = gui::popup_below(ui, pid, r.rect, 180, [&] {
        clicked |= gui::menu_item(ui, {"Ouvrir…", "Ctrl+O"});
        gui::menu_item(ui, {"Indisponible", "", false, "Pas maintenant"});
        gui::menu_separator(ui);
        gui::menu(ui, "Récents", [&] { gui::menu_item(ui, {"a.kelvaro"}); }, "Les derniers projets");
      });
    });
  };
  h.frame(body);
  EXPECT_FALSE(shown);
  gui::open_popup(h.ui(), pid);
  h.frame(body);
  h.frame(body);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(gui::is_popup_open(h.ui(), pid));
  const gui::WidgetRecord* open_item = h.record().find("Ouvrir…");
  const gui::WidgetRecord* off = h.record().find("Indisponible");
  ASSERT_TRUE(open_item && off);
  EXPECT_FALSE(off->enabled);
  EXPECT_GE(open_item->rect.width(), 150.0f);  // the pop-up's minimum width
  EXPECT_GE(open_item->rect.y0, h.record().find("Menu")->rect.y1);  // below its button
  // Each frame writes a new record: the rectangles are kept, not the entries.
  const gui::Rect off_rect = off->rect, open_rect = open_item->rect;
  h.click(off_rect);
  EXPECT_TRUE(shown);  // a disabled entry does nothing
  h.click(open_rect);
  EXPECT_TRUE(clicked);
  h.frame(body);
  EXPECT_FALSE(shown);  // an entry closes its pop-up
  gui::open_popup(h.ui(), pid);
  h.frames(2, body);
  EXPECT_TRUE(shown);
  gui::close_popup(h.ui(), pid);
  h.frame(body);
  EXPECT_FALSE(shown);
}

TEST(Harness, AWindowIsAnchoredAboveTheCentreAndKeepsItsPlace) {
  Harness h({400, 300});
  ASSERT_TRUE(h.ok());
  bool open = true;
  gui::Rect where;
  auto body = [&](gui::Ui& ui) {
    gui::WindowSpec s;
    s.title = "À propos";
    s.open = &open;
    gui::window(ui, s, [&] {
      gui::label(ui, "kelvaro", gui::TextStyle{});
      where = ui.last_rect();
    });
  };
  h.frames(3, body);
  ASSERT_GT(where.width(), 0.0f);
  const gui::WidgetRecord* win = h.record().find("À propos");
  ASSERT_TRUE(win);
  EXPECT_EQ(win->kind, "window");
  EXPECT_NEAR(win->rect.cx(), 200.0f, 0.5f);
  EXPECT_NEAR(win->rect.cy(), 110.0f, 0.5f);  // 40 above the centre
  const float cx = where.cx(), cy = where.cy();
  // Dragging its title moves nothing.
  h.drag({win->rect.cx(), win->rect.y0 + 6}, {cx - 100, cy + 60}, 4);
  h.frame(body);
  EXPECT_NEAR(where.cx(), cx, 0.5f);
  EXPECT_NEAR(where.cy(), cy, 0.5f);
  // The close button clears the flag, and the window is gone.
  const gui::Rect r = h.record().find("À propos")->rect;
  h.click_at(r.x1 - 10, r.y0 + 8);
  EXPECT_FALSE(open);
  h.frame(body);
  EXPECT_EQ(h.record().find("À propos"), nullptr);
}

TEST(Harness, PayloadsGoFromADraggedSourceToTheTargetUnderTheRelease) {
  Harness h({300, 100});
  ASSERT_TRUE(h.ok());
  std::optional<std::string> got;
  auto body = [&](gui::Ui& ui) {
    gui::area(ui, gui::Id::of("zone"), {0, 0}, gui::Layer::Middle, [&] {
      ui.allocate({300, 100});
      const gui::Response src = ui.interact({10, 10, 60, 60}, gui::Id::of("carte"), gui::Sense::Drag);
      if (src.dragging) ui.set_payload(std::string("scn:12"));
      const gui::Response dst = ui.interact({200, 10, 290, 90}, gui::Id::of("colonne"), gui::Sense::Hover);
      if (auto p = ui.take_dropped<std::string>(dst)) got = p;
    });
  };
  h.frame(body);
  // Released elsewhere: the payload is dropped, nothing received.
  h.drag({30, 30}, {120, 50}, 4);
  h.frame(body);
  EXPECT_FALSE(got);
  EXPECT_EQ(h.ui().payload<std::string>(), nullptr);
  h.drag({30, 30}, {250, 50}, 4);
  EXPECT_EQ(got, std::optional<std::string>("scn:12"));
}

TEST(Harness, KeysConsumedByOneWidgetAreNotSeenByTheNext) {
  Harness h({64, 64});
  ASSERT_TRUE(h.ok());
  int first = 0, second = 0;
  auto body = [&](gui::Ui& ui) {
    first += ui.input().consume_key(SDLK_ESCAPE, gui::Mods::None);
    second += ui.input().consume_key(SDLK_ESCAPE, gui::Mods::None);
  };
  h.frame(body);
  h.key(SDLK_ESCAPE);
  h.frame(body);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  h.frame(body);
  EXPECT_EQ(first, 1);  // a press is seen in its frame only
}

TEST(Harness, BadInputsDrawWithoutNaNVertices) {
  Harness h({200, 120});
  ASSERT_TRUE(h.ok());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  float a = nan, b = 5.0f, c = 1.0f;
  const std::string long_text(10000, 'W');
  const std::string bad_utf8 = "a\xFF\xFE\xC3(z\xE2\x82";
  auto body = [&](gui::Ui& ui) {
    gui::area(ui, gui::Id::of("zone"), {0, 0}, gui::Layer::Middle, [&] {
      gui::slider(ui, gui::Id::of("nan"), a, 0.0f, 1.0f);
      gui::slider(ui, gui::Id::of("crossed"), b, 10.0f, 2.0f);
      gui::slider(ui, gui::Id::of("empty"), c, 3.0f, 3.0f);
      gui::label(ui, long_text, gui::TextStyle{});
      gui::label(ui, bad_utf8, gui::TextStyle{});
      gui::progress_bar(ui, nan, "?", {100, 10});
      gui::ButtonLook look;
      look.exact_size = gui::Vec2{0.0f, 0.0f};
      gui::button(ui, "", look);
      gui::Painter p = ui.painter();
      p.rect_filled({nan, 0, 10, 10}, gui::Colour(255, 0, 0));
      p.circle_filled({inf, 3}, 4, gui::Colour(255, 0, 0));
      const gui::Point pts[] = {{0, 0}, {nan, 1}, {2, 2}};
      p.polyline(pts, {1, gui::Colour(255, 0, 0)});
      p.text({nan, 0}, "x", gui::TextStyle{});
      gui::TextRun cut{{}, 1.4f, 0.0f, true};
      p.text({0, 100}, bad_utf8, cut);
      cut.max_width = -3.0f;
      p.text({0, 100}, long_text, cut);
    });
  };
  h.frames(2, body);
  EXPECT_GT(h.vertices(), 0u);
  EXPECT_EQ(h.bad_vertices(), 0u);
  std::vector<gui::WidgetRecord> sliders;
  for (const auto& w : h.record().widgets())
    if (w.kind == "slider") sliders.push_back(w);
  ASSERT_EQ(sliders.size(), 3u);
  EXPECT_EQ(sliders[0].value, 0.0);   // a NaN value shows at the left end
  EXPECT_EQ(sliders[1].value, 10.0);  // crossed bounds read as the lower one
  EXPECT_EQ(sliders[2].value, 3.0);
  // Clicks on the sliders with an empty range change nothing and divide by nothing.
  h.click(sliders[1].rect);
  h.click(sliders[2].rect);
  EXPECT_FLOAT_EQ(b, 5.0f);
  EXPECT_FLOAT_EQ(c, 1.0f);
  EXPECT_EQ(h.bad_vertices(), 0u);
}

TEST(Harness, TextRunsCutWithAnEllipsisAndSpaceTheirLetters) {
  Harness h({300, 60});
  ASSERT_TRUE(h.ok());
  gui::Rect plain, spaced, cut;
  std::string fitted;
  auto body = [&](gui::Ui& ui) {
    gui::Painter p = ui.painter(gui::Layer::Foreground);
    const gui::TextStyle st{gui::Family::Mono, 10.5f, gui::Colour(133, 131, 140)};
    plain = p.text({0, 0}, "ABCD", st);
    spaced = p.text({0, 20}, "ABCD", gui::TextRun{st, 1.4f});
    gui::TextRun limited{st, 0.0f, 40.0f};
    cut = p.text({0, 40}, "Bibliothèque des effets", limited);
    fitted = gui::fit_text(ui, limited, "Bibliothèque des effets");
  };
  h.frame(body);
  EXPECT_NEAR(spaced.width() - plain.width(), 3 * 1.4f, 0.01f);
  EXPECT_LE(cut.width(), 40.0f);
  EXPECT_EQ(fitted.substr(fitted.size() - 3), "\xE2\x80\xA6");
  EXPECT_LT(fitted.size(), std::string("Bibliothèque des effets").size());
}

}  // namespace
