// The catalogue's two heavy jobs against their plain baselines:
// - taking a 10 MiB list answer (about 20,000 items) and merging it into the
//   held list, against the JSON core's plain parse of the same bytes (goal:
//   within 1.5 times);
// - the fingerprint of a 1 GiB file, against sha256sum (goal: within 1.2 times).
// KELVARO_BENCH_HASH_MIB changes the hashed file's size.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/workers.h"
#include "core/json/record.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

// The size is tested before each item, so the text ends up a little over the target, by at most
// one item and the closing brackets.
std::string answer_text(std::size_t target_bytes) {
  std::string out = "{\"contenus\": [";
  for (std::size_t i = 0; out.size() < target_bytes; ++i) {
    if (i) out += ", ";
    const std::string id = "contenu-" + std::to_string(i);
    std::string sha(64, '0');
    // Each item's digits come from a multiplicative generator seeded with its index, so they are
    // the same on every run. Unsigned overflow wraps, as the generator needs, and the top four
    // bits choose the digit because the low bits repeat after few steps. Item 0 starts with v = 0,
    // then 1442695040888963407, which gives the digits 0 and 1.
    for (std::size_t k = 0, v = i * 2654435761u; k < 64; ++k, v = v * 6364136223846793005ull + 1442695040888963407ull)
      sha[k] = "0123456789abcdef"[(v >> 60) & 15];
    // Item 3, for example, is a "3d" one with size 1000111 and duration 13.5. The escaped accents
    // in the name make the parser decode escapes as well as copy plain text.
    out += "{\"id\": \"" + id + "\", \"famille\": \"" + (i % 3 ? "video" : "3d") +
           "\", \"publie_le\": \"2026-03-04T05:06:07Z\", \"taille\": " + std::to_string(1000000 + i * 37) +
           ", \"sha256\": \"" + sha + "\", \"duree\": " + std::to_string(10 + i % 50) +
           ".5, \"vignette\": \"https://cdn.example.test/v/" + id + ".jpg\", \"vignette_petite\": \"https://cdn.example.test/v/" +
           id + "-petite.jpg\", \"apercu\": \"https://cdn.example.test/a/" + id + ".mp4\", \"nom\": \"Boucle " +
           std::to_string(i) + " \\u00e9t\\u00e9 n\\u00e9on\", \"retire\": false}";
  }
  return out + "]}";
}

// Built on the first call and shared, so both parsing benchmarks read the same bytes and building
// them stays outside the timed loops.
const std::string& answer() {
  static const std::string text = answer_text(10u << 20);
  return text;
}

void BM_PlainParse(benchmark::State& state) {
  const std::string& text = answer();
  for (auto _ : state) {
    auto v = core::json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainParse)->Unit(benchmark::kMillisecond);

void BM_TakeAndMerge(benchmark::State& state) {
  const std::string& text = answer();
  // The held list: the same items but every tenth, plus a thousand withdrawn ones.
  std::vector<catalogue::Contenu> held = catalogue::read_answer_text(text).value();
  std::vector<catalogue::Contenu> older;
  for (std::size_t i = 0; i < held.size(); ++i)
    if (i % 10) older.push_back(held[i]);
  // Needs an answer of at least 1,000 items, since held is indexed without a check. The copies get
  // ids that the answer does not contain, so the merge meets entries held on one side alone.
  for (std::size_t i = 0; i < 1000; ++i) {
    catalogue::Contenu c = held[i];
    c.id = "ancien-" + std::to_string(i);
    older.push_back(c);
  }
  std::size_t items = 0;
  for (auto _ : state) {
    // Parsed again on each pass because the merge takes the list by move. The timed figure
    // therefore holds the parse, the merge and the comparison below.
    auto list = catalogue::read_answer_text(text);
    items = list->size();
    auto merged = catalogue::merge(std::move(list.value()), older);
    benchmark::DoNotOptimize(merged == older);
  }
  state.counters["items"] = static_cast<double>(items);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TakeAndMerge)->Unit(benchmark::kMillisecond);

// Owns the temporary file to be hashed: the constructor writes it and the destructor deletes it.
struct BigFile {
  fs::path path;
  std::uint64_t bytes = 0;
  BigFile() {
    const char* mib = std::getenv("KELVARO_BENCH_HASH_MIB");
    // The shift turns MiB into bytes: the default of 1024 gives 1,073,741,824.
    bytes = static_cast<std::uint64_t>(mib ? std::atoll(mib) : 1024) << 20;
    path = fs::temp_directory_path() / ("kelvaro-bench-hash-" + std::to_string(::getpid()) + ".bin");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::vector<char> piece(1 << 20);
    // The first term alone repeats every 256 bytes. The second adds one more for each 512 bytes,
    // so neighbouring blocks differ: at i = 512 the first term is 0 again modulo 256 and the
    // second gives 1.
    for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>(i * 131 + (i >> 9));
    // The size is a whole number of MiB, so writing whole pieces ends exactly on it.
    for (std::uint64_t done = 0; f && done < bytes; done += piece.size()) std::fwrite(piece.data(), 1, piece.size(), f);
    if (f) std::fclose(f);
  }
  ~BigFile() {
    // The error code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove(path, ec);
  }
};

BigFile& big_file() {
  static BigFile f;
  return f;
}

void BM_HashFile(benchmark::State& state) {
  // Fetched before the loop, so that writing the file on first use is not timed.
  BigFile& f = big_file();
  for (auto _ : state) {
    auto e = catalogue::fingerprint_of(f.path.string());
    benchmark::DoNotOptimize(e);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
}
BENCHMARK(BM_HashFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Sha256sum(benchmark::State& state) {
  BigFile& f = big_file();
  for (auto _ : state) {
    auto r = platform::run({"/usr/bin/sha256sum", f.path.string()}, std::chrono::minutes(10));
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
}
// The hashing runs in a child process, whose CPU time this process's clock would miss. Both hash
// benchmarks use wall time and three passes so that their figures can be compared.
BENCHMARK(BM_Sha256sum)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
