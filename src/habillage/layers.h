#pragma once
// The walk over the layers of one dressing, run by the effects system every
// frame for the shown dressing (prefix "", base slot 0) and for the one open
// in the dressing workshop (prefix "edit/", base 100), each with a budget of
// at most 8 layers:
//
//   habillage::LiveFields fields{heure, date, titre, bpm, scene};
//   std::vector<habillage::LayerImage> items;
//   habillage::layer_images(dressing, "", 0, 8, fields, texts,
//                           [&](std::string_view key) { return slots.holds(key); }, items);
//   // items: the top-most drawable layers, lowest first (draw in this order)
//
// Text layers get their live fields filled in and a text key; the text
// service is asked for a picture only for a key neither held nor pending.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/habillage.h"
#include "project/style.h"
#include "texte/texts.h"

namespace habillage {

// The five live fields, made once a frame.
struct LiveFields {
  std::string heure;  // "{heure}": local time, short form without seconds
  std::string date;   // "{date}": local date, short form
  std::string titre;  // "{titre}": the music file's name without extension
  std::string bpm;    // "{bpm}": the reliable tempo, whole
  std::string scene;  // "{scene}": the name of the scene shown live
};

// The "{bpm}" field: the tempo rounded half away from zero, in decimal, when
// one is known and marked reliable (and finite), without sign (a negative
// tempo reads 0, at most 4294967295); empty otherwise.
std::string bpm_text(std::optional<float> tempo, bool reliable);
// The "{titre}" field: the file name of the music file played without its
// extension; empty when the sound source is not a file (an empty path).
std::string title_text(std::string_view music_file);

// One layer to draw.
struct LayerImage {
  std::string slot_name;             // prefix, dressing id, "/", layer id
  const project::EffectDef* effect;  // the layer's effect (placement, blending)
  std::string key;                   // its image file, or its text key
};

// Whether the effects system's image slots hold (or are loading) a key.
using Holds = std::function<bool(std::string_view key)>;

// Fills "{heure}", "{date}", "{titre}", "{bpm}" and "{scene}" in this order,
// each step replacing every occurrence in the previous step's result; a text
// without "{" is copied unchanged.
void fill_fields(std::string& out, std::string_view text, const LiveFields& fields);

// Appends the items of the top-most `budget` drawable layers (visible: an
// image layer naming a file, or a text layer), the lowest first, and asks
// `texts` for the pictures of their text layers (slot = base + layer index).
// Returns how many items were appended.
std::size_t layer_images(const project::Habillage& dressing, std::string_view prefix, std::uint32_t base,
                         std::uint32_t budget, const LiveFields& fields, texte::Texts& texts, const Holds& holds,
                         std::vector<LayerImage>& out);

std::vector<LayerImage> layer_images(const project::Habillage& dressing, std::string_view prefix, std::uint32_t base,
                                     std::uint32_t budget, const LiveFields& fields, texte::Texts& texts,
                                     const Holds& holds);

}  // namespace habillage
