// The dressings' layers in the effect chains: which layers reach which
// chunk, the live fields of text layers, the outgoing cameras, the states.
// A small application without a renderer; loads run at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analysis/analysis.h"
#include "ecs/app.h"
#include "effects/dressing.h"
#include "effects/slots.h"
#include "effects/update.h"
#include "gfx/assets/assets.h"
#include "gfx/render/camera.h"
#include "live/live.h"
#include "model/view.h"
#include "overlay/overlay.h"
#include "project/style_ops.h"
#include "record/local_time.h"
#include "support/temp_dir.h"
#include "texte/key.h"
#include "transition/cross.h"
#include "ui/state/ui_state.h"
#include "texte/scripted_worker.h"

namespace {

namespace fs = std::filesystem;

// Sets each byte to 200, alpha included, so the content is uniform and only the size matters to
// the tests: the default 30 x 10 gives an aspect of 3.
void write_light_png(const fs::path& p, std::uint32_t w, std::uint32_t h) {
  gfx::Image img(w, h);
  for (std::size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = 200;
  auto bytes = gfx::encode_png(img);
  // Binary mode keeps the PNG bytes from newline translation on platforms that do it.
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes->data()), static_cast<long>(bytes->size()));
}

// Builds a layer around an image effect. Emptying react leaves no reactions that could move the
// parameters, so tests can compare them as set. An empty path gives a layer with nothing to draw.
project::Calque picture_layer(std::string id, std::string path, float taille = 0.25f) {
  project::Calque c;
  c.id = std::move(id);
  c.nom = c.id;
  project::sorte::Image img;
  img.effet = effects::new_effect("image");
  img.effet.react.clear();
  img.effet.image = std::move(path);
  img.effet.params["taille"] = taille;
  c.sorte = img;
  return c;
}

// The effect is of the "image" kind here too, because a text is drawn as a picture once the worker
// has rendered it.
project::Calque text_layer(std::string id, std::string text) {
  project::Calque c;
  c.id = std::move(id);
  c.nom = c.id;
  project::sorte::Texte t;
  t.texte = std::move(text);
  t.effet = effects::new_effect("image");
  c.sorte = t;
  return c;
}

// Holds an app whose only system is the effects update, a main and a studio camera, and a project
// whose first playlist uses one dressing without layers. A test adds layers, calls app.update()
// and reads the chunk on each camera.
struct DressingWorld {
  testing_support::TempDir dir;
  ecs::App app;
  texte_testing::Scripted* texts = nullptr;
  ecs::Entity main, studio;
  double now = 0.0;
  std::string dressing;

  DressingWorld() {
    // The upload list lives outside the fixture. Emptying it drops what an earlier test queued, so
    // upload counts concern this test alone.
    effects::take_uploads();
    // Each reading moves time on by 0.05, so the tests never depend on real time.
    app.set_clock([this] { return now += 0.05; });
    ecs::World& w = app.world();
    project::Project p = project::new_project("essai");
    dressing = project::add_habillage(p, "Habillage", {});
    project::playlist_add_habillage(p, dressing);
    p.playlists[0].habillage = dressing;
    // The project moves into the world here. The dressing's id was copied to a member before that,
    // and layers() uses it to find the dressing again.
    w.insert_resource(std::move(p));
    w.init_resource<effects::FxRuntime>();
    w.init_resource<ui::UiState>();
    w.init_resource<live::Live>();
    w.init_resource<analysis::Bands>();
    w.init_resource<analysis::Settings>();
    w.init_resource<model::ModelState>();
    w.init_resource<model::Edit>();
    w.init_resource<overlay::Overlay>();
    effects::FxImageSlots slots;
    // Runs the load inside the call instead of on a thread, so a single update can request a
    // picture, load it and draw it.
    slots.spawn = [](std::string, std::function<void()> body) { body(); };
    w.insert_resource(std::move(slots));
    auto scripted = std::make_unique<texte_testing::Scripted>();
    // The world gets the texts object, while the scripted worker stays in holder, where a test
    // reads the render jobs and answers them.
    w.insert_resource(std::move(scripted->texts));
    holder = std::move(scripted);
    w.init_resource<gfx::Assets<gfx::RenderImage>>();
    const auto img = w.res_mut<gfx::Assets<gfx::RenderImage>>()->add(gfx::RenderImage{{1600, 900}});
    gfx::Camera cam;
    cam.target = img;
    main = w.spawn(cam, model::MainCam{}, effects::FxUniform{});
    studio = w.spawn(cam, model::EditCam{}, effects::FxUniform{});
    app.add_systems(ecs::Schedule::Update, ecs::system(effects::kUpdateName, effects::update));
    // EXPECT rather than ASSERT, because the fatal form returns from the function with a value,
    // which a constructor can't do.
    EXPECT_TRUE(app.build().ok());
  }
  std::unique_ptr<texte_testing::Scripted> holder;  // the test's end of the worker

