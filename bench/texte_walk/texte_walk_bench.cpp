// One frame's walks over two dressings of eight text layers with live fields
// (the shown one and the workshop's), every picture already held, as the
// effects system runs them each frame; beside it SipHash-1-3 alone over the
// same bytes (text, 0xFF, style, 0xFF of each layer).
#include <benchmark/benchmark.h>

#include "core/siphash.h"
#include "habillage/layers.h"

namespace {

// Builds a dressing of eight text layers whose ids, texts and styles don't depend on the id passed
// in, so two dressings differ by their own id alone.
project::Habillage dressing(const std::string& id) {
  project::Habillage h;
  h.id = id;
  const char* texts[] = {"{heure}", "{date}", "♪ {titre}", "{bpm} BPM", "{scene}", "Fête de la musique",
                         "Ce soir : {titre} à {heure}", "kelvaro"};
  for (int i = 0; i < 8; ++i) {
    project::Calque c;
    c.id = "cl3k2ja" + std::to_string(i);
    project::sorte::Texte t;
    t.texte = texts[i];
    t.style.contour = 0.05f;
    t.style.ombre = 0.02f;
    t.style.police = "DejaVu Sans";
    t.effet.kind = "image";
    c.sorte = std::move(t);
    h.calques.push_back(std::move(c));
  }
  return h;
}

// Both benches fill the texts from these same values, which keeps the hashed bytes comparable with
// the walk's.
const habillage::LiveFields kFields{"21:30", "16/12/2026", "Nuit blanche", "128", "Forêt de lumières"};

// The worker function only takes jobs off the queue until recv() yields nothing, and draws none of
// them, so no text rendering runs beside the measured walk.
texte::Texts idle_texts() {
  return texte::Texts([](core::Receiver<texte::TextJob> jobs, std::shared_ptr<texte::Shared>) {
    while (jobs.recv()) {
    }
  });
}

void BM_WalkTwoDressings(benchmark::State& state) {
  texte::Texts texts = idle_texts();
  const project::Habillage shown = dressing("hl3k2j9x"), edited = dressing("hl3k2j9y");
  // Answers yes for whatever key it is asked about, which stands for every picture being held
  // already.
  const habillage::Holds held = [](std::string_view) { return true; };
  std::vector<habillage::LayerImage> items;
  // Room for two dressings of eight layers; clear() keeps that capacity, so the vector needn't
  // grow in the loop while the items stay within 16.
  items.reserve(16);
  for (auto _ : state) {
    items.clear();
    habillage::layer_images(shown, "", 0, 8, kFields, texts, held, items);
    habillage::layer_images(edited, "edit/", 100, 8, kFields, texts, held, items);
    benchmark::DoNotOptimize(items.data());
  }
}
BENCHMARK(BM_WalkTwoDressings);

// The filled texts and style JSON are prepared before the loop, so the timing covers the hashing
// and not the field filling or the serialising.
void BM_SipHashSameBytes(benchmark::State& state) {
  const project::Habillage shown = dressing("a");
  std::vector<std::pair<std::string, std::string>> bytes;
  std::string filled;
  for (const auto& c : shown.calques) {
    const auto& t = std::get<project::sorte::Texte>(c.sorte);
    habillage::fill_fields(filled, t.texte, kFields);
    // The pair gets its own copy of filled, which the next layer's fill_fields call reuses.
    bytes.emplace_back(filled, texte::style_json(t.style));
  }
  for (auto _ : state) {
    std::uint64_t acc = 0;
    // One dressing's eight pairs hashed twice make 16 hashes, as many as the layers of the two
    // dressings walked above.
    for (int d = 0; d < 2; ++d)
      for (const auto& [text, json] : bytes) {
        core::SipHasher13 h;
        h.write(text);
        // The byte 0xFF can't occur in valid UTF-8, so it marks where the text ends: "ab" then "c"
        // doesn't feed the same bytes as "a" then "bc".
        h.write_u8(0xFF);
        h.write(json);
        h.write_u8(0xFF);
        acc ^= h.finish();
      }
    benchmark::DoNotOptimize(acc);
  }
}
BENCHMARK(BM_SipHashSameBytes);

}  // namespace

BENCHMARK_MAIN();
