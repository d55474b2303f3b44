/*
 * Works out, once per call, the image layers of the live and edit dressings and writes them into
 * the effect chunks. It refreshes the text fields, lists the layer images, assigns them slots,
 * turns the ready ones into records and appends those to the last chunk of each chain. The order
 * matters: a record needs its slot index, so slots are assigned between listing and building. The
 * slot names seen on the way decide which effect states survive to the next frame.
 */
#include "effects/dressing.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "analysis/analysis.h"
#include "audio/engine.h"
#include "audio/source.h"
#include "ecs/system.h"
#include "effects/pack.h"
#include "effects/slots.h"
#include "effects/table.h"
#include "effects/update.h"
#include "live/live.h"
#include "model/view.h"
#include "overlay/overlay.h"
#include "project/style_ops.h"
#include "record/local_time.h"
#include "texte/texts.h"
#include "transition/cross.h"
#include "ui/state/ui_state.h"

namespace effects {

void add_layer(FxUniform& chunk, const LayerRecord& r) {
  // Layers past kLayers are dropped and the earlier ones kept, so the index stays inside the three
  // arrays.
  if (chunk.layer_count >= kLayers) return;
  const std::uint32_t i = chunk.layer_count++;
  chunk.layers_a[i] = r.a;
  chunk.layers_b[i] = r.b;
  chunk.layers_c[i] = r.c;
}

void layer_records(std::span<const habillage::LayerImage> items, const FxImageSlots& slots,
                   std::map<std::string, std::vector<float>>& states, const analysis::Bands& bands, float gain,
                   float dt, std::vector<LayerRecord>& out, std::vector<std::string>& seen) {
  for (const habillage::LayerImage& item : items) {
    // Noted before any of the skips below, so a layer whose image is not ready yet keeps its
    // effect state when dress prunes the states.
    seen.push_back(item.slot_name);
    if (!item.effect) continue;
    const EffectKind* kind = find_effect(item.effect->kind);
    if (!kind) continue;
    const std::optional<std::uint32_t> layer = slots.index_of(item.key);
    if (!layer) continue;  // loading, rendering or waiting for a layer
    // The state belongs to the slot name, not to the image key, so it carries on when the layer's
    // image changes. A new name starts with an empty vector.
    std::vector<float>& state = states[item.slot_name];
    project::EffectValues p = param_values(*item.effect, kind->params, state, bands, gain, dt);
    finite_values(p, kind->params);  // nothing non-finite reaches the GPU
    LayerRecord r;
    // Eight parameters are packed around the other data: p[0] to p[2] follow a zero in a, p[3] to
    // p[6] fill b, and p[7] shares c with the slot index and the image's aspect.
    r.a = {0.0f, p[0], p[1], p[2]};
    r.b = {p[3], p[4], p[5], p[6]};
    r.c = {p[7], static_cast<float>(*layer), slots.slots[*layer]->aspect, 0.0f};
    out.push_back(r);
  }
}

namespace {

// What the walk needs from frame to frame, kept by the update system.
struct Scratch {
  // Held between frames so the vectors keep their capacity; dress clears them before filling them
  // again.
  std::vector<habillage::LayerImage> live_items, edit_items;
  std::vector<std::string> wanted, seen;
  std::vector<LayerRecord> live_records, edit_records;
  habillage::LiveFields fields;
  // Starting at -1 matches no current clock reading, so the first call fills the fields.
  std::time_t fields_at = -1;  // the second the clock fields were made
};

void clock_fields(Scratch& sc) {
  const std::time_t now = std::time(nullptr);
  // The date and time texts are rebuilt at most once a second; frames within the same second reuse
  // them.
  if (now == sc.fields_at) return;
  sc.fields_at = now;
  auto [date, heure] = record::local_date_time(now);
  sc.fields.date = std::move(date);
  sc.fields.heure = std::move(heure);
}

}  // namespace

void dress(ecs::SystemContext& ctx, FxRuntime& rt, std::vector<FxUniform>& live_chunks,
           std::vector<FxUniform>& edit_chunks, float dt) {
  const project::Project* project = ctx.res<project::Project>();
  ecs::Mut<FxImageSlots> slots_mut = ctx.res_mut<FxImageSlots>();
  // Leaves before anything is touched: the chunks stay as they came and the layer states are kept.
  if (!project || !slots_mut) return;
  // The slots are worked on every frame; going around change detection keeps the resource from
  // counting as changed each time.
  FxImageSlots& slots = slots_mut.bypass_change_detection();
  ecs::Mut<texte::Texts> texts_mut = ctx.res_mut<texte::Texts>();
  texte::Texts* texts = texts_mut ? &texts_mut.bypass_change_detection() : nullptr;
  // Static defaults give the references something that outlives this statement, so the code below
  // needs no null checks for an absent resource.
  static const live::Live kNoLive{};
  const live::Live& live = ctx.res<live::Live>() ? *ctx.res<live::Live>() : kNoLive;
  static const ui::UiState kNoUi{};
  const ui::UiState& ui = ctx.res<ui::UiState>() ? *ctx.res<ui::UiState>() : kNoUi;
  static const analysis::Bands kNoBands{};
  const analysis::Bands& bands = ctx.res<analysis::Bands>() ? *ctx.res<analysis::Bands>() : kNoBands;
  const float gain = ctx.res<analysis::Settings>() ? ctx.res<analysis::Settings>()->amp : 1.0f;
  Scratch& sc = ctx.local<Scratch>();

  // 8. The live fields and the two dressings' layers.
  clock_fields(sc);
  // Cleared first, or the title of an earlier file would remain once the source is no longer a
  // file.
  sc.fields.titre.clear();
  if (const audio::AudioEngine* engine = ctx.res<audio::AudioEngine>())
    if (const auto* file = std::get_if<audio::File>(&engine->source))
      sc.fields.titre = habillage::title_text(audio::file_display_name(file->path));
  sc.fields.bpm = habillage::bpm_text(live.tempo, live.tempo_sure);
  sc.fields.scene = ctx.res<model::ModelState>() ? ctx.res<model::ModelState>()->name : std::string();

  // Called before assign_slots, so it reports the slots as they stand ahead of this frame's
  // assignment.
  const habillage::Holds holds = [&](std::string_view key) { return slots.holds(key); };
  sc.live_items.clear();
  sc.edit_items.clear();
  // Without texts both lists stay empty, but the later steps still run: outgoing cameras lose
  // their layers and all layer states are dropped.
  if (texts) {
    if (project->habillage_on && !ui.caption_cuts[2])
      if (const project::Habillage* h = project::playlist_habillage(*project, live.playlist))
        habillage::layer_images(*h, "", 0, kLayers, sc.fields, *texts, holds, sc.live_items);
    // The edited dressing depends only on the overlay's choice, not on habillage_on or the caption
    // cuts.
    if (const overlay::Overlay* o = ctx.res<overlay::Overlay>(); o && o->habillage)
      if (const project::Habillage* h = project::find_habillage(project->habillages, *o->habillage))
        habillage::layer_images(*h, "edit/", 100, kLayers, sc.fields, *texts, holds, sc.edit_items);
  }

  // 9. The image slots.
  sc.wanted.clear();
  // Live keys come before edit keys, and a key used by both dressings is listed twice.
  for (const auto* list : {&sc.live_items, &sc.edit_items})
    for (const habillage::LayerImage& item : *list) sc.wanted.push_back(item.key);
  assign_slots(slots, texts, sc.wanted, dt);

  // 10. The layers into the last chunk of their chain.
  sc.seen.clear();
  sc.live_records.clear();
  sc.edit_records.clear();
  layer_records(sc.live_items, slots, rt.layer_states, bands, gain, dt, sc.live_records, sc.seen);
  layer_records(sc.edit_items, slots, rt.layer_states, bands, gain, dt, sc.edit_records, sc.seen);
  // The records were built above even if the chain has no chunk, so the effect states advance
  // whether or not the layers are shown.
  if (!live_chunks.empty())
    for (const LayerRecord& r : sc.live_records) add_layer(live_chunks.back(), r);
  if (!edit_chunks.empty())
    for (const LayerRecord& r : sc.edit_records) add_layer(edit_chunks.back(), r);
  // The outgoing cameras show the live dressing, not the one they had.
  ctx.query<ecs::Mut<FxUniform>, ecs::Opt<ecs::Mut<FxExtra>>, ecs::With<transition::OutgoingCam>>().each(
      [&](ecs::Mut<FxUniform> u, ecs::Mut<FxExtra> extra) {
        // The last chunk is the last extra one if there are any, otherwise the camera's own
        // uniform: with two extra chunks, the second gets the layers.
        FxUniform& last = extra && !extra->chunks.empty() ? extra->chunks.back() : *u;
        // add_layer appends, so without this reset the live layers would pile up behind the old
        // ones until kLayers stopped them.
        last.layer_count = 0;
        last.layers_a = {};
        last.layers_b = {};
        last.layers_c = {};
        // Reuses the finished records; building them again would run param_values on the same
        // states twice in one frame.
        for (const LayerRecord& r : sc.live_records) add_layer(last, r);
      });
  // A layer that was not listed this frame loses its state and starts afresh if it returns.
  std::erase_if(rt.layer_states, [&](const auto& s) {
    return std::find(sc.seen.begin(), sc.seen.end(), s.first) == sc.seen.end();
  });
}

}  // namespace effects