  // Gives write access without marking the resource as changed, so edits made through it raise no
  // change tick.
  project::Project& project() { return app.world().res_mut<project::Project>().bypass_change_detection(); }
  // Looks the dressing up by id on each call, so no pointer into the project is kept between
  // updates.
  std::vector<project::Calque>& layers() { return project::find_habillage(project().habillages, dressing)->calques.edit(); }
  const effects::FxUniform& u(ecs::Entity e) { return *app.world().get<effects::FxUniform>(e); }
  effects::FxImageSlots& slots() { return app.world().res_mut<effects::FxImageSlots>().bypass_change_detection(); }
  effects::FxRuntime& rt() { return app.world().res_mut<effects::FxRuntime>().bypass_change_detection(); }
  // The returned path is also the key under which the slots hold the picture.
  std::string picture(const std::string& name, std::uint32_t w = 30, std::uint32_t h = 10) {
    write_light_png(dir / name, w, h);
    return (dir / name).string();
  }
};

// Ten visible picture layers: the eight top-most, bottom first; hidden and
// pictureless layers do not count.
TEST(Dressing, TheEightTopMostDrawableLayersAreDrawnBottomFirst) {
  DressingWorld w;
  for (int i = 0; i < 10; ++i) w.layers().push_back(picture_layer("c" + std::to_string(i), w.picture("p" + std::to_string(i) + ".png")));
  // This layer goes in second place and the hidden one on top. If either counted towards the
  // eight, the lowest of c0..c7 would be pushed out.
  w.layers().insert(w.layers().begin() + 1, picture_layer("sans", ""));
  auto hidden = picture_layer("cache", w.picture("cache.png"));
  hidden.visible = false;
  w.layers().insert(w.layers().begin(), hidden);
  w.app.update();
  const effects::FxUniform& u = w.u(w.main);
  ASSERT_EQ(u.layer_count, 8u);
  // Layers c0..c7 are the top-most; c7 is the lowest of them and comes first.
  for (std::uint32_t i = 0; i < 8; ++i) {
    // Entry i holds layer 7 - i, so entry 0 is p7.png and entry 7 is p0.png. In the third vector,
    // component 1 is the slot and component 2 the aspect, 30 / 10 = 3.
    const std::string key = (w.dir / ("p" + std::to_string(7 - i) + ".png")).string();
    const auto layer = w.slots().index_of(key);
    ASSERT_TRUE(layer) << key;
    EXPECT_EQ(u.layers_c[i][1], static_cast<float>(*layer)) << i;
    EXPECT_FLOAT_EQ(u.layers_c[i][2], 3.0f) << "30 x 10";
    EXPECT_FLOAT_EQ(u.layers_a[i][2], 0.25f) << "taille";
  }
  // A layer beyond the eight must not take up a slot either.
  EXPECT_FALSE(w.slots().holds((w.dir / "p8.png").string()));
  EXPECT_EQ(w.u(w.studio).layer_count, 0u) << "no dressing open in the workshop";
  EXPECT_EQ(w.rt().layer_states.size(), 8u);
}

TEST(Dressing, TheWorkshopDressingGoesOnTheStudioCameraWithStatesOfItsOwn) {
  DressingWorld w;
  w.layers().push_back(picture_layer("c1", w.picture("a.png")));
  // Opens in the workshop the same dressing that the playlist shows, so both cameras draw it. The
  // "edit/" prefix keeps their states apart, while the picture shares one slot and is uploaded
  // once.
  w.app.world().res_mut<overlay::Overlay>()->habillage = w.dressing;
  w.app.update();
  EXPECT_EQ(w.u(w.main).layer_count, 1u);
  EXPECT_EQ(w.u(w.studio).layer_count, 1u);
  EXPECT_EQ(w.rt().layer_states.count(w.dressing + "/c1"), 1u);
  EXPECT_EQ(w.rt().layer_states.count("edit/" + w.dressing + "/c1"), 1u);
  EXPECT_EQ(effects::take_uploads().size(), 1u) << "one picture, one layer";
  // The workshop closed: its layer and state go.
  w.app.world().res_mut<overlay::Overlay>()->habillage.reset();
  w.app.update();
  EXPECT_EQ(w.u(w.studio).layer_count, 0u);
  EXPECT_EQ(w.rt().layer_states.count("edit/" + w.dressing + "/c1"), 0u);
}

