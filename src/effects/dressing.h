#pragma once
// Dressings in the effect chains: the effects update's share that lists the
// layers of the two dressings on screen (the live show's, drawn on the live
// chain and on the outgoing cameras; the workshop's, drawn on the edit
// chain), fills the live fields of text layers, gives the pictures layers of
// the image array (effects/slots.h) and writes each drawable layer, with its
// sound reactions, into the last chunk of its chain.
//
//   effects::dress(ctx, runtime, live_chunks, edit_chunks, dt);  // in effects::update
//
// A layer is drawn from the first frame its picture sits in a layer of the
// array; until then it is absent (nothing stands in for it).
#include <span>
#include <string>
#include <vector>

#include "effects/uniform.h"
#include "habillage/layers.h"

namespace analysis {
struct Bands;
}
namespace ecs {
class SystemContext;
}

namespace effects {

struct FxRuntime;
struct FxImageSlots;

// The 48 bytes of one layer: A = (0, p0, p1, p2), B = (p3, p4, p5, p6),
// C = (p7, layer of the array, picture aspect, 0).
struct LayerRecord {
  Vec4 a{}, b{}, c{};
};

// Writes `record` at index layer_count of the chunk's layers and counts it,
// unless the chunk holds 8 already.
void add_layer(FxUniform& chunk, const LayerRecord& record);

// The records of the items whose picture sits in a slot, in order, with
// their reactions applied (states kept in `states` under the items' slot
// names; `seen` gets every item's name, drawn or not).
void layer_records(std::span<const habillage::LayerImage> items, const FxImageSlots& slots,
                   std::map<std::string, std::vector<float>>& states, const analysis::Bands& bands, float gain,
                   float dt, std::vector<LayerRecord>& out, std::vector<std::string>& seen);

// The part of effects::update that dresses the chunks: steps 8 to 10 of the
// frame (text fields and layer lists, image slots, layers into the last live
// and edit chunks and into the outgoing cameras' last chunks).
void dress(ecs::SystemContext& ctx, FxRuntime& rt, std::vector<FxUniform>& live_chunks,
           std::vector<FxUniform>& edit_chunks, float dt);

}  // namespace effects