TEST(Dressing, SwitchingTheDressingOffOrHoldingItsChipRemovesTheLayersAndStates) {
  DressingWorld w;
  w.layers().push_back(picture_layer("c1", w.picture("a.png")));
  w.app.update();
  ASSERT_EQ(w.u(w.main).layer_count, 1u);
  w.project().habillage_on = false;
  w.app.update();
  EXPECT_EQ(w.u(w.main).layer_count, 0u);
  EXPECT_TRUE(w.rt().layer_states.empty());
  w.project().habillage_on = true;
  w.app.update();
  EXPECT_EQ(w.u(w.main).layer_count, 1u) << "still in its slot: back at once";
  // habillage_on is still true, so the cut alone has to remove the layers.
  w.app.world().res_mut<ui::UiState>()->caption_cuts[2] = true;
  w.app.update();
  EXPECT_EQ(w.u(w.main).layer_count, 0u);
}

// The outgoing camera shows the live dressing over the outgoing chain,
// whatever its last chunk held before.
TEST(Dressing, TheOutgoingCameraShowsTheLiveDressingClearedFirst) {
  DressingWorld w;
  for (int i = 0; i < 3; ++i) w.layers().push_back(picture_layer("c" + std::to_string(i), w.picture("p" + std::to_string(i) + ".png")));
  gfx::Camera cam;
  cam.target = w.app.world().get<gfx::Camera>(w.main)->target;
  effects::FxUniform stale;
  stale.layer_count = 8;
  // Only three layers are live, so entry 7 must be zeroed; lowering the count alone would leave
  // these values in the chunk.
  stale.layers_c[7] = {1, 2, 3, 4};
  const ecs::Entity out = w.app.world().spawn(cam, transition::OutgoingCam{}, stale);
  // The chain is default-built and carries nothing of the dressing, so the three layers on the
  // outgoing camera must come from the live one.
  w.rt().outgoing = effects::OutgoingChain{};
  w.app.update();
  const effects::FxUniform& o = w.u(out);
  EXPECT_EQ(o.layer_count, 3u);
  EXPECT_EQ(o.layers_c[7], (effects::Vec4{}));
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(o.layers_c[i], w.u(w.main).layers_c[i]) << i;
}

// Text layers: live fields filled, one render job per key, the picture
// drawn once it comes back and sits in a slot.
TEST(Dressing, TextLayersAskTheWorkerOncePerKeyAndAreDrawnOnceRendered) {
  DressingWorld w;
  // Two texts alternate over ten layers, so five layers share each key.
  for (int i = 0; i < 10; ++i) w.layers().push_back(text_layer("t" + std::to_string(i), i % 2 ? "Bonjour" : "Au revoir"));
  w.app.update();
  // The second update runs while both texts are still unanswered and must not ask for them again;
  // the jobs are read after both updates.
  w.app.update();
  auto jobs = w.holder->renders();
  ASSERT_EQ(jobs.size(), 2u) << "ten layers, two texts";
  EXPECT_EQ(w.u(w.main).layer_count, 0u) << "nothing stands in for a text being rendered";
  texte::TextImage pic;
  pic.width = 40;
  pic.height = 10;
  // Four bytes per pixel. The 40 x 10 size gives the aspect of 4 checked below.
  pic.pixels.assign(40 * 10 * 4, 255);
  for (const auto& j : jobs) w.holder->answer(j.key, pic);
  w.app.update();
  // All ten layers can be drawn by now, but the chunk stops at eight.
  EXPECT_EQ(w.u(w.main).layer_count, 8u);
  EXPECT_FLOAT_EQ(w.u(w.main).layers_c[0][2], 4.0f);
  for (int i = 0; i < 5; ++i) w.app.update();
  EXPECT_TRUE(w.holder->renders().empty()) << "held texts are not rendered again";
  for (const auto& j : jobs) EXPECT_TRUE(texte::is_text_key(j.key));
}

TEST(Dressing, LiveFieldsChangeTheTextKey) {
  DressingWorld w;
  w.layers().push_back(text_layer("t", "{titre} {bpm} {scene}"));
  live::Live& live = w.app.world().res_mut<live::Live>().bypass_change_detection();
  live.tempo = 120.4f;
  // With an unsure tempo {bpm} is left empty although a value is set. {titre} is empty too, so
  // only the two separating spaces precede the name.
  live.tempo_sure = false;
  w.app.world().res_mut<model::ModelState>()->name = "Galaxie";
  w.app.update();
  auto first = w.holder->renders();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].text, "  Galaxie") << "no file playing, no stable tempo";
  live.tempo_sure = true;
  w.app.update();
  auto second = w.holder->renders();
  ASSERT_EQ(second.size(), 1u);
  // 120.4 is shown as 120. The leading space comes from the title, which is still empty.
  EXPECT_EQ(second[0].text, " 120 Galaxie");
  // The key has to follow the filled-in text, not the template; otherwise the picture of the first
  // text would be used again.
  EXPECT_NE(second[0].key, first[0].key);
}

TEST(Dressing, LayerRecordsCarryTheImageParametersInTableOrder) {
  effects::FxImageSlots slots;
  // Slot 5 and aspect 1.5 are distinct values that can be recognised in the record.
  slots.slots[5] = effects::Slot{"a.png", 1, std::nullopt, 1.5f};
  project::EffectDef fx = effects::new_effect("image");
  fx.react.clear();
  fx.params = {{"opacite", 0.5f}, {"taille", 0.3f}, {"x", 0.1f}, {"y", 0.2f}, {"angle", 45.0f},
               {"fusion", 2.0f},  {"detourage", 1.0f}, {"animation", 3.0f}};
  std::vector<habillage::LayerImage> items{{"h/c", &fx, "a.png"}, {"h/d", &fx, "b.png"}};
  std::map<std::string, std::vector<float>> states;
  std::vector<effects::LayerRecord> out;
  std::vector<std::string> seen;
  effects::layer_records(items, slots, states, analysis::Bands{}, 1.0f, 0.016f, out, seen);
  ASSERT_EQ(out.size(), 1u) << "b.png is in no slot";
  // The eight parameters run on from a[1] to c[0]: opacity, size and x in a; y, angle, fusion and
  // cut-out in b; animation first in c. The slot and the aspect follow.
  EXPECT_EQ(out[0].a, (effects::Vec4{0.0f, 0.5f, 0.3f, 0.1f}));
  EXPECT_EQ(out[0].b, (effects::Vec4{0.2f, 45.0f, 2.0f, 1.0f}));
  EXPECT_EQ(out[0].c, (effects::Vec4{3.0f, 5.0f, 1.5f, 0.0f}));
  // The key of b.png is listed although it gave no record, so seen covers the layers asked for,
  // not just those drawn.
  EXPECT_EQ(seen, (std::vector<std::string>{"h/c", "h/d"}));
  effects::FxUniform chunk;
  // The chunk has room for eight layers; the last two calls must leave the count as it is.
  for (int i = 0; i < 10; ++i) effects::add_layer(chunk, out[0]);
  EXPECT_EQ(chunk.layer_count, 8u);
}

TEST(LocalDateTime, NumbersWhenTheLocaleIsTheBareOne) {
  std::tm t{};
  // tm_mon counts from 0 and tm_year from 1900, so 2 and 126 stand for March 2026.
  t.tm_mday = 6;
  t.tm_mon = 2;
  t.tm_year = 126;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 59;
  EXPECT_EQ(record::numeric_date_time(t), (std::pair<std::string, std::string>{"06/03/2026", "09:05"}));
  EXPECT_EQ(record::local_date_time(t, "C"), record::numeric_date_time(t));
  // An unknown locale name must fall back to the numeric form like "C" does, not throw.
  EXPECT_EQ(record::local_date_time(t, "pas-une-langue"), record::numeric_date_time(t));
  const auto [date, heure] = record::local_date_time(std::time(nullptr));
  EXPECT_FALSE(date.empty());
  // The date's wording depends on the machine, so it only has to be non-empty. The time may hold
  // digits and colons alone, which rules out an AM or PM suffix.
  EXPECT_EQ(heure.find_first_not_of("0123456789:"), std::string::npos) << heure;
}

}  // namespace
